/*
 * Runs vendor commands on a ReaderChannel as a command request, a status request and, when there
 * is a reply and room for it, a data request. ReadReaderInfo uses one such exchange to fetch the
 * information block, and FindReader uses that block to choose among the bus's candidates. The
 * status and data requests do not repeat the command code, so the requests of one exchange must
 * not be mixed with those of another.
 */
#include "ReaderExchange.h"

#include <cstdio>

namespace kr9100 {
namespace {

constexpr uint8_t kVendorCdb = 0xEF;
constexpr uint8_t kPhaseCommand = 0x01;
constexpr uint8_t kPhaseStatus = 0x02;
constexpr uint8_t kPhaseData = 0x03;
constexpr uint32_t kStatusSize = 4;
constexpr size_t kMaxKeptPaths = 26;
constexpr size_t kMaxPathLength = 259;

Cdb PhaseCdb(uint8_t phase, uint8_t command = 0, uint8_t parameter = 0)
{
    return Cdb{kVendorCdb, phase, command, parameter, 0, 0, 0, 0, 0, 0};
}

} // namespace

ReaderInfo ReaderInfo::FromBytes(const uint8_t* bytes)
{
    ReaderInfo info;
    for (int i = 0; i < kWords; ++i) {
        const uint8_t* w = bytes + i * 4;
        info.words[i] = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
    }
    return info;
}

int Exchange(ReaderChannel* reader, uint8_t command, uint8_t parameter, uint8_t* buffer, uint32_t& length)
{
    const uint32_t room = buffer ? length : 0;
    length = 0;
    if (!reader)
        return kExchangeNoReader;
    // Every command this driver sends carries no data of its own (length bytes 0).
    if (!reader->Request(PhaseCdb(kPhaseCommand, command, parameter), DataDirection::None, nullptr, 0))
        return kExchangeRequestFailed;
    uint8_t status[kStatusSize] = {};
    if (!reader->Request(PhaseCdb(kPhaseStatus), DataDirection::FromReader, status, kStatusSize))
        return kExchangeRequestFailed;
    if (status[1] != 0)
        return status[1];
    // The length is little-endian in bytes 2 and 3: 0x00, 0xF0 gives 61440. At most 65535 can be
    // announced.
    const uint32_t replyLength = uint32_t(status[2]) | uint32_t(status[3]) << 8;
    if (replyLength != 0 && buffer && room != 0) {
        const uint32_t take = replyLength < room ? replyLength : room;
        if (!reader->Request(PhaseCdb(kPhaseData), DataDirection::FromReader, buffer, take))
            return kExchangeRequestFailed;
    }
    // Reports the announced length, not the copied one: a 20000-byte reply to a 17344-byte buffer
    // copies 17344 bytes and returns 20000. On every failure length stays 0.
    length = replyLength;
    return kExchangeOk;
}

int ReadReaderInfo(ReaderChannel* reader, ReaderInfo& info)
{
    uint8_t bytes[ReaderInfo::kWords * 4] = {};
    uint32_t length = sizeof bytes;
    const int result = Exchange(reader, kCmdReaderInfo, 0, bytes, length);
    if (result != kExchangeOk)
        return result;
    info = ReaderInfo::FromBytes(bytes);
    return kExchangeOk;
}

std::unique_ptr<ReaderChannel> FindReader(ReaderBus& bus)
{
    std::vector<std::string> openable;
    for (const std::string& path : bus.Candidates()) {
        std::printf("Attempting to open %s\n", path.c_str());
        // The channel closes again within this statement. This pass only learns which paths open;
        // the first command goes out in the second pass, which must open the path anew.
        const bool opened = bus.Open(path) != nullptr;
        if (!opened)
            std::printf("FAILED to open %s\n", path.c_str());
        // Each line is out at once, also when standard output is a pipe or a file.
        std::fflush(stdout);
        if (!opened)
            continue;
        if (openable.size() < kMaxKeptPaths && path.size() <= kMaxPathLength)
            openable.push_back(path);
    }
    for (const std::string& path : openable) {
        std::unique_ptr<ReaderChannel> channel = bus.Open(path);
        ReaderInfo info;
        if (channel && ReadReaderInfo(channel.get(), info) == kExchangeOk && info.IsKr9100())
            return channel;
    }
    return nullptr;
}

} // namespace kr9100
