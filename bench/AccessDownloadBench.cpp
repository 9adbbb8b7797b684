// access_download_bench: the full download of a controller holding N card holders (10,000 by
// default), from a fresh database through the access data service to a simulated controller, over
// loopback TCP and over a pseudo-terminal line paced at 19200 baud.
//   access_download_bench [--cards N] [--links tcp,19200]
// For each link it prints the time of SetupDownload, the time of the bare card loop (the same N
// card records sent straight through the controller library on the same link) and the share the
// service adds on top of it; on a serial line also the bytes moved against the line's limit.
#include "access/service/AcServer.h"
#include "access/service/APRequests.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultCards = 10000;
constexpr uint32_t kComIndex = 8;
constexpr uint32_t kFirstCard = 20000000;
constexpr double kBitsPerByte = 10.0;

struct Figures {
    double setupSeconds = 0;
    double bareSeconds = 0;
    size_t bytes = 0;
    int result = 0;
};

// A fresh database with one controller, one group with a right on its first reader and `cards`
// employees of that group, each with a card.
bool FillDatabase(CAcServer& server, CControllerData& controller, int cards)
{
    if (server.CtrlAdd(controller) < 0)
        return false;
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0)
        return false;
    int r = db.Excute(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (2, 'Bench')"));
    r = r < 0 ? r
              : db.Excute(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID) "
                                         "SELECT 2, MIN(ReaderID), 0, 0 FROM Reader"));
    for (int i = 0; i < cards && r >= 0; ++i) {
        r = db.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, EmployeesID, ValidNum, ValidDate) "
                                     "VALUES (?, ?, 2, 50, '2035-12-31 23:00:00')"),
                      {i, QStringLiteral("Holder %1").arg(i)});
        if (r >= 0)
            r = db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (?, 0, ?)"),
                          {qint32(kFirstCard + uint32_t(i)), i});
    }
    return r >= 0 && db.TransCommit() >= 0;
}

bool RunLink(int baud, int cards, Figures& out)
{
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    g_property.Initialize(folder.filePath(QStringLiteral("profile.xml")));
    SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);

    ctrlsim::ControllerSim sim;
    const bool serial = baud > 0;
    const int endpoint = serial ? sim.AddPtyEndpoint() : sim.AddTcpEndpoint();
    ctrlsim::SimController simulated;
    simulated.address = 1;
    simulated.password = GetCommPassword();
    simulated.model = *ctrlsim::FindModel(serial ? "QB-610" : "QN-610");
    sim.AddController(endpoint, simulated);

    CControllerData controller;
    controller.CtrlName = QStringLiteral("Bench");
    controller.CtrlType = serial ? 0x10022 : 0x10122;
    controller.DoorNum = 2;
    controller.CommAddress = 1;
    CommParams params{PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(endpoint)};
    if (serial) {
        sim.SetPacing(endpoint, true);
        Pellogen_SetComDevicePath(kComIndex, sim.PtyPath(endpoint).c_str());
        QV_CT_ChangeCOMRate(kComIndex, uint32_t(baud));
        controller.CommMode = 0;
        controller.CommData1 = int(kComIndex);
        params = {PELLOGEN_LINK_SERIAL, kComIndex, 0};
    } else {
        controller.CommMode = 1;
        controller.CommString = QStringLiteral("127.0.0.1");
        controller.CommData2 = sim.Port(endpoint);
    }

    CAcServer server;
    if (!FillDatabase(server, controller, cards)) {
        std::fprintf(stderr, "access_download_bench: the database could not be filled\n");
        return false;
    }
    sim.ClearLog();
    auto start = Clock::now();
    out.result = server.SetupDownload(controller, nullptr, nullptr);
    out.setupSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& e : sim.Log())
        if (e.kind == ctrlsim::LogEntry::Kind::Request || e.kind == ctrlsim::LogEntry::Kind::Reply)
            out.bytes += e.bytes.size();

    // The bare card loop: the same records, straight through the library.
    CtrlHandle handle = nullptr;
    if (QV_CT_OpenController(int32_t(controller.CtrlType), &params, 1, GetCommPassword(), nullptr, &handle) < 0)
        return false;
    CardParam card{};
    card.EmployeesID = 2;
    card.ValidDate = {2035, 12, 1, 31, 23, 0, 0, 0};
    card.ValidNum = 50;
    card.Password = u"";
    card.EmployeeName = u"Holder";
    card.LiftLvl1 = card.LiftLvl2 = card.LiftLvl3 = -1;
    start = Clock::now();
    for (int i = 0; i < cards; ++i)
        QV_CT_SetCard(handle, uint32_t(i), 0, kFirstCard + uint32_t(i), 0, 0, &card);
    out.bareSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    QV_CT_CloseController(handle);
    if (serial)
        Pellogen_SetComDevicePath(kComIndex, nullptr);
    g_property.Uninitialize();
    return true;
}

void Report(const std::string& name, int baud, int cards, const Figures& f)
{
    std::printf("%-6s %6d holders: SetupDownload %8.2f s (result %d), bare card loop %8.2f s, service adds %+.1f%%",
                name.c_str(), cards, f.setupSeconds, f.result, f.bareSeconds,
                100.0 * (f.setupSeconds - f.bareSeconds) / f.bareSeconds);
    if (baud > 0) {
        const double line = baud / kBitsPerByte;
        std::printf(", %zu bytes on the line, %.0f B/s of %.0f B/s = %.1f%% of the line", f.bytes,
                    f.bytes / f.setupSeconds, line, 100.0 * f.bytes / f.setupSeconds / line);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int cards = kDefaultCards;
    std::string links = "tcp,19200";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cards") && i + 1 < argc) {
            cards = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--links") && i + 1 < argc) {
            links = argv[++i];
        } else {
            std::fprintf(stderr, "usage: access_download_bench [--cards N] [--links tcp,19200]\n");
            return 2;
        }
    }
    std::stringstream list(links);
    std::string name;
    while (std::getline(list, name, ',')) {
        const int baud = name == "tcp" ? 0 : std::atoi(name.c_str());
        Figures f;
        if (!RunLink(baud, cards, f))
            return 1;
        Report(name, baud, cards, f);
    }
    return 0;
}
