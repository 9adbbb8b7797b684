#pragma once

#include "controller/ControllerApi.h"

#include <QtGlobal>

// Settings every part of the program shares: the communication password that guards a
// controller's write commands, and where the anti-passback service listens. They are kept
// in the profile and held in memory; worker threads may read them at any time.

// The password new controllers carry. Profile "System"/"DefaultCommPass" (read by
// InitCommPassword) overrides the factory value.
CONTROLLER_API quint16 GetDefaultCommPassword();

// Loads "System"/"CommPass" from the profile; without a readable stored password the
// default is in force.
CONTROLLER_API void InitCommPassword();
// Stores the password (protected) and flushes the profile; only a stored value becomes
// current, so a refused write leaves the password in force unchanged.
CONTROLLER_API void SetCommPassword(quint16 password);
CONTROLLER_API quint16 GetCommPassword();

// InitAPServiceParam results.
constexpr int kAPServiceResolved = 0;
constexpr int kAPServiceNoInterface = -1;   // no local IPv4 address: the service stays off
constexpr int kAPServiceDefaultsTaken = -2; // first local address and/or the default port, not stored
constexpr int kAPServiceInterfaceGone = -3; // the configured address is not among the local ones

constexpr quint16 kDefaultAPServicePort = 50003;

// Resolves the service address (IPv4, network byte order in memory) and UDP port from
// "Options"/"APNetInterface" and "APPort" and the local addresses. Writes nothing.
CONTROLLER_API int InitAPServiceParam();
CONTROLLER_API void GetAPServiceParam(quint32& address, quint16& port);
// Stores both in the profile; each stored value becomes current. Always 0.
CONTROLLER_API int SetAPServiceParam(quint32 address, quint16 port);
