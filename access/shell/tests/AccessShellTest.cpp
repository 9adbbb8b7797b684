// The access subsystem object in a frame of the test's own: site switching across tabs, rights
// checked when a site opens, menus and tool bar by mode, the navigation trees, the sites' layouts
// and switching guards. Renders build/test-output/access-site-*.png.
#include "access/shell/AcLeftPanes.h"
#include "access/shell/AcSitePane.h"
#include "access/shell/AcSites.h"
#include "access/shell/SiteIndex.h"
#include "access/shell/SystemAccess.h"

#include "access/shell/tests/LongNamedRecords.h"
#include "access/shell/tests/SiteTestSupport.h"
#include "tests/support/TreeClickPlaces.h"

#include "access/config/dialogs/DlgAddCtrl.h"
#include "access/config/dialogs/DlgChangeCommPass.h"
#include "access/config/dialogs/DlgReaderProtocol.h"
#include "access/config/dialogs/DlgSelCtrl.h"
#include "access/config/dialogs/DlgSelTime.h"
#include "access/monitor/live/MonitorOptions.h"
#include "access/monitor/map/MapDialogs.h"
#include "access/monitor/video/DlgSetDvrParam.h"
#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/employee/EmployeeFilterDialog.h"
#include "access/personnel/employee/EmployeeImportDialog.h"
#include "access/personnel/group/GroupDialogs.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "access/monitor/live/RemoteOpen.h"
#include "access/personnel/face/FaceDialogs.h"
#include "access/service/AcServer.h"
#include "controller/ControllerData.h"

#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/dock/DockArea.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/frame/DockFrameWnd.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/panes/BgTree.h"
#include "ui/panes/DockWebPane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/TextFit.h"

#include <QDir>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <set>

using namespace sitetest;

using AccessShellTest = WorkspaceTest<CSystemAccess>;

TEST_F(AccessShellTest, SitesOpenOnTheirTabWithTheirTreeAndAreStored)
{
    struct Step {
        int site;
        int tab;
        const char* tree;  // "ctrl", "query" or "" for none
        const char* built; // the site class, "about", or "" for none
    };
    const Step steps[] = {
        {8, 0, "ctrl", "CAcSiteController"},
        {0, 0, "ctrl", "about"},
        {45, 2, "query", "CAcSiteQueryEvent"},
        {31, 1, "", "CAcSiteMoniter"},
        {27, 0, "ctrl", ""},
        {13, 0, "ctrl", "CAcSiteCard"},
        {40, 2, "query", "about"},
        {33, 1, "", "CAcSiteListMonitor"},
        {26, 0, "ctrl", "CAcSiteEmail"},
    };
    for (const Step& s : steps) {
        QWidget* paneBefore = subsystem.LeftPane();
        const int tabBefore = subsystem.CurrentTab();
        subsystem.ChangeSite(s.site);
        SCOPED_TRACE(s.site);
        EXPECT_EQ(subsystem.CurrentSite(), s.site);
        EXPECT_EQ(subsystem.CurrentTab(), s.tab);
        EXPECT_EQ(StoredSite(), s.site);
        const QString tree = QLatin1String(s.tree);
        EXPECT_EQ(dynamic_cast<CAcLeftPaneCtrl*>(subsystem.LeftPane()) != nullptr, tree == QLatin1String("ctrl"));
        EXPECT_EQ(dynamic_cast<CAcLeftPaneQuery*>(subsystem.LeftPane()) != nullptr, tree == QLatin1String("query"));
        EXPECT_EQ(frame->CurrentLeftPane(), subsystem.LeftPane());
        if (tabBefore == s.tab) {
            EXPECT_EQ(subsystem.LeftPane(), paneBefore) << "the tree stays within a tab";
        }
        const QString built = QLatin1String(s.built);
        if (built.isEmpty()) {
            EXPECT_EQ(subsystem.Site(), nullptr);
        } else {
            ASSERT_NE(subsystem.Site(), nullptr);
            EXPECT_EQ(frame->CurrentSite(), subsystem.Site());
            EXPECT_EQ(subsystem.Site()->SiteId(), (0xD000 << 16) + (s.tab << 8) + s.site);
            if (built == QLatin1String("about")) {
                EXPECT_NE(dynamic_cast<CSiteAbout*>(subsystem.Site()), nullptr);
            }
            else
                EXPECT_EQ(AccessSite()->Spec().className, built);
        }
        if (CAcLeftPane* t = Tree())
            if (QTreeWidgetItem* item = t->ItemOf(s.site)) {
                EXPECT_EQ(t->Tree()->currentItem(), item) << "the tree follows the site";
            }
    }
    // The current site again changes nothing.
    CDockSiteBase* site = subsystem.Site();
    subsystem.ChangeSite(26);
    EXPECT_EQ(subsystem.Site(), site);
}

TEST_F(AccessShellTest, ASiteIsCheckedWhenItOpensNotOnlyGreyed)
{
    subsystem.ChangeSite(5);
    CDockSiteBase* week = subsystem.Site();
    Rights() = RightsText(AllRightsBut({8}));
    subsystem.ChangeSite(8);
    EXPECT_EQ(subsystem.CurrentSite(), 5);
    EXPECT_EQ(subsystem.Site(), week);
    // Through the frame's route too, and across a tab.
    frame->OnCmdMsg(SiteIndex::SiteCommand(8));
    EXPECT_EQ(subsystem.CurrentSite(), 5);
    Rights() = RightsText(AllRightsBut({45}));
    subsystem.ChangeSite(45);
    EXPECT_EQ(subsystem.CurrentSite(), 5);
    EXPECT_EQ(subsystem.CurrentTab(), 0);
    // Expert-only sites are refused outside expert mode, whatever the rights.
    Rights() = RightsText(AllRightsBut({}));
    GetVersionControl()->m_bExpertMode = 0;
    subsystem.ChangeSite(6);
    EXPECT_EQ(subsystem.CurrentSite(), 5);
    subsystem.ChangeSite(21);  // no right guards it
    EXPECT_EQ(subsystem.CurrentSite(), 21);
}

// The mail account behind its right, as on the attendance side: an operator with the monitoring
// rights alone finds the e-mail item grey, and neither his click nor his Up key from the item
// below (the face terminals) opens it; with right 27 both do.
TEST_F(AccessShellTest, TheEMailSiteOpensOnlyForAnOperatorWithItsRight)
{
    constexpr int kEmail = 26, kFaces = 23;
    const TreeDoor without = TryTreeDoor({18, 19}, kEmail, kFaces);
    EXPECT_TRUE(without.greyed);
    EXPECT_EQ(without.afterClick, 0);
    EXPECT_EQ(without.afterKey, kFaces);
    frame->OnCmdMsg(SiteIndex::SiteCommand(kEmail));
    EXPECT_EQ(subsystem.CurrentSite(), kFaces) << "nor through the frame's route";
    const TreeDoor with = TryTreeDoor({18, 19, SiteIndex::kRightEmail}, kEmail, kFaces);
    EXPECT_FALSE(with.greyed);
    EXPECT_EQ(with.afterClick, kEmail);
    EXPECT_EQ(with.afterKey, kEmail);
}

TEST_F(AccessShellTest, TheMonitorTabOpensTheMapEditorOnlyWithItsRight)
{
    struct Case {
        std::set<int> missing;
        int site;
    };
    const Case cases[] = {{{}, 30}, {{18}, 31}, {{18, 19}, -1}};
    for (const Case& c : cases) {
        subsystem.ChangeTab(0, -1);
        Rights() = RightsText(AllRightsBut(c.missing));
        subsystem.ChangeTab(1, -1);
        EXPECT_EQ(subsystem.CurrentTab(), 1);
        EXPECT_EQ(subsystem.CurrentSite(), c.site);
        EXPECT_EQ(subsystem.LeftPane(), nullptr);
        EXPECT_EQ(subsystem.Site() != nullptr, c.site >= 0);
        Rights() = RightsText(AllRightsBut({}));
    }
}

TEST_F(AccessShellTest, MenuTabsAndToolBarFollowExpertMode)
{
    struct Case {
        int expert;
        std::vector<int> tabs;
        QStringList popups;
        std::vector<unsigned> tools;
    };
    const unsigned prev = SiteIndex::kCmdPreviousSite;
    const unsigned next = SiteIndex::kCmdNextSite;
    auto S = [](int n) { return SiteIndex::SiteCommand(n); };
    const Case cases[] = {
        {1,
         {0, 1, 2},
         {QStringLiteral("S&etup"), QStringLiteral("&Monitor"), QStringLiteral("&Query")},
         {S(8), S(10), S(13), S(15), 0, S(17), S(18), S(19), 0, S(30), S(31), 0, S(45), S(49), 0, prev, next}},
        {0,
         {0, 2},
         {QStringLiteral("S&etup"), QStringLiteral("&Query")},
         {S(8), S(10), S(13), S(15), 0, S(17), S(18), 0, S(45), S(49), 0, prev, next}},
    };
    for (const Case& c : cases) {
        GetVersionControl()->m_bExpertMode = c.expert;
        SCOPED_TRACE(c.expert);
        ASSERT_EQ(subsystem.GetTabCount(), int(c.tabs.size()));
        std::vector<int> tabs(c.tabs.size());
        subsystem.GetTabList(tabs.data(), int(tabs.size()));
        EXPECT_EQ(tabs, c.tabs);
        std::unique_ptr<QMenu> menu(subsystem.CreateSystemMenu());
        ASSERT_NE(menu, nullptr);
        QStringList popups;
        for (QAction* a : menu->actions())
            if (a->menu())
                popups << a->text();
        EXPECT_EQ(popups, c.popups);
        ToolBarProbe bar;
        EXPECT_EQ(subsystem.SetTool(&bar), 1);
        EXPECT_EQ(bar.section, 0xD0000000u);
        EXPECT_EQ(bar.items, c.tools);
    }
    const int* table = nullptr;
    EXPECT_EQ(subsystem.GetRightTable(&table), 40);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[28], 40);
    EXPECT_EQ(subsystem.GetRightField(), QStringLiteral("AcRight"));
}

TEST_F(AccessShellTest, TreesShowTheirModeGreyWhatIsRefusedAndAskForHelpTopics)
{
    GetVersionControl()->m_bExpertMode = 0;
    Rights() = RightsText(AllRightsBut({12}));
    subsystem.ChangeTab(0, -1);
    CAcLeftPane* tree = Tree();
    ASSERT_NE(tree, nullptr);
    for (int site : {6, 9, 14, 19}) {
        EXPECT_EQ(tree->ItemOf(site), nullptr) << site;
    }
    for (int site : {0, 1, 5, 8, 13, 20, 21, 26}) {
        EXPECT_NE(tree->ItemOf(site), nullptr) << site;
    }
    // Site 13 (card) needs right 12: grey, not selectable; a click still asks for its help.
    QTreeWidgetItem* card = tree->ItemOf(13);
    EXPECT_TRUE(tree->IsGreyed(card));
    EXPECT_FALSE(tree->IsGreyed(tree->ItemOf(8)));
    ClickTreeItem(*tree, 13);
    EXPECT_EQ(subsystem.CurrentSite(), 0);
    EXPECT_EQ(ShownTreeItem(*tree), tree->ItemOf(0)) << "the refused item is not shown selected";
    // Right presses beside the labels, which select nothing: every item's topic, none for the
    // help groups and site 20; a middle press asks for nothing and opens nothing.
    frame->topics.clear();
    QWidget* items = tree->Tree()->viewport();
    const auto beside = [&](int site) {
        return QPoint(items->width() - 3, tree->Tree()->visualItemRect(tree->ItemOf(site)).center().y());
    };
    for (int site : {13, 0, 20, 8})
        QTest::mouseClick(items, Qt::RightButton, {}, beside(site));
    QTest::mouseClick(items, Qt::MiddleButton, {}, beside(13));
    QTest::mouseClick(items, Qt::MiddleButton, {}, tree->Tree()->visualItemRect(tree->ItemOf(8)).topLeft() + QPoint(4, 4));
    QTest::mouseClick(items, Qt::LeftButton, {}, tree->Tree()->visualItemRect(card).center());
    EXPECT_EQ(frame->topics, (std::vector<int>{1160, 1080, 1160}));
    EXPECT_EQ(subsystem.CurrentSite(), 0) << "nothing was opened";
    // Choosing an item opens its site through the frame.
    ClickTreeItem(*tree, 8);
    EXPECT_EQ(subsystem.CurrentSite(), 8);
    EXPECT_EQ(ShownTreeItem(*tree), tree->ItemOf(8));
    // A site without an item selects nothing.
    tree->SelectSite(30);
    EXPECT_EQ(tree->Tree()->currentItem(), tree->ItemOf(8));

    subsystem.ChangeSite(45);
    CAcLeftPane* query = Tree();
    ASSERT_NE(query, nullptr);
    for (int site : {46, 47, 48}) {
        EXPECT_EQ(query->ItemOf(site), nullptr) << site;
    }
    EXPECT_EQ(query->Tree()->currentItem(), query->ItemOf(45));
}

TEST_F(AccessShellTest, LeavingASiteStopsAFirstLoadSilentlyAndAsksThePage)
{
    UseProbePanes();
    subsystem.ChangeSite(8);
    ProbePane* list = Probe(1);
    ProbePane* page = Probe(2);
    ASSERT_TRUE(list && page);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"load"}));

    // A first load still running: stopped, waited for, and the page is not asked.
    list->running = 1;
    list->firstLoad = 1;
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"load", "stop", "wait"}));
    EXPECT_TRUE(page->calls.empty());

    // A page that refuses keeps the site, and the tree keeps the old item, alone highlighted.
    page->refuseLeave = 1;
    CAcLeftPane* tree = Tree();
    ClickTreeItem(*tree, 10);
    EXPECT_EQ(subsystem.CurrentSite(), 8);
    EXPECT_EQ(page->calls, (std::vector<std::string>{"cancelmode", "ask"}));
    EXPECT_EQ(ShownTreeItem(*tree), tree->ItemOf(8));

    // An operation the operator started must be stopped by him: the site says so and stays, and
    // the help does not turn to the site of the item clicked.
    page->refuseLeave = 0;
    list->running = 1;
    list->stop = 0;
    ExpectRefusedAsBusy();
    frame->topics.clear();
    QWidget* items = tree->Tree()->viewport();
    const QPoint label = PlacesOf(*tree->Tree(), tree->ItemOf(10)).labelEnd;   // on the label: it selects
    {
        commtest::BoxAnswer answer(0);
        QTest::mouseClick(items, Qt::LeftButton, {}, label);
        EXPECT_EQ(answer.Text(), LangText(1, 2, 52));
    }
    EXPECT_EQ(subsystem.CurrentSite(), 8);
    EXPECT_TRUE(frame->topics.empty()) << "the help turned to the refused site";
    // The same click once it is done opens the site and its help.
    list->running = 0;
    QTest::mouseClick(items, Qt::LeftButton, {}, label);
    EXPECT_EQ(subsystem.CurrentSite(), 10);
    EXPECT_EQ(frame->topics, std::vector<int>{AcNavHelpTopic(AcConfigTree(), 10)});
    subsystem.ChangeSite(8);
    frame->OnCmdMsg(SiteIndex::SiteCommand(10));
    EXPECT_EQ(subsystem.CurrentSite(), 10);
}

TEST_F(AccessShellTest, AQuerySiteWaitsOnlyForAQueryTheOperatorStopped)
{
    UseProbePanes();
    subsystem.ChangeSite(45);
    ProbePane* form = Probe(2);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->calls.empty()) << "a query site loads nothing when it opens";
    EXPECT_EQ(static_cast<CDockPane*>(AccessSite()->PrintList()), AccessSite()->Pane(1));
    form->running = 1;
    form->stop = 1;
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(form->calls, (std::vector<std::string>{"wait"}));
}

namespace {

// The default layout's floating window lies over the place of the one pane the site lets it
// cover, at most its own size, and over no other pane: when the site opens and after a reset.
void ExpectFloatOnlyOver(CAcSite& site, unsigned floating, unsigned over, QSize size)
{
    QApplication::processEvents();
    const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    ASSERT_EQ(site.FloatSites().size(), 1);
    CDockSiteFloat* window = site.FloatSites().first();
    EXPECT_EQ(site.Pane(floating)->Site(), window);
    ASSERT_TRUE(window->isVisible());
    const QRect place = onScreen(site.Pane(over));
    EXPECT_TRUE(place.contains(window->frameGeometry())) << "over the place of pane " << over;
    EXPECT_EQ(window->frameGeometry().bottomRight(), place.bottomRight());
    EXPECT_EQ(window->size(), size.boundedTo(place.size()));
    for (CDockPane* pane : site.Panes())
        if (pane != site.Pane(over) && pane->Site() == &site && pane->isVisible()) {
            EXPECT_FALSE(onScreen(pane).intersects(window->frameGeometry())) << "pane " << pane->PaneId();
        }
}

} // namespace

TEST_F(AccessShellTest, MonitoringSitesOpenTheLastMapAndTheirFloatingPanes)
{
    UseProbePanes();
    frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(10, 10, -30, -30));
    profile.FindContainer(QStringLiteral("AcMonitorOption"), 1);
    profile.SetProperty(QStringLiteral("DebugMode"), 7);
    subsystem.ChangeSite(31);
    ASSERT_NE(AccessSite(), nullptr);
    EXPECT_EQ(Probe(1)->calls, (std::vector<std::string>{"map 7"}));
    EXPECT_EQ(Probe(5)->calls, (std::vector<std::string>{"channel 0"}));
    ASSERT_NE(AccessSite()->PlaybackWindow(), nullptr);
    EXPECT_EQ(AccessSite()->PlaybackWindow()->property("controlId").toInt(), 8);
    // The help pane floats over the photo pane, never over the map or the report, whose lines say
    // what monitoring does; the alarm list shares the event list's group.
    ExpectFloatOnlyOver(*AccessSite(), 7, 4, QSize(400, 180));
    EXPECT_EQ(AccessSite()->Pane(2)->Holder(), AccessSite()->Pane(3));
    AccessSite()->OnCameraChannel(3);
    EXPECT_EQ(Probe(5)->calls.back(), "channel 3");
    AccessSite()->ResetLayout();
    ExpectFloatOnlyOver(*AccessSite(), 7, 4, QSize(400, 180));

    profile.FindContainer(QStringLiteral("AcMonitorOption"), 1);
    profile.SetProperty(QStringLiteral("DebugMode"), -1);
    subsystem.ChangeSite(32);
    EXPECT_TRUE(Probe(1)->calls.empty()) << "no map without a last map";
    // The map editor selects the first camera of its list and opens no map either.
    subsystem.ChangeSite(30);
    EXPECT_EQ(Probe(2)->calls, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(Probe(1)->calls.empty());
    // The snapshot pane floats at the result list's bottom right, never over the form or the help.
    for (const int query : {47, 48}) {
        SCOPED_TRACE(query);
        subsystem.ChangeSite(query);
        ExpectFloatOnlyOver(*AccessSite(), 4, 1, QSize(342, 300));
        AccessSite()->ResetLayout();
        ExpectFloatOnlyOver(*AccessSite(), 4, 1, QSize(342, 300));
    }
}

TEST_F(AccessShellTest, DefaultLayoutsPlaceThePanesAndRenderTheSites)
{
    frame->resize(1200, 760);
    subsystem.ChangeSite(8);
    QApplication::processEvents();
    // Help at the right, report at the bottom, list left of the page.
    const QRect site = AccessSite()->rect();
    const QRect help = PaneRect(4), report = PaneRect(3), list = PaneRect(1), page = PaneRect(2);
    EXPECT_GT(help.left(), site.width() * 6 / 10);
    EXPECT_EQ(help.height(), site.height());
    EXPECT_GT(report.top(), site.height() * 6 / 10);
    EXPECT_LT(list.right(), page.left());
    EXPECT_LT(page.bottom(), report.top());
    const QImage controller = Render(QStringLiteral("access-site-controller.png"));
    // The tree's picture (the skin's background) and the site's panes both show.
    QSet<QRgb> colours;
    for (int x = 0; x < controller.width(); x += 7)
        for (int y = 0; y < controller.height(); y += 7)
            colours.insert(controller.pixel(x, y));
    EXPECT_GT(colours.size(), 20);

    // The week schedule's layout: list left, help below the page, report below the list.
    subsystem.ChangeSite(5);
    AccessSite()->ResetLayout();
    QApplication::processEvents();
    EXPECT_LT(PaneRect(1).right(), PaneRect(2).left());
    EXPECT_GT(PaneRect(4).top(), PaneRect(2).bottom());
    EXPECT_GT(PaneRect(3).top(), PaneRect(1).bottom());

    subsystem.ChangeSite(33);
    QApplication::processEvents();
    const QImage monitor = Render(QStringLiteral("access-site-list-monitor.png"));
    subsystem.ChangeSite(45);
    QApplication::processEvents();
    EXPECT_LT(PaneRect(2).right(), PaneRect(1).left()) << "the form stands left of the result list";
    EXPECT_LT(PaneRect(2).bottom(), PaneRect(3).top()) << "the help pane below the form";
    const QImage query = Render(QStringLiteral("access-site-query-event.png"));
    EXPECT_NE(monitor, query);
    EXPECT_NE(controller, query);
}

// The sites of the configuration, monitoring and query tabs, each opened from the navigation
// with its first record clicked, and the dialogs opened from them, at the program's default
// font: no label, button, column title, cell, property row or window title is drawn cut.
// Renders texts-site-*.png and texts-dialog-*.png.
TEST_F(AccessShellTest, TextsShowWholeAtTheDefaultFont)
{
    // The card's owner is listed on the card and employee sites.
    ASSERT_NO_FATAL_FAILURE(sitetest::AddControllerWithCard(QStringLiteral("Main entrance")));
    // The program's window on the trial screen.
    frame->resize(1280, 800);
    std::vector<int> sites;
    for (const SiteIndex::SiteEntry& entry : SiteIndex::Entries())
        if (entry.kind != SiteIndex::SiteKind::Help)
            sites.push_back(entry.site);
    QStringList cut = CutTextsOfSites(sites, &SiteIndex::TabOf, QStringLiteral("texts-site-"));
    const auto look = [&cut](QWidget& window, const QString& picture) {
        QApplication::processEvents();
        ASSERT_FALSE(SaveAndGrabPicture(window, picture.toUtf8().constData()).isNull());
        for (const QString& line : cuttexts::CutTexts(window))
            cut << picture + QStringLiteral(": ") + line;
    };

    const auto lookAt = [&](QDialog& dialog, const QByteArray& name) {
        dialog.show();
        look(dialog, QString::fromLatin1(name));
        dialog.reject();
    };
    // The dialogs of the pages and panes, as their callers make them.
    MonitorOptions monitorOptions;
    DvrLinkParam recorder;
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
        {"add-controllers", [&] { return std::make_unique<CDlgAddCtrl>(frame.get()); }},
        {"choose-controller", [&] { return std::make_unique<CAcDlgSelCtrl>(frame.get()); }},
        {"time", [&] { return std::make_unique<CDlgSelTime>(frame.get()); }},
        {"terminal-address", [&] { return std::make_unique<CDlgSetIPAddress>(frame.get()); }},
        {"group-filter", [&] { return std::make_unique<CAcDlgGroupFilter>(frame.get(), QString()); }},
        {"choose-group", [&] { return std::make_unique<CAcDlgSelGroup>(frame.get()); }},
        {"add-cards", [&] { return std::make_unique<CAcDlgAddCard>(frame.get()); }},
        {"choose-card", [&] { return std::make_unique<CAcDlgSelCard>(frame.get()); }},
        {"employee-import", [&] { return std::make_unique<CAcDlgEmpImport>(frame.get(), CEmpImportParam()); }},
        {"employee-filter", [&] { return std::make_unique<CAcDlgEmpFilter>(frame.get(), CEmployeeFilter()); }},
        {"monitor-options", [&] { return std::make_unique<CAcDlgMonitorOption>(monitorOptions, frame.get()); }},
        {"recorder", [&] { return std::make_unique<CAcDlgSetDvrParam>(&recorder, frame.get()); }},
        {"map-name", [&] { return std::make_unique<CDlgMapName>(QStringLiteral("Ground floor"), -1, frame.get()); }},
        {"map-choice", [&] { return std::make_unique<CDlgMapSelect>(frame.get()); }},
        {"page-size", [&] { return std::make_unique<CDlgPageNum>(frame.get()); }},
        {"print-options", [&] { return std::make_unique<CDlgPrintOption>(frame.get()); }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        lookAt(*dialog, QByteArray("texts-dialog-") + name + ".png");
    }
    CAcDlgChangeCommPass commPassword(frame.get(), QString());
    lookAt(commPassword, "texts-dialog-comm-password.png");
    CDlgChangePassword terminalPassword(frame.get());
    lookAt(terminalPassword, "texts-dialog-terminal-password.png");
    // A custom frame of 40 bits, its last bit marked.
    CAcDlgReaderProtocol readerFormat(0x80000000u | 40u << 24 | 32u << 18 | 40u << 6 | 1u, frame.get());
    readerFormat.show();
    look(readerFormat, QStringLiteral("texts-dialog-reader-format.png"));
    const CReaderFramePreview* preview = &readerFormat.Preview();
    ASSERT_FALSE(preview->DrawnTexts().empty());
    for (const auto& [place, text] : preview->DrawnTexts())
        if (preview->fontMetrics().horizontalAdvance(text) > place.width())
            cut << QStringLiteral("reader format preview: \"%1\"").arg(text);
    readerFormat.reject();
    CAcDlgRemoteOpen remoteOpen(QStringLiteral("Main entrance door 1"), frame.get());
    lookAt(remoteOpen, "texts-dialog-remote-open.png");
    const QList<QWidget*> parts = remoteOpen.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* a : parts)
        for (QWidget* b : parts)
            if (a < b && a->geometry().intersects(b->geometry()))
                cut << QStringLiteral("remote opening: %1 runs into %2")
                           .arg(QString::fromLatin1(a->metaObject()->className()),
                                QString::fromLatin1(b->metaObject()->className()));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// The sites of the configuration and query tabs again, with records of long names: a
// controller, a department, and an employee holding a card (the monitoring sites show theirs in
// the texts test above). Renders long-texts-site-*.png.
TEST_F(AccessShellTest, ListsShowRecordsOfLongNamesWhole)
{
    AddLongNamedRecords(QStringLiteral("Annabel Warehouse-Keeper"));
    if (HasFatalFailure())
        return;
    frame->resize(1280, 800);
    std::vector<int> sites;
    for (const SiteIndex::SiteEntry& entry : SiteIndex::Entries())
        if (entry.kind != SiteIndex::SiteKind::Help && SiteIndex::TabOf(entry.site) != SiteIndex::kTabMonitor)
            sites.push_back(entry.site);
    const QStringList cut = CutTextsOfSites(sites, &SiteIndex::TabOf, QStringLiteral("long-texts-site-"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// A tree pane widens to its longest item at the default layout only: a width the operator drags
// the slider to is kept when the site opens again with its stored layout, and Reset Layout
// widens the tree again. (The controllers' site: the list left of the page.)
TEST_F(AccessShellTest, ATreeWidensToItsLongestItemAtTheDefaultLayoutOnly)
{
    AddLongNamedRecords(QStringLiteral("Annabel Warehouse-Keeper"));
    if (HasFatalFailure())
        return;
    frame->resize(1280, 800);
    constexpr int kControllers = 9;
    const auto open = [this] {
        subsystem.ChangeSite(kControllers);
        SiteTrees(*subsystem.Site());
        QApplication::processEvents();
        auto* pane = dynamic_cast<CListPaneShell*>(AccessSite()->Pane(1));
        EXPECT_NE(pane, nullptr);
        return pane;
    };
    const auto showsWhole = [](CListPaneShell& pane) {
        return TreeItemsWidth(&pane.Tree()) <= pane.Tree().viewport()->width();
    };
    CListPaneShell* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(showsWhole(*pane)) << "widened at the default layout";
    const int widened = PaneRect(1).width();

    // The slider right of the list, dragged 60 pixels to the left.
    const QPoint grip(PaneRect(1).right() + 3, PaneRect(1).center().y());
    SendMouseStepsUnder(AccessSite(), MouseDrag(Qt::LeftButton, grip, {grip - QPoint(30, 0), grip - QPoint(60, 0)}));
    QApplication::processEvents();
    const int dragged = PaneRect(1).width();
    ASSERT_LT(dragged, widened - 50);
    ASSERT_FALSE(showsWhole(*pane));

    subsystem.ChangeSite(5);
    pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_NEAR(PaneRect(1).width(), dragged, 1) << "the stored layout keeps the operator's width";
    EXPECT_FALSE(showsWhole(*pane));

    AccessSite()->ResetLayout();
    QApplication::processEvents();
    EXPECT_TRUE(showsWhole(*pane)) << "widened again by Reset Layout";
    EXPECT_NEAR(PaneRect(1).width(), widened, 1);
}

#include "AccessShellTest.moc"
