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

/* Characters of the name buffer a caller hands in with tagCtrlTypeInfo (terminating zero included). */
#define PELLOGEN_TYPE_NAME_SIZE 20

/* The description of a controller model. The caller sets `name` to its own buffer of at least
 * PELLOGEN_TYPE_NAME_SIZE characters before the call. Version fields hold the high nibble of the
 * identify byte in their upper 16 bits and the low nibble in their lower 16 bits. */
typedef struct tagCtrlTypeInfo {
    int32_t type;
    char16_t* name;
    int32_t versionA;
    int32_t versionB;
    int32_t reportedCapacity;
    int32_t capacity;
    int32_t linkKind;
    int32_t readers;
    int32_t twoReadersPerDoor;
    int32_t reportedValue;
    int32_t doorsOneReader;
    int32_t alarmInputs;
    int32_t relays;
    int32_t extendedInputs;
    int32_t extendedOutputs;
    int32_t optionFlags[4];
    int32_t highNibble;
    int32_t lowNibble;
    int32_t fingerprintCapacity;
} tagCtrlTypeInfo;

/* One card passage or door event of a controller. */
typedef struct CtrlEventRecord {
    int32_t type;        /* 0..12 */
    int32_t index;       /* reader or door, 0-based; -1 for none */
    uint32_t cardLow;    /* card bits 31..0 */
    uint32_t cardHigh;   /* card bits 39..32 */
    SystemTime time;     /* day of week and milliseconds carry no meaning */
    uint32_t flag;       /* monitor replies: 1 when the record's trailing byte was 'Y' */
    int32_t state;       /* D family: 0, 1 or -1; M family: -1 */
} CtrlEventRecord;

/* One alarm of a controller. */
typedef struct CtrlAlarmRecord {
    int32_t type;
    int32_t index;       /* alarm input, 0-based; -1 for none */
    SystemTime time;
    int32_t state;       /* M family: -1; D family: 0 or 1 */
} CtrlAlarmRecord;

#define PELLOGEN_STATE_FIELDS 105

/* The door, input and relay states of a D-family controller, each field 0 or 1 (door states 0..3). */
typedef struct CtrlStateRecord {
    int32_t fields[PELLOGEN_STATE_FIELDS];
} CtrlStateRecord;

/* Kinds of a MonitorRecord batch; a negative kind is a monitor's error code (count 1, no records). */
#define PELLOGEN_BATCH_EVENTS 1
#define PELLOGEN_BATCH_ALARMS 2
#define PELLOGEN_BATCH_STATE 3
#define PELLOGEN_BATCH_ONLINE 4
#define PELLOGEN_BATCH_ENDED (-1)

/* The records of one reply: `count` CtrlEventRecord (kind 1), CtrlAlarmRecord (kind 2) or one
 * CtrlStateRecord (kind 3) follow the header, packed. Buffers handed to the record reads are at
 * least PELLOGEN_BATCH_BUFFER_SIZE bytes. */
typedef struct MonitorRecord {
    int32_t kind;
    int32_t count;
} MonitorRecord;

#define PELLOGEN_MAX_BATCH_EVENTS 25
#define PELLOGEN_MAX_BATCH_ALARMS 31
#define PELLOGEN_BATCH_BUFFER_SIZE (sizeof(MonitorRecord) + PELLOGEN_MAX_BATCH_EVENTS * sizeof(CtrlEventRecord))

/* The called side of a monitor: the batch is valid only during the call. */
typedef void (*PellogenMonitorCallback)(MonitorRecord* batch, void* user);
/* One call per scanned bus address: the record (or null) is valid only during the call. */
typedef void (*PellogenDetectCallback)(int result, tagCtrlTypeInfo* info, void* user, int busAddress);

/* A reader's settings. */
typedef struct ReaderParam {
    int32_t AuthModeLow;
    int32_t AuthModeHigh;
    int32_t FirstAuth;
    int32_t RemoteAuth;
    int32_t ExtraAuth;
    const char16_t* UrgencyCode;   /* six digits */
} ReaderParam;

/* An access group: the readers it may pass and the schedules of each (readers 1..16). */
typedef struct GroupParam {
    uint32_t ReaderMask;           /* bit n: reader n+1 */
    int32_t WeekTable[16];
    int32_t HolidayTable[16];
} GroupParam;

/* A card holder's record as controllers keep it. */
typedef struct CardParam {
    int32_t EmployeesID;           /* the access group */
    int32_t Option[5];             /* the first to the fifth option flag */
    SystemTime ValidDate;          /* validity end */
    int32_t ValidNum;
    const char16_t* Password;      /* six-digit PIN */
    const char16_t* EmployeeName;
    int32_t LiftLvl1;
    int32_t LiftLvl2;
    int32_t LiftLvl3;
} CardParam;

/* How an output follows its inputs. */
typedef struct InOutLinkMode {
    int32_t Mode;
    int32_t Delay;
} InOutLinkMode;

/* The 4-bit link values k0..k6 (k6 only in the D family). */
typedef struct InOutLinkInputs {
    int32_t K[7];
} InOutLinkInputs;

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
