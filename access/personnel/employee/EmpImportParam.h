#pragma once

// The settings of the employee import from a workbook: which sheet and rows, which column
// (1..20 for A..T, 0 none) holds which field, and how cards, genders, dates, departments and
// access groups are written. Kept in the profile container "AcEmployeeImport".

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

constexpr int kImportLastRow = 65536;
constexpr int kImportColumns = 20;   // A..T

namespace ImportCardFormat {
constexpr int Decimal = 0, Hex = 1, ReversedHex = 2;
}
namespace ImportSexFormat {
constexpr int Words = 0, TrueIsZero = 1, TrueIsOne = 2;
}
namespace ImportDateFormat {
constexpr int YearMonthDay = 0, MonthDayYear = 1, DayMonthYear = 2;
}
namespace ImportGroupType {
constexpr int None = 0, FromColumn = 1, Fixed = 2;
}

struct CEmpImportParam {
    CEmpImportParam();   // the sheet name is the language's default

    QString SheetName;
    quint32 StartLine = 1;
    quint32 EndLine = kImportLastRow;
    quint8 EName = 2;
    quint8 Code = 3;
    quint8 Department = 4;
    quint8 AddDepartment = 0;
    quint8 Card = 5;
    quint8 CardFormat = ImportCardFormat::Decimal;
    quint8 Sex = 11;
    quint8 SexFormat = ImportSexFormat::Words;
    quint8 Birthday = 12;
    quint8 DateFormat = ImportDateFormat::YearMonthDay;
    quint8 GroupType = ImportGroupType::None;
    quint8 Group = 6;
    int GroupID = 2;
    quint8 Job = 0, Education = 0, Telephone = 0, Address = 0, Remark = 0;

    // The highest column the settings read (the group column only with GroupType 1).
    int HighestColumn() const;

    // Takes the stored values through their limits (each key only when present): the lines
    // 1..65536 with EndLine at least StartLine (a negative EndLine counts as too large), columns
    // 0..20, AddDepartment 0/1, the formats and GroupType 0..2, GroupID as stored.
    using StoredValue = std::function<std::optional<QString>(const QString& key)>;
    void ApplyStored(const StoredValue& stored);

    void ReadProfile();            // from container "AcEmployeeImport" of the global profile
    int WriteProfile() const;      // every key; 0 or -1
};

// The last workbook of the import ("LastFile" of the same container).
QString ReadLastImportFile();
void WriteLastImportFile(const QString& path);
