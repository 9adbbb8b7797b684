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

/* The years controllers hold: they carry a year in two digits (the clock, a card's validity end).
 * QV_CT_SetTime and the card records refuse a date outside them (-2) rather than send another. */
#define PELLOGEN_FIRST_YEAR 2000
#define PELLOGEN_LAST_YEAR 2099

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
/* A reply or pushed frame broke off in the middle (count 1, no records): the records it carried
 * were not delivered; they are still in the controller's memory for the next record upload. */
#define PELLOGEN_BATCH_RECORDS_CUT 5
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

/* The legacy code page (an iconv name, "CP936" by default) in which texts go to controllers as
 * bytes: the platform id of QV_CT_SetSupervisePlatform. A null or empty name restores the default.
 * Returns 0, or -2 for a code page the system does not know (the one in force stays). */
PELLOGEN_API int Pellogen_SetTextCodePage(const char* codePage);

/* A pump the calling thread runs, over and over, while QV_CT_StopMonitorEx waits for a monitor
 * thread to end (a UI thread passes a function that processes its pending events). Per thread;
 * a null pump removes it. */
typedef void (*PellogenStopWaitPump)(void* user);
PELLOGEN_API void Pellogen_SetStopWaitPump(PellogenStopWaitPump pump, void* user);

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

/* ---- Library, detection and handles ---- */

/* An open controller: created by QV_CT_OpenController(Evt), owned by the caller, freed by
 * QV_CT_CloseController. A handle is a number the library never hands out twice: every function
 * that takes one returns -2 for a null handle or one that is not open (closed, or never opened).
 *
 * Threads:
 * - Any function may be called from any thread.
 * - One handle: calls run one at a time; a call made while another is inside waits for its turn.
 *   QV_CT_CloseController may be called at any time: it cancels the call inside (which returns -1),
 *   ends the calls waiting for their turn with -1, stops a running monitor, waits for all of them
 *   to leave and then frees the handle.
 * - Two handles of one link (one serial port, or one TCP address and port): their calls may run at
 *   once; each exchange takes the link for itself, so frames never interleave and every call gets
 *   its own answer. A call waiting for the link ends with -1 when its handle is cancelled or closed.
 * - During a monitor (QV_CT_StartMonitorEx until QV_CT_StopMonitorEx): every command may be called
 *   on the monitored handle and on other handles of the link. The monitor talks through an object
 *   of its own. Door and relay commands of a polled link (M family on TCP, any controller on a
 *   serial bus) are handed to the monitor thread, which sends them between polls; the call waits
 *   for that and returns the controller's answer, or -106 when the monitor did not get to it within
 *   the command's own time-out, or -1 when cancelled.
 * - The monitor callback runs on the monitor's thread with the link free: it may call any handle
 *   of the link, or wait for a thread that does. No call made in it waits for that thread:
 *   - a door or relay command for a controller that this thread monitors is sent at once;
 *   - QV_CT_StopMonitorEx of a monitor that this thread serves (the handle's own, or another
 *     controller's of the same serial bus) returns PELLOGEN_ERR_IN_MONITOR_CALLBACK, and that
 *     monitor goes on;
 *   - a call on a handle whose QV_CT_StopMonitorEx is inside on another thread returns -1;
 *   - QV_CT_CloseController of a handle of a link this thread serves returns at once with the
 *     handle closed; its object and its monitor (last batch: kind -1) end once the callback has
 *     returned. A handle of any other link is closed and freed before it returns, as anywhere. */
typedef struct PellogenController* CtrlHandle;

/* QV_CT_StopMonitorEx asked in a callback of the monitor thread it would wait for. */
#define PELLOGEN_ERR_IN_MONITOR_CALLBACK (-117)
/* A command that changes the controller (a door, relay, alarm, guard, clock or password command)
 * went out and no answer came, or a stop ended the wait for it: whether the controller carried it
 * out is not known. Commands whose repeat would act again (open door, dismiss alarm, password
 * change) are never sent twice. */
#define PELLOGEN_ERR_OUTCOME_UNKNOWN (-118)

/* 0x000200A0. */
PELLOGEN_API int QV_CT_GetSDKVersion(void);

/* The registry's description of a type: 0, -302 unknown type, -2 null record or name buffer.
 * nameOnly non-zero: only the type and the name are written. */
PELLOGEN_API int QV_CT_GetControllerTypeInfo(int32_t type, tagCtrlTypeInfo* info, int32_t nameOnly);

/* Identifies the controller at a bus address (2 attempts): 0 with the record filled, -301 nobody
 * answered, -2 bad arguments (bus address 128 or more, COM index 20 or more), or a link error. */
PELLOGEN_API int QV_CT_DetectController(const CommParams* params, uint32_t busAddress, tagCtrlTypeInfo* info,
                                        const int* cancelFlag);
PELLOGEN_API int QV_CT_DetectControllerEvt(const CommParams* params, uint32_t busAddress, tagCtrlTypeInfo* info,
                                           int cancelEvent);

/* Scans first..last with one callback per address; 0 or a negative code. */
PELLOGEN_API int QV_CT_DetectRangeController(const CommParams* params, uint32_t firstAddress, uint32_t lastAddress,
                                             PellogenDetectCallback callback, void* user, const int* cancelFlag);
PELLOGEN_API int QV_CT_DetectRangeControllerEvt(const CommParams* params, uint32_t firstAddress, uint32_t lastAddress,
                                                PellogenDetectCallback callback, void* user, int cancelEvent);

/* Opens a controller of the given type (-1: detect it first) and attaches the shared channel of
 * the link. 0 with *handle set, else a negative code and no handle. */
PELLOGEN_API int QV_CT_OpenController(int32_t type, const CommParams* params, uint32_t busAddress, uint32_t password,
                                      const int* cancelFlag, CtrlHandle* handle);
PELLOGEN_API int QV_CT_OpenControllerEvt(int32_t type, const CommParams* params, uint32_t busAddress,
                                         uint32_t password, int cancelEvent, CtrlHandle* handle);
PELLOGEN_API int QV_CT_GetType(CtrlHandle handle);
/* Frees the handle and releases its channel; a null handle is ignored. */
PELLOGEN_API void QV_CT_CloseController(CtrlHandle handle);
/* How many connections the handle's link has made so far. A TCP link connects again after a
 * failed exchange, and a controller may then hand its record memory out anew from the oldest
 * record; a serial line stays one connection and counts 0. -2 for a handle that is not open. */
PELLOGEN_API int Pellogen_LinkConnections(CtrlHandle handle);
/* Lets the handle's TCP link go of its connection between two exchanges, so that the next
 * exchange, of this or any handle on the link, makes a new one (other handles, a monitor among
 * them, may keep a shared link open). A serial line is left as it is. 0, -1 when the caller's
 * cancel came while another exchange held the link, or -2 for a handle that is not open. */
PELLOGEN_API int Pellogen_NewLinkConnection(CtrlHandle handle);

/* ---- Controller commands: 0 or more on success, a negative code otherwise ----
 * Week schedules are PELLOGEN_WEEK_BYTES bytes: 7 days (Sunday first) x 3 segments x (start hour,
 * start minute, end hour, end minute); a segment that ends where it starts is unused. Holiday lists
 * are PELLOGEN_HOLIDAY_BYTES bytes: 32 x (month, day); entries with month 0 or 0xFF are unused and
 * are rewritten to FF FF in the caller's list. */
#define PELLOGEN_WEEK_BYTES 84
#define PELLOGEN_HOLIDAY_BYTES 64
#define PELLOGEN_FINGERPRINT_BYTES 570

PELLOGEN_API int QV_CT_CommuncationTest(CtrlHandle handle, tagCtrlTypeInfo* info, int32_t attempts);
PELLOGEN_API int QV_CT_SetGlobalPreventBack(CtrlHandle handle, uint32_t controllerId, uint32_t serviceIpv4,
                                            uint32_t servicePort);
PELLOGEN_API int QV_CT_SetGlobalPreventBackGroup(CtrlHandle handle, int32_t reader, uint32_t group);
/* platformId goes in the text code page (Pellogen_SetTextCodePage), as many whole characters as fit
 * in 12 bytes, padded with spaces; -2 for a null text. */
PELLOGEN_API int QV_CT_SetSupervisePlatform(CtrlHandle handle, uint32_t platformIpv4, uint32_t port,
                                            const char16_t* platformId);
PELLOGEN_API int QV_CT_SetControlDirection(CtrlHandle handle, int32_t direction);
PELLOGEN_API int QV_CT_ChangeCommPass(CtrlHandle handle, uint32_t newPassword);
PELLOGEN_API int QV_CT_InitController(CtrlHandle handle);
PELLOGEN_API int QV_CT_GetTime(CtrlHandle handle, SystemTime* time);
/* -2 for a year outside 2000..2099. */
PELLOGEN_API int QV_CT_SetTime(CtrlHandle handle, const SystemTime* time);
/* -2 when the two values share a bit. */
PELLOGEN_API int QV_CT_SetPreventBack(CtrlHandle handle, int32_t first, int32_t second);
PELLOGEN_API int QV_CT_SetInterlock(CtrlHandle handle, int32_t first, int32_t second);
PELLOGEN_API int QV_CT_SetReaderProtocol(CtrlHandle handle, int32_t protocol);
PELLOGEN_API int QV_CT_CustomWiegandFormat(CtrlHandle handle, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
PELLOGEN_API int QV_CT_SetProgramCardMode(CtrlHandle handle, int32_t mode);
PELLOGEN_API int QV_CT_SetLED(CtrlHandle handle, const char16_t* text);
PELLOGEN_API int QV_CT_SetGuard(CtrlHandle handle, int32_t arm);
PELLOGEN_API int QV_CT_DismissAlarm(CtrlHandle handle);
PELLOGEN_API int QV_CT_SetAlarmInput(CtrlHandle handle, int32_t input, int32_t flag);
PELLOGEN_API int QV_CT_AssociateInOut(CtrlHandle handle, int32_t output, const InOutLinkMode* mode,
                                      const InOutLinkInputs* inputs);
/* The extended outputs: output n is output n + 8. */
PELLOGEN_API int QV_CT_AssociateInOutEx(CtrlHandle handle, int32_t output, const InOutLinkMode* mode,
                                        const InOutLinkInputs* inputs);
PELLOGEN_API int QV_CT_ToggleRelayOpen(CtrlHandle handle, uint32_t relayMask);
PELLOGEN_API int QV_CT_CancelToggleRelay(CtrlHandle handle, uint32_t relayMask);
PELLOGEN_API int QV_CT_ToggleRelayOpenEx(CtrlHandle handle, uint32_t relayMask);
PELLOGEN_API int QV_CT_CancelToggleRelayEx(CtrlHandle handle, uint32_t relayMask);
PELLOGEN_API int QV_CT_SetLockRelay(CtrlHandle handle, int32_t door, int32_t relay);
PELLOGEN_API int QV_CT_SetLockDelay(CtrlHandle handle, int32_t door, int32_t delay);
PELLOGEN_API int QV_CT_SetDoorStateInput(CtrlHandle handle, int32_t door, int32_t first, int32_t second);
PELLOGEN_API int QV_CT_SetDoorSwitch(CtrlHandle handle, int32_t door, int32_t first, int32_t second);
PELLOGEN_API int QV_CT_SetSwitchSchedule(CtrlHandle handle, int32_t door, const uint8_t* week);
PELLOGEN_API int QV_CT_SetDoorOpenMode(CtrlHandle handle, int32_t door, int32_t mode);
PELLOGEN_API int QV_CT_SetOpenSchedule(CtrlHandle handle, int32_t door, const uint8_t* week);
PELLOGEN_API int QV_CT_OpenDoor(CtrlHandle handle, uint32_t doorMask);
PELLOGEN_API int QV_CT_ToggleDoorState(CtrlHandle handle, int32_t keepOpen, uint32_t doorMask);
PELLOGEN_API int QV_CT_CancelToggleState(CtrlHandle handle, uint32_t doorMask);
/* A null urgency code is sent as an empty one. */
PELLOGEN_API int QV_CT_SetReader(CtrlHandle handle, int32_t reader, const ReaderParam* param);
PELLOGEN_API int QV_CT_Clear_Memory(CtrlHandle handle, int32_t kind);
/* Table 0..183. */
PELLOGEN_API int QV_CT_SetWeekSchedule(CtrlHandle handle, uint32_t table, const uint8_t* week);
/* Table 0..63. */
PELLOGEN_API int QV_CT_SetHolidaySchedule(CtrlHandle handle, uint32_t table, uint8_t* holidays);
/* Group 0..199, or -1. */
PELLOGEN_API int QV_CT_SetGroup(CtrlHandle handle, int32_t group, const GroupParam* param);
/* A PIN-only record (pinOnly non-zero) carries its record number in place of a card. Null PIN or
 * name texts are sent as empty ones. A validity end that is no date and hour of the years controllers
 * hold gives -2 and nothing is sent (a record whose card number is all ones removes the card and
 * carries none). */
PELLOGEN_API int QV_CT_SetCard(CtrlHandle handle, uint32_t record, int32_t pinOnly, uint32_t cardLow,
                               uint32_t cardHigh, int32_t replace, const CardParam* card);
PELLOGEN_API int QV_CT_SetCardM(CtrlHandle handle, uint32_t record, int32_t pinOnly, uint32_t cardLow,
                                uint32_t cardHigh, uint32_t secondCardLow, uint32_t secondCardHigh, int32_t replace,
                                const CardParam* card);
/* batch: a buffer of at least PELLOGEN_BATCH_BUFFER_SIZE bytes. -625 when there is no record.
 * The handle's cancel is looked at before each request goes out, not while the controller answers
 * (it hands each batch out once): a cancelled read either sends nothing (-1) or returns its batch. */
PELLOGEN_API int QV_CT_GetEventRecord(CtrlHandle handle, MonitorRecord* batch);
PELLOGEN_API int QV_CT_ClearAllEventRecord(CtrlHandle handle);
PELLOGEN_API int QV_CT_GetAlarmRecord(CtrlHandle handle, MonitorRecord* batch);
PELLOGEN_API int QV_CT_ClearAllAlarmRecord(CtrlHandle handle);
PELLOGEN_API int QV_CT_StartReadCard(CtrlHandle handle);
PELLOGEN_API int QV_CT_ReadCard(CtrlHandle handle, uint64_t* card);
PELLOGEN_API int QV_CT_StopReadCard(CtrlHandle handle);
/* 0 once the monitor has ended (its last batch, kind -1, delivered); -116 when the handle is not
 * monitored; PELLOGEN_ERR_IN_MONITOR_CALLBACK when called in a callback of the thread that serves
 * its monitor (see above). */
PELLOGEN_API int QV_CT_StopMonitorEx(CtrlHandle handle);
/* 0, or -116 when the controller is monitored already (on a TCP link: when the link is). */
PELLOGEN_API int QV_CT_StartMonitorEx(CtrlHandle handle, PellogenMonitorCallback callback, void* user);
PELLOGEN_API int QV_CT_SetOpenHSchdulde(CtrlHandle handle, int32_t door, uint8_t* holidays);
PELLOGEN_API int QV_CT_SetAlarmInputEx(CtrlHandle handle, int32_t input, int32_t flag);
PELLOGEN_API int QV_CT_SetDismissArmSchedule(CtrlHandle handle, const uint8_t* week);
PELLOGEN_API int QV_CT_SetArmHSchedule(CtrlHandle handle, uint8_t* holidays);
PELLOGEN_API int QV_CT_GetState(CtrlHandle handle, CtrlStateRecord* state);
PELLOGEN_API int QV_CT_SetSwitchHSchedule(CtrlHandle handle, int32_t door, uint8_t* holidays);
PELLOGEN_API int QV_CT_ProduceStateRecord(CtrlHandle handle);
PELLOGEN_API int QV_CT_ClearAllFingerprint(CtrlHandle handle);
/* finger 0..2; modify 0 stores the template (PELLOGEN_FINGERPRINT_BYTES bytes), modify 1 with a
 * null template deletes the finger. */
PELLOGEN_API int QV_CT_SetFingerprint(CtrlHandle handle, int32_t modify, uint32_t employee, int32_t finger,
                                      const uint8_t* fingerprint);
/* fingerprint: a buffer of PELLOGEN_FINGERPRINT_BYTES bytes. */
PELLOGEN_API int QV_CT_ReadFingerprint(CtrlHandle handle, uint8_t* fingerprint);

#ifdef __cplusplus
}
#endif

#endif
