#pragma once

// The per-process registry of communication channels. A channel type is served by a factory;
// channels are shared (one per key, reference-counted, handed to everyone who asks for the same
// port) or private (opened for one caller). A caller acquires a channel, uses Purge, Write, Read
// and ApplyRate on it, and ends with Release, which closes and deletes it with the last reference.
//
// Threads: the factory lock guards the shared-channel map and what a factory keeps (the serial
// rate table); reference counts are atomic; one channel is used by one thread at a time.

#include "communication/CommunicationApi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <QString>

inline constexpr int kCommTypeSerial = 1;
inline constexpr int kCommNameSize = 260;

// What a channel is opened with; the channel keeps a copy.
struct tagCommCreateParam {
    int32_t type = kCommTypeSerial;  // selects the factory
    int32_t port = 0;                // serial: COM index, 0-based; IPv4 types: the address, -1 resolves name
    int32_t param2 = 0;              // IPv4 types: the TCP port
    char16_t name[kCommNameSize] = {};  // host name to resolve when port is -1
};

// One lock, held around the guarded work.
class COMMUNICATION_API CHarbixSingleLock {
public:
    CHarbixSingleLock() = default;
    virtual ~CHarbixSingleLock() = default;
    CHarbixSingleLock(const CHarbixSingleLock&) = delete;
    CHarbixSingleLock& operator=(const CHarbixSingleLock&) = delete;

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    std::recursive_mutex& Mutex() { return m_lock; }

private:
    std::recursive_mutex m_lock;
};

class CCommunicatorFactory;

// An open channel.
class COMMUNICATION_API CCommunicator : public CHarbixSingleLock {
public:
    explicit CCommunicator(CCommunicatorFactory* owner);
    ~CCommunicator() override;

    // Re-applies a baud rate changed while the channel was open; 0 or a negative code.
    virtual int ApplyRate() = 0;
    virtual int IsOpen() = 0;
    // Bit 0 discards what was received, bit 1 what waits to be sent.
    virtual int Purge(int flags) = 0;
    // Bytes written or read, or a negative code.
    virtual int Write(const void* data, int length, int timeoutMs) = 0;
    virtual int Read(void* buffer, int length, int timeoutMs) = 0;
    virtual void Disconnect() {}
    // Drops one reference; the last one closes and deletes the channel.
    virtual void Release();
    virtual void Close() = 0;

    int RefCount() const { return m_refs.load(); }
    int IsOwned() const { return m_owned; }
    const tagCommCreateParam& Params() const { return m_params; }
    // Used by the factories.
    void SetCancelFlag(int* stop) { m_cancel.store(stop); }
    void SetOwned(int owned) { m_owned = owned; }
    void SetRefCount(int refs) { m_refs.store(refs); }
    void AddRef() { m_refs.fetch_add(1); }

protected:
    // Non-zero when the caller's stop flag asks to stop.
    bool CancelRequested() const;

    std::atomic<int*> m_cancel{nullptr};
    int m_owned = 0;
    CCommunicatorFactory* m_owner;
    tagCommCreateParam m_params;
    std::atomic<int> m_refs{0};
};

// Makes the channels of one type and keeps its shared ones.
class COMMUNICATION_API CCommunicatorFactory : public CHarbixSingleLock {
public:
    explicit CCommunicatorFactory(const QString& name);
    ~CCommunicatorFactory() override;

    // Opens a new channel with one reference.
    virtual int Create(const tagCommCreateParam* param, CCommunicator** out, int* stop) = 0;
    // The shared channel of the parameters, opened on first use.
    virtual int GetCommunicator(const tagCommCreateParam* param, CCommunicator** out, int* stop);
    virtual uint64_t GetKey(const tagCommCreateParam* param) const;
    virtual int GetChannelType() const = 0;

    const QString& Name() const { return m_name; }
    // Release's last step, with the channel's last reference gone: forgets, closes and deletes it.
    void ReleaseChannel(CCommunicator* channel);

protected:
    // The shared channel under key, or null; call with the lock held.
    CCommunicator* SharedChannel(uint64_t key) const;

private:
    std::map<uint64_t, CCommunicator*> m_shared;
    QString m_name;
};

// The registry, one per process.
class COMMUNICATION_API CCommunication {
public:
    CCommunication();
    virtual ~CCommunication();
    CCommunication(const CCommunication&) = delete;
    CCommunication& operator=(const CCommunication&) = delete;

    virtual int GetFactory(const int* type, CCommunicatorFactory** out);
    virtual int GetCommunicator(const tagCommCreateParam* param, CCommunicator** out, int* stop);
    // A private channel; a port of -1 first resolves the name (the caller's record is changed).
    virtual int CreateOwnerCommunicator(tagCommCreateParam* param, CCommunicator** out, int* stop);

    // Takes ownership of the factory, entered under its channel type.
    void Register(CCommunicatorFactory* factory);

private:
    std::mutex m_lock;
    std::map<int, CCommunicatorFactory*> m_factories;
};

COMMUNICATION_API CCommunication* GetCommunication();
COMMUNICATION_API int GetCommunicator(tagCommCreateParam* param, CCommunicator** out, int* stop);
COMMUNICATION_API int CreateOwnerCommunicator(tagCommCreateParam* param, CCommunicator** out, int* stop);
