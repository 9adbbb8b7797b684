#include "protocol/Communicator.h"

#include "protocol/ComCommunicator.h"
#include "protocol/ErrorCodes.h"
#include "protocol/Ipv4Communicator.h"

#include <chrono>

namespace pellogen {

// How often a thread waiting for a busy channel looks at its abort context.
constexpr int kLockSliceMs = 20;

CCommunicator::~CCommunicator() = default;

void CCommunicator::Release()
{
    if (registered_ && owner_) {
        owner_->ReleaseRegistered(this);
        return;
    }
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool ExchangeMutex::Lock(const AbortContext& ctx)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return true;
    }
    while (depth_ > 0) {
        released_.wait_for(lock, std::chrono::milliseconds(kLockSliceMs));
        if (depth_ > 0 && AbortCheck(ctx, kErrCancelled) != 0)
            return false;
    }
    owner_ = self;
    depth_ = 1;
    return true;
}

void ExchangeMutex::Unlock()
{
    {
        std::lock_guard lock(mutex_);
        if (--depth_ > 0)
            return;
        owner_ = std::thread::id();
    }
    released_.notify_all();
}

ExchangeLock::ExchangeLock(CCommunicator& channel, const AbortContext& ctx)
    : channel_(channel), locked_(channel.ExchangeLockOf().Lock(ctx))
{
}

ExchangeLock::~ExchangeLock()
{
    if (locked_)
        channel_.ExchangeLockOf().Unlock();
}

CCommunicatorFactory::~CCommunicatorFactory() = default;

int CCommunicatorFactory::FinishCreate(CCommunicator* channel, int initResult, int registered, CCommunicator** out)
{
    if (initResult < 0) {
        delete channel;
        return initResult;
    }
    channel->owner_ = this;
    channel->registered_ = registered;
    channel->refCount_.store(1);
    *out = channel;
    return kOk;
}

int CCommunicatorFactory::GetCommunicator(const CommParams& params, CCommunicator** out)
{
    const uint64_t key = GetKey(params);
    std::lock_guard lock(mapLock_);
    if (auto it = channels_.find(key); it != channels_.end()) {
        it->second->AddRef();
        *out = it->second;
        return kOk;
    }
    CCommunicator* channel = nullptr;
    int r = Create(params, &channel, 1);
    if (r < 0)
        return r;
    channels_[key] = channel;
    *out = channel;
    return kOk;
}

void CCommunicatorFactory::ReleaseRegistered(CCommunicator* channel)
{
    // The count drops under the map lock: a concurrent GetCommunicator either found the channel
    // before (and keeps it alive) or finds the key gone and creates a new one. Dropping it outside
    // the lock would let two releasers both see 0 and free the channel twice.
    const uint64_t key = GetKey(channel->Params());
    {
        std::lock_guard lock(mapLock_);
        if (channel->refCount_.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (auto it = channels_.find(key); it != channels_.end() && it->second == channel)
            channels_.erase(it);
    }
    delete channel;
}

size_t CCommunicatorFactory::OpenCount()
{
    std::lock_guard lock(mapLock_);
    return channels_.size();
}

int FindChannelFactory(uint32_t linkKind, CCommunicatorFactory** out)
{
    // Built on first use; both live until the library is unloaded.
    static const std::map<uint32_t, CCommunicatorFactory*> registry = {
        {PELLOGEN_LINK_SERIAL, &CCOMFactory::Instance()},
        {PELLOGEN_LINK_TCP, &CIPV4Factory::Instance()},
    };
    auto it = registry.find(linkKind);
    if (it == registry.end())
        return kErrNoFactory;
    *out = it->second;
    return kOk;
}

}  // namespace pellogen
