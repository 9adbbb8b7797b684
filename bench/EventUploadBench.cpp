// event_upload_bench: the upload of N events (100,000 by default) from a simulated D-family
// controller over loopback TCP into a fresh database, through the access data service.
//   event_upload_bench [--events N] [--holders N]
// It prints three figures: the whole upload (EventUpload, wire and store), the wire alone (the
// same batches read straight through the controller library) and the store alone (the same
// records stored by the service's event store in one transaction, no device), each as rows per
// second of wall time and, for the upload and the store, of the working thread's CPU time.
#include "access/service/AcServer.h"
#include "access/service/EventUpload.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/controller/ControllerSim.h"
#include "UploadBenchSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace upload_bench;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultEvents = 100000;
constexpr int kDefaultHolders = 2000;
constexpr uint32_t kFirstCard = 30000000;
constexpr uint32_t kUnknownCard = 90000000;
constexpr int kCodeCard = 2; // a card passage of the D layout

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// CPU time of this thread: on a busy machine the wall time says more about the neighbours.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Card passages of the holders' cards and, one in ten, of 200 cards nobody holds; a second apart.
std::vector<std::vector<uint8_t>> DeviceEvents(int events, int holders)
{
    std::vector<std::vector<uint8_t>> records;
    records.reserve(size_t(events));
    for (int i = 0; i < events; ++i) {
        const uint64_t card = i % 10 == 9 ? kUnknownCard + uint64_t(i % 200) : kFirstCard + uint64_t(i % holders);
        const int second = i % 60, minute = i / 60 % 60, hour = i / 3600 % 24, day = 1 + i / 86400 % 28;
        records.push_back(ctrlsim::DEventBytes(card, 1 + i % 2, kCodeCard, 0, 1, day, hour, minute, second));
    }
    return records;
}

bool ClearStored()
{
    CDataBase db;
    return db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) >= 0
           && db.Excute(QStringLiteral("DELETE FROM EventRecord")) >= 0;
}

// Stores the decoded records through the service's event store in one transaction.
int StoreOnly(const CControllerData& controller, int events, int holders)
{
    CDataBase db;
    int r = db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
    if (r < 0 || (r = db.TransBegin()) < 0)
        return r;
    EventStore store(db, controller, false);
    if ((r = store.Begin()) < 0)
        return r;
    CEventRecordData unused;
    for (int i = 0; i < events && r >= 0; ++i) {
        CtrlEventRecord e{};
        e.type = 0;
        e.index = i % 2;
        e.cardLow = i % 10 == 9 ? kUnknownCard + uint32_t(i % 200) : kFirstCard + uint32_t(i % holders);
        e.time = SystemTime{2026, 1, 0, uint16_t(1 + i / 86400 % 28), uint16_t(i / 3600 % 24), uint16_t(i / 60 % 60),
                            uint16_t(i % 60), 0};
        e.state = -1;
        r = store.Store(e, unused);
    }
    if (r >= 0)
        r = store.Flush();
    return r < 0 ? r : db.TransCommit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int events = kDefaultEvents;
    int holders = kDefaultHolders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc)
            events = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--holders") == 0 && i + 1 < argc)
            holders = std::atoi(argv[++i]);
        else {
            std::printf("usage: event_upload_bench [--events N] [--holders N]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    g_property.Initialize(folder.filePath(QStringLiteral("profile.xml")));

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    const CControllerData controller = AddController(sim, QStringLiteral("Bench"), endpoint);
    CAcServer server;
    if (controller.CtrlID < 0 || !FillHolders(holders, kFirstCard)) {
        std::printf("could not prepare the database\n");
        return 1;
    }
    const auto records = DeviceEvents(events, holders);

    sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) { c.events.records = records; });
    auto start = Clock::now();
    double cpu = ThreadCpuSeconds();
    const int uploaded = server.EventUpload(controller.CtrlID, nullptr, nullptr);
    const double uploadSeconds = Seconds(start);
    const double uploadCpu = ThreadCpuSeconds() - cpu;
    const int stored = StoredRows();

    sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) { c.events.records = records; });
    start = Clock::now();
    const int read = ReadWire(controller);
    const double wireSeconds = Seconds(start);

    if (!ClearStored())
        return 1;
    start = Clock::now();
    cpu = ThreadCpuSeconds();
    const int storedOnly = StoreOnly(controller, events, holders);
    const double storeSeconds = Seconds(start);
    const double storeCpu = ThreadCpuSeconds() - cpu;

    std::printf("events: %d, card holders: %d\n", events, holders);
    std::printf("upload (EventUpload over loopback TCP): result %d, %d rows in %.2f s = %.0f rows/s"
                " (uploading thread's CPU: %.2f s = %.0f rows/s)\n",
                uploaded, stored, uploadSeconds, stored / uploadSeconds, uploadCpu, stored / uploadCpu);
    std::printf("wire alone (batches read through the library): %d records in %.2f s = %.0f records/s\n", read, wireSeconds,
                read / wireSeconds);
    std::printf("store alone (event store, one transaction): result %d, %d rows in %.2f s = %.0f rows/s"
                " (CPU: %.2f s = %.0f rows/s)\n",
                storedOnly, events, storeSeconds, events / storeSeconds, storeCpu, events / storeCpu);
    return uploaded < 0 || stored != events || storedOnly < 0 ? 1 : 0;
}
