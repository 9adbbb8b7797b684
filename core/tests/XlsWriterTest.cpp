/*
 * Drives CXlsWriter through its two modes: workbooks, which are read back with a separate test
 * reader, and delimited text files, which are compared byte by byte. A header row comes first,
 * data rows follow, and the file is written when Save is called. Errors are checked by return
 * value together with the text of GetLastError. Where an export fails, the file already at the
 * path has to survive unchanged.
 */
#include "core/XlsWriter.h"
#include "tests/support/XlsxTestReader.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Cells = std::vector<std::vector<QString>>;

// gtest builds a new fixture for each test, so each one gets its own temporary directory, removed
// with the fixture.
class XlsWriterTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // An unreadable file gives an empty array, so comparing with expected contents fails if the
    // file is gone.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(XlsWriterTest, ExportReadsBackCellForCell)
{
    const QString path = Path("export.xlsx");
    // Save has to replace what is at the path, even something it could not read as a workbook.
    WriteFile(path, "an older file that is not a workbook");
    {
        CXlsWriter writer(path, QStringLiteral("Sheet1"), true);
        ASSERT_TRUE(writer.SetHeaderRow({QStringLiteral("Card"), QStringLiteral("Name"), QStringLiteral("Door")}));
        // "00012" must keep its leading zeros, which it would lose if cells that look like numbers
        // were stored as numbers.
        ASSERT_TRUE(writer.AppendRow({QStringLiteral("00012"), QStringLiteral("O'Brien"), QStringLiteral("Hall")}));
        ASSERT_TRUE(writer.AppendRow({QStringLiteral("7"), QStringLiteral("Zoë 李")}));  // fewer values
        ASSERT_TRUE(writer.AppendRow({}));
        ASSERT_TRUE(writer.AppendRow({QStringLiteral("9"), QString(), QStringLiteral("Gate")}));
        ASSERT_TRUE(writer.Save()) << writer.GetLastError().toStdString();
    }
    const XlsxTest::Workbook book = XlsxTest::Read(path);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("Sheet1")});
    // Short rows come back short and the empty row keeps its place. The null string in the last
    // row comes back as an empty cell, so "Gate" stays in the third column.
    const Cells expected = {
        {QStringLiteral("Card"), QStringLiteral("Name"), QStringLiteral("Door")},
        {QStringLiteral("00012"), QStringLiteral("O'Brien"), QStringLiteral("Hall")},
        {QStringLiteral("7"), QStringLiteral("Zoë 李")},
        {},
        {QStringLiteral("9"), QString(), QStringLiteral("Gate")},
    };
    EXPECT_EQ(book.cells, expected);
}

TEST_F(XlsWriterTest, HeaderOnlyWorkbook)
{
    const QString path = Path("empty.xlsx");
    CXlsWriter writer(path, QStringLiteral("Sheet1"), true);
    ASSERT_TRUE(writer.SetHeaderRow({QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_TRUE(writer.Save());
    EXPECT_EQ(XlsxTest::Read(path).cells, (Cells{{QStringLiteral("A"), QStringLiteral("B")}}));
}

TEST_F(XlsWriterTest, FailedExportKeepsTheExistingFile)
{
    // The fill step prepares one fault, and the error is compared by its beginning. Most fills
    // ignore their return values, because what counts is that Save then fails.
    struct Case {
        const char* what;
        std::function<void(CXlsWriter&)> fill;
        const char* error;  // start of the last error
    };
    const Case cases[] = {
        {"duplicate header",
         [](CXlsWriter& w) {
             // A refused header leaves the writer without one, so the later Save reports "No
             // header row" and not the duplicate.
             EXPECT_FALSE(w.SetHeaderRow({QStringLiteral("Id"), QStringLiteral("Id")}));
             EXPECT_EQ(w.GetLastError(), QStringLiteral("Duplicate header row field:Id\n"));
         },
         "No header row"},
        {"text too long",
         [](CXlsWriter& w) {
             w.SetHeaderRow({QStringLiteral("Id")});
             // The header is row 1, so this first data row is the "row 2" of the message.
             w.AppendRow({QString(CXlsWriter::kMaxTextLength + 1, QLatin1Char('x'))});
         },
         "Value longer than 255 characters in row 2, column 1"},
        {"too many columns",
         [](CXlsWriter& w) {
             QStringList names;
             // The <= makes kMaxColumns + 1 names, one more than fits.
             for (int i = 0; i <= CXlsWriter::kMaxColumns; ++i)
                 names.append(QString::number(i));
             w.SetHeaderRow(names);
         },
         "Too many columns"},
        {"too many rows",
         [](CXlsWriter& w) {
             w.SetHeaderRow({QStringLiteral("Id")});
             w.AppendRow({QStringLiteral("1")}, CXlsWriter::kMaxRows + 1, false);
         },
         "Too many rows"},
        {"bad sheet name", [](CXlsWriter& w) { w.SetHeaderRow({QStringLiteral("Id")}); }, "Invalid sheet name:a[b]"},
    };
    for (const Case& c : cases) {
        const QString path = Path("kept.xlsx");
        WriteFile(path, "precious");
        // The sheet name is given at construction, before fill runs, so this case is picked out by
        // its label.
        CXlsWriter writer(path, QString::fromUtf8(c.what) == QStringLiteral("bad sheet name") ? QStringLiteral("a[b]")
                                                                                               : QStringLiteral("Sheet1"),
                          true);
        c.fill(writer);
        EXPECT_FALSE(writer.Save()) << c.what;
        EXPECT_TRUE(writer.GetLastError().startsWith(QString::fromUtf8(c.error)))
            << c.what << ": " << writer.GetLastError().toStdString();
        EXPECT_EQ(ReadFile(path), QByteArray("precious")) << c.what;
        // Hidden files are listed as well, so a leftover temporary file shows up whatever its name
        // begins with.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.what << ": temporary left";
    }
}

TEST_F(XlsWriterTest, RowRules)
{
    CXlsWriter writer(Path("rules.xlsx"), QStringLiteral("Sheet1"), true);
    // Data has no place before a header: the row is refused, and the number of columns is not yet
    // known.
    EXPECT_FALSE(writer.AppendRow({QStringLiteral("x")}));
    EXPECT_EQ(writer.GetLastError(), QStringLiteral("No header row. Add header row first\n"));

    ASSERT_TRUE(writer.SetHeaderRow({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(writer.AppendRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(writer.GetLastError(),
              QStringLiteral("Number of columns to be added cannot be greater than the number of fields\n"));
    // Two columns are set by now; a header may be replaced by one as wide or wider, but not by a
    // narrower one.
    EXPECT_FALSE(writer.SetHeaderRow({QStringLiteral("A")}));
    EXPECT_EQ(writer.GetLastError(), QStringLiteral("Number of columns in new header row cannot be less than the number "
                                                    "of columns in previous header row"));
    EXPECT_TRUE(writer.SetHeaderRow({QStringLiteral("a"), QStringLiteral("A")}));  // names compare case-sensitively

    ASSERT_TRUE(writer.AppendRow({QStringLiteral("r2")}));
    ASSERT_TRUE(writer.AppendRow({QStringLiteral("r5")}, 5, false));  // rows 3 and 4 are filled empty
    // With true the row replaces the one at that number, here the empty row 3. With false, as in
    // the next call, it is inserted: "new2" becomes row 2 and the rows from 2 on move down, which
    // makes six in all.
    ASSERT_TRUE(writer.AppendRow({QStringLiteral("r3")}, 3, true));
    ASSERT_TRUE(writer.AppendRow({QStringLiteral("new2")}, 2, false));
    const std::vector<QStringList> expected = {{QStringLiteral("a"), QStringLiteral("A")},
                                               {QStringLiteral("new2")},
                                               {QStringLiteral("r2")},
                                               {QStringLiteral("r3")},
                                               {},
                                               {QStringLiteral("r5")}};
    ASSERT_EQ(writer.GetRowCount(), int(expected.size()));
    // Rows are numbered from 1 and the header is row 1, hence the shift against the expected list.
    for (int r = 1; r <= writer.GetRowCount(); ++r)
        EXPECT_EQ(writer.GetRow(r), expected[size_t(r - 1)]) << "row " << r;
    EXPECT_FALSE(QFile::exists(Path("rules.xlsx")));  // a workbook is written by Save only
}

TEST_F(XlsWriterTest, AnOldWorkbookNameIsWrittenAsTheCurrentFormat)
{
    struct Case {
        const char* typed;
        const char* written;
    };
    // The added letter follows the case of the typed extension, and a name that already ends in
    // .xlsx is left alone.
    for (const Case& c : {Case{"old.xls", "old.xlsx"}, Case{"OLD.XLS", "OLD.XLSX"}, Case{"new.xlsx", "new.xlsx"}}) {
        {
            CXlsWriter writer(Path(c.typed), QStringLiteral("Sheet1"), true);
            EXPECT_TRUE(writer.IsWorkbook()) << c.typed;
            EXPECT_EQ(writer.GetPath(), Path(c.written));
            ASSERT_TRUE(writer.SetHeaderRow({QStringLiteral("Card")}));
            ASSERT_TRUE(writer.AppendRow({QStringLiteral("12")}));
            ASSERT_TRUE(writer.Save()) << writer.GetLastError().toStdString();
        }
        EXPECT_EQ(XlsxTest::Read(Path(c.written)).cells, (Cells{{QStringLiteral("Card")}, {QStringLiteral("12")}}))
            << c.typed;
    }
    // The workbook goes to the new name alone; no file appears under the one that was typed.
    EXPECT_FALSE(QFile::exists(Path("old.xls")));
}

TEST_F(XlsWriterTest, AStoredSheetKeepsItsHeaderNames)
{
    const QString path = Path("kept.txt");
    {
        // In text mode the second argument is the separator between values, not a sheet name.
        CXlsWriter writer(path, QStringLiteral(","), true);
        ASSERT_TRUE(writer.SetHeaderRow({QStringLiteral("Id"), QStringLiteral("Name")}));
        ASSERT_TRUE(writer.Save());
    }
    struct Case {
        QStringList header;
        bool ok;
    };
    // Stored names must stay in the same order and letter case; columns may be added after them.
    const Case cases[] = {
        {{QStringLiteral("Id"), QStringLiteral("Name")}, true},
        {{QStringLiteral("Id"), QStringLiteral("name")}, false},
        {{QStringLiteral("Name"), QStringLiteral("Id")}, false},
        {{QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Door")}, true},  // a column added
    };
    for (const Case& c : cases) {
        // The loop does not call Save, so every case starts from the same stored header, "Id" and
        // "Name".
        CXlsWriter writer(path, QStringLiteral(","), false);
        EXPECT_EQ(writer.SetHeaderRow(c.header), c.ok) << c.header.join(',').toStdString();
        if (!c.ok) {
            EXPECT_EQ(writer.GetLastError(), QStringLiteral("Problems with adding headers\n"));
            // A refused header leaves the stored one in place.
            EXPECT_EQ(writer.GetRow(1), (QStringList{QStringLiteral("Id"), QStringLiteral("Name")}));
        }
    }

    CXlsWriter book(Path("kept.xlsx"), QStringLiteral("Sheet1"), true);
    ASSERT_TRUE(book.SetHeaderRow({QStringLiteral("A")}));
    EXPECT_TRUE(book.SetHeaderRow({QStringLiteral("B")})) << "not stored yet: the header may still change";
    // Saving turns the header into a stored one for this same writer, so the change that was
    // allowed a moment ago is now refused.
    ASSERT_TRUE(book.Save());
    EXPECT_FALSE(book.SetHeaderRow({QStringLiteral("C")}));
    EXPECT_EQ(book.GetLastError(), QStringLiteral("Problems with adding headers\n"));
}

TEST_F(XlsWriterTest, TextFileModeQuotesRowsAndKeepsABackup)
{
    const QString path = Path("list.txt");
    {
        CXlsWriter writer(path, QStringLiteral(","), true);
        EXPECT_FALSE(writer.IsWorkbook());
        ASSERT_TRUE(writer.SetHeaderRow({QStringLiteral("Id"), QStringLiteral("Name")}));
        ASSERT_TRUE(writer.AppendRow({QStringLiteral("1"), QStringLiteral("Ann")}));
        EXPECT_FALSE(QFile::exists(path)) << "nothing is written before Save";
        ASSERT_TRUE(writer.Save());
    }
    // Values are quoted, rows end in CR LF, and the file holds plain UTF-16 units in the machine's
    // byte order with no byte order mark, two bytes per unit.
    const QString text = QStringLiteral("\"Id\",\"Name\"\r\n\"1\",\"Ann\"\r\n");
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(ReadFile(path), utf16);

    // Opening an existing text file loads its rows at once, header included, so rows can be
    // appended without setting the header again.
    CXlsWriter again(path, QStringLiteral(","), true);
    EXPECT_EQ(again.GetRowCount(), 2);
    EXPECT_EQ(again.GetColumnCount(), 2);
    EXPECT_EQ(again.GetRow(2), (QStringList{QStringLiteral("1"), QStringLiteral("Ann")}));
    // The backup is there before anything is saved through the second writer, so it holds the
    // earlier contents.
    EXPECT_EQ(ReadFile(path + QStringLiteral(".bak")), utf16);
    ASSERT_TRUE(again.AppendRow({QStringLiteral("2")}));
    ASSERT_TRUE(again.Save());
    // A third writer reads the file from disk. The new row comes back with its one value, not
    // padded to two columns.
    EXPECT_EQ(CXlsWriter(path, QStringLiteral(","), false).GetRow(3), QStringList{QStringLiteral("2")});
}

} // namespace
