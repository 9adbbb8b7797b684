// Monitoring simulated controllers end to end: a D-family controller on loopback TCP, an M-family
// one on a pseudo-terminal bus and a third that cannot be reached. Card events, alarms, states,
// a remote opening, a dropped connection and the stop reach the rows, lists, photo, door icon
// grid, report lines and operator log.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/DockPhoto.h"
#include "access/monitor/live/MonitorEngine.h"
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/monitor/map/MapElement.h"
#include "access/service/AcServer.h"
#include "access/service/ServiceCards.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "../../map/tests/MapProbes.h"

#include "MonitorTestSupport.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

using namespace access_test;

namespace {

constexpr quint32 kTypeVN610 = 0x10222; // D family, network
constexpr uint32_t kMissingComIndex = 9;
// A bound, not a pace: the waits end when the effect is seen, and the bound only ends a hang. (A
// try of the writer waits for the database as long as any writer does, and a refusal is seen after
// two of them: well within it.)
constexpr int kWaitMs = std::max(monitor_test::kHangMs, 8000 + 2 * DbLock::WaitMs);

class RecordingSound : public ISoundSink {
public:
    void Play(MonitorSound sound) override { played.push_back(sound); }
    std::vector<MonitorSound> played;
};

struct Line {
    QString text;
    uint32_t colour;
};

// Another connection holding the database's write lock, as a record upload does while it reads
// a controller. It takes the lock once the monitor's writer is between two of its transactions.
class WriteLockHolder {
public:
    WriteLockHolder() : m_db(FreshConnection())
    {
        QElapsedTimer waited;
        waited.start();
        while (!(m_held = m_db.Excute(QStringLiteral("BEGIN IMMEDIATE")) >= 0) && waited.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~WriteLockHolder() { Release(); }
    bool Held() const { return m_held; }
    void Release()
    {
        if (m_held)
            m_db.Excute(QStringLiteral("COMMIT"));
        m_held = false;
    }

private:
    CDataBase m_db;
    bool m_held = false;
};

class MonitorRunnerTest : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        g_user.m_nUserID = 1;
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');

        tcp = sim.AddTcpEndpoint();
        pty = sim.AddPtyEndpoint();
        Pellogen_SetComDevicePath(kTestComIndex, sim.PtyPath(pty).c_str());
        AddSimulated(sim, tcp, "VN-610");
        AddSimulated(sim, pty, "QB-610");

        hall = Store(TcpController(QStringLiteral("Hall"), sim.Port(tcp), 1, kTypeVN610, 2));
        bus = Store(SerialController(QStringLiteral("Bus")));
        // A bus controller on a line that does not exist: it cannot be opened.
        Pellogen_SetComDevicePath(kMissingComIndex, "/dev/korvel-missing-line");
        CControllerData missing = SerialController(QStringLiteral("Gone"));
        missing.CommData1 = int(kMissingComIndex);
        gone = Store(missing);

        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, Photo, ModifyFlag) VALUES (5, 'Ann', 'A-1', ?, 0)"),
             {QStringLiteral("ann.png")});
        Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddNum) VALUES (?, ?, 5, 0, 1)"),
             {CardLowWord(kAnnsCard), CardHighWord(kAnnsCard)});
        QDir(ProgramFolder()).mkpath(QStringLiteral("Photos"));
        QImage photo(40, 50, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        ASSERT_TRUE(photo.save(ProgramFolder() + QStringLiteral("/Photos/ann.png")));

        auto timer = std::make_unique<map_test::ManualBlinkTimer>();
        blink = timer.get();
        grid = std::make_unique<CAcDockCtrlIcon>(std::move(timer));
        engine = std::make_unique<MonitorEngine>(MonitorVariant::List, nullptr);
        engine->StateElements().SetFinder(
            [this](int c, int o, int t) { return grid->FindElement(c, o, t); });
        engine->SetLists(&events, &alarms);
        engine->SetPhoto(&photoPane);
        engine->SetSound(&sound);
        engine->SetReport([this](const QString& text, uint32_t colour) { lines.push_back({text, colour}); });
        for (int id : {hall, bus})
            ASSERT_TRUE(grid->AddController(Device(id)));
    }
    void TearDown() override
    {
        engine.reset();
        grid.reset();
        Pellogen_SetComDevicePath(kTestComIndex, nullptr);
        Pellogen_SetComDevicePath(kMissingComIndex, nullptr);
        g_user.m_nUserID = 0;
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');
        ServiceDatabase::TearDown();
    }

    int Store(CControllerData c)
    {
        EXPECT_EQ(server.CtrlAdd(c), 0);
        return c.CtrlID;
    }
    CMonitorDevice Device(int ctrlId) { return monitor_test::MonitorDeviceOf(server, ctrlId); }
    // Serves events until done holds or the bound passes.
    static bool WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > kWaitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    bool HasLine(const QString& part, uint32_t colour) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.colour == colour && l.text.contains(part); });
    }
    int CountLines(const QString& part, uint32_t colour) const
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const Line& l) { return l.colour == colour && l.text.contains(part); }));
    }
    // Hall, Bus and Gone, and the controllers of `more`.
    void StartAll(const std::vector<int>& more = {})
    {
        std::vector<MonitorTarget> targets;
        for (int id : {hall, bus, gone})
            targets.push_back({id, {}});
        for (int id : more)
            targets.push_back({id, {}});
        ASSERT_TRUE(engine->Start(targets));
        ASSERT_TRUE(WaitFor([&] { return HasLine(LangText(1, 0xD000001A, 12), kColourGreen); }));
        // Both report their doors once they are watched: the pushing controller its state, the
        // polled one that it is on line.
        ASSERT_TRUE(WaitFor([&] {
            return Element(hall, 0, kElemDoor)->BaseState() == 1 && Element(bus, 0, kElemDoor)->BaseState() == 1;
        }));
    }
    CMapElement2* Element(int ctrl, int ordinal, int type) const { return grid->FindElement(ctrl, ordinal, type); }
    // A second network controller that asks for its doors to be opened, straight on the simulator,
    // with its row in the door icon grid; monitored when given to StartAll.
    void AddGate()
    {
        gateEndpoint = sim.AddTcpEndpoint();
        AddSimulated(sim, gateEndpoint, "VN-610");
        gate = Store(TcpController(QStringLiteral("Gate"), sim.Port(gateEndpoint), 1, kTypeVN610, 2));
        ASSERT_TRUE(grid->AddController(Device(gate)));
    }
    int Openings(int endpoint) const { return sim.Controller(endpoint, 1).doors[0].openCount; }
    // The door opening box asking for a door of the controller named, shown.
    bool BoxAsksFor(const QString& controller) const
    {
        CAcDlgRemoteOpen* box = engine->RemoteDialog();
        return box && box->isVisible() && box->MessageText().contains(controller + u'-');
    }
    // A card at reader 1 of the endpoint's controller, and its row in the event list.
    void CardAt(int endpoint)
    {
        const int rows = events.Model().Count();
        sim.PresentCardAt(endpoint, 1, 1, quint64(kAnnsCard), 2);
        ASSERT_TRUE(WaitFor([&] { return events.Model().Count() > rows; }));
        QCoreApplication::processEvents(); // the request follows its row
    }
    // OK clicked on the box once the door has been shown for the guard's time.
    void ClickOk(std::atomic<uint32_t>& ticks)
    {
        ticks += CAcDlgRemoteOpen::kSeenMs;
        monitor_test::Click(monitor_test::ButtonOf(engine->RemoteDialog(), LangText(1, 2, 1)));
    }

    static constexpr qint64 kAnnsCard = 0x12004711;
    CAcServer server;
    ctrlsim::ControllerSim sim;
    int tcp = -1, pty = -1;
    int hall = -1, bus = -1, gone = -1;
    int gateEndpoint = -1, gate = -1;
    map_test::ManualBlinkTimer* blink = nullptr;
    std::unique_ptr<CAcDockCtrlIcon> grid;
    CAcDockEventList events;
    CAcDockAlarmList alarms;
    CDockPhoto photoPane;
    RecordingSound sound;
    std::vector<Line> lines;
    std::unique_ptr<MonitorEngine> engine;
};

} // namespace

TEST_F(MonitorRunnerTest, CardsAlarmsAndStatesReachRowsListsPhotoAndTheDoorIconGrid)
{
    StartAll();
    EXPECT_TRUE(HasLine(QStringLiteral("Gone-"), kColourRed)) << "the unreachable controller is skipped";
    EXPECT_EQ(engine->Monitored().size(), 2u);

    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2); // granted
    sim.PresentCardAt(pty, 1, 1, 999, 1);                // refused, no owner
    ASSERT_TRUE(WaitFor([&] { return events.Model().Count() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return engine->RowsWritten() == 2; })) << "the writer stores the rows";
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM EventRecordRT WHERE CtrlID = ?"), {hall}), 5);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT WHERE CtrlID = ? AND EmployeeID IS NULL"), {bus}), 1);

    LiveRecordModel& list = events.Model();
    const int annRow = list.Text(0, EventColumn::kController) == QStringLiteral("Hall") ? 0 : 1;
    EXPECT_EQ(list.Text(annRow, EventColumn::kName), QStringLiteral("Ann"));
    EXPECT_EQ(list.Text(annRow, EventColumn::kEmployee), QStringLiteral("5"));
    EXPECT_EQ(list.Background(annRow), GrantedRowColour());
    EXPECT_EQ(list.Background(1 - annRow), RefusedRowColour());
    EXPECT_EQ(list.Text(1 - annRow, EventColumn::kEmployee), QStringLiteral("-1"));

    // The photo pane shows the newest event's owner: show Ann's row as a click does.
    events.SetPhotoPane(&photoPane);
    events.OnRowClicked(annRow);
    ASSERT_FALSE(photoPane.Lines().isEmpty());
    EXPECT_TRUE(photoPane.Lines()[0].endsWith(QStringLiteral("Ann")));
    EXPECT_FALSE(photoPane.Photo().isNull());

    // Reader states flash 2 (granted) and 3 (refused), then rest in 1.
    EXPECT_EQ(Element(hall, 0, kElemReader)->BaseState(), 2);
    EXPECT_EQ(Element(bus, 0, kElemReader)->BaseState(), 3);
    blink->Fire(11);
    EXPECT_EQ(Element(hall, 0, kElemReader)->BaseState(), 1);
    EXPECT_EQ(Element(bus, 0, kElemReader)->BaseState(), 1);

    // An input alarm of the bus controller flashes 5 and rests in 1; its row is stored.
    sim.AlarmAt(pty, 1, 1, 4);
    ASSERT_TRUE(WaitFor([&] { return alarms.Model().Count() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return engine->RowsWritten() == 3; }));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecordRT WHERE CtrlID = ? AND AlarmType = 1 AND Ordinal = 0"), {bus}), 1);
    CMapElement2* input = Element(bus, 0, kElemAlarmInput);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->BaseState(), 5);
    blink->Fire(11);
    EXPECT_EQ(input->BaseState(), 1);
    EXPECT_FALSE(sound.played.empty());

    // A state change opens door 1 of the network controller.
    sim.ChangeState(tcp, 1, {0x02});
    ASSERT_TRUE(WaitFor([&] { return Element(hall, 0, kElemDoor)->BaseState() == 2; }));

    // Stop: the thread ends, the elements go offline, the operator log has both lines; the
    // controllers' monitors ending with it is no failure of theirs.
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
    EXPECT_EQ(Element(hall, 0, kElemDoor)->BaseState(), 0);
    EXPECT_TRUE(HasLine(LangText(1, 0xD000001A, 14), kColourBlack));
    EXPECT_FALSE(HasLine(QStringLiteral("Hall - "), kColourRed));
    EXPECT_FALSE(HasLine(QStringLiteral("Bus - "), kColourRed));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent = ?"), {LangText(0, 3, 65)}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent = ?"), {LangText(0, 3, 66)}), 1);
}

TEST_F(MonitorRunnerTest, ARemoteOpeningConfirmedOpensTheDoorOnceAndIsLogged)
{
    g_user.SetRight(22, 1);
    std::atomic<uint32_t> ticks{1000};
    engine->SetTickClock([&ticks] { return ticks.load(); });
    StartAll();
    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2); // the network controller asks for every event
    ASSERT_TRUE(WaitFor([&] { return engine->RemoteDialog() != nullptr; }));
    EXPECT_TRUE(engine->RemoteDialog()->MessageText().contains(QStringLiteral("Hall-")));
    engine->RemoteDialog()->accept();
    ASSERT_TRUE(WaitFor([&] { return sim.Controller(tcp, 1).doors[0].openCount == 1; }));
    ASSERT_TRUE(WaitFor([&] {
        return Int(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent LIKE ?"),
                   {LangText(0, 3, 67).section(u'%', 0, 0) + u'%'}) == 1;
    }));

    // A confirmation that runs out opens nothing.
    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
    ASSERT_TRUE(WaitFor([&] { return engine->RemoteDialog() != nullptr; }));
    engine->RemoteDialog()->reject();
    // A request for a controller that is not monitored gets a red line and is dropped.
    engine->Pending().Set({gone, 0, QStringLiteral("Gone-1"), ticks + 5000});
    ASSERT_TRUE(WaitFor([&] { return HasLine(QStringLiteral("Gone-1"), kColourRed); }));
    EXPECT_FALSE(engine->Pending().Pending());
    EXPECT_EQ(sim.Controller(tcp, 1).doors[0].openCount, 1);
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
}

// Hall's door opening is under way, its exchange held on the link, and Gate's opening was confirmed
// after it, when the operator asks to stop: the question shows once Hall's door has opened, and
// Gate's waits for the answer. Cancel lets it go out; OK stops without it, and says so.
TEST_F(MonitorRunnerTest, TheStopQuestionShowsOnceTheOpeningUnderWayWentOutAndHoldsTheNextUntilItIsAnswered)
{
    g_user.SetRight(22, 1);
    monitor_test::HeldRoute route(sim.Port(tcp));
    ASSERT_EQ(monitor_test::StoreTcpPort(hall, route.Port()), 0);
    AddGate();
    std::atomic<uint32_t> ticks{1000};
    engine->SetTickClock([&ticks] { return ticks.load(); });
    StartAll({gate});
    ASSERT_EQ(engine->Monitored().size(), 3u);
    const QString notOpened = LangText(1, 0xD000001A, 25).section(u'%', 0, 0);

    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "OK" : "Cancel");
        const int hallBefore = Openings(tcp), gateBefore = Openings(gateEndpoint);
        CardAt(tcp);
        ASSERT_TRUE(WaitFor([&] { return BoxAsksFor(QStringLiteral("Hall")); }));
        CardAt(gateEndpoint); // waits for the answer to Hall
        route.HoldNext();
        ClickOk(ticks);
        // The thread has taken Hall's opening; its exchange cannot end while the route holds it.
        ASSERT_TRUE(WaitFor([&] { return route.Held() && !engine->Pending().Pending(); }));
        ASSERT_TRUE(WaitFor([&] { return BoxAsksFor(QStringLiteral("Gate")); }));
        ClickOk(ticks);
        ASSERT_TRUE(engine->Pending().Pending()) << "Gate's opening waits behind Hall's";

        // The route lets go once the question waits for Hall's opening to go out.
        QTimer::singleShot(0, [&route] { route.LetGo(); });
        int asked = 0;
        engine->AskStop(
            [&] {
                ++asked;
                EXPECT_EQ(Openings(tcp), hallBefore + 1) << "the opening under way went out before the question";
                route.LetGo();
                EXPECT_TRUE(WaitFor([&] { return engine->HeldAtGate(); }));
                EXPECT_EQ(Openings(gateEndpoint), gateBefore) << "no door opens while the question is up";
                EXPECT_TRUE(engine->Pending().Pending());
                return stop;
            },
            [&](bool answer) {
                if (answer)
                    engine->Stop();
            });
        EXPECT_EQ(asked, 1);
        if (!stop) {
            ASSERT_TRUE(WaitFor([&] { return Openings(gateEndpoint) == gateBefore + 1; })) << "Cancel lets it go out";
            EXPECT_TRUE(engine->Running());
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
        EXPECT_EQ(Openings(gateEndpoint), gateBefore) << "the opening went with the monitoring";
        EXPECT_EQ(CountLines(notOpened + QStringLiteral("Gate-"), kColourRed), 1);
        EXPECT_EQ(Openings(tcp), hallBefore + 1);
    }
}

// Hall's box is paused and Gate asks meanwhile; the pause is answered with Cancel later on the test
// clock. Gate's request shows with what is left of its countdown, or, run out, gives its late line
// and opens nothing.
TEST_F(MonitorRunnerTest, ARequestThatWaitedBehindAPausedBoxKeepsItsCountdownOrIsDroppedOnceItRanOut)
{
    g_user.SetRight(22, 1);
    AddGate();
    std::atomic<uint32_t> ticks{1000};
    engine->SetTickClock([&ticks] { return ticks.load(); });
    StartAll({gate});
    const QString late = LangText(1, 0xD000001A, 22).section(u'%', 0, 0) + QStringLiteral("Gate-");
    struct Case {
        uint32_t answeredAfterMs;
        int secondsLeft; // -1: dropped
    };
    const Case cases[] = {{6000, 4}, {80000, -1}, {9999, 0}, {10000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answeredAfterMs);
        const int gateBefore = Openings(gateEndpoint), lateBefore = CountLines(late, kColourRed);
        CardAt(tcp);
        ASSERT_TRUE(WaitFor([&] { return BoxAsksFor(QStringLiteral("Hall")); }));
        auto* pause = engine->RemoteDialog()->findChild<QCheckBox*>();
        monitor_test::Click(pause);
        ASSERT_TRUE(pause->isChecked());
        CardAt(gateEndpoint);
        ASSERT_TRUE(BoxAsksFor(QStringLiteral("Hall"))) << "Gate waits for the answer to Hall";
        ticks += c.answeredAfterMs;
        engine->RemoteDialog()->OnTimer();
        ASSERT_TRUE(BoxAsksFor(QStringLiteral("Hall"))) << "paused";
        monitor_test::Click(monitor_test::ButtonOf(engine->RemoteDialog(), LangText(1, 2, 2)));
        if (c.secondsLeft < 0) {
            ASSERT_TRUE(WaitFor([&] { return CountLines(late, kColourRed) == lateBefore + 1; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(engine->RemoteDialog(), nullptr) << "nothing asks for it";
            EXPECT_EQ(Openings(gateEndpoint), gateBefore);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return BoxAsksFor(QStringLiteral("Gate")); }));
        EXPECT_EQ(engine->RemoteDialog()->Countdown().RemainingSeconds(), c.secondsLeft);
        EXPECT_EQ(engine->RemoteDialog()->CountdownText().toStdString(),
                  Fmt(LangText(1, 0xD0000026, 2), c.secondsLeft).toStdString());
        EXPECT_FALSE(engine->RemoteDialog()->Countdown().Paused());
        ClickOk(ticks);
        if (c.answeredAfterMs + CAcDlgRemoteOpen::kSeenMs < uint32_t(RemoteOpenCountdown::kStartMs)) {
            ASSERT_TRUE(WaitFor([&] { return Openings(gateEndpoint) == gateBefore + 1; }));
        } else {
            // OK came after what was left had run out: its late line, and the door stays shut.
            ASSERT_TRUE(WaitFor([&] { return CountLines(late, kColourRed) == lateBefore + 1; }));
            EXPECT_EQ(Openings(gateEndpoint), gateBefore);
        }
    }
    EXPECT_EQ(CountLines(late, kColourRed), 3);
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
}

TEST_F(MonitorRunnerTest, AnOpeningConfirmedAfterTheCountdownRanOutGivesOneLateLineAndOpensNothing)
{
    g_user.SetRight(22, 1);
    std::atomic<uint32_t> ticks{1000};
    engine->SetTickClock([&ticks] { return ticks.load(); });
    StartAll();
    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
    ASSERT_TRUE(WaitFor([&] { return engine->RemoteDialog() != nullptr; }));
    // OK pressed after the ten seconds, before the dialog's timer step has closed it.
    ticks += RemoteOpenCountdown::kStartMs + 400;
    engine->RemoteDialog()->accept();
    const QString late = LangText(1, 0xD000001A, 22).section(u'%', 0, 0);
    ASSERT_TRUE(WaitFor([&] { return HasLine(late + QStringLiteral("Hall-"), kColourRed); }));
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
    EXPECT_EQ(CountLines(late, kColourRed), 1);
    EXPECT_EQ(sim.Controller(tcp, 1).doors[0].openCount, 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent LIKE ?"),
                  {LangText(0, 3, 67).section(u'%', 0, 0) + u'%'}),
              0) << "no opening logged";
}

TEST_F(MonitorRunnerTest, RowsShownWhileAnUploadHoldsTheDatabaseTenSecondsAreStoredOnceAfterwards)
{
    constexpr int kHoldMs = 10000;
    StartAll();
    ASSERT_TRUE(WaitFor([&] { return engine->RowsKept() == 0; }));
    WriteLockHolder upload;
    ASSERT_TRUE(upload.Held());
    QElapsedTimer held;
    held.start();
    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
    sim.PresentCardAt(pty, 1, 1, 999, 1);
    sim.AlarmAt(pty, 1, 1, 4);
    ASSERT_TRUE(WaitFor([&] { return events.Model().Count() == 2 && alarms.Model().Count() == 1; }));
    // The hold lasts its ten seconds; the writer keeps trying meanwhile.
    while (held.elapsed() < kHoldMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(engine->RowsWritten(), 0) << "the writer waits its turn meanwhile";
    upload.Release();

    ASSERT_TRUE(WaitFor([&] { return engine->RowsWritten() == 3; }));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AlarmRecordRT")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM EventRecordRT WHERE CtrlID = ?"), {hall}), 5);
    EXPECT_EQ(CountLines(LangText(1, 0xD000001A, 23).section(u'%', 1).mid(1), kColourRed), 0)
        << "ten seconds are within what an upload may take";
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")), 2) << "each row once";
}

TEST_F(MonitorRunnerTest, ADatabaseThatKeepsRefusingGivesOneRedLineWithTheCountAndKeepsTheRowsWhileMonitoring)
{
    LiveStoreTimings timings;
    timings.retryMs = 20;
    timings.reportAfterMs = 300;
    timings.closeMs = 300;
    engine->SetStoreTimings(timings);
    StartAll();
    ASSERT_TRUE(WaitFor([&] { return engine->RowsKept() == 0; }));
    const auto kept = [](int rows) { return Fmt(LangText(1, 0xD000001A, 23), rows); };
    const QString keptAny = LangText(1, 0xD000001A, 23).section(u'%', 1).mid(1); // the words after the count

    auto upload = std::make_unique<WriteLockHolder>();
    ASSERT_TRUE(upload->Held());
    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
    ASSERT_TRUE(WaitFor([&] { return HasLine(kept(1), kColourRed); }));
    sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
    sim.PresentCardAt(pty, 1, 1, 999, 1);
    ASSERT_TRUE(WaitFor([&] { return engine->RowsKept() == 3; })) << "rows shown later join the rows kept";
    EXPECT_EQ(CountLines(keptAny, kColourRed), 1) << "said once, not at every try";
    EXPECT_EQ(engine->RowsWritten(), 0);

    // The database is free again while monitoring runs: every row kept goes in, once.
    upload.reset();
    ASSERT_TRUE(WaitFor([&] { return engine->RowsWritten() == 3; }));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")), 3);

    // Held again when monitoring stops: the rows left are named in a red line.
    upload = std::make_unique<WriteLockHolder>();
    sim.PresentCardAt(pty, 1, 1, 999, 1);
    ASSERT_TRUE(WaitFor([&] { return engine->RowsKept() == 1; }));
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
    EXPECT_TRUE(HasLine(Fmt(LangText(1, 0xD000001A, 24), 1), kColourRed));
    upload.reset();
    EXPECT_EQ(engine->RowsWritten(), 3);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")), 3);
}

TEST_F(MonitorRunnerTest, ADroppedPushConnectionGivesOneRedLineAndOfflineStatesThenGreenAndItsStatesOnRecovery)
{
    StartAll();
    // The controller restarts and takes no connection for a while.
    sim.SetAcceptMode(tcp, ctrlsim::AcceptMode::Refuse);
    sim.DropConnections(tcp);
    ASSERT_TRUE(WaitFor([&] { return Element(hall, 0, kElemDoor)->BaseState() == 0; }));
    ASSERT_TRUE(WaitFor([&] { return CountLines(QStringLiteral("Hall - "), kColourRed) == 1; }));
    sim.SetAcceptMode(tcp, ctrlsim::AcceptMode::Accept);
    // Back, it pushes nothing of its own: the monitor asks for its state, which brings the green
    // line and the door's state.
    ASSERT_TRUE(WaitFor([&] { return HasLine(QStringLiteral("Hall - "), kColourGreen); }));
    EXPECT_EQ(CountLines(QStringLiteral("Hall - "), kColourRed), 1) << "one red line per outage";
    EXPECT_EQ(Element(hall, 0, kElemDoor)->BaseState(), 1);
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
}

// A card the push controller hands out as the stop is asked. Before the farewell (the card waits
// in the link until the farewell has gone out) it is received ahead of the farewell's answer;
// after it, the controller keeps it and pushes it at the next start. Either way it is stored once.
TEST_F(MonitorRunnerTest, ACardPushedAsTheStopIsAskedIsStoredOnceThenOrAtTheNextStart)
{
    linktest::LinkCutter route(sim.Port(tcp));
    ASSERT_EQ(monitor_test::StoreTcpPort(hall, route.Port()), 0);
    const auto farewells = [&] {
        int n = 0;
        for (const ctrlsim::LogEntry& e : sim.Log())
            n += e.endpoint == tcp && e.kind == ctrlsim::LogEntry::Kind::Request && e.command == 0xD9;
        return n;
    };
    const auto stored = [&] { return Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT WHERE CtrlID = ?"), {hall}); };
    for (const bool beforeFarewell : {true, false}) {
        SCOPED_TRACE(beforeFarewell ? "handed out before the farewell" : "taken after the farewell");
        const qint64 before = stored();
        StartAll();
        const int farewellsBefore = farewells();
        if (beforeFarewell) {
            route.HoldReplies(0);
            sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
            ASSERT_TRUE(WaitFor([&] { return sim.Controller(tcp, 1).live.events.empty() && route.HeldReplyBytes() > 0; }));
            engine->Stop();
            ASSERT_TRUE(WaitFor([&] { return farewells() > farewellsBefore; }));
            route.ReleaseReplies();
        } else {
            engine->Stop();
            ASSERT_TRUE(WaitFor([&] { return farewells() > farewellsBefore; }));
            sim.PresentCardAt(tcp, 1, 1, quint64(kAnnsCard), 2);
        }
        ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
        if (!beforeFarewell) {
            StartAll();
            ASSERT_TRUE(WaitFor([&] { return stored() == before + 1; })) << "pushed at the next start";
            engine->Stop();
            ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
        }
        ASSERT_TRUE(WaitFor([&] { return stored() == before + 1; }));
        EXPECT_EQ(stored(), before + 1) << "once";
    }
}

// Records of a reply broken off in the middle (a poll reply cut by the controller, a pushed frame
// cut by the link) are missing from the live lists: a red line says so, and the next upload stores
// them. Records pushed on connections the monitor had closed before their slow acknowledgement
// came stay in the controller and come on the next connection. Each card ends in the live table at
// most once and in the uploaded table once.
TEST_F(MonitorRunnerTest, RecordsOfACutReplyOrOfAClosedConnectionEndInTheTablesOnce)
{
    // Later than the monitor waits for the acknowledgement of its push request.
    constexpr int kSlowAckMs = 3000;
    linktest::LinkCutter route(sim.Port(tcp));
    ASSERT_EQ(monitor_test::StoreTcpPort(hall, route.Port()), 0);
    // Nothing but the records goes over the push connection while the link holds it.
    sim.Update(tcp, 1, [](ctrlsim::SimController& c) { c.live.keepAliveMs = 0; });
    const int deskEndpoint = sim.AddTcpEndpoint();
    AddSimulated(sim, deskEndpoint, "QN-610");
    const int desk = Store(TcpController(QStringLiteral("Desk"), sim.Port(deskEndpoint), 1, monitor_test::kTypeQN610, 2));
    ASSERT_TRUE(grid->AddController(Device(desk)));
    StartAll({desk});
    ASSERT_TRUE(WaitFor([&] { return Element(desk, 0, kElemDoor)->BaseState() == 1; }));
    const QString cutLine = LangText(1, 0xD000001A, 32);
    const auto live = [this](uint32_t card) {
        return Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT WHERE CardLow = ?"), {card});
    };
    const auto pushRequests = [&] {
        int n = 0;
        for (const ctrlsim::LogEntry& e : sim.Log())
            n += e.endpoint == tcp && e.kind == ctrlsim::LogEntry::Kind::Request && e.command == 0xA2;
        return n;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> cards;
        bool shownLive;
        std::function<void(const std::vector<uint32_t>&)> fault;
    };
    const Case cases[] = {
        {"a poll reply cut in its first record", {7001}, false,
         [&](const std::vector<uint32_t>& cards) {
             // The card is taken and its poll's reply broken off, at one poll.
             sim.Update(deskEndpoint, 1, [&](ctrlsim::SimController& c) {
                 c.plannedFaults = {ctrlsim::Faults{.closeMidReply = true}};
                 ctrlsim::TakeEvent(c, ctrlsim::CardEventNow(c, 1, cards[0], 2));
             });
             ASSERT_TRUE(WaitFor([&] { return CountLines(QStringLiteral("Desk - ") + cutLine, kColourRed) == 1; }));
         }},
        {"a pushed frame cut in its first record", {7002}, false,
         [&](const std::vector<uint32_t>& cards) {
             route.HoldReplies(0);
             sim.PresentCardAt(tcp, 1, 1, cards[0], 2);
             // The whole frame waits in the link: one record with its flag and the end marker.
             ASSERT_TRUE(WaitFor([&] { return route.HeldReplyBytes() > 26; }));
             route.ReleaseThenDrop(route.HeldReplyBytes() / 2);
             ASSERT_TRUE(WaitFor([&] { return CountLines(QStringLiteral("Hall - ") + cutLine, kColourRed) == 1; }));
         }},
        {"pushed on connections closed before their slow acknowledgement", {7003, 7004}, true,
         [&](const std::vector<uint32_t>& cards) {
             // The controller restarts slow: each push request is acknowledged after the monitor
             // gave up on it and closed its connection.
             sim.Update(tcp, 1, [](ctrlsim::SimController& c) {
                 c.steadyFaults.lateMs = kSlowAckMs;
                 c.live.keepAliveMs = 1000;
             });
             sim.DropConnections(tcp);
             const int asked = pushRequests();
             ASSERT_TRUE(WaitFor([&] { return pushRequests() > asked; }));
             for (const uint32_t card : cards)
                 sim.PresentCardAt(tcp, 1, 1, card, 2);
             const int askedSince = pushRequests();
             ASSERT_TRUE(WaitFor([&] { return pushRequests() >= askedSince + 2; })) << "closed twice meanwhile";
             sim.Update(tcp, 1, [](ctrlsim::SimController& c) { c.steadyFaults.lateMs = 0; });
             ASSERT_TRUE(WaitFor([&] { return live(cards[0]) == 1 && live(cards[1]) == 1; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault(c.cards);
        route.ReleaseReplies();
        for (const uint32_t card : c.cards)
            EXPECT_EQ(live(card), c.shownLive ? 1 : 0) << card;
    }
    engine->Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }));
    for (int ctrl : {desk, hall})
        ASSERT_GE(server.EventUpload(ctrl, nullptr, nullptr), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const uint32_t card : c.cards) {
            EXPECT_EQ(live(card), c.shownLive ? 1 : 0) << card;
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE CardLow = ?"), {card}), 1) << card;
        }
    }
}
