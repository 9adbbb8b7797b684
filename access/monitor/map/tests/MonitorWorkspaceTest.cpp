// The map-monitor site in the program's frame, as a new installation opens it: no floor map, the
// help pane floating where the site's default layout puts it.
#include "access/monitor/live/MapMonitorPane.h"
#include "access/shell/SystemAccess.h"
#include "access/shell/tests/SiteTestSupport.h"
#include "core/Language.h"
#include "tests/support/MouseSequence.h"
#include "ui/bars/ExButton.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace sitetest;

namespace {

using MonitorWorkspace = WorkspaceTest<CSystemAccess>;

CExButton* BarButton(QWidget& pane, unsigned command)
{
    CIdleUpdate::RunNow();
    for (CExButton* button : pane.findChildren<CExButton*>())
        if (ControlId(button) == command && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

TEST_F(MonitorWorkspace, AStartWithoutAMapIsSaidWhereTheOperatorSeesItAndTheEyeShowsNoMonitoring)
{
    frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(10, 10, -30, -30));
    subsystem.ChangeSite(31);
    CAcSite* site = AccessSite();
    ASSERT_NE(site, nullptr);
    auto* pane = dynamic_cast<CAcDockMonitorPane*>(site->Pane(1));
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
    CExButton* eye = BarButton(*pane, CAcMonitorPaneBase::kCmdMonitor);
    ASSERT_TRUE(eye && eye->isEnabled());
    SendMouseSteps(eye, MouseClick(Qt::LeftButton, eye->rect().center()));
    CIdleUpdate::RunNow();

    EXPECT_FALSE(pane->Engine().Running());
    EXPECT_EQ(eye->GetCheck(), 0) << "the eye shows no monitoring";
    CDockReportPane* report = site->ReportPane();
    ASSERT_NE(report, nullptr);
    const CReportLog& log = report->Log();
    ASSERT_GT(log.LineCount(), 0);
    EXPECT_TRUE(log.Line(0).endsWith(LangText(1, 0xD000001A, 10)));
    EXPECT_EQ(log.LineColor(0), kReportItemFailed);
    // The line shows: the report pane is on screen and no other window of the program lies over it.
    ASSERT_TRUE(report->isVisible());
    const QRect lines(report->mapToGlobal(QPoint(0, 0)), report->size());
    int floating = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window == report->window())
            continue;
        ++floating;
        EXPECT_FALSE(window->frameGeometry().intersects(lines))
            << window->metaObject()->className() << " \"" << window->windowTitle().toStdString() << "\" covers the report";
    }
    EXPECT_GE(floating, 1) << "the help pane floats as the default layout has it";
}
