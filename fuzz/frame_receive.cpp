// The frame receive state machine: answers of any shape, in pieces of any size, to short and long
// requests that want data or an acknowledgement.
#include "FuzzInput.h"

#include "protocol/Communicator.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameSession.h"

#include <deque>
#include <vector>

namespace {

using namespace pellogen;

// A channel that hands out the input in pieces and then stays silent.
class PieceChannel : public CCommunicator {
public:
    std::deque<std::vector<uint8_t>> pieces;

    int Open(const AbortContext&) override { return kOk; }
    bool IsOpen() override { return true; }
    void Purge(int, const AbortContext&) override {}
    int Write(const uint8_t*, int count, int, const AbortContext&) override { return count; }
    int Read(uint8_t* buffer, int size, int, const AbortContext&, int, const ReadEnd* end, int already) override
    {
        if (pieces.empty())
            return kErrNoAnswer;
        std::vector<uint8_t>& piece = pieces.front();
        const int n = std::min<int>(size, int(piece.size()));
        std::copy(piece.begin(), piece.begin() + n, buffer);
        piece.erase(piece.begin(), piece.begin() + n);
        if (piece.empty())
            pieces.pop_front();
        if (end)
            end->complete(end->context, already + n);
        return n;
    }
    void Disconnect() override {}
    void Close() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const bool longFrame = mode & 1;
    const bool wantsData = mode & 2;
    const uint8_t command = in.Byte();
    auto* channel = new PieceChannel;
    while (!in.Empty()) {
        const size_t length = 1 + in.Byte() % 64;
        const auto run = in.Take(length);
        channel->pieces.emplace_back(run.begin(), run.end());
    }
    FrameSession session;
    session.SetCommunicator(channel);   // the session holds the only reference
    const uint8_t payload[3] = {0x34, 0x12, 0x01};
    const int built = longFrame
        ? BuildLongFrame({session.Request(), FrameSession::kRequestSize}, wantsData, command, payload)
        : BuildShortFrame({session.Request(), FrameSession::kRequestSize}, 1, wantsData, command, payload);
    if (built < 0)
        return 0;
    // Answers until the input runs dry, as a monitor reads a stream of replies.
    for (int answers = 0; answers < 64; ++answers) {
        const int r = longFrame ? session.ReceiveLong(session.Abort(), 0, wantsData, 0)
                                : session.ReceiveShort(session.Abort(), 0, wantsData, 0);
        if (r < 0)
            break;
    }
    return 0;
}
