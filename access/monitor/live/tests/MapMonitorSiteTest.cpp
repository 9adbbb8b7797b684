// The map-monitor site as the program opens it, over a map of two simulated controllers and a
// simulated recorder: points that are not on the map are filtered, a mapped reader pops up its
// door's camera and stores its clip name, a door alarm blinks on the map, and a door's recent
// access. Renders build/test-output/map_monitor_live.png.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/VideoWindows.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "access/monitor/map/DockMapVideo.h"
#include "core/User.h"
#include "ui/ExMessageBox.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/frame/CommandTarget.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/PopupMenuChoice.h"
#include "ui/panes/DockReportPane.h"
#include "DoorCommandsAtStop.h"
#include "MonitorSiteFixture.h"
#include "tests/support/CutTexts.h"
#include "tests/support/HelpTopicHost.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <atomic>
#include <QMouseEvent>
#include <QTest>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>

namespace {

constexpr int kMapMonitorSite = 31;
constexpr uint16_t kRecorderPort = 18731;
constexpr int kCamera = 2;

// An operator who may open doors from the monitor (right 22), for one test.
class RemoteOpenRight {
public:
    RemoteOpenRight() : m_saved(g_user.m_strRight), m_savedId(g_user.m_nUserID)
    {
        g_user.m_nUserID = 1;
        g_user.SetRight(22, 1);
    }
    ~RemoteOpenRight()
    {
        g_user.m_strRight = m_saved;
        g_user.m_nUserID = m_savedId;
    }

private:
    QString m_saved;
    int m_savedId;
};

using monitor_test::ButtonOf;
using monitor_test::Click;

class MapMonitorSiteTest : public monitor_test::MonitorSiteFixture {
protected:
    MapMonitorSiteTest() : MonitorSiteFixture(kRecorderPort) {}
    void SetUp() override
    {
        MonitorSiteFixture::SetUp();
        hallId = AddController("Hall", "VN-610", monitor_test::kTypeVN610, 2, hallEndpoint);
        wingId = AddController("Wing", "QN-610", monitor_test::kTypeQN610, 2, wingEndpoint);
        Open(kMapMonitorSite);
        pane = dynamic_cast<CAcDockMonitorPane*>(site->Pane(1));
        events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
        alarms = dynamic_cast<CAcDockAlarmList*>(site->Pane(2));
        ASSERT_TRUE(pane && events && alarms);
    }
    // Hall's door 1 with only its first reader and camera 2; Wing's door 1.
    void PlaceMap()
    {
        CMapWnd& map = pane->Map();
        map.SetName(QStringLiteral("Ground floor"));
        CMapElement2* hallDoor = map.AddElement(std::make_unique<CElemDoor>(
            &map, 0, hallId, 0, 0, QStringLiteral("Front"), 0, 0, -1, QStringLiteral("Front in"), QString()));
        hallDoor->SetVideoId(kCamera);
        hallDoor->MoveTo(120, 140, map.GetMapRect());
        CMapElement2* wingDoor = map.AddElement(std::make_unique<CElemDoor>(
            &map, 0, wingId, 0, 0, QStringLiteral("Wing door"), 0, 0, 1, QStringLiteral("In"), QStringLiteral("Out")));
        wingDoor->MoveTo(420, 260, map.GetMapRect());
        map.CameraDoors()[kCamera] = hallDoor;
    }
    bool Wait(const std::function<bool()>& done) { return monitor_test::WaitFor(done); }
    // A right click on an element of the map, and a click on the item of `command` in the menu
    // it brings up; false when the menu or the item was not there.
    bool ChooseFromMenu(const CMapElement2& element, unsigned command)
    {
        CMapWnd& map = pane->Map();
        return ChooseFromMenuAt(element.GetIconRectOnMap(map.GetMapRect()).center(), command);
    }
    // The same with the mouse on a point of the map's viewport.
    bool ChooseFromMenuAt(QPoint at, unsigned command)
    {
        QWidget* viewport = pane->Map().viewport();
        return popupmenu::Choose([&] { popupmenu::RightClick(viewport, at); }, popupmenu::ByCommand(command));
    }

    // The pane bar's button of a command (null: none shown).
    CExButton* BarButton(unsigned command) const
    {
        CIdleUpdate::RunNow();
        for (CExButton* button : pane->findChildren<CExButton*>())
            if (ControlId(button) == command && button->isVisible())
                return button;
        return nullptr;
    }
    bool ClickBar(unsigned command)
    {
        CExButton* button = BarButton(command);
        if (!button || !button->isEnabled())
            return false;
        SendMouseSteps(button, MouseClick(Qt::LeftButton, button->rect().center()));
        return true;
    }
    // A card held to Hall's mapped reader, and its row in the event list.
    void CardArrives()
    {
        const int rows = events->Model().Count();
        sim.PresentCardAt(hallEndpoint, 1, 1, quint64(++card), 2);
        ASSERT_TRUE(Wait([this, rows] { return events->Model().Count() > rows; }));
    }
    int DoorOpenings() { return sim.Controller(hallEndpoint, 1).doors[0].openCount; }

    int card = 5000;
    int rowsBefore = 0;
    bool cardShown = false;
    QElapsedTimer since;
    int hallEndpoint = -1, wingEndpoint = -1;
    int hallId = -1, wingId = -1;
    CAcDockMonitorPane* pane = nullptr;
    CAcDockEventList* events = nullptr;
    CAcDockAlarmList* alarms = nullptr;
};

} // namespace

// The snapshot number after the time runs 1..15 per kind of monitor, on across the openings of
// its site.
TEST_F(MapMonitorSiteTest, SnapshotNumbersRunOnWhenTheSiteIsOpenedAgain)
{
    std::vector<int> numbers;
    for (int opening = 0; opening < 2; ++opening) {
        if (opening > 0) {
            site->DestroySite();
            site.reset();
            Open(kMapMonitorSite);
            pane = dynamic_cast<CAcDockMonitorPane*>(site->Pane(1));
            events = dynamic_cast<CAcDockEventList*>(site->Pane(3));
            ASSERT_TRUE(pane && events);
        }
        PlaceMap();
        ASSERT_TRUE(ClickBar(CAcMonitorPaneBase::kCmdMonitor));
        ASSERT_TRUE(Wait([this] { return Watching(pane->Engine(), 2); }));
        CardArrives();
        const QString snapshot = events->Model().Text(0, EventColumn::kSnapshot);
        ASSERT_EQ(snapshot.size(), 17) << snapshot.toStdString();
        numbers.push_back(snapshot.mid(12, 1).toInt(nullptr, 16));
        pane->StopMonitoring(true);
        ASSERT_TRUE(Wait([this] { return !pane->Engine().Running(); }));
    }
    EXPECT_EQ(numbers[1], numbers[0] % 15 + 1);
}

TEST_F(MapMonitorSiteTest, PressesOnTheLiveListsAskForTheirHelpTopics)
{
    HelpHostFor shown(*site);
    HelpTopicHost& host = shown.Host();
    ASSERT_EQ(events->window(), &host);
    events->View().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QPoint eventsOutside = OutsideClient(*events), alarmsOutside = OutsideClient(*alarms);
    ASSERT_NE(eventsOutside, QPoint(-1, -1));
    // Clicks straight at the widgets: the alarm list waits behind the event list's tab.
    struct Case {
        const char* what;
        QWidget* target;
        Qt::MouseButton button;
        QPoint at;
        std::vector<int> topics;
    };
    const Case cases[] = {
        {"left click on the event rows", events->View().viewport(), Qt::LeftButton, {20, 20}, {264}},
        {"right click on the alarm rows", alarms->View().viewport(), Qt::RightButton, {20, 20}, {265}},
        {"click on the alarm header", alarms->View().horizontalHeader()->viewport(), Qt::LeftButton, {5, 5}, {265}},
        {"right click on the event caption", events, Qt::RightButton, eventsOutside, {264}},
        // The press on the caption asks, and so does the release outside the client area.
        {"left click on the alarm caption", alarms, Qt::LeftButton, alarmsOutside, {265, 265}},
        {"middle click on the event rows", events->View().viewport(), Qt::MiddleButton, {20, 20}, {}},
        {"right click on the event list's scroll bar", events->View().verticalScrollBar(), Qt::RightButton, {5, 30},
         {264}},
    };
    for (const Case& c : cases) {
        host.topics.clear();
        QTest::mouseClick(c.target, c.button, {}, c.at);
        EXPECT_EQ(host.topics, c.topics) << c.what;
    }
}

TEST_F(MapMonitorSiteTest, WithoutPointsNothingStarts)
{
    EXPECT_FALSE(pane->StartMonitoring());
    EXPECT_FALSE(pane->Engine().Running());
    const CReportLog& log = site->ReportPane()->Log();
    EXPECT_TRUE(log.Line(0).endsWith(LangText(1, 0xD000001A, 10)));
    EXPECT_EQ(log.LineColor(0), kReportItemFailed);
    EXPECT_EQ(monitor_test::BlankReportLines(log), 0) << "the start writes no empty line";
}

TEST_F(MapMonitorSiteTest, MapPointsPopUpTheirCameraAndUnmappedOnesAreFiltered)
{
    PlaceMap();
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(Wait([this] { return Watching(pane->Engine(), 2); }));
    EXPECT_EQ(monitor_test::BlankReportLines(site->ReportPane()->Log()), 0) << "the start writes no empty line";

    sim.PresentCardAt(hallEndpoint, 1, 2, 777, 2); // reader 2 is not on the map
    sim.PresentCardAt(hallEndpoint, 1, 1, 778, 2); // reader 1 is
    ASSERT_TRUE(Wait([this] { return events->Model().Count() >= 1; }));
    ASSERT_TRUE(Wait([this] { return pane->Engine().RowsWritten() >= 1; }));
    EXPECT_EQ(events->Model().Count(), 1) << "the unmapped reader's event was filtered";
    EXPECT_EQ(events->Model().Text(0, EventColumn::kReader), QStringLiteral("Front in"));
    EXPECT_EQ(events->Model().Text(0, EventColumn::kCamera), QString::number(kCamera));

    // Its door's camera pops up, and the clip name is stored with the row.
    const int popup = pane->Engine().Popups().PopupOf(kCamera);
    ASSERT_GE(popup, 0);
    ASSERT_NE(pane->Engine().Popup(popup), nullptr);
    EXPECT_EQ(pane->Engine().Popup(popup)->Channel(), kCamera);
    const QString snapshot = events->Model().Text(0, EventColumn::kSnapshot);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{12}[1-9A-F]\\.02l$")).match(snapshot).hasMatch()) << snapshot.toStdString();
    CDataBase db = access_test::FreshConnection();
    ASSERT_GE(db.Query(QStringLiteral("SELECT Snapshot FROM EventRecordRT")), 0);
    ASSERT_TRUE(db.HasData());
    EXPECT_EQ(db.GetField(0).toString(), snapshot);

    // A door alarm of the other controller blinks its door on the map.
    sim.AlarmAt(wingEndpoint, 1, 1, 1);
    ASSERT_TRUE(Wait([this] { return alarms->Model().Count() == 1; }));
    CMapElement2* wingDoor = pane->Map().Element(1);
    EXPECT_EQ(wingDoor->BaseState(), 5);
    EXPECT_GT(wingDoor->BlinkCounter(), 0) << "mid-blink";

    events->View().clearSelection();
    alarms->View().clearSelection();
    QDir().mkpath(TestOutputDir());
    const QImage shot = site->grab().toImage();
    ASSERT_TRUE(shot.save(TestOutputDir() + QStringLiteral("/map_monitor_live.png")));
    // The alarm row shows in its green (in its empty snapshot cell, away from any text).
    const QRect row = alarms->View().visualRect(alarms->Model().index(0, AlarmColumn::kSnapshot));
    EXPECT_EQ(shot.pixelColor(alarms->View().viewport()->mapTo(site.get(), row.center())), GrantedRowColour());

    // The recent access of Hall's door: its one access event.
    pane->SetCommandTarget({hallId, 0});
    pane->ShowRecentAccess(QPoint(10, 10));
    ASSERT_EQ(pane->RecentAccess().Model().Count(), 1);
    EXPECT_EQ(pane->RecentAccess().Model().Text(0, EventColumn::kController), QStringLiteral("Hall"));
    CDataBase names = access_test::FreshConnection();
    ASSERT_GE(names.Query(QStringLiteral("SELECT r.ReaderName FROM Reader r JOIN Door d ON r.DoorID = d.DoorID "
                                         "WHERE d.CtrlID = ? AND r.Ordinal = 0"),
                          {hallId}),
              0);
    ASSERT_TRUE(names.HasData());
    EXPECT_EQ(pane->RecentAccess().Model().Text(0, EventColumn::kReader), names.GetField(0).toString());

    pane->StopMonitoring(true);
    ASSERT_TRUE(Wait([this] { return !pane->Engine().Running(); }));
}

TEST_F(MapMonitorSiteTest, APopupIsTitledAfterTheMapElementOfItsCameraForEventsAndAlarms)
{
    PlaceMap();
    constexpr int kWingCamera = 4;
    pane->Map().Element(1)->SetVideoId(kWingCamera);
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(Wait([this] { return Watching(pane->Engine(), 2); }));
    const auto titleOf = [this](int camera) {
        const int popup = pane->Engine().Popups().PopupOf(camera);
        return popup < 0 ? QStringLiteral("(no pop-up)") : pane->Engine().Popup(popup)->windowTitle();
    };
    const auto name = [](int camera) { return GetVideoManage()->GetChannelName(camera) + QStringLiteral(" | "); };

    sim.PresentCardAt(hallEndpoint, 1, 1, 778, 2);
    ASSERT_TRUE(Wait([this] { return events->Model().Count() == 1; }));
    EXPECT_EQ(titleOf(kCamera), name(kCamera) + QStringLiteral("Front"));
    // A door alarm of Wing's door pops up the door's camera.
    sim.AlarmAt(wingEndpoint, 1, 1, 1);
    ASSERT_TRUE(Wait([this] { return alarms->Model().Count() == 1; }));
    EXPECT_EQ(titleOf(kWingCamera), name(kWingCamera) + QStringLiteral("Wing door"));

    pane->StopMonitoring(true);
    ASSERT_TRUE(Wait([this] { return !pane->Engine().Running(); }));
}

TEST_F(MapMonitorSiteTest, RecentAccessRowsCanBeReadInTheLightAndTheDarkPalette)
{
    PlaceMap();
    CDataBase db = access_test::FreshConnection();
    for (const char* time : {"2026-12-15 08:01:00", "2026-12-15 08:02:00", "2026-12-15 08:03:00"})
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO EventRecordRT(EventType, CardLow, CardHigh, CtrlID, AriseTime, "
                                           "Ordinal, Snapshot, State) VALUES(0, 4711, 0, ?, ?, 0, '', 0)"),
                            {hallId, QString::fromLatin1(time)}),
                  0);
    ASSERT_TRUE(ChooseFromMenu(*pane->Map().Element(0), CAcDockMonitorPane::kCmdRecentAccess));
    CRecentAccess& window = pane->RecentAccess();
    ASSERT_TRUE(window.isVisible());
    ASSERT_EQ(window.Model().Count(), 3);
    window.View().selectRow(1);
    EXPECT_EQ(monitor_test::UnreadableRows(window.View()), std::vector<int>{});
    SaveWidgetPicture(window, "recent_access.png");
    window.setPalette(monitor_test::DarkPalette());
    EXPECT_EQ(monitor_test::UnreadableRows(window.View()), std::vector<int>{}) << "dark palette";
    SaveWidgetPicture(window, "recent_access_dark.png");
    // Closed, it is only hidden, and its close does not refuse the program's end.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(&pane->RecentAccess(), &window);
}

// A recent access that cannot be read is said in red on the report pane, and no window shows it as
// the empty list of a door without access; once it reads again, the window opens with its rows.
TEST_F(MapMonitorSiteTest, RecentAccessThatCannotBeReadIsSaidInsteadOfAnEmptyList)
{
    PlaceMap();
    CDataBase db = access_test::FreshConnection();
    ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO EventRecordRT(EventType, CardLow, CardHigh, CtrlID, AriseTime, "
                                       "Ordinal, Snapshot, State) VALUES(0, 4711, 0, ?, '2026-12-15 08:01:00', 0, '', 0)"),
                        {hallId}),
              0);
    // The table gone from under the program, as a damaged database would read.
    ASSERT_GE(db.Excute(QStringLiteral("ALTER TABLE EventRecordRT RENAME TO EventRecordAside")), 0);
    const auto failures = [this] { return monitor_test::FailureLines(site->ReportPane()->Log()); };
    const int before = int(failures().size());
    ASSERT_TRUE(ChooseFromMenu(*pane->Map().Element(0), CAcDockMonitorPane::kCmdRecentAccess));
    EXPECT_FALSE(pane->RecentAccess().isVisible()) << "an empty list shown for a read that failed";
    const QStringList said = failures().mid(before);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains(LangText(1, 0xD000001A, 31) + QStringLiteral(" - "))) << said.front().toStdString();

    ASSERT_GE(db.Excute(QStringLiteral("ALTER TABLE EventRecordAside RENAME TO EventRecordRT")), 0);
    ASSERT_TRUE(ChooseFromMenu(*pane->Map().Element(0), CAcDockMonitorPane::kCmdRecentAccess));
    EXPECT_TRUE(pane->RecentAccess().isVisible());
    EXPECT_EQ(pane->RecentAccess().Model().Count(), 1);
    EXPECT_EQ(int(failures().size()), before + 1);
}

TEST_F(MapMonitorSiteTest, RecentAccessNumbersTheNewestFirstFillsItsWindowAndClosesOnEsc)
{
    // Hall's door 1 (reader 1): six access events stored out of order, and one of Wing's.
    CDataBase db = access_test::FreshConnection();
    const char* times[] = {"2026-12-15 08:03:00", "2026-12-15 08:06:00", "2026-12-15 08:01:00",
                           "2026-12-15 08:05:00", "2026-12-15 08:02:00", "2026-12-15 08:04:00"};
    const QString insert = QStringLiteral("INSERT INTO EventRecordRT(EventType, CardLow, CardHigh, CtrlID, AriseTime, "
                                          "Ordinal, Snapshot, State) VALUES(0, 0, 0, ?, ?, 0, '', 0)");
    for (const char* time : times)
        ASSERT_GE(db.Excute(insert, {hallId, QString::fromLatin1(time)}), 0);
    ASSERT_GE(db.Excute(insert, {wingId, QStringLiteral("2026-12-15 08:07:00")}), 0);
    ASSERT_GE(db.Excute(QStringLiteral("UPDATE Controller SET CtrlName = 'Warehouse Block A' WHERE CtrlID = ?"), {hallId}), 0);

    pane->SetCommandTarget({hallId, 0});
    pane->ShowRecentAccess(QPoint(10, 10));
    const LiveRecordModel& rows = pane->RecentAccess().Model();
    const char* expected[][2] = {{"1", "2026-12-15 08:06:00"}, {"2", "2026-12-15 08:05:00"}, {"3", "2026-12-15 08:04:00"},
                                 {"4", "2026-12-15 08:03:00"}, {"5", "2026-12-15 08:02:00"}};
    ASSERT_EQ(rows.Count(), 5) << "the newest five";
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(rows.Text(row, EventColumn::kNumber), QLatin1String(expected[row][0])) << row;
        EXPECT_EQ(rows.Text(row, EventColumn::kTime), QLatin1String(expected[row][1])) << row;
    }

    // The rows show whole (the controller's long name too); the list fills the window, at the
    // first size and after a resize.
    CRecentAccess& window = pane->RecentAccess();
    SaveAndGrabPicture(window, "recent_access.png");
    const QStringList cut = cuttexts::CutTexts(window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    for (const QSize size : {window.size(), QSize(500, 260)}) {
        window.resize(size);
        EXPECT_EQ(window.View().geometry(), QRect(0, 0, size.width(), size.height())) << size.width();
    }
    // Shown, its list has the keys of the window (which asks to be activated): Esc typed into
    // the window closes it.
    ASSERT_TRUE(window.isVisible());
    ASSERT_EQ(window.focusWidget(), &window.View());
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MapMonitorSiteTest, TheDoorOpeningBoxWaitsForAnotherBoxToBeAnsweredAndNoPopupCoversIt)
{
    RemoteOpenRight mayOpen;
    PlaceMap();
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(Wait([this] { return Watching(pane->Engine(), 2); }));
    MonitorEngine& engine = pane->Engine();
    std::atomic<uint32_t> ticks{1};
    engine.SetTickClock([&ticks] { return ticks.load(); });
    const QString ok = LangText(1, 2, 1), cancel = LangText(1, 2, 2);

    // The stop question is up when a card asks for its door to be opened: the request does not
    // come over the question, and the click on the question's own button opens nothing.
    const auto answerWith = [&](const QString& button) {
        return [&, button](QWidget* box) {
            if (events->Model().Count() == rowsBefore) {
                if (!cardShown) {
                    cardShown = true;
                    sim.PresentCardAt(hallEndpoint, 1, 1, quint64(++card), 2);
                    since.start();
                }
                return false;
            }
            if (!since.hasExpired(500)) // time for the request to come up, were it to
                return false;
            EXPECT_TRUE(!engine.RemoteDialog() || !engine.RemoteDialog()->isVisible()) << "the request came over the box";
            EXPECT_EQ(QApplication::activeModalWidget(), box);
            Click(ButtonOf(box, button));
            return true;
        };
    };
    rowsBefore = events->Model().Count();
    {
        testsupport::ModalAnswer stopQuestion("the stop question", testsupport::IsWindowOf<CExMessageBox>, answerWith(cancel));
        ASSERT_TRUE(ClickBar(CAcMonitorPaneBase::kCmdMonitor));
        EXPECT_EQ(stopQuestion.Seen(), 1);
    }
    EXPECT_TRUE(engine.Running()) << "Cancel goes on monitoring";
    // Once the question is answered, the request comes up.
    ASSERT_TRUE(Wait([&] { return engine.RemoteDialog() && engine.RemoteDialog()->isVisible(); }));
    EXPECT_EQ(DoorOpenings(), 0);

    // The camera of the next event pops up anew: the request stays over it and keeps the keys.
    const int popup = engine.Popups().PopupOf(kCamera);
    ASSERT_GE(popup, 0);
    engine.Popup(popup)->close();
    CardArrives();
    ASSERT_TRUE(Wait([&] { return engine.Popup(engine.Popups().PopupOf(kCamera))->isVisible(); }));
    EXPECT_EQ(QApplication::activeWindow(), engine.RemoteDialog());
    // The door not yet shown for the guard's time, Return opens nothing; Cancel answers at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_NE(engine.RemoteDialog(), nullptr) << "Return before the door has been seen";
    // A pop-up the operator brings to the front stays under it.
    EXPECT_TRUE(engine.RemoteDialog()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Click(ButtonOf(engine.RemoteDialog(), cancel));
    EXPECT_EQ(engine.RemoteDialog(), nullptr);

    // OK on the stop question while a request waits: monitoring stops, the request goes with it.
    rowsBefore = events->Model().Count();
    cardShown = false;
    {
        testsupport::ModalAnswer stopQuestion("the stop question", testsupport::IsWindowOf<CExMessageBox>, answerWith(ok));
        ASSERT_TRUE(ClickBar(CAcMonitorPaneBase::kCmdMonitor));
        EXPECT_EQ(stopQuestion.Seen(), 1);
    }
    ASSERT_TRUE(Wait([&] { return !engine.Running(); }));
    QTest::qWait(300);
    EXPECT_EQ(engine.RemoteDialog(), nullptr);
    EXPECT_EQ(DoorOpenings(), 0) << "no door opened that nobody confirmed";
}

// Two doors of Hall ask by turns every 300 ms for a minute (on the test clock). The box keeps the
// door it shows until it is answered, the other door waiting its turn; Cancel, Esc and the pause
// box answer at once; OK and Return open the door shown, and only once it has been shown for the
// guard's time; and the stop on the pane's bar, clicked where the window system delivers it, stays
// in reach while the box asks.
TEST_F(MapMonitorSiteTest, UnderASteadyFlowOfRequestsTheBoxAnswersAtOnceAndOpensOnlyTheDoorShown)
{
    RemoteOpenRight mayOpen;
    PlaceMap();
    CMapWnd& map = pane->Map();
    CMapElement2* back = map.AddElement(std::make_unique<CElemDoor>(&map, 0, hallId, 1, 0, QStringLiteral("Back"), 1, 2,
                                                                    -1, QStringLiteral("Back in"), QString()));
    back->MoveTo(220, 300, map.GetMapRect());
    MonitorEngine& engine = pane->Engine();
    std::atomic<uint32_t> ticks{1};
    engine.SetTickClock([&ticks] { return ticks.load(); });
    ASSERT_TRUE(ClickBar(CAcMonitorPaneBase::kCmdMonitor));
    ASSERT_TRUE(Wait([&] { return Watching(engine, 2); }));
    const QString front = QStringLiteral("Hall-Front"), backDoor = QStringLiteral("Hall-Back");
    const auto opened = [this](int door) { return sim.Controller(hallEndpoint, 1).doors[size_t(door)].openCount; };
    const auto shows = [&engine](const QString& door) {
        return engine.RemoteDialog() && engine.RemoteDialog()->isVisible() &&
               engine.RemoteDialog()->MessageText().contains(door);
    };
    const auto key = [&engine](Qt::Key k) {
        QWidget* box = engine.RemoteDialog();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, k);
    };
    // The next request: 300 ms on, a card at the front door's reader or the back door's by turns.
    int request = 0;
    const auto next = [&] {
        ticks += 300;
        const int rows = events->Model().Count();
        sim.PresentCardAt(hallEndpoint, 1, request++ % 2 == 0 ? 1 : 3, quint64(++card), 2);
        const bool shown = Wait([&] { return events->Model().Count() > rows; });
        QApplication::processEvents(); // the request follows its row
        return shown;
    };

    ASSERT_TRUE(next());
    ASSERT_TRUE(shows(front));
    key(Qt::Key_Return);
    Click(ButtonOf(engine.RemoteDialog(), LangText(1, 2, 1)));
    ASSERT_TRUE(shows(front)) << "OK as the door comes up";
    ASSERT_TRUE(next());
    EXPECT_TRUE(shows(front)) << "the back door waits for the answer to the front door";
    ASSERT_TRUE(next());
    Click(ButtonOf(engine.RemoteDialog(), LangText(1, 2, 1)));
    ASSERT_TRUE(shows(front)) << "OK 600 ms after the door came up";
    ASSERT_TRUE(next());
    Click(ButtonOf(engine.RemoteDialog(), LangText(1, 2, 1)));
    EXPECT_TRUE(Wait([&] { return opened(0) == 1; })) << "OK 900 ms after the front door came up";
    ASSERT_TRUE(Wait([&] { return shows(backDoor); })) << "the door that waited asks next";
    Click(ButtonOf(engine.RemoteDialog(), LangText(1, 2, 2)));
    EXPECT_EQ(engine.RemoteDialog(), nullptr) << "Cancel as the door comes up";
    ASSERT_TRUE(next());
    ASSERT_TRUE(shows(front));
    key(Qt::Key_Escape);
    EXPECT_EQ(engine.RemoteDialog(), nullptr) << "Esc as the door comes up";
    ASSERT_TRUE(next());
    ASSERT_TRUE(shows(backDoor));
    auto* pause = engine.RemoteDialog()->findChild<QCheckBox*>();
    ASSERT_NE(pause, nullptr);
    Click(pause);
    EXPECT_TRUE(pause->isChecked()) << "the pause box as the door comes up";

    // The rest of the minute: the paused box keeps the back door; Return answers it once seen.
    while (request < 200) {
        ASSERT_TRUE(next()) << request;
        ASSERT_TRUE(shows(backDoor) || request > 100) << request;
        if (request == 100) {
            key(Qt::Key_Return);
            EXPECT_TRUE(Wait([&] { return opened(1) == 1; })) << "Return long after the back door came up";
            ASSERT_TRUE(Wait([&] { return shows(front); }));
        }
    }
    ASSERT_TRUE(shows(front)) << "the front door asks again every 600 ms: its countdown starts again";

    // The stop on the bar, clicked as the window system delivers it: the box steps aside for the
    // question, and comes back when the question is answered with Cancel.
    CExButton* stop = BarButton(CAcMonitorPaneBase::kCmdMonitor);
    ASSERT_NE(stop, nullptr);
    for (const QString& answer : {LangText(1, 2, 2), LangText(1, 2, 1)}) {
        testsupport::ModalAnswer question("the stop question", testsupport::IsWindowOf<CExMessageBox>,
                                          [&engine, answer](QWidget* box) {
                                              EXPECT_FALSE(engine.RemoteDialog() && engine.RemoteDialog()->isVisible())
                                                  << "the box covers the question";
                                              Click(ButtonOf(box, answer));
                                              return true;
                                          });
        QTest::mouseClick(site->windowHandle(), Qt::LeftButton, {}, stop->mapTo(site.get(), stop->rect().center()));
        EXPECT_EQ(question.Seen(), 1) << "the stop is in reach while the box asks";
        if (answer == LangText(1, 2, 2))
            EXPECT_TRUE(Wait([&] { return shows(front); })) << "back after the question";
    }
    ASSERT_TRUE(Wait([&] { return !engine.Running(); }));
    EXPECT_EQ(engine.RemoteDialog(), nullptr) << "the request goes with the monitoring";
    EXPECT_EQ(opened(0), 1);
    EXPECT_EQ(opened(1), 1);
}

// Cameras that pop up as events arrive leave the keys with the window the operator works in.
TEST_F(MapMonitorSiteTest, ACameraThatPopsUpLeavesTheKeysWhereTheOperatorWorks)
{
    PlaceMap();
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(Wait([this] { return Watching(pane->Engine(), 2); }));
    site->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(site.get()));
    MonitorEngine& engine = pane->Engine();
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn == 0 ? "the first pop-up" : "a pop-up closed and shown again");
        CardArrives();
        ASSERT_TRUE(Wait([&] { return engine.Popups().PopupOf(kCamera) >= 0; }));
        CVideoPopWnd* popup = engine.Popup(engine.Popups().PopupOf(kCamera));
        ASSERT_TRUE(Wait([&] { return popup->isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), site.get());
        popup->close();
    }
    pane->StopMonitoring(true);
    ASSERT_TRUE(Wait([this] { return !pane->Engine().Running(); }));
}

TEST_F(MapMonitorSiteTest, TheLiveListsScrollSidewaysWhileEventsArriveAndFillTheirPanes)
{
    EXPECT_EQ(events->View().geometry(), events->ClientRect()) << "the list fills its pane";
    PlaceMap();
    ASSERT_TRUE(pane->StartMonitoring());
    ASSERT_TRUE(Wait([this] { return Watching(pane->Engine(), 2); }));
    // A small screen: the list shows a few columns.
    site->resize(760, 560);
    QApplication::processEvents();
    QScrollBar* bar = events->View().horizontalScrollBar();
    CardArrives();
    ASSERT_GT(bar->maximum(), 0);
    const auto part = [bar](QStyle::SubControl control) { return ScrollBarPart(bar, control); };

    // The slider dragged to the far right, rows arriving while the mouse holds it.
    const QPoint grip = part(QStyle::SC_ScrollBarSlider).center();
    SendMouseStep(bar, {MouseStep::Press, Qt::LeftButton, grip});
    for (int dx : {40, 120, bar->width()}) {
        SendMouseStep(bar, {MouseStep::Move, Qt::LeftButton, grip + QPoint(dx, 0)});
        CardArrives();
    }
    SendMouseStep(bar, {MouseStep::Release, Qt::LeftButton, grip + QPoint(bar->width(), 0)});
    EXPECT_EQ(bar->value(), bar->maximum()) << "the drag reached the end";
    CardArrives();
    EXPECT_EQ(bar->value(), bar->maximum()) << "a new row keeps the place";

    // The left arrow, then the sideways wheel over the rows, each followed by a new row.
    SendMouseSteps(bar, MouseClick(Qt::LeftButton, part(QStyle::SC_ScrollBarSubLine).center()));
    const int arrowed = bar->value();
    EXPECT_LT(arrowed, bar->maximum());
    CardArrives();
    EXPECT_EQ(bar->value(), arrowed);
    QWheelEvent wheel(QPointF(40, 40), events->View().viewport()->mapToGlobal(QPointF(40, 40)), QPoint(),
                      QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(events->View().viewport(), &wheel);
    const int wheeled = bar->value();
    EXPECT_GT(wheeled, arrowed);
    CardArrives();
    EXPECT_EQ(bar->value(), wheeled);

    EXPECT_EQ(events->View().geometry(), events->ClientRect()) << "the list fills its pane after a resize";
    alarms->ActivePane();
    QApplication::processEvents();
    EXPECT_EQ(alarms->View().geometry(), alarms->ClientRect()) << "and so does the alarm list";
    pane->StopMonitoring(true);
    ASSERT_TRUE(Wait([this] { return !pane->Engine().Running(); }));
}

TEST_F(MapMonitorSiteTest, TheBarShowsTheMapADoubleClickPopsUpAnElementsCameraAndTheZoomToolStopsAt16)
{
    PlaceMap();
    CMapWnd& map = pane->Map();
    map.UpdateStatusText();
    auto* bar = pane->findChild<CExPaneToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(map.StatusText().contains(QStringLiteral("Ground floor")));
    EXPECT_EQ(bar->InfoText(), map.StatusText()) << "the map's name, mode, zoom and size on the bar";

    const auto titleOf = [this](int camera) {
        const int popup = pane->Engine().Popups().PopupOf(camera);
        return popup < 0 ? QStringLiteral("(no pop-up)") : pane->Engine().Popup(popup)->windowTitle();
    };
    const auto channel = [](int camera) { return GetVideoManage()->GetChannelName(camera) + QStringLiteral(" | "); };
    // A double click on Hall's door, which has camera 2.
    const QPoint door = map.Element(0)->GetIconRectOnMap(map.GetMapRect()).center();
    SendMouseStep(map.viewport(), {MouseStep::Move, Qt::NoButton, door});
    ASSERT_EQ(map.Hover(), map.Element(0));
    SendMouseSteps(map.viewport(), MouseDoubleClick(Qt::LeftButton, door));
    EXPECT_EQ(titleOf(kCamera), channel(kCamera) + QStringLiteral("Front"));
    EXPECT_EQ(map.Hover(), nullptr) << "the hover mark is cleared";

    // Show camera from a camera point's menu: titled after the point too.
    constexpr int kPointCamera = 5;
    CMapElement2* camera =
        map.AddElement(std::make_unique<CElemVideo>(&map, kPointCamera, GetVideoManage()->GetChannelName(kPointCamera)));
    camera->MoveTo(300, 60, map.GetMapRect());
    ASSERT_TRUE(ChooseFromMenu(*camera, CAcDockMonitorPane::kCmdShowCamera));
    EXPECT_EQ(titleOf(kPointCamera), channel(kPointCamera) + camera->Name());

    // Zoomed in to the limit, the zoom tool is off; Fit shows its mode.
    for (int i = 0; i < 30 && map.Viewport().Zoom() < kMapZoomLimit; ++i)
        ASSERT_TRUE(ClickBar(CAcDockMonitorPane::kCmdZoomIn));
    EXPECT_EQ(map.Viewport().Zoom(), kMapZoomLimit);
    ASSERT_NE(BarButton(CAcDockMonitorPane::kCmdZoomTool), nullptr);
    EXPECT_FALSE(BarButton(CAcDockMonitorPane::kCmdZoomTool)->isEnabled());
    EXPECT_EQ(bar->InfoText(), map.StatusText());
    ASSERT_TRUE(ClickBar(CAcDockMonitorPane::kCmdFit));
    EXPECT_EQ(BarButton(CAcDockMonitorPane::kCmdFit)->GetCheck(), map.Viewport().ActualSize() ? 1 : 0);
    EXPECT_TRUE(BarButton(CAcDockMonitorPane::kCmdZoomTool)->isEnabled());
}

// The door commands of the map's menus and of the camera view run beside the window and say in
// red which door, or which controller's doors, they failed on: Wing does not answer, Hall does.
TEST_F(MapMonitorSiteTest, TheDoorMenusOfTheMapAndTheCameraViewSayWhichDoorsFailed)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightKeep, 1);
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    ASSERT_TRUE(sim.SetAcceptMode(wingEndpoint, ctrlsim::AcceptMode::Refuse));
    PlaceMap();
    CMapWnd& map = pane->Map();
    auto* view = dynamic_cast<CAcDockMapVideo*>(site->Pane(5));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Channel(), -1) << "the camera view shows a channel";
    const QString wingDoor = monitor_test::StoredDoorName(wingId, 0);
    ASSERT_FALSE(wingDoor.isEmpty());
    const auto reportLines = [this] { return monitor_test::FailureLines(site->ReportPane()->Log()); };
    const auto hallDoors = [this] { return sim.Controller(hallEndpoint, 1); };

    struct Case {
        const char* where;
        std::function<bool()> choose;
        std::function<int()> pending;
        QString failed;                  // the red line's text before "----"
        std::function<bool()> hallDone;  // what Hall's doors show afterwards
    };
    const Case cases[] = {
        {"Wing's door on the map", [&] { return ChooseFromMenu(*map.Element(1), DoorCommands::kOpen); },
         [&] { return pane->DoorCommandsRunning().Pending(); },
         Fmt(LangText(1, 0xD000001A, 21), QStringLiteral("Wing-") + wingDoor), [] { return true; }},
        {"the map away from its points",
         [&] { return ChooseFromMenuAt(map.GetMapRect().bottomRight() - QPoint(5, 5), DoorCommands::kOpenAll); },
         [&] { return pane->DoorCommandsRunning().Pending(); }, Fmt(LangText(1, 0xD000001A, 43), QStringLiteral("Wing")),
         [&] { return hallDoors().doors[0].openCount == 1 && hallDoors().doors[1].openCount == 1; }},
        {"the camera view",
         [&] {
             QWidget* surface = &view->Surface();
             return popupmenu::Choose([&] { popupmenu::RightClick(surface, surface->rect().center()); },
                                      popupmenu::ByCommand(DoorCommands::kKeepAllOpen));
         },
         [&] { return view->DoorCommandsRunning().Pending(); }, Fmt(LangText(1, 0xD000001A, 44), QStringLiteral("Wing")),
         [&] { return hallDoors().doors[0].kept == ctrlsim::SimDoor::Open && hallDoors().doors[1].kept == ctrlsim::SimDoor::Open; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int before = int(reportLines().size());
        ASSERT_TRUE(c.choose());
        ASSERT_TRUE(Wait([&] { return c.pending() == 0; }));
        const QStringList lines = reportLines().mid(0, int(reportLines().size()) - before);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.front().contains(c.failed + QStringLiteral("----"))) << lines.front().toStdString();
        EXPECT_TRUE(c.hallDone());
    }
}

// The operator opens Hall's door from the map (its exchange held on the route), then Wing's, then
// clicks Stop on the bar: the question shows once Hall's door has opened, and Wing's command waits
// for the answer, Cancel and then OK.
TEST_F(MapMonitorSiteTest, TheStopQuestionShowsOnceTheDoorCommandUnderWayWentOutAndHoldsTheNext)
{
    monitor_test::KeptRights kept;
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    monitor_test::HeldRoute route(sim.Port(hallEndpoint));
    ASSERT_EQ(monitor_test::StoreTcpPort(hallId, route.Port()), 0);
    PlaceMap();
    CMapWnd& map = pane->Map();
    ASSERT_TRUE(ClickBar(CAcMonitorPaneBase::kCmdMonitor));
    // Hall's state came: the monitor asks nothing more of it.
    ASSERT_TRUE(monitor_test::WaitFor([&] { return map.Element(0)->BaseState() == 1; }));

    monitor_test::DoorCommandsAtStop t;
    t.route = &route;
    t.chooseFirst = [&] { return ChooseFromMenu(*map.Element(0), DoorCommands::kOpen); };
    t.chooseSecond = [&] { return ChooseFromMenu(*map.Element(1), DoorCommands::kOpen); };
    t.firstDone = [this] { return sim.Controller(hallEndpoint, 1).doors[0].openCount; };
    t.secondDone = [this] { return sim.Controller(wingEndpoint, 1).doors[0].openCount; };
    t.pending = [this] { return pane->DoorCommandsRunning().Pending(); };
    t.stopButton = [this] { return BarButton(CAcMonitorPaneBase::kCmdMonitor); };
    t.monitoring = [this] { return pane->Engine().Running(); };
    monitor_test::ExpectTheStopQuestionWaitsForTheCommandUnderWayAndHoldsTheNext(t);
}
