/*
 * Holds the decisions of the device pages apart from windows and threads. One part folds the
 * selected records into what the rows show, and another combines edited rows with a device's own
 * addresses. The rest turns result codes into the end of a save and converts addresses from and to
 * text. The functions keep no state between calls.
 */
#include "communication/NetDeviceRules.h"

#include "communication/CommErrors.h"

#include <QStringList>

namespace {

bool FieldDiffers(const NetDeviceRecord& a, const NetDeviceRecord& b, int field)
{
    switch (field) {
    case kFieldModel: return a.model != b.model;
    case kFieldMac: return a.mac != b.mac;
    case kFieldFirmware: return a.firmware != b.firmware;
    case kFieldIp: return a.ip != b.ip;
    case kFieldMask: return a.mask != b.mask;
    case kFieldGateway: return a.gateway != b.gateway;
    default: return false;
    }
}

}  // namespace

NetSelection MergeSelection(const QList<NetDeviceRecord>& selected)
{
    NetSelection s;
    s.count = int(selected.size());
    if (selected.isEmpty())
        return s;
    s.last = selected.back();
    // A field once marked mixed stays so: masks A, B, A give mixed although the first and last
    // agree.
    for (const NetDeviceRecord& device : selected)
        for (int field = 0; field < kNetFieldCount; ++field)
            s.mixed[size_t(field)] = s.mixed[size_t(field)] || FieldDiffers(selected.front(), device, field);
    return s;
}

NetDeviceRecord NewAddresses(const NetDeviceRecord& device, const NetAddressRows& rows)
{
    NetDeviceRecord next = device;
    if (rows.ipChanged)
        next.ip = rows.ip;
    if (rows.maskChanged)
        next.mask = rows.mask;
    if (rows.gatewayChanged)
        next.gateway = rows.gateway;
    return next;
}

bool SameAddresses(const NetDeviceRecord& a, const NetDeviceRecord& b)
{
    return a.ip == b.ip && a.mask == b.mask && a.gateway == b.gateway;
}

int StopAsStopCode(int result)
{
    return result == -1 ? CommError::Stopped : result;
}

SaveEnd SaveOutcome(bool anyFailure, bool stopped, int lastResult)
{
    // lastResult catches a stop that came during the last device, after which the caller's loop
    // makes no further check.
    if (stopped || lastResult == CommError::Stopped)
        return SaveEnd::Stopped;
    return anyFailure ? SaveEnd::SomeFailed : SaveEnd::Committed;
}

bool DiscoveryTargetOf(const QString& text, uint32_t& address, uint16_t& port)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    const QStringList octets = parts[0].split(QLatin1Char('.'));
    if (octets.size() != 4)
        return false;
    uint32_t ip = 0;
    for (const QString& octet : octets) {
        bool ok = false;
        const uint value = octet.toUInt(&ok);
        if (!ok || value > 255)
            return false;
        ip = ip << 8 | value;
    }
    bool ok = false;
    const uint number = parts[1].toUInt(&ok);
    if (!ok || number == 0 || number > 65535)
        return false;
    // Written only after all checks, so a refused text leaves the caller's values alone.
    address = ip;
    port = uint16_t(number);
    return true;
}

QString DeviceWebAddress(uint32_t ip)
{
    return QStringLiteral("http://%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}
