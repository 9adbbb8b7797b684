// The flat C functions of the library.
#include "protocol/include/Pellogen.h"

#include "protocol/ComCommunicator.h"
#include "protocol/CtrlTypeRegistry.h"
#include "protocol/ErrorCodes.h"
#include "protocol/ExportChecks.h"
#include "protocol/LanDiscovery.h"
#include "protocol/Monitor.h"
#include "protocol/TextCodePage.h"

using namespace pellogen;

namespace {

// Gives the controller search a plain function for turning a model byte into a type; the registry
// lookup stays here.
int ModelTypeOf(uint8_t modelByte) { return CtrlTypeRegistry::Instance().TypeOfModelByte(modelByte); }

}  // namespace

extern "C" {

PELLOGEN_API int QV_CT_ChangeCOMRate(uint32_t comIndex, uint32_t baudRate)
{
    // Both values are tested before the factory is touched, so a refused call changes no port.
    if (comIndex >= PELLOGEN_COM_PORTS || (baudRate != 9600 && baudRate != 19200))
        return kErrInvalidArgument;
    // The 0 returned below tells only that the arguments were accepted; nothing about the rate
    // change itself is passed back.
    CCOMFactory::Instance().ChangeRate(comIndex, baudRate);
    return kOk;
}

PELLOGEN_API int Pellogen_SetComDevicePath(uint32_t comIndex, const char* devicePath)
{
    // A null path is turned into an empty one, so SetComDevicePath gets a valid string pointer in
    // either case.
    return SetComDevicePath(comIndex, devicePath ? devicePath : "");
}

PELLOGEN_API int Pellogen_SetTextCodePage(const char* codePage) { return SetTextCodePage(codePage); }

PELLOGEN_API void Pellogen_SetStopWaitPump(PellogenStopWaitPump pump, void* user) { SetStopWaitPump(pump, user); }

PELLOGEN_API int Pellogen_SetDiscoveryTarget(uint32_t ipv4Address, uint32_t udpPort)
{
    // The range test comes before the cast to 16 bits below, so 65536 is refused and cannot turn
    // into port 0. An address without a port is refused too, while a port with address 0 passes.
    if (udpPort > 0xFFFF || (udpPort == 0 && ipv4Address != 0))
        return kErrInvalidArgument;
    // Past the check, port 0 means that the address is 0 too; this pair puts an empty target in
    // place of one set earlier.
    if (udpPort == 0)
        SetDiscoveryTarget({});
    else
        SetDiscoveryTarget({ipv4Address, static_cast<uint16_t>(udpPort)});
    return kOk;
}

PELLOGEN_API int QV_CT_FindLocalNetController(PellogenDeviceCallback callback, void* user, const int* cancelFlag)
{
    // The context stores the pointer, not the flag's value, so the flag must stay valid until the
    // search returns.
    return FindLocalNetController(callback, user, FlagContext(cancelFlag), ModelTypeOf);
}

PELLOGEN_API int QV_CT_FindLocalNetControllerEvt(PellogenDeviceCallback callback, void* user, int cancelEvent)
{
    // The same search as with the flag; any negative descriptor is brought to -1, meaning no
    // cancel event.
    return FindLocalNetController(callback, user, EventContext(cancelEvent), ModelTypeOf);
}

PELLOGEN_API int QV_CT_FindLocalNetConvertor(PellogenDeviceCallback callback, void* user, const int* cancelFlag)
{
    return FindLocalNetConvertor(callback, user, FlagContext(cancelFlag));
}

PELLOGEN_API int QV_CT_FindLocalNetConvertorEvt(PellogenDeviceCallback callback, void* user, int cancelEvent)
{
    return FindLocalNetConvertor(callback, user, EventContext(cancelEvent));
}

PELLOGEN_API int QV_CT_ChangeLocalNetControllerIP(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                  uint32_t gateway, uint32_t password, const int* cancelFlag)
{
    // Only the low 16 bits of the password go on: 0x12345 is handed over as 0x2345.
    return ChangeLocalNetControllerIP(macText, ipAddress, subnetMask, gateway, static_cast<uint16_t>(password),
                                      FlagContext(cancelFlag));
}

PELLOGEN_API int QV_CT_ChangeLocalNetControllerIPEvt(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                     uint32_t gateway, uint32_t password, int cancelEvent)
{
    return ChangeLocalNetControllerIP(macText, ipAddress, subnetMask, gateway, static_cast<uint16_t>(password),
                                      EventContext(cancelEvent));
}

PELLOGEN_API int QV_CT_ChangeLocalNetConvertorIP(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                 uint32_t gateway, const int* cancelFlag)
{
    return ChangeLocalNetConvertorIP(macText, ipAddress, subnetMask, gateway, FlagContext(cancelFlag));
}

PELLOGEN_API int QV_CT_ChangeLocalNetConvertorIPEvt(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                    uint32_t gateway, int cancelEvent)
{
    return ChangeLocalNetConvertorIP(macText, ipAddress, subnetMask, gateway, EventContext(cancelEvent));
}

}
