#include "core/db/XlsxBook.h"

#include "core/ZipEntries.h"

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
const QByteArray kZipMark("PK\x03\x04", 4);

const QString kDefaultWorkbook = QStringLiteral("xl/workbook.xml");

// "A1" → row 0, column 0; "AB12" → row 11, column 27. False when it is no cell reference.
bool CellReference(QStringView ref, int& row, int& column)
{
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
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == end)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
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
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(folder + target);
}

// The targets of a relationships part by id, and the first target of each type ending.
struct Relations {
    QMap<QString, QString> byId;
    QMap<QString, QString> byType;
};

Relations ReadRelations(const QByteArray& xml, const QString& folder)
{
    Relations relations;
    for (QXmlStreamReader reader(xml); !reader.atEnd();) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        const QString target = PartPath(folder, a.value(QLatin1String("Target")).toString());
        relations.byId.insert(a.value(QLatin1String("Id")).toString(), target);
        const QString type = a.value(QLatin1String("Type")).toString();
        const QString kind = type.section(u'/', -1);
        if (!relations.byType.contains(kind))
            relations.byType.insert(kind, target);
    }
    return relations;
}

// The format codes built into every workbook that show dates and times.
enum class Shown { Plain, Date, DateTime, Time };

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
    bool date = false, time = false, month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u';')
            break;  // the first section decides
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0)
                break;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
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
    date = date || (month && !time);
    return date && time ? Shown::DateTime : date ? Shown::Date : time ? Shown::Time : Shown::Plain;
}

} // namespace
} // namespace xlsx_parts

using namespace xlsx_parts;

std::unique_ptr<XlsxBook> XlsxBook::Open(const QString& path, Failure& failure)
{
    failure = Failure::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = Failure::Unreadable;
        return nullptr;
    }
    const bool zip = file.read(kZipMark.size()) == kZipMark;
    file.close();
    if (!zip) {
        failure = Failure::NotAZip;
        return nullptr;
    }
    std::unique_ptr<XlsxBook> book(new XlsxBook);
    book->m_parts = ReadZipEntries(path);
    QString workbook = kDefaultWorkbook;
    if (const auto top = book->m_parts.constFind(QStringLiteral("_rels/.rels")); top != book->m_parts.cend())
        workbook = ReadRelations(*top, QString()).byType.value(QStringLiteral("officeDocument"), kDefaultWorkbook);
    const qsizetype slash = workbook.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : workbook.left(slash + 1);
    const QString relations = folder + QStringLiteral("_rels/") + workbook.mid(slash + 1) + QStringLiteral(".rels");
    if (!book->m_parts.contains(workbook) || !book->ReadWorkbook(book->m_parts.value(workbook),
                                                                 book->m_parts.value(relations), folder)) {
        failure = Failure::NotAWorkbook;
        return nullptr;
    }
    return book;
}

bool XlsxBook::ReadWorkbook(const QByteArray& workbook, const QByteArray& relationsXml, const QString& folder)
{
    const Relations relations = ReadRelations(relationsXml, folder);
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto system = a.value(QLatin1String("date1904"));
            m_date1904 = system == QLatin1String("1") || system == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            QString id;
            for (const QXmlStreamAttribute& attribute : a)
                if (attribute.name() == QLatin1String("id"))  // r:id, the relationship of the sheet's part
                    id = attribute.value().toString();
            m_sheetNames << a.value(QLatin1String("name")).toString();
            m_sheetParts << relations.byId.value(id);
        }
    }
    if (xml.hasError() || m_sheetNames.isEmpty())
        return false;
    ReadSharedStrings(m_parts.value(relations.byType.value(QStringLiteral("sharedStrings"))));
    ReadStyles(m_parts.value(relations.byType.value(QStringLiteral("styles"))));
    return true;
}

void XlsxBook::ReadSharedStrings(const QByteArray& data)
{
    for (QXmlStreamReader xml(data); !xml.atEnd();)
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            m_sharedStrings << RichText(xml);
}

void XlsxBook::ReadStyles(const QByteArray& data)
{
    QMap<int, Shown> custom;
    bool cellFormats = false;
    for (QXmlStreamReader xml(data); !xml.atEnd();) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
            cellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                          CustomFormat(a.value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == QLatin1String("cellXfs")) {
            cellFormats = true;
        } else if (cellFormats && xml.name() == QLatin1String("xf")) {
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            const Shown shown = custom.value(id, BuiltInFormat(id));
            m_styles << (shown == Shown::Date       ? NumberKind::Date
                         : shown == Shown::DateTime ? NumberKind::DateTime
                         : shown == Shown::Time     ? NumberKind::Time
                                                    : NumberKind::Plain);
        }
    }
}

QVariant XlsxBook::NumberCell(const QString& text, int style) const
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return text;
    const NumberKind kind = style >= 0 && style < m_styles.size() ? m_styles[style] : NumberKind::Plain;
    if (kind == NumberKind::Plain || value < 0 || value > kLastSerialDay + 1) {
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < kExactIntegerBound)
            return qlonglong(value);
        return value;
    }
    qint64 days = qint64(std::floor(value));
    qint64 seconds = qRound64((value - double(days)) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        ++days;
        seconds -= kSecondsPerDay;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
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

bool XlsxBook::ReadSheet(const QByteArray& data, ParsedSheet& sheet) const
{
    QXmlStreamReader xml(data);
    int row = -1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = a.value(QLatin1String("r")).toInt(&ok);
            row = ok && number >= 1 ? number - 1 : row + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        int cellRow = row;
        int column = nextColumn;
        if (const auto ref = a.value(QLatin1String("r")); !ref.isEmpty() && !CellReference(ref, cellRow, column))
            return false;
        nextColumn = column + 1;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString value;
        bool hasValue = false;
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
        if (!hasValue || cellRow < 0 || cellRow >= kRowsRead || column >= kColumnsRead)
            continue;
        QVariant cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (ok && index >= 0 && index < m_sharedStrings.size())
                cell = m_sharedStrings[index];
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
            cell = type == QLatin1String("str") ? Unescape(value) : value;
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
        if (sheet.rows.size() <= cellRow)
            sheet.rows.resize(cellRow + 1);
        QVector<QVariant>& cells = sheet.rows[cellRow];
        if (cells.size() <= column)
            cells.resize(column + 1);
        cells[column] = cell;
        sheet.columns = std::max(sheet.columns, column + 1);
    }
    return !xml.hasError();
}

bool XlsxBook::Sheet(int index, const QVector<QVector<QVariant>>*& rows, int& columns)
{
    if (index < 0 || index >= m_sheetParts.size())
        return false;
    auto found = m_sheets.find(index);
    if (found == m_sheets.end()) {
        const auto part = m_parts.constFind(m_sheetParts[index]);
        ParsedSheet sheet;
        if (part == m_parts.cend() || !ReadSheet(*part, sheet))
            return false;
        found = m_sheets.insert(index, std::move(sheet));
    }
    rows = &found->rows;
    columns = found->columns;
    return true;
}
