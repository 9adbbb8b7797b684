#pragma once

// The rows of the LAN search-and-add dialog, free of widgets: the controllers that answered the
// discovery, in address order, matched against the stored network controllers; the check
// counts; and the record a checked row is added as.

#include "controller/ControllerData.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace lan_add {

struct FoundCtrl {
    uint32_t type = 0;
    QString mac;            // "00 1A 2B 3C 4D 5E"
    uint32_t ip = 0;        // host order
    uint32_t mask = 0;
    uint32_t gateway = 0;
};

struct StoredCtrl {
    QString name;
    uint32_t ip = 0;        // its host resolved; 0xFFFFFFFF when it cannot be
};

struct Row {
    FoundCtrl found;
    QString storedName;     // the stored controller at this address
    bool checkable = true;  // not stored yet
};

// What the scan and the database gave; the scan and the host lookups run off the dialog's thread.
struct ScanResult {
    std::vector<FoundCtrl> found;     // in answer order, known models only
    std::vector<StoredCtrl> stored;
    int databaseError = 0;
};
// Scans the network (the blocking discovery) and reads the stored network controllers.
ScanResult Scan();

// The rows in address order (answers at one address keep their order); a stored controller
// matches the last row of its address.
std::vector<Row> MakeRows(std::vector<FoundCtrl> found, const std::vector<StoredCtrl>& stored);

QString IpText(uint32_t ip);
// The new controller of a row: its model's defaults, named "address_MAC" (blanks removed), on a
// network link to its address.
CControllerData RecordOf(const FoundCtrl& found);

struct Checks {
    int checkable = 0;
    int checked = 0;
    bool okEnabled() const { return checked > 0; }
    bool allChecked() const { return checked == checkable; }
};

} // namespace lan_add
