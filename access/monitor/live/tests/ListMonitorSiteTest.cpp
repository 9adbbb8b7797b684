// The list-monitor site as the program opens it: the controller tree with its check boxes, the
// start refused with the root unchecked, monitoring the checked controllers into the door icon
// grid and the event list, a stop that the operator cancels, and the tree refreshed and its checks
// changed while monitoring runs. Renders build/test-output/list_monitor.png.
#include "core/PropertiesManager.h"
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/shell/AcSites.h"
#include "communication/tests/CommTestSupport.h"
#include "DoorCommandsAtStop.h"
#include "MonitorTestSupport.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "tests/support/HelpTopicHost.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/PopupMenuChoice.h"
#include "tests/support/TreeClickPlaces.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QChildEvent>
#include <QPointer>

namespace {

constexpr int kListMonitorSite = 33;
constexpr unsigned kMonitorPane = 5;

// The list-monitor site, whose answer to its panes' -450 the test sets and counts.
class ListMonitorSite : public CAcSite {
public:
    ListMonitorSite() : CAcSite(*AcSiteSpecOf(kListMonitorSite)) {}
    int OnPaneSelChanging() override
    {
        ++asked;
        return veto;
    }
    int veto = 0;
    int asked = 0;
};

class ListMonitorSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiProfile(&profile);
        ASSERT_TRUE(profileDir.isValid());
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
        CAcServer server;
        for (const char* name : {"North", "South"}) {
            endpoint = sim.AddTcpEndpoint(); // South's is the last
            access_test::AddSimulated(sim, endpoint, "QN-610");
            CControllerData c = access_test::TcpController(QString::fromLatin1(name), sim.Port(endpoint));
            ASSERT_EQ(server.CtrlAdd(c), 0);
            ids.push_back(c.CtrlID);
        }
        site = std::make_unique<ListMonitorSite>();
        site->resize(1100, 700);
        ASSERT_EQ(site->Create(nullptr, kListMonitorSite), 1);
        site->show();
        pane = dynamic_cast<CAcDockListMonitorPane*>(site->Pane(kMonitorPane));
        ASSERT_TRUE(pane);
        ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Slot().busy(); }));
        grid = dynamic_cast<CAcDockCtrlIcon*>(site->Pane(1));
        events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
        ASSERT_TRUE(grid && events);
    }
    void TearDown() override
    {
        if (site)
            site->DestroySite();
        site.reset();
        g_property.Uninitialize();
        SetUiProfile(nullptr);
    }
    bool ReportHas(const QString& text, ColorRef colour) const
    {
        const CReportLog& log = site->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i)
            if (log.Line(i).endsWith(text) && log.LineColor(i) == colour)
                return true;
        return false;
    }
    int ReportCount(const QString& text) const
    {
        const CReportLog& log = site->ReportPane()->Log();
        int count = 0;
        for (int i = 0; i < log.LineCount(); ++i)
            count += log.Line(i).endsWith(text) ? 1 : 0;
        return count;
    }
    // A click on the drawn check box of a controller (-1: the root).
    void ClickBox(int index)
    {
        QTreeWidgetItem* item = index < 0 ? pane->Root() : pane->Root()->child(index);
        const QPoint box = PlacesOf(pane->Tree(), item).checkBox;
        ASSERT_FALSE(box.isNull());
        SendMouseSteps(pane->Tree().viewport(), MouseClick(Qt::LeftButton, box));
    }
    std::vector<int> Checks() const
    {
        std::vector<int> states{pane->Root()->checkState(0) == Qt::Checked};
        for (int i = 0; i < pane->Root()->childCount(); ++i)
            states.push_back(pane->Root()->child(i)->checkState(0) == Qt::Checked);
        return states;
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    QTemporaryDir profileDir;
    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    std::vector<int> ids;
    std::unique_ptr<ListMonitorSite> site;
    CAcDockListMonitorPane* pane = nullptr;
    CAcDockCtrlIcon* grid = nullptr;
    CAcDockEventList* events = nullptr;
};

} // namespace

TEST_F(ListMonitorSiteTest, TheControlPaneAsksForNoHelpTopic)
{
    HelpHostFor shown(*site);
    ExpectHelpTopics(shown.Host().topics, {
        {"left on a controller", pane->Tree().viewport(), pane->Tree().visualItemRect(pane->Root()->child(0)).center(),
         Qt::LeftButton, {}},
        {"right on the caption", pane, QPoint(40, 8), Qt::RightButton, {}},
        {"left on the event list", events->View().viewport(), QPoint(20, 20), Qt::LeftButton, {264}},
    });
}

TEST_F(ListMonitorSiteTest, CheckBoxesPassDownAndUpTheTree)
{
    ASSERT_EQ(pane->Root()->childCount(), 2);
    EXPECT_EQ(Checks(), (std::vector<int>{1, 1, 1})) << "every controller starts checked";
    struct Step {
        char op;  // 'c' click an item's box (-1 the root), 'a' select all, 'i' invert
        int item;
        std::vector<int> checks; // root, North, South
    };
    const Step steps[] = {
        {'c', 0, {1, 0, 1}}, {'c', 1, {0, 0, 0}}, {'c', -1, {1, 1, 1}}, {'c', -1, {0, 0, 0}},
        {'i', 0, {1, 1, 1}}, {'c', 1, {1, 1, 0}}, {'i', 0, {1, 0, 1}}, {'a', 0, {1, 1, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.op << " " << s.item);
        if (s.op == 'c') {
            ClickBox(s.item);
            QTreeWidgetItem* item = s.item < 0 ? pane->Root() : pane->Root()->child(s.item);
            EXPECT_EQ(pane->Tree().GetSelectedCount(), 1);
            EXPECT_TRUE(pane->Tree().IsSelected(item)) << "the click selects the item too";
        } else {
            pane->OnCmdMsg(s.op == 'a' ? CListPaneShell::kCmdSelectAll : CListPaneShell::kCmdSelectInvert);
        }
        EXPECT_EQ(Checks(), s.checks);
    }
}

TEST_F(ListMonitorSiteTest, MonitorsTheCheckedControllersAndKeepsTheGridWhenTheStopIsCancelled)
{
    ASSERT_TRUE(ReportHas(LangText(1, 0xD0000002, 8), kReportNormal)) << "the tree was loaded";
    ClickBox(-1);
    EXPECT_FALSE(pane->StartMonitoring());
    EXPECT_TRUE(ReportHas(LangText(1, 0xD000001A, 10), kReportItemFailed));
    EXPECT_FALSE(pane->Engine().Running());
    EXPECT_EQ(monitor_test::BlankReportLines(site->ReportPane()->Log()), 0) << "neither the tree load nor a start writes an empty line";

    ClickBox(1); // South only
    ASSERT_TRUE(pane->StartMonitoring());
    EXPECT_EQ(pane->WorkerRunning(), 1);
    ASSERT_EQ(grid->Grid().RowCount(), 1);
    EXPECT_EQ(grid->Grid().RowName(1), QStringLiteral("South"));
    ASSERT_TRUE(monitor_test::WaitFor([this] { return ReportHas(LangText(1, 0xD000001A, 12), kReportSuccess); }));

    sim.PresentCardAt(endpoint, 1, 1, 4242, 1);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return events->Model().Count() == 1; }));
    EXPECT_EQ(events->Model().Text(0, EventColumn::kController), QStringLiteral("South"));

    pane->StopMonitoring(false);
    EXPECT_TRUE(pane->Engine().Running()) << "cancel goes on monitoring";
    EXPECT_EQ(grid->Grid().RowCount(), 1) << "and keeps the door icon grid";

    events->View().clearSelection(); // the selection's colour would cover the row's
    QDir().mkpath(TestOutputDir());
    const QImage shot = site->grab().toImage();
    ASSERT_TRUE(shot.save(TestOutputDir() + QStringLiteral("/list_monitor.png")));
    // The event row's refused colour shows in the picture.
    const QRect rowArea = events->View().visualRect(events->Model().index(0, EventColumn::kName));
    const QPoint at = events->View().viewport()->mapTo(site.get(), rowArea.center());
    EXPECT_EQ(shot.pixelColor(at), RefusedRowColour());

    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Engine().Running(); }));
    EXPECT_EQ(grid->Grid().RowCount(), 0) << "the grid empties once monitoring has ended";
    EXPECT_TRUE(ReportHas(LangText(1, 0xD000001A, 14), kReportNormal));
}

// A controller deleted after the tree was listed is skipped: no grid row, nothing opened.
TEST_F(ListMonitorSiteTest, AControllerDeletedSinceTheListingGetsNoGridRow)
{
    CAcServer server;
    ASSERT_GE(server.CtrlDel(ids[0]), 0); // North
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_EQ(grid->Grid().RowCount(), 1);
    EXPECT_EQ(grid->Grid().RowName(1), QStringLiteral("South"));
    ASSERT_TRUE(monitor_test::WaitFor([this] { return ReportHas(LangText(1, 0xD000001A, 12), kReportSuccess); }));
    EXPECT_EQ(pane->Engine().Monitored().size(), 1u);

    // With every checked controller gone, nothing is there to monitor.
    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Engine().Running(); }));
    ASSERT_GE(server.CtrlDel(ids[1]), 0);
    ASSERT_TRUE(pane->StartMonitoring());
    EXPECT_EQ(grid->Grid().RowCount(), 0);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return ReportHas(LangText(1, 0xD000001A, 17), kReportFailure); }));
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Engine().Running(); }));
}

TEST_F(ListMonitorSiteTest, WhileTheSiteWaitsForTheMonitorToEndItTakesNoInput)
{
    HelpHostFor shown(*site);
    ClickBox(0); // South only
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(monitor_test::WaitFor([this] { return ReportHas(LangText(1, 0xD000001A, 12), kReportSuccess); }));
    ASSERT_EQ(Checks(), (std::vector<int>{1, 0, 1}));

    // The site is left: the monitor is told to stop and waited for; meanwhile the operator clicks
    // South's check box, which takes clicks while monitoring runs. A monitor that ends before the
    // click comes says nothing of the wait: it is started again until a click comes while it ends.
    const QPoint southBox = PlacesOf(pane->Tree(), pane->Root()->child(1)).checkBox;
    ASSERT_FALSE(southBox.isNull());
    bool clickedWhileEnding = false;
    for (int attempt = 0; attempt < 20 && !clickedWhileEnding; ++attempt) {
        if (attempt > 0) {
            ASSERT_TRUE(pane->StartMonitoring());
            ASSERT_TRUE(monitor_test::WaitFor([this] { return pane->Engine().Running(); }));
            QElapsedTimer running;
            running.start();
            monitor_test::WaitFor([&running] { return running.elapsed() > 100; });
        }
        QTimer hand;
        hand.setSingleShot(true);
        QObject::connect(&hand, &QTimer::timeout, [&] {
            clickedWhileEnding = pane->Engine().Running();
            ClickThroughWindow(pane->Tree().viewport(), southBox, Qt::LeftButton, southBox);
        });
        pane->StopMonitoring(true);
        hand.start(0);
        pane->WaitWorker();
        EXPECT_FALSE(pane->Engine().Running());
        if (clickedWhileEnding) {
            EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1})) << "the click during the wait was not taken";
            break;
        }
        monitor_test::WaitFor([&hand] { return !hand.isActive(); });
        if (Checks() != std::vector<int>{1, 0, 1})
            ClickBox(1);   // the click came after the wait and was taken: South checked again
        ASSERT_EQ(Checks(), (std::vector<int>{1, 0, 1}));
    }
    EXPECT_TRUE(clickedWhileEnding) << "no click came while the monitor was ending";
}

TEST_F(ListMonitorSiteTest, WhileMonitoringRefreshReloadsTheTreeAndTheChecksStillChange)
{
    ClickBox(0); // South only
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(monitor_test::WaitFor([this] { return ReportHas(LangText(1, 0xD000001A, 12), kReportSuccess); }));
    CCmdUI refresh(CListPaneShell::kCmdRefresh);
    pane->OnUpdateCmdMsg(refresh);
    EXPECT_TRUE(refresh.Enabled());

    const QString loading = LangText(1, 0xD0000002, 7);
    struct Case {
        int veto;
        bool reloads;
        std::vector<int> checks; // root, North, South
    };
    const Case cases[] = {{1, false, {1, 0, 1}}, {0, true, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.veto);
        site->veto = c.veto;
        site->asked = 0;
        const int loads = ReportCount(loading);
        pane->OnCmdMsg(CListPaneShell::kCmdRefresh);
        ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Slot().busy(); }));
        EXPECT_EQ(site->asked, 1) << "the site is asked";
        EXPECT_EQ(ReportCount(loading), loads + (c.reloads ? 1 : 0));
        ASSERT_EQ(pane->Root()->childCount(), 2);
        EXPECT_EQ(Checks(), c.checks);
        EXPECT_TRUE(pane->Engine().Running());
        ASSERT_EQ(grid->Grid().RowCount(), 1) << "the grid keeps its rows";
        EXPECT_EQ(grid->Grid().RowName(1), QStringLiteral("South"));
    }

    // The tree's menu is there, and its Invert and Select All change the checks.
    std::unique_ptr<QMenu> menu(pane->CreatePopupMenu());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    for (const auto& [item, checks] : {std::pair{1, std::vector<int>{0, 0, 0}}, std::pair{0, std::vector<int>{1, 1, 1}}}) {
        pane->OnCmdMsg(items[item]->data().toUInt());
        EXPECT_EQ(Checks(), checks) << items[item]->data().toUInt();
    }

    pane->StopMonitoring(true);
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Engine().Running(); }));
    EXPECT_EQ(grid->Grid().RowCount(), 0);
}

// Refresh reads the controllers again into the tree, one by one: while its Stop question is up no
// further controller is added; Cancel lets the list end whole, OK ends it with the stopped line.
TEST_F(ListMonitorSiteTest, ARefreshAddsNoControllerWhileItsStopQuestionIsUp)
{
    CAcServer server;
    constexpr int kExtra = 40;
    for (int i = 0; i < kExtra; ++i) {
        CControllerData c = access_test::TcpController(QStringLiteral("Extra %1").arg(i), sim.Port(endpoint), 2 + i);
        ASSERT_EQ(server.CtrlAdd(c), 0);
    }
    const auto rows = [this] { return pane->Root() ? pane->Root()->childCount() : -1; };
    const QString stoppedLine = LangText(1, 2, 50);
    struct Case {
        const char* name;
        int button; // 0 OK, 2 Cancel
        bool whole;
    };
    for (const Case& c : {Case{"Cancel", 2, true}, Case{"OK", 0, false}}) {
        SCOPED_TRACE(c.name);
        const int stops = ReportCount(stoppedLine);
        int atAnswer = -1;
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, c.button, [&] { return commtest::ClickButton(pane->Bar(), CListPaneShell::kCmdRefresh); },
            [&] {
                atAnswer = rows();
                return QString::number(atAnswer);
            }));
        EXPECT_EQ(rows(), c.whole ? 2 + kExtra : atAnswer);
        EXPECT_EQ(ReportCount(stoppedLine) > stops, !c.whole) << "the stopped line";
        EXPECT_TRUE(commtest::ButtonEnabled(pane->Bar(), CListPaneShell::kCmdRefresh)) << "the bar is free again";
    }
}

// Open on a door of a controller that does not answer, chosen in the door icon grid's menu: the
// window goes on while the command waits for the controller, and the failure is said in red,
// naming the door.
TEST_F(ListMonitorSiteTest, ADoorCommandOnAControllerThatDoesNotAnswerLeavesTheWindowFreeAndNamesTheDoor)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    // Its port takes no connection: every open waits for the connect time-out.
    const int stalled = sim.AddTcpEndpoint();
    access_test::AddSimulated(sim, stalled, "QN-610");
    ASSERT_TRUE(sim.SetAcceptMode(stalled, ctrlsim::AcceptMode::Stall));
    CControllerData gone = access_test::TcpController(QStringLiteral("Gone"), sim.Port(stalled));
    ASSERT_EQ(CAcServer().CtrlAdd(gone), 0);
    const QString doorName = monitor_test::StoredDoorName(gone.CtrlID, 0);
    ASSERT_FALSE(doorName.isEmpty());
    pane->Refresh();
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Slot().busy() && pane->Root()->childCount() == 3; }));
    for (int i = 0; i < 3; ++i)
        if (pane->Root()->child(i)->text(0) == QStringLiteral("North"))
            ClickBox(i);
    ASSERT_TRUE(pane->StartMonitoring());
    int row = -1;
    for (int r = 1; r <= grid->Grid().RowCount(); ++r)
        if (grid->Grid().RowName(r) == QStringLiteral("Gone"))
            row = r;
    ASSERT_GT(row, 0);
    CGridCellIcon* doors = grid->Grid().Cell(row, CAcDockCtrlIcon::kColDoors);
    QPoint origin;
    ASSERT_TRUE(doors->GetCltPoint(0, origin));
    const QPoint at = doors->Element(0)->GetBounds(origin).center();

    // The right click on the door, and a click on Open in the menu it brings up.
    QWidget* viewport = grid->Grid().viewport();
    ASSERT_TRUE(popupmenu::Choose([&] { popupmenu::RightClick(viewport, at); }, popupmenu::ByCommand(DoorCommands::kOpen)));
    EXPECT_EQ(grid->DoorCommandsRunning().Pending(), 1) << "the window goes on while the command waits";

    const QString failed = Fmt(LangText(1, 0xD000001A, 21), QStringLiteral("Gone-") + doorName) + QStringLiteral("----");
    const auto said = [this, &failed] {
        const QStringList lines = monitor_test::FailureLines(site->ReportPane()->Log());
        return !lines.isEmpty() && lines.front().contains(failed);
    };
    EXPECT_FALSE(said());
    EXPECT_TRUE(commtest::WaitUntil(said, 3 * commtest::kWaitMs)) << failed.toStdString();
    EXPECT_EQ(grid->DoorCommandsRunning().Pending(), 0);
}

// The operator opens Hall's door (its exchange held on the route) and South's from the door icon
// grid, then clicks Stop on the bar: the question shows once Hall's door has opened, and South's
// waits for the answer, Cancel and then OK.
TEST_F(ListMonitorSiteTest, TheStopQuestionShowsOnceTheDoorCommandUnderWayWentOutAndHoldsTheNext)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    const int hallEndpoint = sim.AddTcpEndpoint();
    access_test::AddSimulated(sim, hallEndpoint, "VN-610");
    monitor_test::HeldRoute route(sim.Port(hallEndpoint));
    CControllerData hall = access_test::TcpController(QStringLiteral("Hall"), route.Port(), 1, monitor_test::kTypeVN610, 2);
    ASSERT_EQ(CAcServer().CtrlAdd(hall), 0);
    pane->Refresh();
    ASSERT_TRUE(monitor_test::WaitFor([this] { return !pane->Slot().busy() && pane->Root()->childCount() == 3; }));
    ASSERT_TRUE(monitor_test::ClickOn(monitor_test::BarButtonOf(pane, CAcDockListMonitorPane::kCmdMonitor)));
    // Hall's state came: the monitor asks nothing more of it.
    ASSERT_TRUE(monitor_test::WaitFor(
        [&] {
            CMapElement2* door = grid->FindElement(hall.CtrlID, 0, kElemDoor);
            return door && door->BaseState() == 1;
        }));
    // A door of a grid row, chosen in the menu of a right click on it.
    const auto openDoorOf = [this](const QString& controller) {
        for (int row = 1; row <= grid->Grid().RowCount(); ++row) {
            if (grid->Grid().RowName(row) != controller)
                continue;
            CGridCellIcon* doors = grid->Grid().Cell(row, CAcDockCtrlIcon::kColDoors);
            QPoint origin;
            if (!doors->GetCltPoint(0, origin))
                return false;
            const QPoint at = doors->Element(0)->GetBounds(origin).center();
            QWidget* viewport = grid->Grid().viewport();
            return popupmenu::Choose([&] { popupmenu::RightClick(viewport, at); },
                                     popupmenu::ByCommand(DoorCommands::kOpen));
        }
        return false;
    };

    monitor_test::DoorCommandsAtStop t;
    t.route = &route;
    t.chooseFirst = [&] { return openDoorOf(QStringLiteral("Hall")); };
    t.chooseSecond = [&] { return openDoorOf(QStringLiteral("South")); };
    t.firstDone = [&] { return sim.Controller(hallEndpoint, 1).doors[0].openCount; };
    t.secondDone = [this] { return sim.Controller(endpoint, 1).doors[0].openCount; };
    t.pending = [this] { return grid->DoorCommandsRunning().Pending(); };
    t.stopButton = [this] { return monitor_test::BarButtonOf(pane, CAcDockListMonitorPane::kCmdMonitor); };
    t.monitoring = [this] { return pane->Engine().Running(); };
    monitor_test::ExpectTheStopQuestionWaitsForTheCommandUnderWayAndHoldsTheNext(t);
}

// The site makes its device list after the playback window, and its default layout gives the
// photo, report and help column a quarter of the width.
TEST_F(ListMonitorSiteTest, TheDeviceListComesAfterThePlaybackWindowAndThePhotoColumnTakesAQuarter)
{
    const QWidget* photo = site->Pane(4);
    ASSERT_NE(photo, nullptr);
    const int column = photo->mapTo(site.get(), QPoint(photo->width(), 0)).x() - photo->mapTo(site.get(), QPoint()).x();
    EXPECT_NEAR(column, site->width() / 4, 8) << "of " << site->width();

    // What the site takes as its children, in order, as a second one is opened (a child may not be
    // whole yet when it comes: its class is read afterwards).
    struct Made : QObject {
        std::vector<QPointer<QObject>> children;
        QStringList classes;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ChildAdded)
                children.emplace_back(static_cast<QChildEvent*>(e)->child());
            return false;
        }
    } made;
    ListMonitorSite second;
    second.installEventFilter(&made);
    second.resize(1100, 700);
    ASSERT_EQ(second.Create(nullptr, kListMonitorSite), 1);
    second.removeEventFilter(&made);
    made.classes.clear();
    for (const QPointer<QObject>& child : made.children)
        if (child && !made.classes.contains(QString::fromLatin1(child->metaObject()->className())))
            made.classes << QString::fromLatin1(child->metaObject()->className());
    const qsizetype playback = made.classes.indexOf(QStringLiteral("CVideoPlayback"));
    const qsizetype devices = made.classes.indexOf(QStringLiteral("CAcDockListMonitorPane"));
    ASSERT_GE(playback, 0) << made.classes.join(u',').toStdString();
    ASSERT_GE(devices, 0) << made.classes.join(u',').toStdString();
    EXPECT_GT(devices, playback) << made.classes.join(u',').toStdString();
    ASSERT_TRUE(monitor_test::WaitFor([&second] {
        auto* devicesPane = dynamic_cast<CAcDockListMonitorPane*>(second.Pane(kMonitorPane));
        return devicesPane && !devicesPane->Slot().busy();
    }));
    second.DestroySite();
}
