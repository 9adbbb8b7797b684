#pragma once

// The controller's side of the wire: reading requests from a byte stream and writing answers.
// Written apart from the protocol library on purpose, so that each checks the other.

#include "tools/ctrlsim/controller/SimModel.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ctrlsim {

enum class ParseStatus {
    Incomplete,  // wait for more bytes
    Frame,       // a whole frame; `out` holds it
    BadSum,      // a whole frame with a wrong sum: ignored
    Garbage,     // bytes that start no frame: skipped
};

struct ParseResult {
    ParseStatus status;
    size_t consumed;   // bytes to take off the stream
};

// Reads the first request of the stream. Whether a frame is long is known from its command byte
// in the table (long frames carry their length where short frames carry the address).
ParseResult ParseRequest(std::span<const uint8_t> stream, const CommandTable& table, SimRequest& out);

std::vector<uint8_t> EncodeRequest(bool longFrame, int address, bool wantsData, uint8_t command,
                                   std::span<const uint8_t> data);
std::vector<uint8_t> EncodeAck(const SimRequest& request, uint8_t status);
std::vector<uint8_t> EncodeDataReply(bool longFrame, std::span<const uint8_t> payload);

// Where the (low) sum byte of an encoded answer stands.
size_t SumIndexOf(const std::vector<uint8_t>& answer, bool isAck, bool longFrame);

}  // namespace ctrlsim
