/*
 * Converts text between UTF-16 and the current legacy code page through iconv. Each conversion
 * opens its own descriptor with a copy of the page name taken under a lock, so a change of page
 * affects later conversions only. The whole text is converted first and then measured or copied,
 * so a failed conversion leaves the caller's buffer untouched. Towards the code page an
 * unconvertible character becomes '?'; from it, invalid bytes make the call fail.
 */
#include "core/CodePage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <string>

namespace {

constexpr int kErrConvert = -51;
const QByteArray kDefaultCodePage = QByteArrayLiteral("CP936");

std::mutex g_codePageLock;
QByteArray g_codePage = kDefaultCodePage;

// Owns one iconv descriptor; copying is off because two owners would close it twice.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // One iconv step through a small buffer; what it produced is appended to out. iconv's
    // result, with errno as iconv left it. A null in flushes the shift state.
    size_t Convert(char** in, size_t* inLeft, std::string& out)
    {
        char chunk[256];
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t rc = iconv(m_cd, in, inLeft, &outPtr, &outLeft);
        // append may allocate and change errno, and the callers choose their next step by it.
        const int error = errno;
        out.append(chunk, size_t(outPtr - chunk));
        errno = error;
        return rc;
    }

private:
    iconv_t m_cd;
};

// A high surrogate must be followed at once by a low one: D83D DE00 passes as a pair, either unit
// alone is broken.
bool HasBrokenSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return true;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

// Writes the low byte first on any host, to match the "UTF-16LE" given to iconv: U+4E2D becomes 2D
// 4E.
QByteArray Utf16LeBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// Converts everything; unconvertible characters become '?'. False on any other failure.
bool ToCodePage(const QString& text, std::string& out)
{
    Converter cd(MbcsCodePage().constData(), "UTF-16LE");
    if (!cd.ok())
        return false;
    QByteArray in = Utf16LeBytes(text);
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    while (inLeft > 0) {
        if (cd.Convert(&inPtr, &inLeft, out) != size_t(-1))
            continue;
        // The chunk was full; its content is already in out and inPtr has moved on, so the loop
        // just continues.
        if (errno == E2BIG)
            continue;
        if (errno != EILSEQ || inLeft < 2)
            return false;
        const auto unit = char16_t(uint8_t(inPtr[0]) | uint8_t(inPtr[1]) << 8);
        // A surrogate pair is one character of four bytes, so it gives one '?' and not two.
        const size_t skip = QChar::isHighSurrogate(unit) && inLeft >= 4 ? 4 : 2;
        out.push_back('?');
        inPtr += skip;
        inLeft -= skip;
    }
    // A code page with shift states may need closing bytes to return to its initial state.
    return cd.Convert(nullptr, nullptr, out) != size_t(-1);
}

bool FromCodePage(const char* text, std::u16string& out)
{
    Converter cd("UTF-16LE", MbcsCodePage().constData());
    if (!cd.ok())
        return false;
    std::string in(text ? text : "");
    char* inPtr = in.data();
    size_t inLeft = in.size();
    std::string bytes;
    while (inLeft > 0) {
        // A full chunk is the only error that lets the loop go on; an undefined or cut-off byte
        // sequence ends the conversion.
        if (cd.Convert(&inPtr, &inLeft, bytes) == size_t(-1) && errno != E2BIG)
            return false;
    }
    out.clear();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return true;
}

// The text with its terminator into a caller's buffer of `size` characters: without a buffer,
// the size needed; too small a buffer is an error.
template <class Char>
int CopyTerminated(const std::basic_string<Char>& text, Char* buffer, int size)
{
    // Counted in units of Char, not bytes: "abc" needs 4 in either direction.
    const auto needed = qsizetype(text.size()) + 1;
    if (!buffer)
        return int(needed);
    if (size < needed)
        return kErrConvert;
    std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
    buffer[text.size()] = Char(0);
    return 0;
}

} // namespace

void SetMbcsCodePage(const QByteArray& iconvName)
{
    std::lock_guard lock(g_codePageLock);
    g_codePage = iconvName.isEmpty() ? kDefaultCodePage : iconvName;
}

QByteArray MbcsCodePage()
{
    std::lock_guard lock(g_codePageLock);
    return g_codePage;
}

int UnicodeToMBCS(char* buffer, int size, const QString& text)
{
    // The result is null-terminated, so text after an embedded null could not be seen and is
    // dropped first.
    const qsizetype end = text.indexOf(QChar(0));
    const QString body = end < 0 ? text : text.left(end);
    std::string converted;
    // Broken surrogates are looked for first because ToCodePage could turn one into '?' instead of
    // failing.
    if (HasBrokenSurrogate(body) || !ToCodePage(body, converted))
        return kErrConvert;
    return CopyTerminated(converted, buffer, size);
}

int MBCSToUnicode(char16_t* buffer, int size, const char* text)
{
    std::u16string converted;
    if (!FromCodePage(text, converted))
        return kErrConvert;
    return CopyTerminated(converted, buffer, size);
}
