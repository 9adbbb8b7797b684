#include "core/db/XlsWorkbook.h"

#include "core/db/XlsxBook.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <freexl.h>

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

// "A" → 0, "T" → 19, "IV" → 255; -1 when not a column name.
int ColumnIndex(const QString& letters)
{
    int value = 0;
    for (QChar c : letters) {
        const int digit = c.toUpper().unicode() - 'A' + 1;
        if (digit < 1 || digit > 26)
            return -1;
        value = value * 26 + digit;
        if (value > kMaxColumns)
            return -1;
    }
    return value - 1;
}

QString NumberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < kLargestExactInteger)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QVariant CellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
    default:
        return {};  // empty cell: NULL
    }
}

QVariant TypedCell(const FreeXL_CellValue& cell)
{
    const auto text = [&cell] { return QString::fromUtf8(cell.value.text_value ? cell.value.text_value : ""); };
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return qlonglong(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_DATE: {
        const QDate date = QDate::fromString(text(), Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant(text());
    }
    case FREEXL_CELL_DATETIME: {
        const QDateTime time = QDateTime::fromString(text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return time.isValid() ? QVariant(time) : QVariant(text());
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        return text();
    default:
        return {};
    }
}

// A typed cell of an .xlsx workbook as text, as the .xls reader gives the same cell.
QVariant TextOf(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double:
        return NumberText(cell.toDouble());
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return cell.isNull() ? QVariant() : QVariant(cell.toString());
    }
}

// The index of a sheet by its name (letter case ignored), or -1.
int SheetIndex(const void* handle, const QString& sheet)
{
    unsigned int sheets = 0;
    if (!handle || freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return -1;
    for (unsigned int i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, quint16(i), &name) == FREEXL_OK && name
            && QString::fromUtf8(name).compare(sheet, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace

std::optional<XlsStatement> ParseXlsStatement(const QString& sql)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*select\s+(count\s*\(\s*\*\s*\)|\*)\s+from\s+\[([^\]]+)\$(?:([A-Za-z]{1,2})(\d{1,5}):([A-Za-z]{1,2})(\d{1,5}))?\]\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    XlsStatement statement;
    statement.count = match.captured(1) != QStringLiteral("*");
    statement.range.sheet = match.captured(2);
    if (match.captured(3).isEmpty()) {
        statement.range.lastRow = kMaxRows - 1;
        statement.range.lastColumn = kMaxColumns - 1;
        return statement;
    }
    const int firstColumn = ColumnIndex(match.captured(3));
    const int lastColumn = ColumnIndex(match.captured(5));
    const int firstRow = match.captured(4).toInt() - 1;
    const int lastRow = match.captured(6).toInt() - 1;
    if (firstColumn < 0 || lastColumn < firstColumn || firstRow < 0 || lastRow < firstRow || lastRow >= kMaxRows)
        return std::nullopt;
    statement.range.firstRow = firstRow;
    statement.range.lastRow = lastRow;
    statement.range.firstColumn = firstColumn;
    statement.range.lastColumn = lastColumn;
    return statement;
}

XlsWorkbook::XlsWorkbook() = default;

XlsWorkbook::~XlsWorkbook()
{
    close();
}

bool XlsWorkbook::open(const QString& path)
{
    close();
    XlsxBook::Failure failure = XlsxBook::Failure::None;
    m_xlsx = XlsxBook::Open(path, failure);
    if (m_xlsx)
        return true;
    if (failure != XlsxBook::Failure::NotAZip) {
        m_failure = failure == XlsxBook::Failure::Unreadable ? OpenFailure::Unreadable : OpenFailure::NotAWorkbook;
        return false;
    }
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        m_failure = OpenFailure::NotAWorkbook;
        return false;
    }
    m_handle = handle;
    return true;
}

void XlsWorkbook::close()
{
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    m_xlsx.reset();
    m_failure = OpenFailure::None;
}

bool XlsWorkbook::hasSheet(const QString& sheet) const
{
    if (m_xlsx)
        return m_xlsx->SheetNames().contains(sheet, Qt::CaseInsensitive);
    return SheetIndex(m_handle, sheet) >= 0;
}

bool XlsWorkbook::readXlsx(const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, Cells cells)
{
    const QStringList& names = m_xlsx->SheetNames();
    qsizetype found = -1;
    for (qsizetype i = 0; i < names.size() && found < 0; ++i)
        if (names[i].compare(range.sheet, Qt::CaseInsensitive) == 0)
            found = i;
    const QVector<QVector<QVariant>>* sheet = nullptr;
    int usedColumns = 0;
    if (found < 0 || !m_xlsx->Sheet(int(found), sheet, usedColumns))
        return false;
    const int lastRow = std::min(range.lastRow, int(sheet->size()) - 1);
    const int lastColumn = std::min(range.lastColumn, usedColumns - 1);
    columns = std::max(0, lastColumn - range.firstColumn + 1);
    for (int r = range.firstRow; r <= lastRow; ++r) {
        const QVector<QVariant>& stored = (*sheet)[r];
        QVector<QVariant> row;
        row.reserve(columns);
        for (int c = range.firstColumn; c <= lastColumn; ++c) {
            const QVariant cell = c < stored.size() ? stored[c] : QVariant();
            row << (cells == Cells::Typed ? cell : TextOf(cell));
        }
        rows << row;
    }
    return true;
}

bool XlsWorkbook::read(const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, Cells cells)
{
    rows.clear();
    columns = 0;
    if (m_xlsx)
        return readXlsx(range, rows, columns, cells);
    if (!m_handle)
        return false;
    const int found = SheetIndex(m_handle, range.sheet);
    unsigned int usedRows = 0;
    unsigned short usedColumns = 0;
    if (found < 0 || freexl_select_active_worksheet(m_handle, quint16(found)) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &usedRows, &usedColumns) != FREEXL_OK)
        return false;
    const int lastRow = std::min(range.lastRow, int(usedRows) - 1);
    const int lastColumn = std::min(range.lastColumn, int(usedColumns) - 1);
    columns = std::max(0, lastColumn - range.firstColumn + 1);
    for (int r = range.firstRow; r <= lastRow; ++r) {
        QVector<QVariant> row;
        row.reserve(columns);
        for (int c = range.firstColumn; c <= lastColumn; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(m_handle, unsigned(r), quint16(c), &cell) != FREEXL_OK)
                return false;
            row << (cells == Cells::Typed ? TypedCell(cell) : CellText(cell));
        }
        rows << row;
    }
    return true;
}
