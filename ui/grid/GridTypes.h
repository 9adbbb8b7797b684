#pragma once

#include "core/HarbixApi.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

// The description of an editable grid list: lines of cells with a kind, a value, an original
// value and marks. With orientation 0 a line is a list column and its cells are rows; with any
// other orientation a line is a list row. Pages fill these records and hand them to the list,
// which takes the lines over.
//
// Values are QVariants of these types: int or short (shown with %d), unsigned or unsigned short
// (%u), QString, and QDateTime for the date and time kinds. A cell keeps the type of its first
// value.

// Cell kinds.
enum GridKind : uint8_t {
    kGridReadOnly = 0,
    kGridText = 1,
    kGridNumber = 2,
    kGridOption = 3,
    kGridDate = 4,       // yyyy-MM-dd
    kGridMonthDay = 5,   // MM-dd
    kGridTime = 6,       // HH:mm:ss
    kGridHourMinute = 7, // HH:mm
    kGridKindOfLine = 0xFF,
};

// Editing settings of a line or of one cell.
struct HARBIX_API ItemType {
    uint8_t m_kind = kGridReadOnly;
    int m_minimum = 0;
    int m_maximum = 0;  // number cells: upper bound; text cells: text limit (0 = none)
    QStringList m_optionTexts;
    std::vector<uint32_t> m_optionData;
    int m_dropDownWidth = 0;  // 0: measured when the list first opens

    void AddOption(const QString& text, uint32_t data)
    {
        m_optionTexts.append(text);
        m_optionData.push_back(data);
    }
};

// What every cell holds.
struct HARBIX_API GridCellState {
    int m_inEdit = 0;
    int m_enabled = 1;
    int m_multiValue = 0;
    int m_multiReplaced = 0;  // a value was entered into a multi-value cell
    int m_forcedModified = 0;
    int m_truncated = 0;      // the text did not fit when last painted
    uint32_t m_data = 0;
    QVariant m_value;
    QVariant m_original;
};

struct HARBIX_API GridItem : ItemType, GridCellState {
    GridItem() { m_kind = kGridKindOfLine; }
};

struct HARBIX_API GridLineType : ItemType {
    int m_cellCount = 0;
    int m_callerWord = 0;  // free for the caller
    std::vector<GridItem> m_cells;
    std::vector<bool> m_modified;  // one mark per cell

    bool Init(int cellCount, uint8_t kind, int callerWord, int maximum);
};

struct HARBIX_API GridType {
    int m_orientation = 0;
    int m_lineCount = 0;
    std::vector<GridLineType> m_lines;

    bool Init(int lineCount, int orientation);
};

// The large-data grid: lines are always columns, a cell has no settings of its own and keeps its
// own modified mark; each column counts its modified cells.
struct HARBIX_API GridItemBig : GridCellState {
    int m_modified = 0;
    int m_previousModified = 0;
};

struct HARBIX_API GridLineTypeBig : ItemType {
    int m_cellCount = 0;
    int m_callerWord = 0;
    std::vector<GridItemBig> m_cells;
    int m_modifiedCount = 0;

    bool Init(int cellCount, uint8_t kind, int callerWord);
};

struct HARBIX_API GridTypeBig {
    int m_lineCount = 0;
    std::vector<GridLineTypeBig> m_lines;

    bool Init(int lineCount);
};

// The text of a value for a kind.
HARBIX_API QString FormatGridValue(uint8_t kind, const QVariant& value);
// A value taken as a date and time; invalid when it does not convert.
HARBIX_API QDateTime GridValueAsDate(const QVariant& value);
// Whether two values count as equal for a kind: the date and time kinds compare their shown
// parts, every other kind type and content.
HARBIX_API bool GridValuesEqual(uint8_t kind, const QVariant& a, const QVariant& b);
// Number of decimal digits of a number (the text limit of a number cell).
HARBIX_API int DecimalDigits(int value);
// Whether a number cell holds the number typed as it stands (text that is no number reads as 0):
// any number when its minimum equals its maximum, else one within them. Another number is
// refused, never moved into the range.
HARBIX_API bool GridNumberFits(const ItemType& type, const QString& typed);
