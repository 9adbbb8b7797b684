/*
 * Exercises the two things CUser keeps as text: a user's rights and the password credential.
 * Rights 0 to 79 live in twenty hexadecimal digits, highest bit first, and move between that text
 * and three 32-bit words; the tests set rights in one form and read them in the other. Credentials
 * come in a salted PBKDF2 form, an older reversible form keyed by the user name, and a form that
 * matches no password tried, and CheckPassword tells them apart by the stored text.
 */
#include "core/User.h"

#include <QByteArray>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(UserRights, TextBitsAndWords)
{
    // Right n is bit 8 >> (n % 4) of digit n / 4 in the text, and bit 31 - n % 32 of word n / 32.
    // Right 35 is thus the lowest bit of digit 8, a '1' there, and 0x10000000 in the second word.
    struct Case { const char* text; std::vector<int> granted; uint32_t w0, w1, w2; };
    const Case cases[] = {
        {"80000000000000000000", {0}, 0x80000000u, 0, 0},
        {"00000000000000000001", {79}, 0, 0, 0x00010000u},
        {"F0000000000000000000", {0, 1, 2, 3}, 0xF0000000u, 0, 0},
        {"00000000100000008000", {35, 64}, 0, 0x10000000u, 0x80000000u},
        {"80000000000000000001", {0, 79}, 0x80000000u, 0, 0x00010000u},
    };
    for (const auto& c : cases) {
        CUser u;
        u.m_strRight = c.text;
        // The loop runs one past each end, where HasRight must answer 0 rather than read outside
        // the text.
        for (int n = -1; n <= 80; ++n) {
            const bool expected = std::find(c.granted.begin(), c.granted.end(), n) != c.granted.end();
            EXPECT_EQ(u.HasRight(n), expected ? 1 : 0) << c.text << " right " << n;
        }
        // Starting from ones shows that GetAllRight overwrites the words; merely ORing bits in
        // would leave a stray 1.
        uint32_t words[3] = {1, 1, 1};
        u.GetAllRight(words);
        EXPECT_EQ(words[0], c.w0) << c.text;
        EXPECT_EQ(words[1], c.w1) << c.text;
        EXPECT_EQ(words[2], c.w2) << c.text;
        // Rights 64 to 79 take the upper 16 bits of the third word, so the lower half has no digit
        // to land in.
        words[2] |= 0xFFFF;  // never reaches the text
        EXPECT_EQ(CUser::FormatRight(words), QString(c.text));

        uint32_t built[3] = {0, 0, 0};
        for (int n : c.granted)
            CUser::SetRight(built, n, 1);
        EXPECT_EQ(CUser::FormatRight(built), QString(c.text));
    }

    CUser empty;
    empty.m_strRight.clear();
    for (int n : {0, 40, 79})
        EXPECT_EQ(empty.HasRight(n), 0);
    CUser shortText;
    // Digits beyond the end of a short text count as 0: "F" grants rights 0 to 3, and right 4
    // would need a second digit.
    shortText.m_strRight = "F";
    EXPECT_EQ(shortText.HasRight(3), 1);
    EXPECT_EQ(shortText.HasRight(4), 0);

    // A damaged text: a character other than '0'-'9' and 'A'-'F' grants nothing, a lower-case
    // digit among them.
    CUser damaged;
    damaged.m_strRight = "GfF";
    EXPECT_EQ(damaged.HasRight(0), 0);
    for (int n = 4; n < 8; ++n)
        EXPECT_EQ(damaged.HasRight(n), 0) << "right " << n << " of the digit 'f'";
    EXPECT_EQ(damaged.HasRight(8), 1);
    // Digit 2 is the one sound digit here, and its rights 8 to 11 are bits 23 to 20 of the first
    // word.
    uint32_t words[3] = {1, 1, 1};
    damaged.GetAllRight(words);
    EXPECT_EQ(words[0], 0x00F00000u);
    // Setting a right takes a damaged digit as 0 before adding the bit, so 'G' becomes '8' while
    // the untouched 'f' stays.
    damaged.SetRight(0, 1);
    EXPECT_EQ(damaged.m_strRight.left(3), QStringLiteral("8fF"));
    damaged.SetRight(5, 1);
    EXPECT_EQ(damaged.m_strRight.left(3), QStringLiteral("84F")) << "the damaged digit is written anew";
}

TEST(UserRights, SetRightChangesOneDigit)
{
    CUser u;
    EXPECT_EQ(u.m_nUserID, 0);
    EXPECT_EQ(u.m_strUserName, "Demo");
    u.SetRight(5, 1);
    EXPECT_EQ(u.m_strRight, "04000000000000000000");
    u.SetRight(79, 1);
    EXPECT_EQ(u.m_strRight, "04000000000000000001");
    u.SetRight(5, 0);
    EXPECT_EQ(u.m_strRight, "00000000000000000001");
    u.SetRight(80, 1);
    u.SetRight(-1, 1);
    EXPECT_EQ(u.m_strRight, "00000000000000000001");
    // Rights 10 and 11 are worth 2 and 1 in digit 2, giving '3'; right 8 then adds 8 and gives
    // 'B'. Upper case matters because HasRight grants nothing for a lower-case digit.
    u.SetRight(10, 1);
    u.SetRight(11, 1);
    EXPECT_EQ(u.m_strRight, "00300000000000000001") << "upper-case digits";
    u.SetRight(8, 1);
    EXPECT_EQ(u.m_strRight, "00B00000000000000001");

    uint32_t words[3] = {0, 0, 0};
    CUser::SetRight(words, 64, 1);
    EXPECT_EQ(words[2], 0x80000000u);
    CUser::SetRight(words, 79, 1);
    EXPECT_EQ(words[2], 0x80010000u);
    CUser::SetRight(words, 64, 0);
    EXPECT_EQ(words[2], 0x00010000u);
    // SetAllRight replaces the whole text: the 'B' goes, since the words hold right 79 alone.
    u.SetAllRight(words);
    EXPECT_EQ(u.m_strRight, "00000000000000000001");
}

TEST(UserCredentials, SaltedFormIsFreshAndVerifiable)
{
    const QString a = CUser::HashPassword("Secret 1é");
    const QString b = CUser::HashPassword("Secret 1é");
    ASSERT_TRUE(a.startsWith("$pbkdf2-sha256$")) << a.toStdString();
    EXPECT_NE(a, b) << "fresh salt each time";
    EXPECT_FALSE(a.contains("Secret"));
    // The salt travels inside the stored text, so both texts verify although they differ, and the
    // user name plays no part.
    for (const QString& stored : {a, b}) {
        EXPECT_EQ(CUser::CheckPassword("Secret 1é", stored, "anyone"), 1);
        EXPECT_EQ(CUser::CheckPassword("secret 1é", stored, "anyone"), 0);
    }
    EXPECT_EQ(CUser::CheckPassword("", CUser::HashPassword(""), "x"), 1);
}

TEST(UserCredentials, TheUnusableCredentialMatchesNoPassword)
{
    const QString unusable = CUser::UnusableCredential();
    EXPECT_FALSE(unusable.isEmpty()) << "an empty credential matches an empty password";
    for (const char* password : {"", "0", "$", "admin"}) {
        for (const char* user : {"", "admin"})
            EXPECT_EQ(CUser::CheckPassword(QString::fromUtf8(password), unusable, QString::fromUtf8(user)), 0)
                << password << " / " << user;
    }
    EXPECT_EQ(CUser::CheckPassword("", QString(), "x"), 1) << "the legacy rule the unusable form avoids";
}

TEST(UserCredentials, StoredParametersAreHonouredAndDamageMatchesNothing)
{
    // The standard PBKDF2-HMAC-SHA-256 vector: "password", salt "salt", one iteration.
    const QByteArray key = QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    // The fields are the scheme, the iteration count, the salt and the key, the last two in
    // Base64. The count is read from the text, so credentials made with different counts can stand
    // side by side.
    const QString stored = "$pbkdf2-sha256$1$c2FsdA==$" + QString::fromLatin1(key.toBase64());
    EXPECT_EQ(CUser::CheckPassword("password", stored, "x"), 1);
    EXPECT_EQ(CUser::CheckPassword("Password", stored, "x"), 0);

    // The empty key needs its own case: a comparison over zero bytes would succeed for any
    // password.
    const QString damaged[] = {
        "$pbkdf2-sha256$2$c2FsdA==$" + QString::fromLatin1(key.toBase64()),   // other iteration count
        "$pbkdf2-sha1$1$c2FsdA==$" + QString::fromLatin1(key.toBase64()),
        "$pbkdf2-sha256$0$c2FsdA==$" + QString::fromLatin1(key.toBase64()),
        "$pbkdf2-sha256$x$c2FsdA==$" + QString::fromLatin1(key.toBase64()),
        "$pbkdf2-sha256$1$c2Fs*A==$" + QString::fromLatin1(key.toBase64()),
        "$pbkdf2-sha256$1$c2FsdA==$",
        "$pbkdf2-sha256$1$c2FsdA==",
        "$",
    };
    for (const QString& s : damaged)
        EXPECT_EQ(CUser::CheckPassword("password", s, "x"), 0) << s.toStdString();
}

TEST(UserCredentials, LegacyFormIsAcceptedButStrict)
{
    // "1" keyed by "ADMIN": ~0x0031 ^ 0x0041 = 0xFF8F, written low nibble first.
    QString encoded = "1";
    // The user name is upper-cased to make the key, so "admin" here and "Admin" below undo each
    // other.
    CUser::PasswordEncode(encoded, "admin");
    EXPECT_EQ(encoded, "F8FF");
    QString decoded = encoded;
    CUser::PasswordDecode(decoded, "Admin");
    EXPECT_EQ(decoded, "1");

    QString longer = "Ab9中Ab9";  // key "BO" repeats
    CUser::PasswordEncode(longer, "bo");
    // Four digits are written per UTF-16 unit, so seven characters give 28, the Chinese one
    // included.
    EXPECT_EQ(longer.size(), 28);

    // Decoding F8FF with the key "OTHER" gives 0xFF8F ^ 0x004F = 0xFFC0, inverted 0x003F, which is
    // '?' and not '1'.
    struct Case { const char* password; QString stored; const char* user; int result; };
    const Case cases[] = {
        {"1", "F8FF", "admin", 1},
        {"1", "F8FF", "ADMIN", 1},
        {"2", "F8FF", "admin", 0},
        {"1", "F8FF", "other", 0},
        {"Ab9中Ab9", longer, "bo", 1},
        {"Ab9中ab9", longer, "bo", 0},
        {"", "", "admin", 1},
        {"x", "", "admin", 0},
        {"", "F8FF", "admin", 0},
        {"1", "f8ff", "admin", 0},     // lower-case digits
        {"1", "F8FF00", "admin", 0},   // not a multiple of 4
        {"1", "F8FG", "admin", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUser::CheckPassword(QString::fromUtf8(c.password), c.stored, c.user), c.result)
            << c.password << " / " << c.stored.toStdString() << " / " << c.user;
}

} // namespace
