#pragma once

// What the upload benchmarks share: a database in a folder of its own with card holders,
// simulated D-family controllers on loopback TCP, the rows stored, and the wire alone (batches
// read straight through the controller library).

#include "access/service/AcServer.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <vector>

namespace upload_bench {

constexpr quint32 kTypeVN610 = 0x10222;

// Employees 0 .. holders - 1 holding cards firstCard + i.
inline bool FillHolders(int holders, uint32_t firstCard)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0)
        return false;
    int r = 0;
    for (int i = 0; i < holders && r >= 0; ++i) {
        r = db.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (?, ?)"),
                      {i, QStringLiteral("Holder %1").arg(i)});
        if (r >= 0)
            r = db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (?, 0, ?)"),
                          {qint32(firstCard + uint32_t(i)), i});
    }
    return r >= 0 && db.TransCommit() >= 0;
}

inline int StoredRows()
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0
        || db.Query(QStringLiteral("SELECT COUNT(*) FROM EventRecord")) < 0 || !db.HasData())
        return -1;
    return db.GetField(0).toInt();
}

// A VN-610 on a new loopback endpoint, added to the database: its record (CtrlID -1 on failure).
inline CControllerData AddController(ctrlsim::ControllerSim& sim, const QString& name, int& endpoint)
{
    endpoint = sim.AddTcpEndpoint();
    ctrlsim::SimController simulated;
    simulated.address = 1;
    simulated.password = GetCommPassword();
    simulated.model = *ctrlsim::FindModel("VN-610");
    sim.AddController(endpoint, simulated);
    CControllerData controller;
    controller.CtrlName = name;
    controller.CtrlType = kTypeVN610;
    controller.DoorNum = 2;
    controller.CommMode = 1;
    controller.CommString = QStringLiteral("127.0.0.1");
    controller.CommData2 = sim.Port(endpoint);
    controller.CommAddress = 1;
    if (CAcServer().CtrlAdd(controller) < 0)
        controller.CtrlID = -1;
    return controller;
}

// Reads every event batch of a controller straight through the library: the records, or an error.
inline int ReadWire(const CControllerData& controller)
{
    CommParams params{PELLOGEN_LINK_TCP, 0x7F000001, uint32_t(controller.CommData2)};
    CtrlHandle handle = nullptr;
    int r = QV_CT_OpenController(int32_t(controller.CtrlType), &params, 1, GetCommPassword(), nullptr, &handle);
    if (r < 0)
        return r;
    std::vector<uint64_t> buffer(PELLOGEN_BATCH_BUFFER_SIZE / sizeof(uint64_t) + 1);
    auto* batch = reinterpret_cast<MonitorRecord*>(buffer.data());
    int total = 0;
    do {
        r = QV_CT_GetEventRecord(handle, batch);
        if (r >= 0)
            total += batch->count;
    } while (r > 0);
    QV_CT_CloseController(handle);
    return r < 0 ? r : total;
}

} // namespace upload_bench
