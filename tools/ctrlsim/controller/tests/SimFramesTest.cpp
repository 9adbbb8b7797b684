/*
 * Checks the wire format in both directions: byte streams are parsed into requests, and answers
 * are built from parsed requests or plain data. Expected bytes are written out by hand, so an
 * error made alike in encoder and parser still shows. The command table is part of parsing,
 * because it tells which commands use the long form.
 */
#include "SimTestSupport.h"

#include "tools/ctrlsim/controller/SimFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace ctrlsim {
namespace {

using test::Bytes;
using test::Hex;

CommandTable Table()
{
    CommandTable t;
    AddBasicCommands(t);
    return t;
}

TEST(SimFrames, ParsesRequestsFromAStream)
{
    struct Case {
        const char* name;
        Bytes stream;
        ParseStatus status;
        size_t consumed;
        int address;
        bool wantsData;
        uint8_t command;
        Bytes data;
    };
    // A short frame's third byte is twice the address, plus 1 for a read: 0x03 is a read at
    // address 1, 0x0A a write at address 5. A long frame has no address, hence -1. The short sum
    // keeps one byte (C1 + 34 + 12 = 0x107, sent as 07); the long one keeps two, low first (0x138,
    // sent as 38 01).
    const Case cases[] = {
        {"short read", {0x53, 0x0D, 0x03, 0x02, 0xD1, 0xD1, 0x45, 0x0D, 0x53}, ParseStatus::Frame, 8, 1, true, 0xD1, {}},
        {"short write", {0x53, 0x0D, 0x0A, 0x04, 0xC1, 0x34, 0x12, 0x07, 0x45, 0x0D}, ParseStatus::Frame, 10, 5, false, 0xC1, {0x34, 0x12}},
        {"long write (known by its command)", {0x53, 0x0D, 0x00, 0x06, 0xEE, 0x34, 0x12, 0x04, 0x38, 0x01, 0x45, 0x0D},
         ParseStatus::Frame, 12, -1, false, 0xEE, {0x34, 0x12, 0x04}},
        {"bad sum", {0x53, 0x0D, 0x03, 0x02, 0xD1, 0xD2, 0x45, 0x0D}, ParseStatus::BadSum, 8, 0, false, 0, {}},
        {"bad long sum", {0x53, 0x0D, 0x00, 0x06, 0xEE, 0x34, 0x12, 0x04, 0x38, 0x02, 0x45, 0x0D}, ParseStatus::BadSum, 12, 0, false, 0, {}},
        {"noise up to the next S", {0x11, 0x22, 0x53, 0x0D}, ParseStatus::Garbage, 2, 0, false, 0, {}},
        {"S not followed by 0D", {0x53, 0x53, 0x0D}, ParseStatus::Garbage, 1, 0, false, 0, {}},
        {"wrong trailer", {0x53, 0x0D, 0x03, 0x02, 0xD1, 0xD1, 0x45, 0x0E}, ParseStatus::Garbage, 1, 0, false, 0, {}},
        {"not all there yet", {0x53, 0x0D, 0x03, 0x02, 0xD1, 0xD1, 0x45}, ParseStatus::Incomplete, 0, 0, false, 0, {}},
    };
    const CommandTable table = Table();
    for (const auto& c : cases) {
        SimRequest r;
        ParseResult p = ParseRequest(c.stream, table, r);
        EXPECT_EQ(p.status, c.status) << c.name;
        // The caller drops this many bytes before parsing again. A bad sum discards the whole
        // frame, a wrong trailer only the S, so a frame starting inside those bytes can still be
        // found; an incomplete one takes nothing.
        EXPECT_EQ(p.consumed, c.consumed) << c.name;
        // Without a frame the request's fields have no meaning, and the case's values for them are
        // fillers.
        if (c.status != ParseStatus::Frame)
            continue;
        EXPECT_EQ(r.address, c.address) << c.name;
        EXPECT_EQ(r.wantsData, c.wantsData) << c.name;
        EXPECT_EQ(r.command, c.command) << c.name;
        EXPECT_EQ(Hex(r.data), Hex(c.data)) << c.name;
        EXPECT_EQ(Hex(r.raw), Hex(Bytes(c.stream.begin(), c.stream.begin() + c.consumed))) << c.name;
    }
}

TEST(SimFrames, EncodesAnswers)
{
    const CommandTable table = Table();
    SimRequest shortWrite, longWrite;
    // Acknowledgements are built from a parsed request: the short form repeats its command, the
    // long form its two sum bytes.
    ParseRequest(EncodeRequest(false, 1, false, 0xBE, Bytes{0x00, 0x00}), table, shortWrite);
    ParseRequest(EncodeRequest(true, 0, false, 0xEE, Bytes{0x34, 0x12, 0x04}), table, longWrite);
    struct Case {
        const char* name;
        Bytes answer;
        Bytes expected;
    };
    // The data adds up to 0x102. The short reply sends 02 and a length of 4, three data bytes and
    // the sum; the long one sends 02 01 and a length of 5, itself in two bytes, low first.
    const Case cases[] = {
        {"short ack", EncodeAck(shortWrite, 5), {0xA6, 0xF0, 0x02, 0xBE, 0x05, 0x45, 0x0D}},
        {"long ack echoes both sum bytes", EncodeAck(longWrite, 0), {0xA6, 0xF0, 0x00, 0x38, 0x01, 0x00, 0x45, 0x0D}},
        {"short data reply", EncodeDataReply(false, Bytes{0x01, 0x02, 0xFF}), {0xA6, 0xF0, 0x04, 0x01, 0x02, 0xFF, 0x02, 0x45, 0x0D}},
        {"long data reply", EncodeDataReply(true, Bytes{0x01, 0x02, 0xFF}),
         {0xA6, 0xF0, 0x05, 0x00, 0x01, 0x02, 0xFF, 0x02, 0x01, 0x45, 0x0D}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.answer), Hex(c.expected)) << c.name;
}

}  // namespace
}  // namespace ctrlsim
