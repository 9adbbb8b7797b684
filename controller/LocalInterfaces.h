#pragma once

#include "controller/ControllerApi.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One IPv4 address of this computer.
struct tagNetInterface
{
    QString description; // the adapter's name
    QString addressText; // dotted IPv4
    quint32 address = 0; // network byte order in memory: the first octet in the lowest byte
};

// GetLocalIP results.
constexpr int kLocalIpOutOfMemory = -1;
constexpr int kLocalIpListFailed = -2;

// An address as the operating system reports it.
struct LocalAddress
{
    QString adapter;
    quint32 address = 0;  // network byte order in memory
    bool dynamic = false; // leased (DHCP) rather than configured
};

// Where the addresses come from; tests put a fake in place of the system.
class CONTROLLER_API ILocalAddressSource
{
public:
    virtual ~ILocalAddressSource();
    // 0 with every IPv4 address of every adapter but the loopback, or a GetLocalIP error.
    virtual int ListAddresses(QList<LocalAddress>& addresses) = 0;
};

// Replaces the system's address source; null restores it. The source must outlive its use.
CONTROLLER_API void SetLocalAddressSource(ILocalAddressSource* source);

// Appends one entry per configured (not leased) IPv4 address: 0, kLocalIpOutOfMemory or
// kLocalIpListFailed.
CONTROLLER_API int GetLocalIP(QList<tagNetInterface>& interfaces);
