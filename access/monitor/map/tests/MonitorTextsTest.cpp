// The monitoring sites with rows in them, at the program's default font on the trial screen
// (1280 x 800): events and alarms arriving from a simulated controller with long names, the list
// monitor's controller tree and report lines, and the map editor's point list of a controller
// with inputs and relays. No text is drawn cut where the pane has room for it.
// Renders texts-monitor-*.png.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/map/DockMapPane.h"
#include "access/monitor/map/MapDialogs.h"
#include "access/monitor/map/MapWnd.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/shell/SystemAccess.h"
#include "access/shell/tests/SiteTestSupport.h"
#include "tests/support/CutTexts.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/bars/ExButton.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/DockReportPane.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sitetest;

namespace {

constexpr quint32 kTypeVN610 = 0x10222; // D family, network, with relays

class MonitorTexts : public WorkspaceTest<CSystemAccess> {
protected:
    void SetUp() override
    {
        WorkspaceTest<CSystemAccess>::SetUp();
        frame->resize(1280, 800);
        endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, "VN-610");
        CControllerData c =
            access_test::TcpController(QStringLiteral("Warehouse Block A North Wing"), sim.Port(endpoint), 1, kTypeVN610, 2);
        CAcServer server;
        ASSERT_EQ(server.CtrlAdd(c), 0);
        ctrlId = c.CtrlID;
    }
    bool Wait(const std::function<bool()>& done) { return commtest::WaitUntil(done); }
    // Opens a site and finds its pane (null when either is missing).
    template <class Pane>
    Pane* OpenSitePane(int siteId, unsigned paneId)
    {
        subsystem.ChangeSite(siteId);
        CAcSite* site = AccessSite();
        return site ? dynamic_cast<Pane*>(site->Pane(paneId)) : nullptr;
    }
    // A click on the pane bar's button of a command.
    static bool ClickBarButton(QWidget& pane, unsigned command)
    {
        CIdleUpdate::RunNow();
        for (CExButton* button : pane.findChildren<CExButton*>())
            if (ControlId(button) == command && button->isVisible() && button->isEnabled()) {
                SendMouseSteps(button, MouseClick(Qt::LeftButton, button->rect().center()));
                return true;
            }
        return false;
    }
    // A card at reader 1 and an alarm at input 1, and both lists showing them.
    void EventsAndAlarmsArrive(CAcSite& site)
    {
        auto* events = dynamic_cast<CAcDockEventList*>(site.Pane(3));
        auto* alarms = dynamic_cast<CAcDockAlarmList*>(site.Pane(2));
        ASSERT_TRUE(events && alarms);
        sim.PresentCardAt(endpoint, 1, 1, 4711, 1);
        sim.AlarmAt(endpoint, 1, 1, 1);
        ASSERT_TRUE(Wait([&] { return events->Model().Count() >= 1 && alarms->Model().Count() >= 1; }));
    }
    // The texts cut in the frame now, the alarm list brought forward for a second look.
    QStringList Look(CAcSite& site, const QString& name)
    {
        QStringList cut;
        for (const char* which : {"events", "alarms"}) {
            if (QByteArray(which) == "alarms")
                site.Pane(2)->ActivePane();
            const QString picture = QStringLiteral("texts-monitor-%1-%2.png").arg(name, QLatin1String(which));
            QApplication::processEvents();
            EXPECT_FALSE(SaveAndGrabPicture(*frame, picture.toUtf8().constData()).isNull());
            for (const QString& line : cuttexts::CutTexts(*frame))
                cut << picture + QStringLiteral(": ") + line;
        }
        return cut;
    }
    // The report's lines wider than the report shows them.
    static QStringList CutReportLines(CDockReportPane& report)
    {
        QStringList cut;
        QTextEdit* text = report.TextControl();
        const int room = text->viewport()->width() - 2 * int(text->document()->documentMargin());
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            if (!block.layout() || block.layout()->lineCount() == 0)
                continue;
            const int needed = qCeil(block.layout()->lineAt(0).naturalTextWidth());
            if (needed > room)
                cut << QStringLiteral("report line \"%1\" needs %2 px, has %3").arg(block.text()).arg(needed).arg(room);
        }
        return cut;
    }

    // Monitoring started by the pane's eye button, an event and an alarm arriving, both lists and
    // the report's lines looked at while it runs; then monitoring stops.
    template <class Pane>
    QStringList LookWhileMonitoring(Pane& pane, CAcSite& site, const QString& name)
    {
        QStringList cut;
        EXPECT_TRUE(ClickBarButton(pane, Pane::kCmdMonitor));
        if (Wait([&] { return pane.Engine().Monitored().size() == 1; })) {
            EventsAndAlarmsArrive(site);
            cut << Look(site, name) << CutReportLines(*site.ReportPane());
        } else {
            cut << QStringLiteral("monitoring did not start");
        }
        pane.StopMonitoring(true);
        EXPECT_TRUE(Wait([&] { return !pane.Engine().Running(); }));
        return cut;
    }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    int ctrlId = -1;
};

} // namespace

TEST_F(MonitorTexts, TheListMonitorShowsItsTreeRowsAndReportLinesWhole)
{
    auto* pane = OpenSitePane<CAcDockListMonitorPane>(33, 5);
    ASSERT_NE(pane, nullptr);
    CAcSite* site = AccessSite();
    ASSERT_TRUE(Wait([&] { return pane->Root() && pane->Root()->childCount() == 1 && !pane->WorkerRunning(); }));
    QStringList cut = LookWhileMonitoring(*pane, *site, QStringLiteral("list"));
    // The default layout again, with the tree loaded.
    site->ResetLayout();
    QApplication::processEvents();
    SaveAndGrabPicture(*frame, "texts-monitor-list-reset.png");
    for (const QString& line : cuttexts::CutTexts(*frame))
        cut << QStringLiteral("after Reset Layout: ") + line;
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MonitorTexts, TheMapMonitorShowsItsRowsWhole)
{
    auto* pane = OpenSitePane<CAcDockMonitorPane>(31, 1);
    ASSERT_NE(pane, nullptr);
    CAcSite* site = AccessSite();
    CMapWnd& map = pane->Map();
    map.AddElement(std::make_unique<CElemDoor>(&map, 0, ctrlId, 0, 0, QStringLiteral("Loading Bay Door"), 0, 0, 1,
                                               QStringLiteral("Loading Bay In"), QStringLiteral("Loading Bay Out")));
    map.AddElement(std::make_unique<CElemAlarm>(&map, 0, kElemAlarmInput, ctrlId, 0, 0,
                                                QStringLiteral("Warehouse Block A North Wing-Smoke detector")));
    const QStringList cut = LookWhileMonitoring(*pane, *site, QStringLiteral("map"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MonitorTexts, ThePointEditorShowsTheKindsAndNamesOfAControllersPointsWhole)
{
    // A link as long as an address of four three-digit parts and a five-digit port (stored only).
    CControllerData far = access_test::TcpController(QStringLiteral("Far"), 50000, 127, kTypeVN610, 2);
    far.CommString = QStringLiteral("127.100.100.100");
    ASSERT_EQ(CAcServer().CtrlAdd(far), 0);
    auto* pane = OpenSitePane<CAcDockMapPane>(30, 1);
    ASSERT_NE(pane, nullptr);
    QStringList cut;
    int points = 0;
    testsupport::ModalAnswer look("the point editor", testsupport::IsWindowOf<CDlgEditPoint>, [&](QWidget* window) {
        auto* dialog = static_cast<CDlgEditPoint*>(window);
        points = dialog->Points().topLevelItemCount();
        QApplication::processEvents();
        SaveAndGrabPicture(*dialog, "texts-monitor-point-editor.png");
        for (const QString& line : cuttexts::CutTexts(*dialog))
            cut << QStringLiteral("point editor: ") + line;
        dialog->reject();
        return true;
    });
    ASSERT_TRUE(ClickBarButton(*pane, map_pane::kEditPoints));
    EXPECT_EQ(look.Seen(), 1);
    EXPECT_GT(points, 4) << "doors, inputs and relays listed";
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// A row that arrives brings its list's tab forward in the group it shares; the keys and the
// active pane stay with the pane the operator works in.
TEST_F(MonitorTexts, AnArrivingRowBringsItsListForwardAndLeavesTheKeysWhereTheOperatorWorks)
{
    auto* pane = OpenSitePane<CAcDockMonitorPane>(31, 1);
    ASSERT_NE(pane, nullptr);
    CAcSite& site = *AccessSite();
    auto* events = dynamic_cast<CAcDockEventList*>(site.Pane(3));
    auto* alarms = dynamic_cast<CAcDockAlarmList*>(site.Pane(2));
    ASSERT_TRUE(events && alarms);
    ASSERT_EQ(events->Holder(), alarms->Holder()) << "the two lists share a tab group";
    CMapWnd& map = pane->Map();
    map.AddElement(std::make_unique<CElemDoor>(&map, 0, ctrlId, 0, 0, QStringLiteral("Gate"), 0, 0, 1,
                                               QStringLiteral("Gate In"), QStringLiteral("Gate Out")));
    ASSERT_TRUE(ClickBarButton(*pane, CAcDockMonitorPane::kCmdMonitor));
    ASSERT_TRUE(Wait([&] { return pane->Engine().Monitored().size() == 1; }));

    // The operator clicks into the map, away from its points; the keys are wherever the site
    // gave them, outside the lists.
    SendMouseSteps(&map, MouseClick(Qt::LeftButton, QPoint(map.width() - 5, map.height() - 5)));
    QWidget* keys = QApplication::focusWidget();
    CDockPane* active = CDockPane::ActivePaneOf();
    ASSERT_TRUE(keys != nullptr);
    ASSERT_FALSE(events->isAncestorOf(keys) || alarms->isAncestorOf(keys));
    ASSERT_TRUE(active != events && active != alarms);

    const struct {
        const char* what;
        CDockPane* list;
        std::function<void()> arrive;
    } rows[] = {
        {"an alarm", alarms, [&] { sim.AlarmAt(endpoint, 1, 1, 1); }},
        {"a card", events, [&] { sim.PresentCardAt(endpoint, 1, 1, 4711, 1); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrive();
        ASSERT_TRUE(Wait([&] { return row.list->Holder() == row.list; })) << "its tab comes forward";
        EXPECT_EQ(QApplication::focusWidget(), keys);
        EXPECT_EQ(CDockPane::ActivePaneOf(), active);
        EXPECT_FALSE(row.list->IsHighlighted());
    }
    pane->StopMonitoring(true);
    EXPECT_TRUE(Wait([&] { return !pane->Engine().Running(); }));
}
