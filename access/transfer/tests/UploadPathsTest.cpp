// Record uploads through the program's upload paths (the access and attendance upload pages, the
// start-up upload and the scheduled upload) against a simulated VN-610 behind a loopback link,
// under both of its read behaviours (a new connection reads the uncleared memory again from the
// oldest record, or each batch is handed out once): memory sizes around the batch size, and
// faults at seeded points spread over the whole read (the link cut, the link blinking, Stop, the
// database refusing the records), and a record a slow controller takes while it answers "no
// record". Afterwards every record is stored exactly once and the controller's memory is empty; a
// page lists a record only once it is stored.
#include "access/service/tests/ServiceTestSupport.h"

#include "TransferTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/EventUpload.h"
#include "access/transfer/StartupUpload.h"
#include "attendance/engine/AtServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "tests/support/HangLimit.h"
#include "tests/support/LinkCutter.h"

#include <QDate>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace upload_paths {

using namespace transfer_test;
using linktest::LinkCutter;

constexpr quint32 kTypeVN610 = 0x10222;
constexpr int kCodeCard = 2;       // a granted card event
constexpr int kAlarmInput = 4;     // an alarm of a standard input
constexpr uint8_t kReadEvents = 0xD3;
constexpr uint8_t kReadAlarms = 0xD4;
constexpr uint8_t kClearEvents = 0xDD;
constexpr uint8_t kClearAlarms = 0xDE;
constexpr qint64 kFirstCard = 100000;
constexpr int kUploadWaitMs = 120000;
const QString kName = QStringLiteral("Gate");

enum class Path { Page, AttendancePage, Startup, Scheduled };
enum class Memory { Events, Alarms };

const char* NameOf(Path p)
{
    switch (p) {
    case Path::Page: return "upload page";
    case Path::AttendancePage: return "attendance upload page";
    case Path::Startup: return "start-up upload";
    case Path::Scheduled: return "scheduled upload";
    }
    return "";
}

// Record i of a memory: card kFirstCard + i, or an alarm; each at a second of its own in January.
struct Clock {
    int day, hour, minute, second;
};
Clock ClockOf(int i) { return {1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60}; }

std::vector<uint8_t> EventRecordOf(int i)
{
    const Clock t = ClockOf(i);
    return ctrlsim::DEventBytes(uint64_t(kFirstCard + i), 1, kCodeCard, 0, 1, t.day, t.hour, t.minute, t.second);
}

std::vector<uint8_t> AlarmRecordOf(int i)
{
    const Clock t = ClockOf(i);
    return ctrlsim::DAlarmBytes(kAlarmInput, 2, 1, QDate::currentDate().year() % 100, 1, t.day, t.hour, t.minute, t.second);
}

// What tells the records apart as stored and as listed: the card number, or the alarm's time.
QString KeyOf(Memory m, int i)
{
    if (m == Memory::Events)
        return QString::number(kFirstCard + i);
    const Clock t = ClockOf(i);
    return QStringLiteral("%1-01-%2 %3:%4:%5")
        .arg(QDate::currentDate().year())
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

// How often each key occurs.
using Counts = std::map<QString, int>;

Counts Once(Memory m, int count)
{
    Counts keys;
    for (int i = 0; i < count; ++i)
        keys[KeyOf(m, i)] = 1;
    return keys;
}

bool EachOnce(const Counts& keys)
{
    return std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.second == 1; });
}

Counts& operator+=(Counts& a, const Counts& b)
{
    for (const auto& [key, n] : b)
        a[key] += n;
    return a;
}

// One upload as its operator sees it.
struct UploadRun {
    bool success = false;   // told as done (the scheduled upload tells nothing: its result)
    Counts listed;          // the rows of the page
    bool mayBeMissing = false; // a line of the page says records may be missing
    int result = 0;         // the start-up and the scheduled upload's result
    QStringList missing;    // controllers the start-up upload told of records that may be missing
};

class UploadPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, "VN-610");
        link = std::make_unique<LinkCutter>(sim.Port(endpoint));
        ASSERT_NE(link->Port(), 0);
        CControllerData record = access_test::TcpController(kName, link->Port(), 1, kTypeVN610, 2);
        ASSERT_EQ(CAcServer().CtrlAdd(record), 0);
    }

    void Behave(bool keepReadPosition)
    {
        sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) { c.keepReadPosition = keepReadPosition; });
    }
    void Hold(Memory m, int count)
    {
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < count; ++i)
            records.push_back(m == Memory::Events ? EventRecordOf(i) : AlarmRecordOf(i));
        sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) { (m == Memory::Events ? c.events : c.alarms).records = records; });
    }
    size_t Held(Memory m)
    {
        const ctrlsim::SimController c = sim.Controller(endpoint, 1);
        return (m == Memory::Events ? c.events : c.alarms).records.size();
    }
    static Counts Stored(Memory m)
    {
        Counts keys;
        const QString sql = m == Memory::Events ? QStringLiteral("SELECT CardLow FROM EventRecord")
                                                : QStringLiteral("SELECT AriseTime FROM AlarmRecord");
        for (const QString& key : SystemColumn(sql))
            ++keys[key];
        return keys;
    }
    // A record the controller takes now, at its own clock, unlike any record of Hold: a card
    // held to reader 1, or an alarm of input 3.
    void Arrive(Memory m)
    {
        if (m == Memory::Events)
            sim.PresentCardAt(endpoint, 1, 1, uint64_t(kFirstCard - 1), kCodeCard);
        else
            sim.AlarmAt(endpoint, 1, 3, kAlarmInput);
    }
    // A database that never had the records, so that the next case may hold them again: a case
    // whose clearing took but could not be seen to take (the link cut after it) leaves them noted
    // as stored since the last clearing, and the same records held again would be taken for them.
    static void Forget()
    {
        ExecSystem(QStringLiteral("DELETE FROM EventRecord"));
        ExecSystem(QStringLiteral("DELETE FROM AlarmRecord"));
        ExecSystem(QStringLiteral("DELETE FROM UploadedRecord"));
    }

    // One upload of the memories through `path`: a page run for each, one start-up upload for
    // them, or one scheduled upload (which serves both anyway). While it runs, the link's Call
    // faults find its stop flag in stopTarget.
    UploadRun Upload(Path path, std::initializer_list<Memory> memories)
    {
        UploadRun run;
        if (path == Path::Page || path == Path::AttendancePage) {
            run.success = true;
            for (Memory m : memories) {
                TransferSite& site = SiteOf(path, m);
                stopTarget = site.pane->Slot().stopFlag();
                site.MarkReport();
                site.Command(kCmdRunSelected);
                EXPECT_TRUE(site.Idle(kUploadWaitMs)) << "the upload ends";
                stopTarget = nullptr;
                for (const QStringList& row : site.Rows())
                    ++run.listed[row.value(2)];
                const Line done = m == Memory::Events ? Line{LangText(1, 0xD0000018, 64), kBlack}
                                                      : Line{LangText(1, 0xD0000019, 23), kBlack};
                const std::vector<Line> lines = site.NewLines();
                run.success = run.success && !lines.empty() && lines.back() == done;
                for (const Line& line : lines)
                    run.mayBeMissing = run.mayBeMissing || line.text.endsWith(HarbixGetErrorMessage(kRecordsMayBeMissing));
            }
            return run;
        }
        std::atomic<int> stop{0};
        stopTarget = &stop;
        if (path == Path::Startup) {
            struct Quiet : StartupProgress {
                void Status(const QString&) override {}
                void Step() override {}
                void SetPosition(int) override {}
                void RecordsMayBeMissing(const QString& controller) override { missing << controller; }
                QStringList missing;
            } progress;
            quint64 tasks = 0;
            for (Memory m : memories)
                tasks |= m == Memory::Events ? kStartupEvents : kStartupAlarms;
            run.result = StartupUpload(tasks, &stop, progress, [](int, const std::atomic<int>&) {});
            run.success = run.result == 0;
            run.missing = progress.missing;
        } else {
            run.result = SilentRecordUpload(&stop, nullptr, 0);
            run.success = run.result >= 0;
        }
        stopTarget = nullptr;
        return run;
    }

    // Uploads both memories through `path` (the events alone through the attendance page), which
    // must tell of success, store `events` and `alarms` and list what it stored, and leave the
    // controller empty.
    void ExpectWhole(Path path, const Counts& events, const Counts& alarms)
    {
        const UploadRun run = path == Path::AttendancePage ? Upload(path, {Memory::Events})
                                                           : Upload(path, {Memory::Events, Memory::Alarms});
        EXPECT_TRUE(run.success);
        EXPECT_EQ(Stored(Memory::Events), events);
        EXPECT_EQ(Stored(Memory::Alarms), alarms);
        EXPECT_EQ(Held(Memory::Events) + Held(Memory::Alarms), 0u) << "the controller is empty";
        if (path == Path::Page || path == Path::AttendancePage) {
            Counts stored = Stored(Memory::Events);
            stored += Stored(Memory::Alarms);
            EXPECT_EQ(run.listed, stored) << "the pages list what was stored";
        }
    }

    // The client bytes of a whole upload of `count` records up to the end of its last request of
    // `m` (its clearing, and the read over a new connection that sees it take, included),
    // measured on a clean run (which stores and clears; both are undone).
    uint64_t ReadBytes(Path path, Memory m, int count)
    {
        Hold(m, count);
        sim.ClearLog();
        link->Restore();
        Upload(path, {m});
        uint64_t bytes = 0, end = 0;
        const uint8_t read = m == Memory::Events ? kReadEvents : kReadAlarms;
        const uint8_t clear = m == Memory::Events ? kClearEvents : kClearAlarms;
        for (const ctrlsim::LogEntry& e : sim.Log()) {
            if (e.kind != ctrlsim::LogEntry::Kind::Request)
                continue;
            bytes += e.bytes.size();
            if (e.command == read || e.command == clear)
                end = bytes;
        }
        Forget();
        return end;
    }

    // The upload sites, open side by side as an operator may keep them, with the controller
    // selected: the event and alarm pages of the access plug-in, then the attendance event page
    // (which makes its panes with its own service from then on).
    TransferSite& SiteOf(Path path, Memory m)
    {
        if (sites.empty()) {
            const std::shared_ptr<ITransferService> access, attendance = std::make_shared<TransferServiceOf<CAtServer>>();
            for (const auto& [site, service] : {std::pair{kEventUploadSite, access}, std::pair{kAlarmUploadSite, access},
                                                std::pair{kEventUploadSite, attendance}}) {
                sites.push_back(std::make_unique<TransferSite>());
                sites.back()->Open(site, service);
                sites.back()->Select({kName});
            }
        }
        return *sites[path == Path::AttendancePage ? 2 : m == Memory::Events ? 0 : 1];
    }
    void TearDown() override
    {
        // The last opened goes first: each one leaves the program's panes and profile as it found them.
        while (!sites.empty())
            sites.pop_back();
    }

    commtest::ProgramEnvironment environment;
    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    std::unique_ptr<LinkCutter> link;
    std::vector<std::unique_ptr<TransferSite>> sites;
    // The stop flag of the upload under way, for the link's Stop fault.
    std::atomic<std::atomic<int>*> stopTarget{nullptr};
};

// ---- memory sizes ----

// The simulated controller's read behaviour: false, a new connection reads the uncleared memory
// again from the oldest record; true, each batch is handed out once.
class UploadSizes : public UploadPaths, public ::testing::WithParamInterface<bool> {};

TEST_P(UploadSizes, EveryMemorySizeIsStoredOnceAndClearedThroughEveryPath)
{
    // D events: 21 to a full batch; D alarms: 31.
    struct Size {
        int events, alarms;
    };
    const Size sizes[] = {{0, 0}, {1, 1}, {20, 30}, {21, 31}, {22, 32}, {42, 62}, {420, 620}, {5000, 5000}};
    Behave(GetParam());
    for (Path path : {Path::Page, Path::AttendancePage, Path::Startup, Path::Scheduled}) {
        for (const Size& size : sizes) {
            const int alarms = path == Path::AttendancePage ? 0 : size.alarms; // events only there
            SCOPED_TRACE(testing::Message() << NameOf(path) << ", events " << size.events << ", alarms " << alarms);
            Hold(Memory::Events, size.events);
            Hold(Memory::Alarms, alarms);
            ExpectWhole(path, Once(Memory::Events, size.events), Once(Memory::Alarms, alarms));
            Forget();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReadAgain, UploadSizes, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(PositionKept, UploadSizes, ::testing::Values(true));

// ---- records equal to each other ----

// A controller whose clock stands still hands one card's passages and one input's alarms out as
// equal records, batch after batch equal byte for byte: each is a passage or an alarm of its own.
TEST_F(UploadPaths, EqualRecordsOfAStillClockAreEachStoredThroughEveryPath)
{
    constexpr int kEqual = 110; // six event batches, four alarm batches
    const int year = QDate::currentDate().year();
    sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) {
        c.clock = ctrlsim::SimClock{year, 1, 5, 8, 0, 0, 1};
        c.stillClock = true;
    });
    const Counts events{{QString::number(kFirstCard), kEqual}};
    const Counts alarms{{QStringLiteral("%1-01-05 08:00:00").arg(year), kEqual}};
    for (Path path : {Path::Page, Path::AttendancePage, Path::Startup, Path::Scheduled}) {
        SCOPED_TRACE(NameOf(path));
        const bool withAlarms = path != Path::AttendancePage; // events only there
        for (int i = 0; i < kEqual; ++i) {
            sim.PresentCardAt(endpoint, 1, 1, uint64_t(kFirstCard), kCodeCard);
            if (withAlarms)
                sim.AlarmAt(endpoint, 1, 2, kAlarmInput);
        }
        ExpectWhole(path, events, withAlarms ? alarms : Counts{});
        Forget();
    }
}

// Alarms of four inputs in turn, 250 in each second, or all of one input in one second (a clock that
// stands still): a cut in the middle of the read, and the next upload reads the memory again from
// its oldest record (or on from where the controller keeps its position, past as many alarms equal
// to the stored ones). Every alarm is stored once.
TEST_F(UploadPaths, AlarmsEqualWithinTheirSecondAreStoredOnceAcrossACut)
{
    constexpr int kAlarms = 3000;
    const int year = QDate::currentDate().year();
    struct Flow {
        int perSecond, inputs;
    };
    for (const Flow flow : {Flow{250, 4}, Flow{kAlarms, 1}}) {
        std::vector<std::vector<uint8_t>> records;
        Counts expected;
        for (int i = 0; i < kAlarms; ++i) {
            const int second = i / flow.perSecond;
            records.push_back(ctrlsim::DAlarmBytes(kAlarmInput, 1 + i % flow.inputs, 1, year % 100, 1, 5, 8, 0, second));
            ++expected[QStringLiteral("%1-01-05 08:00:%2").arg(year).arg(second, 2, 10, QLatin1Char('0'))];
        }
        const auto hold = [&] { sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) { c.alarms.records = records; }); };
        for (bool keep : {false, true}) {
            Behave(keep);
            for (Path path : {Path::Page, Path::Startup, Path::Scheduled}) {
                SCOPED_TRACE(testing::Message() << flow.perSecond << " a second, " << NameOf(path)
                                                << (keep ? ", position kept" : ", read again"));
                hold();
                sim.ClearLog();
                Upload(path, {Memory::Alarms});
                uint64_t bytes = 0;
                for (const ctrlsim::LogEntry& e : sim.Log())
                    bytes += e.kind == ctrlsim::LogEntry::Kind::Request && e.command == kReadAlarms ? e.bytes.size() : 0;
                ASSERT_GT(bytes, 0u);
                Forget();

                hold();
                link->Arm(LinkCutter::Fault::Cut, bytes * 2 / 5);
                Upload(path, {Memory::Alarms});
                EXPECT_TRUE(link->Struck());
                link->Restore();
                EXPECT_TRUE(Upload(path, {Memory::Alarms}).success);
                EXPECT_EQ(Stored(Memory::Alarms), expected);
                EXPECT_EQ(Held(Memory::Alarms), 0u) << "the controller is empty";
                Forget();
            }
        }
    }
    Behave(false);
}

// ---- faults ----

enum class Fault { Cut, Blink, Stop, Refuse };

const char* NameOf(Fault f)
{
    switch (f) {
    case Fault::Cut: return "link cut";
    case Fault::Blink: return "link blinks";
    case Fault::Stop: return "Stop";
    case Fault::Refuse: return "database refuses";
    }
    return "";
}

// A path with the memory it uploads.
struct Route {
    Path path;
    Memory memory;
};
const Route kRoutes[] = {{Path::Page, Memory::Events},      {Path::Page, Memory::Alarms},     {Path::AttendancePage, Memory::Events},
                         {Path::Startup, Memory::Events},   {Path::Startup, Memory::Alarms}, {Path::Scheduled, Memory::Events},
                         {Path::Scheduled, Memory::Alarms}};

// Memories of five read requests (D events 21 and alarms 31 to a batch); the points of a fault
// fall on the clearing and the read after it too.
int FaultMemorySize(Memory m) { return m == Memory::Events ? 100 : 150; }

constexpr int kPointsPerFault = 50;
constexpr unsigned kSeed = 20240611;

struct FaultCase {
    Route route;
    uint64_t point;   // client bytes that go through before the fault
};

// The cases of one fault: the routes take turns; the points are spread over the whole read of
// each route (one seeded point in each of kPointsPerFault equal slices, from 0 up to the last byte
// of `readBytes`).
std::vector<FaultCase> FaultCases(Fault fault, const std::map<int, uint64_t>& readBytes)
{
    std::mt19937 random(kSeed + unsigned(fault));
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::vector<FaultCase> cases;
    for (int i = 0; i < kPointsPerFault; ++i) {
        const int route = i % int(std::size(kRoutes));
        const double at = (i + within(random)) / kPointsPerFault;
        cases.push_back({kRoutes[route], uint64_t(at * double(readBytes.at(route)))});
    }
    return cases;
}

// One fault under one read behaviour of the controller (see UploadSizes).
struct FaultRun {
    Fault fault;
    bool keepReadPosition;
};

class UploadFaults : public UploadPaths, public ::testing::WithParamInterface<FaultRun> {};

TEST_P(UploadFaults, AFaultAnywhereInTheReadLosesAndDoublesNothingAndTheNextUploadFinishes)
{
    const Fault fault = GetParam().fault;
    Behave(GetParam().keepReadPosition);
    std::map<int, uint64_t> readBytes;
    for (int route = 0; route < int(std::size(kRoutes)); ++route) {
        const Route& r = kRoutes[route];
        readBytes[route] = ReadBytes(r.path, r.memory, FaultMemorySize(r.memory));
        ASSERT_GT(readBytes[route], 0u) << NameOf(r.path);
    }
    for (const FaultCase& c : FaultCases(fault, readBytes)) {
        const Memory m = c.route.memory;
        const int count = FaultMemorySize(m);
        const QString table = m == Memory::Events ? QStringLiteral("EventRecord") : QStringLiteral("AlarmRecord");
        SCOPED_TRACE(testing::Message() << NameOf(fault) << " after " << c.point << " bytes, " << NameOf(c.route.path)
                                        << (m == Memory::Events ? ", events" : ", alarms"));
        Hold(m, count);
        switch (fault) {
        case Fault::Cut: link->Arm(LinkCutter::Fault::Cut, c.point); break;
        case Fault::Blink: link->Arm(LinkCutter::Fault::Drop, c.point); break;
        case Fault::Stop:
            link->Arm(LinkCutter::Fault::Call, c.point, [this] {
                if (std::atomic<int>* stop = stopTarget.load())
                    stop->store(1);
            });
            break;
        case Fault::Refuse:
            link->Arm(LinkCutter::Fault::Call, c.point, [table] {
                // Another writer's failure: every insert into the table is refused from here.
                CDataBase db = access_test::FreshConnection();
                EXPECT_EQ(db.Excute(QStringLiteral("CREATE TRIGGER Refuse BEFORE INSERT ON %1 "
                                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                        .arg(table)),
                          0);
            });
            break;
        }
        const UploadRun first = Upload(c.route.path, {m});
        const Counts afterFirst = Stored(m);
        EXPECT_TRUE(link->Struck()) << "the fault came while the upload ran";
        if (fault == Fault::Refuse && link->Struck())
            ExecSystem(QStringLiteral("DROP TRIGGER Refuse"));
        link->Restore();
        for (const auto& [key, n] : first.listed)
            EXPECT_EQ(afterFirst.count(key) ? afterFirst.at(key) : 0, n) << key.toStdString() << " was listed unstored";
        // A failure is never told as done (the scheduled upload tells nothing, and a stopped
        // start-up upload warns of nothing).
        if (Held(m) > 0 && c.route.path != Path::Scheduled && !(fault == Fault::Stop && c.route.path == Path::Startup)) {
            EXPECT_FALSE(first.success) << "records were left on the controller";
        }
        if (fault == Fault::Blink) {
            // The upload goes on over a new connection. A blink on a record read may have cost
            // the batch the controller handed out: unless a confirming pass shows the controller
            // handing out its records again, the upload says records may be missing instead.
            const bool told = first.mayBeMissing || first.missing == QStringList{kName};
            EXPECT_TRUE(first.success || told) << "the upload goes on over a new connection";
        }
        const UploadRun second = Upload(c.route.path, {m});
        EXPECT_EQ(Stored(m), Once(m, count));
        if (Held(m) > 0) {
            // Every record was handed out and stored, and "no record" to the first read clears
            // nothing: the next upload that reads a record clears them.
            Arrive(m);
            EXPECT_TRUE(Upload(c.route.path, {m}).success);
            const Counts stored = Stored(m);
            EXPECT_EQ(stored.size(), size_t(count) + 1);
            EXPECT_TRUE(EachOnce(stored));
        }
        EXPECT_EQ(Held(m), 0u) << "the controller is empty";
        if (c.route.path == Path::Page || c.route.path == Path::AttendancePage) {
            Counts listed = first.listed;
            listed += second.listed;
            EXPECT_EQ(listed, Once(m, count)) << "each record is listed once";
        }
        Hold(m, 0);
        Forget();
    }
}

// A suite each, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(CutReadAgain, UploadFaults, ::testing::Values(FaultRun{Fault::Cut, false}));
INSTANTIATE_TEST_SUITE_P(CutPositionKept, UploadFaults, ::testing::Values(FaultRun{Fault::Cut, true}));
INSTANTIATE_TEST_SUITE_P(BlinkReadAgain, UploadFaults, ::testing::Values(FaultRun{Fault::Blink, false}));
INSTANTIATE_TEST_SUITE_P(BlinkPositionKept, UploadFaults, ::testing::Values(FaultRun{Fault::Blink, true}));
INSTANTIATE_TEST_SUITE_P(StopReadAgain, UploadFaults, ::testing::Values(FaultRun{Fault::Stop, false}));
INSTANTIATE_TEST_SUITE_P(StopPositionKept, UploadFaults, ::testing::Values(FaultRun{Fault::Stop, true}));
INSTANTIATE_TEST_SUITE_P(RefuseReadAgain, UploadFaults, ::testing::Values(FaultRun{Fault::Refuse, false}));
INSTANTIATE_TEST_SUITE_P(RefusePositionKept, UploadFaults, ::testing::Values(FaultRun{Fault::Refuse, true}));

// ---- a reply cut while the records are read ----

// Where the controller's reply breaks off: in the middle of the second batch of the read, or in
// the middle of the read right after the clearing, which hands out the records the controller
// took while the upload ran (three of them, taken as the clearing goes out).
enum class ReplyCut { MidBatch, AfterClearing };
constexpr int kCutMemory = 100;   // five batches of events, four of alarms
constexpr int kTakenMeanwhile = 3;

struct ReplyCutCase {
    ReplyCut cut;
    Path path;
    Memory memory;
};

class ReplyCuts : public UploadPaths {
protected:
    // On a clean run of `path` over `m`: the client bytes before the first clearing request, and
    // the device bytes up to the middle of the reply that breaks off (both undone afterwards).
    struct CutPoints {
        uint64_t clearRequest = 0;
        uint64_t replyCut = 0;        // from the start of the upload (mid-batch)
        uint64_t afterClearing = 0;   // from the clearing request on
    };
    CutPoints Measure(Path path, Memory m)
    {
        Hold(m, kCutMemory);
        sim.ClearLog();
        link->Restore();
        Upload(path, {m});
        const uint8_t read = m == Memory::Events ? kReadEvents : kReadAlarms;
        const uint8_t clear = m == Memory::Events ? kClearEvents : kClearAlarms;
        CutPoints at;
        uint64_t requestBytes = 0, replyBytes = 0, replyBytesAtClear = 0;
        int reads = 0;
        bool cleared = false, readAfterClear = false;
        for (const ctrlsim::LogEntry& e : sim.Log()) {
            if (e.kind == ctrlsim::LogEntry::Kind::Request) {
                if (e.command == clear && !cleared) {
                    cleared = true;
                    at.clearRequest = requestBytes;
                    replyBytesAtClear = replyBytes;
                }
                requestBytes += e.bytes.size();
            } else if (e.kind == ctrlsim::LogEntry::Kind::Reply) {
                if (e.command == read && !cleared && ++reads == 2)
                    at.replyCut = replyBytes + e.bytes.size() / 2;
                if (e.command == read && cleared && !readAfterClear) {
                    readAfterClear = true;
                    // The records taken meanwhile make that reply longer by their bytes.
                    const uint64_t longer = uint64_t(kTakenMeanwhile) * (m == Memory::Events ? 12 : 8);
                    at.afterClearing = replyBytes - replyBytesAtClear + (e.bytes.size() + longer) / 2;
                }
                replyBytes += e.bytes.size();
            }
        }
        Forget();
        return at;
    }
};

// A reply that breaks off loses its batch on a controller that keeps its read position (the
// library asks again over a new connection and gets the next batch): the upload stores what it
// read and never tells of success; on the upload page its red line names the controller and says
// records may be missing. A controller that reads its memory again over a new connection hands the
// batch out again, and the upload stores every record once and tells of success.
TEST_F(ReplyCuts, ABatchLostToACutReplyIsToldAndNeverTakenForSuccess)
{
    const ReplyCutCase cases[] = {
        {ReplyCut::MidBatch, Path::Page, Memory::Events},         {ReplyCut::MidBatch, Path::Page, Memory::Alarms},
        {ReplyCut::MidBatch, Path::Startup, Memory::Events},      {ReplyCut::MidBatch, Path::Startup, Memory::Alarms},
        {ReplyCut::MidBatch, Path::Scheduled, Memory::Events},    {ReplyCut::AfterClearing, Path::Page, Memory::Events},
        {ReplyCut::AfterClearing, Path::Page, Memory::Alarms},    {ReplyCut::AfterClearing, Path::Startup, Memory::Events},
        {ReplyCut::AfterClearing, Path::Startup, Memory::Alarms}, {ReplyCut::AfterClearing, Path::Scheduled, Memory::Alarms},
    };
    for (bool keep : {true, false}) {
        Behave(keep);
        for (const ReplyCutCase& c : cases) {
            const Memory m = c.memory;
            SCOPED_TRACE(testing::Message() << (c.cut == ReplyCut::MidBatch ? "mid-batch" : "after the clearing") << ", "
                                            << NameOf(c.path) << (m == Memory::Events ? ", events" : ", alarms")
                                            << (keep ? ", position kept" : ", read again"));
            const CutPoints at = Measure(c.path, m);
            ASSERT_GT(at.replyCut, 0u);
            ASSERT_GT(at.afterClearing, 0u);
            Hold(m, kCutMemory);
            if (c.cut == ReplyCut::MidBatch) {
                link->ArmReplyCutAfter(at.replyCut);
            } else {
                // Cards held to a reader (or alarms raised) as the clearing goes out: they stay
                // in the controller for the read after it, whose reply breaks off.
                link->Arm(LinkCutter::Fault::Call, at.clearRequest, [&] {
                    for (int i = 0; i < kTakenMeanwhile; ++i) {
                        if (m == Memory::Events)
                            sim.PresentCardAt(endpoint, 1, 1, uint64_t(kFirstCard - 1 - i), kCodeCard);
                        else
                            sim.AlarmAt(endpoint, 1, 1 + i, kAlarmInput);
                    }
                    link->ArmReplyCutAfter(at.afterClearing);
                });
            }
            const UploadRun run = Upload(c.path, {m});
            EXPECT_TRUE(link->Struck()) << "the reply broke off";
            link->Restore();
            const Counts stored = Stored(m);
            int rows = 0;
            for (const auto& [key, n] : stored)
                rows += n;
            for (const auto& [key, n] : Once(m, kCutMemory))
                EXPECT_LE(stored.count(key) ? stored.at(key) : 0, 1) << key.toStdString() << " is stored once at most";
            const int all = kCutMemory + (c.cut == ReplyCut::AfterClearing ? kTakenMeanwhile : 0);
            if (keep) {
                EXPECT_LT(rows, all) << "the batch of the cut reply is not handed out again";
                if (c.path != Path::Scheduled)
                    EXPECT_FALSE(run.success);
                if (c.path == Path::Startup)
                    EXPECT_EQ(run.missing, QStringList{kName});
                if (c.path == Path::Scheduled)
                    EXPECT_EQ(run.result, kSilentRecordsMayBeMissing);
                if (c.path == Path::Page) {
                    const QString failed = m == Memory::Events ? LangText(1, 0xD0000018, 63) : LangText(1, 0xD0000019, 26);
                    const Line told{Fmt(failed, kName) + QStringLiteral("----") + HarbixGetErrorMessage(kRecordsMayBeMissing), kRed};
                    const std::vector<Line> lines = SiteOf(c.path, m).NewLines();
                    EXPECT_NE(std::find(lines.begin(), lines.end(), told), lines.end()) << "the controller's line";
                    EXPECT_EQ(lines.back().colour, kRed);
                }
            } else {
                EXPECT_EQ(rows, all);
                EXPECT_TRUE(run.success);
                EXPECT_TRUE(run.missing.isEmpty());
                EXPECT_EQ(run.result, 0);
            }
            // What was read before the clearing is cleared; what the controller took meanwhile
            // stays for the next upload.
            EXPECT_EQ(Held(m), c.cut == ReplyCut::MidBatch ? 0u : size_t(kTakenMeanwhile));
            Hold(m, 0);
            Forget();
        }
    }
    Behave(false);
}

// ---- a record taken while the controller answers "no record" ----

// A slow controller: every answer starts this late, within the library's wait for it.
constexpr int kSlowAnswerMs = 600;

TEST_F(UploadPaths, ARecordTakenWhileAnEmptyMemoryIsReportedStaysForTheNextUpload)
{
    // The library waits this long for a read's answer (its time-out and the link's margin) and
    // then asks again; an answer that a loaded machine made later than that is answered afresh,
    // with the record, so the case is made again.
    constexpr auto kAnswerWait = std::chrono::milliseconds(300 + 500 - 50);
    const auto lastTry = std::chrono::steady_clock::now() + korvtest::kHang;
    sim.Update(endpoint, 1, [](ctrlsim::SimController& c) { c.steadyFaults.lateMs = kSlowAnswerMs; });
    for (const Route& route : kRoutes) {
        const Memory m = route.memory;
        SCOPED_TRACE(testing::Message() << NameOf(route.path) << (m == Memory::Events ? ", events" : ", alarms"));
        // The record comes once the controller has taken the first read and decided its answer.
        const uint8_t read = m == Memory::Events ? kReadEvents : kReadAlarms;
        for (;;) {
            sim.ClearLog();
            std::thread arrival([&] {
                const bool asked = sim.WaitForLog(
                    [&](const std::vector<ctrlsim::LogEntry>& log) {
                        return std::any_of(log.begin(), log.end(), [&](const ctrlsim::LogEntry& e) {
                            return e.kind == ctrlsim::LogEntry::Kind::Request && e.command == read;
                        });
                    },
                    kUploadWaitMs);
                if (asked)
                    Arrive(m);
            });
            const UploadRun first = Upload(route.path, {m});
            arrival.join();
            const auto log = sim.Log();
            const auto at = [&](ctrlsim::LogEntry::Kind kind) {
                const auto e = std::find_if(log.begin(), log.end(),
                                            [&](const ctrlsim::LogEntry& e) { return e.kind == kind && e.command == read; });
                return e == log.end() ? std::optional<std::chrono::steady_clock::time_point>() : e->at;
            };
            const auto asked = at(ctrlsim::LogEntry::Kind::Request), answered = at(ctrlsim::LogEntry::Kind::Reply);
            ASSERT_TRUE(asked && answered) << "the controller was asked and answered";
            if (*answered - *asked > kAnswerWait) {
                Upload(route.path, {m});
                Forget();
                ASSERT_LT(std::chrono::steady_clock::now(), lastTry) << "every answer came too late";
                continue;
            }
            EXPECT_TRUE(first.success) << "an empty memory is nothing to upload";
            EXPECT_TRUE(first.listed.empty());
            EXPECT_TRUE(Stored(m).empty()) << "the record came after the answer";
            EXPECT_EQ(Held(m), 1u) << "the record is still on the controller";

            const UploadRun second = Upload(route.path, {m});
            EXPECT_TRUE(second.success);
            const Counts stored = Stored(m);
            EXPECT_EQ(stored.size(), 1u);
            EXPECT_TRUE(EachOnce(stored));
            EXPECT_EQ(Held(m), 0u) << "the controller is empty";
            if (route.path == Path::Page || route.path == Path::AttendancePage) {
                EXPECT_EQ(second.listed, stored);
            }
            Forget();
            break;
        }
    }
}

} // namespace upload_paths
