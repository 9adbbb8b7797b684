// Context help of the query-result and report panes: clicks that come through the window system
// ask the main window for the pane's help topic, also from a floating window.
#include "tests/support/HelpTopicHost.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/panes/DockReportPane.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Docks the two panes the test clicks in. They are members of the site, so pointers to them hold
// only until the site is deleted.
class HelpSite : public CDockSiteBase {
public:
    CDockQueryResult result;
    CDockReportPane report;

protected:
    int OnCreate() override
    {
        result.Create(this, QStringLiteral("Query Result"), 2, 1);
        result.OnCreate();
        report.Create(this, QStringLiteral("Report"), 3, 0);
        // The report pane takes its place from result.Area(), so the result pane has to be docked
        // before it.
        result.DockToSite(this, nullptr, 0.6, 1, 0, 0);
        report.DockToSite(this, result.Area(), 0.4, 1, 0, 0);
        SetReportPane(&report);
        RelayoutArea();
        return 1;
    }
};

} // namespace

// Runs a table of clicks against one docked site and compares the whole list of topics the host
// received, so a missing, extra or repeated request fails as well as a wrong one. The result pane
// is then dragged out and clicked once more.
TEST(ContextHelp, ClicksInTheResultAndReportPanesAskForTheirTopics)
{
    LoadEnglishTexts();
    CMemoryProfile profile;
    SetUiProfile(&profile);
    HelpTopicHost host;
    host.resize(700, 300);
    auto* site = new HelpSite;
    site->Create(&host, 0x00D00031);
    site->setGeometry(host.rect());
    site->RelayoutArea();
    host.show();
    QApplication::processEvents();
    CDockQueryResult& result = site->result;
    // The clicks aim at the viewport, since a Qt scroll area gets its mouse events through that
    // child widget.
    QWidget* rows = result.GetList()->viewport();
    QWidget* pageBox = result.ToolBar()->GetCtrlByID(CDockQueryResult::kCmdPageBox);
    QWidget* lines = site->report.TextControl()->viewport();
    const QPoint caption(40, 8);
    const QPoint inside(30, 20);
    auto pageSize = std::make_unique<CDlgPageNum>(&result);
    pageSize->show();
    // The click goes through the window system, so the dialog must be on screen before its case
    // runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pageSize.get(), korvtest::kHangMs));

    struct Case {
        const char* what;
        QWidget* widget;
        QPoint at;
        Qt::MouseButton button;
        QPoint releaseAt;   // in widget's coordinates
        std::vector<int> topics;
    };
    const Case cases[] = {
        {"left click in the result list", rows, inside, Qt::LeftButton, inside, {1271}},
        {"right click in the result list", rows, inside, Qt::RightButton, inside, {1271}},
        {"left click on the page box", pageBox, QPoint(5, 5), Qt::LeftButton, QPoint(5, 5), {1271}},
        {"middle click in the result list", rows, inside, Qt::MiddleButton, inside, {}},
        // On the caption the right press asks, the left one only when released.
        {"left click on the result caption", &result, caption, Qt::LeftButton, caption, {1271}},
        {"right click on the result caption", &result, caption, Qt::RightButton, caption, {1271}},
        // A dialog of the pane is a window of its own.
        {"left click in the result pane's page size dialog", pageSize.get(), inside, Qt::LeftButton, inside, {}},
        {"left press in the list, released over the caption", rows, inside, Qt::LeftButton,
         rows->mapFrom(&result, caption), {1271, 1271}},
        {"left click in the report", lines, inside, Qt::LeftButton, inside, {0}},
        {"right click on the report caption", &site->report, caption, Qt::RightButton, caption, {0}},
        {"middle click in the report", lines, inside, Qt::MiddleButton, inside, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list, so its topics cannot come from the click before.
        host.topics.clear();
        ClickThroughWindow(c.widget, c.at, c.button, c.releaseAt);
        EXPECT_EQ(host.topics, c.topics) << c.what;
    }
    // The table holds the dialog's raw pointer, so the dialog may go only now that the loop is
    // done.
    pageSize.reset();

    // Floating in a window of its own, the result pane still reaches the main window.
    result.TrackPress(caption);
    result.TrackMove(caption + QPoint(6, 6));
    // The host is 300 high, so a point 500 down in its coordinates lies below it and the drop
    // lands outside the main window.
    result.TrackMove(result.mapFromGlobal(host.mapToGlobal(QPoint(350, 500))));
    result.TrackRelease();
    QApplication::processEvents();
    // Without these two checks the click below could pass from a pane that is still docked.
    ASSERT_EQ(site->FloatSites().size(), 1);
    ASSERT_EQ(result.window(), site->FloatSites().first());
    host.topics.clear();
    ClickThroughWindow(rows, inside, Qt::LeftButton, inside);
    EXPECT_EQ(host.topics, std::vector<int>{1271});

    site->DestroySite();
    delete site;
    // The profile is a local of this test, so it is unset before it goes out of scope.
    SetUiProfile(nullptr);
}
