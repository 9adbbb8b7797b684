/*
 * Feeds a list of adapter addresses and a chosen result code, both set by the test, to whatever
 * asks the registered address source; the object registers itself when built and clears the
 * registration when destroyed.
 */
#pragma once

#include "controller/LocalInterfaces.h"

#include <arpa/inet.h>

// Stands in for the system's address list while it is alive.
class FakeAddressSource : public ILocalAddressSource
{
public:
    FakeAddressSource() { SetLocalAddressSource(this); }
    ~FakeAddressSource() override { SetLocalAddressSource(nullptr); }

    int ListAddresses(QList<LocalAddress>& addresses) override
    {
        addresses += entries;
        return result;
    }

    void Add(const char* adapter, const char* dotted, bool dynamic = false)
    {
        entries.append({QString::fromLatin1(adapter), Address(dotted), dynamic});
    }

    // inet_addr gives network byte order: the first octet comes first in memory.
    static quint32 Address(const char* dotted) { return ::inet_addr(dotted); }

    QList<LocalAddress> entries;
    int result = 0;
};
