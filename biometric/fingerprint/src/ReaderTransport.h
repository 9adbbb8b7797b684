#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kr9100 {

enum class DataDirection { None, ToReader, FromReader };

using Cdb = std::array<uint8_t, 10>;

// One opened device that takes SCSI pass-through requests.
class ReaderChannel {
public:
    virtual ~ReaderChannel() = default;
    // Sends one request with its data phase; false when the request itself failed.
    virtual bool Request(const Cdb& cdb, DataDirection direction, uint8_t* data, uint32_t length) = 0;
};

// Where readers may be found: the Linux SCSI generic devices, or a fake in tests.
class ReaderBus {
public:
    virtual ~ReaderBus() = default;
    // Device paths worth probing, in the order they should be tried.
    virtual std::vector<std::string> Candidates() = 0;
    // Opens a device for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<ReaderChannel> Open(const std::string& path) = 0;
};

} // namespace kr9100
