// The flat C functions of the library.
#include "protocol/include/Pellogen.h"

#include "protocol/ComCommunicator.h"
#include "protocol/ErrorCodes.h"

using namespace pellogen;

extern "C" {

PELLOGEN_API int QV_CT_ChangeCOMRate(uint32_t comIndex, uint32_t baudRate)
{
    if (comIndex >= PELLOGEN_COM_PORTS || (baudRate != 9600 && baudRate != 19200))
        return kErrInvalidArgument;
    CCOMFactory::Instance().ChangeRate(comIndex, baudRate);
    return kOk;
}

PELLOGEN_API int Pellogen_SetComDevicePath(uint32_t comIndex, const char* devicePath)
{
    return SetComDevicePath(comIndex, devicePath ? devicePath : "");
}

}
