#pragma once

#include "controller/ControllerApi.h"

#include <QString>
#include <QtGlobal>

// Value records of the access database that the plug-ins pass among themselves. Members
// carry the names of the columns they mirror. Numbers a constructor leaves "unset" start
// at 0; every caller sets them before use.

// Invalid-field bits of CControllerData::ErrorFlags.
constexpr quint32 kCtrlErrEmptyName = 0x1;
constexpr quint32 kCtrlErrDuplicateName = 0x2;
constexpr quint32 kCtrlErrDuplicateAddress = 0x4;
constexpr quint32 kCtrlErrEmptyIpAddress = 0x8;

// Defaults of a new controller record.
constexpr quint32 kDefaultReaderProtocol = 0x1A600681;
constexpr quint8 kDefaultAtReader = 0x99; // readers 0 and 2 role 0, readers 1 and 3 role 1
constexpr quint32 kDefaultMonPltIP = 0x7F000001; // 127.0.0.1, host order
constexpr int kDefaultMonPltPort = 5901;

// A row of table Controller.
class CONTROLLER_API CControllerData
{
public:
    CControllerData();
    CControllerData(const CControllerData& other);
    CControllerData& operator=(const CControllerData& other);
    ~CControllerData();

    quint32 ChangeMask = 0;
    quint32 ErrorFlags = 0;
    int CtrlID = -1;
    QString CtrlName;
    quint32 CtrlType = 0;
    int UseType = 2;             // 2 an ordinary controller; 0 or 1 the fingerprint enrolment reader
    int DoorNum = 0;
    quint32 ReaderProtocol = kDefaultReaderProtocol;
    quint8 ProgCard = 0;
    int CommMode = 0;            // 0 serial bus, 1 TCP/IP
    QString CommString;          // host or dotted IPv4 text
    int CommData1 = 100;         // serial port index
    int CommData2 = 0;           // TCP port
    int CommAddress = 0;         // bus address
    quint16 Interlock = 0;
    quint16 Passback = 0;
    quint8 AtReader = kDefaultAtReader; // 2 bits per reader: attendance role + 1
    QString LED;
    int ArmSchedule = 1;
    int ArmHSchedule = 0;
    quint8 IsAlarmCtrl = 0;
    quint32 MonPltIP = kDefaultMonPltIP;
    int MonPltPort = kDefaultMonPltPort;
    QString MonPltID = QStringLiteral("000000000001");
};

// Change bits of CGateData::ChangeMask: the door, then one bit per reader.
constexpr quint32 kGateChangedDoor = 0x1;
constexpr quint32 GateChangedReader(int reader) { return 0x2u << reader; }

// Invalid-field bits of CGateData::ErrorFlags.
constexpr quint32 kGateErrEmptyName = 0x1;
constexpr quint32 kGateErrDuplicateName = 0x10;

constexpr int kReadersPerDoor = 2;

// A Door row with its controller and up to two Reader rows.
class CONTROLLER_API CGateData
{
public:
    CGateData();
    CGateData(const CGateData& other);
    CGateData& operator=(const CGateData& other);
    ~CGateData();

    quint32 ChangeMask = 0;
    quint32 ErrorFlags = 0;
    int DoorID = 0;
    int CtrlID = 0;
    quint32 CtrlType = 0;
    int RelayNum = 0;            // no column: relays of the controller type
    int ReaderNum = 0;
    QString CtrlName;
    int Ordinal = 0;
    QString DoorName;
    quint8 LatchMode = 0;
    quint8 LockRelay = 0;
    int OpenSchedule = 0;
    int OpenHSchedule = 0;
    int SwitchType = 0;          // 8-bit column
    int SwitchSchedule = 0;
    quint8 SensorType = 0;
    quint8 OpenTimeout = 0;
    quint8 LockDelay = 0;
    int ReaderID[kReadersPerDoor] = {};
    QString ReaderName[kReadersPerDoor];
    quint8 ReaderOrdinal[kReadersPerDoor] = {};
    quint8 AuthMode[kReadersPerDoor] = {};
    quint8 FirstAuth[kReadersPerDoor] = {};
    quint8 ExtraAuth[kReadersPerDoor] = {};
    quint8 RemoteAuth[kReadersPerDoor] = {};
    QString UrgencyCode[kReadersPerDoor];
};

constexpr int kAlarmInputs = 4;
constexpr int kAlarmOutputs = 8;
constexpr int kAlarmExtPoints = 4;

// The Alarm row of a controller with the controller's name, type and door count.
class CONTROLLER_API CAlarmData
{
public:
    CAlarmData();
    CAlarmData(const CAlarmData& other);
    CAlarmData& operator=(const CAlarmData& other);
    ~CAlarmData();

    quint32 ChangeMask = 0;      // the ModifyFlag level the update raises the row to
    int CtrlID = 0;
    quint32 CtrlType = 0;
    int DoorNum = 0;
    QString CtrlName;
    QString NameIn[kAlarmInputs];
    QString NameInEx[kAlarmExtPoints];
    QString NameOut[kAlarmOutputs];
    QString NameOutEx[kAlarmExtPoints];
    quint32 OutIn[kAlarmOutputs] = {};
    quint32 OutInEx[kAlarmExtPoints] = {};
    quint32 OutInMode = 0;       // 2 bits per output; extended outputs from bit 16
    quint8 OutDelay[kAlarmOutputs] = {};
    quint8 OutDelayEx[kAlarmExtPoints] = {};
    quint8 InType = 0;           // one bit per input
    quint8 InTypeEx = 0;
};

constexpr int kWeekDays = 7;            // Sunday first
constexpr int kSegmentsPerDay = 3;
constexpr int kWeekTimes = kWeekDays * kSegmentsPerDay * 2;
constexpr int kHolidayDates = 32;

// A week schedule. Times[6 * day + 2 * segment] is a segment's start, the next value its
// end; each is minute * 256 + hour, so in memory a segment reads as the bytes start hour,
// start minute, end hour, end minute. A segment whose start equals its end is unused.
class CONTROLLER_API CWeekData
{
public:
    CWeekData();
    CWeekData(const CWeekData& other);
    CWeekData& operator=(const CWeekData& other);
    ~CWeekData();

    int ChangeMask = 0;
    int ErrorFlags = 0;
    int WeekID = -1;
    QString WeekName;
    quint16 Times[kWeekTimes] = {};
};

// A holiday schedule. Each date is day * 256 + month (month byte first in memory); a month
// byte of 0 or 0xFF marks an unused date.
class CONTROLLER_API CHolidayData
{
public:
    CHolidayData();
    CHolidayData(const CHolidayData& other);
    CHolidayData& operator=(const CHolidayData& other);
    ~CHolidayData();

    int ChangeMask = 0;
    int ErrorFlags = 0;
    int HolidayID = -1;
    QString HolidayName;
    quint16 Dates[kHolidayDates] = {};
};

// Prepares *record as a new controller of the type: 1, or 0 for an unknown type (the record
// is untouched). Members the defaults do not name keep their values.
CONTROLLER_API int GetControllerDefault(quint32 type, CControllerData* record);
