/*
 * Lets a FrameSession be tested without a line: ScriptedSession puts it on a ScriptedChannel whose
 * answers the test lays down beforehand. A write moves the answers planned for it into a queue,
 * reads take from that queue, and the channel notes writes, purges and read time-outs for the test
 * to check. Reads do not wait, so a silent line costs no time. The script has to be filled before
 * the session writes.
 */
#pragma once

#include "protocol/Communicator.h"
#include "protocol/ErrorCodes.h"
#include "protocol/FrameSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace pellogen::test {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

inline std::string Hex(const uint8_t* data, size_t size)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(b, sizeof b, "%02X", data[i]);
        if (i)
            s += ' ';
        s += b;
    }
    return s;
}
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A channel whose reads follow a script: each write queues the answers planned for it, each read
// hands out the next queued piece (nullopt: nothing arrives, -106).
class ScriptedChannel : public CCommunicator {
public:
    using Piece = std::optional<Bytes>;

    std::vector<std::vector<Piece>> answersPerWrite;   // index: the n-th write
    std::deque<Piece> pending;
    std::vector<Bytes> writes;
    std::vector<int> purges;
    std::vector<int> readTimeouts;
    int openResult = 0;
    int opens = 0;
    bool open = true;

    int Open(const AbortContext&) override
    {
        ++opens;
        if (openResult == 0)
            open = true;
        return openResult;
    }
    bool IsOpen() override { return open; }
    // A purge is only noted; pieces already queued can still be read afterwards.
    void Purge(int flags, const AbortContext&) override { purges.push_back(flags); }
    int Write(const uint8_t* data, int count, int, const AbortContext&) override
    {
        const size_t index = writes.size();
        writes.emplace_back(data, data + count);
        // A write beyond the end of the script adds nothing to the queue.
        if (index < answersPerWrite.size())
            pending.insert(pending.end(), answersPerWrite[index].begin(), answersPerWrite[index].end());
        return count;
    }
    int Read(uint8_t* buffer, int size, int timeoutMs, const AbortContext&, int, const ReadEnd*, int) override
    {
        readTimeouts.push_back(timeoutMs);
        EXPECT_GT(size, 0) << "a read with no room in the buffer";
        // A nullopt at the front stands for one time-out and is used up by it; an empty queue
        // times out for as long as it stays empty.
        if (pending.empty() || !pending.front())
            return pending.empty() ? kErrNoAnswer : (pending.pop_front(), kErrNoAnswer);
        Bytes& piece = *pending.front();
        // A piece is not joined to the next one. With room for 2 bytes, a piece of 5 comes out as
        // 2, 2 and 1.
        const int n = std::min<int>(size, static_cast<int>(piece.size()));
        std::copy(piece.begin(), piece.begin() + n, buffer);
        piece.erase(piece.begin(), piece.begin() + n);
        if (piece.empty())
            pending.pop_front();
        return n;
    }
    void Disconnect() override {}
    void Close() override {}
};

// A session on a fresh scripted channel; the session holds the channel's only reference.
struct ScriptedSession {
    FrameSession session;
    ScriptedChannel* channel = new ScriptedChannel;
    ScriptedSession() { session.SetCommunicator(channel); }
    // The frame must be no longer than FrameSession::kRequestSize.
    void SetRequest(const Bytes& frame) { std::copy(frame.begin(), frame.end(), session.Request()); }
};

}  // namespace pellogen::test
