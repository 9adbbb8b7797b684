// The start-up upload against simulated controllers: the bar's steps, the pause between a
// controller's phases, faults that must lose or double no record, and the dialog's endings.
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/transfer/DlgStartup.h"
#include "access/transfer/StartupUpload.h"
#include "communication/tests/CommTestSupport.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "tests/support/LinkCutter.h"
#include "ui/DialogFrame.h"
#include "ui/FrameworkMessages.h"

#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace {

constexpr quint32 kStartupControllerType = 0x10222;
constexpr int kStartupCodeCard = 2;
constexpr int kStartupAlarmInput = 4;
constexpr uint8_t kReadEvents = 0xD3;
// The tests derive their batch counts from this: 50 records make batches of 21, 21 and 8.
constexpr int kRecordsPerBatch = 21;

// Records what the upload reports. The texts are guarded by the mutex and the two numbers are
// atomics; the tests read the texts without the lock, which is fine only after Run has returned.
struct Progress : StartupProgress {
    void Status(const QString& text) override
    {
        std::lock_guard lock(mutex);
        statuses.push_back(text);
    }
    void Step() override { ++steps; }
    void SetPosition(int percent) override { position = percent; }
    std::mutex mutex;
    std::vector<QString> statuses;
    std::atomic<int> steps{0};
    std::atomic<int> position{0};
};

// Holds a program environment, a controller simulator and the map from CtrlID to simulator
// endpoint that Hold and HeldEvents go through. A test that adds its controller by hand must enter
// it in the map itself, or the map's operator[] makes an entry for endpoint 0.
class StartupUploadTest : public ::testing::Test {
protected:
    // A VN-610 on a loopback port of its own; its CtrlID.
    int AddController(const QString& name)
    {
        const int endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, "VN-610");
        CControllerData record = access_test::TcpController(name, sim.Port(endpoint), 1, kStartupControllerType, 2);
        // CtrlAdd has to come before the map entry, which uses the record's CtrlID. It is an
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(CAcServer().CtrlAdd(record), 0);
        endpoints[record.CtrlID] = endpoint;
        return record.CtrlID;
    }
    // `count` card events from card `first` on, and `alarms` input alarms.
    void Hold(int ctrlId, int first, int count, int alarms = 0)
    {
        const int year = QDate::currentDate().year() % 100;
        // Replaces what the controller holds, so a test can call this again to refill a memory
        // that an upload has cleared.
        sim.Update(endpoints[ctrlId], 1, [&](ctrlsim::SimController& c) {
            c.events.records.clear();
            // The last two arguments count i in base 60, and the one that starts at 5 goes up
            // after 3600 events, so the records of one call differ in time: i = 61 ends in 1, 1
            // and i = 3600 gives 6, 8, 0, 0.
            for (int i = 0; i < count; ++i)
                c.events.records.push_back(
                    ctrlsim::DEventBytes(uint64_t(first + i), 1, kStartupCodeCard, 0, 1, 5 + i / 3600, 8, i / 60 % 60, i % 60));
            c.alarms.records.clear();
            for (int i = 0; i < alarms; ++i)
                c.alarms.records.push_back(ctrlsim::DAlarmBytes(kStartupAlarmInput, 2, 1, year, 1, 2, 3, 4, i));
        });
    }
    // Read from the simulator, not the database: 0 after an upload means that the controller's
    // memory was cleared, the full count that it was kept.
    size_t HeldEvents(int ctrlId) { return sim.Controller(endpoints[ctrlId], 1).events.records.size(); }
    qint64 Count(const QString& sql)
    {
        // A query that fails or gives no row yields -1, so it cannot pass for a count of 0.
        CDataBase db = access_test::FreshConnection();
        return db.Query(sql) >= 0 && db.HasData() ? db.GetField(0).toLongLong() : -1;
    }
    // How often each card is stored.
    std::map<qint64, int> StoredCards()
    {
        CDataBase db = access_test::FreshConnection();
        std::map<qint64, int> cards;
        // Keyed by the low word of the card, which Hold makes different for each event; a value
        // above 1 is therefore a record stored twice.
        for (int r = db.Query(QStringLiteral("SELECT CardLow FROM EventRecord")); r >= 0 && db.HasData(); r = db.MoveNext())
            ++cards[db.GetField(0).toLongLong()];
        return cards;
    }
    // Runs the upload with a pause that returns at once, so no test waits for the real one. The
    // replacement still checks the length asked for and counts the calls when the caller passes a
    // counter.
    int Run(quint64 tasks, Progress& progress, int* pauses = nullptr)
    {
        return StartupUpload(tasks, nullptr, progress, [pauses](int ms, const std::atomic<int>&) {
            EXPECT_EQ(ms, kPhasePauseMs);
            if (pauses)
                ++*pauses;
        });
    }

    // Members are destroyed in reverse order, so the environment outlives the simulator.
    commtest::ProgramEnvironment environment;
    ctrlsim::ControllerSim sim;
    std::map<int, int> endpoints;
};

// The positions of OK and Cancel in the box of the stop question.
std::pair<int, int> StopQuestionButtons()
{
    // The answering helper takes the position of a button, not its id, so the positions are looked
    // up in the same button set as the question uses. A button that is not shown stays at -1,
    // which the callers check before they use it.
    const ExMessageBoxButtons buttons = ExMessageBoxButtonSet(MB_OKCANCEL | MB_ICONWARNING);
    int ok = -1;
    int cancel = -1;
    for (int i = 0; i < 3; ++i) {
        if (buttons.shown[i] && buttons.result[i] == IDOK)
            ok = i;
        if (buttons.shown[i] && buttons.result[i] == IDCANCEL)
            cancel = i;
    }
    return {ok, cancel};
}

} // namespace

TEST_F(StartupUploadTest, TwentyBatchesStepTheBarAfterTheEighthAndSixteenthThenSetItToTheEnd)
{
    const int ctrl = AddController(QStringLiteral("Lobby"));
    // 19 * 21 + 5 = 404 records: nineteen full batches and a last one of 5, twenty in all. The bar
    // therefore steps twice, after batches 8 and 16, and the short batch is not lost.
    const int events = 19 * kRecordsPerBatch + 5;
    Hold(ctrl, 1, events);
    Progress progress;
    EXPECT_EQ(Run(kStartupEvents, progress), 0);
    EXPECT_EQ(progress.steps.load(), 2);
    EXPECT_EQ(progress.position.load(), 100);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), events);
    EXPECT_EQ(HeldEvents(ctrl), 0u);
    // One controller and one phase give a single status text, however many batches are read.
    EXPECT_EQ(progress.statuses, (std::vector<QString>{Fmt(LangText(1, 0xD0000018, 66), QStringLiteral("Lobby"))}));
}

TEST_F(StartupUploadTest, BothPhasesPauseBetweenEventsAndAlarmsAndOnePhaseDoesNot)
{
    struct Case {
        quint64 tasks;
        int pauses;
        qint64 events, alarms;
    };
    // Two controllers with 3 events and 2 alarms each give 6 and 4 rows. With both tasks each
    // controller has one pause between its phases, 2 in all; with one task there is nothing to
    // pause between.
    const Case cases[] = {
        {kStartupEvents | kStartupAlarms, 2, 6, 4},
        {kStartupAlarms, 0, 0, 4},
        {kStartupEvents, 0, 6, 0},
    };
    const int first = AddController(QStringLiteral("First"));
    const int second = AddController(QStringLiteral("Second"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        Hold(first, 100, 3, 2);
        Hold(second, 200, 3, 2);
        Progress progress;
        int pauses = 0;
        EXPECT_EQ(Run(c.tasks, progress, &pauses), 0);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), c.events);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord")), c.alarms);
        // One text for each controller and phase: both task bits together are 3 and give 2 * 2 =
        // 4, a single bit gives 2.
        EXPECT_EQ(progress.statuses.size(), size_t(c.tasks == 3 ? 4 : 2));
        // Both tables are emptied so that the next case counts only its own rows.
        access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM EventRecord"));
        access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM AlarmRecord"));
    }
}

TEST_F(StartupUploadTest, TheStopEndsThePauseEarly)
{
    std::atomic<int> stop{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = 1;
    });
    const auto start = std::chrono::steady_clock::now();
    // Asks for a full minute while the other thread sets the flag after 20 ms. The 30 second limit
    // below is wide enough for a slow machine and still well short of the full wait.
    WaitUnlessStopped(60000, stop);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(StartupUploadTest, ACutAfterAnyBatchOrAFailingDatabaseLeavesEveryRecordStoredExactlyOnce)
{
    const int cut = AddController(QStringLiteral("Cut"));
    const int steady = AddController(QStringLiteral("Steady"));
    const int events = 2 * kRecordsPerBatch + 8; // three batches

    // The replies before the first batch (opening the controller), from a clean run's log.
    Hold(cut, 1000, events);
    // The clean run measures how many replies the controller gives before its first event read, so
    // the faults below can be aimed at a batch without a fixed number here.
    Progress clean;
    sim.ClearLog();
    ASSERT_EQ(Run(kStartupEvents, clean), 0);
    int before = 0;
    // Counts only the replies of the controller to be cut, up to the first read request in the
    // log.
    for (const auto& e : sim.Log()) {
        if (e.kind == ctrlsim::LogEntry::Kind::Request && e.command == kReadEvents)
            break;
        before += e.kind == ctrlsim::LogEntry::Kind::Reply && e.endpoint == endpoints[cut];
    }
    access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM EventRecord"));

    // A fault is set up before the first run and taken away before the second, which must then
    // complete the work.
    struct Fault {
        std::string what;
        std::function<void()> arrange, undo;
    };
    std::vector<Fault> faults;
    for (int batch = 0; batch < 3; ++batch)
        faults.push_back({"the link is cut at batch " + std::to_string(batch + 1),
                          [&, batch] {
                              // The batch number is captured by value, because the function runs
                              // after the loop variable is gone.
                              sim.Update(endpoints[cut], 1, [&](ctrlsim::SimController& c) {
                                  // Lets the opening replies and those of the earlier batches
                                  // through unharmed; the steady fault then cuts the next reply.
                                  // With 4 opening replies and batch 1, five replies pass and the
                                  // reply to the second read breaks off.
                                  c.plannedFaults.assign(size_t(before + batch), ctrlsim::Faults{});
                                  c.steadyFaults.closeMidReply = true;
                              });
                          },
                          [&] { sim.Update(endpoints[cut], 1, [](ctrlsim::SimController& c) { c.steadyFaults = {}; }); }});
    faults.push_back({"the database fails mid-store",
                      [] {
                          // The controller's cards run from 1000 to 1049, in batches from 1000,
                          // 1021 and 1042. Card 1030 thus fails inside the second batch, after
                          // nine of its records, while the other controller's cards from 2000 on
                          // are outside the range. RAISE(ABORT) undoes only the failing insert, so
                          // earlier rows of an open transaction are left to the upload to handle.
                          access_test::FreshConnection().Excute(QStringLiteral(
                              "CREATE TRIGGER FailMidStore BEFORE INSERT ON EventRecord WHEN NEW.CardLow BETWEEN 1030 AND 1999 "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
                      },
                      [] { access_test::FreshConnection().Excute(QStringLiteral("DROP TRIGGER FailMidStore")); }});

    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        Hold(cut, 1000, events);
        Hold(steady, 2000, 5);
        f.arrange();
        Progress faulty;
        EXPECT_EQ(Run(kStartupEvents, faulty), 1) << "a failure is a warning; the other controller is served";
        // The memory must stay whole even when some batches were read before the fault, since the
        // next run has only the controller to fetch the rest from.
        EXPECT_EQ(HeldEvents(cut), size_t(events)) << "nothing cleared";
        EXPECT_EQ(HeldEvents(steady), 0u);
        f.undo();

        Progress again;
        EXPECT_EQ(Run(kStartupEvents, again), 0);
        const auto stored = StoredCards();
        // 50 cards of the failed controller and the 5 the other one delivered in the first run.
        // The second run reads the kept memory from its start, so a count of 1 for each card shows
        // that records already stored were not added again.
        EXPECT_EQ(stored.size(), size_t(events + 5));
        EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](const auto& s) { return s.second == 1; }));
        EXPECT_EQ(HeldEvents(cut), 0u);
        access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM EventRecord"));
    }
}

// An event that carries no card, PIN or employee number (a door or a state event) is stored by the
// start-up upload with the value the last event with one left, of the same controller and run (0
// before the first; a PIN is never stored, so it leaves 0). The upload page stores it with none.
TEST_F(StartupUploadTest, EventsWithoutAValueCarryTheLastCardOfTheirControllerIntoTheirRow)
{
    const int first = AddController(QStringLiteral("First"));
    const int second = AddController(QStringLiteral("Second"));
    constexpr uint64_t kCard = 0x1200000064; // high word 0x12, low word 100
    constexpr int kCodeDoor = 5;             // type 4
    constexpr int kCodePin = 3;              // type 2
    constexpr int kCodeStateOn = 10;         // type 9
    const auto event = [](uint64_t value, int code, int second) {
        return ctrlsim::DEventBytes(value, 1, code, 0, 1, 5, 8, 0, second);
    };
    const auto hold = [&] {
        // The order matters: a door event before the card, a door and a state event after it, then
        // a PIN, then a door event that must not get the card from before the PIN.
        sim.Update(endpoints[first], 1, [&](ctrlsim::SimController& c) {
            c.events.records = {event(0, kCodeDoor, 1), event(kCard, kStartupCodeCard, 2), event(0, kCodeDoor, 3),
                                event(0, kCodeStateOn, 4), event(0x123456, kCodePin, 5), event(0, kCodeDoor, 6)};
        });
        sim.Update(endpoints[second], 1, [&](ctrlsim::SimController& c) { c.events.records = {event(0, kCodeDoor, 7)}; });
    };
    // EventType, CardLow, CardHigh of the stored rows of a controller, in the order read.
    const auto rows = [](int ctrlId) {
        // Ordered by rowid, which follows the order of insertion, so the rows can be compared with
        // the events one by one.
        CDataBase db = access_test::FreshConnection();
        std::vector<std::array<qint64, 3>> out;
        for (int r = db.Query(QStringLiteral("SELECT EventType, CardLow, CardHigh FROM EventRecord WHERE CtrlID = ? ORDER BY rowid"),
                              {ctrlId});
             r >= 0 && db.HasData(); r = db.MoveNext())
            out.push_back({db.GetField(0).toLongLong(), db.GetField(1).toLongLong(), db.GetField(2).toLongLong()});
        return out;
    };
    using Rows = std::vector<std::array<qint64, 3>>;

    hold();
    Progress progress;
    ASSERT_EQ(Run(kStartupEvents, progress), 0);
    // Rows 3 and 4 take 100 and 0x12 from the card in row 2. The PIN in row 5 is stored as 0 and
    // replaces the card as the last value, so row 6 gets 0 as well.
    EXPECT_EQ(rows(first), (Rows{{4, 0, 0}, {0, 100, 0x12}, {4, 100, 0x12}, {9, 100, 0x12}, {2, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(rows(second), (Rows{{4, 0, 0}})) << "each controller starts from none";

    access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM EventRecord"));
    // The first run cleared both memories, so the same events are put back for the upload that the
    // page uses.
    hold();
    ASSERT_EQ(CAcServer().EventUpload(first, nullptr, nullptr), 0);
    // The same events without carrying over: only the card event itself has a value, and rows 3
    // and 4 hold 0.
    EXPECT_EQ(rows(first), (Rows{{4, 0, 0}, {0, 100, 0x12}, {4, 0, 0}, {9, 0, 0}, {2, 0, 0}, {4, 0, 0}}));
}

TEST_F(StartupUploadTest, TheDialogClosesWithOkWhenThereIsNothingToUpload)
{
    // No controller was added, so there is nothing to read. The text and the button are checked
    // before exec, as the constructor already sets them.
    CAcDlgStartup dialog(kStartupEvents | kStartupAlarms);
    EXPECT_EQ(dialog.StatusText()->text(), LangText(1, 0xD0000018, 67));
    EXPECT_EQ(dialog.CancelButton()->text(), LangText(1, 2, 2));
    // Leaves the dialog open on purpose: it has to end by its own doing, with no button pressed.
    testsupport::ModalAnswer closes("the upload dialog, closing by itself", testsupport::IsWindowOf<CAcDlgStartup>,
                                    testsupport::LeaveOpen);
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Result(), 0);
    EXPECT_EQ(dialog.Bar()->value(), 100);
    EXPECT_TRUE(IsFixedBox(&dialog));
}

// A controller that keeps its read position, behind a link that cuts the reply of the second
// read: the dialog does not just close, it names the controller whose records may be missing.
TEST_F(StartupUploadTest, TheDialogNamesAControllerWhoseRecordsMayBeMissing)
{
    const int endpoint = sim.AddTcpEndpoint();
    access_test::AddSimulated(sim, endpoint, "VN-610");
    // The controller is registered with the port of the link instead of the simulator's, so its
    // traffic passes through the link and can be cut. AddController would connect it directly,
    // hence the steps by hand.
    linktest::LinkCutter link(sim.Port(endpoint));
    ASSERT_NE(link.Port(), 0);
    CControllerData record = access_test::TcpController(QStringLiteral("Keep"), link.Port(), 1, kStartupControllerType, 2);
    ASSERT_EQ(CAcServer().CtrlAdd(record), 0);
    endpoints[record.CtrlID] = endpoint;
    sim.Update(endpoint, 1, [](ctrlsim::SimController& c) { c.keepReadPosition = true; });
    Hold(record.CtrlID, 1, 5 * kRecordsPerBatch);
    // The first batch's reply is some 260 bytes, as is the second's.
    link.ArmReplyCutAfter(400);

    CAcDlgStartup dialog(kStartupEvents);
    // Has to exist before exec, which blocks until the dialog has closed; it answers the message
    // with the button at position 0.
    commtest::BoxAnswer told(0);
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    // Makes sure that the cut really happened: 400 bytes lie past the first batch's reply, at some
    // 260, and before the end of the second, at some 520.
    EXPECT_TRUE(link.Struck());
    EXPECT_EQ(told.Seen(), 1);
    EXPECT_EQ(told.Text(), Fmt(LangText(1, 0xD0000018, 71), QStringLiteral("Keep")));
    EXPECT_EQ(told.Icon(), ExMessageBoxIcon::Error);
    // Fewer than the 105 records held: the loss that the message warns of is real in this run.
    EXPECT_LT(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), 5 * kRecordsPerBatch);
}

TEST_F(StartupUploadTest, CancelAsksAndGoesOnUnlessConfirmed)
{
    const int ctrl = AddController(QStringLiteral("Lobby"));
    Hold(ctrl, 1, 3, 2);
    // The pause between the phases holds the upload until the test lets it go or it is stopped.
    std::atomic<bool> held{false};
    // Both flags are declared before the dialog, so they outlive it and the pause function that
    // refers to them.
    std::atomic<bool> release{false};
    CAcDlgStartup dialog(kStartupEvents | kStartupAlarms, nullptr, [&](int, const std::atomic<int>& stop) {
        held = true;
        while (!release && stop.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // Once the upload is held: Cancel answered with Cancel goes on, then OK stops and closes.
    const std::pair<int, int> buttons = StopQuestionButtons();
    const int ok = buttons.first;
    const int cancel = buttons.second;
    ASSERT_TRUE(ok >= 0 && cancel >= 0);
    int answered = 0;
    QTimer driver;
    // exec blocks the test, so the clicks come from a timer that runs in the dialog's event loop.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!held.load())
            return;
        // Stopped before the first click: the question runs an event loop of its own, in which the
        // timer would fire again and click a second time.
        driver.stop();
        {
            // The block ends the first answerer before the second is made, so each question meets
            // just one.
            commtest::BoxAnswer no(cancel);
            dialog.CancelButton()->click();
            EXPECT_EQ(no.Text(), LangText(1, 0xD0000018, 68));
            answered += no.Seen();
        }
        EXPECT_TRUE(dialog.isVisible());
        commtest::BoxAnswer yes(ok);
        dialog.CancelButton()->click();
        answered += yes.Seen();
    });
    driver.start(10);
    // Never held: let the upload go, and the checks below fail.
    QTimer::singleShot(commtest::kWaitMs * 4, &dialog, [&] { release = true; });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), 3) << "the events were stored before the pause";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord")), 0) << "stopped before the alarms";
}

// The dialog's Cancel asks "Stop uploading the records?": the upload is held before its next read
// while the question is up (the controller hears at most the read in hand). Cancel on the question
// lets it finish; OK stops it, every batch read stored once and the memory kept for the next run.
TEST_F(StartupUploadTest, TheStopQuestionHoldsTheUploadBeforeItsNextRead)
{
    // Built by hand, as the controller must be reached through a link that can hold a call back.
    const int endpoint = sim.AddTcpEndpoint();
    access_test::AddSimulated(sim, endpoint, "VN-610");
    linktest::HeldLink held(sim.Port(endpoint));
    ASSERT_NE(held.link.Port(), 0);
    CControllerData record = access_test::TcpController(QStringLiteral("Held"), held.link.Port(), 1, kStartupControllerType, 2);
    ASSERT_EQ(CAcServer().CtrlAdd(record), 0);
    endpoints[record.CtrlID] = endpoint;
    const int events = 10 * kRecordsPerBatch;
    const std::pair<int, int> buttons = StopQuestionButtons();
    struct Case {
        const char* name;
        int button;
        int result;
    };
    const Case cases[] = {{"Cancel", buttons.second, int(QDialog::Accepted)}, {"OK", buttons.first, int(QDialog::Rejected)}};
    // Counts the event reads that reached the simulated controller, a measure that does not rely
    // on what the dialog reports.
    const auto reads = [&] {
        long n = 0;
        for (const ctrlsim::LogEntry& e : sim.Log())
            n += e.endpoint == endpoint && e.kind == ctrlsim::LogEntry::Kind::Request && e.command == kReadEvents;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.button, 0);
        access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM EventRecord"));
        Hold(record.CtrlID, 1, events);
        // Armed before the dialog exists, so that the upload cannot get past the call before it is
        // held.
        held.HoldNextCall();
        CAcDlgStartup dialog(kStartupEvents);
        commtest::HeldStop<long> seen;
        long atClick = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!held.hold.Struck())
                return;
            driver.stop();
            seen = commtest::AnswerStopWhenHeld<long>(dialog.Worker(), c.button, reads, [&] {
                atClick = reads();
                // Queued before the click, which does not return until the question is answered.
                // The question's own event loop runs it, so the held call goes on only while the
                // question is up and the upload must then stop by itself before the next read.
                QTimer::singleShot(0, [&] { held.hold.Let(); });
                QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            });
        });
        driver.start(10);
        // Never held: let the link go, and the checks below fail.
        QTimer::singleShot(commtest::kWaitMs * 12, &dialog, [&] { held.hold.Let(); });
        EXPECT_EQ(dialog.exec(), c.result);
        // Brings the link back to normal before the next run or case uses it.
        held.link.Restore();
        EXPECT_EQ(seen.text, LangText(1, 0xD0000018, 68));
        EXPECT_TRUE(seen.held) << "the upload went on under the question";
        EXPECT_FALSE(seen.ended) << "the upload ended under the question";
        // The read in hand when the button was clicked may still arrive; a second one would mean
        // that the upload did not wait.
        EXPECT_LE(seen.atGate - atClick, 1) << "reads went while the question was up";
        // The count has not moved between the moment the upload was held and the answer.
        EXPECT_EQ(seen.beforeAnswer, seen.atGate);
        const auto stored = StoredCards();
        EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](const auto& s) { return s.second == 1; }));
        // Cancel on the question lets the upload finish, so all 210 records are stored and the
        // memory is cleared; the checks after this block are for the stopped upload.
        if (c.result == int(QDialog::Accepted)) {
            EXPECT_EQ(stored.size(), size_t(events));
            EXPECT_EQ(HeldEvents(record.CtrlID), 0u);
            continue;
        }
        EXPECT_LT(stored.size(), size_t(events));
        EXPECT_EQ(HeldEvents(record.CtrlID), size_t(events)) << "nothing cleared";
        // A later run reads the kept memory again, completes the 210 cards and only then leaves
        // the controller empty.
        Progress again;
        EXPECT_EQ(Run(kStartupEvents, again), 0);
        EXPECT_EQ(StoredCards().size(), size_t(events));
        EXPECT_EQ(HeldEvents(record.CtrlID), 0u);
    }
}

TEST_F(StartupUploadTest, AnUploadThatCouldNotStartIsReportedAndCancelStillAsksBeforeItCloses)
{
    AddController(QStringLiteral("Lobby"));
    // As on a system out of threads: the worker cannot be made.
    CAcDlgStartup dialog(kStartupEvents, nullptr, WaitUnlessStopped, [](CPaneWorker&, std::function<void()>) { return -1; });
    const std::pair<int, int> buttons = StopQuestionButtons();
    const int ok = buttons.first;
    const int cancel = buttons.second;
    ASSERT_TRUE(ok >= 0 && cancel >= 0);
    commtest::BoxAnswer failure(0);
    QStringList questions;
    bool stayed = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Waits until the message about the failed start has been answered, so the clicks do not
        // fall under that box.
        if (failure.Seen() == 0 || !dialog.isVisible())
            return;
        driver.stop();
        // Cancel answered with Cancel keeps the dialog; with OK it closes.
        for (const int answer : {cancel, ok}) {
            commtest::BoxAnswer question(answer);
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            if (question.Seen())
                questions << question.Text();
            if (answer == cancel)
                stayed = dialog.isVisible();
        }
    });
    driver.start(10);
    // Never answered: end the dialog, and the checks below fail.
    QTimer::singleShot(commtest::kWaitMs * 4, &dialog, [&dialog] { dialog.QDialog::done(-1); });
    // Rejected comes from the confirmed question; the fallback above ends the dialog with -1, so
    // the two cannot be mistaken for each other.
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(failure.Text(), LangText(0, 0, 7));
    // Two questions with the same text: Cancel asks even though no upload is running.
    EXPECT_EQ(questions, QStringList({LangText(1, 0xD0000018, 68), LangText(1, 0xD0000018, 68)}));
    EXPECT_TRUE(stayed) << "Cancel on the question keeps the dialog";
    // The start function returned -1 without running the work, so no record was read.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord")), 0);
}
