/*
 * Tests how CUTF16File reads lines and writes text, down to the exact bytes. Input files are built
 * from raw bytes in a temporary directory and read through the class, while its output is read
 * back raw with QFile. Open takes 1 for reading and 0 for writing, and the calls return 1 for
 * success and 0 for failure.
 */
#include "core/UTF16File.h"

#include <QFile>
#include <QTemporaryDir>
#include <QStringList>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

QByteArray Utf16LeOf(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // Low byte first, whatever the host's byte order: ж (U+0436) becomes 36 04. No byte-order
        // mark is added, so callers put one in front where they want it.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QStringList ReadAll(const QString& path)
{
    CUTF16File file;
    EXPECT_EQ(file.Open(path, 1), 1);
    QStringList lines;
    QString line;
    while (file.ReadString(line))
        lines << line;
    // A 0 from ReadString alone doesn't tell the end of the file from a failure, so the error is
    // checked too.
    EXPECT_EQ(file.Error(), 0);
    return lines;
}

struct Utf16FileTest : ::testing::Test {
    QTemporaryDir dir;
    QString Write(const QByteArray& bytes)
    {
        // Counting up gives each call its own file, f1.txt, f2.txt and so on. QFile flushes and
        // closes as it goes out of scope, before the caller opens the path.
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(++count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    int count = 0;
};

} // namespace

TEST_F(Utf16FileTest, ReadsEveryEncodingWithLineEndsRemoved)
{
    // Each ж takes two bytes in UTF-8 after a three-byte mark, so characters start at odd offsets:
    // a chunk ending at 4096 would cut the one at 4095.
    const QString longLine = QString(5000, u'ж');  // longer than a read chunk, split mid-character in UTF-8
    struct Case { const char* name; QByteArray bytes; QStringList lines; };
    // A line end closes a line without opening another, so a final one adds no empty entry, while
    // an empty line in the middle and an unterminated last line are kept.
    const Case cases[] = {
        {"utf16 bom crlf", "\xFF\xFE" + Utf16LeOf(QStringLiteral("a=1\r\n\r\nÜber\r\n")),
         {QStringLiteral("a=1"), QString(), QStringLiteral("Über")}},
        {"utf8 bom crlf", "\xEF\xBB\xBF" + QStringLiteral("Zoë\r\nΩ=2\r\nlast").toUtf8(),
         {QStringLiteral("Zoë"), QStringLiteral("Ω=2"), QStringLiteral("last")}},
        {"no bom is utf16", Utf16LeOf(QStringLiteral("x\ny\n")), {QStringLiteral("x"), QStringLiteral("y")}},
        {"lone cr stays", "\xFF\xFE" + Utf16LeOf(QStringLiteral("a\rb\r\n")), {QStringLiteral("a\rb")}},
        {"surrogate pair", "\xEF\xBB\xBF" + QStringLiteral("🚪\n").toUtf8(), {QStringLiteral("🚪")}},
        {"long utf8 line", "\xEF\xBB\xBF" + (longLine + "\r\nend").toUtf8(), {longLine, QStringLiteral("end")}},
        {"long utf16 line", "\xFF\xFE" + Utf16LeOf(longLine + "\r\nend"), {longLine, QStringLiteral("end")}},
        {"empty file", QByteArray(), {}},
        {"bom only", "\xFF\xFE", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(Write(c.bytes)), c.lines) << c.name;
}

TEST_F(Utf16FileTest, WritesOneByteOrderMarkThenTheTextAsItStands)
{
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    {
        CUTF16File file;
        ASSERT_EQ(file.Open(path, 0), 1);
        EXPECT_EQ(file.WriteString(QStringLiteral("<a>Ü")), 1);
        EXPECT_EQ(file.WriteString(QStringLiteral("\r\n")), 1);
        EXPECT_EQ(file.WriteString(QString()), 1);
        EXPECT_EQ(file.Close(), 1);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\xFF\xFE" + Utf16LeOf(QStringLiteral("<a>Ü\r\n")));
    EXPECT_EQ(ReadAll(path), QStringList{QStringLiteral("<a>Ü")});

    // Opening for writing again truncates and starts with a fresh byte-order mark.
    CUTF16File again;
    ASSERT_EQ(again.Open(path, 0), 1);
    EXPECT_EQ(again.WriteString(QStringLiteral("b")), 1);
    EXPECT_EQ(again.Close(), 1);
    // This QFile is still open and at its old end. Rewinding shows the new bytes because the file
    // was truncated in place.
    file.seek(0);
    EXPECT_EQ(file.readAll(), "\xFF\xFE" + Utf16LeOf(QStringLiteral("b")));
}

TEST_F(Utf16FileTest, ReportsFailuresByResult)
{
    CUTF16File missing;
    EXPECT_EQ(missing.Open(dir.filePath(QStringLiteral("none/x.txt")), 1), 0);
    EXPECT_EQ(missing.Open(dir.filePath(QStringLiteral("none/x.txt")), 0), 0);
    QString line = QStringLiteral("kept");
    EXPECT_EQ(missing.ReadString(line), 0);
    EXPECT_EQ(line, QStringLiteral("kept"));
    EXPECT_EQ(missing.WriteString(QStringLiteral("x")), 0);

    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    CUTF16File full;
    ASSERT_EQ(full.Open(QStringLiteral("/dev/full"), 0), 1);
    // The text makes 200000 bytes, and buffered output may fail only when flushed, so either call
    // may report the error. Both run before the check, and Error must still hold the cause after
    // Close.
    const bool written = full.WriteString(QString(100000, u'x')) == 1;
    const bool closed = full.Close() == 1;
    EXPECT_FALSE(written && closed);
    EXPECT_EQ(full.Error(), ENOSPC);
}
