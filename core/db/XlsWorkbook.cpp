/*
 * Answers reads of a sheet range from either kind of Excel workbook. open tries the file as a zip
 * first and asks the reader process for sheet names when it is no zip; from then on m_xlsx decides
 * which side read uses. For an .xls file the names and the path are kept between calls, so each
 * read starts from the file again. ParseXlsStatement stands apart and turns a select statement
 * into the XlsRange that read takes.
 */
#include "core/db/XlsWorkbook.h"

#include "core/db/XlsReaderClient.h"
#include "core/db/XlsxBook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

// "A" → 0, "T" → 19, "IV" → 255; -1 when not a column name.
int ColumnIndex(const QString& letters)
{
    // Base 26 with digits 1 to 26, so "IV" is 9 * 26 + 22 = 256, less 1 gives 255. An empty name
    // gives -1, and the bound inside the loop keeps long names from overflowing.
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
    // The finite and size checks come before the cast, which is undefined for values qint64 cannot
    // hold. 12.0 gives "12"; other numbers get 15 digits, so 0.1 + 0.2 gives "0.3".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < kLargestExactInteger)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// A typed cell as text, as the workbook kind of the database gives it.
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

} // namespace

std::optional<XlsStatement> ParseXlsStatement(const QString& sql)
{
    // Group 2 runs to the last fitting "$", so "[A$B$]" names sheet "A$B". Groups 3 to 6 are the
    // two corners, and at most five digits keep toInt within range.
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
    // "A5:T20" becomes rows 4 to 19 and columns 0 to 19. Row 0 turns into -1 and is refused below,
    // as is a last column of -1, being less than any valid first one.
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

WorkbookLimits XlsWorkbook::limitsFor(const QString& path) const
{
    WorkbookLimits limits = m_limitsSet ? m_limits : WorkbookLimits::ForFileSize(QFileInfo(path).size());
    // The stop flag is laid over limits set by the caller too.
    limits.stop = m_stop;
    return limits;
}

bool XlsWorkbook::open(const QString& path)
{
    close();
    m_path = path;
    const WorkbookLimits limits = limitsFor(path);
    XlsxBook::Failure failure = XlsxBook::Failure::None;
    m_xlsx = XlsxBook::Open(path, limits, failure, m_stopped);
    if (m_xlsx)
        return true;
    // A damaged zip ends here; just a file that is no zip at all goes on to the .xls reader.
    if (failure != XlsxBook::Failure::NotAZip) {
        m_failure = failure == XlsxBook::Failure::Unreadable ? OpenFailure::Unreadable : OpenFailure::NotAWorkbook;
        return false;
    }
    const xls_reader::Failure read = xls_reader::ReadNames(path, limits, m_xlsSheets);
    if (read != xls_reader::Failure::None) {
        // A stop is reported as NotAWorkbook as well, so callers must ask stopped() to tell the
        // two apart.
        m_stopped = read == xls_reader::Failure::Stopped;
        m_failure = OpenFailure::NotAWorkbook;
        return false;
    }
    m_xls = true;
    return true;
}

void XlsWorkbook::close()
{
    // The limits and the stop flag outlast a close and apply to the next open.
    m_xlsx.reset();
    m_xls = false;
    m_xlsSheets.clear();
    m_failure = OpenFailure::None;
    m_stopped = false;
    m_rowsPastReach = false;
}

int XlsWorkbook::sheetIndex(const QString& sheet) const
{
    const QStringList& names = m_xlsx ? m_xlsx->SheetNames() : m_xlsSheets;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(sheet, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool XlsWorkbook::hasSheet(const QString& sheet) const
{
    return isOpen() && sheetIndex(sheet) >= 0;
}

bool XlsWorkbook::read(const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns, Cells cells)
{
    rows.clear();
    columns = 0;
    m_stopped = false;
    m_rowsPastReach = false;
    const int index = sheetIndex(range.sheet);
    if (!isOpen() || index < 0)
        return false;
    // Clamped on a copy, since callers may ask beyond the old format's reach.
    XlsRange reach = range;
    reach.lastRow = std::min(range.lastRow, kMaxRows - 1);
    reach.lastColumn = std::min(range.lastColumn, kMaxColumns - 1);
    bool read = false;
    if (m_xlsx) {
        read = m_xlsx->Sheet(index, reach, rows, columns, m_rowsPastReach);
        m_stopped = !read && m_xlsx->Stopped();
    } else {
        const xls_reader::Failure failure =
            xls_reader::ReadCells(m_path, limitsFor(m_path), index, reach, rows, columns);
        m_stopped = failure == xls_reader::Failure::Stopped;
        read = failure == xls_reader::Failure::None;
    }
    if (!read) {
        rows.clear();
        columns = 0;
        return false;
    }
    // Done last, because the types are lost once a cell is text.
    if (cells == Cells::Text)
        for (QVector<QVariant>& row : rows)
            for (QVariant& cell : row)
                cell = TextOf(cell);
    return true;
}
