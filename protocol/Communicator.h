#pragma once

#include "protocol/AbortContext.h"
#include "protocol/MonitorCommand.h"
#include "protocol/include/Pellogen.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace pellogen {

class CCommunicatorFactory;

// Flags of Purge.
constexpr int kPurgeReceive = 1;
constexpr int kPurgeSend = 2;

// The lock of a channel's exchanges. The thread that holds it may take it again (a transaction
// holds it while its exchanges take it once more); a thread that waits for it gives up when its
// abort context says stop. A plain mutex and a condition variable, so that race detectors follow it.
class ExchangeMutex {
public:
    // True when held, false when the wait was cut short by the abort context.
    bool Lock(const AbortContext& ctx);
    void Unlock();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int depth_ = 0;
};

// What a read looks for: when the bytes received so far (`count` bytes, the ones this read adds
// at the end) hold a complete answer, a serial read ends at once instead of waiting for the line
// to fall silent.
struct ReadEnd {
    bool (*complete)(const void* context, int count);
    const void* context;
};

// One open link (a serial bus or a TCP connection), shared by counted references among the
// controller objects that talk over it.
class CCommunicator {
public:
    CCommunicator(const CCommunicator&) = delete;
    CCommunicator& operator=(const CCommunicator&) = delete;
    virtual ~CCommunicator();

    virtual int Open(const AbortContext& ctx) = 0;
    virtual bool IsOpen() = 0;
    virtual void Purge(int flags, const AbortContext& ctx) = 0;
    // Bytes written, or a negative code.
    virtual int Write(const uint8_t* data, int count, int timeoutMs, const AbortContext& ctx) = 0;
    // Bytes that one read delivered (at least 1), or a negative code. `end` (or none) lets the
    // read end as soon as the caller's answer is complete; `already` bytes were received before.
    virtual int Read(uint8_t* buffer, int size, int timeoutMs, const AbortContext& ctx, int dropOnTimeout,
                     const ReadEnd* end = nullptr, int already = 0) = 0;
    virtual void Disconnect() = 0;
    virtual void Close() = 0;

    // Counted references: a new channel holds 1; the Release that drops the count to 0 frees it
    // (and takes a shared channel out of its factory's map).
    void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int RefCount() const { return refCount_.load(std::memory_order_relaxed); }

    bool IsRegistered() const { return registered_ != 0; }
    CCommunicatorFactory* Owner() const { return owner_; }
    const CommParams& Params() const { return params_; }

    // Guards the monitor state that later hangs on the channel (monitor thread, command queue,
    // bus lists). Monitor threads never hold it while they exchange frames or a callback runs; a
    // door or relay command holds it while it is sent directly (no monitor takes it).
    std::mutex& ChannelMutex() { return channelMutex_; }
    // The monitor thread's flag and its command queue; read and written under ChannelMutex.
    ChannelMonitorState& MonitorState() { return monitorState_; }

    // Held for a whole exchange (and by a transaction over all its attempts), so that exchanges of
    // several controller objects or threads never interleave their frames on the link. See
    // ExchangeLock.
    ExchangeMutex& ExchangeLockOf() { return exchangeMutex_; }

    // How many connections this channel has made (TCP; a serial line stays one connection for the
    // devices on it and counts none). A device may take a new connection for a new reader.
    uint32_t Connections() const { return connections_.load(std::memory_order_relaxed); }

protected:
    CCommunicator() = default;
    void NoteConnected() { connections_.fetch_add(1, std::memory_order_relaxed); }
    CommParams params_{};

private:
    friend class CCommunicatorFactory;
    int registered_ = 0;
    CCommunicatorFactory* owner_ = nullptr;
    std::mutex channelMutex_;
    ChannelMonitorState monitorState_;
    ExchangeMutex exchangeMutex_;
    std::atomic<int> refCount_{0};
    std::atomic<uint32_t> connections_{0};
};

// Takes a channel's exchange lock, giving up when the abort context says stop while it waits.
// A monitor holds one around a poll and the replies it reads, and lets go before it hands their
// batches to its callback, in the order they came: the caller's code runs with the link free.
class ExchangeLock {
public:
    ExchangeLock(CCommunicator& channel, const AbortContext& ctx);
    ~ExchangeLock();
    ExchangeLock(const ExchangeLock&) = delete;
    ExchangeLock& operator=(const ExchangeLock&) = delete;

    // 0 when the lock is held, -1 when the wait for it was cancelled.
    int Result() const { return locked_ ? 0 : -1; }

private:
    CCommunicator& channel_;
    bool locked_ = false;
};

// Creates the channels of one link kind and keeps the shared ones in a map by key.
class CCommunicatorFactory {
public:
    virtual ~CCommunicatorFactory();

    virtual int GetLinkKind() const = 0;
    // A new channel with one reference; registered channels belong in the map (GetCommunicator
    // puts them there). 0 or a negative code.
    virtual int Create(const CommParams& params, CCommunicator** out, int registered) = 0;
    // The shared channel of the parameters, with one more reference; created when absent.
    int GetCommunicator(const CommParams& params, CCommunicator** out);
    virtual uint64_t GetKey(const CommParams& params) const = 0;

    // Number of shared channels open now.
    size_t OpenCount();

protected:
    CCommunicatorFactory() = default;
    // Ends Create: on a successful Init (initResult 0) the channel gets its owner, its flag and
    // its first reference and goes out; otherwise it is destroyed and the code returned.
    int FinishCreate(CCommunicator* channel, int initResult, int registered, CCommunicator** out);

    std::mutex mapLock_;
    std::map<uint64_t, CCommunicator*> channels_;

private:
    friend class CCommunicator;
    void ReleaseRegistered(CCommunicator* channel);
};

// The factory of each link kind: kErrNoFactory when no factory serves it.
int FindChannelFactory(uint32_t linkKind, CCommunicatorFactory** out);

}  // namespace pellogen
