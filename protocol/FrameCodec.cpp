/*
 * Builds request frames in a caller's buffer and checks or parses two kinds of input, dates and
 * MAC texts. Both builders work out the length first, refuse what does not fit before writing a
 * byte, then lay down start, header, command, data, sum and end. The sums cover the command and
 * data only.
 */
#include "protocol/FrameCodec.h"

#include "protocol/ErrorCodes.h"

namespace pellogen {

uint8_t Sum8(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    // Only the low byte is kept: 0xF0 + 0x20 is 0x110 and gives 0x10.
    return static_cast<uint8_t>(sum);
}

uint16_t Sum16(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint16_t>(sum);
}

int BuildShortFrame(std::span<uint8_t> out, int busAddress, bool wantsData, uint8_t command,
                    std::span<const uint8_t> data)
{
    // At most 253 data bytes fit, as LEN is one byte. With address 5, data wanted and two data
    // bytes, LEN is 4, byte 2 is 11, the sum of bytes 4 to 6 lands in byte 7 and the frame has 10
    // bytes.
    const size_t len = 1 + data.size() + 1;
    if (busAddress < 0 || busAddress > kMaxBusAddress || len > 0xFF || len + 6 > out.size())
        return kErrInvalidArgument;
    uint8_t* p = out.data();
    p[0] = kRequestStart0;
    p[1] = kRequestStart1;
    p[2] = static_cast<uint8_t>(busAddress * 2 + (wantsData ? 1 : 0));
    p[3] = static_cast<uint8_t>(len);
    p[4] = command;
    for (size_t i = 0; i < data.size(); ++i)
        p[5 + i] = data[i];
    p[len + 3] = Sum8({p + 4, len - 1});
    p[len + 4] = kFrameEnd0;
    p[len + 5] = kFrameEnd1;
    return static_cast<int>(len + 6);
}

int BuildLongFrame(std::span<uint8_t> out, bool wantsData, uint8_t command, std::span<const uint8_t> data)
{
    const size_t len = 1 + data.size() + 2;
    if (len > kMaxLongLength || len + 6 > out.size())
        return kErrInvalidArgument;
    uint8_t* p = out.data();
    p[0] = kRequestStart0;
    p[1] = kRequestStart1;
    // A length of 300 gives high part 1 and low byte 44. The 15-bit limit keeps the doubled high
    // part plus the flag within one byte, at most 255.
    p[2] = static_cast<uint8_t>((len >> 8) * 2 + (wantsData ? 1 : 0));
    p[3] = static_cast<uint8_t>(len & 0xFF);
    p[4] = command;
    for (size_t i = 0; i < data.size(); ++i)
        p[5 + i] = data[i];
    const uint16_t sum = Sum16({p + 4, len - 2});
    p[len + 2] = static_cast<uint8_t>(sum & 0xFF);
    p[len + 3] = static_cast<uint8_t>(sum >> 8);
    p[len + 4] = kFrameEnd0;
    p[len + 5] = kFrameEnd1;
    return static_cast<int>(len + 6);
}

int IsValidSystemTime(const SystemTime& t)
{
    if (t.year <= 1601 || t.month < 1 || t.month > 12 || t.day < 1)
        return 0;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // So 29 February exists in 2000 and 2024 but not in 1900.
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    const int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    if (t.day > days || t.hour > 23 || t.minute > 59 || t.second > 59)
        return 0;
    return 1;
}

int ParseMacText(const char16_t* text, uint8_t mac[6])
{
    constexpr int kMacTextLength = 17;
    if (!text || !mac)
        return 0;
    int length = 0;
    // Stops at the 18th character, so an overlong text is not read any further.
    while (length <= kMacTextLength && text[length])
        ++length;
    if (length != kMacTextLength)
        return 0;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    // Gathered here first, so that `mac` stays untouched when a later group is bad.
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i) {
        const char16_t* group = text + i * 3;
        int high = digit(group[0]);
        int low = digit(group[1]);
        char16_t after = group[2];
        if (high < 0 || low < 0 || (i < 5 ? after != u' ' : after != 0))
            return 0;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    for (int i = 0; i < 6; ++i)
        mac[i] = bytes[i];
    return 1;
}

}  // namespace pellogen
