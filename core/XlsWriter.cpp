/*
 * Collects a table as rows of text in memory and turns it into a file in one go at Save. The
 * constructor settles from the path whether a workbook or a separated text file is meant, and just
 * the text form loads what is already there. Header and data rows both pass through AppendRow,
 * which checks before it changes anything, so a refused row leaves the table as it was. A failing
 * step returns false with its reason in m_lastError, which a later success does not clear.
 */
#include "core/XlsWriter.h"

#include "core/SafeFileWrite.h"
#include "core/TextFormat.h"
#include "core/ZipEntries.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <xlsxwriter.h>

namespace {

const QString kDuplicateField = QStringLiteral("Duplicate header row field:%s\n");
const QString kFewerHeaderColumns = QStringLiteral(
    "Number of columns in new header row cannot be less than the number of columns in previous header row");
const QString kTooManyValues = QStringLiteral("Number of columns to be added cannot be greater than the number of fields\n");
const QString kNoHeaderRow = QStringLiteral("No header row. Add header row first\n");
const QString kBadRowNumber = QStringLiteral("Invalid row number\n");
const QString kOpenFailed = QStringLiteral("Error in opening file\n");
const QString kWriteFailed = QStringLiteral("Error writing file\n");
const QString kTooManyRows = QStringLiteral("Too many rows for the sheet\n");
const QString kTooManyColumns = QStringLiteral("Too many columns for the sheet\n");
const QString kTextTooLong = QStringLiteral("Value longer than %d characters in row %d, column %d\n");
const QString kBadSheetName = QStringLiteral("Invalid sheet name:%s\n");
const QString kHeaderMismatch = QStringLiteral("Problems with adding headers\n");

// A workbook keeps a character XML cannot carry as "_xHHHH_"; a text that holds such a form itself
// has its underscore written the same way, so that it reads back as it was.
QByteArray WorkbookText(const QString& value)
{
    // The group leaves out the first underscore, which the replacement writes as its own escape:
    // "_x0041_" becomes "_x005F_x0041_" and reads back as "_x0041_", not as "A".
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString text = value;
    if (text.contains(QLatin1String("_x")))
        text.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    return text.toUtf8();
}

// Quotes inside the value stay as they are, since Unquote takes off the outer pair alone: a"b is
// stored as "a"b" and comes back as a"b.
QString Quote(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString Unquote(QString value)
{
    // A lone quote both starts and ends with a quote, so the length check is what keeps it as a
    // value.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The workbook library does not look at the writes of its own temporary files: on a full disk it
// closes a workbook cut short without an error. A whole workbook unpacks, and each of its parts
// reads to its end.
bool WorkbookIsWhole(const QString& path)
{
    // An entry that does not unpack makes the whole map empty, so empty also stands for a damaged
    // file.
    const QMap<QString, QByteArray> entries = ReadZipEntries(path);
    if (entries.isEmpty())
        return false;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String(".xml")) && !it.key().endsWith(QLatin1String(".rels")))
            continue;
        // A part cut short is noticed only when the parser meets its premature end, so the parser
        // has to run through all of it.
        QXmlStreamReader xml(it.value());
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return false;
    }
    return true;
}

} // namespace

// The case of the last letter decides the letter added: "a.xls" gives "a.xlsx" and "A.XLS" gives
// "A.XLSX". Other paths come back unchanged.
QString CXlsWriter::WrittenPath(const QString& path)
{
    if (!path.toLower().endsWith(QStringLiteral(".xls")))
        return path;
    // The old format cannot be written: its successor is.
    return path + (path.endsWith(QLatin1Char('S')) ? QLatin1Char('X') : QLatin1Char('x'));
}

CXlsWriter::CXlsWriter(const QString& path, const QString& sheetOrSeparator, bool create)
    : m_path(WrittenPath(path)), m_create(create)
{
    const QString lower = path.toLower();
    m_workbook = lower.endsWith(QStringLiteral(".xlsx")) || lower.endsWith(QStringLiteral(".xls"));
    if (m_workbook) {
        // An existing workbook is replaced by Save; it is never deleted here, so a failed export
        // leaves it in place.
        m_sheet = sheetOrSeparator;
        return;
    }
    m_separator = sheetOrSeparator;
    // Has to run before the backup below, which is written from the rows read here and not copied
    // from the file's bytes.
    ReadTextFile();
    if (m_sheetExists && m_create && !WriteTextFile(m_path + QStringLiteral(".bak")))
        m_create = false;
}

CXlsWriter::~CXlsWriter() = default;

QStringList CXlsWriter::GetRow(int row) const
{
    if (row < 1 || row > int(m_rows.size()))
        return {};
    return m_rows[size_t(row - 1)];
}

// A missing file is no error and leaves the table empty. One that cannot be opened leaves its
// reason in m_lastError, as a constructor has no result to return.
void CXlsWriter::ReadTextFile()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = kOpenFailed;
        return;
    }
    const QByteArray bytes = file.readAll();
    // Two bytes make one UTF-16 unit, so an odd last byte is dropped. The byte order mark is
    // optional because WriteTextFile writes none.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // An empty file splits into one empty line, which is removed below like the end of a last row.
    // No rows then remain, and m_sheetExists stays false.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the line end of the last row
    for (const QString& line : lines) {
        QStringList values;
        // Splitting at an empty separator would cut between the characters, so the line is then
        // taken as one value.
        const QStringList parts = m_separator.isEmpty() ? QStringList{line} : line.split(m_separator);
        for (const QString& part : parts)
            values.append(Unquote(part));
        m_columns = std::max(m_columns, int(values.size()));
        m_rows.push_back(values);
    }
    m_sheetExists = m_columns != 0;
}

// Looks at the names without storing them; AppendRow does that once they have passed.
bool CXlsWriter::CheckHeader(const QStringList& names)
{
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name)) {
            m_lastError = Fmt(kDuplicateField, name);
            return false;
        }
        seen.insert(name);
    }
    if (!m_rows.empty() && names.size() < m_rows.front().size()) {
        m_lastError = kFewerHeaderColumns;
        return false;
    }
    // A sheet that exists keeps its columns: the new header may add names after them only.
    if (m_sheetExists && !m_rows.empty()) {
        const QStringList& stored = m_rows.front();
        // The length check above keeps names[i] in range. With A, B stored, the names A, B, C
        // pass, while B, A or A, C are refused.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (names[i] != stored[i]) {
                m_lastError = kHeaderMismatch;
                return false;
            }
        }
    }
    return true;
}

// Replaces row 1, or adds it to an empty table, where AppendRow finds nothing to replace.
bool CXlsWriter::SetHeaderRow(const QStringList& names)
{
    if (!AppendRow(names, 1, true))
        return false;
    // For a new sheet the header alone gives the column count, in place of the maximum AppendRow
    // has worked out.
    if (!m_sheetExists)
        m_columns = int(names.size());
    return true;
}

bool CXlsWriter::AppendRow(const QStringList& values, int row, bool replace)
{
    if (row < 0) {
        m_lastError = kBadRowNumber;
        return false;
    }
    // With three rows stored, row 0 gives target 4. Row 6 gives target 6, and the loop below first
    // adds rows 4 and 5 as empty ones.
    const int target = row == 0 ? int(m_rows.size()) + 1 : row;
    const bool header = row == 1;  // an append is always a data row
    if (header) {
        if (!CheckHeader(values))
            return false;
    } else if (m_workbook) {
        // Without this check the first appended row of a workbook would land in row 1 and stand as
        // its header, unchecked.
        if (m_rows.empty()) {
            m_lastError = kNoHeaderRow;
            return false;
        }
        if (values.size() > m_rows.front().size()) {
            m_lastError = kTooManyValues;
            return false;
        }
    }

    while (int(m_rows.size()) < target - 1)
        m_rows.emplace_back();
    // Replacing needs a row that is already there; a target just past the end falls through to the
    // insertion.
    if (replace && target <= int(m_rows.size()))
        m_rows[size_t(target - 1)] = values;
    else
        m_rows.insert(m_rows.begin() + (target - 1), values);
    // A workbook is as wide as its header, as wider data rows are refused. A text file has no such
    // rule and counts its widest row.
    if (header && m_workbook)
        m_columns = int(values.size());
    else
        m_columns = std::max(m_columns, int(values.size()));
    return true;
}

bool CXlsWriter::Save()
{
    return m_workbook ? WriteWorkbook(m_path) : WriteTextFile(m_path);
}

// Serves both Save and the backup, hence the target as an argument. A row without values becomes a
// blank line, which reads back as one empty value.
bool CXlsWriter::WriteTextFile(const QString& target)
{
    QString text;
    for (const QStringList& row : m_rows) {
        QStringList quoted;
        for (const QString& value : row)
            quoted.append(Quote(value));
        text += quoted.join(m_separator);
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);  // UTF-16LE, no mark
    if (!WriteFileSafely(target, bytes)) {
        m_lastError = kWriteFailed;
        return false;
    }
    return true;
}

// The limits are checked before a file is begun, so a table that does not fit costs no disk work.
bool CXlsWriter::WriteWorkbook(const QString& target)
{
    if (m_rows.empty()) {
        m_lastError = kNoHeaderRow;
        return false;
    }
    if (int(m_rows.size()) > kMaxRows) {
        m_lastError = kTooManyRows;
        return false;
    }
    if (m_columns > kMaxColumns) {
        m_lastError = kTooManyColumns;
        return false;
    }
    // Lengths are counted in UTF-16 units before WorkbookText lengthens a value with its escapes.
    // The message counts rows and columns from 1.
    for (size_t r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_rows[r].size(); ++c)
            if (m_rows[r][c].size() > kMaxTextLength) {
                m_lastError = Fmt(kTextTooLong, kMaxTextLength, int(r) + 1, c + 1);
                return false;
            }

    // The library writes a temporary file beside the target, which takes the target's place only
    // once the library has closed it without error and it is on the disk.
    SafeFileWrite file(target);
    if (!file.Begin()) {
        m_lastError = kWriteFailed;
        return false;
    }
    lxw_workbook* book = workbook_new(QFile::encodeName(file.TemporaryPath()).constData());
    if (book == nullptr) {
        m_lastError = kWriteFailed;
        return false;
    }
    const QByteArray sheetName = m_sheet.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.constData());
    lxw_error error = LXW_NO_ERROR;
    if (sheet == nullptr)
        m_lastError = Fmt(kBadSheetName, m_sheet);
    // Empty values get no cell. The first error ends both loops, so its code is still there for
    // the message.
    for (size_t r = 0; sheet != nullptr && r < m_rows.size() && error == LXW_NO_ERROR; ++r)
        for (int c = 0; c < m_rows[r].size() && error == LXW_NO_ERROR; ++c)
            if (!m_rows[r][c].isEmpty())
                error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), WorkbookText(m_rows[r][c]).constData(),
                                               nullptr);
    if (error != LXW_NO_ERROR)
        m_lastError = QString::fromUtf8(lxw_strerror(error)) + QLatin1Char('\n');
    // Runs after a failure too, since it is what frees the workbook.
    const lxw_error closed = workbook_close(book);  // writes the file and frees the workbook
    // An error in closing is reported only when nothing failed earlier, so the first cause is the
    // one the caller sees.
    if (sheet != nullptr && error == LXW_NO_ERROR && closed != LXW_NO_ERROR)
        m_lastError = QString::fromUtf8(lxw_strerror(closed)) + QLatin1Char('\n');
    if (sheet == nullptr || error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        return false;  // the temporary goes with `file`
    // The check comes before Commit, because after Commit the earlier file would already be
    // replaced.
    if (!WorkbookIsWhole(file.TemporaryPath()) || !file.Commit()) {
        m_lastError = kWriteFailed;
        return false;
    }
    // From here on CheckHeader holds a new header to the names just saved.
    m_sheetExists = true;
    m_columns = int(m_rows.front().size());
    return true;
}
