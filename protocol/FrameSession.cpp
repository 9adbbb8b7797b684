/*
 * Sends framed requests over a channel and picks the matching acknowledgement or data reply out of
 * the incoming bytes. The exchange methods purge, write request_ and then receive, with one
 * routine serving both frame forms through a table of sizes and tests. receive_, count_,
 * processed_ and the header fields outlive a call, so leftovers and half replies carry over to the
 * next one until ResetReceive clears them. A channel must be set before an exchange.
 */
#include "protocol/FrameSession.h"

#include "protocol/ErrorCodes.h"
#include "protocol/FrameCodec.h"

#include <cstring>

namespace pellogen {

// What differs between short and long answers.
struct FrameSession::Family {
    int ackSize;         // 7 or 8
    int lengthEnd;       // bytes needed before the length of a data reply is known
    int searchMinimum;   // bytes a later reply needs before the search looks at it
    int (*replySize)(const uint8_t* at);
    // Reads the sum and the end bytes at the far end, so the whole reply must be buffered before
    // the call.
    bool (*replyValid)(const uint8_t* at);
    // An acknowledgement repeats the request's third byte and its checksum; comparing both helps
    // to tell it from a late answer to another request.
    bool (*ackMatches)(const uint8_t* at, const uint8_t* request);
    int statusOffset;
};

namespace {

int ShortLength(const uint8_t* at) { return at[2]; }
int LongLength(const uint8_t* at) { return at[2] | (at[3] << 8); }

int ShortSum(const uint8_t* at)
{
    const int l = ShortLength(at);
    return l < 2 ? 0 : Sum8({at + kShortPayloadOffset, size_t(l - 1)});
}

int LongSum(const uint8_t* at)
{
    const int l = LongLength(at);
    return l < 3 ? 0 : Sum16({at + kLongPayloadOffset, size_t(l - 2)});
}

const FrameSession::Family kShort = {
    kShortAckSize, 3, 3,
    [](const uint8_t* at) { return ShortLength(at) + 5; },
    [](const uint8_t* at) {
        const int l = ShortLength(at);
        // With L = 4 the payload sits in bytes 3 to 5, the sum in byte 6 and the end bytes in 7
        // and 8, 9 bytes in all.
        return at[l + 3] == kFrameEnd0 && at[l + 4] == kFrameEnd1 && at[l + 2] == ShortSum(at);
    },
    [](const uint8_t* at, const uint8_t* request) {
        return at[2] == request[2] && at[3] == request[ShortFrameSize(request) - 3] && at[5] == kFrameEnd0 &&
            at[6] == kFrameEnd1;
    },
    4,
};

const FrameSession::Family kLong = {
    kLongAckSize, 4, 8,
    [](const uint8_t* at) { return LongLength(at) + 6; },
    [](const uint8_t* at) {
        const int l = LongLength(at);
        return at[l + 4] == kFrameEnd0 && at[l + 5] == kFrameEnd1 && (at[l + 2] | (at[l + 3] << 8)) == LongSum(at);
    },
    [](const uint8_t* at, const uint8_t* request) {
        const int l = LongFrameLength(request);
        return at[2] == request[2] && at[3] == request[l + 2] && at[4] == request[l + 3] && at[6] == kFrameEnd0 &&
            at[7] == kFrameEnd1;
    },
    5,
};

}  // namespace

FrameSession::~FrameSession() { SetCommunicator(nullptr); }

void FrameSession::SetCommunicator(CCommunicator* channel)
{
    // The new reference comes first: setting the channel already held could otherwise drop its
    // last reference in between.
    if (channel)
        channel->AddRef();
    if (channel_)
        channel_->Release();
    channel_ = channel;
}

void FrameSession::ResetReceive()
{
    count_ = 0;
    headerState_ = 0;
    headerPos_ = 0;
    processed_ = 0;
}

int FrameSession::AttachSharedChannel(const CommParams& params)
{
    CCommunicatorFactory* factory = nullptr;
    int r = FindChannelFactory(params.linkKind, &factory);
    if (r < 0)
        return r;
    CCommunicator* channel = nullptr;
    r = factory->GetCommunicator(params, &channel);
    if (r < 0)
        return r;
    SetCommunicator(channel);
    // GetCommunicator's reference goes back because SetCommunicator took one of its own; the
    // session keeps exactly one.
    channel->Release();
    return kOk;
}

int FrameSession::Sum8() const { return ShortSum(receive_); }
int FrameSession::Sum16() const { return LongSum(receive_); }

// A retry keeps the received bytes, so a late or half-received answer to the earlier sending can
// still be completed. Only attempt 0 starts with an empty buffer.
void FrameSession::PurgeForAttempt(int attempt)
{
    if (attempt == 0) {
        ResetReceive();
        channel_->Purge(kPurgeReceive | kPurgeSend, abort_);
    } else {
        channel_->Purge(kPurgeSend, abort_);
    }
}

int FrameSession::ExchangeShort(int retry, int timeoutMs, bool dropOnTimeout, bool* wentOut)
{
    return HoldingChannel([&](CCommunicator& channel) {
        if (!channel.IsOpen()) {
            int r = channel.Open(abort_);
            if (r < 0)
                return r;
        }
        PurgeForAttempt(retry);
        // Time-out 0: the channel adds its own margin for the bytes.
        int r = channel.Write(request_, ShortFrameSize(request_), 0, abort_);
        if (r < 0)
            return r;
        if (wentOut)
            *wentOut = true;
        const int drop = dropOnTimeout ? 1 : 0;
        AbortContext waitContext = abort_;
        // The request is out by now. With awaitAnswer_ set, the caller's flag and event no longer
        // cut the wait short; they count only for the opening, purging and writing above.
        if (awaitAnswer_) {
            waitContext.cancelFlag = nullptr;
            waitContext.cancelEvent = -1;
        }
        r = ReceiveShort(waitContext, timeoutMs, request_[2] & 1, drop);
        // A refusal is an answer; anything else negative left the request unanswered.
        if (r < kErrRefusedBase && r >= kErrRefusedBase - 255)
            return r;
        if (r < 0)
            ++unanswered_;
        return r;
    });
}

int FrameSession::ExchangeLong(int timeoutMs)
{
    return HoldingChannel([&](CCommunicator& channel) {
        int r = kErrNoAnswer;
        for (int attempt = 0; attempt < kLongAttempts; ++attempt) {
            if (!channel.IsOpen()) {
                r = channel.Open(abort_);
                if (r < 0) {
                    // A cancel or a refused connection ends the exchange; any other failure to
                    // open uses up one attempt.
                    if (r == kErrCancelled || r == kErrConnect)
                        return r;
                    continue;
                }
            }
            PurgeForAttempt(attempt);
            r = channel.Write(request_, LongFrameSize(request_), 0, abort_);
            if (r >= 0)
                r = ReceiveLong(abort_, timeoutMs, request_[2] & 1, 1);
            if (r == kOk || r == kErrCancelled || r == kErrConnect)
                return r;
        }
        return r;
    });
}

int FrameSession::TransactShort(int attempts, int timeoutMs, CommandResend resend)
{
    return HoldingChannel([&](CCommunicator&) {
        int r = kErrNoAnswer;
        bool wentOut = false;
        bool refused = false;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            bool sent = false;
            r = ExchangeShort(attempt, timeoutMs, true, &sent);
            wentOut = wentOut || sent;
            // A refusal is an answer: the controller did not act on that request.
            refused = r <= kErrRefusedBase - 1 && r >= kErrRefusedBase - 255;
            if (r == kOk || r == kErrCancelled || r == kErrConnect)
                break;
            // Once sent without a refusal, the command may already have been carried out, so
            // kNever forbids a second sending; after a refusal another attempt is allowed.
            if (sent && !refused && resend == CommandResend::kNever)
                break;
        }
        // wentOut covers all attempts: if the first sending times out and the second cannot open
        // the link, -108 becomes -118. A refusal on the last attempt is returned as it is.
        if (r < 0 && wentOut && !refused && resend != CommandResend::kFree)
            return kErrOutcomeUnknown;
        return r;
    });
}

int FrameSession::ReceiveShort(const AbortContext& ctx, int timeoutMs, int wantsData, int dropOnTimeout)
{
    return Receive(kShort, ctx, timeoutMs, wantsData, dropOnTimeout);
}

int FrameSession::ReceiveLong(const AbortContext& ctx, int timeoutMs, int wantsData, int dropOnTimeout)
{
    return Receive(kLong, ctx, timeoutMs, wantsData, dropOnTimeout);
}

// Leaves processed_ and headerPos_ alone, so the caller must set them to match the moved bytes.
// `bytes` must not exceed count_.
void FrameSession::DropFront(int bytes)
{
    std::memmove(receive_, receive_ + bytes, count_ - bytes);
    count_ -= bytes;
}

int FrameSession::FindLaterReply(const Family& family, int from) const
{
    for (int q = from; q + family.searchMinimum <= count_; ++q) {
        if (receive_[q] != kReplyStart0 || receive_[q + 1] != kReplyStart1)
            continue;
        const uint8_t* at = receive_ + q;
        // The size is held against count_ first, because replyValid reads up to the reply's last
        // byte.
        if (q + family.replySize(at) <= count_ && family.replyValid(at))
            return q;
    }
    return -1;
}

// Receive hands this to the channel's Read as its end test. It tries each start pair in the buffer
// and changes nothing, so Receive still does its own parsing afterwards.
bool FrameSession::HoldsCompleteAnswer(const void* context, int count)
{
    const auto& wanted = *static_cast<const CompleteAnswer*>(context);
    const Family& family = *wanted.family;
    const uint8_t* r = wanted.session->receive_;
    const uint8_t* request = wanted.session->request_;
    for (int q = 0; q + 1 < count; ++q) {
        if (r[q] != kReplyStart0 || r[q + 1] != kReplyStart1)
            continue;
        const uint8_t* at = r + q;
        if (!wanted.wantsData) {
            if (q + family.ackSize <= count && family.ackMatches(at, request))
                return true;
        } else if (q + family.lengthEnd <= count) {
            const int size = family.replySize(at);
            if (size <= kReceiveSize && q + size <= count && family.replyValid(at))
                return true;
        }
    }
    return false;
}

int FrameSession::Receive(const Family& family, const AbortContext& ctx, int timeoutMs, int wantsData, int dropOnTimeout)
{
    if (!channel_)
        return kErrInvalidArgument;
    if (AbortCheck(ctx, kErrReceive) != 0)
        return kErrCancelled;
    bool firstRead = true;
    // A pass reads only when all buffered bytes are processed. With 12 bytes held and a 9-byte
    // reply used up, the next call drops 9 and parses the other 3 before it reads.
    for (;;) {
        // The bytes of the last answer (or bytes already known to be no header) go.
        if (processed_ > 0 && headerState_ == 0) {
            DropFront(processed_);
            processed_ = 0;
        }
        if (count_ <= processed_) {
            if (count_ >= kReceiveSize) {
                // Only a header whose reply cannot fit gets here: give it up.
                headerState_ = 0;
                // With headerState_ at 0, the next pass drops these two start bytes and searches
                // the rest for a new header.
                processed_ = 2;
                continue;
            }
            const CompleteAnswer wanted{this, &family, wantsData};
            const ReadEnd end{&FrameSession::HoldsCompleteAnswer, &wanted};
            int n = channel_->Read(receive_ + count_, kReceiveSize - count_, firstRead ? timeoutMs : kFollowUpReadMs, ctx,
                                   dropOnTimeout, &end, count_);
            firstRead = false;
            // A partial reply and the header state stay as they are, so a later call goes on from
            // here.
            if (n < 0)
                return n;
            count_ += n;
        }

        if (headerState_ != 2) {
            while (processed_ < count_) {
                const uint8_t b = receive_[processed_];
                // A repeated first start byte restarts the header: in A6 A6 F0 the second A6
                // counts, with headerPos_ 1.
                if (b == kReplyStart0) {
                    headerState_ = 1;
                    headerPos_ = processed_;
                } else if (b == kReplyStart1 && headerState_ == 1) {
                    headerState_ = 2;
                } else {
                    headerState_ = 0;
                }
                ++processed_;
                if (headerState_ == 2)
                    break;
            }
        }

        if (headerState_ == 2) {
            if (headerPos_ != 0) {
                DropFront(headerPos_);
                processed_ = 2;
                headerPos_ = 0;
            }
            if (!wantsData) {
                if (count_ < family.ackSize) {
                    // Marking everything processed while headerState_ stays 2 makes the next pass
                    // read on and keep the header at the front.
                    processed_ = count_;
                } else if (family.ackMatches(receive_, request_)) {
                    // The acknowledgement is used up, so that a retry waits for the new answer.
                    const int status = receive_[family.statusOffset];
                    headerState_ = 0;
                    processed_ = family.ackSize;
                    return StatusResult(status);
                } else {
                    headerState_ = 0;
                    processed_ = 2;
                }
            } else if (count_ < family.lengthEnd) {
                processed_ = count_;
            } else {
                const int size = family.replySize(receive_);
                if (count_ >= size) {
                    if (family.replyValid(receive_)) {
                        headerState_ = 0;
                        processed_ = size;
                        // The number of bytes behind the reply, 0 when it came alone. The reply
                        // itself stays at the front of the buffer for the caller until the next
                        // Receive drops it.
                        return count_ - size;
                    }
                    headerState_ = 0;
                    processed_ = 2;
                } else if (size > kReceiveSize) {
                    // A false header whose length can never fit the buffer.
                    headerState_ = 0;
                    processed_ = 2;
                } else if (int q = FindLaterReply(family, 2); q >= 0) {
                    // A reply cut off in the middle would otherwise hold up a whole one that
                    // followed it, so the front one is given up.
                    DropFront(q);
                    headerState_ = 0;
                    processed_ = family.replySize(receive_);
                    return count_ - processed_;
                } else {
                    processed_ = count_;
                }
            }
        } else if (headerState_ == 1) {
            // The scan ended on a lone first start byte. It is kept as the sole content, since its
            // partner may come with the next read; the bytes before it held no header.
            receive_[0] = kReplyStart0;
            count_ = 1;
            processed_ = 1;
            headerPos_ = 0;
        } else {
            count_ = 0;
            processed_ = 0;
        }

        // Bytes that never form an answer could keep the loop going, so a cancel is looked for
        // after each parsing pass.
        if (AbortCheck(ctx, kErrReceive) != 0)
            return kErrCancelled;
    }
}

}  // namespace pellogen
