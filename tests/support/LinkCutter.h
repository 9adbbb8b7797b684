#pragma once

// A loopback TCP link between a client and a device port, for tests that break it on purpose:
// every connection made to Port() is forwarded to the device port, both ways, until a fault armed
// at a byte of what the clients send. The bytes are counted over all connections from the moment
// the fault is armed; the fault strikes when a byte beyond the armed count arrives, before that
// byte goes on, so an answer the device gave is never lost with it.
//   Cut: every connection is closed, and new ones are closed at once, until Restore.
//   Drop: every connection is closed; new ones are taken as before (a link that blinks).
//   Call: the action runs on the link's thread, then the bytes go on as if nothing happened.
// The device's side can be held too: after a chosen count of device bytes, what the device sends
// waits in the link (in order, per connection) until it is released, as a slow line would keep it.
// Apart from faults, the link may relay one request on connections of its own (ArmRelay), as a
// relay in front of a device may do.
// Standard library and POSIX only; every method may be called from any thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace linktest {

class LinkCutter {
public:
    enum class Fault { None, Cut, Drop, Call };

    explicit LinkCutter(uint16_t devicePort);
    ~LinkCutter();
    LinkCutter(const LinkCutter&) = delete;
    LinkCutter& operator=(const LinkCutter&) = delete;

    // The port clients connect to (0 when the link could not be set up).
    uint16_t Port() const { return port_; }

    // Arms `fault` after `bytes` more client bytes (0: at the first one); `action` for Call. The
    // link is restored first.
    void Arm(Fault fault, uint64_t bytes, std::function<void()> action = {});
    // From now on, each time a client sends exactly `request` (within what one read of its connection
    // takes), the link sends it to the device over a connection of its own (one per client
    // connection, kept open) and hands the device's answer there back to the client. Until Restore.
    void ArmRelay(std::vector<uint8_t> request);
    // Forwards again with no fault armed and nothing relayed.
    void Restore();
    // Whether the armed fault has struck.
    bool Struck() const;

    // Lets `bytes` more device bytes through (counted over all connections), then closes every
    // connection once, the device's reply cut there; new connections are taken as before. Struck
    // tells when it came. Restore and Arm disarm it.
    void ArmReplyCutAfter(uint64_t bytes);
    // Lets `bytes` more device bytes through (counted over all connections), then holds the rest.
    void HoldReplies(uint64_t bytes);
    // Sends what was held, in order, and lets everything through again.
    void ReleaseReplies();
    // Sends the first `bytes` of what was held, then closes every connection (the rest is lost),
    // as a link that breaks in the middle of a reply. New connections are taken as before.
    void ReleaseThenDrop(uint64_t bytes);
    // Device bytes waiting in the link.
    uint64_t HeldReplyBytes() const;

private:
    struct Pair {
        int client = -1;
        int device = -1;
        int relay = -1;   // the link's own connection for relayed requests, or -1
    };

    void Run();
    void Accept();
    // Moves what the fd has to its partner; false when the pair is to be closed.
    bool Forward(int from, int to, bool fromClient);
    // Sends client bytes on: the relayed request over the pair's own connection, the rest to
    // `to`. False when a peer is gone.
    bool SendFromClient(int client, int to, const uint8_t* data, size_t size);
    // The pair's own connection for relayed requests (made when first needed), or -1.
    int RelayOf(int client);
    void ClosePair(int key);
    void CloseAll();
    void Wake();
    // On the link's thread: sends what ReleaseReplies let go.
    void SendReleased();

    uint16_t devicePort_;
    uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFd_ = -1;

    mutable std::mutex lock_;
    std::map<int, Pair> pairs_;   // by client fd
    Fault fault_ = Fault::None;
    uint64_t allowance_ = 0;      // client bytes that may still pass before the fault
    std::function<void()> action_;
    bool struck_ = false;
    bool refusing_ = false;
    bool replyCut_ = false;            // ArmReplyCutAfter is armed ...
    uint64_t replyCutAllowance_ = 0;   // ... after this many more device bytes
    std::vector<uint8_t> relayed_;   // the request relayed over the link's own connections
    bool stop_ = false;
    bool holding_ = false;
    bool releasing_ = false;
    int64_t breakAfter_ = -1;     // ReleaseThenDrop: held bytes still to send before the break
    uint64_t replyAllowance_ = 0;
    std::map<int, std::vector<uint8_t>> held_;   // by client fd
    std::thread thread_;
};

// A Call action that holds the link's bytes on the link's thread until it is let go: a test holds
// a device call where it wants it and lets it go on when it is ready. Let it go before the link
// goes (the link waits for its thread).
class LinkHold {
public:
    std::function<void()> Action()
    {
        return [this] {
            std::unique_lock lock(lock_);
            struck_ = true;
            changed_.wait(lock, [this] { return go_; });
        };
    }
    void Reset()
    {
        std::lock_guard lock(lock_);
        struck_ = go_ = false;
    }
    bool Struck() const
    {
        std::lock_guard lock(lock_);
        return struck_;
    }
    void Let()
    {
        {
            std::lock_guard lock(lock_);
            go_ = true;
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool struck_ = false;
    bool go_ = false;
};

// A link to a device port with a hold of its own, let go before the link goes.
struct HeldLink {
    explicit HeldLink(uint16_t devicePort) : link(devicePort) {}
    ~HeldLink() { hold.Let(); }
    HeldLink(const HeldLink&) = delete;
    HeldLink& operator=(const HeldLink&) = delete;

    // Holds the next bytes a client sends (the call they begin) until hold.Let().
    void HoldNextCall()
    {
        hold.Reset();
        link.Arm(LinkCutter::Fault::Call, 0, hold.Action());
    }

    LinkHold hold;
    LinkCutter link;
};

}  // namespace linktest
