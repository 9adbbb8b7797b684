// Collecting answers from a stream that holds noise, stale bytes and split replies, and the retry
// rule of exchanges, on a scripted channel.
#include "protocol/FrameCodec.h"

#include "TestSupport.h"

namespace pellogen::test {
namespace {

using Piece = ScriptedChannel::Piece;
// As a scripted read this piece brings no bytes. Cases whose answer never comes end with it, and
// the receive then has to give up with kErrNoAnswer.
const Piece kNothing = std::nullopt;

// Requests and their answers.
const Bytes kWrite = {0x53, 0x0D, 0x02, 0x04, 0xBE, 0x00, 0x00, 0xBE, 0x45, 0x0D};  // address 1, SUM8 BE
// An ack repeats the request's third byte (02) and its sum (BE) before the status byte. These two
// echoes tie it to kWrite, so a change to that request must be carried into both acks.
const Bytes kAck0 = {0xA6, 0xF0, 0x02, 0xBE, 0x00, 0x45, 0x0D};
const Bytes kAck5 = {0xA6, 0xF0, 0x02, 0xBE, 0x05, 0x45, 0x0D};
// The lowest bit of the third byte marks a read: 02 writes to address 1, 03 reads from it. The
// fourth byte counts what follows up to and including the sum: DB DB makes 2 here, BE 00 00 BE
// makes 4 in kWrite.
const Bytes kRead = {0x53, 0x0D, 0x03, 0x02, 0xDB, 0xDB, 0x45, 0x0D};               // address 1, R = 1
// The length 04 covers three payload bytes and the sum, 01 + 02 + 03 = 06. Unlike an ack, a data
// reply repeats nothing from the request.
const Bytes kReply = {0xA6, 0xF0, 0x04, 0x01, 0x02, 0x03, 0x06, 0x45, 0x0D};        // payload 01 02 03
// Differs from kReply in the sum alone, 07 for 06, so nothing but the sum check can reject it.
const Bytes kBadSumReply = {0xA6, 0xF0, 0x04, 0x01, 0x02, 0x03, 0x07, 0x45, 0x0D};

// The long form ends in a 16-bit sum, low byte first: EE + 34 + 12 + 04 = 0x138, sent as 38 01.
// The length 06 counts those four bytes and the two of the sum.
const Bytes kLongWrite = {0x53, 0x0D, 0x00, 0x06, 0xEE, 0x34, 0x12, 0x04, 0x38, 0x01, 0x45, 0x0D};
// The echoed sum takes two bytes here, which moves the status to the sixth byte.
const Bytes kLongAck0 = {0xA6, 0xF0, 0x00, 0x38, 0x01, 0x00, 0x45, 0x0D};
const Bytes kLongAck3 = {0xA6, 0xF0, 0x00, 0x38, 0x01, 0x03, 0x45, 0x0D};
const Bytes kLongRead = {0x53, 0x0D, 0x01, 0x06, 0xEF, 0x34, 0x12, 0x00, 0x35, 0x01, 0x45, 0x0D};
// The length has two bytes, low byte first: 05 00 is three payload bytes plus two for the sum.
// Read the same way, the FF 7F of the oversized case below announces 0x7FFF = 32767 bytes.
const Bytes kLongReply = {0xA6, 0xF0, 0x05, 0x00, 0x01, 0x02, 0x03, 0x06, 0x00, 0x45, 0x0D};

constexpr int kTimeout = 200;

// One scripted receive. A result of 0 is an answer with nothing behind it, a positive one the
// number of surplus bytes behind the reply, and a refusal is -600 minus the status, so status 5
// gives -605.
struct ReceiveCase {
    const char* name;
    bool longForm;
    Bytes request;
    std::vector<Piece> reads;
    int result;
    Bytes replyAtStart;   // for a data reply: what the receive buffer starts with
};

// The false headers announce 0x40 = 64 bytes that never come. Waiting for them would lose the real
// reply, so the search has to resume behind the false A6 F0, both within one read and when the
// reply comes in a later one.
const ReceiveCase kReceiveCases[] = {
    {"ack status 0", false, kWrite, {kAck0}, 0, {}},
    {"ack status 5 is a refusal", false, kWrite, {kAck5}, -605, {}},
    {"ack for another address is ignored", false, kWrite, {Bytes{0xA6, 0xF0, 0x04, 0xBE, 0x00, 0x45, 0x0D}, kNothing}, kErrNoAnswer, {}},
    {"ack with another sum is ignored", false, kWrite, {Bytes{0xA6, 0xF0, 0x02, 0xBF, 0x00, 0x45, 0x0D}, kNothing}, kErrNoAnswer, {}},
    {"foreign ack, then ours", false, kWrite, {Concat({{0xA6, 0xF0, 0x04, 0xBE, 0x00, 0x45, 0x0D}, kAck0})}, 0, {}},
    {"ack split in two reads", false, kWrite, {Bytes{0x11, 0xA6, 0xF0, 0x02}, Bytes{0xBE, 0x00, 0x45, 0x0D}}, 0, {}},
    {"data reply", false, kRead, {kReply}, 0, kReply},
    {"noise before the header", false, kRead, {Concat({{0x11, 0x22, 0xA6, 0x33, 0xF0}, kReply})}, 0, kReply},
    {"A6 A6 F0 starts at the second A6", false, kRead, {Concat({{0xA6}, kReply})}, 0, kReply},
    {"lone trailing A6 kept for the next read", false, kRead,
     {Bytes{0x55, 0x55, 0xA6}, Bytes(kReply.begin() + 1, kReply.end())}, 0, kReply},
    {"false header running past the bytes, valid reply behind", false, kRead,
     {Concat({{0xA6, 0xF0, 0x40, 0x01}, kReply})}, 0, kReply},
    {"false header, valid reply in a later read", false, kRead,
     {Bytes{0xA6, 0xF0, 0x40, 0x01}, kReply}, 0, kReply},
    {"reply split over four reads", false, kRead,
     {Bytes{0xA6, 0xF0}, Bytes{0x04, 0x01}, Bytes{0x02, 0x03, 0x06}, Bytes{0x45, 0x0D}}, 0, kReply},
    {"surplus bytes behind the reply", false, kRead, {Concat({kReply, {0x99, 0x98}})}, 2, kReply},
    {"bad sum dropped, next reply taken", false, kRead, {kBadSumReply, kReply}, 0, kReply},
    {"bad sum only", false, kRead, {kBadSumReply, kNothing}, kErrNoAnswer, {}},
    {"nothing at all", false, kRead, {kNothing}, kErrNoAnswer, {}},

    {"long ack status 0", true, kLongWrite, {kLongAck0}, 0, {}},
    {"long ack status 3", true, kLongWrite, {kLongAck3}, -603, {}},
    {"long ack echoing another sum is ignored", true, kLongWrite,
     {Bytes{0xA6, 0xF0, 0x00, 0x39, 0x01, 0x00, 0x45, 0x0D}, kNothing}, kErrNoAnswer, {}},
    {"long reply behind noise, with surplus", true, kLongRead, {Concat({{0x01, 0xA6}, kLongReply, {0x42}})}, 1, kLongReply},
    {"long reply split", true, kLongRead, {Bytes(kLongReply.begin(), kLongReply.begin() + 5), Bytes(kLongReply.begin() + 5, kLongReply.end())}, 0, kLongReply},
    {"long header too large for the buffer is given up", true, kLongRead,
     {Concat({{0xA6, 0xF0, 0xFF, 0x7F}, Bytes(1400, 0x00)}), kLongReply}, 0, kLongReply},
};

TEST(Receive, FindsTheAnswerInTheStream)
{
    for (const auto& c : kReceiveCases) {
        ScriptedSession s;
        s.SetRequest(c.request);
        // Each piece serves one read, so the way a case splits its bytes decides how often the
        // receive must read.
        s.channel->pending.assign(c.reads.begin(), c.reads.end());
        // Taken from the request itself, so a case cannot ask for a data reply to a write.
        const int wantsData = c.request[2] & 1;
        const AbortContext none;
        int r = c.longForm ? s.session.ReceiveLong(none, kTimeout, wantsData, 1)
                           : s.session.ReceiveShort(none, kTimeout, wantsData, 1);
        EXPECT_EQ(r, c.result) << c.name;
        // Noise in front must be gone by now: the reply is expected at the very start of the
        // buffer. Acks and failures leave replyAtStart empty and skip the check.
        if (r >= 0 && !c.replyAtStart.empty()) {
            EXPECT_EQ(Hex(s.session.Received(), c.replyAtStart.size()), Hex(c.replyAtStart)) << c.name;
        }
        // The first read waits the command's time-out, every later one only the follow-up time.
        ASSERT_FALSE(s.channel->readTimeouts.empty()) << c.name;
        EXPECT_EQ(s.channel->readTimeouts[0], kTimeout) << c.name;
        for (size_t i = 1; i < s.channel->readTimeouts.size(); ++i)
            EXPECT_EQ(s.channel->readTimeouts[i], kFollowUpReadMs) << c.name << " read " << i;
    }
}

TEST(Receive, SumsOfTheReplyInTheBuffer)
{
    ScriptedSession s;
    s.channel->pending = {kReply};
    ASSERT_EQ(s.session.ReceiveShort({}, kTimeout, 1, 1), 0);
    // Computed over the payload 01 02 03 alone; the length and the sum byte of the frame do not
    // count.
    EXPECT_EQ(s.session.Sum8(), 0x06);

    ScriptedSession l;
    l.SetRequest(kLongRead);
    l.channel->pending = {kLongReply};
    ASSERT_EQ(l.session.ReceiveLong({}, kTimeout, 1, 1), 0);
    EXPECT_EQ(l.session.Sum16(), 0x0006);
}

TEST(Receive, SurplusIsExaminedByTheNextReceive)
{
    // Two replies in one read (as a monitor sees them): the second is found without reading again.
    ScriptedSession s;
    // A complete reply of its own: length 02 for one payload byte and its sum, 09 and 09. Its
    // seven bytes are the surplus the first receive reports.
    const Bytes second = {0xA6, 0xF0, 0x02, 0x09, 0x09, 0x45, 0x0D};
    s.channel->pending = {Concat({kReply, second})};
    EXPECT_EQ(s.session.ReceiveShort({}, kTimeout, 1, 1), static_cast<int>(second.size()));
    EXPECT_EQ(s.session.ReceiveShort({}, kTimeout, 1, 1), 0);
    EXPECT_EQ(Hex(s.session.Received(), second.size()), Hex(second));
    // The scripted channel logs one time-out per read, so a single entry proves that the second
    // receive worked from the buffer alone.
    EXPECT_EQ(s.channel->readTimeouts.size(), 1u);
}

// The outer list of answersPerWrite has one entry per write, so each attempt gets its own script.
// writes is the number of times the request must go out.
struct TransactionCase {
    const char* name;
    Bytes request;
    std::vector<std::vector<Piece>> answersPerWrite;
    int openResult;
    int result;
    size_t writes;
};

// Only a result of 0 ends the attempts early: refusals, silence and surplus all lead to another
// write, and the last attempt's result is returned. In the split case the four bytes of the first
// attempt must outlive the retry, since the second brings only the other five.
const TransactionCase kTransactionCases[] = {
    {"acknowledged at once", kWrite, {{kAck0}}, 0, 0, 1},
    {"refused, then the retry's own answer counts", kWrite, {{kAck5}, {kAck0}}, 0, 0, 2},
    {"refused every time", kWrite, {{kAck5}, {kAck5}, {kAck5}}, 0, -605, 3},
    {"silent every time", kWrite, {{kNothing}, {kNothing}, {kNothing}}, 0, kErrNoAnswer, 3},
    {"half an answer, the rest arrives during the retry", kRead,
     {{Bytes{0xA6, 0xF0, 0x04, 0x01}, kNothing}, {Bytes{0x02, 0x03, 0x06, 0x45, 0x0D}}}, 0, 0, 2},
    {"surplus is retried; the last attempt's reply counts", kRead,
     {{Concat({kReply, {0x01}})}, {Concat({kReply, {0x01}})}, {Concat({kReply, {0x01}})}}, 0, 1, 3},
    {"a refused connect is not retried", kWrite, {}, kErrConnect, kErrConnect, 0},
    {"a cancel is not retried", kWrite, {}, kErrCancelled, kErrCancelled, 0},
    {"a connect time-out is retried", kWrite, {}, kErrConnectTimeout, kErrConnectTimeout, 0},
};

TEST(Transaction, RetriesByTheRule)
{
    for (const auto& c : kTransactionCases) {
        ScriptedSession s;
        s.SetRequest(c.request);
        s.channel->answersPerWrite = c.answersPerWrite;
        s.channel->openResult = c.openResult;
        // With openResult 0 the channel starts open and no connect is expected. Otherwise the
        // exchange must open it first, and a failure there keeps the request from being written.
        s.channel->open = c.openResult == 0;
        EXPECT_EQ(s.session.TransactShort(kDefaultAttempts, kTimeout), c.result) << c.name;
        EXPECT_EQ(s.channel->writes.size(), c.writes) << c.name;
        for (const auto& w : s.channel->writes)
            EXPECT_EQ(Hex(w), Hex(c.request)) << c.name << ": a retry resends the same bytes";
        // Opens stand in for attempts when the connect fails: a time-out uses up all three, a
        // refusal or a cancel stops after one.
        const int expectedOpens = c.openResult == 0 ? 0 : (c.openResult == kErrConnectTimeout ? 3 : 1);
        EXPECT_EQ(s.channel->opens, expectedOpens) << c.name;
        // The first attempt purges both sides, a retry only the send side.
        for (size_t i = 0; i < s.channel->purges.size(); ++i)
            EXPECT_EQ(s.channel->purges[i], i == 0 ? kPurgeReceive | kPurgeSend : kPurgeSend) << c.name;
    }
}

// ExchangeLong takes no attempt count, so the limit of three is its own; the two cases that never
// succeed pin it.
TEST(Transaction, LongExchangeMakesThreeAttempts)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Piece>> answersPerWrite;
        int result;
        size_t writes;
    };
    const Case cases[] = {
        {"acknowledged at once", {{kLongAck0}}, 0, 1},
        {"silent, then acknowledged", {{kNothing}, {kLongAck0}}, 0, 2},
        {"refused three times", {{kLongAck3}, {kLongAck3}, {kLongAck3}}, -603, 3},
        {"silent", {{kNothing}, {kNothing}, {kNothing}}, kErrNoAnswer, 3},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        s.SetRequest(kLongWrite);
        s.channel->answersPerWrite = c.answersPerWrite;
        EXPECT_EQ(s.session.ExchangeLong(kTimeout), c.result) << c.name;
        // Stops the test on a mismatch, because the next check reads the first write.
        ASSERT_EQ(s.channel->writes.size(), c.writes) << c.name;
        EXPECT_EQ(Hex(s.channel->writes[0]), Hex(kLongWrite)) << c.name;
        EXPECT_EQ(s.channel->purges[0], kPurgeReceive | kPurgeSend) << c.name;
    }
}

}  // namespace
}  // namespace pellogen::test
