/* Pellogen: the controller protocol library. This is its one public header: plain C types and
 * functions, so that no class or allocator crosses the library boundary. */
#ifndef PELLOGEN_H
#define PELLOGEN_H

#include <stdint.h>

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

#ifdef __cplusplus
}
#endif

#endif
