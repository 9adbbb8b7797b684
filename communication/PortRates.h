#pragma once

// The baud rates of the COM ports: table SerialPort of the system database, the serial
// factory's rate table and the controller protocol library, kept in step.
//
// A host calls InitCommunication once at start-up on the user-interface thread, after the
// languages and the database are in place; it ends the program on a negative result.

#include "communication/CommunicationApi.h"

#include <atomic>

// Loads the stored rate of every port into the serial factory and the protocol library, hands
// configured serial device paths (setting "SerialDevices/COM<n>") to both, the LAN searches
// target (setting "LanDiscovery/Target", "a.b.c.d:port") and the legacy code page (MbcsCodePage)
// to the library. Runs once per
// process: later calls return 0 and read nothing. Otherwise the result of opening the
// database or of its query: 0 or more, or a negative database code.
COMMUNICATION_API int InitCommunication();

// The rate-table entry of a COM index (0-based) in out; 0.
COMMUNICATION_API int GetPortRate(int* out, int port);
// Stores the rate of a COM index in table SerialPort (stop is handed to the database, so a
// stopped statement gives -53), then in the rate table and the protocol library. 0 or more, or
// the negative database code, in which case nothing in memory changes.
COMMUNICATION_API int SavePortRate(int port, std::atomic<int>* stop, int rate);
