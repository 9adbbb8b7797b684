/*
 * Pins down how CPropertiesManager keeps named containers of properties and writes them as one
 * UTF-16 XML file. A test selects a container with FindContainer, sets or reads properties in it,
 * calls Flush, and then compares the bytes on disk or loads the file into a second manager. A
 * container must be selected before properties can be set, and the selection belongs to the
 * calling thread. Other cases cover the parsing of numbers and rectangles, damaged files, copies
 * of a manager and the ownership of strings.
 */
#include "core/PropertiesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened reads as empty, so its absence shows as a mismatch wherever content
// is expected.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT in here leaves this helper but not the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The expected file, spelled out: every character as two bytes, low byte first.
QByteArray Utf16Le(const char16_t* text)
{
    // The file starts with the byte order mark FF FE. The loop then turns 中 (0x4E2D) into 2D 4E
    // and stops at the terminating zero, which is not written.
    QByteArray out("\xFF\xFE", 2);
    for (const char16_t* p = text; *p; ++p)
        out.append(char(*p & 0xFF)).append(char(*p >> 8));
    return out;
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

class ProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in the order of declaration, and this one uses
    // dir. The file itself does not exist yet when a test starts.
    QString path = dir.filePath("profile.xml");
};

TEST_F(ProfileTest, FlushWritesTheExactFileAndReadsItBack)
{
    CPropertiesManager p;
    // A path without a file is no error; the profile simply starts empty.
    ASSERT_EQ(p.Initialize(path), 1);
    // With 1 as second argument an absent container is created, with 0 it is just looked up.
    // Either way a container that is found becomes the current one.
    ASSERT_EQ(p.FindContainer("System", 1), 1);
    EXPECT_EQ(p.SetProperty("Language", 2), 1);
    // Spaces around a key are trimmed, so the file shows Ip. The value is above 2147483647 and has
    // to be written as unsigned.
    EXPECT_EQ(p.SetProperty(" Ip ", uint32_t(3232235777u)), 1);
    ASSERT_EQ(p.FindContainer("Layout_Site_1", 1), 1);
    const RectLTRB rect{-10, 20, 300, 400};
    EXPECT_EQ(p.SetProperty("Rect", &rect), 1);
    // Tab, carriage return and line feed must be written as character references: an XML parser
    // turns raw ones inside an attribute into spaces, and the text would not survive the round
    // trip.
    EXPECT_EQ(p.SetProperty("Note", QString::fromUtf16(u"a&b<c>\"d\" 中\tx\r\ny")), 1);
    ASSERT_EQ(p.FindContainer("System", 1), 1);
    EXPECT_EQ(p.SetProperty("Language", 3), 1); // replaced in place, keeps its position
    p.Flush();

    const QByteArray expected = Utf16Le(
        u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n"
        u"<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
        u"\txsi:noNamespaceSchemaLocation=\"profile.xsd\"\r\n"
        u"\tname=\"root\"\r\n"
        u"\t>\r\n"
        u"\t<Container\r\n"
        u"\t\tname=\"System\"\r\n"
        u"\t\tLanguage=\"3\"\r\n"
        u"\t\tIp=\"3232235777\"\r\n"
        u"\t\t/>\r\n"
        u"\t<Container\r\n"
        u"\t\tname=\"Layout_Site_1\"\r\n"
        u"\t\tRect=\"-10:20:300:400\"\r\n"
        u"\t\tNote=\"a&amp;b&lt;c&gt;&quot;d&quot; 中&#9;x&#13;&#10;y\"\r\n"
        u"\t\t/>\r\n"
        u"</Root>");
    const QByteArray written = ReadFile(path);
    EXPECT_EQ(written, expected) << Hex(written).toStdString();

    CPropertiesManager back;
    ASSERT_EQ(back.Initialize(path), 1);
    ASSERT_EQ(back.FindContainer("Layout_Site_1", 0), 1);
    EXPECT_EQ(back.GetString("Note"), QString::fromUtf16(u"a&b<c>\"d\" 中\tx\r\ny"));
    RectLTRB r;
    EXPECT_EQ(back.GetProperty("Rect", r), 1);
    EXPECT_EQ(r, rect);
    ASSERT_EQ(back.FindContainer("System", 0), 1);
    EXPECT_EQ(back.GetINT("Language"), 3);
    EXPECT_EQ(back.GetDWORD("Ip"), 3232235777u);

    // What was read is written again unchanged, and a new container goes last.
    back.Flush();
    EXPECT_EQ(ReadFile(path), expected);
    ASSERT_EQ(back.FindContainer("New", 1), 1);
    back.Flush();
    // The byte order mark stands just at the start of the file, so mid(2) removes it from text
    // that is compared with the end. A container without properties keeps the same layout.
    const QByteArray tail = Utf16Le(u"\t<Container\r\n\t\tname=\"New\"\r\n\t\t/>\r\n</Root>").mid(2);
    EXPECT_TRUE(ReadFile(path).endsWith(tail));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"profile.xml"}); // no temporary left
}

TEST_F(ProfileTest, KeysAndMissingValues)
{
    CPropertiesManager p;
    ASSERT_EQ(p.Initialize(path), 1);
    EXPECT_EQ(p.SetProperty("Key", 1), 0) << "no current container";
    // A lookup that fails creates nothing and leaves no container to write to, as the next line
    // shows.
    EXPECT_EQ(p.FindContainer("Absent", 0), 0);
    EXPECT_EQ(p.SetProperty("Key", 1), 0);
    ASSERT_EQ(p.FindContainer("C", 1), 1);

    // The key "name" is reserved for the container's own name, whatever its letter case or
    // surrounding spaces. The others are empty, start with a digit, or contain a space, a colon or
    // an angle bracket.
    for (const char* refused : {"name", " NAME ", "Name", "", "1abc", "a b", "a:b", "a<b"})
        EXPECT_EQ(p.SetProperty(QString::fromUtf8(refused), QStringLiteral("x")), 0) << refused;
    EXPECT_EQ(p.SetProperty("Key", QString(QChar(0x01))), 0) << "not representable in XML";
    EXPECT_EQ(p.GetString("name"), "C");

    // GetProperty returns 0 for an absent key and leaves the variable alone, so a caller can
    // preset its default. GetINT and GetString have no such variable and give 0 and an empty
    // string.
    int preset = 77;
    EXPECT_EQ(p.GetProperty("Never", preset), 0);
    EXPECT_EQ(preset, 77);
    QString text = "keep";
    EXPECT_EQ(p.GetProperty("Never", text), 0);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(p.GetINT("Never"), 0);
    EXPECT_EQ(p.GetString("Never"), QString());

    EXPECT_EQ(p.SetProperty("  Spaced\t", QStringLiteral("v")), 1);
    EXPECT_EQ(p.GetString("Spaced"), "v");
    EXPECT_EQ(p.GetString(" Spaced "), "v");
    EXPECT_EQ(p.SetProperty("Neg", -5), 1);
    uint32_t dw = 0;
    EXPECT_EQ(p.GetProperty("Neg", dw), 1);
    // The value is kept as -5 and wraps when read as unsigned: 4294967296 - 5 = 4294967291, which
    // is 0xFFFFFFFB.
    EXPECT_EQ(dw, 0xFFFFFFFBu);

    CPropertiesManager none;
    EXPECT_EQ(none.Initialize(QString()), 0);
    QString content;
    EXPECT_EQ(none.GetAllContent(content), 0);
}

TEST(ProfileText, NumbersAndRectangles)
{
    struct IntCase { const char* text; int value; uint32_t dword; };
    // Leading spaces and a sign are accepted, and reading stops at the first character that is no
    // digit. Values too large stop at the type's maximum, while negative ones wrap for DWORD: -17
    // gives 4294967296 - 17 = 4294967279. The smallest int is spelled as a subtraction because
    // 2147483648 does not fit an int literal.
    const IntCase ints[] = {
        {"42", 42, 42}, {"  -17xyz", -17, 4294967279u}, {"+8", 8, 8}, {"abc", 0, 0}, {"", 0, 0},
        {"4294967295", 2147483647, 4294967295u}, {"99999999999", 2147483647, 4294967295u},
        {"-2147483648", -2147483647 - 1, 2147483648u}, {"12:34", 12, 12},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(ProfileTextToInt(c.text), c.value) << c.text;
        EXPECT_EQ(ProfileTextToDWORD(c.text), c.dword) << c.text;
    }

    struct RectCase { const char* text; int result; RectLTRB rect; };
    // The nines make untouched fields visible. A failed parse may leave the rectangle partly
    // changed: "1:2:300" stores 1 and 2 and keeps 9 and 9, so a caller has to look at the result
    // before using it.
    const RectLTRB preset{9, 9, 9, 9};
    const RectCase rects[] = {
        {"1:2:3:4", 1, {1, 2, 3, 4}},
        {"1:2:3:4x", 1, {1, 2, 3, 4}},
        {"1:2:300", 0, {1, 2, 9, 9}},
        {"1:2:3", 0, preset},              // too short: nothing read
        {"10:20:300", 0, {10, 20, 9, 9}},  // third colon missing after left and top were stored
        {"-1:-2:-3:-4", 1, {-1, -2, -3, -4}},
        {"1234567", 0, {1234567, 9, 9, 9}},
    };
    for (const auto& c : rects) {
        RectLTRB r = preset;
        EXPECT_EQ(ProfileTextToRect(c.text, r), c.result) << c.text;
        EXPECT_EQ(r, c.rect) << c.text;
    }
}

TEST_F(ProfileTest, ADamagedFileIsKeptAsideWholeAndTheProfileStartsEmpty)
{
    const QByteArray valid = Utf16Le(u"<?xml version=\"1.0\" encoding=\"utf-16\" ?><Root><Container name=\"A\" k=\"1\"/></Root>");
    // The binary sample gives its length, 13, because it contains a zero byte. Cutting 6 bytes
    // removes three characters and leaves "</Ro" at the end; cutting 1 leaves an odd number of
    // bytes.
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("not xml at all"),
        QByteArray("\x93\x01\xFE\xFF\x00garbage\x7F", 13),
        valid.left(valid.size() - 6),                                                   // cut short
        valid.left(valid.size() - 1),                                                   // cut inside a UTF-16 unit
        QByteArray("<Root><Container name=\"A\"/><Container name=\"A\"/></Root>"),     // name twice
        QByteArray("<Root><Container name=\"A\"><Container name=\"B\"/></Container></Root>"),
        QByteArray("<Root><Container k=\"1\"/></Root>"),                                // no name
        QByteArray("<Root>text<Container name=\"A\"/></Root>"),
        QByteArray("<Other><Container name=\"A\"/></Other>"),
        QByteArray("<Root><Container name=\"A\" k=\"1\" k=\"2\"/></Root>"),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(Hex(bytes).toStdString());
        // A folder of its own for each sample, so a kept file cannot be confused with that of the
        // sample before.
        QTemporaryDir folder;
        const QString file = folder.filePath("profile.xml");
        WriteFile(file, bytes);
        CPropertiesManager p;
        // Damage does not make Initialize fail; it is reported through KeptDamagedFile.
        ASSERT_EQ(p.Initialize(file), 1);
        // Nothing is salvaged, even from samples in which container A could still be read.
        EXPECT_EQ(p.FindContainer("A", 0), 0);
        // Kept beside itself under a new name, exactly as it was, before anything is written.
        const QString kept = p.KeptDamagedFile();
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(file).absolutePath());
        EXPECT_EQ(ReadFile(kept), bytes);
        EXPECT_FALSE(QFile::exists(file));
        ASSERT_EQ(p.FindContainer("B", 1), 1);
        ASSERT_EQ(p.SetProperty("x", 1), 1);
        EXPECT_EQ(p.Flush(), 1);
        EXPECT_EQ(ReadFile(kept), bytes) << "the kept file outlives the next write";
        CPropertiesManager back;
        ASSERT_EQ(back.Initialize(file), 1);
        // The kept name belongs to the load that found the damage, not to the folder: a manager
        // that reads the new file reports none.
        EXPECT_TRUE(back.KeptDamagedFile().isEmpty());
        QString content;
        ASSERT_EQ(back.GetAllContent(content), 1);
        EXPECT_TRUE(content.contains("name=\"B\"\r\n\t\tx=\"1\"")) << content.toStdString();
        EXPECT_FALSE(content.contains("name=\"A\""));
    }

    // The undamaged text that the cut samples came from loads, although it lacks the line breaks
    // and indents that Flush writes.
    WriteFile(path, valid);
    CPropertiesManager p;
    ASSERT_EQ(p.Initialize(path), 1);
    EXPECT_TRUE(p.KeptDamagedFile().isEmpty());
    ASSERT_EQ(p.FindContainer("A", 0), 1);
    EXPECT_EQ(p.GetINT("k"), 1);
}

TEST_F(ProfileTest, ThreadsKeepTheirOwnContainerAndFlushesStayWhole)
{
    ASSERT_EQ(g_property.Initialize(path), 1);
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            const QString mine = QStringLiteral("Worker%1").arg(t);
            for (int i = 0; i < kRounds; ++i) {
                g_property.FindContainer(mine, 1);
                g_property.SetProperty(QStringLiteral("Round"), i);
                g_property.SetProperty(QStringLiteral("Owner"), mine);
                // If the selection were shared, another worker's FindContainer could come in
                // between and its name would be read here.
                if (g_property.GetString(QStringLiteral("name")) != mine)
                    ADD_FAILURE() << "container switched under thread " << t;
                // Flushes happen in rounds 0, 8, 16, 24 and 32, while other threads may be
                // changing their containers.
                if (i % 8 == 0)
                    g_property.Flush();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Called after the joins, and it has to save: the last rounds, up to 39, come after a worker's
    // last own Flush and are expected in the file.
    g_property.Uninitialize();

    CPropertiesManager back;
    ASSERT_EQ(back.Initialize(path), 1);
    for (int t = 0; t < kThreads; ++t) {
        const QString mine = QStringLiteral("Worker%1").arg(t);
        ASSERT_EQ(back.FindContainer(mine, 0), 1) << t;
        EXPECT_EQ(back.GetINT("Round"), kRounds - 1);
        EXPECT_EQ(back.GetString("Owner"), mine);
    }
}

TEST_F(ProfileTest, CopiesShareTheDocument)
{
    CPropertiesManager a;
    ASSERT_EQ(a.Initialize(path), 1);
    // Copied before the container exists, so finding it through b shows that both work on one
    // document and not on a snapshot.
    CPropertiesManager b(a);
    ASSERT_EQ(a.FindContainer("S", 1), 1);
    ASSERT_EQ(a.SetProperty("k", 5), 1);
    ASSERT_EQ(b.FindContainer("S", 0), 1);
    EXPECT_EQ(b.GetINT("k"), 5);
    EXPECT_EQ(b.Path(), path);
}

} // namespace

// Names and values may come from memory that goes away while the profile lives (a literal of a
// plug-in that is unloaded before the last flush): the profile keeps its own copies.
TEST_F(ProfileTest, KeepsItsOwnCopiesOfNamesAndValues)
{
    CPropertiesManager p;
    ASSERT_EQ(p.Initialize(path), 1);
    char16_t container[] = u"Layout";
    char16_t key[] = u"Width";
    char16_t value[] = u"640";
    // fromRawData makes a QString that points into the array without copying. The lengths 6, 5 and
    // 3 leave out the terminating zero.
    ASSERT_EQ(p.FindContainer(QString::fromRawData(reinterpret_cast<const QChar*>(container), 6), 1), 1);
    ASSERT_EQ(p.SetProperty(QString::fromRawData(reinterpret_cast<const QChar*>(key), 5),
                            QString::fromRawData(reinterpret_cast<const QChar*>(value), 3)),
              1);
    // Overwriting the arrays imitates memory that is reused. A profile still pointing into them
    // would write a container named xxxxxx; the end - 1 spares the terminating zero.
    std::fill(std::begin(container), std::end(container) - 1, u'x');
    std::fill(std::begin(key), std::end(key) - 1, u'y');
    std::fill(std::begin(value), std::end(value) - 1, u'9');
    p.Flush();

    CPropertiesManager reread;
    ASSERT_EQ(reread.Initialize(path), 1);
    ASSERT_EQ(reread.FindContainer("Layout", 0), 1);
    EXPECT_EQ(reread.GetString("Width"), "640");
}
