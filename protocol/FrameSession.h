#pragma once

#include "protocol/AbortContext.h"
#include "protocol/Communicator.h"
#include "protocol/ErrorCodes.h"

#include <cstdint>

namespace pellogen {

// Reads after the first one of a receive wait this long (plus the channel's margin).
constexpr int kFollowUpReadMs = 20;
// Attempts of ExchangeLong, and of a short transaction unless its command says otherwise.
constexpr int kLongAttempts = 3;
constexpr int kDefaultAttempts = 3;

// Whether a command may go out again after an attempt that got no answer.
enum class CommandResend : uint8_t {
    kFree,        // reads and settings: every attempt as counted
    kSameState,   // a repeat leaves the controller as one does: retried, but -118 when no answer came
    kNever,       // a repeat acts again (a door opens once more): never sent twice, -118 when unanswered
};

// The frame state of one controller object: its channel reference, its abort context, the request
// it sends and the answer it collects from a stream that may hold noise or stale bytes.
// Controller objects derive from it; it holds no allocation of its own during an exchange.
class FrameSession {
public:
    static constexpr int kRequestSize = 640;
    static constexpr int kReceiveSize = 1280;

    FrameSession() = default;
    virtual ~FrameSession();
    FrameSession(const FrameSession&) = delete;
    FrameSession& operator=(const FrameSession&) = delete;

    // Takes a reference on the new channel (or none) and drops the one held before.
    void SetCommunicator(CCommunicator* channel);
    CCommunicator* Communicator() const { return channel_; }
    // Attaches the shared channel of the parameters (created when absent), holding exactly one
    // reference on it. 0 or the factory's error.
    int AttachSharedChannel(const CommParams& params);

    AbortContext& Abort() { return abort_; }
    const AbortContext& Abort() const { return abort_; }
    // On: once a request has gone out, its answer is waited for (up to its time-out) whatever the
    // caller's cancel flag or event says; the cancel still counts before each request is sent.
    // For commands whose answer the device gives only once.
    void SetAwaitAnswer(bool on) { awaitAnswer_ = on; }
    // Short requests that went out whole and got no whole answer in time (a cut, a late or no
    // reply), counted from the object's creation: the device may have acted on each of them.
    int UnansweredRequests() const { return unanswered_; }

    // The request is built here from its first byte (BuildShortFrame / BuildLongFrame).
    uint8_t* Request() { return request_; }
    const uint8_t* Received() const { return receive_; }
    int ReceivedCount() const { return count_; }

    // One attempt of the short request in the request buffer: opens the channel when needed,
    // purges (both sides on the first attempt, only the send side on a retry, so that a late
    // answer to the earlier attempt still counts), writes and collects the answer.
    // 0 or more: acknowledged, or a valid data reply now at the start of the receive buffer (the
    // value counts the bytes that arrived behind it). Negative: an error, -600 - N a refusal.
    // Without `dropOnTimeout`, an answer that does not come in time leaves the connection open,
    // so that it may still be read (-106). `wentOut` (when given) learns whether the request was
    // written, so that the controller may have acted on it.
    int ExchangeShort(int retry, int timeoutMs, bool dropOnTimeout = true, bool* wentOut = nullptr);
    // Up to three attempts of the long request in the request buffer; stops on 0, -1 or -107.
    int ExchangeLong(int timeoutMs);
    // A short transaction: ExchangeShort with attempt 0, 1, ... until 0, -1 or -107 or the
    // attempts run out; the channel stays locked for all attempts. The last result is returned.
    // A command that changes the controller (resend not kFree) ends -118 instead of a failure
    // without an answer once a request went out; kNever sends no attempt after one went out.
    int TransactShort(int attempts, int timeoutMs, CommandResend resend = CommandResend::kFree);

    // Collect one answer (used by the exchanges and by monitors, which hold the channel's
    // ExchangeLock themselves). wantsData: a data reply is expected, else an acknowledgement.
    int ReceiveShort(const AbortContext& ctx, int timeoutMs, int wantsData, int dropOnTimeout);
    int ReceiveLong(const AbortContext& ctx, int timeoutMs, int wantsData, int dropOnTimeout);

    // Runs exchange(channel) with the session's channel held for it alone (its ExchangeLock):
    // kErrInvalidArgument without a channel, the lock's result when the wait for it was stopped.
    template <class Exchange>
    int HoldingChannel(Exchange&& exchange)
    {
        if (!channel_)
            return kErrInvalidArgument;
        ExchangeLock lock(*channel_, abort_);
        if (lock.Result() < 0)
            return lock.Result();
        return exchange(*channel_);
    }

    // The sums of the reply at the start of the receive buffer (0 for too short a length).
    int Sum8() const;
    int Sum16() const;

    // Forgets everything received.
    void ResetReceive();
    // The start of a reply has been received but not its end (a receive that failed now left a
    // reply broken off).
    bool ReplyBegun() const { return headerState_ == 2; }

    // Where the command sets read a reply's payload.
    int readPos = 0;

    // The short and the long answer forms (defined beside the receive code).
    struct Family;

private:
    // What a read of Receive waits for; HoldsCompleteAnswer tells the channel when it is there.
    struct CompleteAnswer {
        const FrameSession* session;
        const Family* family;
        int wantsData;
    };
    static bool HoldsCompleteAnswer(const void* context, int count);
    int Receive(const Family& family, const AbortContext& ctx, int timeoutMs, int wantsData, int dropOnTimeout);
    int FindLaterReply(const Family& family, int from) const;
    // The first attempt starts clean on both sides; a retry purges only the send side, so that a
    // late answer to the earlier attempt still counts.
    void PurgeForAttempt(int attempt);
    void DropFront(int bytes);

    CCommunicator* channel_ = nullptr;
    AbortContext abort_;
    uint8_t request_[kRequestSize] = {};
    uint8_t receive_[kReceiveSize] = {};
    int count_ = 0;
    int headerState_ = 0;    // 0 none, 1 a trailing A6, 2 A6 F0 found
    int headerPos_ = 0;      // where the A6 of the header stands
    int processed_ = 0;      // leading bytes examined, or belonging to the last answer
    bool awaitAnswer_ = false;
    int unanswered_ = 0;
};

}  // namespace pellogen
