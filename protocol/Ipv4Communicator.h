#pragma once

#include "protocol/Communicator.h"

namespace pellogen {

// TCP timings.
constexpr int kConnectTimeoutMs = 4000;
constexpr int kTcpReadMarginMs = 500;      // added to every read time-out
constexpr int kTcpWriteMarginMs = 500;     // added to every write time-out, with 1 ms per 8192 bytes
constexpr int kTcpWriteBytesPerMs = 8192;

// A TCP connection to a network controller or a serial-to-Ethernet converter. Connected by Open,
// dropped by any failed write or read (and a read time-out with drop-on-time-out set); the next
// exchange connects again.
class CIPV4Communicator : public CCommunicator {
public:
    CIPV4Communicator() = default;
    ~CIPV4Communicator() override;

    int Init(const CommParams& params);

    int Open(const AbortContext& ctx) override;   // connects; -101, -107, -108 or -1
    bool IsOpen() override { return sock_ >= 0; }
    void Purge(int flags, const AbortContext& ctx) override;
    int Write(const uint8_t* data, int count, int timeoutMs, const AbortContext& ctx) override;
    int Read(uint8_t* buffer, int size, int timeoutMs, const AbortContext& ctx, int dropOnTimeout,
             const ReadEnd* end = nullptr, int already = 0) override;
    void Disconnect() override;
    void Close() override { Disconnect(); }

    // The time a connect may take; tests shorten it.
    void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }

private:
    // Asked by a monitor thread without the channel (IsOpen) while the holder connects or drops.
    std::atomic<int> sock_{-1};
    int connectTimeoutMs_ = kConnectTimeoutMs;
};

// Creates TCP channels; one shared channel per IPv4 address and port.
class CIPV4Factory : public CCommunicatorFactory {
public:
    static CIPV4Factory& Instance();

    int GetLinkKind() const override { return PELLOGEN_LINK_TCP; }
    int Create(const CommParams& params, CCommunicator** out, int registered) override;
    uint64_t GetKey(const CommParams& params) const override
    {
        return (uint64_t(params.portOrAddress) << 32) | params.tcpPort;
    }

private:
    CIPV4Factory() = default;
};

}  // namespace pellogen
