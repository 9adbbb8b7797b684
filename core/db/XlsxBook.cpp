/*
 * Opens an .xlsx zip and reads its sheets as typed cells. Open follows the relationship parts to
 * the workbook part, then loads sheet names, shared strings and styles, which stay for the book's
 * life. Sheet streams one sheet's XML for each call and resolves the string and style indexes of
 * its cells against those lists, so they must be complete and in file order. What is kept is
 * charged to a budget, and going past it fails the step just as broken XML does.
 */
#include "core/db/XlsxBook.h"

#include "core/db/XlsWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <cmath>

// (A namespace of its own: this file is compiled together with the .xls reader's.)
namespace xlsx_parts {
namespace {

// The reach of the old workbook format, as the .xls reader has it: cells beyond are not read.
constexpr int kRowsRead = 65536;
constexpr int kColumnsRead = 256;
constexpr double kExactIntegerBound = 9007199254740992.0;  // 2^53
constexpr double kLastSerialDay = 2958465.0;                  // 9999-12-31
constexpr int kSecondsPerDay = 86400;

// Used when the top relationships name no officeDocument part.
const QString kDefaultWorkbook = QStringLiteral("xl/workbook.xml");

// "A1" → row 0, column 0; "AB12" → row 11, column 27. False when it is no cell reference.
bool CellReference(QStringView ref, int& row, int& column)
{
    // Letters count as base 26 digits 1 to 26: "AB" is 1 * 26 + 2 = 28, so column 27. The bound of
    // 16384 also keeps c from overflowing, and row and column stay untouched on failure.
    int c = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > 16384)
            return false;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// The escapes of characters XML cannot carry: "_x000D_" is a carriage return, "_x005F_" an
// underscore.
QString Unescape(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long. Skipping six, plus the loop's own step, passes all
        // of it, so a decoded underscore is not looked at again: "_x005F_x000D_" gives the literal
        // text "_x000D_". Anything without a valid hex code is copied as it stands.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of the element the reader stands on (<si>, <is>): its <t> pieces, phonetic runs left out.
QString RichText(QXmlStreamReader& xml)
{
    QString text;
    // Remembered because the reader moves on; the loop leaves it on the matching end element,
    // where the caller's own loop carries on.
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == end)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // A phonetic run holds <t> elements of its own, which would otherwise be added to the
        // text.
        if (xml.name() == QLatin1String("rPh"))
            xml.skipCurrentElement();
        else if (xml.name() == QLatin1String("t"))
            text += xml.readElementText();
    }
    return Unescape(text);
}

// Where a relationship's target lies in the zip, seen from the folder of the part that names it.
QString PartPath(const QString& folder, const QString& target)
{
    // A leading slash means the root of the zip, whose entry names carry none. Otherwise "xl/" and
    // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml", and cleanPath resolves any "..".
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(folder + target);
}

// The targets of a relationships part by id, and the first target of each type ending.
struct Relations {
    QMap<QString, QString> byId;
    QMap<QString, QString> byType;
};

// False when the part is damaged; no part gives empty relations.
bool ReadRelations(ZipArchive& archive, const QString& part, const QString& folder, Relations& relations)
{
    const std::unique_ptr<QIODevice> device = archive.open(part);
    // A part that is listed but does not open is damage; one that is absent is allowed.
    if (!device)
        return !archive.contains(part);
    QXmlStreamReader reader(device.get());
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        const QString target = PartPath(folder, a.value(QLatin1String("Target")).toString());
        relations.byId.insert(a.value(QLatin1String("Id")).toString(), target);
        const QString type = a.value(QLatin1String("Type")).toString();
        // Types are URIs whose prefix differs between the strict and transitional forms of the
        // format, so they are matched by their last segment, such as "sharedStrings".
        const QString kind = type.section(u'/', -1);
        if (!relations.byType.contains(kind))
            relations.byType.insert(kind, target);
    }
    return !reader.hasError() && !archive.failed();
}

// The format codes built into every workbook that show dates and times.
enum class Shown { Plain, Date, DateTime, Time };

// These ids have a meaning without any entry in the styles part. An id not listed here shows as a
// plain number unless the workbook defines it.
Shown BuiltInFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return Shown::Date;
    if (id == 22)
        return Shown::DateTime;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return Shown::Time;
    return Shown::Plain;
}

// What a format code shows: its date and time letters outside quoted text, escapes and brackets
// (where only an elapsed time, "[h]", counts). A lone month "m" is a date; beside an hour or a
// second it is a minute.
Shown CustomFormat(const QString& code)
{
    // "yyyy-mm-dd" sets date and month and gives Date, "mm:ss" sets month and time and gives Time,
    // "d.m.yyyy h:mm" gives DateTime.
    bool date = false, time = false, month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u';')
            break;  // the first section decides
        if (c == u'"') {
            // Jumps to the closing quote, so letters and semicolons in quoted text do not count;
            // an unclosed quote ends the scan.
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Each of these takes the next character as its operand, so that character is no date
            // letter.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0)
                break;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // One letter repeated, as in "[hh]", is elapsed time. "[Red]" fails the test, though
            // its "d" would count as a date outside brackets.
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size()
                && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's'))
                time = true;
            i = close;
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            month = true;
        }
    }
    // Settled after the scan, since the hour or second that makes "m" a minute may follow it.
    date = date || (month && !time);
    return date && time ? Shown::DateTime : date ? Shown::Date : time ? Shown::Time : Shown::Plain;
}

} // namespace
} // namespace xlsx_parts

using namespace xlsx_parts;

// A constructor cannot refuse the file, so Open asks the archive for its state before using it.
XlsxBook::XlsxBook(const QString& path, const WorkbookLimits& limits)
    : m_limits(limits), m_archive(path, limits.inflated, limits.stop), m_budget(limits.kept)
{
}

std::unique_ptr<XlsxBook> XlsxBook::Open(const QString& path, const WorkbookLimits& limits, Failure& failure,
                                         bool& stopped)
{
    failure = Failure::None;
    stopped = false;
    std::unique_ptr<XlsxBook> book(new XlsxBook(path, limits));
    switch (book->m_archive.state()) {
    case ZipArchive::State::Unreadable:
        failure = Failure::Unreadable;
        return nullptr;
    case ZipArchive::State::NotAZip:
        failure = Failure::NotAZip;
        return nullptr;
    case ZipArchive::State::Damaged:
        // Kept apart from NotAZip, on which XlsWorkbook::open turns to the .xls reader.
        failure = Failure::NotAWorkbook;
        return nullptr;
    case ZipArchive::State::Ok:
        break;
    }
    Relations top;
    if (!ReadRelations(book->m_archive, QStringLiteral("_rels/.rels"), QString(), top)) {
        failure = Failure::NotAWorkbook;
        // A stop shows up as a failed read, so the book is asked before it is destroyed on return.
        stopped = book->Stopped();
        return nullptr;
    }
    const QString workbook = top.byType.value(QStringLiteral("officeDocument"), kDefaultWorkbook);
    // "xl/workbook.xml" gives the folder "xl/" and the relationships part
    // "xl/_rels/workbook.xml.rels". Without a slash the folder is empty and mid(0) takes the whole
    // name.
    const qsizetype slash = workbook.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : workbook.left(slash + 1);
    const QString relations = folder + QStringLiteral("_rels/") + workbook.mid(slash + 1) + QStringLiteral(".rels");
    if (!book->ReadWorkbook(workbook, relations, folder)) {
        failure = Failure::NotAWorkbook;
        stopped = book->Stopped();
        return nullptr;
    }
    return book;
}

bool XlsxBook::ReadWorkbook(const QString& workbook, const QString& relationsPart, const QString& folder)
{
    Relations relations;
    // Read first, because a sheet element gives its part as a relationship id.
    if (!ReadRelations(m_archive, relationsPart, folder, relations))
        return false;
    const std::unique_ptr<QIODevice> device = m_archive.open(workbook);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto system = a.value(QLatin1String("date1904"));
            m_date1904 = system == QLatin1String("1") || system == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            QString id;
            // Compared by local name, as the namespace prefix is the writer's choice; "sheetId" is
            // a different name and does not match.
            for (const QXmlStreamAttribute& attribute : a)
                if (attribute.name() == QLatin1String("id"))  // r:id, the relationship of the sheet's part
                    id = attribute.value().toString();
            const QString name = a.value(QLatin1String("name")).toString();
            const QString part = relations.byId.value(id);
            if (!m_budget.take(CellBudget::TextCost(name.size() + part.size())))
                return false;
            // Both lists grow together, so a sheet's position among the names is also the index of
            // its part in Sheet.
            m_sheetNames << name;
            m_sheetParts << part;
        }
    }
    // A workbook part without a single sheet counts as damaged.
    if (xml.hasError() || m_archive.failed() || m_sheetNames.isEmpty())
        return false;
    return ReadSharedStrings(relations.byType.value(QStringLiteral("sharedStrings")))
           && ReadStyles(relations.byType.value(QStringLiteral("styles")));
}

bool XlsxBook::ReadSharedStrings(const QString& part)
{
    const std::unique_ptr<QIODevice> device = m_archive.open(part);
    if (!device)
        return !m_archive.contains(part);   // a workbook without shared strings
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("si"))
            continue;
        QString text = RichText(xml);
        if (!m_budget.take(CellBudget::TextCost(text.size())))
            return false;
        text.squeeze();   // kept for the book's life: no room beyond its characters
        // Empty strings are added too, since cells refer to shared strings by position.
        m_sharedStrings << std::move(text);
    }
    // An error here, an entity that expands past the reader's limit among them, is a damaged
    // workbook, not one of empty cells.
    return !xml.hasError() && !m_archive.failed();
}

bool XlsxBook::ReadStyles(const QString& part)
{
    const std::unique_ptr<QIODevice> device = m_archive.open(part);
    if (!device)
        return !m_archive.contains(part);
    QMap<int, Shown> custom;
    bool cellFormats = false;
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // <xf> elements also occur in other lists of the styles part; a cell's style index counts
        // those inside cellXfs.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
            cellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            if (!m_budget.take(CellBudget::kCell))
                return false;
            custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                          CustomFormat(a.value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == QLatin1String("cellXfs")) {
            cellFormats = true;
        } else if (cellFormats && xml.name() == QLatin1String("xf")) {
            if (!m_budget.take(qint64(sizeof(NumberKind)) * 2))
                return false;
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            // A format the workbook defines wins over the built-in meaning of its id. This relies
            // on the number formats standing before cellXfs, as the schema orders them.
            const Shown shown = custom.value(id, BuiltInFormat(id));
            m_styles << (shown == Shown::Date       ? NumberKind::Date
                         : shown == Shown::DateTime ? NumberKind::DateTime
                         : shown == Shown::Time     ? NumberKind::Time
                                                    : NumberKind::Plain);
        }
    }
    return !xml.hasError() && !m_archive.failed();
}

QVariant XlsxBook::NumberCell(const QString& text, int style) const
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return text;
    // A style index outside the list is read as a plain number rather than as an error.
    const NumberKind kind = style >= 0 && style < m_styles.size() ? m_styles[style] : NumberKind::Plain;
    // A date format on a value outside the calendar still gives a number. The + 1 lets in times
    // during the last day, such as 2958465.5.
    if (kind == NumberKind::Plain || value < 0 || value > kLastSerialDay + 1) {
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < kExactIntegerBound)
            return qlonglong(value);
        return value;
    }
    // 45000.75 splits into day 45000 and 64800 seconds, which is 2023-03-15 18:00:00.
    qint64 days = qint64(std::floor(value));
    qint64 seconds = qRound64((value - double(days)) * kSecondsPerDay);
    // Rounding can fill the day: 0.999999 comes to 86400 seconds, which becomes midnight of the
    // next day, since addSecs would wrap round without moving the date.
    if (seconds >= kSecondsPerDay) {
        ++days;
        seconds -= kSecondsPerDay;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // Whole days are dropped here, so 1.5 gives "12:00:00".
    if (kind == NumberKind::Time)
        return time.toString(QStringLiteral("HH:mm:ss"));
    // Day 1 is 1900-01-01; the calendar counts a 29 February 1900 that never was, as day 60.
    QDate date;
    if (m_date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    if (kind == NumberKind::Date)
        return date;
    return QDateTime(date, time);
}

bool XlsxBook::Sheet(int index, const XlsRange& range, QVector<QVector<QVariant>>& rows, int& columns,
                     bool& rowsPastReach)
{
    rows.clear();
    columns = 0;
    rowsPastReach = false;
    if (index < 0 || index >= m_sheetParts.size())
        return false;
    const std::unique_ptr<QIODevice> device = m_archive.open(m_sheetParts[index]);
    if (!device)
        return false;
    // A copy, so each read starts with what opening the book left over and earlier reads do not
    // use it up.
    CellBudget budget = m_budget;
    QXmlStreamReader xml(device.get());
    int row = -1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = a.value(QLatin1String("r")).toInt(&ok);
            // The row number is optional; a row without one follows the row before it, and the
            // start value of -1 makes the first one row 0.
            row = ok && number >= 1 ? number - 1 : row + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        int cellRow = row;
        int column = nextColumn;
        // A cell's own reference overrides the counted position, while a cell without one takes
        // the next column. A malformed reference fails the whole sheet.
        if (const auto ref = a.value(QLatin1String("r")); !ref.isEmpty() && !CellReference(ref, cellRow, column))
            return false;
        nextColumn = column + 1;
        const bool wanted = cellRow >= range.firstRow && cellRow <= range.lastRow && column >= range.firstColumn
                            && column <= range.lastColumn;
        // Unwanted cells within reach are skipped unread. Those below the reach are parsed on,
        // because it must be known whether they hold a value.
        if (!wanted && cellRow < kRowsRead) {
            xml.skipCurrentElement();
            continue;
        }
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString value;
        bool hasValue = false;
        // Each child is consumed whole, so the end of "c" seen here is the end of this cell.
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                value = RichText(xml);
                hasValue = true;
            } else {
                xml.skipCurrentElement();  // a formula, an extension
            }
        }
        // The row is -1 for a cell that stands before any row and has no reference. The column
        // test matters for cells below the reach, which got past the range check.
        if (!hasValue || cellRow < 0 || column >= kColumnsRead)
            continue;
        QVariant cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int shared = value.toInt(&ok);
            // An index outside the list leaves the cell null, and it is then treated as empty.
            if (ok && shared >= 0 && shared < m_sharedStrings.size())
                cell = m_sharedStrings[shared];
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
            // RichText has already unescaped inline text; a second pass would turn a literal
            // "_x000D_" into a carriage return.
            QString text = type == QLatin1String("str") ? Unescape(value) : value;
            text.squeeze();
            cell = text;
        } else if (type == QLatin1String("b")) {
            cell = value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
        } else if (type == QLatin1String("d")) {
            const QDateTime time = QDateTime::fromString(value, Qt::ISODate);
            if (value.contains(u'T') && time.isValid())
                cell = QDateTime(time.date(), time.time());
            else if (const QDate date = QDate::fromString(value.left(10), Qt::ISODate); date.isValid())
                cell = date;
        } else if (type != QLatin1String("e") && !value.isEmpty()) {
            cell = NumberCell(value, style);
        }
        if (cell.isNull())
            continue;
        // Tested after the value, so cells that have just a format do not set the flag.
        if (cellRow >= kRowsRead) {
            rowsPastReach = true;   // beyond the reach of the old format: said, not read
            continue;
        }
        const int r = cellRow - range.firstRow;
        const int c = column - range.firstColumn;
        // With 3 rows so far, a cell at r = 5, c = 2 costs 3 new rows and 3 new cells. Gaps are
        // charged as well, because the resizes below create them.
        const qint64 newRows = std::max<qint64>(0, r + 1 - rows.size());
        const qint64 newCells = std::max<qint64>(0, c + 1 - (r < rows.size() ? rows[r].size() : 0));
        // A shared string was charged when the book was opened, and QString shares its characters
        // between copies.
        const bool ownText = cell.typeId() == QMetaType::QString && type != QLatin1String("s");
        // Charged before the resizes, so that one far-off cell cannot claim the memory first.
        if (!budget.take(newRows * CellBudget::kRow + newCells * CellBudget::kCell
                         + (ownText ? CellBudget::TextCost(value.size()) : 0)))
            return false;
        if (rows.size() <= r)
            rows.resize(r + 1);
        QVector<QVariant>& cells = rows[r];
        if (cells.size() <= c)
            cells.resize(c + 1);
        cells[c] = cell;
        columns = std::max(columns, c + 1);
    }
    // Cells read before the error are dropped. The early returns above leave rows part filled, and
    // XlsWorkbook::read clears them.
    if (xml.hasError() || m_archive.failed()) {
        rows.clear();
        columns = 0;
        return false;
    }
    return true;
}
