// Workbooks from outside: no file ends the program or takes it past its limits. .xls workbooks
// are read by the reader process; .xlsx ones within the inflate and memory limits.
#include "core/ZipArchive.h"
#include "core/ZipEntries.h"
#include "core/db/XlsReaderClient.h"
#include "core/db/XlsReaderWire.h"
#include "core/db/XlsWorkbook.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XlsTestWriter.h"
#include "tests/support/XlsxTestWriter.h"
#include "tests/support/ZipTestWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

QString HostileFolder()
{
    return TestSourceDir() + QStringLiteral("/fuzz/corpus/xls_workbook");
}

// The checks are EXPECT because gtest's ASSERT macros need a function returning void. The QFile
// closes on return, so the bytes are on disk before a caller opens the path.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

// A reader program that never answers.
QString HangingReader(const QTemporaryDir& dir)
{
    // With exec the sleep takes over the shell's process, so ending the started process ends the
    // sleep too instead of leaving it behind as a child.
    const QString path = WriteFile(dir, "hanging-reader", "#!/bin/sh\nexec sleep 30\n");
    // A newly written file carries no execute permission, and without it the script could not be
    // started at all.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Starts from the limits for an empty file and overrides two of them: the bytes that may be
// inflated, and the memory the book may keep.
WorkbookLimits Limits(qint64 inflated, qint64 kept)
{
    WorkbookLimits limits = WorkbookLimits::ForFileSize(0);
    limits.inflated = inflated;
    limits.kept = kept;
    return limits;
}

// Reads columns A..T of sheet "S" (or the first sheet) as the import does; false when refused.
bool ReadSheet(XlsWorkbook& book, const QString& path, QVector<QVector<QVariant>>& rows, int& columns)
{
    if (!book.open(path))
        return false;
    // The range is zero-based and inclusive: rows 0 to 65535 and columns 0 to 19. Tests that write
    // a value in row 65536 or column 20 are one step outside it.
    return book.read({QStringLiteral("S"), 0, 0, 65535, 19}, rows, columns, XlsWorkbook::Cells::Typed);
}

// Builds a byte stream as the reader process would send it: the opening mark, then the records end
// to end. Passing false for magic leaves the mark out.
QByteArray Wire(std::initializer_list<QByteArray> records, bool magic = true)
{
    QByteArray out = magic ? QByteArray(xls_wire::kWireMagic, xls_wire::kWireMagicSize) : QByteArray();
    for (const QByteArray& r : records)
        out += r;
    return out;
}

// Writes the low bytes of v, lowest first: Le(0x0102, 2) gives the bytes 02 01.
QByteArray Le(quint64 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char(quint8(v >> (8 * i)));
    return out;
}

// A text cell is the record byte, row, column, kind, byte length and then the bytes. A caller may
// pass a length that differs from the real one to forge a claim; the default, the largest quint32,
// stands for the true size.
QByteArray TextCell(quint32 row, quint16 column, const QByteArray& text, quint32 length = quint32(-1))
{
    return QByteArray(1, xls_wire::kCell) + Le(row, 4) + Le(column, 2) + char(xls_wire::CellKind::Text)
           + Le(length == quint32(-1) ? quint32(text.size()) : length, 4) + text;
}

// Has the same head as a text cell, but a fixed 8-byte value and no length. A negative value goes
// out in two's complement, so -7 survives the cast to unsigned.
QByteArray IntegerCell(quint32 row, quint16 column, qint64 value)
{
    return QByteArray(1, xls_wire::kCell) + Le(row, 4) + Le(column, 2) + char(xls_wire::CellKind::Integer)
           + Le(quint64(value), 8);
}

const QByteArray kEnd(1, xls_wire::kEnd);

} // namespace

// ---- .xls: the reader process ----

// Files the .xls library fails on: over-reads, bad frees, wild reads. On the program's side they
// are damaged workbooks, and the program runs on.
TEST(XlsReaderProcess, WorkbooksThatTheLibraryFailsOnAreRefusedAsDamaged)
{
    const QDir folder(HostileFolder());
    const QStringList files = folder.entryList(QDir::Files);
    // Without this an empty or missing folder would skip the loop and say nothing about the
    // reader.
    ASSERT_GE(files.size(), 2);
    int refused = 0;
    for (const QString& name : files) {
        XlsWorkbook book;
        QVector<QVector<QVariant>> rows;
        int columns = 0;
        if (!book.open(folder.filePath(name))) {
            // The failure must be reported as a damaged workbook; another failure kind would mean
            // the reader's trouble came through in a different guise.
            EXPECT_EQ(book.openFailure(), XlsWorkbook::OpenFailure::NotAWorkbook) << name.toStdString();
            ++refused;
            continue;
        }
        // A file the library opens: each of its sheets reads or is refused, as the import reads it.
        for (const QString& sheet : {QStringLiteral("Sheet1"), QStringLiteral("S")})
            if (book.hasSheet(sheet) && !book.read({sheet, 0, 0, 65535, 19}, rows, columns, XlsWorkbook::Cells::Typed))
                ++refused;
    }
    // Counts files refused at open and sheets refused at read alike, so one file can add more than
    // one.
    EXPECT_GE(refused, 2) << "the samples are damaged workbooks";
}

TEST(XlsReaderProcess, AReaderThatDoesNotAnswerIsEndedAtItsTimeOrAtStop)
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("staff.xls"));
    ASSERT_TRUE(WriteXlsWorkbook(workbook, {XlsTestSheet{QStringLiteral("S"), {{QStringLiteral("Ann")}}}}));
    WorkbookLimits limits = WorkbookLimits::ForFileSize(0);
    limits.readerProgram = HangingReader(dir);
    // Far shorter than the script's sleep of 30 seconds, so the time limit is what ends this
    // reader.
    limits.readerTimeoutMs = 200;
    {
        XlsWorkbook book;
        book.setLimits(limits);
        EXPECT_FALSE(book.open(workbook));
        EXPECT_EQ(book.openFailure(), XlsWorkbook::OpenFailure::NotAWorkbook);
        // A timeout and a stop both make open return false; stopped() is what tells the two apart.
        EXPECT_FALSE(book.stopped());
    }
    // Ten minutes takes the time limit out of play, leaving the stop flag to end the wait.
    limits.readerTimeoutMs = 600000;
    std::atomic<int> stop = 0;
    XlsWorkbook book;
    book.setLimits(limits);
    book.setStop(&stop);
    // The flag has to come from a second thread because open blocks this one. The 100 ms pause
    // gives open time to start the reader and be waiting on it.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = 1;
    });
    EXPECT_FALSE(book.open(workbook));
    // Joined before the scope ends: the thread refers to stop, and destroying a std::thread that
    // is still joinable terminates the program.
    stopper.join();
    EXPECT_TRUE(book.stopped());
}

// What the program keeps follows the values a sheet has, not the size it claims. The library's
// cell table in the reader follows the claim, within the reader's bound: a small file claiming
// every cell of the format is refused as damaged.
TEST(XlsReaderProcess, ASheetsClaimedSizeCostsNothingUntilRowsExist)
{
    QTemporaryDir dir;
    XlsTestSheet claim{QStringLiteral("S"), {}};
    claim.rows.resize(65536);
    claim.rows[0] = {QStringLiteral("Ann"), 1};
    claim.rows[1] = {QStringLiteral("Bob"), 2};
    claim.rows[65535].resize(20);   // cells without a value: the sheet claims 65536 rows of A..T
    const QString path = dir.filePath(QStringLiteral("claim.xls"));
    ASSERT_TRUE(WriteXlsWorkbook(path, {claim}));
    // Confirms the premise: the file stays small although it claims 65536 x 20 = 1,310,720 cells.
    ASSERT_LT(QFileInfo(path).size(), 16 * 1024);

    XlsWorkbook book;
    WorkbookLimits limits = WorkbookLimits::ForFileSize(QFileInfo(path).size());
    limits.kept = 64 * 1024;   // two rows fit; 65536 empty ones would not
    book.setLimits(limits);
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    ASSERT_TRUE(ReadSheet(book, path, rows, columns));
    // The valueless cells in the last row add no rows to the result, which ends at the last row
    // holding a value.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows[1][0], QVariant(QStringLiteral("Bob")));

    // 256 columns by 65536 rows is 16,777,216 cells, the whole .xls grid. No limits are set on
    // this book, so the small kept limit above is not what refuses it.
    claim.rows[65535].resize(256);
    ASSERT_TRUE(WriteXlsWorkbook(path, {claim}));
    XlsWorkbook all;
    EXPECT_FALSE(ReadSheet(all, path, rows, columns));
    EXPECT_EQ(all.openFailure(), XlsWorkbook::OpenFailure::NotAWorkbook);
}

TEST(XlsReaderWire, RefusesWhatTheReaderNeverWrites)
{
    const QByteArray name = QByteArray(1, xls_wire::kSheetName) + Le(1, 4) + "S";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The reader below is asked for rows 0 to 65535 and columns 0 to 19, so column 20 and row
    // 65536 are the first values outside. The overlong text carries one byte and no end record: it
    // must be refused on its claimed length, without waiting for the text. The last case sends
    // 40,000 bytes, less than the 64 KiB budget, but as UTF-16 text they take 80,000.
    const Case cases[] = {
        {"no mark", Wire({name, kEnd}, false)},
        {"an unknown record", Wire({name, "X", kEnd})},
        {"a cell out of the range asked for", Wire({IntegerCell(0, 20, 1), kEnd})},
        {"a row past the format", Wire({IntegerCell(65536, 0, 1), kEnd})},
        {"cells out of order", Wire({IntegerCell(3, 0, 1), IntegerCell(2, 0, 1), kEnd})},
        {"the same cell twice", Wire({IntegerCell(3, 1, 1), IntegerCell(3, 1, 2), kEnd})},
        {"an unknown kind", Wire({QByteArray(1, xls_wire::kCell) + Le(0, 4) + Le(0, 2) + char(9) + Le(0, 8), kEnd})},
        {"a text longer than a cell's", Wire({TextCell(0, 0, "x", xls_wire::kMaxText + 1)})},
        {"anything after the end", Wire({name, kEnd, name})},
        {"cells past the memory limit", Wire({TextCell(0, 0, QByteArray(40000, 'x')), kEnd})},
    };
    for (const Case& c : cases) {
        CellBudget budget(64 * 1024);
        xls_reader::WireReader wire(0, 0, 65535, 19, budget);
        // The refusal may show in feed or in finished. Checking failed() as well sets a refused
        // stream apart from one that is merely incomplete.
        EXPECT_FALSE(wire.feed(c.bytes.constData(), c.bytes.size()) && wire.finished()) << c.what;
        EXPECT_TRUE(wire.failed()) << c.what;
    }
}

TEST(XlsReaderWire, TakesRecordsHoweverTheyAreSplit)
{
    const QByteArray bytes = Wire({QByteArray(1, xls_wire::kSheetName) + Le(5, 4) + "Staff", TextCell(1, 2, "Zoë"),
                                   IntegerCell(1, 4, -7), IntegerCell(9, 2, 3), kEnd});
    CellBudget budget(1 * kMiB);
    // The range starts at row 1 and column 2, and results are counted from there: sheet row 1
    // becomes rows[0], and column 4 becomes index 2.
    xls_reader::WireReader wire(1, 2, 65535, 19, budget);
    // Feeding single bytes puts a split inside each multi-byte number and between the two UTF-8
    // bytes of the "ë", so state must carry over from call to call.
    for (char byte : bytes)
        ASSERT_TRUE(wire.feed(&byte, 1));
    ASSERT_TRUE(wire.finished());
    EXPECT_EQ(wire.sheetNames(), QStringList{QStringLiteral("Staff")});
    // Columns 2 to 4 are used, which makes three, though nothing is stored in column 3.
    EXPECT_EQ(wire.columns(), 3);
    const QVector<QVector<QVariant>> rows = wire.takeRows();
    // Sheet rows 1 to 9 give nine rows. The ones between the two filled rows are present but
    // empty, so a row's position still tells its place in the sheet.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0], (QVector<QVariant>{QStringLiteral("Zoë"), QVariant(), qlonglong(-7)}));
    EXPECT_TRUE(rows[4].isEmpty());
    EXPECT_EQ(rows[8], QVector<QVariant>{qlonglong(3)});
}

// ---- .xlsx: the limits ----

// Six names of one body: each reading counts, and the reading stops at the archive's limit.
TEST(ZipArchive, EntriesSharingOneBodyCountEachTimeTheyAreRead)
{
    QTemporaryDir dir;
    const QByteArray body(4 * kMiB, 'a');
    QVector<ZipTestEntry> entries{{QStringLiteral("e0"), body}};
    // The 0 is the index of the entry whose body is shared, so the five further names add
    // directory data but no contents.
    for (int i = 1; i < 6; ++i)
        entries << ZipTestEntry{QStringLiteral("e%1").arg(i), {}, 0};
    const QString path = dir.filePath(QStringLiteral("shared.zip"));
    ASSERT_TRUE(WriteZipFile(path, entries));
    ASSERT_LT(QFileInfo(path).size(), 64 * 1024);

    ZipArchive archive(path, 10 * kMiB);
    ASSERT_EQ(archive.state(), ZipArchive::State::Ok);
    int whole = 0;
    for (const QString& name : archive.names()) {
        QByteArray contents;
        whole += archive.read(name, contents) ? 1 : 0;
    }
    // Two readings take 8 of the 10 MiB; the third runs into the limit partway, and nothing after
    // it is read whole.
    EXPECT_EQ(whole, 2);
    EXPECT_TRUE(archive.overLimit());
    // The count may pass the limit by up to 64 KiB. Being above 8 MiB shows that the unfinished
    // third reading was counted too.
    EXPECT_LE(archive.inflated(), 10 * kMiB + 64 * 1024);
    EXPECT_GT(archive.inflated(), 8 * kMiB);

    // The whole-file reading of the export's check and the tests has one limit for all entries too.
    QVector<ZipTestEntry> many{{QStringLiteral("e0"), QByteArray(100 * kMiB, 'a')}};
    // Six readings of 100 MiB come to 600 MiB. Passing the limit yields no entries at all, rather
    // than those read before it.
    for (int i = 1; i < 6; ++i)
        many << ZipTestEntry{QStringLiteral("e%1").arg(i), {}, 0};
    ASSERT_TRUE(WriteZipFile(path, many));
    EXPECT_TRUE(ReadZipEntries(path).isEmpty());
}

TEST(ZipArchive, AnEntryIsNotBelievedAboutItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sized.zip"));
    ASSERT_TRUE(WriteZipFile(path, {{QStringLiteral("a"), QByteArray(1000, 'a')}, {QStringLiteral("b"), "bbbb", -1, false}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Finds the first central directory header, which belongs to entry "a". In the ZIP format the
    // uncompressed size is a little-endian 32-bit field 24 bytes into that header.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    struct Case {
        const char* what;
        qsizetype at;   // the size field changed
        quint32 size;
    };
    // The true size is 1000, so the two claims miss it by one on either side.
    const Case cases[] = {
        {"a deflated entry claiming less", central + 24, 999},
        {"a deflated entry claiming more", central + 24, 1001},
    };
    for (const Case& c : cases) {
        QByteArray changed = bytes;
        for (int i = 0; i < 4; ++i)
            changed[c.at + i] = char(quint8(c.size >> (8 * i)));
        QTemporaryDir other;
        ZipArchive archive(WriteFile(other, "changed.zip", changed), 10 * kMiB);
        QByteArray contents;
        EXPECT_FALSE(archive.read(QStringLiteral("a"), contents)) << c.what;
        // Whatever the claim, inflating must not yield more than the 1000 bytes that are there.
        EXPECT_LE(archive.inflated(), 1000) << c.what;
        // One bad entry does not spoil the archive: its neighbour still reads.
        EXPECT_TRUE(archive.read(QStringLiteral("b"), contents)) << c.what;
        EXPECT_EQ(contents, "bbbb");
    }
}

// The workbook, its shared strings, its styles and its sheet all one body: refused as damaged
// once the parts read together pass the limit, whatever each claims.
TEST(XlsxLimits, AWorkbookWhosePartsShareOneBodyIsRefusedAsDamaged)
{
    QTemporaryDir dir;
    // One text has to serve as all four parts, so it holds elements for the workbook, shared
    // string and sheet readers together. The six strings of half a MiB bring it to a little over 3
    // MiB.
    QByteArray body = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>";
    body += "<si><t>name</t></si><row r=\"1\"><c><v>1</v></c></row>";
    body += ("<si><t>" + QByteArray(kMiB / 2, 'x') + "</t></si>").repeated(6);
    body += "</workbook>";
    QVector<ZipTestEntry> parts = XlsxParts(body, "<sst/>", "<styleSheet/>");
    // Gives the position of a part in the list, which the aliases use to name their shared body.
    // The result is used directly as an index, so the names asked for must be among the parts.
    const auto index = [&parts](const char* name) {
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (parts[i].name == QLatin1String(name))
                return int(i);
        return -1;
    };
    parts[index("xl/workbook.xml")].contents = body;
    for (const char* alias : {"xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml"})
        parts[index(alias)] = ZipTestEntry{QString::fromLatin1(alias), {}, index("xl/workbook.xml")};
    const QString path = dir.filePath(QStringLiteral("shared.xlsx"));
    ASSERT_TRUE(WriteZipFile(path, parts));

    QVector<QVector<QVariant>> rows;
    int columns = 0;
    // Four readings of about 3 MiB stay under 16 MiB. This shows that sharing a body is not
    // refused as such, and that the 8 MiB limit below is what makes the difference.
    XlsWorkbook within;
    within.setLimits(Limits(16 * kMiB, 160 * kMiB));
    EXPECT_TRUE(ReadSheet(within, path, rows, columns)) << "a sound reading of the same file";

    XlsWorkbook book;
    book.setLimits(Limits(8 * kMiB, 160 * kMiB));
    EXPECT_FALSE(book.open(path));
    EXPECT_EQ(book.openFailure(), XlsWorkbook::OpenFailure::NotAWorkbook);
}

// What the book keeps (shared strings, cells) counts against its memory limit.
TEST(XlsxLimits, WhatTheCellsTakeIsBounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
    ASSERT_TRUE(WriteZipFile(path, XlsxParts(SheetXml(2000, 20))));
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    XlsWorkbook fits;
    // 2000 rows of 20 columns are 40,000 cells; 16 MiB holds them, while 1 MiB would leave about
    // 26 bytes for each.
    fits.setLimits(Limits(64 * kMiB, 16 * kMiB));
    ASSERT_TRUE(ReadSheet(fits, path, rows, columns));
    EXPECT_EQ(rows.size(), 2000);
    EXPECT_EQ(columns, 20);

    XlsWorkbook tight;
    tight.setLimits(Limits(64 * kMiB, 1 * kMiB));   // 40,000 cells take more
    EXPECT_FALSE(ReadSheet(tight, path, rows, columns));
    // The previous reading left 2000 rows in this variable, so a refused reading must clear what
    // it was given.
    EXPECT_TRUE(rows.isEmpty());

    QByteArray strings = "<sst>";
    for (int i = 0; i < 20000; ++i)
        strings += "<si><t>a name of some length</t></si>";
    strings += "</sst>";
    const QString shared = dir.filePath(QStringLiteral("strings.xlsx"));
    // The sheet has a single cell, which leaves the 20,000 strings to fill the memory. Their 21
    // characters alone take 840,000 bytes as UTF-16, and the string objects come on top, so open
    // itself must refuse.
    ASSERT_TRUE(WriteZipFile(shared, XlsxParts(SheetXml(1, 1), strings)));
    XlsWorkbook book;
    book.setLimits(Limits(64 * kMiB, 1 * kMiB));
    EXPECT_FALSE(book.open(shared));
    EXPECT_EQ(book.openFailure(), XlsWorkbook::OpenFailure::NotAWorkbook);
}

// The XML reader stops an entity that expands without bound; that is a damaged workbook, not one
// whose cells are empty. So is any other error of a part.
TEST(XlsxLimits, APartTheXmlReaderStopsOnIsADamagedWorkbook)
{
    QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity is ten times the one before: "a" is 10 characters, "b" 100, and "h" reaches
    // 100,000,000 from a few hundred bytes of text.
    for (char e = 'b'; e <= 'h'; ++e) {
        entities += QByteArray("<!ENTITY ") + e + " \"";
        for (int i = 0; i < 10; ++i)
            entities += QByteArray("&") + char(e - 1) + ";";
        entities += "\">";
    }
    entities += "]><sst><si><t>&h;</t></si></sst>";
    // The cell points at shared string 0. If a failed part were passed over, this cell would come
    // back empty or wrong instead of the workbook being refused.
    const QByteArray cell = "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    struct Case {
        const char* what;
        QVector<ZipTestEntry> parts;
    };
    const Case cases[] = {
        {"an entity expansion in the shared strings", XlsxParts(cell, entities)},
        {"shared strings cut short", XlsxParts(cell, "<sst><si><t>Ann</t></si><si><t>Bo")},
        {"styles cut short", XlsxParts(cell, "<sst><si><t>Ann</t></si></sst>", "<styleSheet><cellXfs><xf ")},
        {"a text running without a tag mark", XlsxParts(cell, "<sst><si><t>" + QByteArray(5 * kMiB, 'x') + "</t></si></sst>")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        ASSERT_TRUE(WriteZipFile(path, c.parts));
        XlsWorkbook book;
        EXPECT_FALSE(book.open(path)) << c.what;
        EXPECT_EQ(book.openFailure(), XlsWorkbook::OpenFailure::NotAWorkbook) << c.what;
    }
}

TEST(XlsxLimits, ValuesBelowTheLastReadableRowAreToldNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    XlsTestSheet sheet{QStringLiteral("S"), {}};
    sheet.rows.resize(70000);
    sheet.rows[0] = {QStringLiteral("Ann")};
    // Index 69999 lies past 65535, the last row asked for. The value is left out of the result,
    // and rowsPastReach() is the caller's sign that something was left out.
    sheet.rows[69999] = {QStringLiteral("Zed")};
    ASSERT_TRUE(WriteXlsxWorkbook(path, {sheet}));
    XlsWorkbook book;
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    ASSERT_TRUE(ReadSheet(book, path, rows, columns));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(book.rowsPastReach());

    // The other side of the boundary: shrinking drops "Zed", and the value now sits in the last
    // readable row, so all 65536 rows arrive and no warning is due.
    sheet.rows.resize(65536);
    sheet.rows[65535] = {QStringLiteral("Last")};
    ASSERT_TRUE(WriteXlsxWorkbook(path, {sheet}));
    XlsWorkbook full;
    ASSERT_TRUE(ReadSheet(full, path, rows, columns));
    EXPECT_EQ(rows.size(), 65536);
    EXPECT_FALSE(full.rowsPastReach());
}
