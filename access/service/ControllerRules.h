#pragma once

// The rules of controller records that need no database: how far an update raises the change
// mark, and which rows a new controller gets.

#include "access/service/DataService.h"
#include "controller/CtrlTypeInfo.h"

#include <QtGlobal>
#include <vector>

// Change bits of CControllerData::ChangeMask, set by the controller page.
namespace CtrlChange {
constexpr quint32 Name = 0x01;
constexpr quint32 Type = 0x02;
constexpr quint32 DoorNum = 0x04;
constexpr quint32 CommMode = 0x08;
constexpr quint32 CommData1 = 0x10;
constexpr quint32 CommString = 0x20;
constexpr quint32 CommData2 = 0x40;
constexpr quint32 CommAddress = 0x80;
constexpr quint32 LinkBits = 0xF8;
constexpr quint32 Parameters = 0x400; // reader protocol, LED, program card, arm schedules, monitor platform
constexpr quint32 AtReader = 0x800;
constexpr quint32 FingerprintUse = 0x1000;
constexpr quint32 AlarmCtrl = 0x80000000;
} // namespace CtrlChange

// The access group that gets every reader of a new controller.
constexpr int kDefaultAccessGroup = 1;

// The ModifyFlag level a controller update raises the row to: 0 nothing to send, 1 parameters,
// 2 full download.
int CtrlUpdateLevel(quint32 changeMask, ServiceFlavour flavour);

// The rows of a controller of a type configured with a door count.
struct ControllerRowsPlan {
    int readersPerDoor = 2;
    quint8 outIn[8] = {};           // OutIn1..OutIn8 of the Alarm row
    std::vector<quint8> lockRelay;  // per door
    quint32 authMode = 0;           // of every reader
};
ControllerRowsPlan PlanControllerRows(const _tagCtrlTypeInfo& type, int doorNum);
