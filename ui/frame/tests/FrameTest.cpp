// The docking main frame with a stub subsystem on the offscreen platform: bars, tab tool, left
// pane, a site and the status bar laid out; commands routed through the site first; the site's
// veto; print preview hiding and restoring the bars. Renders build/test-output/main-frame.png.
#include "tests/support/HangLimit.h"
#include "tests/support/MenuBarClicks.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/panes/BgTree.h"
#include "ui/frame/DockFrameWnd.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/ExToolBar.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/LeftPane.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/skin/Picture.h"
#include "ui/frame/SubSystem.h"
#include "ui/bars/TabTool.h"
#include "ui/UiServices.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/skin/SkinLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kSystemId = 0xD000;
// 0xD0000001: the tool bar gets it as its resource section, and Texts answers for it with the tab
// names.
constexpr unsigned kTabSection = (unsigned(kSystemId) << 16) + 1;
// The four numbers must stay consecutive, because StubSubSystem::SetTool makes its button ids by
// adding 0 to 3 to this one.
constexpr unsigned kCmdBoth = 0x9001;      // site and frame both handle it: the site wins
constexpr unsigned kCmdFrameOnly = 0x9002;
constexpr unsigned kCmdPaneOnly = 0x9003;  // only the pane handles it (and the frame shares kCmdFrameOnly)
constexpr unsigned kCmdNobody = 0x9004;

// The command handlers append a word here, so the content and order of the list show who handled a
// command. The list is static and outlives a test, which is why SetUp clears it.
std::vector<QString>& Log()
{
    static std::vector<QString> log;
    return log;
}

// The text source of these tests. It knows strings 0 to 2 of the tab section; any other request
// gets 0 and leaves text untouched.
int Texts(int type, unsigned mainId, unsigned stringId, QString& text)
{
    if (type == 1 && mainId == kTabSection) {
        const char* names[] = {"Configuration", "Monitoring", "Query"};
        if (stringId < 3) {
            text = QString::fromLatin1(names[stringId]);
            return 1;
        }
    }
    return 0;
}

// A list pane: a tool bar over a list, handling one command of its own.
class ListPane : public CDockPane, public CCommandTarget {
public:
    // Held by value although they become child widgets: members are destroyed before the QWidget
    // base, so both have left the child list by the time that base deletes its children.
    CExPaneToolBar bar;
    QListWidget list;

    ListPane()
    {
        AddCommand(kCmdPaneOnly, [] { Log().push_back(QStringLiteral("pane")); });
        // A pane command whose number the frame's menu uses too, disabled in the pane.
        AddCommand(kCmdFrameOnly, [] { Log().push_back(QStringLiteral("pane's own")); });
        // If the pane were on the main route, this handler would grey the main tool bar's button
        // and the menu item of the same number.
        AddUpdate(kCmdFrameOnly, [](CCmdUI& ui) { ui.Enable(0); });
    }
    void Build(CDockSiteBase* site)
    {
        Create(site, QStringLiteral("Controllers"), 1, 1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar.Create(this, QRect(0, 0, 300, 25), 1);
        // The separator counts as a control, so GetCtrl finds these buttons at 0, 1 and 3; index 3
        // is kCmdNobody.
        bar.AddButton(skin::kPaneButtonFirstX, 0, kCmdPaneOnly, 0);
        bar.AddButton(skin::kPaneButtonFirstX + 23, 0, kCmdBoth, 0);
        bar.AddSeparator();
        bar.AddButton(skin::kPaneButtonFirstX + 46, 0, kCmdNobody, 1);
        bar.UpdateInfo(QStringLiteral("3 controllers"));
        bar.setFixedHeight(bar.Relayout(300));
        layout->addWidget(&bar);
        list.addItems({QStringLiteral("Controller 1 (front door)"), QStringLiteral("Controller 2 (garage)"),
                       QStringLiteral("Controller 3 (stores)")});
        list.setFrameShape(QFrame::NoFrame);
        layout->addWidget(&list);
    }
};

// A site of three panes whose consent to being left is set by the test. It handles kCmdBoth as the
// frame does, with a different log word, so the log tells which of them was asked first.
class StubSite : public CDockSiteBase {
public:
    ListPane listPane;
    CDockReportPane report;
    CDockWebPane help;
    int allowLeave = 1;

    StubSite() { AddCommand(kCmdBoth, [] { Log().push_back(QStringLiteral("site")); }); }
    int OnSwitching() override { return allowLeave; }

protected:
    int OnCreate() override
    {
        listPane.Build(this);
        report.Create(this, QStringLiteral("Report"), 3, 0);
        help.Create(this, QStringLiteral("Help"), 4, 0);
        help.EnableToolBar(1);
        // The help test finds the link by the words "door settings", so they may occur only once
        // in the page. The link's site, 9, must differ from site 8, which SetUp opens, or the test
        // could not see a change.
        help.Browser()->setHtml(QStringLiteral(
            "<h3>Controllers</h3><p>Select a controller in the list to edit its settings. "
            "Open the <a href=\"SCS:9\">door settings</a> for its doors.</p>"));
        // The list pane docks first, with no neighbour to name; the other two are placed against
        // its area, which they could not use before this call.
        listPane.DockToSite(this, nullptr, 0.55, 1, 1, 0);
        report.DockToSite(this, listPane.Area(), 0.3, 0, 0, 0);
        help.DockToSite(this, listPane.Area(), 0.4, 1, 0, 0);
        SetReportPane(&report);
        SetHelpWebPane(&help);
        // A fixed time, set before the first line is sent, so the report and the rendered picture
        // do not change from run to run.
        const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 2));
        report.SetClock([when] { return when; });
        const QString lines[] = {QStringLiteral("Loading controllers\n"), QStringLiteral("3 controllers loaded\n")};
        SendReportLine(&report, &lines[0], kReportProgress);
        SendReportLine(&report, &lines[1], kReportSuccess);
        RelayoutArea();
        return 1;
    }
};

class StubLeftPane : public CLeftPane {
public:
    CBgTree tree;
    void Build(CDockFrameWnd* frame)
    {
        Create(frame, QStringLiteral("Navigation"), 0);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(contentsMargins());
        layout->addWidget(&tree);
        tree.setFrameShape(QFrame::NoFrame);
        tree.SetBackground(QRect(skin::kTreeBackgroundConfig.x, skin::kTreeBackgroundConfig.y,
                                 skin::kTreeBackgroundConfig.width, skin::kTreeBackgroundConfig.height));
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("Configuration")});
        for (const char* name : {"Controllers", "Doors", "Readers", "Time zones"})
            new QTreeWidgetItem(root, {QString::fromLatin1(name)});
        tree.expandAll();
    }
};

// Builds real panes and sites but keeps no history of its own: ChangeSite does not call the base,
// so m_history gets an entry only if OnActivate reopens a stored site.
class StubSubSystem : public CSubSystem {
public:
    // The same frame as m_pFrame, under its concrete type: building panes and sites needs the
    // window and its client area, which the CSubSystemFrame interface does not offer. It is used
    // unchecked, so it must be set before the first ChangeTab.
    CDockFrameWnd* frame = nullptr;
    int GetSystemID() override { return kSystemId; }
    QString GetVersionText() override { return QStringLiteral("1.0"); }
    int GetRightTable(const int** table) override
    {
        *table = nullptr;
        return 0;
    }
    QString GetRightField() override { return QStringLiteral("AcRight"); }
    int GetTabCount() override { return 3; }
    void GetTabList(int* tabs, int size) override
    {
        // Bounded by both the three tabs and the caller's size, so a shorter array gets the first
        // ids and nothing is written past its end.
        for (int i = 0; i < 3 && i < size; ++i)
            tabs[i] = i;
    }
    // Replaces the left pane and leaves the site alone when site is negative, as it is for a tab
    // command. The pane and the tab number are stored before OnTabChanged, because the frame reads
    // both back from there; the number must also precede ChangeSite, which puts it into the window
    // id.
    void ChangeTab(int tab, int site) override
    {
        delete m_pLeftPane;
        auto* left = new StubLeftPane;
        left->Build(frame);
        m_pLeftPane = left;
        m_nCurTab = tab;
        if (m_pFrame)
            m_pFrame->OnTabChanged();
        if (site >= 0)
            ChangeSite(site);
    }
    void ChangeSite(int site) override
    {
        if (m_pSite) {
            m_pSite->DestroySite();
            delete m_pSite;
        }
        auto* s = new StubSite;
        // Stored along with m_nCurSite before OnSiteChanged, in which the frame fetches the new
        // site through Site().
        m_pSite = s;
        s->Create(frame->Client(), SiteWindowId(kSystemId, m_nCurTab, site));
        m_nCurSite = site;
        if (m_pFrame)
            m_pFrame->OnSiteChanged();
    }
    int ManageDatabase() override { return 0; }
    int SetTool(CSubSystemToolBar* bar) override
    {
        bar->ClearAll();
        bar->SetResourceID(kTabSection);
        for (int i = 0; i < 4; ++i) {
            if (i == 2)
                bar->AddSeparator();
            // Gives ids 0x9001 to 0x9004, each image strip 32 pixels right of the last. The
            // separator before the third button takes index 2, so GetCtrl(3) is 0x9003, the pane's
            // command.
            bar->AddButton(skin::kMainButtonFirstX + 32 * i, skin::kMainButtonY, kCmdBoth + unsigned(i), 0);
        }
        bar->Relayout();
        return 1;
    }
    // Hides the base accessor to spare the tests a cast. The downcast holds because ChangeSite
    // stores nothing but a StubSite here.
    StubSite* Site() const { return static_cast<StubSite*>(m_pSite); }
};

// A main frame with the bars and command handlers a host would add. It turns tab and site commands
// into calls on the subsystem, which answers through the three On... methods below.
class TestFrame : public CDockFrameWnd {
public:
    CExToolBar* toolBar = new CExToolBar;
    CTabTool* tabTool = new CTabTool;
    CExStatusBar* status = new CExStatusBar;
    StubSubSystem* subsystem = nullptr;

    TestFrame()
    {
        toolBar->Create(Client(), 130);
        tabTool->Create(Client(), 131);
        setStatusBar(status);
        status->SetIndicatorCount(3);
        status->SetPaneText(0, QStringLiteral("Ready"));
        status->SetPaneText(1, QStringLiteral("Operator: admin"));
        status->SetPaneText(2, QStringLiteral("2024-03-07"));
        QMenu* platform = menuBar()->addMenu(QStringLiteral("&Platform"));
        // The command number travels in the action's data; the item's text plays no part in
        // finding the command.
        platform->addAction(QStringLiteral("Frame only"))->setData(kCmdFrameOnly);
        menuBar()->addMenu(QStringLiteral("&View"));
        menuBar()->addMenu(QStringLiteral("&Help"));
        RouteMenu(menuBar());
        AddCommand(kCmdBoth, [] { Log().push_back(QStringLiteral("frame")); });
        AddCommand(kCmdFrameOnly, [] { Log().push_back(QStringLiteral("frame only")); });
        // kCmdBoth gets no update handler here, so its main tool bar button stays disabled until a
        // test adds one to the site.
        AddUpdate(kCmdFrameOnly, [](CCmdUI& ui) { ui.Enable(1); });
        // The tab is the offset in the range, so kTabCommandBase + 1 opens tab 1. The switching
        // flag spans the rebuild, and the layout is recalculated after it is cleared, when the new
        // pane is in place.
        AddCommandRange(kTabCommandBase, kTabCommandBase + 0xFF, [this](unsigned id) {
            SetSwitching(1);
            subsystem->ChangeTab(int(id - kTabCommandBase), -1);
            SetSwitching(0);
            RecalcLayout(true);
        });
        AddCommandRange(kSiteCommandBase, kSiteCommandBase + 0xFF, [this](unsigned id) {
            // There is no current site when the first one is opened, so nobody is asked then.
            // Later a 0 from the site ends the command before anything is destroyed.
            if (CurrentSite() && !CurrentSite()->OnSwitching())
                return;
            SetSwitching(1);
            subsystem->ChangeSite(int(id - kSiteCommandBase));
            SetSwitching(0);
            RecalcLayout(true);
        });
    }
    // On activation this comes after OnTabChanged, which ran while the tab tool had no tabs yet.
    // The current tab is therefore set again once SetTool has filled it.
    void OnSubSystemChanged() override
    {
        std::vector<int> tabs(size_t(subsystem->GetTabCount()));
        subsystem->GetTabList(tabs.data(), int(tabs.size()));
        tabTool->SetTool(kTabSection, int(tabs.size()), tabs.data());
        if (!tabs.empty())
            tabTool->SetCurrent(0);
    }
    void OnTabChanged() override
    {
        tabTool->SetCurrent(unsigned(subsystem->CurrentTab()));
        SetLeftPane(subsystem->LeftPane());
    }
    void OnSiteChanged() override { SetCurrentSite(subsystem->Site()); }
};

// Gives each test a shown frame with tab 0 and site 8 open, reached by the same calls and commands
// a host uses.
struct FrameTest : ::testing::Test {
    CMemoryProfile profile;
    StubSubSystem subsystem;
    std::unique_ptr<TestFrame> frame;

    void SetUp() override
    {
        // The profile, the texts and the skin picture are global and come first, so that they are
        // there when the frame builds its bars and the subsystem is activated.
        SetUiProfile(&profile);
        SetUiTextLookup(&Texts);
        GetGlobalPicture()->Load(TestProgramDir() + QStringLiteral("/ioskin.dat"));
        Log().clear();
        frame = std::make_unique<TestFrame>();
        // Frame and subsystem point at each other. The links must be complete before OnActivate,
        // which at once builds a left pane in the frame and calls back into it.
        frame->subsystem = &subsystem;
        subsystem.frame = frame.get();
        subsystem.SetFrame(frame.get());
        frame->resize(960, 620);
        frame->show();
        subsystem.OnActivate();
        subsystem.SetTool(frame->toolBar);
        // Sent as a command rather than by calling ChangeSite, so the frame's switching and layout
        // steps run as well.
        frame->OnCmdMsg(kSiteCommandBase + 8);
        // Runs the update pass now instead of waiting for idle time; the events it and the layout
        // posted are handled next.
        CIdleUpdate::RunNow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Must come before the frame goes: the site is a child of the frame's client area, and its
        // window would otherwise be deleted with the frame while the subsystem still held the
        // pointer. It also calls back into the frame, which has to be alive for that.
        subsystem.OnDeactivate();
        frame.reset();
        GetGlobalPicture()->Unload();
        // The globals are reset while the profile member still exists, so none is left pointing at
        // a destroyed fixture.
        SetUiTextLookup(nullptr);
        SetUiProfile(nullptr);
    }
};

}  // namespace

// Checks the arithmetic of the layout: two full-width bars on top, then the left pane at its
// initial width and the site filling the rest of the client area.
TEST_F(FrameTest, LaysOutBarsLeftPaneAndSiteAndRendersIt)
{
    ASSERT_NE(subsystem.Site(), nullptr);
    QWidget* client = frame->Client();
    EXPECT_EQ(frame->toolBar->geometry(), QRect(0, 0, client->width(), kMainToolBarHeight));
    EXPECT_EQ(frame->tabTool->geometry(), QRect(0, kMainToolBarHeight, client->width(), kTabToolHeight));
    QWidget* left = subsystem.LeftPane();
    const int top = kMainToolBarHeight + kTabToolHeight;
    EXPECT_EQ(left->geometry(), QRect(0, top, kLeftPaneInitialWidth, client->height() - top));
    EXPECT_EQ(subsystem.Site()->geometry(), QRect(kLeftPaneInitialWidth, top, client->width() - kLeftPaneInitialWidth,
                                                  client->height() - top));
    EXPECT_EQ(frame->SiteArea(), subsystem.Site()->geometry());
    EXPECT_EQ(frame->tabTool->Current(), frame->tabTool->Button(0));
    EXPECT_TRUE(frame->status->isVisible());
    subsystem.Site()->listPane.MakeActive();

    const QImage picture = SaveAndGrabPicture(*frame, "main-frame.png");
    ASSERT_FALSE(picture.isNull());
    // Geometry says nothing about painting, so the rendered picture is compared with the child
    // widgets too.
    EXPECT_TRUE(PictureShowsChild(picture, *frame, *left)) << "the left pane where the layout puts it";
    EXPECT_TRUE(PictureShowsChild(picture, *frame, *frame->tabTool));
}

TEST_F(FrameTest, MainCommandsReachTheSiteThenTheFrameAndNeverAPane)
{
    StubSite* site = subsystem.Site();
    // The operator works in the list: a click there makes its pane the active one.
    QListWidget& list = site->listPane.list;
    // The click goes to the viewport, because that is the widget in a Qt item view that receives
    // the mouse, and visualItemRect is given in its coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    ASSERT_EQ(CDockPane::ActivePaneOf(), &site->listPane);

    // Main tool bar: the route decides; without update handlers a button is disabled, and the
    // pane's handlers and update handlers are not on the route.
    site->AddUpdate(kCmdBoth, [](CCmdUI& ui) { ui.Enable(1); });
    // The new update handler takes effect with the next pass, so one is run before the buttons are
    // looked at.
    CIdleUpdate::RunNow();
    ASSERT_EQ(ControlId(frame->toolBar->GetCtrl(1)), kCmdFrameOnly);
    ASSERT_EQ(ControlId(frame->toolBar->GetCtrl(3)), kCmdPaneOnly);
    EXPECT_TRUE(frame->toolBar->GetCtrl(0)->isEnabled());
    EXPECT_TRUE(frame->toolBar->GetCtrl(1)->isEnabled()) << "the frame's update, not the pane's";
    EXPECT_FALSE(frame->toolBar->GetCtrl(3)->isEnabled()) << "a pane's command is not the main tool bar's";
    QTest::mouseClick(frame->toolBar->GetCtrl(0), Qt::LeftButton);
    QTest::mouseClick(frame->toolBar->GetCtrl(1), Qt::LeftButton);
    // A disabled button ignores the click, so three clicks leave two words in the log. The first
    // is "site" although the frame handles kCmdBoth as well.
    QTest::mouseClick(frame->toolBar->GetCtrl(3), Qt::LeftButton);
    EXPECT_EQ(Log(), (std::vector<QString>{QStringLiteral("site"), QStringLiteral("frame only")}));

    // The menu item of the number the pane shares: its state and its command are the frame's.
    Log().clear();
    const menubar::ItemState item = menubar::UseItem(frame->menuBar(), kCmdFrameOnly, true);
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(Log(), (std::vector<QString>{QStringLiteral("frame only")}));
    // 0 means that no target on the route handled the command, even though the active pane has a
    // handler for it.
    EXPECT_EQ(frame->OnCmdMsg(kCmdPaneOnly), 0) << "the frame's route holds no pane";
    EXPECT_EQ(frame->OnCmdMsg(kCmdNobody), 0);

    // The pane's own tool bar reaches its pane: enabled exactly where the pane handles the command.
    Log().clear();
    // Unlike the main tool bar, the pane's bar enables a button for which the pane has a handler
    // but no update handler. Index 3 is kCmdNobody, which has neither.
    EXPECT_TRUE(site->listPane.bar.GetCtrl(0)->isEnabled());
    EXPECT_FALSE(site->listPane.bar.GetCtrl(3)->isEnabled());
    QTest::mouseClick(site->listPane.bar.GetCtrl(0), Qt::LeftButton);
    EXPECT_EQ(Log(), (std::vector<QString>{QStringLiteral("pane")}));
}

TEST_F(FrameTest, AHelpPageLinkOpensItsSiteThroughTheFrame)
{
    ASSERT_EQ(subsystem.CurrentSite(), 8);
    CWebWnd* browser = subsystem.Site()->help.Browser();
    QTextCursor link = browser->document()->find(QStringLiteral("door settings"));
    ASSERT_FALSE(link.isNull());
    // find returns a cursor that selects the match. Moving two characters into it puts the click
    // inside the link instead of on its edge.
    link.setPosition(link.selectionStart() + 2);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(link).center());
    // The change may come after the click returns, hence the wait. Opening site 9 deletes site 8
    // together with the browser that was clicked, so the condition reads the subsystem and not the
    // browser.
    EXPECT_TRUE(QTest::qWaitFor([this] { return subsystem.CurrentSite() == 9; }, korvtest::kHangMs))
        << "the link \"SCS:9\" opens site 9 through the frame's command route";
}

TEST_F(FrameTest, TheSiteCanRefuseToBeLeft)
{
    StubSite* site = subsystem.Site();
    site->allowLeave = 0;
    // close() returns false when the frame turns the close request down, which it does here
    // because the site answers 0.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    QTest::mouseClick(frame->tabTool->Button(1), Qt::LeftButton);
    // Both the subsystem's tab and the highlighted button must stay at 0; a tab tool that moved
    // its mark before asking would fail the second check.
    EXPECT_EQ(subsystem.CurrentTab(), 0);
    EXPECT_EQ(frame->tabTool->Current(), frame->tabTool->Button(0));

    site->allowLeave = 1;
    QTest::mouseClick(frame->tabTool->Button(1), Qt::LeftButton);
    EXPECT_EQ(subsystem.CurrentTab(), 1);
    EXPECT_EQ(frame->tabTool->Current(), frame->tabTool->Button(1));
}

TEST_F(FrameTest, PreviewHidesTheWorkspaceAndRestoresOnlyWhatWasShown)
{
    auto* preview = new QPrintPreviewWidget;
    frame->SetPreviewView(preview);
    // Hidden before the preview starts, so that the test can tell restoring the former state from
    // simply showing every bar.
    frame->toolBar->hide();  // hidden by the operator
    frame->RecalcLayout(true);

    frame->SetPreview(true);
    // isHidden reports the widget's own hidden state and does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(frame->tabTool->isHidden());
    EXPECT_TRUE(subsystem.LeftPane()->isHidden());
    EXPECT_TRUE(subsystem.Site()->isHidden());
    EXPECT_FALSE(preview->isHidden());
    // During the preview the site area grows to take in the space of the hidden bars and left
    // pane, hence the top at 0.
    EXPECT_EQ(preview->geometry(), frame->SiteArea());
    EXPECT_EQ(preview->geometry().top(), 0);  // no bar above it

    frame->SetPreview(false);
    EXPECT_FALSE(frame->tabTool->isHidden());
    EXPECT_TRUE(frame->toolBar->isHidden());
    EXPECT_FALSE(subsystem.LeftPane()->isHidden());
    EXPECT_FALSE(subsystem.Site()->isHidden());
    EXPECT_TRUE(preview->isHidden());
    // With the tool bar still hidden, the tab tool is the one bar above the site, so the top is
    // its height and not the sum of both.
    EXPECT_EQ(subsystem.Site()->geometry().top(), kTabToolHeight);
}

TEST_F(FrameTest, StraySiteWindowsAreHiddenAndTheGripWidensTheColumn)
{
    auto* stray = new QWidget(frame->Client());
    // The widget carries a site window's id without being the current site, and that is enough for
    // the next layout to hide it.
    SetControlId(stray, CDockFrameWnd::kSiteWindowId);
    stray->show();
    frame->RecalcLayout(true);
    EXPECT_TRUE(stray->isHidden());

    auto* left = static_cast<CLeftPane*>(subsystem.LeftPane());
    // Two pixels inside the right edge lies on the grip, which reports itself as a caption and so
    // starts a drag. Moving 50 pixels right must widen the pane by 50 and push the site's left
    // edge by as much.
    const QPoint grip(left->width() - 2, 100);
    EXPECT_EQ(left->NcHitTest(grip), HTCAPTION);
    left->TrackPress(grip);
    ASSERT_TRUE(left->IsTracking());
    left->TrackMove(grip + QPoint(50, 0));
    left->TrackRelease();
    EXPECT_EQ(left->GetWidth(), kLeftPaneInitialWidth + 50);
    EXPECT_EQ(subsystem.Site()->geometry().left(), kLeftPaneInitialWidth + 50);
}

TEST_F(FrameTest, FloatingPanesTakePartInTheUpdatePass)
{
    StubSite* site = subsystem.Site();
    int enable = 0;
    // The variable is captured by reference, so the test changes the handler's answer between
    // passes without registering it again.
    site->listPane.AddUpdate(kCmdPaneOnly, [&enable](CCmdUI& ui) { ui.Enable(enable); });
    QWidget* button = site->listPane.bar.GetCtrl(0);
    CIdleUpdate::RunNow();
    ASSERT_FALSE(button->isEnabled());

    // Dragged out into a floating window, the pane's bar still follows its pane.
    CDockSiteFloat* f = site->CreateFloatSite();
    ASSERT_NE(f, nullptr);
    f->setGeometry(300, 200, 320, 220);
    f->show();
    ASSERT_TRUE(site->listPane.DockToSiteImp(f, nullptr, 1.0, 1, 1, 1));
    QApplication::processEvents();
    // The pane now belongs to another top-level window, so an update pass that walked just the
    // frame's own children would miss its bar.
    ASSERT_EQ(site->listPane.window(), f);
    enable = 1;
    CIdleUpdate::RunNow();
    EXPECT_TRUE(button->isEnabled());

    // The floating window makes room for the print preview with its site, and comes back after
    // it; its bar still follows its pane.
    frame->SetPreviewView(new QPrintPreviewWidget);
    frame->SetPreview(true);
    ASSERT_TRUE(site->isHidden());
    EXPECT_FALSE(f->isVisible());
    frame->SetPreview(false);
    EXPECT_TRUE(f->isVisible());
    enable = 0;
    CIdleUpdate::RunNow();
    EXPECT_FALSE(button->isEnabled());

    // A closed floating window is left alone until it shows again.
    f->OnClose();
    // The answer is now 1 but the button stays disabled, because the pass skips the closed window.
    // The pass after ShowPane brings it up to date.
    enable = 1;
    CIdleUpdate::RunNow();
    EXPECT_FALSE(button->isEnabled());
    site->listPane.ShowPane(1);
    ASSERT_TRUE(f->isVisible());
    CIdleUpdate::RunNow();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(FrameTest, ViewMenuItemsRunAndTakeTheirStateThroughTheFrame)
{
    StubSite* site = subsystem.Site();
    // Index 1 is the View menu, as the frame adds Platform, View and Help in that order.
    QMenu* view = frame->menuBar()->actions()[1]->menu();
    QMenu* paneMenu = site->CreateViewMenu();
    ASSERT_NE(paneMenu, nullptr);
    HarbixFuseMenu(view, paneMenu, -1, 0, 0, 0);
    // The caller deletes the source menu after fusing. The three items counted next show that the
    // View menu keeps its entries without it.
    delete paneMenu;
    ASSERT_EQ(view->actions().size(), 3);
    QAction* report = view->actions()[1];
    ASSERT_EQ(report->text(), QStringLiteral("Report"));

    // Hidden by its close button after the menu was built: the menu says so when it opens.
    site->report.HidePane(1);
    // Asks the handlers for the state now, as opening the menu does, so the tick follows the pane
    // and not the moment the menu was built.
    UpdateMenuState(view, frame.get());
    EXPECT_TRUE(report->isEnabled());
    EXPECT_FALSE(report->isChecked());
    EXPECT_TRUE(view->actions()[0]->isChecked());

    // Chosen once, it toggles once.
    report->trigger();
    // The pane was hidden, so one toggle shows it. If the command arrived twice, the second toggle
    // would hide it again.
    EXPECT_TRUE(site->report.IsDisplay());
    UpdateMenuState(view, frame.get());
    EXPECT_TRUE(report->isChecked());
}

// Leaving the application shows the active pane's caption inactive and ends its drag; coming
// back shows it active again. The events are the ones Qt sends the application.
TEST_F(FrameTest, LeavingTheApplicationShowsTheActivePaneInactiveUntilItReturns)
{
    ListPane& pane = subsystem.Site()->listPane;
    // Taken before the drag, to prove at the end that an interrupted drag moves nothing.
    const QRect placed = pane.geometry();
    pane.MakeActive();
    pane.TrackPress(QPoint(40, 8));
    pane.TrackMove(QPoint(60, 40));
    ASSERT_TRUE(pane.IsTracking());
    const auto sendToApplication = [](QEvent::Type type) {
        QEvent e(type);
        // sendEvent delivers at once, so the checks can follow without running the event loop.
        QCoreApplication::sendEvent(qApp, &e);
    };
    // Paints the pane afresh and reads one pixel of its caption. The point must lie on plain
    // background, clear of the title and the buttons, to equal the caption colour.
    const auto caption = [&pane] { return pane.grab().toImage().pixelColor(150, 10); };
    ASSERT_EQ(caption(), UiPaneTitleColor(1));

    sendToApplication(QEvent::ApplicationDeactivate);
    EXPECT_FALSE(pane.IsHighlighted());
    EXPECT_EQ(caption(), UiPaneTitleColor(0));
    EXPECT_EQ(CDockPane::ActivePaneOf(), &pane) << "it stays the active pane";
    EXPECT_FALSE(pane.IsTracking()) << "the drag ended";
    // The release arrives after the drag has ended and must have no effect: the pane keeps the
    // place it had before the press.
    pane.TrackRelease();
    EXPECT_EQ(pane.geometry(), placed);

    sendToApplication(QEvent::ApplicationActivate);
    EXPECT_TRUE(pane.IsHighlighted());
    EXPECT_EQ(caption(), UiPaneTitleColor(1));
}
