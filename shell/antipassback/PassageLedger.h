#pragma once

#include "core/db/DataBase.h"
#include "shell/antipassback/AntiPassbackWire.h"

#include <QSet>
#include <QtGlobal>

// The anti-passback decision over the system database: a card's holder may pass in a direction
// of a group unless his last allowed passage in that group went the same way. One object per
// request, on the thread that serves it.
class PassageLedger {
public:
    // False when the database cannot be opened, the card is unknown or has no holder, the
    // passage record cannot be read, or the holder last passed the same way: deny.
    bool MayPass(const AntiPassbackWire::Request& request);
    // Records the passage that MayPass allowed; 0 or a database error code.
    int RecordPassage(const AntiPassbackWire::Request& request);

    // The IPv4 addresses (first octet in the lowest byte) of the network controllers of table
    // Controller, host names resolved; 0 or a database error code.
    static int ControllerAddresses(QSet<quint32>& addresses);

private:
    CDataBase m_db;
    bool m_open = false;
    int m_employeeId = 0;
};
