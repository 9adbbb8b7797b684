#pragma once

// Network controllers and serial-to-Ethernet converters as they answer LAN discovery and IP
// change datagrams. Listens on a UDP address of its own (loopback in tests), so that nothing is
// ever broadcast on a real network. One thread; all methods may be called from any thread.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ctrlsim {

using Mac = std::array<uint8_t, 6>;

// Addresses in host byte order.
struct LanController {
    Mac mac{};
    uint32_t ip = 0, mask = 0, gateway = 0;
    uint8_t modelByte = 131;
    uint8_t firmware = 0x21;         // high 4 bits major, low 4 bits minor
    uint16_t password = 0;
    uint8_t refuseStatus = 0;        // non-zero: IP changes are refused with this status
};

struct LanConverter {
    Mac mac{};
    uint32_t ip = 0, mask = 0, gateway = 0;
};

class DiscoverySim {
public:
    // Listens on host:port (port 0: any free port); Port() is 0 when that failed.
    explicit DiscoverySim(const std::string& host = "127.0.0.1", uint16_t port = 0);
    ~DiscoverySim();
    DiscoverySim(const DiscoverySim&) = delete;
    DiscoverySim& operator=(const DiscoverySim&) = delete;

    uint16_t Port() const { return port_; }

    void AddController(const LanController& c);
    void AddConverter(const LanConverter& c);
    std::vector<LanController> Controllers() const;
    std::vector<LanConverter> Converters() const;

    // Datagrams sent ahead of the answers to every request (malformed replies, strangers' noise).
    void SetExtraDatagrams(std::vector<std::vector<uint8_t>> datagrams);
    // No answers at all.
    void SetSilent(bool silent);

    // Every datagram received, in order.
    std::vector<std::vector<uint8_t>> Received() const;
    // Waits until at least `count` datagrams have arrived or the time-out passes.
    bool WaitForReceived(size_t count, int timeoutMs) const;

private:
    void Run();
    std::vector<std::vector<uint8_t>> Answer(const std::vector<uint8_t>& request);

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    std::vector<LanController> controllers_;
    std::vector<LanConverter> converters_;
    std::vector<std::vector<uint8_t>> extra_;
    std::vector<std::vector<uint8_t>> log_;
    bool silent_ = false;
    int fd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The answers, for the simulator and its tests.
std::vector<uint8_t> EncodeLanControllerReply(const LanController& c);
std::vector<uint8_t> EncodeConverterReply(const LanConverter& c, uint32_t kind);

}  // namespace ctrlsim
