#pragma once

#include "ReaderExchange.h"
#include "ReaderTransport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kr9100::testing {

// A device that speaks the three-phase vendor exchange. Replies come from a table of
// (command, parameter) -> bytes; commands may be made to fail or to report an error byte.
class FakeDevice {
public:
    bool present = true;                // false: every request fails, as after unplugging
    bool answersVendorCommands = true;  // false: an ordinary disk that rejects the command
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> replies;
    std::map<uint8_t, uint8_t> errorBytes; // command -> error byte in the status phase
    int failPhase = 0;                     // 1..3: fail that phase of every exchange
    std::vector<std::pair<Cdb, uint32_t>> log; // every request with its data length

    void SetReply(uint8_t command, uint8_t parameter, std::vector<uint8_t> bytes)
    {
        replies[{command, parameter}] = std::move(bytes);
    }

    void SetInfo(const ReaderInfo& info)
    {
        std::vector<uint8_t> bytes(ReaderInfo::kWords * 4);
        for (int i = 0; i < ReaderInfo::kWords; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = uint8_t(info.words[i] >> (8 * b));
        SetReply(kCmdReaderInfo, 0, bytes);
    }

    bool Request(const Cdb& cdb, DataDirection direction, uint8_t* data, uint32_t length)
    {
        log.emplace_back(cdb, length);
        if (!present || !answersVendorCommands || cdb[0] != 0xEF || failPhase == cdb[1])
            return false;
        switch (cdb[1]) {
        case 1:
            pending_ = {cdb[2], cdb[3]};
            return direction == DataDirection::None && length == 0;
        case 2: {
            if (direction != DataDirection::FromReader || length != 4)
                return false;
            const auto error = errorBytes.find(pending_.first);
            const auto reply = replies.find(pending_);
            const uint32_t size = reply == replies.end() ? 0 : uint32_t(reply->second.size());
            const uint8_t status[4] = {0, error == errorBytes.end() ? uint8_t(0) : error->second, uint8_t(size),
                                       uint8_t(size >> 8)};
            std::memcpy(data, status, 4);
            return true;
        }
        case 3: {
            const auto reply = replies.find(pending_);
            if (direction != DataDirection::FromReader || reply == replies.end() || length > reply->second.size())
                return false;
            std::memcpy(data, reply->second.data(), length);
            return true;
        }
        default:
            return false;
        }
    }

    int DataPhases() const
    {
        return int(std::count_if(log.begin(), log.end(), [](const auto& entry) { return entry.first[1] == 3; }));
    }

private:
    std::pair<uint8_t, uint8_t> pending_{};
};

class FakeChannel : public ReaderChannel {
public:
    explicit FakeChannel(std::shared_ptr<FakeDevice> device) : device_(std::move(device)) {}
    bool Request(const Cdb& cdb, DataDirection direction, uint8_t* data, uint32_t length) override
    {
        return device_->Request(cdb, direction, data, length);
    }

private:
    std::shared_ptr<FakeDevice> device_;
};

class FakeBus : public ReaderBus {
public:
    struct Slot {
        std::string path;
        std::shared_ptr<FakeDevice> device; // null: the path cannot be opened
    };
    std::vector<Slot> slots;
    std::vector<std::string> opened;

    std::vector<std::string> Candidates() override
    {
        std::vector<std::string> paths;
        for (const Slot& slot : slots)
            paths.push_back(slot.path);
        return paths;
    }

    std::unique_ptr<ReaderChannel> Open(const std::string& path) override
    {
        opened.push_back(path);
        for (const Slot& slot : slots)
            if (slot.path == path && slot.device)
                return std::make_unique<FakeChannel>(slot.device);
        return nullptr;
    }
};

// The information block of a working reader: 320 x 480 sensor, 256 x 288 finger image.
inline ReaderInfo ReaderInfoOfKr9100(uint32_t searchCapacity = 1000)
{
    ReaderInfo info;
    info.words[0] = kProductId1;
    info.words[2] = kProductId2;
    info.words[4] = 0x01020304;
    info.words[6] = 320;
    info.words[7] = 480;
    info.words[8] = 256;
    info.words[9] = 288;
    info.words[10] = searchCapacity;
    return info;
}

} // namespace kr9100::testing
