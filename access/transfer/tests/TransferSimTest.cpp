// The transfer sites against simulated controllers (two on loopback TCP, one on a pty line):
// uploads store and list exactly the records the controllers held, numbered from 1 on each run;
// the setup download's progress arrives in order; the attendance build uploads through its own
// service. Leaves a picture of the download site's report under the test output folder.
#include "access/service/tests/ServiceTestSupport.h"

#include "TransferTestSupport.h"

#include "access/service/AcServer.h"
#include "attendance/engine/AtServer.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "core/ErrorMessage.h"
#include "core/VersionControl.h"
#include "core/User.h"
#include "access/personnel/frame/DownloadSetupRule.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "tests/support/CutTexts.h"
#include "tests/support/LinkCutter.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetTestSupport.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <set>

using namespace transfer_test;
using namespace record_frame;
using access_test::kTestComIndex;

namespace {

constexpr quint32 kTypeVN610 = 0x10222; // D family, TCP
constexpr quint32 kTypeVB610 = 0x10220; // D family, serial bus
constexpr int kCodeCard = 2;            // a granted card event (type 0)
constexpr int kAlarmInput = 4;          // an alarm of a standard input (type 1)

class TransferSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            const int endpoint = sim.AddTcpEndpoint();
            access_test::AddSimulated(sim, endpoint, "VN-610");
            Add(access_test::TcpController(QStringLiteral("Net %1").arg(i + 1), sim.Port(endpoint), 1, kTypeVN610, 2),
                endpoint);
        }
        const int line = sim.AddPtyEndpoint();
        Pellogen_SetComDevicePath(kTestComIndex, sim.PtyPath(line).c_str());
        access_test::AddSimulated(sim, line, "VB-610");
        Add(access_test::SerialController(QStringLiteral("Bus"), 1, kTypeVB610, 2), line);
    }
    void TearDown() override
    {
        site.Close();
        Pellogen_SetComDevicePath(kTestComIndex, nullptr);
    }

    void Add(CControllerData record, int endpoint)
    {
        ASSERT_EQ(CAcServer().CtrlAdd(record), 0);
        endpoints[record.CtrlName] = endpoint;
        ids[record.CtrlName] = record.CtrlID;
    }
    // Cards first, first + 1, ... one second apart, held by the controller's event memory.
    void HoldCards(const QString& controller, int first, int count)
    {
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < count; ++i)
            records.push_back(ctrlsim::DEventBytes(uint64_t(first + i), 1, kCodeCard, 0, 1, 5, 8, i / 60, i % 60));
        sim.Update(endpoints[controller], 1, [&](ctrlsim::SimController& c) { c.events.records = records; });
    }
    std::vector<qint64> StoredCards()
    {
        CDataBase db = access_test::FreshConnection();
        std::vector<qint64> cards;
        for (int r = db.Query(QStringLiteral("SELECT CardLow FROM EventRecord ORDER BY CtrlID, AriseTime")); r >= 0 && db.HasData();
             r = db.MoveNext())
            cards.push_back(db.GetField(0).toLongLong());
        return cards;
    }
    std::vector<qint64> ShownCards() const
    {
        std::vector<qint64> cards;
        for (const QStringList& row : site.Rows())
            cards.push_back(row[2].toLongLong());
        return cards;
    }
    // A group with a right on the first reader of `controller`, and `holders` card holders with a
    // PIN in it from employee `first` on, in step (no change of theirs waits for a download).
    void GroupWithHolders(const QString& controller, const QString& name, int first, int holders)
    {
        CAcServer server;
        ASSERT_EQ(server.EmployeesInitReader(-1), 0);
        CEmployeesReaderData right;
        CDataBase q = access_test::FreshConnection();
        ASSERT_GE(q.Query(QStringLiteral("SELECT min(r.ReaderID) FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                                         "WHERE d.CtrlID = ?"),
                          {ids[controller]}),
                  0);
        ASSERT_TRUE(q.HasData());
        right.ReaderID = q.GetField(0).toInt();
        q.Close();
        ASSERT_EQ(server.EmployeesAddReader(right), 0);
        CEmployeesData group;
        group.EmployeesName = name;
        group.ChangeMask = GroupChange::Name | GroupChange::Rights;
        ASSERT_EQ(server.EmployeesAdd(group), 0);
        ASSERT_EQ(access_test::FreshConnection().Excute(
                      QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?) "
                                     "INSERT INTO Employee (EmployeeID, EmployeeName, EmployeesID, Password, ModifyFlag) "
                                     "SELECT ? + k, 'Holder ' || (? + k), ?, printf('%06d', 100000 + ? + k), 0 FROM n"),
                      {holders, first, first, group.EmployeesID, first}),
                  0);
    }
    // Controller "Held", slow to answer (so that the members of a group take their time), with
    // every controller in step; its endpoint (-1 when it could not be added).
    int SlowControllerInStep()
    {
        const int endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, "VN-610");
        Add(access_test::TcpController(QStringLiteral("Held"), sim.Port(endpoint), 1, kTypeVN610, 2), endpoint);
        if (CAcServer().SmartDownload(nullptr, nullptr) < 0)
            return -1;
        sim.Update(endpoint, 1, [](ctrlsim::SimController& c) { c.steadyFaults.lateMs = 10; });
        return endpoint;
    }
    // The cards first .. first + count - 1 that the controller of an endpoint holds.
    long CardsHeld(int endpoint, int first, int count)
    {
        const auto cards = sim.Controller(endpoint, 1).cards;
        return long(std::count_if(cards.begin(), cards.end(), [&](const auto& card) {
            return card.first >= uint32_t(first) && card.first < uint32_t(first + count);
        }));
    }
    // The selected controllers' upload, its link held in the call after the click; Stop is pressed
    // there and the link let go once the question is up, answered with `button` once the upload
    // waits at its gate: the controller heard at most the read in hand under the question.
    void UploadStoppedInARead(linktest::HeldLink& held, int endpoint, uint8_t read, int button)
    {
        held.HoldNextCall();
        site.MarkReport();
        site.Command(kCmdRunSelected);
        ASSERT_TRUE(commtest::WaitUntil([&] { return held.hold.Struck(); }, commtest::kWaitMs));
        long atClick = 0;
        const commtest::HeldStop<long> seen = StopWhenHeld<long>(
            button, [&] { return Requests(endpoint, read); }, atClick,
            [&] { QTimer::singleShot(0, [&] { held.hold.Let(); }); });
        ASSERT_TRUE(site.Idle(commtest::kWaitMs));
        held.link.Restore();
        ExpectHeldWithinOne(seen, atClick, "reads");
    }
    // Controller "Held", reached through a link the test holds (`held`); its endpoint (-1 when
    // the link could not be made).
    int AddHeldController(std::unique_ptr<linktest::HeldLink>& held)
    {
        const int endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, "VN-610");
        held = std::make_unique<linktest::HeldLink>(sim.Port(endpoint));
        if (held->link.Port() == 0)
            return -1;
        Add(access_test::TcpController(QStringLiteral("Held"), held->link.Port(), 1, kTypeVN610, 2), endpoint);
        return endpoint;
    }
    // The requests an endpoint heard, of one command (0: of any).
    long Requests(int endpoint, uint8_t command = 0)
    {
        const std::vector<ctrlsim::LogEntry> log = sim.Log();
        return long(std::count_if(log.begin(), log.end(), [&](const ctrlsim::LogEntry& e) {
            return e.endpoint == endpoint && e.kind == ctrlsim::LogEntry::Kind::Request
                   && (command == 0 || e.command == command);
        }));
    }
    // The endpoints that heard a request since the simulator's log was cleared.
    std::set<int> HeardBy()
    {
        std::set<int> heardBy;
        for (const ctrlsim::LogEntry& e : sim.Log())
            if (e.kind == ctrlsim::LogEntry::Kind::Request)
                heardBy.insert(e.endpoint);
        return heardBy;
    }
    // Every controller of the fixture answers `ms` late from now on, as a slow one does.
    void AnswerLate(int ms)
    {
        for (const auto& [name, endpoint] : endpoints)
            sim.Update(endpoint, 1, [ms](ctrlsim::SimController& c) { c.steadyFaults.lateMs = ms; });
    }
    // The operator's Stop on the pane, its question answered with `button` (0 OK, 2 Cancel) once
    // the worker waits at its gate; `state` is read at the click too. `beforeClick` runs first.
    template <class State>
    commtest::HeldStop<State> StopWhenHeld(int button, const std::function<State()>& state, State& atClick,
                                          const std::function<void()>& beforeClick = {})
    {
        return StopWhenHeldOn<State>(*site.pane, button, state, atClick, beforeClick);
    }
    // The same on another site's pane.
    template <class State>
    static commtest::HeldStop<State> StopWhenHeldOn(RecordPaneBase& pane, int button, const std::function<State()>& state,
                                                   State& atClick, const std::function<void()>& beforeClick = {})
    {
        return commtest::AnswerStopWhenHeld<State>(pane.Worker(), button, state, [&] {
            atClick = state();
            if (beforeClick)
                beforeClick();
            EXPECT_TRUE(frame_input::ClickButton(pane.Bar(), pane.StopCommand()));
        });
    }
    // The worker waited at its gate under the question, and `moved` grew after the first look
    // once the question showed by at most the item in hand (the hold is in force before the
    // question shows). The look at the click counts for nothing: a loaded machine, a sanitizer,
    // leaves the worker time for several items between it and the hold.
    template <class State>
    static void ExpectHeldWithinOne(const commtest::HeldStop<State>& seen, State atClick, const char* moved)
    {
        EXPECT_EQ(seen.text, LangText(1, 2, 51));
        EXPECT_TRUE(seen.held) << "the worker went on under the question";
        EXPECT_FALSE(seen.ended) << "the worker ended under the question";
        EXPECT_LE(seen.atGate - seen.atQuestion, 1)
            << moved << " went on while the question was up (" << atClick << " at the click, " << seen.atQuestion
            << " as it showed, " << seen.atGate << " at the gate)";
        EXPECT_EQ(seen.beforeAnswer, seen.atGate);
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (const QStringList& row : site.Rows())
            numbers.push_back(row[0].toInt());
        return numbers;
    }

    commtest::ProgramEnvironment environment;
    ctrlsim::ControllerSim sim;
    std::map<QString, int> endpoints;
    std::map<QString, int> ids;
    TransferSite site;
};

std::vector<int> OneTo(int n)
{
    std::vector<int> numbers;
    for (int i = 1; i <= n; ++i)
        numbers.push_back(i);
    return numbers;
}

std::vector<qint64> Cards(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<qint64> cards;
    for (const auto& [first, count] : runs)
        for (int i = 0; i < count; ++i)
            cards.push_back(first + i);
    return cards;
}

} // namespace

TEST_F(TransferSim, EventUploadsStoreAndListTheHeldRecordsNumberedFromOneOnEachRun)
{
    HoldCards("Net 1", 1000, 3);
    HoldCards("Net 2", 2000, 30); // two batches
    HoldCards("Bus", 3000, 5);
    site.Open(kEventUploadSite);
    EXPECT_EQ(site.Names(), (QStringList{"Net 1", "Net 2", "Bus"}));
    site.Select({"Net 1", "Net 2", "Bus"});
    site.MarkReport();
    site.Command(kCmdRunSelected);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    const auto expected = Cards({{1000, 3}, {2000, 30}, {3000, 5}});
    EXPECT_EQ(ShownCards(), expected);
    EXPECT_EQ(Numbers(), OneTo(38));
    EXPECT_EQ(StoredCards(), expected);
    EXPECT_EQ(site.NewLines().back(), (Line{LangText(1, 0xD0000018, 64), kBlack}));
    for (const auto& [name, endpoint] : endpoints)
        EXPECT_TRUE(sim.Controller(endpoint, 1).events.records.empty()) << name.toStdString();

    // A second run lists only its own records, from 1 again; a controller with none is done.
    HoldCards("Net 2", 4000, 2);
    site.Command(kCmdRunSelected);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    EXPECT_EQ(ShownCards(), Cards({{4000, 2}}));
    EXPECT_EQ(Numbers(), OneTo(2));
    EXPECT_EQ(StoredCards().size(), 40u);
    EXPECT_EQ(site.NewLines().back(), (Line{LangText(1, 0xD0000018, 64), kBlack}));
}

TEST_F(TransferSim, AlarmUploadsShowTheResultOfAnAlarmThatHasOne)
{
    const int year = QDate::currentDate().year() % 100;
    // State byte 1 is a result; any other the controller gives as none.
    sim.Update(endpoints["Net 1"], 1, [&](ctrlsim::SimController& c) {
        c.alarms.records = {ctrlsim::DAlarmBytes(kAlarmInput, 2, 1, year, 1, 2, 3, 4, 5),
                            ctrlsim::DAlarmBytes(kAlarmInput, 3, 2, year, 1, 2, 3, 4, 6)};
    });
    site.Open(kAlarmUploadSite);
    site.Select({"Net 1", "Bus"});
    site.Command(kCmdRunSelected);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    const auto rows = site.Rows();
    ASSERT_EQ(rows.size(), 2u);
    const QString input = LangText(1, 0xD0000019, 11);
    EXPECT_EQ(rows[0].mid(0, 2), (QStringList{"1", input + LangText(1, 0xD0000019, 41)}));
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{"2", input}));
    EXPECT_EQ(rows[0][3], QStringLiteral("Net 1"));
    CDataBase db = access_test::FreshConnection();
    ASSERT_GE(db.Query(QStringLiteral("SELECT COUNT(*), MIN(Ordinal), MAX(Ordinal) FROM AlarmRecord WHERE CtrlID = ?"),
                       {ids["Net 1"]}),
              0);
    EXPECT_EQ(db.GetField(0).toInt(), 2);
    EXPECT_EQ(db.GetField(1).toInt(), 1);
    EXPECT_EQ(db.GetField(2).toInt(), 2);
}

TEST_F(TransferSim, ASetupDownloadReportsItsProgressInOrder)
{
    site.Open(kDownloadSite);
    site.Select({"Net 1", "Bus"});
    site.MarkReport();
    site.Command(kCmdRunSelected);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    const std::vector<Line> lines = site.NewLines();
    const auto text = [](unsigned id, const char* name = "") { return Fmt(LangText(1, 0xD0000017, id), QString::fromUtf8(name)); };
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), (Line{text(1), kBlack}));
    EXPECT_EQ(lines.back(), (Line{text(2), kBlack}));
    // Per controller: its start, any step reports (a full download reports failed steps only),
    // then done, in order.
    size_t at = 1;
    for (const char* name : {"Net 1", "Bus"}) {
        SCOPED_TRACE(name);
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at], (Line{text(4, name), kBlack}));
        for (++at; at < lines.size() && lines[at].colour != kGreen && lines[at].colour != kRed; ++at)
            EXPECT_EQ(lines[at].colour, kUnchanged) << lines[at];
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at], (Line{text(5, name), kGreen}));
        ++at;
    }

    // The incremental download reports its phases in blue between its opening and closing lines.
    site.MarkReport();
    site.Command(kCmdSmartDownload);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    const std::vector<Line> smart = site.NewLines();
    ASSERT_GE(smart.size(), 3u);
    EXPECT_EQ(smart.front(), (Line{LangText(0, 0, 103), kBlack}));
    EXPECT_EQ(smart.back(), (Line{LangText(0, 0, 104), kGreen}));
    EXPECT_GT(std::count_if(smart.begin(), smart.end(), [](const Line& l) { return l.colour == kBlue; }), 0);

    // The report as the operator sees it.
    QDir().mkpath(TestOutputDir());
    const QImage image = site.site->ReportPane()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(TestOutputDir() + QStringLiteral("/transfer_download_report.png")));
    int greenish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            greenish += c.green() > 90 && c.red() < 80 && c.blue() < 80;
        }
    EXPECT_GT(greenish, 20) << "the controllers' done lines show in green";
}

// Download Setup and Download All send a controller's whole load in one call to the service. The
// link to the controller is held inside that load and let go once the Stop question is up: the
// download then waits before its next item, and the controller hears nothing more while the
// question is up. Cancel lets the load finish; OK stops it.
TEST_F(TransferSim, TheDownloadsWaitInsideAControllersLoadWhileTheStopQuestionIsUp)
{
    std::unique_ptr<linktest::HeldLink> link;
    const int endpoint = AddHeldController(link);
    ASSERT_GE(endpoint, 0);
    linktest::HeldLink& held = *link;
    // 300 holders with a PIN in a group with a right on its first reader.
    GroupWithHolders(QStringLiteral("Held"), QStringLiteral("Staff"), 1001, 300);
    site.Open(kDownloadSite);
    site.site->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(site.site.get()));
    const auto setupText = [](unsigned id, const char* name = "") {
        return Fmt(LangText(1, 0xD0000017, id), QString::fromUtf8(name));
    };
    struct Case {
        const char* name;
        unsigned command;
        int button;       // 0 OK, 2 Cancel
        Line last;        // the run's last line
    };
    const Case cases[] = {
        {"Download Setup, Cancel", kCmdRunSelected, 2, {setupText(2), kBlack}},
        {"Download Setup, OK", kCmdRunSelected, 0, {LangText(1, 2, 50), kRed}},
        {"Download All, Cancel", kCmdAllDownload, 2, {LangText(0, 0, 109), kGreen}},
        {"Download All, OK", kCmdAllDownload, 0, {LangText(0, 0, 111), kRed}},
    };
    const auto requests = [&] { return Requests(endpoint); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItem* visible : site.pane->Tree().VisibleItems())
            if (visible->text(0) == QLatin1String("Held"))
                item = visible;
        ASSERT_NE(item, nullptr);
        frame_input::ClickItemLabel(site.pane->Tree(), item);
        held.HoldNextCall();
        site.MarkReport();
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(site.pane->Tree(), item, c.command));
        ASSERT_TRUE(commtest::WaitUntil([&] { return held.hold.Struck(); }, commtest::kWaitMs)) << "the load reached the link";
        const auto state = [&] { return QStringLiteral("%1 requests, %2 lines").arg(requests()).arg(site.NewLines().size()); };
        const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
            site.pane->Worker(), c.button, state, [&] {
                // The link goes on once the question is up.
                QTimer::singleShot(0, [&] { held.hold.Let(); });
                EXPECT_TRUE(frame_input::ClickButton(site.pane->Bar(), site.pane->StopCommand()));
            });
        ASSERT_TRUE(site.Idle(commtest::kWaitMs));
        held.link.Restore();
        EXPECT_EQ(seen.text, LangText(1, 2, 51));
        EXPECT_TRUE(seen.held) << "the load ran on under the question";
        EXPECT_FALSE(seen.ended) << "the download ended under the question";
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "the controller heard more while the question was up";
        const std::vector<Line> lines = site.NewLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
        if (c.command != kCmdRunSelected)
            continue;
        // The controller's own line: done, or failed as stopped.
        ASSERT_GE(lines.size(), 2u);
        const Line& controller = lines.end()[-2];
        if (c.button == 2)
            EXPECT_EQ(controller, (Line{setupText(5, "Held"), kGreen}));
        else
            EXPECT_TRUE(controller.text.startsWith(setupText(6, "Held")) && controller.text.endsWith(HarbixGetErrorMessage(-53, 0))
                        && controller.colour == kRed)
                << controller;
    }
}

// Download Changes sends the members of a group new on a controller in one step of its run. While
// its Stop question is up it waits between two of them: the controller hears at most the request
// in hand. Cancel sends the rest; OK stops the run there.
TEST_F(TransferSim, DownloadChangesWaitsBetweenTheMembersOfANewGroupWhileTheStopQuestionIsUp)
{
    const int endpoint = SlowControllerInStep();
    ASSERT_GE(endpoint, 0) << "every controller in step";
    constexpr int kMembers = 300;
    constexpr long kPressAfter = 30;   // requests of the run before Stop is pressed
    site.Open(kDownloadSite);
    struct Case {
        const char* name;
        int button;   // 0 OK, 2 Cancel
        int first;    // the group's first holder
        Line last;
    };
    const Case cases[] = {
        {"Cancel", 2, 2001, {LangText(0, 0, 104), kGreen}},
        {"OK", 0, 3001, {LangText(0, 0, 106), kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupWithHolders(QStringLiteral("Held"), QStringLiteral("New %1").arg(c.first), c.first, kMembers);
        const auto members = [&] { return CardsHeld(endpoint, c.first, kMembers); };
        const long start = Requests(endpoint);
        site.MarkReport();
        site.Command(kCmdSmartDownload);
        ASSERT_TRUE(commtest::WaitUntil([&] { return Requests(endpoint) - start >= kPressAfter; }, commtest::kWaitMs));
        long atClick = 0;
        const commtest::HeldStop<long> seen =
            StopWhenHeld<long>(c.button, [&] { return Requests(endpoint); }, atClick);
        ASSERT_TRUE(site.Idle(120000));
        ExpectHeldWithinOne(seen, atClick, "members");
        const std::vector<Line> lines = site.NewLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
        if (c.button == 2)
            EXPECT_EQ(members(), kMembers);
        else
            EXPECT_LT(members(), kMembers);
    }
}

// Download Setup in the menu of the record panes that offer it runs the same download of the
// changes: while its Stop question is up it waits between two members of a new group, Cancel sends
// the rest and OK stops the run there.
TEST_F(TransferSim, DownloadSetupOfTheRecordPanesWaitsBetweenTheMembersOfANewGroupWhileTheStopQuestionIsUp)
{
    const int endpoint = SlowControllerInStep();
    ASSERT_GE(endpoint, 0) << "every controller in step";
    // Download Setup is offered in expert mode, with the right; both put back at the end.
    struct Offered {
        Offered() { GetVersionControl()->m_bExpertMode = 1; g_user.SetRight(int(kRightDownload), 1); }
        ~Offered() { GetVersionControl()->m_bExpertMode = expert; g_user.m_strRight = rights; }
        const int expert = GetVersionControl()->m_bExpertMode;
        const QString rights = g_user.m_strRight;
    } offered;
    constexpr int kMembers = 300;
    constexpr long kPressAfter = 30;
    struct Case {
        const char* name;
        int site;
    };
    const Case cases[] = {{"controllers", 8}, {"access groups", 12}, {"employees", 15}};
    int first = 2001;
    for (const Case& c : cases) {
        for (const int button : {2, 0}) {
            SCOPED_TRACE(std::string(c.name) + (button == 0 ? ", OK" : ", Cancel"));
            first += 1000;
            GroupWithHolders(QStringLiteral("Held"), QStringLiteral("New %1").arg(first), first, kMembers);
            RecordSiteFixture<RecordPaneBase, PropertyPageBase> other;
            other.Open(c.site);
            other.ShowInHelpHost();
            const auto members = [&] { return CardsHeld(endpoint, first, kMembers); };
            const long start = Requests(endpoint);
            const int lines = int(other.ReportLines().size());
            ASSERT_TRUE(frame_input::ChooseFromItemMenu(other.pane->Tree(), other.pane->Root()->child(0),
                                                        RecordPaneBase::kCmdDownloadSetup));
            ASSERT_TRUE(commtest::WaitUntil([&] { return Requests(endpoint) - start >= kPressAfter; }, commtest::kWaitMs));
            long atClick = 0;
            const commtest::HeldStop<long> seen =
                StopWhenHeldOn<long>(*other.pane, button, [&] { return Requests(endpoint); }, atClick);
            ASSERT_TRUE(other.Idle());
            ExpectHeldWithinOne(seen, atClick, "members");
            const QStringList shown = other.ReportLines().mid(lines);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.last().section(QStringLiteral("] : "), 1), LangText(0, 0, button == 2 ? 104 : 106));
            if (button == 2)
                EXPECT_EQ(members(), kMembers);
            else
                EXPECT_LT(members(), kMembers);
            other.Close();
        }
    }
}

// Download Changes pushes the anti-passback readers to every controller in one step of its run
// (the request stands until a push went to all). While its Stop question is up it waits between two
// controllers: at most the controller in hand hears it. Cancel lets it finish; OK stops the run.
TEST_F(TransferSim, DownloadChangesWaitsBetweenTheControllersOfItsAntiPassbackPushWhileTheStopQuestionIsUp)
{
    ASSERT_GE(CAcServer().SmartDownload(nullptr, nullptr), 0) << "every controller in step";
    // Controllers slow to answer, so that the push takes its time.
    AnswerLate(40);
    site.Open(kDownloadSite);
    struct Case {
        const char* name;
        int button;   // 0 OK, 2 Cancel
        Line last;
    };
    const Case cases[] = {
        {"Cancel", 2, {LangText(0, 0, 104), kGreen}},
        {"OK", 0, {LangText(0, 0, 106), kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearLog();
        const auto heard = [&] { return int(HeardBy().size()); };
        site.MarkReport();
        site.Command(kCmdSmartDownload);
        ASSERT_TRUE(commtest::WaitUntil([&] { return heard() > 0; }, commtest::kWaitMs));
        int atClick = 0;
        const commtest::HeldStop<int> seen = StopWhenHeld<int>(c.button, heard, atClick);
        ASSERT_TRUE(site.Idle(120000));
        ExpectHeldWithinOne(seen, atClick, "controllers that heard the push");
        const std::vector<Line> lines = site.NewLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
        EXPECT_EQ(heard(), c.button == 2 ? int(endpoints.size()) : seen.atGate);
    }
}

// Download Changes first gives new controllers their full download, one after the other. Stopped
// (OK on its Stop question) in the first one, the run ends there: the controllers after it are not
// tried, no failure is told of them, and their full download stays pending.
TEST_F(TransferSim, DownloadChangesStoppedInAFullDownloadLeavesTheOthersPendingUntried)
{
    AnswerLate(20);
    site.Open(kDownloadSite);
    sim.ClearLog();
    const auto heard = [&] { return HeardBy(); };
    site.MarkReport();
    site.Command(kCmdSmartDownload);
    ASSERT_TRUE(commtest::WaitUntil([&] { return !heard().empty(); }, commtest::kWaitMs));
    const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
        site.pane->Worker(), 0, [&] { return int(heard().size()); },
        [&] { EXPECT_TRUE(frame_input::ClickButton(site.pane->Bar(), site.pane->StopCommand())); });
    ASSERT_TRUE(site.Idle(120000));
    EXPECT_TRUE(seen.held);
    EXPECT_EQ(heard(), std::set<int>{endpoints["Net 1"]});
    const std::vector<Line> lines = site.NewLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{LangText(0, 0, 106), kRed}));
    for (const char* name : {"Net 2", "Bus"}) {
        for (const Line& line : lines)
            EXPECT_FALSE(line.text.contains(QString::fromLatin1(name))) << line;
        CDataBase db = access_test::FreshConnection();
        ASSERT_GE(db.Query(QStringLiteral("SELECT ModifyFlag FROM Controller WHERE CtrlID = ?"), {ids[name]}), 0);
        ASSERT_TRUE(db.HasData());
        EXPECT_EQ(db.GetField(0).toInt(), 2) << name << " still waits for its full download";
    }
}

// An upload reads again, from the oldest record, a memory an earlier upload stored part of and did
// not clear (a cut link ended it); those records are held back, not stored again. While the Stop
// question is up it waits before each read also there: the controller hears at most the read in
// hand. Cancel lets it finish, every record stored once; OK stops it, the memory kept.
TEST_F(TransferSim, AnUploadWaitsBeforeEachReadWhileTheStopQuestionIsUpAlsoOverRecordsStoredBefore)
{
    constexpr uint8_t kReadEvents = 0xD3;
    constexpr int kRecordsPerBatch = 21;
    constexpr int kStoredBatches = 5;
    constexpr int kEvents = 20 * kRecordsPerBatch;
    std::unique_ptr<linktest::HeldLink> link;
    const int endpoint = AddHeldController(link);
    ASSERT_GE(endpoint, 0);
    linktest::HeldLink& held = *link;
    site.Open(kEventUploadSite);
    site.Select({"Held"});
    // The replies of opening the controller, before its first read.
    sim.ClearLog();
    site.Command(kCmdRunSelected);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    long opening = 0;
    for (const ctrlsim::LogEntry& e : sim.Log()) {
        if (e.kind == ctrlsim::LogEntry::Kind::Request && e.command == kReadEvents)
            break;
        opening += e.kind == ctrlsim::LogEntry::Kind::Reply && e.endpoint == endpoint;
    }
    struct Case {
        const char* name;
        int button;   // 0 OK, 2 Cancel
        int first;    // the first card held
    };
    const Case cases[] = {{"Cancel", 2, 10000}, {"OK", 0, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM EventRecord"));
        HoldCards("Held", c.first, kEvents);
        // The link is cut in the reply to the read after the stored batches.
        sim.Update(endpoint, 1, [&](ctrlsim::SimController& controller) {
            controller.plannedFaults.assign(size_t(opening + kStoredBatches), ctrlsim::Faults{});
            controller.steadyFaults.closeMidReply = true;
        });
        site.Command(kCmdRunSelected);
        ASSERT_TRUE(site.Idle(commtest::kWaitMs));
        sim.Update(endpoint, 1, [](ctrlsim::SimController& controller) { controller.steadyFaults = {}; });
        ASSERT_EQ(StoredCards(), Cards({{c.first, kStoredBatches * kRecordsPerBatch}}));

        UploadStoppedInARead(held, endpoint, kReadEvents, c.button);
        const size_t kept = sim.Controller(endpoint, 1).events.records.size();
        if (c.button == 2) {
            EXPECT_EQ(StoredCards(), Cards({{c.first, kEvents}}));
            EXPECT_EQ(ShownCards(), Cards({{c.first + kStoredBatches * kRecordsPerBatch, kEvents - kStoredBatches * kRecordsPerBatch}}));
            EXPECT_EQ(kept, 0u);
        } else {
            EXPECT_EQ(StoredCards(), Cards({{c.first, kStoredBatches * kRecordsPerBatch}}));
            EXPECT_EQ(kept, size_t(kEvents));
            ASSERT_FALSE(site.NewLines().empty());
            EXPECT_EQ(site.NewLines().back(), (Line{LangText(1, 2, 50), kRed}));
        }
    }
}

// The alarm upload shares the upload's reads: while its Stop question is up it waits before each
// read, and the controller hears at most the read in hand. Cancel lets it store every alarm and
// clear the memory; OK stops it, the memory kept.
TEST_F(TransferSim, AnAlarmUploadWaitsBeforeEachReadWhileTheStopQuestionIsUp)
{
    constexpr uint8_t kReadAlarms = 0xD4;
    constexpr int kAlarms = 400;
    const int year = QDate::currentDate().year() % 100;
    std::unique_ptr<linktest::HeldLink> link;
    const int endpoint = AddHeldController(link);
    ASSERT_GE(endpoint, 0);
    linktest::HeldLink& held = *link;
    site.Open(kAlarmUploadSite);
    site.Select({"Held"});
    const auto stored = [&] {
        CDataBase db = access_test::FreshConnection();
        return db.Query(QStringLiteral("SELECT COUNT(*) FROM AlarmRecord WHERE CtrlID = ?"), {ids["Held"]}) >= 0
                   ? db.GetField(0).toInt()
                   : -1;
    };
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        access_test::FreshConnection().Excute(QStringLiteral("DELETE FROM AlarmRecord"));
        sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) {
            c.alarms.records.clear();
            for (int i = 0; i < kAlarms; ++i)
                c.alarms.records.push_back(ctrlsim::DAlarmBytes(kAlarmInput, 2, 1, year, 1, 2, i / 3600, i / 60 % 60, i % 60));
        });
        UploadStoppedInARead(held, endpoint, kReadAlarms, button);
        const size_t kept = sim.Controller(endpoint, 1).alarms.records.size();
        if (button == 2) {
            EXPECT_EQ(stored(), kAlarms);
            EXPECT_EQ(int(site.Rows().size()), kAlarms);
            EXPECT_EQ(kept, 0u);
        } else {
            EXPECT_LT(stored(), kAlarms);
            EXPECT_EQ(kept, size_t(kAlarms));
            ASSERT_FALSE(site.NewLines().empty());
            EXPECT_EQ(site.NewLines().back(), (Line{LangText(1, 2, 50), kRed}));
        }
    }
}

TEST_F(TransferSim, TheAttendanceEventUploadStoresThroughItsOwnService)
{
    HoldCards("Bus", 5000, 4);
    site.Open(kEventUploadSite, std::make_shared<TransferServiceOf<CAtServer>>());
    EXPECT_EQ(site.Names(), (QStringList{"Net 1", "Net 2", "Bus"}));
    site.Select({"Bus"});
    site.Command(kCmdRunSelected);
    ASSERT_TRUE(site.Idle(commtest::kWaitMs));
    EXPECT_EQ(ShownCards(), Cards({{5000, 4}}));
    EXPECT_EQ(StoredCards(), Cards({{5000, 4}}));
    EXPECT_EQ(site.pane->Service().AlarmUpload(nullptr, 1, nullptr, nullptr), ITransferService::kNotOffered);
}

// The upload pages with records uploaded from a controller of long names, as the operator runs
// them (a click on the controller, Upload from its menu): no column title or cell is cut, in
// the access build's event and alarm pages and the attendance build's event page. Renders
// upload-texts-*.png.
TEST_F(TransferSim, TheUploadPagesShowTheUploadedRecordsWhole)
{
    {
        for (int number = 3001; number <= 3030; ++number) {
            CCardData card;
            card.CardNumber = number;
            ASSERT_GE(CAcServer().CardAdd(card), 0);
        }
        CDataBase db = access_test::FreshConnection();
        for (const auto& [sql, value] :
             {std::pair{"UPDATE Controller SET CtrlName = ? WHERE CtrlID = ?", QStringLiteral("Warehouse Block East")},
              std::pair{"UPDATE Door SET DoorName = ? WHERE CtrlID = ?", QStringLiteral("Front Entrance Door")},
              std::pair{"UPDATE Reader SET ReaderName = ? WHERE DoorID IN (SELECT DoorID FROM Door WHERE CtrlID = ?)",
                        QStringLiteral("Front Entrance Reader In")}})
            ASSERT_GE(db.Query(QString::fromLatin1(sql), {value, ids["Net 1"]}), 0) << sql;
        ASSERT_GE(db.Query(QStringLiteral("UPDATE Employee SET EmployeeName = ?"), {QStringLiteral("Annabel Warehouse-Keeper")}), 0);
    }
    const int year = QDate::currentDate().year() % 100;
    struct Case {
        const char* name;
        int site;
        bool attendance;
    };
    const Case cases[] = {{"events", kEventUploadSite, false}, {"alarms", kAlarmUploadSite, false},
                          {"attendance-events", kEventUploadSite, true}};
    int firstCard = 3001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records not stored before (a stored one is not stored again).
        HoldCards("Net 1", firstCard, 3);
        firstCard += 10;
        sim.Update(endpoints["Net 1"], 1, [&](ctrlsim::SimController& controller) {
            controller.alarms.records = {ctrlsim::DAlarmBytes(2, 1, 1, year, 1, 2, 3, 4, 5),
                                         ctrlsim::DAlarmBytes(kAlarmInput, 3, 2, year, 1, 2, 3, 4, 6)};
        });
        if (c.attendance)
            site.Open(c.site, std::make_shared<TransferServiceOf<CAtServer>>());
        else
            site.Open(c.site);
        site.site->resize(1000, 640);
        site.site->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(site.site.get()));
        QTreeWidgetItem* controller = nullptr;
        for (QTreeWidgetItem* item : site.pane->Tree().VisibleItems())
            if (item->text(0) == QLatin1String("Warehouse Block East"))
                controller = item;
        ASSERT_NE(controller, nullptr);
        frame_input::ClickItemLabel(site.pane->Tree(), controller);
        ASSERT_TRUE(site.pane->Tree().IsSelected(controller));
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(site.pane->Tree(), controller, kCmdRunSelected));
        ASSERT_TRUE(site.Idle(commtest::kWaitMs));
        ASSERT_FALSE(site.Rows().empty());
        QApplication::processEvents();
        ASSERT_FALSE(SaveAndGrabPicture(*site.site, (QStringLiteral("upload-texts-") + c.name + ".png").toUtf8().constData()).isNull());
        const QStringList cut = cuttexts::CutTexts(*site.site);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        site.Close();
    }
}
