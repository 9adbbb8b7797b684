#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// The thread that answers the controllers' anti-passback requests over UDP.
//
// It binds to the configured service address (address 0: every interface), answers only senders
// that are network controllers of table Controller (stored as dotted addresses or host names), and
// judges each new request from the stored passages (PassageLedger). Socket failures are retried
// every 500 ms until stopped, with the reply cache kept; the stop flag is looked at at least every
// 100 ms.
class AntiPassbackService {
public:
    // The service's IPv4 address (first octet in the lowest byte) and UDP port, read again each
    // time the socket is (re)opened.
    using ParamsSource = std::function<void(quint32& address, quint16& port)>;

    static constexpr int kIdlePollMs = 100;
    static constexpr int kRetryMs = 500;
    static constexpr int kSenderListMaxAgeMs = 10000; // how stale the list of controllers may get

    // Monotonic milliseconds; the three-minute pause of the reply cache is measured on it.
    using Clock = std::function<int64_t()>;

    // Without a source the controller registry's GetAPServiceParam is used; without a clock the
    // steady clock.
    explicit AntiPassbackService(ParamsSource params = {}, Clock clock = {});
    ~AntiPassbackService();
    AntiPassbackService(const AntiPassbackService&) = delete;
    AntiPassbackService& operator=(const AntiPassbackService&) = delete;

    void Start();
    // Sets the stop flag and waits for the thread.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // The port the socket is bound to, 0 while none is.
    quint16 BoundPort() const { return m_boundPort.load(); }
    // Datagrams taken from the socket so far, of any size, answered or dropped.
    quint64 DatagramsTaken() const { return m_taken.load(); }

private:
    struct Memory;
    void Run();
    // Serves one bound socket until the stop flag is set (false) or the socket fails (true). The
    // memory of the answers given lives as long as the thread, across reopened sockets.
    bool Serve(int socket, Memory& memory);
    void Pause(int ms) const;

    ParamsSource m_params;
    Clock m_clock;
    std::atomic<quint64> m_taken{0};
    std::thread m_thread;
    std::atomic<int> m_stop{0};
    std::atomic<quint16> m_boundPort{0};
};

// The program's one service, started and stopped by start-up, shut-down and the options dialog.
// Start with push set first calls the push handler with start-up bit 2, so that the access
// plug-in tells the controllers where the service listens.
using AntiPassbackPushFn = std::function<quint64(quint64)>;
void SetAntiPassbackPushHandler(AntiPassbackPushFn handler);
void StartAntiPassbackService(bool push);
void StopAntiPassbackService();
