/* Pellogen: the controller protocol library. This is its one public header: plain C types and
 * functions, so that no class or allocator crosses the library boundary. */
#ifndef PELLOGEN_H
#define PELLOGEN_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#define PELLOGEN_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Link kinds of CommParams. */
#define PELLOGEN_LINK_SERIAL 1u
#define PELLOGEN_LINK_TCP 2u

/* Number of COM indices the library serves (COM index n is the port COMn+1). */
#define PELLOGEN_COM_PORTS 20

/* The link parameters of a controller handle. */
typedef struct CommParams {
    uint32_t linkKind;      /* PELLOGEN_LINK_SERIAL or PELLOGEN_LINK_TCP */
    uint32_t portOrAddress; /* serial: COM index 0..19; TCP: IPv4 address in host byte order */
    uint32_t tcpPort;       /* TCP port of the controller or converter; unused on a serial link */
} CommParams;

/* A date and time as controllers carry it; dayOfWeek 0 is Sunday. */
typedef struct SystemTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
} SystemTime;

/* Sets the baud rate of a COM index (9600 or 19200). An open port takes the new rate at its next
 * exchange. Returns 0, or -2 for a COM index of 20 or more or another rate. */
PELLOGEN_API int QV_CT_ChangeCOMRate(uint32_t comIndex, uint32_t baudRate);

/* Maps a COM index to a serial device path (the default of COM index n is /dev/ttyS<n>); an empty
 * or null path restores the default. Channels opened later use the new path.
 * Returns 0, or -2 for a COM index of 20 or more. */
PELLOGEN_API int Pellogen_SetComDevicePath(uint32_t comIndex, const char* devicePath);

/* ---- LAN discovery and IP change of network controllers and serial-to-Ethernet converters ---- */

/* One device found on the LAN. The texts belong to the discovery call and are valid only during
 * the callback. Addresses are IPv4 in host byte order. */
typedef struct tagDeviceItem {
    int32_t type;                 /* controller: its type code, -1 for an unknown model; converter: 0 */
    const char16_t* macText;      /* "00 1A 2B 3C 4D 5E" */
    uint32_t ipAddress;
    uint32_t subnetMask;
    uint32_t gateway;
    const char16_t* firmwareText; /* controller: "major.minor"; converter: null */
} tagDeviceItem;

/* Called once per device found, on the discovering thread: 0 or more to go on, negative to stop. */
typedef int (*PellogenDeviceCallback)(tagDeviceItem* item, void* user);

/* Where discovery probes and IP changes go: by default the broadcast address 255.255.255.255,
 * UDP port 5050. Tests and the simulator point it at a loopback address. Address 0 with port 0
 * restores the default. Returns 0, or -2 for port 0 with a non-zero address or a port above 65535. */
PELLOGEN_API int Pellogen_SetDiscoveryTarget(uint32_t ipv4Address, uint32_t udpPort);

/* Cancel events (the Evt variants) are eventfd descriptors, signalled when readable; -1 for none. */

/* The number of controllers (or converters) reported, -1 when cancelled or stopped by the
 * callback, -2 for a null callback, -101..-103 for socket failures. Discovery ends once nothing
 * has arrived for 11 rounds of 50 ms. */
PELLOGEN_API int QV_CT_FindLocalNetController(PellogenDeviceCallback callback, void* user, const int* cancelFlag);
PELLOGEN_API int QV_CT_FindLocalNetControllerEvt(PellogenDeviceCallback callback, void* user, int cancelEvent);
PELLOGEN_API int QV_CT_FindLocalNetConvertor(PellogenDeviceCallback callback, void* user, const int* cancelFlag);
PELLOGEN_API int QV_CT_FindLocalNetConvertorEvt(PellogenDeviceCallback callback, void* user, int cancelEvent);

/* Sets the address, subnet mask and gateway of the device with the given MAC text (six
 * hexadecimal pairs separated by spaces). 0, -1 cancelled, -2 null or malformed MAC text (nothing
 * is sent), -101..-103 socket failures, -106 no answer, -600 - N refused with status N. */
PELLOGEN_API int QV_CT_ChangeLocalNetControllerIP(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                  uint32_t gateway, uint32_t password, const int* cancelFlag);
PELLOGEN_API int QV_CT_ChangeLocalNetControllerIPEvt(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                     uint32_t gateway, uint32_t password, int cancelEvent);
PELLOGEN_API int QV_CT_ChangeLocalNetConvertorIP(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                 uint32_t gateway, const int* cancelFlag);
PELLOGEN_API int QV_CT_ChangeLocalNetConvertorIPEvt(const char16_t* macText, uint32_t ipAddress, uint32_t subnetMask,
                                                    uint32_t gateway, int cancelEvent);

#ifdef __cplusplus
}
#endif

#endif
