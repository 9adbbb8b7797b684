/*
 * Reads sheet names or cells of an .xls workbook through a separate reader process. ReadNames()
 * and ReadCells() prepare a WireReader with the wanted range and a memory budget, and Run() starts
 * the process and feeds its output to it. feed() gathers the bytes, take() decodes one complete
 * record at a time, and placeCell() checks and stores a cell. A malformed record, a cell out of
 * place or a spent budget fails the whole read, and the caller's output is written only on
 * success.
 */
#include "core/db/XlsReaderClient.h"

#include "core/ReaderProcess.h"
#include "core/db/XlsReaderWire.h"
#include "core/db/XlsWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcessEnvironment>

#include <cstring>

namespace xls_reader {

namespace wire = xls_wire;
using wire::CellKind;

namespace {

const QString kReaderName = QStringLiteral("xlsreader");
// Sanitizer options the reader gets on top of the ones it inherits: the library's own leaks are
// the reader's, which ends with them; its memory is bounded by the sanitizer (see the reader).
const QStringList kSanitizerOptions = {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"),
                                       QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("TSAN_OPTIONS")};

// The lowest byte comes first: 2C 01 00 00 gives 1 * 256 + 44 = 300. The quint8 cast keeps a byte
// above 127 from being sign-extended over the others.
quint32 U32(const char* p)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(p[i]);
    return v;
}

quint64 U64(const char* p)
{
    return quint64(U32(p)) | quint64(U32(p + 4)) << 32;
}

// A date that does not parse is kept as its text, so the cell's content is not lost. Kinds without
// a branch here, such as Time, stay text.
QVariant TypedText(CellKind kind, const QString& text)
{
    if (kind == CellKind::Date) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant(text);
    }
    if (kind == CellKind::DateTime) {
        const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return time.isValid() ? QVariant(time) : QVariant(text);
    }
    return text;
}

QString ReaderProgram(const WorkbookLimits& limits)
{
    if (!limits.readerProgram.isEmpty())
        return limits.readerProgram;
    const QString folder = LibraryFolder();
    // The name is appended without a separator, so the folder has to end with one. An empty result
    // makes Run() give up before starting anything.
    return folder.isEmpty() ? QString() : folder + kReaderName;
}

QStringList ReaderEnvironment(const WorkbookLimits& limits)
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QString bound = QStringLiteral("hard_rss_limit_mb=%1").arg(limits.readerMemoryMiB);
    QStringList environment;
    for (const QString& name : kSanitizerOptions) {
        QString options = system.value(name);
        // These two get the bound even when nothing is inherited; the other variables are passed
        // on only when set. The additions come last because a later option overrides an earlier
        // one of the same name.
        if (name == QLatin1String("ASAN_OPTIONS") || name == QLatin1String("TSAN_OPTIONS"))
            options += QStringLiteral(":detect_leaks=0:") + bound;
        if (!options.isEmpty())
            environment << name + QLatin1Char('=') + options;
    }
    return environment;
}

Failure Run(const QString& path, const WorkbookLimits& limits, const QStringList& request, WireReader& wire)
{
    {
        QFile file(path);   // a file that cannot be opened is no damaged workbook: the caller tells
        if (!file.open(QIODevice::ReadOnly))
            return Failure::NotAWorkbook;
    }
    const QString program = ReaderProgram(limits);
    if (program.isEmpty())
        return Failure::NotAWorkbook;
    ReaderOptions options;
    options.timeoutMs = limits.readerTimeoutMs;
    options.stop = limits.stop;
    options.environment = ReaderEnvironment(limits);
    // The reader takes its memory bound first, then the path. Nothing after them asks for the
    // sheet names, five numbers ask for the cells of a range.
    const QStringList arguments = QStringList{QString::number(limits.readerMemoryMiB), path} + request;
    const ReaderRun run =
        RunReader(program, arguments, options, [&wire](const char* data, qsizetype size) { return wire.feed(data, size); });
    // The general check below knows only NotAWorkbook, so a stop and a missing sheet are told
    // apart first.
    if (run.end == ReaderRun::End::Stopped)
        return Failure::Stopped;
    if (run.end == ReaderRun::End::Exited && run.exitCode == wire::kExitNoSheet)
        return Failure::NoSheet;
    // The exit alone is not enough: without the end record the output was cut short.
    if (!run.Succeeded() || !wire.finished())
        return Failure::NotAWorkbook;
    return Failure::None;
}

} // namespace

WireReader::WireReader(int firstRow, int firstColumn, int lastRow, int lastColumn, CellBudget& budget)
    : m_firstRow(firstRow), m_firstColumn(firstColumn), m_lastRow(lastRow), m_lastColumn(lastColumn), m_budget(budget)
{
}

// Takes the output in pieces cut anywhere, even inside a number. Bytes that do not yet make a
// whole record wait in m_pending for the next call. After a failure each further call returns
// false.
bool WireReader::feed(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    m_pending.append(data, size);
    qsizetype at = 0;
    if (!m_magicSeen) {
        if (m_pending.size() < wire::kWireMagicSize)
            return true;
        if (std::memcmp(m_pending.constData(), wire::kWireMagic, wire::kWireMagicSize) != 0) {
            m_failed = true;
            return false;
        }
        m_magicSeen = true;
        at = wire::kWireMagicSize;
    }
    while (at < m_pending.size()) {
        if (m_finished) {   // nothing follows the end
            m_failed = true;
            return false;
        }
        const qsizetype used = take(m_pending.constData() + at, m_pending.size() - at);
        if (used < 0) {
            m_failed = true;
            return false;
        }
        // The record is incomplete; what is left of it stays pending and is decoded again from its
        // first byte once more has come.
        if (used == 0)
            break;
        at += used;
    }
    m_pending.remove(0, at);
    return true;
}

// Returns the bytes used by the record at data, 0 when it is not all there yet, or -1 when it is
// wrong. Since an incomplete record is decoded anew later, names, cells and budget may change only
// once the record is known to be complete.
qsizetype WireReader::take(const char* data, qsizetype size)
{
    const auto text = [&](qsizetype offset, QString& out) -> qsizetype {
        if (size < offset + 4)
            return 0;
        const quint32 length = U32(data + offset);
        // The length is checked before its bytes are waited for, so an oversized claim fails at
        // once instead of filling m_pending. A text of 5 bytes at offset 1 ends the record at 1 +
        // 4 + 5 = 10.
        if (length > wire::kMaxText)
            return -1;
        if (size < offset + 4 + qsizetype(length))
            return 0;
        out = QString::fromUtf8(data + offset + 4, qsizetype(length));
        return offset + 4 + qsizetype(length);
    };
    switch (data[0]) {
    case wire::kEnd:
        m_finished = true;
        return 1;
    case wire::kSheetName: {
        QString name;
        const qsizetype used = text(1, name);
        if (used > 0) {
            if (!m_budget.take(CellBudget::TextCost(name.size())))
                return -1;
            m_names << name;
        }
        return used;
    }
    case wire::kCell: {
        // Record type, row, column and kind make 8 bytes; a numeric cell adds 8 more and takes 16
        // in all.
        constexpr qsizetype kHead = 1 + 4 + 2 + 1;
        if (size < kHead)
            return 0;
        const quint32 row = U32(data + 1);
        const quint16 column = quint16(quint8(data[5]) | quint8(data[6]) << 8);
        const auto kind = CellKind(quint8(data[7]));
        QVariant value;
        qsizetype used = 0;
        qsizetype textLength = 0;
        if (kind == CellKind::Integer || kind == CellKind::Number) {
            if (size < kHead + 8)
                return 0;
            const quint64 bits = U64(data + kHead);
            if (kind == CellKind::Integer) {
                value = qlonglong(bits);
            } else {
                double number = 0;
                // The eight bytes are the double's own bit pattern; converting the integer would
                // give another number.
                std::memcpy(&number, &bits, sizeof number);
                value = number;
            }
            used = kHead + 8;
        } else if (kind >= CellKind::Text && kind <= CellKind::Time) {
            QString cellText;
            used = text(kHead, cellText);
            if (used <= 0)
                return used;
            textLength = cellText.size();
            value = TypedText(kind, cellText);
        } else {
            return -1;
        }
        return placeCell(row, column, std::move(value), textLength) ? used : -1;
    }
    default:
        return -1;
    }
}

bool WireReader::placeCell(quint32 row, quint16 column, QVariant value, qsizetype textLength)
{
    // The row is held against kMaxRows while still unsigned, so that int(row) cannot turn a huge
    // value negative and pass the range test.
    if (row >= wire::kMaxRows || column >= wire::kMaxColumns || int(row) < m_firstRow || int(row) > m_lastRow
        || int(column) < m_firstColumn || int(column) > m_lastColumn)
        return false;
    const qint64 place = qint64(row) * wire::kMaxColumns + column;
    // Cells must come row by row and from left to right, none twice. The resize of a row below
    // relies on it: a cell further left would cut off cells already stored.
    if (place <= m_lastPlace)
        return false;
    m_lastPlace = place;
    const int r = int(row) - m_firstRow;
    const int c = int(column) - m_firstColumn;
    const qint64 newRows = std::max<qint64>(0, r + 1 - m_rows.size());
    // The cost is taken before any memory is, and includes the gaps. A first cell at r = 2, c = 3
    // costs three rows and four cells; a next one at r = 2, c = 5 costs two cells more.
    if (!m_budget.take(newRows * CellBudget::kRow + qint64(c + 1 - (r < m_rows.size() ? m_rows[r].size() : 0))
                                                        * CellBudget::kCell
                       + (textLength > 0 ? CellBudget::TextCost(textLength) : 0)))
        return false;
    // Rows skipped over stay empty and rows differ in length; m_columns keeps the widest.
    if (m_rows.size() <= r)
        m_rows.resize(r + 1);
    QVector<QVariant>& cells = m_rows[r];
    cells.resize(c + 1);
    cells[c] = std::move(value);
    m_columns = std::max(m_columns, c + 1);
    return true;
}

Failure ReadNames(const QString& path, const WorkbookLimits& limits, QStringList& names)
{
    CellBudget budget(limits.kept);
    // A last row and column of -1 lie before every cell, so a cell record in the answer fails the
    // read.
    WireReader wire(0, 0, -1, -1, budget);   // no cell is asked for
    const Failure failure = Run(path, limits, {}, wire);
    if (failure == Failure::None)
        names = wire.sheetNames();
    return failure;
}

Failure ReadCells(const QString& path, const WorkbookLimits& limits, int sheetIndex, const XlsRange& range,
                  QVector<QVector<QVariant>>& rows, int& columns)
{
    CellBudget budget(limits.kept);
    WireReader wire(range.firstRow, range.firstColumn, range.lastRow, range.lastColumn, budget);
    // The request gives both rows before both columns, unlike the WireReader constructor, which
    // takes the first corner and then the last.
    const QStringList request{QString::number(sheetIndex), QString::number(range.firstRow),
                              QString::number(range.lastRow), QString::number(range.firstColumn),
                              QString::number(range.lastColumn)};
    const Failure failure = Run(path, limits, request, wire);
    if (failure == Failure::None) {
        // Rows and cells are counted from the start of the range: with firstRow 4, the sheet's row
        // 6 is rows[2].
        rows = wire.takeRows();
        columns = wire.columns();
    }
    return failure;
}

} // namespace xls_reader
