/*
 * Decides passages from the system database and keeps the last recorded direction per employee and
 * group. MayPass leaves the open connection and the employee id in the object, and RecordPassage
 * writes with them, so it must follow a MayPass that returned true on the same object.
 * ControllerAddresses needs no object and opens a connection of its own.
 */
#include "shell/antipassback/PassageLedger.h"

#include "controller/HostName.h"

#include <arpa/inet.h>

namespace {
const QString kLedgerDatabase = QStringLiteral("Property2.mdb");
constexpr int kCommModeTcp = 1;
} // namespace

bool PassageLedger::MayPass(const AntiPassbackWire::Request& request)
{
    m_open = m_db.Open(kLedgerDatabase, 1, DbKind::SystemFile) >= 0;
    if (!m_open)
        return false;
    if (m_db.Query(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = ? AND CardHigh = ?"),
                   {request.cardLow, int(request.cardHigh)})
            < 0
        || !m_db.HasData() || m_db.IsNullField(QStringLiteral("EmployeeID")))
        return false;
    m_employeeId = m_db.GetField(QStringLiteral("EmployeeID")).toInt();
    if (m_db.Query(QStringLiteral("SELECT ReaderID FROM APRecord WHERE EmployeeID = ? AND APGroupID = ?"),
                   {m_employeeId, request.groupId})
        < 0)
        return false;
    // No row means no recorded passage in this group, so either direction may pass. With 0 stored,
    // a request for 0 is denied and one for 1 allowed.
    return !m_db.HasData() || m_db.GetField(QStringLiteral("ReaderID")).toInt() != request.direction;
}

int PassageLedger::RecordPassage(const AntiPassbackWire::Request& request)
{
    if (!m_open)
        return DbError::OpenFailed;
    // The first passage inserts the row; later ones overwrite its direction, so no history builds
    // up.
    return m_db.Excute(QStringLiteral("INSERT INTO APRecord (EmployeeID, APGroupID, ReaderID) VALUES (?, ?, ?) "
                                      "ON CONFLICT (EmployeeID, APGroupID) DO UPDATE SET ReaderID = excluded.ReaderID"),
                       {m_employeeId, request.groupId, request.direction});
}

int PassageLedger::ControllerAddresses(QSet<quint32>& addresses)
{
    addresses.clear();
    CDataBase db;
    int rc = db.Open(kLedgerDatabase, 1, DbKind::SystemFile);
    if (rc < 0)
        return rc;
    rc = db.Query(QStringLiteral("SELECT CommString FROM Controller WHERE CommMode = ?"), {kCommModeTcp});
    if (rc < 0)
        return rc;
    for (; rc >= 0 && db.HasData(); rc = db.MoveNext()) {
        // Dotted text or a host name, as the downloads reach the controller.
        const uint32_t address = ResolveHostIP(db.GetField(QStringLiteral("CommString")).toString());
        if (address != kUnresolvedHost)
            addresses.insert(htonl(address));
    }
    // A failing MoveNext also ends the loop; the set then holds only the addresses gathered before
    // the error.
    return rc < 0 ? rc : 0;
}
