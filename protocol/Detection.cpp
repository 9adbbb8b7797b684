/*
 * Identifies the controller at a bus address by trying the registry's probe types one after
 * another on a single channel. The channel is fetched once per call, each try gets a fresh probe
 * object on it, and the one reference is given back on every way out. The single-address search
 * and the range scan differ in how they treat a failed probe.
 */
#include "protocol/Detection.h"

#include "protocol/CtrlTypeRegistry.h"
#include "protocol/ErrorCodes.h"
#include "protocol/TamritController.h"

#include <chrono>
#include <memory>
#include <thread>

namespace pellogen {
namespace {

bool IsTimeOut(int r) { return r == kErrSendTimeout || r == kErrNoAnswer || r == kErrConnectTimeout; }

// The shared channel of the link, with one reference for the caller.
int AcquireChannel(const CommParams& params, CCommunicator** out)
{
    CCommunicatorFactory* factory = nullptr;
    int r = FindChannelFactory(params.linkKind, &factory);
    if (r < 0)
        return r;
    return factory->GetCommunicator(params, out);
}

// One identify with a fresh probe; -3 when the probe cannot be had.
int Probe(ControllerCreator create, CCommunicator* channel, int busAddress, const AbortContext& abort,
          tagCtrlTypeInfo* info, int attempts)
{
    std::unique_ptr<CController> probe(create());
    if (!probe)
        return kErrOutOfMemory;
    probe->SetCommunicator(channel);
    probe->busAddress = static_cast<uint16_t>(busAddress);
    probe->Abort() = abort;
    return probe->CommuncationTest(info, attempts);
}

}  // namespace

int DetectOne(const CommParams& params, int busAddress, tagCtrlTypeInfo* info, const AbortContext& abort, int attempts)
{
    CCommunicator* channel = nullptr;
    int r = AcquireChannel(params, &channel);
    if (r < 0)
        return r;
    // Stays the result when the registry offers no probes; otherwise the last probe tried decides.
    r = kErrNoController;
    for (ControllerCreator create : CtrlTypeRegistry::Instance().Probes()) {
        r = Probe(create, channel, busAddress, abort, info, attempts);
        // Any other failure moves on to the next probe type; a missing probe object ends the
        // search.
        if (r == kErrOutOfMemory)
            break;
        if (r >= 0) {
            channel->Release();
            std::this_thread::sleep_for(std::chrono::milliseconds(kAfterDetectMs));
            return kOk;
        }
    }
    channel->Release();
    return IsTimeOut(r) ? kErrNoController : r;
}

int DetectRange(const CommParams& params, int first, int last, PellogenDetectCallback callback, void* user,
                const AbortContext& abort)
{
    CCommunicator* channel = nullptr;
    int r = AcquireChannel(params, &channel);
    if (r < 0)
        return r;
    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    for (int address = first; address <= last; ++address) {
        bool found = false;
        for (ControllerCreator create : CtrlTypeRegistry::Instance().Probes()) {
            // Fresh for each probe, so nothing a failed one wrote reaches the callback; the name
            // buffer alone is shared by the whole scan.
            tagCtrlTypeInfo info{};
            info.name = name;
            r = Probe(create, channel, address, abort, &info, kRangeAttempts);
            if (r >= 0) {
                callback(kOk, &info, user, address);
                found = true;
                break;
            }
            // Silence only rules out this probe type; the address counts as empty once all types
            // have been silent.
            if (r == kErrSendTimeout || r == kErrNoAnswer)
                continue;
            // A link that cannot be reached, a cancel or any other failure ends the scan.
            callback(r == kErrConnectTimeout ? kErrNoController : r, nullptr, user, address);
            // For a connection time-out the callback was told -301, but the caller gets -108, and
            // no later address is tried.
            channel->Release();
            return r;
        }
        if (!found)
            callback(kErrNoController, nullptr, user, address);
    }
    channel->Release();
    return kOk;
}

}  // namespace pellogen

