/*
 * Stands between clients and a device on the loopback interface and forwards bytes both ways until
 * an armed fault cuts, drops, holds or diverts them. One thread in Run polls all sockets and does
 * the accepting and forwarding. The public methods only change state under lock_, and those whose
 * effect cannot wait for traffic also wake the poll. Each accepted client forms a pair with its
 * own device connection, keyed by the client's descriptor, and a second device connection may join
 * the pair later.
 */
#include "tests/support/LinkCutter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace linktest {
namespace {

constexpr size_t kChunk = 4096;

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sends all of it (a blocking socket); false when the peer is gone.
bool SendAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // send may take only a part, so the loop goes on with the rest. MSG_NOSIGNAL turns a
        // closed peer into an error instead of a signal that would end the process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

LinkCutter::LinkCutter(uint16_t devicePort) : devicePort_(devicePort)
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, which getsockname reads back. If a step fails, no
    // thread is started and nothing is served.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

LinkCutter::~LinkCutter()
{
    {
        // Run reads stop_ at the top of each round, so the flag is set before the wake. Sockets
        // are closed only after the join, when the thread can no longer be using their
        // descriptors.
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable())
        thread_.join();
    CloseAll();
    for (int fd : {listenFd_, wakeFd_})
        if (fd >= 0)
            close(fd);
}

// Starts afresh: an earlier strike and the refusal of clients are forgotten, and a pending reply
// cut is dropped. The bytes are counted over the requests of all connections together.
void LinkCutter::Arm(Fault fault, uint64_t bytes, std::function<void()> action)
{
    std::lock_guard lock(lock_);
    fault_ = fault;
    allowance_ = bytes;
    action_ = std::move(action);
    struck_ = false;
    refusing_ = false;
    replyCut_ = false;
}

// The counterpart of Arm for the other direction. It clears the request fault, so only one of the
// two is armed at a time.
void LinkCutter::ArmReplyCutAfter(uint64_t bytes)
{
    std::lock_guard lock(lock_);
    fault_ = Fault::None;
    struck_ = false;
    refusing_ = false;
    replyCut_ = true;
    replyCutAllowance_ = bytes;
}

void LinkCutter::ArmRelay(std::vector<uint8_t> request)
{
    std::lock_guard lock(lock_);
    relayed_ = std::move(request);
}

void LinkCutter::Restore()
{
    // Arm has released the lock by the time it returns, so it is not taken twice here. Replies
    // being held stay held.
    Arm(Fault::None, 0);
    std::lock_guard lock(lock_);
    relayed_.clear();
}

bool LinkCutter::Struck() const
{
    std::lock_guard lock(lock_);
    return struck_;
}

// The first bytes still pass, counted over all connections; Forward keeps what follows in held_.
void LinkCutter::HoldReplies(uint64_t bytes)
{
    std::lock_guard lock(lock_);
    holding_ = true;
    replyAllowance_ = bytes;
}

void LinkCutter::ReleaseReplies()
{
    {
        std::lock_guard lock(lock_);
        holding_ = false;
        releasing_ = true;
        // -1 means that no drop follows. Run's thread does the sending, so the bytes may still be
        // on their way when this returns.
        breakAfter_ = -1;
    }
    Wake();
}

void LinkCutter::ReleaseThenDrop(uint64_t bytes)
{
    {
        std::lock_guard lock(lock_);
        holding_ = false;
        releasing_ = true;
        breakAfter_ = int64_t(bytes);
    }
    Wake();
}

uint64_t LinkCutter::HeldReplyBytes() const
{
    std::lock_guard lock(lock_);
    uint64_t n = 0;
    for (const auto& [key, bytes] : held_)
        n += bytes.size();
    return n;
}

// Takes the held bytes under the lock but sends them without it, since a send can block. With
// breakAfter 100 and clients holding 60 and 80 bytes, the first gets 60 and the second 40, then
// all connections are closed. A limit above the held amount ends in the same drop.
void LinkCutter::SendReleased()
{
    std::map<int, std::vector<uint8_t>> released;
    int64_t breakAfter = -1;
    {
        std::lock_guard lock(lock_);
        if (!releasing_)
            return;
        releasing_ = false;
        released.swap(held_);
        breakAfter = breakAfter_;
        breakAfter_ = -1;
    }
    for (auto& [client, bytes] : released) {
        bool open;
        {
            std::lock_guard lock(lock_);
            open = pairs_.count(client) != 0;
        }
        size_t size = bytes.size();
        if (breakAfter >= 0) {
            size = size_t(std::min<int64_t>(breakAfter, int64_t(size)));
            breakAfter -= int64_t(size);
        }
        if (open && !SendAll(client, bytes.data(), size))
            ClosePair(client);
    }
    if (breakAfter >= 0)
        CloseAll();
}

// Raises the eventfd counter, which makes poll return. The poll has no timeout, so without this a
// release or a stop would wait for the next traffic.
void LinkCutter::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void LinkCutter::Accept()
{
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    std::lock_guard lock(lock_);
    // After a Cut, a new client is accepted and closed at once, so reconnecting does not bring the
    // link back until the next arming.
    if (refusing_) {
        close(client);
        return;
    }
    const int device = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(devicePort_);
    if (device < 0 || connect(device, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (device >= 0)
            close(device);
        close(client);
        return;
    }
    // Without the delay, small pieces leave at once and are not kept back to be merged.
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(device, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    pairs_[client] = {client, device};
}

// Moves one piece of at most kChunk bytes; false asks Run to close the pair. Under the lock it
// only decides how much may pass and whether a fault strikes. Sending and closing come after the
// lock is released, because CloseAll takes it again.
bool LinkCutter::Forward(int from, int to, bool fromClient)
{
    uint8_t buffer[kChunk];
    ssize_t n = recv(from, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    size_t pass = size_t(n);
    Fault strikes = Fault::None;
    std::function<void()> action;
    if (!fromClient) {
        std::lock_guard lock(lock_);
        std::vector<uint8_t>& held = held_[to];
        // Behind bytes already held nothing overtakes.
        if (holding_ || !held.empty()) {
            // With an allowance of 10, a reply of 30 bytes passes 10 and leaves 20 held. While
            // anything is held, later replies queue up whole.
            const size_t through = held.empty() && holding_ ? size_t(std::min<uint64_t>(replyAllowance_, uint64_t(n))) : 0;
            replyAllowance_ -= through;
            held.insert(held.end(), buffer + through, buffer + n);
            pass = through;
        }
        // The lookup above created an entry even when nothing is held.
        if (held.empty())
            held_.erase(to);
        // Only bytes that pass are counted. With an allowance of 100 and replies of 60 and 70, the
        // first leaves 40, and the second is sent up to 40 bytes before the drop. A reply that
        // just uses up the allowance does not strike; the next byte does.
        if (replyCut_ && uint64_t(pass) > replyCutAllowance_) {
            pass = size_t(replyCutAllowance_);
            replyCut_ = false;
            struck_ = true;
            strikes = Fault::Drop;
        } else if (replyCut_) {
            replyCutAllowance_ -= uint64_t(pass);
        }
    }
    if (fromClient) {
        std::lock_guard lock(lock_);
        if (fault_ != Fault::None && !struck_) {
            if (uint64_t(n) > allowance_) {
                pass = size_t(allowance_);
                strikes = fault_;
                // Keeps the fault to a single strike until it is armed again.
                struck_ = true;
                // Copied so that it can run without the lock and may itself call methods that take
                // it.
                action = action_;
                if (strikes == Fault::Cut)
                    refusing_ = true;
            } else {
                allowance_ -= uint64_t(n);
            }
        }
    }
    const auto send = [&](const uint8_t* data, size_t size) {
        return fromClient ? SendFromClient(from, to, data, size) : SendAll(to, data, size);
    };
    if (pass > 0 && !send(buffer, pass))
        return false;
    switch (strikes) {
    case Fault::None: return true;
    case Fault::Cut:
    // The part before the fault has been sent by now. The pairs are already gone, so Run has
    // nothing left to close.
    case Fault::Drop: CloseAll(); return true;
    case Fault::Call:
        if (action)
            action();
        // The rest follows once the action has returned, so the request arrives complete with the
        // action in its middle.
        return send(buffer + pass, size_t(n) - pass);
    }
    return true;
}

bool LinkCutter::SendFromClient(int client, int to, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> relayed;
    {
        std::lock_guard lock(lock_);
        relayed = relayed_;
    }
    const uint8_t* end = data + size;
    // The request is looked for in this piece alone, so it must arrive whole in one, and only its
    // first occurrence is diverted. For 8 bytes found at offset 10 of 30, the device connection
    // gets 10, the relay 8 and the device connection the last 12.
    const uint8_t* at = relayed.empty() ? end : std::search(data, end, relayed.begin(), relayed.end());
    if (at == end)
        return SendAll(to, data, size);
    const int relay = RelayOf(client);
    return relay >= 0 && SendAll(to, data, size_t(at - data)) && SendAll(relay, at, relayed.size()) &&
           SendAll(to, at + relayed.size(), size_t(end - at) - relayed.size());
}

// Connects on first need and keeps the connection with the pair, so later diverted requests use it
// again. Run polls it as a source of replies, which brings its answers to the same client.
int LinkCutter::RelayOf(int client)
{
    std::lock_guard lock(lock_);
    auto it = pairs_.find(client);
    if (it == pairs_.end())
        return -1;
    if (it->second.relay < 0) {
        const int relay = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = Loopback(devicePort_);
        if (relay < 0 || connect(relay, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            if (relay >= 0)
                close(relay);
            return -1;
        }
        int one = 1;
        setsockopt(relay, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        it->second.relay = relay;
        Wake();
    }
    return it->second.relay;
}

// A key that is already gone is ignored. Held replies go with the pair, since the system may give
// the same descriptor to a later client.
void LinkCutter::ClosePair(int key)
{
    std::lock_guard lock(lock_);
    auto it = pairs_.find(key);
    if (it == pairs_.end())
        return;
    close(it->second.client);
    close(it->second.device);
    held_.erase(it->second.client);
    if (it->second.relay >= 0)
        close(it->second.relay);
    pairs_.erase(it);
}

void LinkCutter::CloseAll()
{
    std::lock_guard lock(lock_);
    for (auto& [key, pair] : pairs_) {
        close(pair.client);
        close(pair.device);
        if (pair.relay >= 0)
            close(pair.relay);
    }
    pairs_.clear();
    held_.clear();
}

void LinkCutter::Run()
{
    struct Source {
        int key;   // client fd of the pair, or -1
        int from, to;
        bool fromClient;
    };
    std::vector<pollfd> fds;
    std::vector<Source> sources;
    for (;;) {
        // fds and sources run in parallel; the two placeholders keep index i meaning the same in
        // both. They are rebuilt each round because pairs come and go.
        fds.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        sources.assign({{-1, -1, -1, false}, {-1, -1, -1, false}});
        {
            std::lock_guard lock(lock_);
            if (stop_)
                return;
            for (const auto& [key, pair] : pairs_) {
                fds.push_back({pair.client, POLLIN, 0});
                sources.push_back({key, pair.client, pair.device, true});
                fds.push_back({pair.device, POLLIN, 0});
                sources.push_back({key, pair.device, pair.client, false});
                if (pair.relay >= 0) {
                    fds.push_back({pair.relay, POLLIN, 0});
                    sources.push_back({key, pair.relay, pair.client, false});
                }
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        // Reading resets the counter; left standing, it would make every poll return at once.
        if (fds[0].revents) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = read(wakeFd_, &value, sizeof value);
        }
        // Done before new traffic is read, so that held replies leave ahead of newer ones.
        SendReleased();
        if (fds[1].revents & POLLIN)
            Accept();
        for (size_t i = 2; i < fds.size(); ++i) {
            // Hang-ups and errors count as well: recv in Forward then reports the end, and the
            // pair is closed.
            if (!fds[i].revents)
                continue;
            const Source& s = sources[i];
            {
                // A fault may have closed the pair since the poll.
                std::lock_guard lock(lock_);
                if (!pairs_.count(s.key))
                    continue;
            }
            if (!Forward(s.from, s.to, s.fromClient))
                ClosePair(s.key);
        }
    }
}

}  // namespace linktest
