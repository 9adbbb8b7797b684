#pragma once

// The rules of the network device pages as plain functions: how a selection of devices shows
// on the page, which addresses a save sends to each device, and how a save ends.

#include "communication/CommunicationApi.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>

// A converter or a network controller as discovery reported it. Addresses in host byte order,
// first octet most significant. Converters have no model or firmware text.
struct COMMUNICATION_API NetDeviceRecord {
    QString model;
    QString mac;       // "00 1A 2B 3C 4D 5E", also the tree item's text
    uint32_t ip = 0;
    uint32_t mask = 0;
    uint32_t gateway = 0;
    QString firmware;  // "major.minor"
};
Q_DECLARE_METATYPE(NetDeviceRecord)

enum NetField { kFieldModel, kFieldMac, kFieldFirmware, kFieldIp, kFieldMask, kFieldGateway, kNetFieldCount };

// The page's view of the selected devices: how many, the last one's values (what the rows
// show) and the fields in which a later device differs from the first.
struct COMMUNICATION_API NetSelection {
    int count = 0;
    NetDeviceRecord last;
    std::array<bool, kNetFieldCount> mixed{};
};
COMMUNICATION_API NetSelection MergeSelection(const QList<NetDeviceRecord>& selected);

// The address rows as the operator left them.
struct COMMUNICATION_API NetAddressRows {
    uint32_t ip = 0, mask = 0, gateway = 0;
    bool ipChanged = false, maskChanged = false, gatewayChanged = false;
};
// What a device gets: a changed row's value, else the device's own.
COMMUNICATION_API NetDeviceRecord NewAddresses(const NetDeviceRecord& device, const NetAddressRows& rows);
COMMUNICATION_API bool SameAddresses(const NetDeviceRecord& a, const NetDeviceRecord& b);

// The protocol library reports a stop as -1; the pages treat it as the stop code -53.
COMMUNICATION_API int StopAsStopCode(int result);

enum class SaveEnd { Committed, Stopped, SomeFailed };
// Committed only when nothing failed and nothing stopped; a stop wins over failures.
COMMUNICATION_API SaveEnd SaveOutcome(bool anyFailure, bool stopped, int lastResult);

// Where the LAN searches send their datagrams, from a setting "a.b.c.d:port" (host byte order);
// false for any other text (the library's broadcast target stays).
COMMUNICATION_API bool DiscoveryTargetOf(const QString& text, uint32_t& address, uint16_t& port);

// The converter's own page: "http://a.b.c.d".
COMMUNICATION_API QString DeviceWebAddress(uint32_t ip);
