/*
 * Keeps an operator's rights as hexadecimal text, converts them to and from bit words, and makes
 * and checks password credentials. CheckPassword chooses by the first character: "$" leads to the
 * salted check, which derives a key again and compares it, and anything else is decoded as legacy
 * text with the user name as key. HashPassword and CheckSalted must agree on the order of the
 * fields between the "$" signs. The rights text and the words number their bits from the top, so a
 * change to one layout must be made in both.
 */
#include "core/User.h"

#include "core/TextConvert.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <algorithm>

CUser g_user;

CUser* GetGlobalUser()
{
    return &g_user;
}

namespace {

const QString kSaltedScheme = QStringLiteral("pbkdf2-sha256");
// Stored in every credential, so it can be raised without invalidating older ones.
constexpr int kIterations = 600000;
constexpr int kSaltBytes = 16;
constexpr int kPasswordKeyBytes = 32;
// Bounds on what a stored credential may ask for, so a damaged row cannot stall a login.
constexpr qint64 kMaxIterations = 100000000;
constexpr int kMaxKeyBytes = 64;


QChar HexDigit(int value)
{
    // Expects 0 to 15; 11 gives 'A' + 1, which is 'B'.
    return QChar(char16_t(value < 10 ? u'0' + value : u'A' + value - 10));
}

bool IsUpperHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Rights and key texts are written with '0'-'9' and 'A'-'F' only: any other character (a lower
// case letter among them) is damage and counts as 0.
int DigitValue(QChar c)
{
    return IsUpperHexDigit(c) ? HexDigitValue(c) : 0;
}

bool DeriveKey(const QByteArray& password, const QByteArray& salt, int iterations, int keyBytes, QByteArray& key)
{
    // OpenSSL writes straight into the buffer, so it must have its full size before the call.
    key.resize(keyBytes);
    return PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                             EVP_sha256(), keyBytes, reinterpret_cast<unsigned char*>(key.data())) == 1;
}

QByteArray StrictBase64(const QString& text, bool& ok)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error, so it has to be refused separately.
    ok = bool(result) && !text.isEmpty();
    return result.decoded;
}

int CheckSalted(const QString& password, const QString& stored)
{
    // "$scheme$iterations$salt$key"
    const QStringList parts = stored.split(u'$');
    // The leading "$" yields an empty first part, so four fields split into five parts.
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != kSaltedScheme)
        return 0;
    bool ok = false;
    const qint64 iterations = parts[2].toLongLong(&ok);
    // The upper bound also keeps the count within int for the cast below.
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return 0;
    const QByteArray salt = StrictBase64(parts[3], ok);
    if (!ok)
        return 0;
    const QByteArray expected = StrictBase64(parts[4], ok);
    if (!ok || expected.isEmpty() || expected.size() > kMaxKeyBytes)
        return 0;
    QByteArray derived;
    if (!DeriveKey(password.toUtf8(), salt, int(iterations), int(expected.size()), derived))
        return 0;
    // The comparison takes the same time wherever the keys differ. Both have the same length,
    // because the derived key was made with expected.size() bytes.
    return CRYPTO_memcmp(derived.constData(), expected.constData(), size_t(expected.size())) == 0 ? 1 : 0;
}

int CheckLegacy(const QString& password, const QString& stored, const QString& userName)
{
    if (stored.size() % 4 != 0)
        return 0;
    for (QChar c : stored) {
        // DigitValue would turn a bad character into 0 and decode a different password, so damaged
        // text is refused here.
        if (!IsUpperHexDigit(c))
            return 0;
    }
    QString decoded = stored;
    CUser::PasswordDecode(decoded, userName);
    return decoded == password ? 1 : 0;
}

} // namespace

int CUser::HasRight(int n) const
{
    if (n < 0 || n >= kRightCount || m_strRight.size() <= n / 4)
        return 0;
    // Right 5 is in digit 1 under mask 1 << 2, so a digit of 4 to 7 or C to F grants it. Text too
    // short to hold the digit means the right is not granted.
    return (DigitValue(m_strRight[n / 4]) & (1 << (3 - n % 4))) ? 1 : 0;
}

void CUser::SetRight(int n, int grant)
{
    if (n < 0 || n >= kRightCount)
        return;
    // Padding on the right keeps the existing digits in place and makes index n / 4 valid for
    // every right.
    if (m_strRight.size() < kRightDigits)
        m_strRight = m_strRight.leftJustified(kRightDigits, u'0');
    int digit = DigitValue(m_strRight[n / 4]);
    const int bit = 1 << (3 - n % 4);
    digit = grant ? (digit | bit) : (digit & ~bit);
    m_strRight[n / 4] = HexDigit(digit);
}

void CUser::GetAllRight(uint32_t* words) const
{
    if (!words)
        return;
    words[0] = words[1] = words[2] = 0;
    // Digit 0 goes to the top four bits of word 0. Digit 19 is shifted by 16 in word 2, which
    // leaves that word's lower half 0.
    for (int i = 0; i < kRightDigits && i < m_strRight.size(); ++i)
        words[i / 8] |= uint32_t(DigitValue(m_strRight[i])) << (28 - 4 * (i % 8));
}

void CUser::SetAllRight(const uint32_t* words)
{
    if (words)
        m_strRight = FormatRight(words);
}

void CUser::SetRight(uint32_t* words, int n, int grant)
{
    if (!words || n < 0 || n >= kRightCount)
        return;
    // Right 33 is bit 30 of word 1.
    const uint32_t bit = 1u << (31 - n % 32);
    if (grant)
        words[n / 32] |= bit;
    else
        words[n / 32] &= ~bit;
}

QString CUser::FormatRight(const uint32_t* words)
{
    if (!words)
        return QString(kRightDigits, u'0');
    // The digits add up to 8 + 8 + 4 = 20. The upper case is required, since arg writes lower case
    // letters and DigitValue counts those as 0.
    return QStringLiteral("%1%2%3")
        .arg(words[0], 8, 16, QChar(u'0'))
        .arg(words[1], 8, 16, QChar(u'0'))
        .arg(words[2] >> 16, 4, 16, QChar(u'0'))
        .toUpper();
}

QString CUser::HashPassword(const QString& password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return UnusableCredential();
    QByteArray key;
    if (!DeriveKey(password.toUtf8(), salt, kIterations, kPasswordKeyBytes, key))
        return UnusableCredential();
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(kSaltedScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

QString CUser::UnusableCredential()
{
    // A salted form that the salted check refuses (no iterations, salt or key) and that is not
    // the legacy hex form either; an empty text would match an empty password under that rule.
    return QStringLiteral("$%1$0$$").arg(kSaltedScheme);
}

int CUser::CheckPassword(const QString& password, const QString& stored, const QString& userName)
{
    if (stored.startsWith(u'$'))
        return CheckSalted(password, stored);
    return CheckLegacy(password, stored, userName);
}

void CUser::PasswordEncode(QString& text, const QString& key)
{
    // The key is used in upper case and repeated over the text, so the case of the user name does
    // not matter; the case of the password does.
    const QString upperKey = key.toUpper();
    QString out;
    out.reserve(text.size() * 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t k = upperKey.isEmpty() ? 0 : upperKey[i % upperKey.size()].unicode();
        // 'A' (0041) with key "b" (upper case 0042) gives FFBE ^ 0042 = FFFC, written as "CFFF".
        const auto v = char16_t(~text[i].unicode() ^ k);
        for (int shift = 0; shift < 16; shift += 4)  // least significant nibble first
            out += HexDigit((v >> shift) & 0xF);
    }
    text = out;
}

void CUser::PasswordDecode(QString& text, const QString& key)
{
    const QString upperKey = key.toUpper();
    QString out;
    out.reserve(text.size() / 4);
    // A trailing group of fewer than four digits is dropped.
    for (qsizetype group = 0; group + 4 <= text.size(); group += 4) {
        char16_t v = 0;
        for (int d = 0; d < 4; ++d)
            v |= char16_t(DigitValue(text[group + d]) << (4 * d));
        const qsizetype i = group / 4;
        const char16_t k = upperKey.isEmpty() ? 0 : upperKey[i % upperKey.size()].unicode();
        // Undoes PasswordEncode: "CFFF" is read as FFFC, and with key 0042 the result is 0041, 'A'
        // again.
        out += QChar(char16_t(~(k ^ v)));
    }
    text = out;
}
