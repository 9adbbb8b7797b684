/*
 * Plays controllers on TCP ports and pseudo-terminal lines. One thread polls the sockets, cuts the
 * bytes read into requests, lets the command's handler answer, and queues the answer as timed
 * pieces that are written once due. The public methods run on the caller's thread: they change the
 * shared endpoints, connections and log under one mutex, which the loop gives up only while it
 * polls, and wake the loop where it has to look again. An endpoint must be added before its
 * controllers, since they are looked up by its id.
 */
#include "tools/ctrlsim/controller/ControllerSim.h"

#include "tools/ctrlsim/controller/SimFrames.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>

namespace ctrlsim {

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kListenBacklog = 16;
constexpr size_t kMaxInput = 64 * 1024;   // a line that sends more without a frame is cleared
constexpr size_t kPacedPiece = 4;         // bytes written at once on a paced line
// Stands in for a speed that BaudOf does not list, and for a paced line whose settings cannot be
// read.
constexpr int kDefaultLineBaud = 19200;
// Applies to both waits in FillQueue, one after the other, so a switch to Stall can take about a
// second.
constexpr int kFillerConnectMs = 500;

// speed_t holds a code, not necessarily the number of bits per second, hence the table. The result
// is never zero, so WireTime can divide by it.
int BaudOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return kDefaultLineBaud;
    }
}

// The IPv4 address of `host` (dotted) and `port`; false for a host that is not one.
bool ToSockAddr(const std::string& host, uint16_t port, sockaddr_in& addr)
{
    addr = sockaddr_in{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    return inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1;
}

// Whether a plain socket could bind the port now.
bool PortIsFree(const std::string& host, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    sockaddr_in addr;
    // Only SO_REUSEADDR is set: the remains of closed connections do not count as use, while a
    // socket listening on the port still makes the bind fail.
    const bool free = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
        ToSockAddr(host, port, addr) && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return free;
}

// The descriptor becomes -1 so that a later close cannot hit a number the system has given out
// again.
void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Time a paced line needs for `bytes` at `baud`: ten bit times a byte (8N1).
Clock::duration WireTime(size_t bytes, int baud)
{
    // Multiplied before dividing, in 64 bits, to keep the fraction without overflow: 4 bytes at
    // 19200 baud give 40000000 / 19200 = 2083 microseconds. The baud must not be zero.
    return std::chrono::microseconds(static_cast<long long>(bytes) * 10 * 1000000 / baud);
}

}  // namespace

// A stretch of output waiting in a connection's queue. The queue goes out strictly from front to
// back, so a piece that is not due, or is held, also stops those behind it. The offset counts what
// a partial write has already sent.
struct ControllerSim::Chunk {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    size_t offset = 0;
    bool closeAfter = false;
    bool held = false;             // waits for the next request (its due time is shifted then)
    bool logReply = false;         // the last piece of an answer: log it once written
    // The whole answer frame, without noise or surplus; with a split answer it is longer than
    // bytes.
    std::vector<uint8_t> answer;
    int address = -1;
    uint8_t command = 0;
    SimLiveReply carried;          // live records of the answer: back to the controller if it never goes
};

// A TCP client, or the master side of a pseudo-terminal, which stays a connection as long as the
// simulator lives. The id is unique over the endpoints, while index counts the connections of one
// endpoint from 0. For a pseudo-terminal fd is the endpoint's masterFd, and the endpoint owns it.
struct ControllerSim::Connection {
    int id = 0;
    int endpoint = 0;
    int index = 0;
    int fd = -1;
    bool pty = false;
    std::vector<uint8_t> in;
    std::deque<Chunk> out;
};

// A port or a serial line with the controllers on it, by bus address. Endpoints are only appended,
// so the id is also the position in endpoints_ and stays valid.
struct ControllerSim::Endpoint {
    int id = 0;
    bool pty = false;
    std::string host;
    uint16_t port = 0;
    int listenFd = -1;
    int holdFd = -1;         // refusing: bound to the port without listening, so the port stays ours
    int fillerFd = -1;       // a connection of our own that keeps a stalled port's queue full
    AcceptMode mode = AcceptMode::Accept;
    int masterFd = -1;
    int slaveFd = -1;        // kept open so the master never sees a hang-up between clients
    std::string path;
    bool pace = false;
    int nextIndex = 0;
    std::map<int, SimController> controllers;
    std::map<int, int> lastConnection;   // bus address -> the connection that last addressed it
};

ControllerSim::ControllerSim()
{
    AddBasicCommands(commands_);
    AddMCommands(commands_);
    AddDCommands(commands_);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Started last, because Run polls wakeFd_ and uses the command table from its first turn.
    thread_ = std::thread([this] { Run(); });
}

ControllerSim::~ControllerSim()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    // The descriptors below are closed only after the thread has ended, since it polls them
    // without holding the mutex.
    thread_.join();
    // A pseudo-terminal connection is passed over: its descriptor is the endpoint's masterFd,
    // which the next loop closes.
    for (auto& [id, c] : connections_)
        if (!c->pty)
            close(c->fd);
    for (auto& ep : endpoints_) {
        for (int fd : {ep->listenFd, ep->holdFd, ep->fillerFd, ep->masterFd, ep->slaveFd})
            if (fd >= 0)
                close(fd);
    }
    close(wakeFd_);
}

// The eventfd keeps a count until Run reads it, so a wake sent before the loop starts to poll is
// not lost, and several in a row end the wait just once.
void ControllerSim::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

int ControllerSim::BindPort(Endpoint& ep)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Both: a socket that takes over the port binds it while the one it replaces still holds it,
    // so that a mode switch never leaves the port free for someone else.
    int one = 1;
    sockaddr_in addr;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0 || !ToSockAddr(ep.host, ep.port, addr) ||
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // With port 0 the kernel has picked a number. It is stored in the endpoint, so that a later
    // bind for another accept mode asks for the same port again.
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    ep.port = ntohs(addr.sin_port);
    return fd;
}

int ControllerSim::OpenListener(Endpoint& ep, int backlog)
{
    const int fd = BindPort(ep);
    if (fd < 0)
        return -1;
    if (listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Gives the new endpoint's id, or -1. Port 0 lets the kernel choose and skips the check for other
// users. The socket is opened without the mutex, as the loop does not know the endpoint yet.
int ControllerSim::AddTcpEndpoint(const std::string& host, uint16_t port)
{
    // Our own sockets share a port (see BindPort); a port that someone else already uses is
    // refused all the same.
    if (port != 0 && !PortIsFree(host, port))
        return -1;
    auto ep = std::make_unique<Endpoint>();
    ep->host = host;
    ep->port = port;
    ep->listenFd = OpenListener(*ep, kListenBacklog);
    if (ep->listenFd < 0)
        return -1;
    std::lock_guard lock(mutex_);
    // The id must be taken under the same lock as the push_back, or two callers could get the same
    // position.
    ep->id = static_cast<int>(endpoints_.size());
    endpoints_.push_back(std::move(ep));
    Wake();
    // ep has been moved from, so the id is read back from the list; the lock is still held, so the
    // last entry is ours.
    return endpoints_.back()->id;
}

int ControllerSim::AddPtyEndpoint()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    char* name = nullptr;
    // The slave side can be opened only after grantpt and unlockpt have succeeded.
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !(name = ptsname(master))) {
        close(master);
        return -1;
    }
    auto ep = std::make_unique<Endpoint>();
    ep->pty = true;
    ep->path = name;
    ep->masterFd = master;
    ep->slaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The one thread serves the other connections too, so a read or write on this line must not
    // block it.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    termios tio{};
    if (ep->slaveFd < 0 || tcgetattr(ep->slaveFd, &tio) != 0) {
        close(master);
        if (ep->slaveFd >= 0)
            close(ep->slaveFd);
        return -1;
    }
    // Raw until a client sets the line up: no echo of our answers, no line editing.
    cfmakeraw(&tio);
    tcsetattr(ep->slaveFd, TCSANOW, &tio);

    std::lock_guard lock(mutex_);
    ep->id = static_cast<int>(endpoints_.size());
    // A serial line has no accept step, so its connection is made here, once, and no Connected
    // entry is logged for it.
    auto c = std::make_unique<Connection>();
    c->id = nextConnection_++;
    c->endpoint = ep->id;
    c->index = ep->nextIndex++;
    c->fd = master;
    c->pty = true;
    connections_[c->id] = std::move(c);
    endpoints_.push_back(std::move(ep));
    Wake();
    return endpoints_.back()->id;
}

uint16_t ControllerSim::Port(int endpoint) const
{
    std::lock_guard lock(mutex_);
    return endpoints_.at(endpoint)->port;
}

std::string ControllerSim::PtyPath(int endpoint) const
{
    std::lock_guard lock(mutex_);
    return endpoints_.at(endpoint)->path;
}

// The speed the client has set on the line; one that BaudOf does not know reads as 19200. The
// result is 0 when the settings cannot be read, as on a TCP endpoint, which has no slave side.
int ControllerSim::LineBaud(int endpoint) const
{
    std::lock_guard lock(mutex_);
    termios tio{};
    if (tcgetattr(endpoints_.at(endpoint)->slaveFd, &tio) != 0)
        return 0;
    return BaudOf(cfgetospeed(&tio));
}

// Dispatch looks at this when a request arrives, so answers already queued keep their times. It
// has no effect on a TCP endpoint.
void ControllerSim::SetPacing(int endpoint, bool on)
{
    std::lock_guard lock(mutex_);
    endpoints_.at(endpoint)->pace = on;
}

// Affects new connects only: connections already accepted stay open in the three modes. A
// pseudo-terminal has no accept mode and gives false; asking for the current mode changes nothing
// and gives true.
bool ControllerSim::SetAcceptMode(int endpoint, AcceptMode mode)
{
    std::lock_guard lock(mutex_);
    Endpoint& ep = *endpoints_.at(endpoint);
    if (ep.pty)
        return false;
    if (ep.mode == mode)
        return true;
    // The socket of the new mode takes the port before the old one lets it go.
    if (mode == AcceptMode::Refuse) {
        const int hold = BindPort(ep);
        if (hold < 0)
            return false;
        CloseFd(ep.fillerFd);
        // Connections still waiting in the queue are reset, as with a controller that goes away.
        if (ep.listenFd >= 0)
            shutdown(ep.listenFd, SHUT_RDWR);
        CloseFd(ep.listenFd);
        ep.holdFd = hold;
    } else {
        // Refuse is the mode that closes the listener. Between Accept and Stall the same socket
        // stays, and calling listen again changes the length of its queue.
        if (ep.listenFd < 0) {
            ep.listenFd = OpenListener(ep, kListenBacklog);
            if (ep.listenFd < 0)
                return false;
        }
        CloseFd(ep.holdFd);
        CloseFd(ep.fillerFd);
        if (mode == AcceptMode::Stall) {
            if (!FillQueue(ep))
                return false;
        } else if (listen(ep.listenFd, kListenBacklog) != 0) {
            return false;
        }
    }
    ep.mode = mode;
    // The wait in progress still uses the old set of sockets; waking the loop makes it build a new
    // one.
    Wake();
    return true;
}

// Must be called with the mutex held: the loop then cannot accept our own connection before the
// mode says Stall, and after that it leaves the listener alone.
bool ControllerSim::FillQueue(Endpoint& ep)
{
    // A backlog of 0 holds one connection; ours fills it, so the kernel drops the SYN of every
    // further connect until the port takes connections again.
    if (listen(ep.listenFd, 0) != 0)
        return false;
    ep.fillerFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (ep.fillerFd < 0)
        return false;
    sockaddr_in addr;
    ToSockAddr(ep.host, ep.port, addr);  // the host was checked when the port was bound
    // On a non-blocking socket EINPROGRESS is the normal start of a connect; the polls below wait
    // for its end.
    if (connect(ep.fillerFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        CloseFd(ep.fillerFd);
        return false;
    }
    // Ours must be in the queue before anyone else's connect arrives: connected on our side is
    // not enough, since the kernel may take its last step later (under load, after a connect
    // from another processor). The listener is readable once it holds ours. (Where the kernel
    // drops even ours, every connect hangs, which is the point.)
    pollfd p{ep.fillerFd, POLLOUT, 0};
    poll(&p, 1, kFillerConnectMs);
    pollfd queued{ep.listenFd, POLLIN, 0};
    poll(&queued, 1, kFillerConnectMs);
    return true;
}

// A controller already at this address is replaced, together with its state.
void ControllerSim::AddController(int endpoint, SimController controller)
{
    std::lock_guard lock(mutex_);
    endpoints_.at(endpoint)->controllers[controller.address] = std::move(controller);
}

// The change runs with the mutex held, so it must not call the simulator's methods, which take the
// same mutex. The loop is not woken: what should be pushed at once goes through Report.
void ControllerSim::Update(int endpoint, int address, const std::function<void(SimController&)>& change)
{
    std::lock_guard lock(mutex_);
    change(endpoints_.at(endpoint)->controllers.at(address));
}

// Returns a copy, so the caller can look at it while the loop goes on changing the original.
SimController ControllerSim::Controller(int endpoint, int address) const
{
    std::lock_guard lock(mutex_);
    return endpoints_.at(endpoint)->controllers.at(address);
}

// Answers a card reading that a client has started, on the connection that last addressed the
// controller. False when no reading is on, the controller was never addressed, or that connection
// is gone.
bool ControllerSim::PresentCard(int endpoint, int address, uint64_t card)
{
    std::lock_guard lock(mutex_);
    Endpoint& ep = *endpoints_.at(endpoint);
    auto controller = ep.controllers.find(address);
    auto last = ep.lastConnection.find(address);
    if (controller == ep.controllers.end() || !controller->second.cardReading || last == ep.lastConnection.end())
        return false;
    Connection* c = FindConnection(last->second);
    if (!c)
        return false;
    // The low 40 bits of the number, highest byte first: 0x0102030405 becomes 01 02 03 04 05.
    // Higher bits are dropped.
    const std::vector<uint8_t> payload = {static_cast<uint8_t>(card >> 32), static_cast<uint8_t>(card >> 24),
                                          static_cast<uint8_t>(card >> 16), static_cast<uint8_t>(card >> 8),
                                          static_cast<uint8_t>(card)};
    Chunk chunk;
    // Not before the last queued piece, so that due times never fall along the queue.
    chunk.due = c->out.empty() ? Clock::now() : c->out.back().due;
    chunk.bytes = EncodeDataReply(false, payload);
    chunk.logReply = true;
    chunk.answer = chunk.bytes;
    chunk.address = address;
    chunk.command = kCmdStartReadCard;
    c->out.push_back(std::move(chunk));
    Wake();
    return true;
}

void ControllerSim::AddCommand(CommandSpec spec)
{
    std::lock_guard lock(mutex_);
    commands_.Add(std::move(spec));
}

std::vector<LogEntry> ControllerSim::Log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

void ControllerSim::ClearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

void ControllerSim::KeepLog(bool keep)
{
    std::lock_guard lock(mutex_);
    keepLog_ = keep;
}

// The condition is tested at once and again after new entries, with the mutex held, and its last
// result is returned. While the log is switched off no entry arrives, so only the timeout ends the
// wait.
bool ControllerSim::WaitForLog(const std::function<bool(const std::vector<LogEntry>&)>& done, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return logChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(log_); });
}

// Callers hold the mutex, which also guards the log that WaitForLog and Log read.
void ControllerSim::AddLog(LogEntry::Kind kind, const Connection& c, int address, uint8_t command,
                           std::vector<uint8_t> bytes)
{
    if (!keepLog_)
        return;
    log_.push_back({kind, c.endpoint, c.index, address, command, std::move(bytes), Clock::now()});
    logChanged_.notify_all();
}

bool ControllerSim::ClientGone(const Connection& c) const
{
    if (c.pty)
        return false;
    // The end of the stream right behind the bytes read: the client closed after sending them.
    uint8_t next;
    // Peeking leaves the stream as it is. Only 0 means closed: an open connection with nothing to
    // read gives -1, and a byte still waiting gives 1.
    return recv(c.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

ControllerSim::Connection* ControllerSim::FindConnection(int id)
{
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second.get();
}

// Destroys the Connection, so a caller must not touch its reference afterwards; ReadFrom and Flush
// copy the id first. A pseudo-terminal is never closed here.
void ControllerSim::CloseConnection(int id)
{
    auto it = connections_.find(id);
    if (it == connections_.end() || it->second->pty)
        return;
    // Answers that never went out give their live records back: they wait for the next report.
    Endpoint& ep = *endpoints_[it->second->endpoint];
    for (const Chunk& chunk : it->second->out)
        if (auto controller = ep.controllers.find(chunk.address); controller != ep.controllers.end())
            ReturnLiveRecords(controller->second, chunk.carried);
    AddLog(LogEntry::Kind::Closed, *it->second, -1, 0, {});
    close(it->second->fd);
    connections_.erase(it);
}

void ControllerSim::AcceptOn(Endpoint& ep)
{
    // The listener does not block, so the loop ends when the queue is empty and accept4 fails.
    for (;;) {
        int fd = accept4(ep.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto c = std::make_unique<Connection>();
        c->id = nextConnection_++;
        c->endpoint = ep.id;
        c->index = ep.nextIndex++;
        c->fd = fd;
        AddLog(LogEntry::Kind::Connected, *c, -1, 0, {});
        connections_[c->id] = std::move(c);
    }
}

void ControllerSim::ReadFrom(Connection& c)
{
    const int id = c.id;
    uint8_t buffer[4096];
    ssize_t n = read(c.fd, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            CloseConnection(id);
        return;
    }
    c.in.insert(c.in.end(), buffer, buffer + n);
    // One read can bring several frames or part of one. Whole frames are handled in turn and an
    // incomplete rest stays in c.in for the next read. The loop ends only if ParseRequest consumes
    // something whenever it does not report Incomplete.
    for (;;) {
        SimRequest request;
        ParseResult r = ParseRequest(c.in, commands_, request);
        if (r.status == ParseStatus::Incomplete) {
            if (c.in.size() > kMaxInput)
                c.in.clear();
            return;
        }
        std::vector<uint8_t> taken(c.in.begin(), c.in.begin() + r.consumed);
        c.in.erase(c.in.begin(), c.in.begin() + r.consumed);
        if (r.status == ParseStatus::Garbage) {
            AddLog(LogEntry::Kind::Garbage, c, -1, 0, std::move(taken));
        } else if (r.status == ParseStatus::BadSum) {
            AddLog(LogEntry::Kind::BadFrame, c, -1, 0, std::move(taken));
        } else {
            AddLog(LogEntry::Kind::Request, c, request.address, request.command, std::move(taken));
            // Before Dispatch, which places its answer behind the last queued piece and so needs
            // the released pieces to have their new times.
            ReleaseHeld(c);
            request.connection = c.id;
            request.clientGone = ClientGone(c);
            Dispatch(c, request);
        }
    }
}

void ControllerSim::Dispatch(Connection& c, const SimRequest& request)
{
    Endpoint& ep = *endpoints_[c.endpoint];
    SimController* controller = nullptr;
    // A long frame is not matched by address: it goes to the controller with the lowest bus
    // address on the endpoint.
    if (request.longFrame) {
        if (!ep.controllers.empty())
            controller = &ep.controllers.begin()->second;
    } else if (auto it = ep.controllers.find(request.address); it != ep.controllers.end()) {
        controller = &it->second;
    }
    const CommandSpec* spec = commands_.Find(request.command);
    if (!controller || !spec)
        return;   // nobody at that address, or a command this controller does not know
    // Noted before the faults apply, so PresentCard finds the connection even if this request gets
    // no answer.
    ep.lastConnection[controller->address] = c.id;

    const Faults faults = controller->NextFaults();
    // The handler has not run yet, so a request met with silence does not change the controller
    // through it.
    if (faults.silent)
        return;
    SimReply reply;
    std::span<const uint8_t> args(request.data);
    if (spec->password) {
        // The password comes first, low byte before high byte: 34 12 in hex is 0x1234. Fewer than
        // two bytes count as wrong, and the handler gets only what follows them.
        const bool match = args.size() >= 2 && (args[0] | (args[1] << 8)) == controller->password;
        reply = match ? spec->handler(*controller, request, args.subspan(2)) : SimReply::Ack(kStatusWrongPassword);
    } else {
        reply = spec->handler(*controller, request, args);
    }
    if (reply.endsMoreOf)
        DropUnsent(c, request.address, reply.endsMoreOf);
    if (reply.kind == SimReply::Kind::None)
        return;

    const bool isAck = reply.kind == SimReply::Kind::Ack;
    // Only a success is turned into a refusal, and the handler has already done its work by then.
    // An error status of its own stays, and a data reply is not affected.
    if (isAck && reply.status == 0 && faults.refuseStatus)
        reply.status = static_cast<uint8_t>(faults.refuseStatus);
    std::vector<uint8_t> answer = isAck ? EncodeAck(request, reply.status) : EncodeDataReply(request.longFrame, reply.payload);
    // Adding 1 makes the sum differ in any case, since 255 wraps to 0.
    if (faults.wrongSum)
        answer[SumIndexOf(answer, isAck, request.longFrame)] += 1;

    std::vector<uint8_t> wire = faults.noise;
    wire.insert(wire.end(), answer.begin(), answer.end());
    wire.insert(wire.end(), faults.surplus.begin(), faults.surplus.end());
    // Marks the last byte of the real answer on the wire: 3 bytes of noise, a 10-byte answer and 2
    // of surplus give 13 of 15.
    const size_t answerEnd = faults.noise.size() + answer.size();

    int baud = 0;
    if (ep.pty && ep.pace) {
        termios tio{};
        baud = tcgetattr(ep.slaveFd, &tio) == 0 ? BaudOf(cfgetospeed(&tio)) : kDefaultLineBaud;
    }
    // The delay counts from now; on a paced line the time the request itself needs to cross is
    // added.
    Clock::time_point start = Clock::now() + std::chrono::milliseconds(faults.lateMs);
    if (baud)
        start += WireTime(request.raw.size(), baud);
    if (!c.out.empty())
        start = std::max(start, c.out.back().due);

    // The whole wire in one piece unless a split is asked for; a paced line caps it at 4 bytes, so
    // a split of 10 still goes out in fours there.
    size_t piece = wire.size();
    if (faults.splitBytes > 0)
        piece = static_cast<size_t>(faults.splitBytes);
    if (baud)
        piece = std::min(piece, kPacedPiece);
    // To break off mid-reply, half of noise and answer goes out, but at least one byte: 13 gives
    // 6. The surplus is then never reached.
    size_t limit = wire.size();
    if (faults.closeMidReply && !c.pty)
        limit = std::max<size_t>(1, answerEnd / 2);

    // With 10 bytes, a split of 4 and a gap of 50 ms on an unpaced line, pieces of 4, 4 and 2
    // bytes are due at the start, 50 ms and 100 ms later.
    Clock::time_point due = start;
    for (size_t at = 0; at < limit;) {
        const size_t end = std::min(at + piece, limit);
        // On a paced line a piece is out once its last byte has crossed the line.
        if (baud)
            due += WireTime(end - at, baud);
        Chunk chunk;
        chunk.due = due;
        chunk.held = faults.heldForNextRequest;
        chunk.bytes.assign(wire.begin() + at, wire.begin() + end);
        // The answer is logged once the piece holding its last byte is out.
        if (at < answerEnd && answerEnd <= end) {
            chunk.logReply = true;
            chunk.answer = answer;
            chunk.address = request.address;
            chunk.command = request.command;
            if (!reply.live.empty())
                chunk.carried = std::move(reply.live.front());
        }
        if (end == limit && limit < wire.size())
            chunk.closeAfter = true;
        c.out.push_back(std::move(chunk));
        if (faults.splitBytes > 0 && end < limit)
            due += std::chrono::milliseconds(faults.gapMs);
        at = end;
    }
    // The connection closes behind the cut reply, so follow-up answers are not queued.
    if (limit < wire.size())
        return;
    for (size_t i = 0; i < reply.more.size(); ++i) {
        due += std::chrono::milliseconds(reply.moreGapMs);
        // The first entry of live belongs to the answer itself, so follow-up i takes entry i + 1,
        // or nothing when there is none.
        SimLiveReply carried = i + 1 < reply.live.size() ? std::move(reply.live[i + 1]) : SimLiveReply{};
        SendUnasked(c, EncodeDataReply(request.longFrame, reply.more[i]), request.address, request.command, due,
                    std::move(carried));
    }
}

// Pieces due at 100 and 150 ms and released at 400 get a shift of 300 and go at 400 and 450. If
// the first is not due yet the shift is zero, so a delay still to run is kept.
void ControllerSim::ReleaseHeld(Connection& c)
{
    const Clock::time_point now = Clock::now();
    Clock::duration shift{};
    bool first = true;
    for (Chunk& chunk : c.out) {
        if (!chunk.held)
            continue;
        // The pieces keep their gaps; the first goes now.
        if (first)
            shift = std::max(now - chunk.due, Clock::duration::zero());
        first = false;
        chunk.due += shift;
        chunk.held = false;
    }
}

void ControllerSim::DropUnsent(Connection& c, int address, uint8_t command)
{
    // Only answers that lie whole in one untouched piece are removed. One already begun must be
    // finished, or the client would get a torn frame.
    std::erase_if(c.out, [&](const Chunk& chunk) {
        return chunk.logReply && chunk.offset == 0 && chunk.address == address && chunk.command == command &&
               chunk.bytes.size() == chunk.answer.size();
    });
}

void ControllerSim::SendUnasked(Connection& c, std::vector<uint8_t> answer, int address, uint8_t command,
                                Clock::time_point due, SimLiveReply carried)
{
    if (!c.out.empty())
        due = std::max(due, c.out.back().due);
    Chunk chunk;
    chunk.due = due;
    chunk.bytes = answer;
    chunk.logReply = true;
    chunk.answer = std::move(answer);
    chunk.address = address;
    chunk.command = command;
    chunk.carried = std::move(carried);
    c.out.push_back(std::move(chunk));
}

// As Update, but wakes the loop, so that ServePushConnections sees the change now and not at the
// next traffic.
void ControllerSim::Report(int endpoint, int address, const std::function<void(SimController&)>& change)
{
    std::lock_guard lock(mutex_);
    change(endpoints_.at(endpoint)->controllers.at(address));
    Wake();
}

void ControllerSim::InjectEvent(int endpoint, int address, std::vector<uint8_t> record)
{
    Report(endpoint, address, [&](SimController& c) { c.live.AddEvent(std::move(record)); });
}

void ControllerSim::InjectAlarm(int endpoint, int address, std::vector<uint8_t> record)
{
    Report(endpoint, address, [&](SimController& c) { c.live.AddAlarm(std::move(record)); });
}

void ControllerSim::ChangeState(int endpoint, int address, std::vector<uint8_t> state)
{
    Report(endpoint, address, [&](SimController& c) {
        // A shorter state is filled up with zeros and a longer one cut, so the controller keeps
        // the fixed length.
        state.resize(kSimStateBytes);
        c.state = std::move(state);
        c.live.stateChanged = true;
    });
}

void ControllerSim::PresentCardAt(int endpoint, int address, int reader, uint64_t card, int code)
{
    Report(endpoint, address, [&](SimController& c) { TakeEvent(c, CardEventNow(c, reader, card, code)); });
}

void ControllerSim::AlarmAt(int endpoint, int address, int input, int code)
{
    Report(endpoint, address, [&](SimController& c) { TakeAlarm(c, AlarmNow(c, input, code)); });
}

// While silent, neither records nor keep-alives are pushed, and the records stay with the
// controller. Ending the silence wakes the loop, which then takes them up.
void ControllerSim::SetPushSilent(int endpoint, int address, bool silent)
{
    Report(endpoint, address, [silent](SimController& c) { c.live.silent = silent; });
}

void ControllerSim::DropConnections(int endpoint)
{
    std::lock_guard lock(mutex_);
    // Collected first, because CloseConnection erases from the map being walked.
    std::vector<int> ids;
    for (auto& [id, c] : connections_)
        if (c->endpoint == endpoint && !c->pty)
            ids.push_back(id);
    for (int id : ids)
        CloseConnection(id);
    Wake();
}

// Queues what the controllers have to push and gives the time of the earliest keep-alive still to
// come, or the maximum when none is set, which Run uses to limit its wait.
Clock::time_point ControllerSim::ServePushConnections(Clock::time_point now)
{
    Clock::time_point next = Clock::time_point::max();
    for (auto& ep : endpoints_) {
        for (auto& [address, controller] : ep->controllers) {
            SimLive& live = controller.live;
            if (live.pushConnection < 0)
                continue;
            Connection* c = FindConnection(live.pushConnection);
            if (!c) {
                // The client has gone; the records are not taken and wait until a push connection
                // is set again.
                live.pushConnection = -1;
                continue;
            }
            if (live.silent)
                continue;
            auto replies = TakeLiveReplies(controller);
            const auto keepAlive = std::chrono::milliseconds(live.keepAliveMs);
            // A keep-alive goes only when there is nothing else to send. Any push restarts the
            // interval: with 5000 ms and the last push at 12 s, the next is due at 17 s.
            if (replies.empty() && live.keepAliveMs > 0 && now - live.lastPush >= keepAlive)
                replies.push_back({NothingReply(controller), false, {}});
            for (auto& reply : replies) {
                // Encoded before the payload is cleared. The rest of the reply travels with the
                // piece, so that CloseConnection can give its records back.
                std::vector<uint8_t> frame = EncodeDataReply(false, reply.payload);
                reply.payload.clear();
                SendUnasked(*c, std::move(frame), address, kCmdPush, now, std::move(reply));
                live.lastPush = now;
            }
            if (live.keepAliveMs > 0)
                next = std::min(next, live.lastPush + keepAlive);
        }
    }
    return next;
}

void ControllerSim::Flush(Connection& c, Clock::time_point now)
{
    const int id = c.id;
    // Looks at the front alone, so a held piece keeps later ones waiting and the order on the wire
    // stays that of the queue.
    while (!c.out.empty() && !c.out.front().held && c.out.front().due <= now) {
        Chunk& chunk = c.out.front();
        const uint8_t* p = chunk.bytes.data() + chunk.offset;
        const size_t left = chunk.bytes.size() - chunk.offset;
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and by
        // default end the process.
        ssize_t n = c.pty ? write(c.fd, p, left) : send(c.fd, p, left, MSG_NOSIGNAL);
        if (n < 0) {
            // The piece stays in front with its offset, and the loop tries the rest again when the
            // line takes more.
            if (errno == EAGAIN || errno == EINTR)
                return;
            CloseConnection(id);
            return;
        }
        chunk.offset += static_cast<size_t>(n);
        if (chunk.offset < chunk.bytes.size())
            return;
        if (chunk.logReply)
            AddLog(LogEntry::Kind::Reply, c, chunk.address, chunk.command, chunk.answer);
        // Copied because pop_front destroys the piece. The piece leaves the queue before the
        // close, or CloseConnection would give back records that have been sent.
        const bool closeAfter = chunk.closeAfter;
        c.out.pop_front();
        if (closeAfter && !c.pty) {
            CloseConnection(id);
            return;
        }
    }
}

void ControllerSim::Run()
{
    enum class Source { Wake, Listener, Connection };
    std::vector<pollfd> fds;
    std::vector<std::pair<Source, int>> sources;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        fds.clear();
        sources.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        sources.push_back({Source::Wake, 0});
        for (auto& ep : endpoints_) {
            // A stalled listener must stay out of the set: our own waiting connection keeps it
            // readable, and the poll would return at once again and again.
            if (!ep->pty && ep->listenFd >= 0 && ep->mode == AcceptMode::Accept) {
                fds.push_back({ep->listenFd, POLLIN, 0});
                sources.push_back({Source::Listener, ep->id});
            }
        }
        const Clock::time_point now = Clock::now();
        // Before the connections are looked at, so that pushes queued now count for their events
        // and for the wait.
        Clock::time_point nextDue = ServePushConnections(now);
        for (auto& [id, c] : connections_) {
            short events = POLLIN;
            if (!c->out.empty() && !c->out.front().held) {
                // Writability is asked for only when something is due; an idle line is nearly
                // always writable and would end the wait at once.
                if (c->out.front().due <= now)
                    events |= POLLOUT;
                else
                    nextDue = std::min(nextDue, c->out.front().due);
            }
            fds.push_back({c->fd, events, 0});
            sources.push_back({Source::Connection, id});
        }
        // To the microsecond: on a paced line a piece of a few bytes lasts a millisecond or two, and
        // rounding the wait up to whole milliseconds would stretch the line by that much.
        timespec timeout{};
        const bool waitForDue = nextDue != Clock::time_point::max();
        if (waitForDue) {
            // Not below zero, as a due time may already have passed. A wait of 2.5 ms gives 0
            // seconds and 2500000 nanoseconds.
            const auto wait = std::max<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(nextDue - now).count(), 0);
            timeout.tv_sec = static_cast<time_t>(wait / 1000000000);
            timeout.tv_nsec = static_cast<long>(wait % 1000000000);
        }

        lock.unlock();
        // With nothing due there is no timeout: only traffic, Wake or a signal ends the wait. The
        // mutex is free meanwhile, so the public methods can work.
        int n = ppoll(fds.data(), fds.size(), waitForDue ? &timeout : nullptr, nullptr);
        lock.lock();
        if (n < 0 && errno != EINTR)
            break;

        for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // Entries of fds and sources are added in pairs, so the same position tells whose
            // descriptor it is.
            auto [source, id] = sources[i];
            if (source == Source::Wake) {
                uint64_t value;
                [[maybe_unused]] ssize_t r = read(wakeFd_, &value, sizeof value);
            } else if (source == Source::Listener) {
                Endpoint& ep = *endpoints_[id];
                // The mode may have changed while the mutex was free, so the poll result alone is
                // not enough. Connections are looked up again by id for the same reason.
                if (ep.listenFd >= 0 && ep.mode == AcceptMode::Accept)
                    AcceptOn(ep);
            } else if (Connection* c = FindConnection(id)) {
                // A hang-up or an error is also read, since the read is what finds the end and
                // closes the connection. Writability needs no step here, as the flush below visits
                // the connections anyway.
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                    ReadFrom(*c);
            }
        }
        // Taken anew, so that an answer queued in this turn without delay is already due and goes
        // out now.
        const Clock::time_point after = Clock::now();
        // Flush may close a connection and erase it from the map, so the walk goes over a copy of
        // the ids.
        std::vector<int> ids;
        for (auto& [id, c] : connections_)
            ids.push_back(id);
        for (int id : ids)
            if (Connection* c = FindConnection(id))
                Flush(*c, after);
    }
}

}  // namespace ctrlsim
