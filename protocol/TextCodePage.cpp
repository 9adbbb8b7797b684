/*
 * Turns UTF-16 text into bytes of a process-wide code page through iconv. SetTextCodePage stores a
 * name only after iconv has accepted it; EncodeInTextCodePage copies that name once per call, so a
 * change made meanwhile affects later calls only. Text is converted character by character, which
 * lets a single failure become a question mark without losing the rest.
 */
#include "protocol/TextCodePage.h"

#include "protocol/ErrorCodes.h"

#include <iconv.h>

#include <mutex>
#include <string>

namespace pellogen {
namespace {

std::mutex g_codePageLock;
std::string g_codePage = kDefaultTextCodePage;

std::string CurrentCodePage()
{
    std::lock_guard lock(g_codePageLock);
    return g_codePage;
}

constexpr uint8_t kUnknownCharacter = '?';
// The longest character of a legacy code page.
constexpr int kMaxCharacterBytes = 8;

class Converter {
public:
    // Naming the byte order means no byte order mark is expected, and it matches the
    // low-byte-first layout built in Character.
    explicit Converter(const std::string& codePage) : cd_(iconv_open(codePage.c_str(), "UTF-16LE")) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One character (one or two UTF-16 units) into `out`; its byte count, or 0 when the code page
    // cannot show it.
    int Character(const char16_t* units, int count, uint8_t (&out)[kMaxCharacterBytes])
    {
        // Without a converter only ASCII passes: 0x41 is kept, 0xE9 yields 0.
        if (!ok()) {
            out[0] = static_cast<uint8_t>(units[0]);
            return count == 1 && units[0] < 0x80 ? 1 : 0;
        }
        char in[4];
        for (int i = 0; i < count; ++i) {
            in[2 * i] = static_cast<char>(units[i] & 0xFF);
            in[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        char* inPtr = in;
        size_t inLeft = size_t(count) * 2;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        const size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        // In a code page with shift states this writes the return to the initial state, so each
        // character's bytes stand alone. The next call resets the descriptor even after an error.
        const bool flushed = iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (rc == size_t(-1) || inLeft != 0 || !flushed)
            return 0;
        return static_cast<int>(sizeof out - outLeft);
    }

private:
    iconv_t cd_;
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

int SetTextCodePage(const char* iconvName)
{
    const std::string name = iconvName && *iconvName ? iconvName : kDefaultTextCodePage;
    // A refused name leaves the current page in place.
    if (!Converter(name).ok())
        return kErrInvalidArgument;
    std::lock_guard lock(g_codePageLock);
    g_codePage = name;
    return kOk;
}

int EncodeInTextCodePage(const char16_t* text, uint8_t* out, int limit)
{
    Converter converter(CurrentCodePage());
    int n = 0;
    for (int i = 0; text && text[i];) {
        // Reading one unit ahead stays within the text: text[i] is not the terminator, so text[i +
        // 1] is at worst the terminator. D83D DE00 is taken as one character, a lone D83D as
        // broken.
        const bool pair = IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
        const bool broken = !pair && (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]));
        const int units = pair ? 2 : 1;
        uint8_t bytes[kMaxCharacterBytes];
        int size = broken ? 0 : converter.Character(text + i, units, bytes);
        if (size == 0) {
            bytes[0] = kUnknownCharacter;
            size = 1;
        }
        // Characters are not split: with a limit of 3, two double-byte characters give 2 bytes. No
        // terminator is added.
        if (n + size > limit)
            break;
        for (int k = 0; k < size; ++k)
            out[n++] = bytes[k];
        i += units;
    }
    return n;
}

}  // namespace pellogen
