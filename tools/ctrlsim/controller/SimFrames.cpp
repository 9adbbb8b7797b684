/*
 * Cuts request frames out of a byte stream and builds requests and answers as bytes. ParseRequest
 * fills a SimRequest, whose raw copy EncodeAck later needs to echo parts of the request. Short and
 * long frames differ in header and in sum width, so the longFrame choice must agree across these
 * functions.
 */
#include "tools/ctrlsim/controller/SimFrames.h"

namespace ctrlsim {
namespace {

unsigned SumOf(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return sum;
}

}  // namespace

ParseResult ParseRequest(std::span<const uint8_t> s, const CommandTable& table, SimRequest& out)
{
    if (s.empty())
        return {ParseStatus::Incomplete, 0};
    // Scanning from index 1 takes at least one byte off: 53 00 53 0D consumes two. A lone 0x53
    // passes on and waits for more.
    if (s[0] != 0x53 || (s.size() >= 2 && s[1] != 0x0D)) {
        size_t next = 1;
        while (next < s.size() && s[next] != 0x53)
            ++next;
        return {ParseStatus::Garbage, next};
    }
    if (s.size() < 5)
        return {ParseStatus::Incomplete, 0};
    const CommandSpec* spec = table.Find(s[4]);
    const bool isLong = spec && spec->longFrame;
    // The low bit of s[2] is the wantsData flag, so a long length has 15 bits: 03 10 gives 272.
    const size_t length = isLong ? (size_t(s[2] >> 1) << 8 | s[3]) : s[3];
    const size_t size = length + 6;
    // A frame needs its command and sum; anything less would wrap the data size computed below.
    if (length < (isLong ? 3u : 2u))
        return {ParseStatus::Garbage, 1};
    if (s.size() < size)
        return {ParseStatus::Incomplete, 0};
    // Only one byte is dropped, since a real frame may start inside the supposed one.
    if (s[size - 2] != 0x45 || s[size - 1] != 0x0D)
        return {ParseStatus::Garbage, 1};

    const size_t sumBytes = isLong ? 2 : 1;
    const unsigned sum = SumOf(s.subspan(4, length - sumBytes));
    const bool sumOk = isLong ? unsigned(s[length + 2] | (s[length + 3] << 8)) == (sum & 0xFFFF) : s[length + 3] == (sum & 0xFF);
    if (!sumOk)
        return {ParseStatus::BadSum, size};

    out.longFrame = isLong;
    out.address = isLong ? -1 : s[2] >> 1;
    out.wantsData = s[2] & 1;
    out.command = s[4];
    out.data.assign(s.begin() + 5, s.begin() + 5 + (length - 1 - sumBytes));
    out.raw.assign(s.begin(), s.begin() + size);
    return {ParseStatus::Frame, size};
}

// Short, address 1, command 0xB0, no data: 53 0D 02 02 B0 B0 45 0D.
std::vector<uint8_t> EncodeRequest(bool longFrame, int address, bool wantsData, uint8_t command,
                                   std::span<const uint8_t> data)
{
    const size_t length = 1 + data.size() + (longFrame ? 2 : 1);
    std::vector<uint8_t> f = {0x53, 0x0D};
    if (longFrame) {
        f.push_back(static_cast<uint8_t>((length >> 8) * 2 + (wantsData ? 1 : 0)));
        f.push_back(static_cast<uint8_t>(length & 0xFF));
    } else {
        f.push_back(static_cast<uint8_t>(address * 2 + (wantsData ? 1 : 0)));
        f.push_back(static_cast<uint8_t>(length));
    }
    f.push_back(command);
    f.insert(f.end(), data.begin(), data.end());
    const unsigned sum = SumOf(std::span(f).subspan(4));
    f.push_back(static_cast<uint8_t>(sum));
    if (longFrame)
        f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(0x45);
    f.push_back(0x0D);
    return f;
}

// Needs raw as ParseRequest leaves it, because the sum is found through the length stored there.
std::vector<uint8_t> EncodeAck(const SimRequest& request, uint8_t status)
{
    const auto& r = request.raw;
    std::vector<uint8_t> a = {0xA6, 0xF0, r[2]};
    if (request.longFrame) {
        const size_t length = size_t(r[2] >> 1) << 8 | r[3];
        a.push_back(r[length + 2]);
        a.push_back(r[length + 3]);
    } else {
        a.push_back(r[r[3] + 3]);
    }
    a.push_back(status);
    a.push_back(0x45);
    a.push_back(0x0D);
    return a;
}

// The length counts the sum, so a short payload may have at most 254 bytes. Long lengths go low
// byte first, unlike in requests.
std::vector<uint8_t> EncodeDataReply(bool longFrame, std::span<const uint8_t> payload)
{
    std::vector<uint8_t> d = {0xA6, 0xF0};
    const unsigned sum = SumOf(payload);
    if (longFrame) {
        const size_t length = payload.size() + 2;
        d.push_back(static_cast<uint8_t>(length & 0xFF));
        d.push_back(static_cast<uint8_t>(length >> 8));
        d.insert(d.end(), payload.begin(), payload.end());
        d.push_back(static_cast<uint8_t>(sum));
        d.push_back(static_cast<uint8_t>(sum >> 8));
    } else {
        d.push_back(static_cast<uint8_t>(payload.size() + 1));
        d.insert(d.end(), payload.begin(), payload.end());
        d.push_back(static_cast<uint8_t>(sum));
    }
    d.push_back(0x45);
    d.push_back(0x0D);
    return d;
}

// Counted from the end, past two closing bytes and the sum.
size_t SumIndexOf(const std::vector<uint8_t>& answer, bool isAck, bool longFrame)
{
    if (isAck)
        return 3;
    return answer.size() - (longFrame ? 4 : 3);
}

}  // namespace ctrlsim
