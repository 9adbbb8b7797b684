#pragma once

#include <QString>
#include <QtGlobal>

// Longest model name, terminator included.
constexpr int kCtrlTypeNameSize = 20;

// Link kind bits of _tagCtrlTypeInfo::linkKinds.
constexpr quint32 kLinkSerialBus = 0x1;
constexpr quint32 kLinkTcpIp = 0x2;

// What the registry knows of one controller model: its name and the layout the access
// database builds for it. Plain data: a fill function writes only what it knows, and the
// bytes it leaves are the caller's.
struct _tagCtrlTypeInfo
{
    quint32 type;
    char16_t name[kCtrlTypeNameSize];
    quint32 reserved[4];         // written by no fill function
    quint32 linkKinds;           // kLinkSerialBus | kLinkTcpIp
    quint32 linkKindCount;
    quint32 maxBusAddress;       // 127 with a serial link, else 0
    quint32 doorCount;           // the full door count
    quint32 twoReadersPerDoor;   // 1: a new controller gets half the full door count
    quint32 oneReaderDoorCount;  // this door count gives one reader per door, any other two
    quint32 alarmInputs;
    quint32 relays;
    quint32 extOutputs;
    quint32 extInputs;
    quint8 lockRelay[4];         // per door: the relay that opens it
    quint8 outInFull[8];         // OutIn1..OutIn8 defaults at the full door count
    quint8 outInOther[8];        // the same for any other door count
    quint32 authMode;            // default AuthMode of the Reader rows

    QString Name() const { return QString::fromUtf16(name); }
};
