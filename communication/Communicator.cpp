/*
 * Routes a request for a channel from the process-wide registry to the factory of its type, which
 * either hands out a channel it already holds under the same key or opens a new one. Private
 * channels take the same route but stay outside the factory's map. When the last reference is
 * released, the channel goes back to its factory, which closes and deletes it. The registry lock
 * covers only the factory lookup, while opening a shared channel runs under the factory's own
 * lock.
 */
#include "communication/Communicator.h"

#include "communication/CommErrors.h"
#include "communication/SerialChannel.h"
#include "controller/HostName.h"

#include <atomic>

namespace {

QString NameOf(const tagCommCreateParam& param)
{
    // The size bound matters when a name fills the whole array and leaves no terminating zero.
    int length = 0;
    while (length < kCommNameSize && param.name[length] != 0)
        ++length;
    return QString::fromUtf16(param.name, length);
}

}  // namespace

// ---- channel ----

CCommunicator::CCommunicator(CCommunicatorFactory* owner) : m_owner(owner) {}

CCommunicator::~CCommunicator() = default;

bool CCommunicator::CancelRequested() const
{
    // A null pointer means the caller gave no stop flag. The flag is a plain int owned by the
    // caller, so it must outlive the channel's use of it.
    const int* stop = m_cancel.load();
    return stop != nullptr && std::atomic_ref<const int>(*stop).load() != 0;
}

void CCommunicator::Release()
{
    // Counted down under the factory lock, which every acquire of a shared channel holds too: the
    // last reference and the deletion are one step, which no other caller can come between.
    CCommunicatorFactory* owner = m_owner;
    // ReleaseChannel takes this mutex again on the same thread, which works only because it is
    // recursive.
    std::lock_guard lock(owner->Mutex());
    if (m_refs.fetch_sub(1) - 1 == 0)
        owner->ReleaseChannel(this);
}

// ---- factory ----

CCommunicatorFactory::CCommunicatorFactory(const QString& name) : m_name(name) {}

CCommunicatorFactory::~CCommunicatorFactory()
{
    // Shared channels are deleted here whatever their reference count, so no caller may use one
    // after its factory is gone.
    std::lock_guard lock(Mutex());
    for (auto& [key, channel] : m_shared) {
        channel->Close();
        delete channel;
    }
    m_shared.clear();
}

uint64_t CCommunicatorFactory::GetKey(const tagCommCreateParam* param) const
{
    // The port fills the upper half and param2 the lower: port 1 with param2 5 gives
    // 0x0000000100000005. The casts to uint32_t keep a negative param2 from spreading its sign
    // into the port's half.
    return (uint64_t(uint32_t(param->port)) << 32) | uint32_t(param->param2);
}

CCommunicator* CCommunicatorFactory::SharedChannel(uint64_t key) const
{
    const auto it = m_shared.find(key);
    return it == m_shared.end() ? nullptr : it->second;
}

int CCommunicatorFactory::GetCommunicator(const tagCommCreateParam* param, CCommunicator** out, int* stop)
{
    const uint64_t key = GetKey(param);
    // Held across Create, so two callers asking for the same key cannot both open the port.
    std::lock_guard lock(Mutex());
    if (CCommunicator* channel = SharedChannel(key)) {
        channel->AddRef();
        // The newest caller's flag replaces the earlier one for everybody who shares this channel.
        channel->SetCancelFlag(stop);
        *out = channel;
        return 0;
    }
    const int r = Create(param, out, stop);
    if (r >= 0)
        m_shared[key] = *out;
    return r;
}

void CCommunicatorFactory::ReleaseChannel(CCommunicator* channel)
{
    std::lock_guard lock(Mutex());
    // A private channel was never entered in the map. Erasing by its key could drop a shared
    // channel that has the same parameters.
    if (!channel->IsOwned())
        m_shared.erase(GetKey(&channel->Params()));
    channel->Close();
    delete channel;
}

// ---- registry ----

CCommunication::CCommunication() = default;

CCommunication::~CCommunication()
{
    for (auto& [type, factory] : m_factories)
        delete factory;
}

void CCommunication::Register(CCommunicatorFactory* factory)
{
    std::lock_guard lock(m_lock);
    // On a first registration operator[] yields null and the delete does nothing. Otherwise the
    // replaced factory goes together with its shared channels.
    delete m_factories[factory->GetChannelType()];
    m_factories[factory->GetChannelType()] = factory;
}

int CCommunication::GetFactory(const int* type, CCommunicatorFactory** out)
{
    std::lock_guard lock(m_lock);
    const auto it = m_factories.find(*type);
    if (it == m_factories.end())
        return CommError::NoFactory;
    *out = it->second;
    return 0;
}

int CCommunication::GetCommunicator(const tagCommCreateParam* param, CCommunicator** out, int* stop)
{
    CCommunicatorFactory* factory = nullptr;
    const int r = GetFactory(&param->type, &factory);
    return r < 0 ? r : factory->GetCommunicator(param, out, stop);
}

int CCommunication::CreateOwnerCommunicator(tagCommCreateParam* param, CCommunicator** out, int* stop)
{
    CCommunicatorFactory* factory = nullptr;
    int r = GetFactory(&param->type, &factory);
    if (r < 0)
        return r;
    if (param->port == -1) {
        const uint32_t address = ResolveHostIP(NameOf(*param));
        if (address == kUnresolvedHost)
            return CommError::HostName;
        // The bits are kept, so an address from 0x80000000 up becomes a negative port: 0xC0A80001
        // is stored as -1062731775.
        param->port = int32_t(address);
    }
    r = factory->Create(param, out, stop);
    if (r < 0)
        return r;
    (*out)->SetOwned(1);
    return 0;
}

CCommunication* GetCommunication()
{
    // Both statics are initialised once even when threads race here, so the serial factory is in
    // place before a caller gets the registry.
    static CCommunication registry;
    static const bool registered = [] {
        registry.Register(new CSerialFactory());
        return true;
    }();
    (void)registered;
    return &registry;
}

int GetCommunicator(tagCommCreateParam* param, CCommunicator** out, int* stop)
{
    return GetCommunication()->GetCommunicator(param, out, stop);
}

int CreateOwnerCommunicator(tagCommCreateParam* param, CCommunicator** out, int* stop)
{
    return GetCommunication()->CreateOwnerCommunicator(param, out, stop);
}
