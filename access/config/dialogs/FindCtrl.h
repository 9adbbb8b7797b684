#pragma once

// What the controller search probes, and the last choice kept in the profile container
// "FindCtrl" with the rules by which it is read back.

#include "controller/ControllerData.h"

#include <QString>

#include <optional>

// What the search probes: the link fields of a controller record (CommMode, CommString,
// CommData1, CommData2) and the address range, first and last as entered.
struct CtrlSearchTarget {
    CControllerData link;
    int firstAddress = 0;
    int lastAddress = 31;
};

// The "FindCtrl" values as stored (absent keys empty).
struct FindCtrlStored {
    std::optional<QString> mode = {}, serial = {}, domain = {}, port = {}, address = {};
};

namespace find_ctrl {

constexpr int kComPorts = 20;
constexpr int kMaxAddress = 127;
constexpr int kDefaultPort = 50000;

// The dialog's starting values: the defaults, each stored key read by its rule.
CtrlSearchTarget Read(const FindCtrlStored& stored, const QString& defaultHost);
FindCtrlStored Load();
void Save(const CtrlSearchTarget& target);

} // namespace find_ctrl
