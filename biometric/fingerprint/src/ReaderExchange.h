#pragma once

#include "ReaderTransport.h"

#include <cstdint>
#include <memory>

namespace kr9100 {

// Results of Exchange besides the reader's own error byte.
constexpr int kExchangeOk = 0;
constexpr int kExchangeNoReader = 3;
constexpr int kExchangeRequestFailed = 8;

// Reader commands.
constexpr uint8_t kCmdReaderInfo = 0x60;
constexpr uint8_t kCmdAdjustSensor = 0x61;
constexpr uint8_t kCmdFullImagePart = 0x0E;
constexpr uint8_t kCmdHalfImagePart = 0x0F;
constexpr uint8_t kCmdFingerImagePart = 0x11;
constexpr uint8_t kCmdFirstAlgorithmBlock = 0x03;
constexpr uint8_t kCmdAlgorithmBlock = 0x01;

// The words 0 and 2 a KR9100 reports in its information block.
constexpr uint32_t kProductId1 = 0x4B523931; // "KR91"
constexpr uint32_t kProductId2 = 0x00009100;

struct ReaderInfo {
    static constexpr int kWords = 16;
    uint32_t words[kWords] = {};

    uint32_t ProductId1() const { return words[0]; }
    uint32_t ProductId2() const { return words[2]; }
    uint32_t Information() const { return words[4]; }
    uint32_t SensorWidth() const { return words[6]; }
    uint32_t SensorHeight() const { return words[7]; }
    uint32_t FingerWidth() const { return words[8]; }
    uint32_t FingerHeight() const { return words[9]; }
    uint32_t SearchCapacity() const { return words[10]; }
    bool IsKr9100() const { return ProductId1() == kProductId1 && ProductId2() == kProductId2; }

    static ReaderInfo FromBytes(const uint8_t* bytes);
};

// Command, status and data phase of one reader command. length: in, the room in buffer;
// out, the reply length the reader announced. Returns 0, kExchangeNoReader,
// kExchangeRequestFailed or the reader's non-zero error byte.
int Exchange(ReaderChannel* reader, uint8_t command, uint8_t parameter, uint8_t* buffer, uint32_t& length);

// Reads the information block; 0 or an Exchange result (also when the reply is short).
int ReadReaderInfo(ReaderChannel* reader, ReaderInfo& info);

// Walks the bus and returns the first device that identifies itself as a KR9100. Each path it
// tries to open, and each that fails to open, is written on standard output.
std::unique_ptr<ReaderChannel> FindReader(ReaderBus& bus);

} // namespace kr9100
