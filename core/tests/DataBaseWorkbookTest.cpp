/*
 * Checks that a workbook opened as a database answers the same queries the same way whichever of
 * three file forms it was written in. The parameterised fixture writes one staff list to a
 * temporary folder, opens it, and lets each test query it through sheet ranges in square brackets;
 * the typed-cell test reads the same file with the lower-level reader instead. The remaining tests
 * deal with .xlsx alone: dates and control characters, the reasons a file fails to open, and a
 * round trip through the export writer.
 */
#include "DataBaseTestSupport.h"

#include "core/XlsWriter.h"
#include "core/ZipEntries.h"
#include "core/db/XlsWorkbook.h"
#include "tests/support/XlsTestWriter.h"
#include "tests/support/XlsxTestWriter.h"

#include <QDate>
#include <QFile>

namespace {

// The kinds of workbook the reader takes: the same sheets give the same cells.
enum class Format { Xls, Xlsx, XlsxInline };

// Gives each parameter a readable suffix, so a failure shows as
// Formats/Workbook.TypedCellsKeepTheirKinds/Xlsx and not as a bare index. GoogleTest needs these
// suffixes to be unique and free of punctuation.
std::string FormatName(const ::testing::TestParamInfo<Format>& info)
{
    switch (info.param) {
    case Format::Xls: return "Xls";
    case Format::Xlsx: return "Xlsx";
    case Format::XlsxInline: return "XlsxInline";
    }
    return "Unknown";
}

// Shared and Inline differ only in how the .xlsx stores its strings, so both must read back as the
// same cells. The result is the writer's success flag, which the fixture asserts.
bool WriteWorkbook(Format format, const QString& path, const QVector<XlsTestSheet>& sheets)
{
    switch (format) {
    case Format::Xls: return WriteXlsWorkbook(path, sheets);
    case Format::Xlsx: return WriteXlsxWorkbook(path, sheets, XlsxStrings::Shared);
    case Format::XlsxInline: return WriteXlsxWorkbook(path, sheets, XlsxStrings::Inline);
    }
    return false;
}

// Sheet "Staff", 6 rows × 5 columns used (A..E), the way an employee list looks.
QVector<XlsTestSheet> StaffWorkbook()
{
    XlsTestSheet staff{QStringLiteral("Staff"), {}};
    // The title row has one cell and the last row only its fifth, so the sheet's width must come
    // from its widest rows. The tests rely on these positions: row 3 of a range is index 2 here.
    staff.rows = {
        {QStringLiteral("List of staff")},
        {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Card"), QStringLiteral("Born"),
         QStringLiteral("Male")},
        {QStringLiteral("Zoë O'Neil"), 1001, 12345678901.0, QDate(1980, 2, 29), true},
        {QStringLiteral("李小龍"), QStringLiteral("A-7"), 2.5, QStringLiteral("1975/12/01"), false},
        {QStringLiteral("Nobody"), QVariant(), -3, QVariant(), QVariant()},
        {QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("last")},
    };
    // The name holds a '$' and spaces, so a range on this sheet can't be split at its first '$'.
    XlsTestSheet other{QStringLiteral("Другой $ лист"), {{QStringLiteral("only")}}};
    return {staff, other};
}

class Workbook : public TempProgramFolder, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        // The name does not decide how the file is read.
        path = Path(GetParam() == Format::Xls ? "staff.xlsx" : "staff.xls");
        ASSERT_TRUE(WriteWorkbook(GetParam(), path, StaffWorkbook()));
        ASSERT_EQ(book.Open(path, 0, DbKind::Workbook), 0);
    }

    // Returns the row count, or the negative error code when the query fails, so a refused range
    // can't pass for one with 0 rows.
    int Count(const QString& range)
    {
        const int rc = book.Query(QStringLiteral("select count(*) from [%1]").arg(range), 0, 1);
        return rc < 0 ? rc : book.GetField(0).toInt();
    }

    QString path;
    // Destroyed before the base fixture's temporary folder, because derived members go first; the
    // workbook is let go before its folder is removed.
    CDataBase book;
};

} // namespace

TEST_P(Workbook, CountsRowsOfARangeWithinTheUsedPartOfTheSheet)
{
    struct Case { const char* range; int rows; };
    // Ranges are cut to the six used rows: A3:T65536 leaves rows 3 to 6, so 4. A start below the
    // last used row, as in A7, counts 0 and is no error. Sheet and column letters match in either
    // case, and a name with no cell range means the whole sheet.
    const Case cases[] = {
        {"Staff$A1:T65536", 6}, {"Staff$A3:T65536", 4}, {"Staff$A2:B3", 2},
        {"Staff$A7:T65536", 0}, {"staff$a1:t65536", 6}, {"Staff$", 6}, {"Другой $ лист$A1:T65536", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count(QString::fromUtf8(c.range)), c.rows) << c.range;
    EXPECT_EQ(book.GetColumnCounts(), 1);
}

TEST_P(Workbook, ServesCellsAsTextRowByRow)
{
    ASSERT_EQ(book.Query("select * from [Staff$A3:T20]", 0, 1), 0);
    EXPECT_EQ(book.GetColumnCounts(), 5);  // the sheet uses A..E only
    EXPECT_EQ(book.GetCount(), -1);

    // Whole numbers come without a decimal part or exponent, dates in ISO form, and booleans as 1
    // or 0.
    const QStringList expected[] = {
        {"Zoë O'Neil", "1001", "12345678901", "1980-02-29", "1"},
        {"李小龍", "A-7", "2.5", "1975/12/01", "0"},
        {"Nobody", "", "-3", "", ""},
        {"", "", "", "", "last"},
    };
    int row = 0;
    for (; book.HasData(1); ++row) {
        // Stops the test before a surplus row would index past the four expected ones.
        ASSERT_LT(row, 4);
        for (int c = 0; c < 5; ++c) {
            const QVariant cell = book.GetField(c);
            EXPECT_EQ(cell.typeId(), QMetaType::QString) << row << "," << c;
            EXPECT_EQ(cell.toString(), expected[row][c]) << row << "," << c;
            // An empty cell counts as null, though its value is still a string.
            EXPECT_EQ(book.IsNullField(c), expected[row][c].isEmpty() ? 1 : 0) << row << "," << c;
        }
        // Columns are named F1, F2 and so on from one, while the index counts from zero.
        EXPECT_EQ(book.GetField("F1"), book.GetField(0));
        EXPECT_FALSE(book.GetField(5).isValid());
        ASSERT_EQ(book.MoveNext(), 0);
    }
    EXPECT_EQ(row, 4);
    // The move off the last row still returned 0 and only left HasData at 0; it is the next move
    // that fails.
    EXPECT_EQ(book.MoveNext(), DbError::Failed);

    // With 3 in place of 0 as the second argument, GetCount knows the 2 rows instead of giving -1.
    ASSERT_EQ(book.Query("select * from [Staff$B4:C5]", 3, 1), 0);
    EXPECT_EQ(book.GetCount(), 2);
    ASSERT_EQ(book.GotoPage(1, 1), 0);
    EXPECT_EQ(book.GetField(1).toString(), "-3");
    EXPECT_EQ(book.MoveFirst(), 1);
    EXPECT_EQ(book.GetField(0).toString(), "A-7");
}

TEST_P(Workbook, RefusesWhatItDoesNotUnderstand)
{
    // In order: an unknown sheet, a column list, rows in reverse, row 0, a row past 65536, a
    // statement that isn't a select, and a sheet name without brackets.
    const char* refused[] = {
        "select * from [Missing$A1:T10]",
        "select Name from [Staff$A1:T10]",
        "select * from [Staff$A10:T1]",
        "select * from [Staff$A0:T1]",
        "select * from [Staff$A1:T70000]",
        "delete from [Staff$A1:T10]",
        "select * from Staff",
    };
    for (const char* sql : refused) {
        EXPECT_EQ(book.Query(sql, 0, 1), DbError::Failed) << sql;
        EXPECT_EQ(book.HasData(0), 0) << sql;
    }
    EXPECT_EQ(book.Excute("update [Staff$A1:A1] set F1 = 'x'"), DbError::Failed);
    EXPECT_EQ(book.TransBegin(), DbError::TransactionFailed);
    // A row must be current here, so that UpdateField is refused because of the workbook and not
    // for want of a result.
    ASSERT_EQ(book.Query("select * from [Staff$A1:A1]", 0, 1), 0);
    EXPECT_EQ(book.UpdateField("F1", "x"), DbError::Failed);

    // Already set when the query runs: opening still succeeds, and the query reports Stopped.
    // Declared before the connection that holds its address, so it outlives it.
    std::atomic<int> stop = 1;
    CDataBase stopped(&stop);
    ASSERT_EQ(stopped.Open(path, 0, DbKind::Workbook), 0);
    EXPECT_EQ(stopped.Query("select count(*) from [Staff$A1:T65536]", 0, 1), DbError::Stopped);
}

TEST_P(Workbook, TypedCellsKeepTheirKinds)
{
    XlsWorkbook reader;
    ASSERT_TRUE(reader.open(path));
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    // The range is first row, first column, last row, last column, all from zero and inclusive: 2,
    // 0, 3, 4 is A3:E4.
    ASSERT_TRUE(reader.read({QStringLiteral("staff"), 2, 0, 3, 4}, rows, columns, XlsWorkbook::Cells::Typed));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("Zoë O'Neil")));
    EXPECT_EQ(rows[0][1].toLongLong(), 1001);
    EXPECT_EQ(rows[0][2].toDouble(), 12345678901.0);
    EXPECT_EQ(rows[0][3], QVariant(QDate(1980, 2, 29)));
    EXPECT_TRUE(rows[0][4].toBool());
    EXPECT_FALSE(rows[1][4].toBool());
    EXPECT_EQ(rows[1][2].toDouble(), 2.5);
    // Text that looks like a date stays text even when typed cells are asked for.
    EXPECT_EQ(rows[1][3], QVariant(QStringLiteral("1975/12/01")));
}

INSTANTIATE_TEST_SUITE_P(Formats, Workbook, ::testing::Values(Format::Xls, Format::Xlsx, Format::XlsxInline), FormatName);

TEST(XlsxWorkbook, DatesTimesAndTextAsOtherProgramsWriteThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kinds.xlsx"));
    // 1900-01-01 is serial 1 in the 1900 date system, which also counts a 29 February 1900, so the
    // earliest dates need a different offset from later ones. The \x01 character isn't allowed in
    // XML 1.0 and survives only if escaped.
    XlsTestSheet sheet{QStringLiteral("Kinds"),
                       {{QDateTime(QDate(2024, 2, 29), QTime(7, 30, 15)), QTime(23, 59, 58), QDate(1900, 1, 1),
                         QDate(9999, 12, 31), QStringLiteral("tab\there \x01 & <b>")}}};
    ASSERT_TRUE(WriteXlsxWorkbook(path, {sheet}));
    XlsWorkbook reader;
    ASSERT_TRUE(reader.open(path));
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    ASSERT_TRUE(reader.read({QStringLiteral("Kinds"), 0, 0, 0, 19}, rows, columns, XlsWorkbook::Cells::Typed));
    ASSERT_EQ(columns, 5);
    EXPECT_EQ(rows[0][0], QVariant(QDateTime(QDate(2024, 2, 29), QTime(7, 30, 15))));
    // A time without a date comes back as text even among typed cells.
    EXPECT_EQ(rows[0][1], QVariant(QStringLiteral("23:59:58")));
    EXPECT_EQ(rows[0][2], QVariant(QDate(1900, 1, 1)));
    EXPECT_EQ(rows[0][3], QVariant(QDate(9999, 12, 31)));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("tab\there \x01 & <b>"));
    ASSERT_TRUE(reader.read({QStringLiteral("Kinds"), 0, 0, 0, 19}, rows, columns, XlsWorkbook::Cells::Text));
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("2024-02-29 07:30:15")));
    EXPECT_EQ(rows[0][2], QVariant(QStringLiteral("1900-01-01")));
}

TEST(XlsxWorkbook, FilesThatAreNoWorkbookAreToldFromFilesThatCannotBeOpened)
{
    QTemporaryDir dir;
    // Uses EXPECT because GoogleTest's ASSERT macros return void, which a lambda that returns the
    // path can't do.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    };
    // A zip without a workbook: an .xlsx whose workbook part was lost.
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(WriteXlsxWorkbook(book, {XlsTestSheet{QStringLiteral("S"), {{1}}}}));
    QFile packed(book);
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    QByteArray bytes = packed.readAll();
    // Both names are 15 bytes long, so the sizes and offsets recorded in the zip still hold; only
    // the part's name is gone.
    bytes.replace("xl/workbook.xml", "xl/workbook.old");
    struct Case {
        QString path;
        XlsWorkbook::OpenFailure failure;
    };
    // Only the absent file counts as Unreadable. The cut file loses the zip's central directory,
    // which sits at the end.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("absent.xlsx")), XlsWorkbook::OpenFailure::Unreadable},
        {write("text.xlsx", "Name;Code\r\nAnn;1\r\n"), XlsWorkbook::OpenFailure::NotAWorkbook},
        {write("text.xls", "Name;Code\r\nAnn;1\r\n"), XlsWorkbook::OpenFailure::NotAWorkbook},
        {write("cut.xlsx", bytes.left(bytes.size() / 2)), XlsWorkbook::OpenFailure::NotAWorkbook},
        {write("lost.xlsx", bytes), XlsWorkbook::OpenFailure::NotAWorkbook},
    };
    for (const Case& c : cases) {
        XlsWorkbook reader;
        EXPECT_FALSE(reader.open(c.path)) << c.path.toStdString();
        EXPECT_EQ(reader.openFailure(), c.failure) << c.path.toStdString();
        CDataBase db;
        // The connection gives one code for both failures; only the reader tells them apart.
        EXPECT_EQ(db.Open(c.path, 0, DbKind::Workbook), DbError::OpenFailed) << c.path.toStdString();
    }
}

// What the program's export writes (every value as text) reads back as it was written.
TEST(XlsxWorkbook, AnExportedListReadsBackAsItWasWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    // "0042" would lose its zeros if stored as a number, and "_x0041_" has the form of an escape
    // for "A", so the writer has to escape it to bring it back as typed.
    const QList<QStringList> rows = {
        {"Name", "Code", "Card", "Born", "Note"},
        {"Zoë O'Neil", "0042", "1099511627775", "2024-02-29", "tab\there & <b>"},
        {QStringLiteral("李小龍"), "7", "", "1975/12/01", "_x0041_ stays as typed"},
        {"", "", "", "", "last"},
    };
    {
        // The inner scope ends the writer before the file is opened for reading.
        CXlsWriter writer(path, QStringLiteral("Sheet1"), true);
        ASSERT_TRUE(writer.SetHeaderRow(rows[0]));
        for (qsizetype r = 1; r < rows.size(); ++r)
            ASSERT_TRUE(writer.AppendRow(rows[r]));
        ASSERT_TRUE(writer.Save());
    }
    CDataBase book;
    ASSERT_EQ(book.Open(path, 0, DbKind::Workbook), 0);
    ASSERT_EQ(book.Query("select * from [Sheet1$A1:T65536]", 0, 1), 0);
    // The range starts at A1, so the header row comes back as the first data row.
    for (const QStringList& row : rows) {
        ASSERT_EQ(book.HasData(1), 1);
        for (int c = 0; c < row.size(); ++c)
            EXPECT_EQ(book.GetField(c).toString(), row[c]) << c;
        ASSERT_EQ(book.MoveNext(), 0);
    }
    // Nothing may follow the last written row, although the range runs to 65536.
    EXPECT_EQ(book.HasData(1), 0);
}
