#pragma once

// Serial channels (type 1): a COM index opened as a serial device, 8N1 at the rate of the
// factory's rate table. A rate changed while a shared channel is open is kept pending until
// the channel's user calls ApplyRate between transfers.

#include "communication/Communicator.h"

#include <QString>
#include <map>
#include <mutex>

inline constexpr int kCommDefaultRate = 19200;
inline constexpr int kCommPortCount = 20;

// The serial device of a COM index (0-based): the one set with SetSerialDevicePath, else
// /dev/ttyS<index>.
COMMUNICATION_API QString SerialDevicePath(int port);
// Maps a COM index to a device path here and in the controller protocol library; an empty path
// restores the default. Negative for an index outside 0..19.
COMMUNICATION_API int SetSerialDevicePath(int port, const QString& path);

class COMMUNICATION_API CSerialCommunicator : public CCommunicator {
public:
    // Read interval: a read ends once the line has been quiet this long after the first byte.
    static constexpr int kReadIntervalMs = 20;
    // The stop flag is looked at between waits of at most this long.
    static constexpr int kWaitSliceMs = 1000;

    explicit CSerialCommunicator(CCommunicatorFactory* owner);
    ~CSerialCommunicator() override;

    int ApplyRate() override;
    int IsOpen() override { return 1; }
    int Purge(int flags) override;
    int Write(const void* data, int length, int timeoutMs) override;
    int Read(void* buffer, int length, int timeoutMs) override;
    void Close() override;
    virtual int Open(const tagCommCreateParam* param, int rate);

    int Rate();
    // Under the rate lock: a new rate for the open port, applied by ApplyRate.
    void SetPendingRate(int rate);
    int IsRatePending();

private:
    // Waits until the port is ready for events or the time runs out, looking at the stop flag
    // between slices. 1 ready, 0 timed out, -53 stopped, other negative: failure.
    int WaitReady(short events, int timeoutMs);

    int m_rate = kCommDefaultRate;
    int m_fd = -1;
    std::mutex m_rateLock;
    int m_pending = 0;
};

class COMMUNICATION_API CSerialFactory : public CCommunicatorFactory {
public:
    CSerialFactory();

    int Create(const tagCommCreateParam* param, CCommunicator** out, int* stop) override;
    uint64_t GetKey(const tagCommCreateParam* param) const override;
    int GetChannelType() const override { return kCommTypeSerial; }
    // Sets the table entry; an open shared channel of the port takes the rate at its next
    // ApplyRate. Returns 1.
    virtual int SetRate(int port, int rate);
    // The table entry of the port, 19200 for a port without one.
    int RateOf(int port);

private:
    std::map<int, int> m_rates;
};

// The serial factory of the registry.
COMMUNICATION_API CSerialFactory* GetSerialFactory();
