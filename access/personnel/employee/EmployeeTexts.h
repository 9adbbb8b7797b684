#pragma once

// Language texts of the employee pane, its filter and its import.

#include <QString>
#include <QtGlobal>

#include <utility>

namespace employee_text {

constexpr unsigned kPaneSection = 0xD0000014;    // list, walks, import lines
constexpr unsigned kFilterSection = 0xD0000015;  // filter rows
constexpr unsigned kImportSection = 0xD0000027;  // import dialog
constexpr unsigned kAnySection = 0xD0000020;     // the "any" options of the filter
constexpr unsigned kGroupSection = 0xD000000D;   // the built-in access groups 0 and 1
constexpr unsigned kMenuSection = 0xD000177B;
constexpr unsigned kLogType = 0;                 // operator log texts (0, 3, n)
constexpr unsigned kLogSection = 3;

// String ids of the pane section used by the import.
namespace Import {
constexpr unsigned AskBeforeFile = 36, Start = 37, Reading = 38, NoRows = 39, TooFewColumns = 40,
                   RowLine = 48, AskAfterRefusal = 49, Finished = 50, FinishedWithRefusals = 51,
                   WorkbookFailed = 53, WorkbookUnreadable = 54, SheetMissing = 55, CardNotWritten = 56,
                   NotAWorkbook = 57, RowsPastReach = 58;
constexpr unsigned LogImported = 52;             // (0, 3, 52)
} // namespace Import

// The refusal reasons of an import row: their string ids in the pane section.
enum class RowError : unsigned {
    EmptyName = 41,
    BadBirthday = 42,
    BadGender = 43,
    Exists = 44,
    UnknownDepartment = 45,
    BadCard = 46,
    CardTaken = 47,
};

// (type, main id, string id) in the current language; empty when missing.
QString Text(unsigned type, unsigned mainId, unsigned stringId);
inline QString PaneText(unsigned stringId) { return Text(1, kPaneSection, stringId); }

// The import's default sheet name (1, 0xD0000027, 43).
QString DefaultSheetName();
// The words of gender 0 and gender 1, text (1, 0xD0000027, 38) split at its first '/'.
std::pair<QString, QString> GenderWords();

} // namespace employee_text
