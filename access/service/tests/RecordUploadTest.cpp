// Event and alarm upload against simulated D-family controllers on loopback TCP: owners and
// texts, one clearing after the last batch, and the faults an upload must survive without losing
// or doubling a record (a link cut after each batch in turn, the database refusing a batch or its
// commit, a clearing that did not take, records the controller takes while an upload runs, a
// second program reading the same memory), and records equal to stored ones after a clearing.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/EventUpload.h"
#include "access/service/ServiceCards.h"
#include "core/VersionControl.h"
#include "KilledChild.h"
#include "tests/support/LinkCutter.h"
#include "tools/ctrlsim/controller/SimFrames.h"
#include "tests/support/HangLimit.h"

#include <QDate>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace access_test {
namespace {

constexpr quint32 kUploadControllerType = 0x10222; // D family, TCP, 2 doors
constexpr uint8_t kReadEvents = 0xD3;
constexpr uint8_t kClearEvents = 0xDD;
constexpr uint8_t kClearAlarms = 0xDE;
constexpr int kEmptyMemory = -625;

// D event codes of the device and the types they are stored as.
constexpr int kCodeCard = 2;     // type 0
constexpr int kCodePin = 3;      // type 2
constexpr int kCodeDoor = 5;     // type 4
constexpr int kCodeStateOn = 10; // type 9, state 1

// Events in the current year: the device gives no year, the library takes this year's for months
// up to the current one.
const int kMonth = 1;

std::vector<uint8_t> Event(uint64_t value, int reader, int code, int second, int minute = 0)
{
    return ctrlsim::DEventBytes(value, reader, code, 0, kMonth, 5, 8, minute, second);
}

QString EventTime(int second, int minute = 0)
{
    return QStringLiteral("%1-01-05 08:%2:%3")
        .arg(QDate::currentDate().year())
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// `count` card events of card 5000 + i, one second apart from `first`.
std::vector<std::vector<uint8_t>> CardEvents(int count, int first = 0)
{
    std::vector<std::vector<uint8_t>> records;
    for (int i = first; i < first + count; ++i)
        records.push_back(Event(5000 + uint64_t(i), 1, kCodeCard, i % 60, i / 60));
    return records;
}

// A database with D-family controllers on simulated TCP endpoints.
class RecordUpload : public ServiceDatabase {
protected:
    // Adds a VN-610 at bus address 1 of a new endpoint; its CtrlID.
    int AddController(const QString& name, ctrlsim::AcceptMode mode = ctrlsim::AcceptMode::Accept)
    {
        const int endpoint = sim.AddTcpEndpoint();
        AddSimulated(sim, endpoint, "VN-610");
        sim.SetAcceptMode(endpoint, mode);
        CControllerData record = TcpController(name, sim.Port(endpoint), 1, kUploadControllerType, 2);
        EXPECT_EQ(CAcServer().CtrlAdd(record), 0);
        endpoints[record.CtrlID] = endpoint;
        records[record.CtrlID] = record;
        return record.CtrlID;
    }
    void FillEvents(int ctrlId, std::vector<std::vector<uint8_t>> records)
    {
        sim.Update(endpoints[ctrlId], 1, [&](ctrlsim::SimController& c) { c.events.records = std::move(records); });
    }
    size_t EventsOnDevice(int ctrlId) { return sim.Controller(endpoints[ctrlId], 1).events.records.size(); }
    int Requests(uint8_t command)
    {
        int n = 0;
        for (const auto& e : sim.Log())
            n += e.kind == ctrlsim::LogEntry::Kind::Request && e.command == command;
        return n;
    }
    // Every stored card number of the controller, with how often it is stored.
    std::map<qint64, int> StoredCards(int ctrlId)
    {
        std::map<qint64, int> cards;
        for (qint64 card : Ints(QStringLiteral("SELECT CardLow FROM EventRecord WHERE CtrlID = ?"), {ctrlId}))
            ++cards[card];
        return cards;
    }

    // The controller's clock stands at 08:00:`second` of 5 January.
    void SetClock(int ctrlId, int second)
    {
        sim.Update(endpoints[ctrlId], 1, [&](ctrlsim::SimController& c) {
            c.clock = ctrlsim::SimClock{QDate::currentDate().year(), kMonth, 5, 8, 0, second, 1};
            c.stillClock = true;
        });
    }

    ctrlsim::ControllerSim sim;
    std::map<int, int> endpoints; // CtrlID -> endpoint
    std::map<int, CControllerData> records;
};

TEST_F(RecordUpload, EventsAreStoredWithOwnersAndTextsAndClearedOnceAfterTheLastBatch)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    CEmployeeData eve;
    eve.EmployeeName = QStringLiteral("Eve");
    eve.Code = QStringLiteral("E7");
    eve.CardNumber = 1234;
    ASSERT_EQ(server.EmployeeAdd(eve), 0);
    for (const char* name : {"Bob", "Bea"}) { // two share a PIN: the first one is the owner
        CEmployeeData e;
        e.EmployeeName = QString::fromLatin1(name);
        e.Password = QStringLiteral("123456");
        ASSERT_EQ(server.EmployeeAdd(e), 0);
    }
    Exec(QStringLiteral("UPDATE Door SET DoorName = 'Main door' WHERE CtrlID = ? AND Ordinal = 0"), {ctrl});
    Exec(QStringLiteral("UPDATE Reader SET ReaderName = 'In' WHERE Ordinal = 0"));
    Exec(QStringLiteral("UPDATE Reader SET ReaderName = '' WHERE Ordinal = 1"));
    const QString secondDoor = Text(QStringLiteral("SELECT d.DoorName FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                                                   "WHERE d.CtrlID = ? AND r.Ordinal = 1"),
                                    {ctrl});

    // 40 events: two batches of 21 and 19.
    std::vector<std::vector<uint8_t>> records = CardEvents(36, 10);
    records.insert(records.begin(), {Event(1234, 1, kCodeCard, 1), Event(0x123456, 2, kCodePin, 2), Event(0, 1, kCodeDoor, 3),
                                     Event(0, 0, kCodeStateOn, 4)});
    FillEvents(ctrl, records);
    std::vector<CEventRecordData> shown;
    ASSERT_GE(server.EventUpload(ctrl, CollectInto<CEventRecordData>, &shown), 0);

    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE CtrlID = ?"), {ctrl}), 40);
    EXPECT_EQ(Requests(kReadEvents), 3) << "two batches, and once more to see the clearing took";
    EXPECT_EQ(Requests(kClearEvents), 1);
    EXPECT_EQ(EventsOnDevice(ctrl), 0u);
    ASSERT_EQ(shown.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(shown[i].Serial, i);

    struct Expect {
        int type;
        QString card, name, code, door, reader;
    };
    const Expect expected[] = {
        {0, QStringLiteral("1234"), QStringLiteral("Eve"), QStringLiteral("E7"), QStringLiteral("Main door"), QStringLiteral("In")},
        {2, {}, QStringLiteral("Bob"), {}, secondDoor, {}},
        {4, {}, {}, {}, QStringLiteral("Main door"), {}},
        {8, {}, {}, {}, {}, {}}, // a state event shows its state + 7
        {0, QStringLiteral("5010"), {}, {}, QStringLiteral("Main door"), QStringLiteral("In")},
    };
    const int seconds[] = {1, 2, 3, 4, 10};
    for (int i = 0; i < 5; ++i) {
        const Expect& x = expected[i];
        EXPECT_EQ(shown[i].Type, x.type) << i;
        EXPECT_EQ(shown[i].CardText, x.card) << i;
        EXPECT_EQ(shown[i].EmployeeName, x.name) << i;
        EXPECT_EQ(shown[i].Code, x.code) << i;
        EXPECT_EQ(shown[i].DoorName, x.door) << i;
        EXPECT_EQ(shown[i].CtrlName, QStringLiteral("Lobby")) << i;
        EXPECT_EQ(shown[i].TimeText, EventTime(seconds[i])) << i;
    }
    EXPECT_EQ(shown[1].ReaderName, QStringLiteral("2")); // a reader without a name: its number

    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM EventRecord WHERE CardLow = 1234")), eve.EmployeeID);
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM EventRecord WHERE EventType = 2")),
              Int(QStringLiteral("SELECT EmployeeID FROM Employee WHERE EmployeeName = 'Bob'")));
    EXPECT_EQ(Int(QStringLiteral("SELECT CardLow + CardHigh FROM EventRecord WHERE EventType = 2")), 0); // no PIN kept
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE EmployeeID IS NULL")), 38);
    EXPECT_EQ(Int(QStringLiteral("SELECT State FROM EventRecord WHERE EventType = 9 AND Ordinal = 0")), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT AriseTime FROM EventRecord WHERE EventType = 4")), EventTime(3));

    // The facility code display of the settings.
    GetVersionControl()->m_nCardFormat = 1;
    FillEvents(ctrl, {Event(0xAB1234, 1, kCodeCard, 59, 59)});
    shown.clear();
    ASSERT_GE(server.EventUpload(ctrl, CollectInto<CEventRecordData>, &shown), 0);
    GetVersionControl()->m_nCardFormat = 0;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].CardText, QStringLiteral("171 04660"));
}

TEST_F(RecordUpload, AMissingControllerIsNotTouchedAndAnEmptyMemoryGivesNoRecord)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    EXPECT_EQ(server.EventUpload(ctrl + 100, nullptr, nullptr), 0);
    EXPECT_EQ(server.AlarmUpload(ctrl + 100, nullptr, nullptr), 0);
    EXPECT_TRUE(sim.Log().empty());
    EXPECT_EQ(server.EventUpload(ctrl, nullptr, nullptr), kEmptyMemory);
    EXPECT_EQ(server.AlarmUpload(ctrl, nullptr, nullptr), kEmptyMemory);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord")) + Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord")), 0);
    // Nothing is cleared: the controller may have taken a record since it answered.
    EXPECT_EQ(Requests(kClearEvents), 0);
    EXPECT_EQ(Requests(kClearAlarms), 0);
}

TEST_F(RecordUpload, AFullBatchFollowedByNoRecordEndsTheMemoryAndClearsIt)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    for (int count : {21, 42}) {
        SCOPED_TRACE(count);
        FillEvents(ctrl, CardEvents(count));
        std::vector<CEventRecordData> shown;
        sim.ClearLog();
        EXPECT_GE(server.EventUpload(ctrl, CollectInto<CEventRecordData>, &shown), 0);
        EXPECT_EQ(StoredCards(ctrl).size(), size_t(count));
        EXPECT_EQ(shown.size(), size_t(count));
        EXPECT_EQ(Requests(kClearEvents), 1);
        EXPECT_EQ(EventsOnDevice(ctrl), 0u);
        Exec(QStringLiteral("DELETE FROM EventRecord"));
    }
}

// Cards held to reader 1 while an upload runs: one more for every second record the upload reports,
// so they keep coming until its end, after the controller handed out its last batch too.
struct Arrivals {
    ctrlsim::ControllerSim& sim;
    int endpoint;
    int heard = 0;
    std::vector<qint64> cards;
};

int CardArrivesMeanwhile(void* context, CEventRecordData&)
{
    auto* a = static_cast<Arrivals*>(context);
    if (++a->heard % 2 == 1) {
        a->cards.push_back(9000 + qint64(a->cards.size()));
        a->sim.PresentCardAt(a->endpoint, 1, 1, uint64_t(a->cards.back()), kCodeCard);
    }
    return 0;
}

TEST_F(RecordUpload, EventsThatArriveDuringAnUploadAreLeftForTheNextOne)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    FillEvents(ctrl, CardEvents(100));
    Arrivals arrivals{sim, endpoints[ctrl], 0, {}};
    ASSERT_GE(server.EventUpload(ctrl, CardArrivesMeanwhile, &arrivals), 0);
    ASSERT_FALSE(arrivals.cards.empty());
    EXPECT_GT(EventsOnDevice(ctrl), 0u) << "the cards taken after the last batch was read stay on the controller";

    ASSERT_GE(server.EventUpload(ctrl, nullptr, nullptr), 0);
    EXPECT_EQ(EventsOnDevice(ctrl), 0u);
    std::map<qint64, int> expected;
    for (qint64 card = 5000; card < 5100; ++card)
        expected[card] = 1;
    for (qint64 card : arrivals.cards)
        expected[card] = 1;
    EXPECT_EQ(StoredCards(ctrl), expected) << "every card stored once";
}

// A callback that refuses the 30th record.
int RefuseThirtieth(void* context, CEventRecordData& record)
{
    ++*static_cast<int*>(context);
    return record.Serial == 29 ? -7 : 0;
}

TEST_F(RecordUpload, AnUploadCutAfterAnyBatchKeepsWhatItStoredAndTheNextStoresTheRestOnce)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    const auto records = CardEvents(50); // batches of 21, 21 and 8
    FillEvents(ctrl, records);

    // The replies before the first batch (opening the controller), from a clean run's log.
    sim.ClearLog();
    ASSERT_GE(server.EventUpload(ctrl, nullptr, nullptr), 0);
    int before = 0;
    for (const auto& e : sim.Log()) {
        if (e.kind == ctrlsim::LogEntry::Kind::Request && e.command == kReadEvents)
            break;
        before += e.kind == ctrlsim::LogEntry::Kind::Reply;
    }
    Exec(QStringLiteral("DELETE FROM EventRecord"));

    for (int cut = 0; cut < 3; ++cut) {
        SCOPED_TRACE(cut);
        FillEvents(ctrl, records);
        sim.Update(endpoints[ctrl], 1, [&](ctrlsim::SimController& c) {
            c.plannedFaults.assign(size_t(before + cut), ctrlsim::Faults{});
            c.steadyFaults.closeMidReply = true; // the link is lost from this batch on
        });
        EXPECT_LT(server.EventUpload(ctrl, nullptr, nullptr), 0);
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), 21 * cut) << "each batch read is stored";
        EXPECT_EQ(EventsOnDevice(ctrl), records.size());

        // The next upload, on a new connection, reads the memory again from the oldest record.
        sim.Update(endpoints[ctrl], 1, [](ctrlsim::SimController& c) { c.steadyFaults = {}; });
        ASSERT_GE(server.EventUpload(ctrl, nullptr, nullptr), 0);
        const auto stored = StoredCards(ctrl);
        EXPECT_EQ(stored.size(), records.size());
        EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](const auto& s) { return s.second == 1; }));
        EXPECT_EQ(EventsOnDevice(ctrl), 0u);
        Exec(QStringLiteral("DELETE FROM EventRecord"));
    }

    // A refusing callback ends the upload like a cut; it hears of each row once it is stored.
    FillEvents(ctrl, records);
    int heard = 0;
    EXPECT_EQ(server.EventUpload(ctrl, RefuseThirtieth, &heard), -7);
    EXPECT_EQ(heard, 30);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), 42);
    EXPECT_EQ(EventsOnDevice(ctrl), records.size());
}

TEST_F(RecordUpload, ABatchTheDatabaseRefusesIsKeptAndStoredByTheNextUploadBeforeItReads)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    const auto records = CardEvents(50);
    struct Fault {
        const char* name;
        std::vector<const char*> arrange;
        std::vector<const char*> undo;
        int stored; // by the refused upload
    };
    const Fault faults[] = {
        {"the 31st insert fails",
         {"CREATE TRIGGER FailMidStore BEFORE INSERT ON EventRecord WHEN (SELECT COUNT(*) FROM EventRecord) >= 30 "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
         {"DROP TRIGGER FailMidStore"},
         21},
        // A deferred constraint that no stored row meets is only checked when the commit runs.
        {"the commit fails",
         {"CREATE TABLE Nowhere (ID INTEGER PRIMARY KEY)", "ALTER TABLE EventRecord RENAME TO EventRecordKept",
          "CREATE TABLE EventRecord (EventType INTEGER NOT NULL, CardLow INTEGER DEFAULT 0, CardHigh INTEGER DEFAULT 0, "
          "EmployeeID INTEGER, CtrlID INTEGER REFERENCES Nowhere (ID) DEFERRABLE INITIALLY DEFERRED, AriseTime TEXT NOT NULL, "
          "Ordinal INTEGER DEFAULT 0, State INTEGER DEFAULT 255)"},
         {"DROP TABLE EventRecord", "ALTER TABLE EventRecordKept RENAME TO EventRecord", "DROP TABLE Nowhere"},
         0},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        FillEvents(ctrl, records);
        for (const char* sql : f.arrange)
            Exec(QString::fromLatin1(sql));
        sim.ClearLog();
        EXPECT_LT(server.EventUpload(ctrl, nullptr, nullptr), 0);
        EXPECT_EQ(Requests(kReadEvents), f.stored / 21 + 1) << "no read after the refused batch";
        EXPECT_EQ(Requests(kClearEvents), 0);
        EXPECT_EQ(EventsOnDevice(ctrl), records.size());
        for (const char* sql : f.undo)
            Exec(QString::fromLatin1(sql));
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), f.stored);

        // The kept batch goes first; the memory read again from the oldest record adds the rest.
        std::vector<CEventRecordData> shown;
        ASSERT_GE(server.EventUpload(ctrl, CollectInto<CEventRecordData>, &shown), 0);
        const auto stored = StoredCards(ctrl);
        EXPECT_EQ(stored.size(), records.size());
        EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](const auto& s) { return s.second == 1; }));
        ASSERT_EQ(shown.size(), records.size() - size_t(f.stored)) << "only what this upload stored is shown";
        EXPECT_EQ(shown.front().CardText, QString::number(5000 + f.stored));
        EXPECT_EQ(EventsOnDevice(ctrl), 0u);
        Exec(QStringLiteral("DELETE FROM EventRecord"));
    }
}

// A controller whose clock stands still, or was set back (a reset after a power cut), hands out
// records equal to ones stored before its memory was cleared: they are new passages and alarms,
// whichever upload takes them.
TEST_F(RecordUpload, RecordsAfterAClearingAreStoredThoughEqualToStoredOnes)
{
    struct Presentation {
        int second;
        uint64_t card;
    };
    struct Case {
        const char* name;
        std::vector<Presentation> before, after;
        bool silent; // the second upload is the unattended one
    };
    const Case cases[] = {
        {"the clock stands still", {{5, 7001}, {5, 7001}, {5, 7002}}, {{5, 7001}, {5, 7002}}, false},
        {"the clock set back", {{3, 7001}, {9, 7002}}, {{3, 7001}, {4, 7003}}, true},
    };
    const auto present = [&](int ctrl, const std::vector<Presentation>& presentations) {
        for (const Presentation& p : presentations) {
            SetClock(ctrl, p.second);
            sim.PresentCardAt(endpoints[ctrl], 1, 1, p.card, kCodeCard);
            sim.AlarmAt(endpoints[ctrl], 1, 1, 4);
        }
    };
    const auto stored = [&](int ctrl) {
        return std::make_pair(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE CtrlID = ?"), {ctrl}),
                              Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord WHERE CtrlID = ?"), {ctrl}));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> stop{0};
        CAcServer server(&stop);
        const int ctrl = AddController(QString::fromLatin1(c.name));
        present(ctrl, c.before);
        ASSERT_EQ(server.EventUpload(ctrl, nullptr, nullptr), 0);
        ASSERT_EQ(server.AlarmUpload(ctrl, nullptr, nullptr), 0);
        const qint64 first = qint64(c.before.size());
        ASSERT_EQ(stored(ctrl), std::make_pair(first, first));

        present(ctrl, c.after);
        if (c.silent) {
            ASSERT_GE(server.UploadRecordSilently(nullptr, 0), 0);
        } else {
            ASSERT_EQ(server.EventUpload(ctrl, nullptr, nullptr), 0);
            ASSERT_EQ(server.AlarmUpload(ctrl, nullptr, nullptr), 0);
        }
        const qint64 all = first + qint64(c.after.size());
        EXPECT_EQ(stored(ctrl), std::make_pair(all, all));
        EXPECT_EQ(EventsOnDevice(ctrl), 0u);
        EXPECT_TRUE(sim.Controller(endpoints[ctrl], 1).alarms.records.empty());
    }
}

// ---- the clearing, and what comes around it ----

// How the upload reaches the controller: a TCP connection of its own each time (the controller
// hands an uncleared memory out again from its oldest record to a new connection), a controller
// that keeps its read position, a serial line (one connection throughout), or a TCP link that a
// running monitor keeps open.
enum class Reach { NewConnection, KeptPosition, SerialLine, MonitorHolds };
// What comes around the first upload's clearing.
enum class Around {
    CardBefore,       // a card held to the reader as the clearing comes in, before the controller handles it
    CardAfter,        // ... just after it
    Relay,            // a relay in front of the controller sends every clearing on a connection of its own
    ReadElsewhere,    // another program reads the memory between the last read and the clearing
    AnswerCut,        // the clearing takes, and the link closes in the middle of its answer
    CutAfter,         // the link is cut after the clearing, before the next read
    KilledAtClearing, // the program is killed while the controller answers the clearing (it took)
};
// How the first upload ends.
enum class First { Done, NotCleared, Failed, Killed };

const char* NameOf(Reach r)
{
    switch (r) {
    case Reach::NewConnection: return "a new connection each time";
    case Reach::KeptPosition: return "the read position kept";
    case Reach::SerialLine: return "a serial line";
    case Reach::MonitorHolds: return "a monitor holding the link";
    }
    return "";
}

const char* NameOf(Around a)
{
    switch (a) {
    case Around::CardBefore: return "a card before the clearing";
    case Around::CardAfter: return "a card after the clearing";
    case Around::Relay: return "a relay clearing on its own connection";
    case Around::ReadElsewhere: return "another program reads before the clearing";
    case Around::AnswerCut: return "the clearing's answer cut";
    case Around::CutAfter: return "the link cut after the clearing";
    case Around::KilledAtClearing: return "the program killed at the clearing";
    }
    return "";
}

// The controller the child process of a kill uploads.
const char kUploadChildController[] = "KORVEL_UPLOAD_CHILD_CONTROLLER";
// An answer that keeps the child waiting until it is killed.
constexpr int kHeldAnswerMs = 30000;
constexpr int kChildWaitMs = korvtest::kHangMs;

constexpr uint8_t kClearCommand = kClearEvents;
constexpr int kHeldCards = 5;   // cards 1..5, each held three times at a still clock
constexpr int kTimesHeld = 3;

void NoMonitorRecord(MonitorRecord*, void*) {}

// Runs an event upload of `ctrlId` in a child process and kills it once the simulator has had
// `count` requests of `command`.
void UploadKilledAt(ctrlsim::ControllerSim& sim, int ctrlId, uint8_t command, size_t count)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kUploadChildController), QString::number(ctrlId));
    RunChildUntilKilled(QStringLiteral("RecordUploadChild.*"), environment, sim, command, count, kChildWaitMs);
}

// Reads the event memory once over a handle of its own, as another program does.
int ReadOnceElsewhere(void* context, CEventRecordData&)
{
    auto* handle = static_cast<CtrlHandle*>(context);
    if (*handle) {
        std::vector<uint64_t> buffer(PELLOGEN_BATCH_BUFFER_SIZE / sizeof(uint64_t) + 1);
        EXPECT_GE(QV_CT_GetEventRecord(*handle, reinterpret_cast<MonitorRecord*>(buffer.data())), 0);
        *handle = nullptr;
    }
    return 0;
}

TEST_F(RecordUpload, WhateverComesAroundTheClearingNoRecordIsLostOrStoredTwice)
{
    struct Case {
        Reach reach;
        Around around;
        First first;
    };
    const Case cases[] = {
        {Reach::NewConnection, Around::CardBefore, First::Done},
        {Reach::NewConnection, Around::CardAfter, First::Done},
        {Reach::KeptPosition, Around::CardBefore, First::Done},
        {Reach::KeptPosition, Around::CardAfter, First::Done},
        {Reach::SerialLine, Around::CardBefore, First::Done},
        {Reach::SerialLine, Around::CardAfter, First::Done},
        {Reach::MonitorHolds, Around::CardBefore, First::Done},
        {Reach::MonitorHolds, Around::CardAfter, First::Done},
        {Reach::NewConnection, Around::Relay, First::NotCleared},
        {Reach::MonitorHolds, Around::Relay, First::NotCleared},
        {Reach::NewConnection, Around::ReadElsewhere, First::Done},
        {Reach::NewConnection, Around::AnswerCut, First::Done},
        {Reach::KeptPosition, Around::AnswerCut, First::Done},
        {Reach::NewConnection, Around::CutAfter, First::Failed},
        {Reach::KeptPosition, Around::CutAfter, First::Failed},
        {Reach::NewConnection, Around::KilledAtClearing, First::Killed},
        {Reach::KeptPosition, Around::KilledAtClearing, First::Killed},
    };
    // The controller's own handler of the clearing, to be wrapped and put back.
    ctrlsim::CommandTable commands;
    ctrlsim::AddMCommands(commands);
    const ctrlsim::CommandSpec clearing = *commands.Find(kClearCommand);
    const std::vector<uint8_t> clearRequest = ctrlsim::EncodeRequest(false, 1, true, kClearCommand, {});
    const quint16 password = GetCommPassword();
    const std::vector<uint8_t> readRequest =
        ctrlsim::EncodeRequest(false, 1, true, kReadEvents, std::vector<uint8_t>{uint8_t(password), uint8_t(password >> 8)});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.reach) << ", " << NameOf(c.around));
        const QString name = QStringLiteral("Controller %1").arg(&c - cases);
        // The controller, reached through a link the test can cut or relay on (but the serial line).
        const bool serial = c.reach == Reach::SerialLine;
        const int endpoint = serial ? sim.AddPtyEndpoint() : sim.AddTcpEndpoint();
        ctrlsim::SimController device;
        device.address = 1;
        device.password = password;
        device.model = *ctrlsim::FindModel(serial ? "QB-610" : c.reach == Reach::MonitorHolds ? "QN-610" : "VN-610");
        device.keepReadPosition = c.reach == Reach::KeptPosition;
        device.clock = ctrlsim::SimClock{QDate::currentDate().year(), kMonth, 5, 8, 0, 30, 1};
        device.stillClock = true;
        sim.AddController(endpoint, device);
        std::unique_ptr<linktest::LinkCutter> link;
        CControllerData record;
        if (serial) {
            Pellogen_SetComDevicePath(kTestComIndex, sim.PtyPath(endpoint).c_str());
            record = SerialController(name, 1, kTypeQB610);
        } else {
            link = std::make_unique<linktest::LinkCutter>(sim.Port(endpoint));
            record = TcpController(name, link->Port(), 1,
                                   c.reach == Reach::MonitorHolds ? kTypeQN610 : kUploadControllerType, 2);
        }
        ASSERT_EQ(CAcServer().CtrlAdd(record), 0);
        const int ctrl = record.CtrlID;
        OpenedController monitored;
        if (c.reach == Reach::MonitorHolds) {
            ASSERT_EQ(monitored.Open(record, nullptr), 0);
            ASSERT_EQ(QV_CT_StartMonitorEx(monitored.Handle(), NoMonitorRecord, nullptr), 0);
        }
        const auto present = [&](uint64_t card) { sim.PresentCardAt(endpoint, 1, 1, card, kCodeCard); };
        for (int time = 0; time < kTimesHeld; ++time)
            for (uint64_t card = 1; card <= kHeldCards; ++card)
                present(card);
        std::map<qint64, int> expected;
        for (qint64 card = 1; card <= kHeldCards; ++card)
            expected[card] = kTimesHeld;

        // What comes around the clearing. A card is card 1 again, equal to three held ones.
        bool arrives = false;
        CtrlHandle elsewhere = nullptr;
        OpenedController otherProgram;
        switch (c.around) {
        case Around::CardBefore:
        case Around::CardAfter: {
            arrives = true;
            const bool before = c.around == Around::CardBefore;
            auto once = std::make_shared<bool>(true);
            sim.AddCommand({kClearCommand, clearing.longFrame, clearing.password,
                            [=, handle = clearing.handler](ctrlsim::SimController& d, const ctrlsim::SimRequest& request,
                                                           std::span<const uint8_t> args) {
                                const bool now = std::exchange(*once, false);
                                if (now && before)
                                    ctrlsim::TakeEvent(d, ctrlsim::CardEventNow(d, 1, 1, kCodeCard));
                                ctrlsim::SimReply reply = handle(d, request, args);
                                if (now && !before)
                                    ctrlsim::TakeEvent(d, ctrlsim::CardEventNow(d, 1, 1, kCodeCard));
                                return reply;
                            }});
            break;
        }
        case Around::Relay: link->ArmRelay(clearRequest); break;
        case Around::ReadElsewhere: {
            CControllerData direct = record;
            direct.CommData2 = sim.Port(endpoint);
            ASSERT_EQ(otherProgram.Open(direct, nullptr), 0);
            elsewhere = otherProgram.Handle();
            break;
        }
        case Around::AnswerCut:
        case Around::KilledAtClearing:
            // The answers before the clearing's: the one read of the fifteen records.
            sim.Update(endpoint, 1, [&](ctrlsim::SimController& d) {
                d.plannedFaults.assign(1, ctrlsim::Faults{});
                ctrlsim::Faults f;
                if (c.around == Around::AnswerCut)
                    f.closeMidReply = true;
                else
                    f.lateMs = kHeldAnswerMs;
                d.plannedFaults.push_back(f);
            });
            break;
        case Around::CutAfter: link->Arm(linktest::LinkCutter::Fault::Cut, readRequest.size() + clearRequest.size()); break;
        }

        if (c.first == First::Killed) {
            UploadKilledAt(sim, ctrl, kClearCommand, 1);
        } else {
            const int first = CAcServer().EventUpload(ctrl, elsewhere ? ReadOnceElsewhere : nullptr, &elsewhere);
            switch (c.first) {
            case First::Done: EXPECT_EQ(first, 0); break;
            case First::NotCleared: EXPECT_EQ(first, kMemoryReadElsewhere); break;
            case First::Failed: EXPECT_LT(first, 0); EXPECT_NE(first, kMemoryReadElsewhere); break;
            case First::Killed: break;
            }
        }
        if (arrives)
            ++expected[1];
        EXPECT_EQ(StoredCards(ctrl), expected) << "what any read handed out is stored, once";

        // Nothing comes around the next uploads: the memory ends empty, and a card equal to stored
        // ones, held after all that, is stored too.
        if (link)
            link->Restore();
        sim.AddCommand(clearing);
        sim.Update(endpoint, 1, [](ctrlsim::SimController& d) { d.plannedFaults.clear(); });
        otherProgram.Close();
        EXPECT_EQ(EmptyMemoryIsDone(CAcServer().EventUpload(ctrl, nullptr, nullptr)), 0);
        present(1);
        ++expected[1];
        EXPECT_EQ(CAcServer().EventUpload(ctrl, nullptr, nullptr), 0);
        EXPECT_EQ(StoredCards(ctrl), expected);
        EXPECT_TRUE(sim.Controller(endpoint, 1).events.records.empty()) << "the controller's memory is empty";

        if (monitored.Handle())
            EXPECT_EQ(QV_CT_StopMonitorEx(monitored.Handle()), 0);
        if (serial) {
            // The next serial case has the line and the bus address to itself.
            EXPECT_EQ(CAcServer().CtrlDel(ctrl), 0);
            Pellogen_SetComDevicePath(kTestComIndex, nullptr);
        }
    }
}

// A controller that keeps its read position and whose clock stands still, cut off in the middle of
// an upload: the next upload reads on past the stored passages to as many equal ones. Whether
// they are new is known only after a read over a new connection; when that read is cut off too,
// or the program is killed there, or the database refuses to hold them, they stay held back for
// the upload after it.
TEST_F(RecordUpload, RecordsEqualToStoredOnesAreKeptUntilTheirTurnIsKnownWhateverCutsInBetween)
{
    enum class Then { Cut, Killed, Refused };
    for (const Then then : {Then::Cut, Then::Killed, Then::Refused}) {
        const char* names[] = {"the link cut at the read over a new connection", "the program killed there",
                               "the database refusing to hold them"};
        SCOPED_TRACE(names[int(then)]);
        const int ctrl = AddController(QString::fromLatin1(names[int(then)]));
        linktest::LinkCutter route(sim.Port(endpoints[ctrl]));
        Exec(QStringLiteral("UPDATE Controller SET CommData2 = ? WHERE CtrlID = ?"), {route.Port(), ctrl});
        sim.Update(endpoints[ctrl], 1, [](ctrlsim::SimController& c) { c.keepReadPosition = true; });
        SetClock(ctrl, 30);
        constexpr int kPassages = 42; // two full batches
        for (int i = 0; i < kPassages; ++i)
            sim.PresentCardAt(endpoints[ctrl], 1, 1, 7001, kCodeCard);
        const quint16 password = GetCommPassword();
        const size_t read =
            ctrlsim::EncodeRequest(false, 1, true, kReadEvents, std::vector<uint8_t>{uint8_t(password), uint8_t(password >> 8)})
                .size();

        route.Arm(linktest::LinkCutter::Fault::Cut, read); // the second read
        EXPECT_LT(CAcServer().EventUpload(ctrl, nullptr, nullptr), 0);
        EXPECT_EQ(StoredCards(ctrl), (std::map<qint64, int>{{7001, 21}}));
        route.Restore();
        // The next upload reads the second batch and "no record", then reads over a new connection.
        if (then == Then::Killed) {
            sim.Update(endpoints[ctrl], 1, [](ctrlsim::SimController& c) {
                ctrlsim::Faults held;
                held.lateMs = kHeldAnswerMs;
                c.plannedFaults = {ctrlsim::Faults{}, ctrlsim::Faults{}, held};
            });
            UploadKilledAt(sim, ctrl, kReadEvents, 3);
            sim.Update(endpoints[ctrl], 1, [](ctrlsim::SimController& c) { c.plannedFaults.clear(); });
        } else if (then == Then::Refused) {
            Exec(QStringLiteral("CREATE TRIGGER RefuseHeld BEFORE INSERT ON UploadHeld BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            EXPECT_LT(CAcServer().EventUpload(ctrl, nullptr, nullptr), 0);
            Exec(QStringLiteral("DROP TRIGGER RefuseHeld"));
        } else {
            route.Arm(linktest::LinkCutter::Fault::Cut, 2 * read);
            EXPECT_LT(CAcServer().EventUpload(ctrl, nullptr, nullptr), 0);
            route.Restore();
        }
        EXPECT_EQ(StoredCards(ctrl), (std::map<qint64, int>{{7001, 21}})) << "held back, not yet known to be new";
        EXPECT_EQ(CAcServer().EventUpload(ctrl, nullptr, nullptr), kEmptyMemory);
        EXPECT_EQ(StoredCards(ctrl), (std::map<qint64, int>{{7001, kPassages}}));
        sim.PresentCardAt(endpoints[ctrl], 1, 1, 7001, kCodeCard);
        EXPECT_EQ(CAcServer().EventUpload(ctrl, nullptr, nullptr), 0);
        EXPECT_EQ(StoredCards(ctrl), (std::map<qint64, int>{{7001, kPassages + 1}}));
        EXPECT_EQ(EventsOnDevice(ctrl), 0u);
    }
}

// Sets the stop flag once the upload has reported `stopAt` records.
struct StopAfter {
    std::atomic<int>& stop;
    int stopAt;
    int heard = 0;
};

int StopOnceReported(void* context, CEventRecordData&)
{
    auto* s = static_cast<StopAfter*>(context);
    if (++s->heard == s->stopAt)
        s->stop = 1;
    return 0;
}

// An M-family controller that hands its memory out again from the oldest record to a new
// connection, over a link that a running monitor keeps open: the controller's read position on the
// monitor's connection says nothing of where the memory begins. An upload stopped before its
// clearing, then a monitor taking the link; or a monitor holding it throughout, an upload stopped
// after its first batch, and the next one's clearing lost on its way (it goes out again over a new
// connection, which holds no read position: the controller answers it and keeps its records).
// Every record is stored once, and the memory ends empty.
TEST_F(RecordUpload, RecordsReadOverALinkAMonitorKeepsOpenAreStoredOnce)
{
    struct Case {
        const char* name;
        int records;         // batches of 25
        int stopAt;          // the first upload is stopped once it has reported this many ...
        int firstStores;     // ... having stored this many
        bool monitorFirst;   // the monitor holds the link before the first upload
        bool clearingLost;   // the second upload's first clearing never reaches the controller
    };
    const Case cases[] = {
        {"stopped at the clearing, then monitored", 15, 15, 15, false, false},
        {"monitored, stopped after a batch, the next clearing lost", 60, 1, 25, true, true},
    };
    ctrlsim::CommandTable commands;
    ctrlsim::AddMCommands(commands);
    const ctrlsim::CommandSpec clearing = *commands.Find(kClearEvents);
    const quint16 password = GetCommPassword();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int endpoint = sim.AddTcpEndpoint();
        ctrlsim::SimController device;
        device.address = 1;
        device.password = password;
        device.model = *ctrlsim::FindModel("QN-610");
        sim.AddController(endpoint, device);
        CControllerData record = TcpController(QString::fromLatin1(c.name), sim.Port(endpoint), 1, kTypeQN610, 2);
        ASSERT_EQ(CAcServer().CtrlAdd(record), 0);
        const int ctrl = record.CtrlID;
        endpoints[ctrl] = endpoint;
        for (int card = 0; card < c.records; ++card)
            sim.PresentCardAt(endpoint, 1, 1, 5000 + uint64_t(card), kCodeCard);
        OpenedController monitored;
        const auto monitor = [&] {
            ASSERT_EQ(monitored.Open(record, nullptr), 0);
            ASSERT_EQ(QV_CT_StartMonitorEx(monitored.Handle(), NoMonitorRecord, nullptr), 0);
        };
        if (c.monitorFirst)
            monitor();

        std::atomic<int> stop{0};
        StopAfter stopping{stop, c.stopAt};
        EXPECT_LT(CAcServer(&stop).EventUpload(ctrl, StopOnceReported, &stopping), 0);
        EXPECT_EQ(int(StoredCards(ctrl).size()), c.firstStores);
        if (!c.monitorFirst)
            monitor();

        if (c.clearingLost) {
            auto lost = std::make_shared<bool>(true);
            sim.AddCommand({kClearEvents, clearing.longFrame, clearing.password,
                            [=, handle = clearing.handler](ctrlsim::SimController& d, const ctrlsim::SimRequest& request,
                                                           std::span<const uint8_t> args) {
                                return std::exchange(*lost, false) ? ctrlsim::SimReply::None() : handle(d, request, args);
                            }});
        }
        const int second = CAcServer().EventUpload(ctrl, nullptr, nullptr);
        sim.AddCommand(clearing);
        if (!c.clearingLost)
            EXPECT_EQ(second, 0);
        std::map<qint64, int> expected;
        for (qint64 card = 5000; card < 5000 + c.records; ++card)
            expected[card] = 1;
        EXPECT_EQ(StoredCards(ctrl), expected) << "no record stored twice";
        EXPECT_EQ(EmptyMemoryIsDone(CAcServer().EventUpload(ctrl, nullptr, nullptr)), 0);
        EXPECT_EQ(StoredCards(ctrl), expected);
        EXPECT_EQ(EventsOnDevice(ctrl), 0u);
        EXPECT_EQ(QV_CT_StopMonitorEx(monitored.Handle()), 0);
    }
}

// Two uploads of one memory at once, as two programs on one database run them (or the scheduled
// upload beside an upload page): the second gives way before it reads, and the first stores every
// record once and clears.
struct FirstUploadHeld {
    std::mutex lock;
    std::condition_variable changed;
    bool stored = false;       // the first upload has stored its first batch
    bool released = false;     // the second upload has ended
};

int HoldAfterFirstRecord(void* context, CEventRecordData&)
{
    auto* held = static_cast<FirstUploadHeld*>(context);
    std::unique_lock lock(held->lock);
    held->stored = true;
    held->changed.notify_all();
    held->changed.wait(lock, [&] { return held->released; });
    return 0;
}

TEST_F(RecordUpload, ASecondUploadOfAMemoryBeingReadGivesWayAndTheFirstFinishes)
{
    const int ctrl = AddController(QStringLiteral("Lobby"));
    FillEvents(ctrl, CardEvents(50)); // batches of 21, 21 and 8
    FirstUploadHeld held;
    int first = 0;
    std::thread reader([&] { first = CAcServer().EventUpload(ctrl, HoldAfterFirstRecord, &held); });
    {
        std::unique_lock lock(held.lock);
        held.changed.wait(lock, [&] { return held.stored; });
    }
    // The second program reaches the controller over a connection of its own.
    linktest::LinkCutter route(sim.Port(endpoints[ctrl]));
    Exec(QStringLiteral("UPDATE Controller SET CommData2 = ? WHERE CtrlID = ?"), {route.Port(), ctrl});
    sim.ClearLog();
    EXPECT_EQ(CAcServer().EventUpload(ctrl, nullptr, nullptr), kMemoryReadElsewhere);
    EXPECT_EQ(Requests(kReadEvents), 0) << "the second reads nothing";
    {
        std::lock_guard lock(held.lock);
        held.released = true;
        held.changed.notify_all();
    }
    reader.join();
    EXPECT_EQ(first, 0);
    const auto stored = StoredCards(ctrl);
    EXPECT_EQ(stored.size(), 50u);
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](const auto& s) { return s.second == 1; }));
    EXPECT_EQ(EventsOnDevice(ctrl), 0u);
}

TEST_F(RecordUpload, AlarmsAreStoredWithTheirPointNames)
{
    CAcServer server;
    const int ctrl = AddController(QStringLiteral("Lobby"));
    Exec(QStringLiteral("UPDATE Alarm SET NameIn3 = 'Window', NameInEx3 = 'Gate sensor', NameIn2 = '' WHERE CtrlID = ?"), {ctrl});
    Exec(QStringLiteral("UPDATE Door SET DoorName = 'Main door' WHERE CtrlID = ? AND Ordinal = 1"), {ctrl});
    const int year = QDate::currentDate().year() % 100;
    // D alarm codes: 4 a standard input (type 1), 5 an extended input (type 3), 1 a door (type 0).
    std::vector<std::vector<uint8_t>> alarms = {
        ctrlsim::DAlarmBytes(4, 3, 1, year, 1, 2, 3, 4, 5), ctrlsim::DAlarmBytes(5, 3, 0, year, 1, 2, 3, 4, 6),
        ctrlsim::DAlarmBytes(1, 2, 1, year, 1, 2, 3, 4, 7), ctrlsim::DAlarmBytes(4, 2, 1, year, 1, 2, 3, 4, 8)};
    sim.Update(endpoints[ctrl], 1, [&](ctrlsim::SimController& c) { c.alarms.records = alarms; });
    std::vector<CAlarmRecordData> shown;
    ASSERT_GE(server.AlarmUpload(ctrl, CollectInto<CAlarmRecordData>, &shown), 0);
    ASSERT_EQ(shown.size(), 4u);
    const QString names[] = {QStringLiteral("Window"), QStringLiteral("Gate sensor"), QStringLiteral("Main door"),
                             QStringLiteral("2")};
    const int types[] = {1, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].Serial, i);
        EXPECT_EQ(shown[i].PointName, names[i]) << i;
        EXPECT_EQ(shown[i].AlarmType, types[i]) << i;
        EXPECT_EQ(shown[i].CtrlName, QStringLiteral("Lobby"));
    }
    EXPECT_EQ(shown[1].State, 0);
    EXPECT_EQ(shown[0].TimeText, QStringLiteral("%1-01-02 03:04:05").arg(QDate::currentDate().year()));
    EXPECT_EQ(Ints(QStringLiteral("SELECT Ordinal FROM AlarmRecord ORDER BY AriseTime")), (std::vector<qint64>{2, 2, 1, 1}));
    EXPECT_EQ(Requests(kClearAlarms), 1);
    EXPECT_TRUE(sim.Controller(endpoints[ctrl], 1).alarms.records.empty());

}

// The controllers the silent upload turned to, by name.
void HearController(intptr_t user, const CControllerData* controller)
{
    reinterpret_cast<QStringList*>(user)->append(controller->CtrlName);
}

TEST_F(RecordUpload, TheSilentUploadServesEveryDFamilyControllerAndPassesOverOneThatFails)
{
    const int first = AddController(QStringLiteral("First"));
    AddController(QStringLiteral("Offline"), ctrlsim::AcceptMode::Refuse);
    const int last = AddController(QStringLiteral("Last"));
    CControllerData older = TcpController(QStringLiteral("Older family"), 1, 1, kTypeQN610);
    ASSERT_EQ(CAcServer().CtrlAdd(older), 0);
    FillEvents(first, CardEvents(30));
    FillEvents(last, CardEvents(3, 40));
    sim.Update(endpoints[last], 1, [](ctrlsim::SimController& c) {
        c.alarms.records = {ctrlsim::DAlarmBytes(4, 1, 1, QDate::currentDate().year() % 100, 1, 2, 3, 4, 5)};
    });

    std::atomic<int> stop{0};
    CAcServer server(&stop);
    QStringList heard;
    EXPECT_GE(server.UploadRecordSilently(HearController, reinterpret_cast<intptr_t>(&heard)), 0);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("First"), QStringLiteral("Offline"), QStringLiteral("Last")}));
    EXPECT_EQ(StoredCards(first).size(), 30u);
    EXPECT_EQ(StoredCards(last).size(), 3u);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord WHERE CtrlID = ?"), {last}), 1);
    EXPECT_EQ(EventsOnDevice(first) + EventsOnDevice(last), 0u);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE EmployeeID IS NOT NULL")), 0);

    stop = 1;
    FillEvents(first, CardEvents(5, 100));
    EXPECT_EQ(server.UploadRecordSilently(nullptr, 0), ServiceError::Stopped);
    EXPECT_EQ(EventsOnDevice(first), 5u);
}

// A controller list that fails midway (a row the database cannot give) still has the controllers
// before it uploaded; its error ends the run.
TEST_F(RecordUpload, TheSilentUploadServesTheControllersListedBeforeTheListFails)
{
    const int first = AddController(QStringLiteral("First"));
    const int broken = AddController(QStringLiteral("Broken"));
    const int last = AddController(QStringLiteral("Last"));
    for (int ctrl : {first, broken, last})
        FillEvents(ctrl, CardEvents(3));
    // Reading the row of "Broken" fails (an integer overflow the engine refuses), after "First".
    Exec(QStringLiteral("ALTER TABLE Controller RENAME TO ControllerRows"));
    Exec(QStringLiteral("CREATE VIEW Controller AS SELECT * FROM ControllerRows WHERE "
                        "CASE WHEN CtrlName = 'Broken' THEN abs(-9223372036854775807 - 1) ELSE 1 END"));
    std::atomic<int> stop{0};
    CAcServer server(&stop);
    QStringList heard;
    EXPECT_LT(server.UploadRecordSilently(HearController, reinterpret_cast<intptr_t>(&heard)), 0);
    Exec(QStringLiteral("DROP VIEW Controller"));
    Exec(QStringLiteral("ALTER TABLE ControllerRows RENAME TO Controller"));
    EXPECT_EQ(heard, QStringList{QStringLiteral("First")});
    EXPECT_EQ(StoredCards(first).size(), 3u);
    EXPECT_EQ(EventsOnDevice(first), 0u);
    EXPECT_EQ(EventsOnDevice(broken) + EventsOnDevice(last), 6u);
}

TEST_F(RecordUpload, TheSilentUploadTakesTheAlarmsWhateverBecameOfTheEvents)
{
    const int ctrl = AddController(QStringLiteral("Lobby"));
    FillEvents(ctrl, CardEvents(5));
    sim.Update(endpoints[ctrl], 1, [](ctrlsim::SimController& c) {
        c.alarms.records = {ctrlsim::DAlarmBytes(4, 1, 1, QDate::currentDate().year() % 100, 1, 2, 3, 4, 5)};
    });
    Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE INSERT ON EventRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    std::atomic<int> stop{0};
    CAcServer server(&stop);
    EXPECT_GE(server.UploadRecordSilently(nullptr, 0), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord WHERE CtrlID = ?"), {ctrl}), 1);
    EXPECT_TRUE(sim.Controller(endpoints[ctrl], 1).alarms.records.empty());
    EXPECT_EQ(EventsOnDevice(ctrl), 5u);

    // The refused events go in with the next run.
    Exec(QStringLiteral("DROP TRIGGER Refuse"));
    EXPECT_GE(server.UploadRecordSilently(nullptr, 0), 0);
    EXPECT_EQ(StoredCards(ctrl).size(), 5u);
    EXPECT_EQ(EventsOnDevice(ctrl), 0u);
}

// The child of a kill: uploads the events of a controller on the test's program folder until it is
// killed.
TEST(RecordUploadChild, DISABLED_UploadsTheEvents)
{
    if (!ActAsKilledChild())
        GTEST_SKIP() << "run by RecordUpload";
    CAcServer().EventUpload(qEnvironmentVariableIntValue(kUploadChildController), nullptr, nullptr);
}

} // namespace
} // namespace access_test
