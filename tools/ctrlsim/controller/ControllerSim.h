#pragma once

// The controller simulator: simulated controllers behind TCP ports on loopback and behind
// pseudo-terminal lines, answering from their model, with a log of every frame and fault knobs.
// One thread serves every endpoint; all methods may be called from any thread.

#include "tools/ctrlsim/controller/SimModel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ctrlsim {

enum class AcceptMode {
    Accept,  // connections are taken
    Refuse,  // nothing listens on the port: connects are refused
    Stall,   // the port listens but takes nobody: connects hang
};

struct LogEntry {
    enum class Kind { Connected, Closed, Request, BadFrame, Garbage, Reply };
    Kind kind;
    int endpoint;
    int connection;            // per endpoint; a pty line is connection 0
    int address;               // request and reply: the bus address (-1 for long frames)
    uint8_t command;           // request and reply: the command answered
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point at;
};

class ControllerSim {
public:
    ControllerSim();
    ~ControllerSim();
    ControllerSim(const ControllerSim&) = delete;
    ControllerSim& operator=(const ControllerSim&) = delete;

    // A listening TCP endpoint (port 0: any free port). The endpoint id, or -1.
    int AddTcpEndpoint(const std::string& host = "127.0.0.1", uint16_t port = 0);
    // A serial line on a new pseudo-terminal; PtyPath names the side a client opens. Id or -1.
    int AddPtyEndpoint();

    uint16_t Port(int endpoint) const;
    std::string PtyPath(int endpoint) const;
    // The baud rate the client set on the line (pty endpoints).
    int LineBaud(int endpoint) const;
    // Pty endpoints: answers go at the line's baud rate (baud / 10 bytes a second, 8N1), and the
    // answer starts only once the request would have crossed the line.
    void SetPacing(int endpoint, bool on);
    // Switches without an instant in which the port is free. False when a socket of the new mode
    // could not be made (the old mode then stays); always false on a pty endpoint.
    bool SetAcceptMode(int endpoint, AcceptMode mode);

    void AddController(int endpoint, SimController controller);
    // Runs `change` on a controller under the simulator's lock (faults, password, clock ...).
    void Update(int endpoint, int address, const std::function<void(SimController&)>& change);
    SimController Controller(int endpoint, int address) const;
    // A card held to a reader: when the controller is in card reading mode, its report goes out
    // on the connection that last spoke to it. False when nobody is reading cards there.
    bool PresentCard(int endpoint, int address, uint64_t card);
    // Live records of a controller (device layout without the flag byte): reported to the next poll,
    // or pushed at once on its push connection.
    void InjectEvent(int endpoint, int address, std::vector<uint8_t> record);
    void InjectAlarm(int endpoint, int address, std::vector<uint8_t> record);
    // New state bytes (D family), reported like a record.
    void ChangeState(int endpoint, int address, std::vector<uint8_t> state);
    // A card held to a reader (1-based): an event of `code` at the controller's clock, kept in its
    // event memory and reported to a monitor.
    void PresentCardAt(int endpoint, int address, int reader, uint64_t card, int code);
    // An alarm of an input (1-based) likewise, kept in the alarm memory and reported.
    void AlarmAt(int endpoint, int address, int input, int code);
    // A push connection that hears nothing (no records, no keep-alives) until this is undone.
    void SetPushSilent(int endpoint, int address, bool silent);
    // Closes every TCP connection of the endpoint, as a controller that restarts does.
    void DropConnections(int endpoint);
    // Adds or replaces a command for every controller.
    void AddCommand(CommandSpec spec);

    std::vector<LogEntry> Log() const;
    void ClearLog();
    // On by default. A load benchmark that reads no log turns it off: two entries an exchange
    // would otherwise grow with every request, on the thread that answers.
    void KeepLog(bool keep);
    // Waits until `done(log)` holds or the time-out passes; the last result of `done`.
    bool WaitForLog(const std::function<bool(const std::vector<LogEntry>&)>& done, int timeoutMs) const;

private:
    struct Chunk;
    struct Connection;
    struct Endpoint;

    void Run();
    void Wake();
    void AcceptOn(Endpoint& ep);
    void ReadFrom(Connection& c);
    void Dispatch(Connection& c, const SimRequest& request);
    void Flush(Connection& c, std::chrono::steady_clock::time_point now);
    // Lets the replies held for the next request go.
    void ReleaseHeld(Connection& c);
    // Drops the whole replies of that command to that address not yet begun on the connection.
    void DropUnsent(Connection& c, int address, uint8_t command);
    void SendUnasked(Connection& c, std::vector<uint8_t> answer, int address, uint8_t command,
                     std::chrono::steady_clock::time_point due, SimLiveReply carried = {});
    // True when the client of a TCP connection has closed it (nothing more to read behind what came).
    bool ClientGone(const Connection& c) const;
    void Report(int endpoint, int address, const std::function<void(SimController&)>& change);
    // Pushes pending records and keep-alives; the time the next keep-alive is due.
    std::chrono::steady_clock::time_point ServePushConnections(std::chrono::steady_clock::time_point now);
    void CloseConnection(int id);
    void AddLog(LogEntry::Kind kind, const Connection& c, int address, uint8_t command, std::vector<uint8_t> bytes);
    // A socket bound to the endpoint's port (taking the port it got on a port 0), or -1.
    int BindPort(Endpoint& ep);
    int OpenListener(Endpoint& ep, int backlog);
    bool FillQueue(Endpoint& ep);
    Connection* FindConnection(int id);

    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    CommandTable commands_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    int nextConnection_ = 0;
    std::vector<LogEntry> log_;
    bool keepLog_ = true;
    int wakeFd_ = -1;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace ctrlsim
