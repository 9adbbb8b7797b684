// The exported QV_BIO_ functions: argument checks, then one CBioDevice operation each.

#include "CBioDevice.h"
#include "HttpClient.h"
#include "Faxtrel.h"

#include <ctime>
#include <new>

namespace {

using faxtrel::ToUtf8;

// Shared by opening and detecting: a null device means that no handle is wanted. Either way the
// terminal is asked to change its password, so detecting is not a read-only request.
int OpenTerminal(const BioOpenParam* param, const int* cancelFlag, CBioDevice** device)
{
    if (!param)
        return FAXTREL_ERR_ARGUMENT;
    const std::string address = ToUtf8(param->address);
    const std::string newPassword = ToUtf8(param->newPassword);
    // Needs no stored password, because SetPassword sends both passwords itself. The address and
    // password are copies, while the cancel flag is kept as a pointer, in this object and in the
    // lasting one.
    CBioDevice probe(address, param->port, std::string(), cancelFlag);
    const int result = probe.SetPassword(ToUtf8(param->oldPassword), newPassword);
    if (result != FAXTREL_OK || !device)
        return result;
    *device = new (std::nothrow) CBioDevice(address, param->port, newPassword, cancelFlag);
    return *device ? FAXTREL_OK : FAXTREL_ERR_TRANSPORT;
}

// Seconds east of UTC of the local zone's standard time, from localtime_r (the tzset globals are
// not safe while other threads read them): now, or half a year away when now is summer time.
long LocalStandardOffset()
{
    // 182 days, or 15,724,800 seconds: far enough to reach the other half of the year, where a
    // zone with summer time is normally on standard time.
    constexpr time_t kHalfYear = 182 * 24 * 3600;
    const time_t now = std::time(nullptr);
    long fallback = 0;
    // The present comes first, so the other two moments matter only when it is summer time now or
    // the conversion fails.
    for (const time_t at : {now, now + kHalfYear, now - kHalfYear}) {
        std::tm local{};
        if (!localtime_r(&at, &local))
            continue;
        // Zero means standard time and a negative value unknown; both are taken as they are. In a
        // UTC+1 zone in July, now gives 7200 with summer time set, and the moment half a year
        // later returns 3600.
        if (local.tm_isdst <= 0)
            return local.tm_gmtoff;
        // Used only if no moment turns out to be standard time; it takes summer time to be one
        // hour ahead. If every conversion fails, the offset stays 0.
        fallback = local.tm_gmtoff - 3600;
    }
    return fallback;
}

// Runs an exported function's body: no exception leaves the library.
template <class Body>
int Guarded(Body&& body)
{
    // The callers may be C code, which cannot catch a C++ exception.
    try {
        return body();
    } catch (...) {
        // This code therefore also covers failures that have nothing to do with the network, such
        // as running out of memory while a body is built.
        return FAXTREL_ERR_TRANSPORT;
    }
}

} // namespace

extern "C" {

int QV_BIO_Open(const BioOpenParam* param, CBioDevice** device)
{
    // Without a flag, a request ends only by an answer, an error or the timeouts.
    return QV_BIO_OpenEx(param, nullptr, device);
}

int QV_BIO_Detect(const BioOpenParam* param)
{
    return QV_BIO_DetectEx(param, nullptr);
}

int QV_BIO_OpenEx(const BioOpenParam* param, const int* cancelFlag, CBioDevice** device)
{
    return Guarded([&]() -> int {
        // Must be refused here, since OpenTerminal would take null as a wish for no handle and
        // still change the password.
        if (!device)
            return FAXTREL_ERR_ARGUMENT;
        *device = nullptr;
        // The handle has been set to null by now, so it stays null on every failure, an exception
        // included.
        return OpenTerminal(param, cancelFlag, device);
    });
}

int QV_BIO_DetectEx(const BioOpenParam* param, const int* cancelFlag)
{
    return Guarded([&]() -> int {
        return OpenTerminal(param, cancelFlag, nullptr);
    });
}

void QV_BIO_SetTimeouts(long connectMs, long totalMs)
{
    const faxtrel::HttpTimeouts defaults = faxtrel::kDefaultHttpTimeouts;
    // Each value falls back by itself, and negative ones count as 0: (200, 0) gives 200 ms to
    // connect and the default in all. A request already running keeps the limits it started with.
    faxtrel::SetHttpTimeouts({connectMs > 0 ? connectMs : defaults.connectMs, totalMs > 0 ? totalMs : defaults.totalMs});
}

int QV_BIO_LastUnanswered(void)
{
    // The answer belongs to the calling thread, so ask on the thread that made the request and
    // before its next one. A call refused for its arguments posts nothing and leaves the earlier
    // answer in place.
    return faxtrel::LastPostUnanswered() ? 1 : 0;
}

void QV_BIO_Close(CBioDevice* device)
{
    Guarded([&]() -> int {
        // A null handle is accepted, as delete ignores it. No other thread may still be using the
        // handle.
        delete device;
        return 0;
    });
}

int QV_BIO_AddEmployee(CBioDevice* device, const PersonParam* person)
{
    return Guarded([&]() -> int {
        // The handle and the structure are tested before they are dereferenced, here and in the
        // functions below; the texts inside a structure are not tested here.
        return device && person ? device->CreatePerson(*person) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_UpdateEmployee(CBioDevice* device, const PersonParam* person)
{
    return Guarded([&]() -> int {
        return device && person ? device->UpdatePerson(*person) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_DelEmployee(CBioDevice* device, int32_t id)
{
    return Guarded([&]() -> int {
        return device ? device->DeletePerson(id) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_ClearAll(CBioDevice* device)
{
    return Guarded([&]() -> int {
        // Has the same effect as QV_BIO_DelEmployee with id -1.
        return device ? device->DeletePerson(-1) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_FaceCreate(CBioDevice* device, int32_t personId, int32_t faceId, const char16_t* photoPath)
{
    return Guarded([&]() -> int {
        // A null path becomes "", which names no file, so with a valid person id the result is
        // FAXTREL_ERR_PHOTO.
        return device ? device->CreateFace(personId, faceId, ToUtf8(photoPath)) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_TakeImage(CBioDevice* device, int32_t personId)
{
    return Guarded([&]() -> int {
        return device ? device->TakeImage(personId) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_FindFace(CBioDevice* device, int32_t personId, FaceFeatureParam* feature)
{
    return Guarded([&]() -> int {
        return device && feature ? device->FindFace(personId, *feature) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_FaceFeatureReg(CBioDevice* device, int32_t personId, const FaceFeatureParam* feature)
{
    return Guarded([&]() -> int {
        // The two size fields are not read on this way in, so both texts must be zero-terminated.
        return device && feature ? device->RegisterFeature(personId, *feature) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_WigendOut(CBioDevice* device, const DeviceConfigParam* config)
{
    return Guarded([&]() -> int {
        return device && config ? device->SetConfig(*config) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_RestartDevice(CBioDevice* device)
{
    return Guarded([&]() -> int {
        return device ? device->Restart() : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_SetScreenOrt(CBioDevice* device, int32_t orientation)
{
    return Guarded([&]() -> int {
        return device ? device->SetScreenOrientation(orientation) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_SetNetInfo(CBioDevice* device, const NetInfoParam* net)
{
    return Guarded([&]() -> int {
        return device && net ? device->SetNetInfo(*net) : FAXTREL_ERR_ARGUMENT;
    });
}

int QV_BIO_SetTime(CBioDevice* device, const BioSystemTime* time)
{
    return Guarded([&]() -> int {
        // The caller's time is standard time, so the offset must leave out summer time as well,
        // even when it is in force now.
        return device && time ? device->SetTime(*time, LocalStandardOffset()) : FAXTREL_ERR_ARGUMENT;
    });
}

} // extern "C"
