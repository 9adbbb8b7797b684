/*
 * Checks conversion between UTF-16 text and code page bytes: a null buffer asks for the size, a
 * real one gives 0 or -51.
 */
#include "core/CodePage.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct CodePageScope {
    explicit CodePageScope(const char* name) { SetMbcsCodePage(name); }
    // Runs also when a failed ASSERT leaves the test early, so the chosen code page does not reach
    // later tests.
    ~CodePageScope() { SetMbcsCodePage({}); }
};

TEST(CodePage, SizesBuffersAndRoundTrips)
{
    CodePageScope cp("CP936");
    const QString text = QString::fromUtf16(u"门A1");  // one double-byte character, two single
    // Two bytes for the first character, one each for A and 1, and the terminator: 5.
    ASSERT_EQ(UnicodeToMBCS(nullptr, 0, text), 5);
    char small[4];
    EXPECT_EQ(UnicodeToMBCS(small, 4, text), -51);
    char bytes[5];
    ASSERT_EQ(UnicodeToMBCS(bytes, 5, text), 0);
    // The literal is split because a hex escape would otherwise take in the A and 1 after it.
    EXPECT_EQ(std::string(bytes), std::string("\xC3\xC5" "A1"));

    ASSERT_EQ(MBCSToUnicode(nullptr, 0, bytes), 4);
    char16_t wideSmall[3];
    EXPECT_EQ(MBCSToUnicode(wideSmall, 3, bytes), -51);
    char16_t wide[4];
    ASSERT_EQ(MBCSToUnicode(wide, 4, bytes), 0);
    EXPECT_EQ(QString::fromUtf16(wide), text);

    EXPECT_EQ(UnicodeToMBCS(nullptr, 0, QString()), 1);
    EXPECT_EQ(MBCSToUnicode(nullptr, 0, ""), 1);
}

TEST(CodePage, InvalidAndUnshownText)
{
    CodePageScope cp("CP437");
    char bytes[8];
    ASSERT_EQ(UnicodeToMBCS(bytes, 8, QString::fromUtf16(u"a门b")), 0);
    EXPECT_EQ(std::string(bytes), "a?b") << "what the code page lacks becomes '?'";
    const QChar loneSurrogate(char16_t(0xD800));
    EXPECT_EQ(UnicodeToMBCS(nullptr, 0, QString(loneSurrogate)), -51);

    // The scope above still resets the code page after these direct switches.
    SetMbcsCodePage("CP936");
    char16_t wide[8];
    EXPECT_EQ(MBCSToUnicode(wide, 8, "\xC3"), -51) << "cut double-byte character";
    SetMbcsCodePage("NO-SUCH-CODE-PAGE");
    EXPECT_EQ(UnicodeToMBCS(bytes, 8, QStringLiteral("a")), -51);
}

} // namespace
