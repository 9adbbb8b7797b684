#pragma once

#include "protocol/Communicator.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace pellogen {

constexpr uint32_t kDefaultBaudRate = 19200;

// Line timings of the serial channel.
constexpr int kSerialInterByteMs = 10;      // a read ends once the line has been idle this long
constexpr int kSerialReadMarginMs = 100;    // added to every read time-out
constexpr int kSerialWriteMarginMs = 100;   // added to every write time-out, with 2 ms per byte
constexpr int kSerialWriteMsPerByte = 2;

// The device path of a COM index: the configured one, else /dev/ttyS<index>.
std::string ComDevicePath(uint32_t comIndex);
int SetComDevicePath(uint32_t comIndex, const std::string& path);

// A serial RS-485 bus behind a local serial port: 8 data bits, no parity, 1 stop bit.
class CCOMCommunicator : public CCommunicator {
public:
    CCOMCommunicator() = default;
    ~CCOMCommunicator() override;

    // Opens and sets up the port of the COM index; 0, -110 (cannot open) or -113 (line settings).
    int Init(const CommParams& params, uint32_t baudRate);

    int Open(const AbortContext& ctx) override;   // applies a pending baud rate
    bool IsOpen() override;                        // false while a baud rate is pending
    void Purge(int flags, const AbortContext& ctx) override;
    int Write(const uint8_t* data, int count, int timeoutMs, const AbortContext& ctx) override;
    int Read(uint8_t* buffer, int size, int timeoutMs, const AbortContext& ctx, int dropOnTimeout,
             const ReadEnd* end = nullptr, int already = 0) override;
    void Disconnect() override {}
    void Close() override;

    uint32_t BaudRate();
    // Stores a new rate to apply at the next Open when it differs from the current one.
    void RequestBaudRate(uint32_t baudRate);

private:
    int fd_ = -1;
    std::mutex rateLock_;      // guards baud_ and pending_
    uint32_t baud_ = kDefaultBaudRate;
    bool pending_ = false;
};

// Creates serial channels; one shared channel per COM index.
class CCOMFactory : public CCommunicatorFactory {
public:
    static CCOMFactory& Instance();

    int GetLinkKind() const override { return PELLOGEN_LINK_SERIAL; }
    int Create(const CommParams& params, CCommunicator** out, int registered) override;
    uint64_t GetKey(const CommParams& params) const override { return uint64_t(params.portOrAddress) << 32; }

    // The rate change behind QV_CT_ChangeCOMRate; the caller has checked index and rate.
    void ChangeRate(uint32_t comIndex, uint32_t baudRate);
    uint32_t TableRate(uint32_t comIndex) const { return baudTable_[comIndex].load(); }

private:
    CCOMFactory();
    std::array<std::atomic<uint32_t>, PELLOGEN_COM_PORTS> baudTable_;
};

}  // namespace pellogen
