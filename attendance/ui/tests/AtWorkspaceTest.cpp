// The attendance subsystem object in a frame of the test's own: the rights rule, the menu and
// tool bar, the site factory across the two tabs, the switching guards of the site family with
// probe panes, and the navigation trees. Renders build/test-output/attendance-tree-*.png.
#include "attendance/engine/AtServer.h"
#include "attendance/engine/GlobalRegular.h"
#include "attendance/engine/Registrations.h"
#include "access/query/panes/QueryPanes.h"
#include "attendance/ui/AtLeftPanes.h"
#include "attendance/ui/AtPanes.h"
#include "attendance/ui/AtSiteIndex.h"
#include "attendance/ui/AtSites.h"
#include "attendance/ui/SystemAttendance.h"
#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"

#include "access/shell/tests/LongNamedRecords.h"
#include "access/shell/tests/SiteTestSupport.h"

#include "core/ErrorMessage.h"
#include "tests/support/ScopedLanguage.h"
#include "core/db/DataBase.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/dock/DockArea.h"
#include "ui/panes/BgTree.h"
#include "ui/panes/DockWebPane.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/propgrid/PropKinds.h"

#include <QMenu>
#include <QTest>
#include <QTreeWidgetItem>

using namespace sitetest;

namespace {

unsigned S(int site)
{
    return SiteIndex::SiteCommand(site);
}

int HasRightWith(bool expert, const std::set<int>& missing, int mode, unsigned command)
{
    AccessRightContext context;
    context.expertMode = expert;
    context.userHasRight = [&missing](int right) { return missing.count(right) == 0; };
    return AttendanceHasRight(mode, command, context);
}

std::set<int> NoRights()
{
    std::set<int> all;
    for (int r = 0; r < CUser::kRightCount; ++r)
        all.insert(r);
    return all;
}

} // namespace

TEST(AtRights, ModeExpertModeAndTheUsersRightsDecide)
{
    struct Case {
        bool expert;
        std::set<int> missing;
        int mode;
        unsigned command;
        int expected;
    };
    const Case cases[] = {
        {false, {}, 2, S(15), 0},           // employee care exists only in expert mode
        {false, {}, 1, S(15), 1},
        {false, {3}, 1, S(15), 0},          // and it needs right 3, which holds the mail account
        {true, {3}, 3, S(15), 0},
        {true, {10}, 3, S(9), 0},           // departments follow right 10
        {true, {}, 3, S(9), 1},
        {false, {}, 3, S(9), 0},
        {true, {47}, 1, S(39), 0},          // leave report: right 47
        {true, {46}, 1, S(39), 1},
        {true, {46}, 1, S(40), 0},          // overtime-note report: right 46
        {true, {47}, 1, S(40), 1},
        {true, NoRights(), 1, S(0), 1},     // help pages and empty numbers need no right
        {true, NoRights(), 1, S(38), 1},
        {true, NoRights(), 1, S(32), 1},
        {false, NoRights(), 2, S(21), 1},   // mode 2 alone does not look at the rights
        {true, {19}, 1, S(21), 0},
        {true, {0}, 1, SiteIndex::kCmdUserManage, 0},
        {true, {1}, 1, SiteIndex::kCmdOptions, 0},
        {true, {2}, 1, SiteIndex::kCmdDatabaseManage, 0},
        {true, {40}, 1, SiteIndex::kCmdPrint, 0},
        {true, NoRights(), 1, SiteIndex::kCmdPreviousSite, 1},
        {true, {44}, 1, S(36), 0},
        {true, {50}, 1, S(43), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasRightWith(c.expert, c.missing, c.mode, c.command), c.expected)
            << "expert " << c.expert << " mode " << c.mode << " site " << int(c.command - kSiteCommandBase);
    }
    for (int site = 0; site <= 43; ++site) {
        EXPECT_EQ(HasRightWith(true, NoRights(), 2, S(site)), 1) << site;
    }
}

// What user management calls each right the commands ask: the operator's work, never a number.
TEST(AtRights, EveryRightACommandAsksIsNamedForWhatItGuards)
{
    ScopedEnglishTexts english;
    ASSERT_TRUE(english.Loaded());
    const RightName cases[] = {
        {AtSiteIndex::kRightCare, "Employee care"},  // the employee-care site, with the mail account
        {7, "Controllers"},
        {20, "Set controller clocks"},   // Adjust Time of the controller pane
        {21, "Initialise controllers"},  // Init Controller
        {40, "Print"},
    };
    const QStringList faults = RightNameFaults(0xD0010004, AtSiteIndex::RightTable(), cases);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST(AtRights, TheTableAndTheMenuWithoutExpertMode)
{
    const std::vector<int>& table = AtSiteIndex::RightTable();
    ASSERT_EQ(table.size(), 33u);
    EXPECT_EQ(table[3], 3);
    EXPECT_EQ((std::vector<int>(table.begin() + 26, table.end())), (std::vector<int>{44, 45, 47, 46, 48, 49, 50}));
    // Every right a command asks is in the table the operator edits.
    for (const SiteIndex::SiteEntry& e : AtSiteIndex::Entries())
        if (e.right >= 0) {
            EXPECT_NE(std::find(table.begin(), table.end(), e.right), table.end()) << e.site;
        }

    // The frame removes the items HasRight(2, ...) refuses.
    std::vector<int> removed;
    std::vector<int> reports;
    for (const SiteIndex::MenuPopup& popup : AtSiteIndex::MenuPopups())
        for (int site : popup.sites)
            if (site && !HasRightWith(false, {}, 2, S(site)))
                removed.push_back(site);
            else if (site >= 32 && AtSiteIndex::MenuCaption(site) == QLatin1String("Source"))
                reports.push_back(site);
    EXPECT_EQ(removed, (std::vector<int>{9, 15, 12, 16, 18, 19, 41}));
    EXPECT_EQ(reports, (std::vector<int>{42}));
}

namespace {

class AtWorkspaceTest : public WorkspaceTest<CSystemAttendance> {
protected:
    void TearDown() override
    {
        WorkspaceTest<CSystemAttendance>::TearDown();
        GlobalRegularCache::Instance().Reset();
    }
};

} // namespace

TEST_F(AtWorkspaceTest, MenuAndToolBar)
{
    std::unique_ptr<QMenu> menu(subsystem.CreateSystemMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Setup"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&Report"));
    std::vector<unsigned> commands;
    for (QAction* a : menu->actions()[1]->menu()->actions())
        commands.push_back(a->data().toUInt());
    EXPECT_EQ(commands, (std::vector<unsigned>{S(33), S(34), S(35), S(36), S(37), S(39), S(40), S(41), S(42), S(43)}));

    ToolBarProbe bar;
    EXPECT_EQ(subsystem.SetTool(&bar), 1);
    EXPECT_EQ(bar.section, 0xD0010000u);
    EXPECT_EQ(bar.items, (std::vector<unsigned>{S(6), 0, S(8), S(10), 0, S(13), S(14), 0, S(18), S(21), 0, S(36), S(37),
                                                S(42), S(43), 0, SiteIndex::kCmdPreviousSite, SiteIndex::kCmdNextSite}));
    EXPECT_EQ(subsystem.GetTabCount(), 2);
    EXPECT_EQ(subsystem.GetRightField(), QStringLiteral("AtRight"));
}

TEST_F(AtWorkspaceTest, TheFactoryOpensSitesOnTheirTabAndRecordsThem)
{
    struct Step {
        int site;
        int tab;
        const char* tree;   // "manage" or "query"
        const char* built;  // the site class, "about", or "" for none
    };
    const Step steps[] = {
        {13, 0, "manage", "CAtSiteDayRegular"},
        {36, 1, "query", "CAtSiteQueryDuty"},  // from tab 0: the tab changes first
        {5, 0, "manage", "CAcSiteController"},
        {22, 0, "manage", ""},
        {38, 1, "query", ""},
        {43, 1, "query", "CAcSiteQueryLog"},
        {31, 0, "manage", ""},
        {0, 0, "manage", "about"},
        {21, 0, "manage", "CAtSiteCount"},
        {32, 1, "query", "about"},
        {14, 0, "manage", "CAtSiteTeamRegular"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.site);
        QWidget* treeBefore = subsystem.LeftPane();
        const int tabBefore = subsystem.CurrentTab();
        subsystem.ChangeSite(s.site);
        EXPECT_EQ(subsystem.CurrentSite(), s.site);
        EXPECT_EQ(subsystem.CurrentTab(), s.tab);
        EXPECT_EQ(StoredSite(), s.site);
        const bool manage = QLatin1String(s.tree) == QLatin1String("manage");
        EXPECT_EQ(dynamic_cast<CAtLeftPaneManage*>(subsystem.LeftPane()) != nullptr, manage);
        EXPECT_EQ(dynamic_cast<CAtLeftPaneQuery*>(subsystem.LeftPane()) != nullptr, !manage);
        if (tabBefore == s.tab) {
            EXPECT_EQ(subsystem.LeftPane(), treeBefore) << "the tree stays within its tab";
        }
        const QString built = QLatin1String(s.built);
        if (built.isEmpty()) {
            EXPECT_EQ(subsystem.Site(), nullptr);
            EXPECT_EQ(frame->CurrentSite(), nullptr);
            continue;
        }
        ASSERT_NE(subsystem.Site(), nullptr);
        EXPECT_EQ(frame->CurrentSite(), subsystem.Site());
        EXPECT_EQ(subsystem.Site()->SiteId(), (0xD001 << 16) + (s.tab << 8) + s.site);
        if (built == QLatin1String("about")) {
            EXPECT_NE(dynamic_cast<CSiteAbout*>(subsystem.Site()), nullptr);
        } else {
            ASSERT_NE(AccessSite(), nullptr);
            EXPECT_EQ(AccessSite()->Spec().className, built);
            // Access sites too name their help pages in the attendance section.
            EXPECT_EQ(AccessSite()->Spec().helpSection, kAtHelpSection);
        }
    }

    // The current site again: neither rebuilt nor written.
    CDockSiteBase* current = subsystem.Site();
    profile.FindContainer(QStringLiteral("System"), 0);
    profile.SetProperty(QStringLiteral("D001"), 99);
    subsystem.ChangeSite(14);
    EXPECT_EQ(subsystem.Site(), current);
    EXPECT_EQ(StoredSite(), 99);
    // The current tab again with another site keeps the site open.
    subsystem.ChangeTab(0, 13);
    EXPECT_EQ(subsystem.CurrentSite(), 14);
    EXPECT_EQ(subsystem.Site(), current);
}

TEST_F(AtWorkspaceTest, TheEmployeeQueryOffersTheAccessGroupsInAList)
{
    InstallAtPaneMaker();
    subsystem.ChangeSite(34);
    ASSERT_NE(AccessSite(), nullptr);
    auto* form = dynamic_cast<CAcDockQueryEmployee*>(AccessSite()->Pane(2));
    ASSERT_NE(form, nullptr);
    CProperty* group = form->FilterRow(CAcDockQueryEmployee::kGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(dynamic_cast<CPropFunc*>(group), nullptr) << "this build has no group picker";
    ASSERT_EQ(group->GetOptionCount(), 3) << "any group, then the groups of the database";
    EXPECT_EQ(group->GetOptionByData(1), QStringLiteral("Full Access"));
}

// The attendance build's employee result has no group, flag or valid-date columns: 17 columns, the
// row number and the cells from the name to the fourth extra field.
TEST_F(AtWorkspaceTest, TheEmployeeQueryShowsSeventeenColumns)
{
    InstallAtPaneMaker();
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, Gender, Birthday, Job, "
                                           "ExtInfo4, Flag) VALUES (7, 'Ann', 'E7', 1, '1990-05-01 00:00:00', "
                                           "'Clerk', 'last', 3)")),
                  0);
    }
    subsystem.ChangeSite(34);
    ASSERT_NE(AccessSite(), nullptr);
    auto* form = dynamic_cast<CAcDockQueryEmployee*>(AccessSite()->Pane(2));
    auto* result = dynamic_cast<CDockQueryResult*>(AccessSite()->Pane(1));
    ASSERT_TRUE(form && result);
    form->OnQuery(false);
    ASSERT_TRUE(commtest::WaitUntil([form] { return form->WorkerRunning() == 0; }));
    tagInfoQuery* info = result->GetQueryInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->columnCount, 17);
    EXPECT_EQ(info->columns[6].title, LangText(1, 0xD0000020, 15)) << "gender follows the card";
    CQueryResultList* list = result->GetList();
    ASSERT_EQ(list->GetItemCount(), 1);
    ASSERT_EQ(list->GetColumnCount(), 17);
    EXPECT_EQ(list->GetItemText(0, 1), "Ann");
    EXPECT_EQ(list->GetItemText(0, 6), LangText(0, 0, 15));
    EXPECT_EQ(list->GetItemText(0, 7), "1990-05-01");
    EXPECT_EQ(list->GetItemText(0, 8), "Clerk");
    EXPECT_EQ(list->GetItemText(0, 16), "last");
}

TEST_F(AtWorkspaceTest, TheHostedQueryFormsKeepTheirTitlesButTheEventQueryTakesThisPlugInsOwn)
{
    InstallAtPaneMaker();
    struct Case {
        int site;
        unsigned mainId;
        unsigned stringId;
    };
    const Case cases[] = {{33, 0xD000001D, 1}, {34, 0xD000001D, 3}, {35, 0xD000001D, 4}, {42, 0xD0010000, 70},
                          {43, 0xD000001D, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        subsystem.ChangeSite(c.site);
        ASSERT_NE(AccessSite(), nullptr);
        const auto& panes = AccessSite()->Spec().panes;
        const auto form = std::find_if(panes.begin(), panes.end(),
                                       [](const AcPaneSpec& p) { return p.id == kQueryFormPane; });
        ASSERT_NE(form, panes.end());
        EXPECT_EQ(form->title.mainId, c.mainId);
        EXPECT_EQ(form->title.stringId, c.stringId);
        EXPECT_EQ(AccessSite()->Pane(kQueryFormPane)->windowTitle(), LangText(1, c.mainId, c.stringId));
    }
}

TEST_F(AtWorkspaceTest, ASiteWithoutItsRightIsRefusedWhateverTheRoute)
{
    subsystem.ChangeSite(13);
    CDockSiteBase* dayRules = subsystem.Site();
    struct Case {
        std::set<int> missing;
        int expert;
        int site;
    };
    const Case cases[] = {
        {{19}, 1, 21},  // count
        {{3}, 1, 15},   // employee care: right 3
        {{44}, 1, 36},  // across the tab
        {{}, 0, 16},    // holidays outside expert mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        Rights() = RightsText(AllRightsBut(c.missing));
        GetVersionControl()->m_bExpertMode = c.expert;
        subsystem.ChangeSite(c.site);
        frame->OnCmdMsg(S(c.site));
        EXPECT_EQ(subsystem.CurrentSite(), 13);
        EXPECT_EQ(subsystem.CurrentTab(), 0);
        EXPECT_EQ(subsystem.Site(), dayRules);
    }
}

// The mail account behind its right, as on the access side: without right 3 the employee-care
// item is grey, and neither a click nor the Up key from the item below (the rules' help page)
// opens it.
TEST_F(AtWorkspaceTest, EmployeeCareOpensOnlyForAnOperatorWithItsRight)
{
    constexpr int kRulesHelp = 11;
    const TreeDoor without = TryTreeDoor({19}, AtSiteIndex::kCareSite, kRulesHelp);
    EXPECT_TRUE(without.greyed);
    EXPECT_EQ(without.afterClick, 0);
    EXPECT_EQ(without.afterKey, kRulesHelp);
    const TreeDoor with = TryTreeDoor({19, AtSiteIndex::kRightCare}, AtSiteIndex::kCareSite, kRulesHelp);
    EXPECT_FALSE(with.greyed);
    EXPECT_EQ(with.afterClick, AtSiteIndex::kCareSite);
    EXPECT_EQ(with.afterKey, AtSiteIndex::kCareSite);
}

TEST_F(AtWorkspaceTest, GetSubSystemNeedsTheGlobalRule)
{
    EXPECT_EQ(AttendanceGetSubSystem(), &AttendanceSubSystem());
    EXPECT_EQ(AttendanceGetSubSystem(), AttendanceGetSubSystem());
    GlobalRegularCache::Instance().Reset();
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(QStringLiteral("DELETE FROM AttGlobalRegular")), 0);
    }
    commtest::BoxAnswer answer(0);
    EXPECT_EQ(AttendanceGetSubSystem(), nullptr);
    EXPECT_EQ(answer.Text(), HarbixGetErrorMessage(-3515, 0));
}

TEST_F(AtWorkspaceTest, ListSitesStopAFirstLoadRefuseABusySiteAndAskThePage)
{
    UseProbePanes();
    subsystem.ChangeSite(13);
    ProbePane* list = Probe(1);
    ProbePane* page = Probe(2);
    ASSERT_TRUE(list && page);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(list->peers, (std::vector<IAcSitePane*>{page}));
    EXPECT_EQ(page->peers, (std::vector<IAcSitePane*>{list}));

    // The first load is stopped and the site left without asking the page.
    list->running = 1;
    list->firstLoad = 1;
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"load", "stop", "wait"}));
    EXPECT_TRUE(page->calls.empty());

    // A later operation must be stopped by the operator: (1, 2, 52) and the site stays.
    list->running = 1;
    list->stop = 0;
    ExpectRefusedAsBusy();
    // Idle: the day rule page ends its editing, then decides.
    list->running = 0;
    page->refuseLeave = 1;
    EXPECT_EQ(AccessSite()->OnSwitching(), 0);
    EXPECT_EQ(page->calls, (std::vector<std::string>{"cancelmode", "ask"}));

    // The leave site: the page's own worker keeps it busy too, and the page is asked as it is.
    page->refuseLeave = 0;
    subsystem.ChangeSite(18);
    ProbePane* leaveList = Probe(1);
    ProbePane* leavePage = Probe(2);
    ASSERT_TRUE(leaveList && leavePage);
    leavePage->running = 1;
    ExpectRefusedAsBusy();
    leavePage->running = 0;
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(leavePage->calls, (std::vector<std::string>{"ask"}));

    // The count site: refused while counting, left once the operator asked for the stop.
    subsystem.ChangeSite(21);
    ProbePane* count = Probe(1);
    ASSERT_NE(count, nullptr);
    count->running = 1;
    ExpectRefusedAsBusy();
    count->stop = 1;
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(count->calls, (std::vector<std::string>{"load", "wait"}));
}

TEST_F(AtWorkspaceTest, APageSiteAsksToSaveBeforeItIsLeft)
{
    UseProbePanes();
    struct Case {
        const char* name;
        int firstAnswer;   // 0 Yes, 1 No, 2 Cancel
        int secondAnswer;  // after a failed save: 0 OK (discard), 2 Cancel (stay); -1 none
        int left;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"yes, the save fails, cancel", 0, 2, 0, {"save", "wait"}},
        {"yes, the save fails, discard", 0, 0, 1, {"save", "wait", "clear"}},
        {"no", 1, -1, 1, {"clear"}},
        {"cancel", 2, -1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        subsystem.ChangeSite(12);
        ProbePane* page = Probe(1);
        ASSERT_NE(page, nullptr);
        page->calls.clear();
        page->modified = 1;
        page->saveFails = 1;
        commtest::BoxAnswer first(c.firstAnswer);
        std::unique_ptr<commtest::BoxAnswer> second;
        if (c.secondAnswer >= 0)
            second = std::make_unique<commtest::BoxAnswer>(c.secondAnswer, [&first] { return first.Seen() > 0; });
        EXPECT_EQ(AccessSite()->OnSwitching(), c.left);
        EXPECT_EQ(first.Text(), LangText(1, 2, 20));
        if (second) {
            EXPECT_EQ(second->Text(), LangText(1, 2, 21));
        }
        EXPECT_EQ(page->calls, c.calls);
        page->modified = 0;
        subsystem.ChangeSite(13);
    }
}

TEST_F(AtWorkspaceTest, TheShiftPlanSiteWiresItsThreePanesAndPassesTheBusyState)
{
    UseProbePanes();
    subsystem.ChangeSite(14);
    ProbePane* employee = Probe(CAtSiteTeamRegular::kEmployeePane);
    ProbePane* pattern = Probe(CAtSiteTeamRegular::kPatternPane);
    ProbePane* calendar = Probe(CAtSiteTeamRegular::kCalendarPane);
    ASSERT_TRUE(employee && pattern && calendar);
    EXPECT_EQ(employee->calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(pattern->calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(employee->peers, (std::vector<IAcSitePane*>{calendar}));
    EXPECT_EQ(pattern->peers, (std::vector<IAcSitePane*>{calendar, employee}));
    EXPECT_EQ(calendar->peers, (std::vector<IAcSitePane*>{employee, pattern}));

    // A worker of the pattern pane keeps the site busy; idle, the calendar page is asked.
    pattern->running = 1;
    ExpectRefusedAsBusy();
    pattern->running = 0;
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(calendar->calls, (std::vector<std::string>{"ask"}));

    // Stand-in panes have no busy state: the flag goes to the three panes, calendar first.
    AccessSite()->DisableForOp(1);
    AccessSite()->DisableForOp(0);
    for (ProbePane* p : {calendar, employee, pattern}) {
        EXPECT_EQ(p->disabled, (std::vector<int>{1, 0}));
    }
    struct Case {
        int on;
        int busy;
        bool anyWorker;
        int value;
    };
    const Case cases[] = {{1, 4, false, 4}, {1, 2, true, 2}, {0, 3, true, 3}, {0, 3, false, 0}, {1, 0, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CAtSiteTeamRegular::OperationValue(c.on, c.busy, c.anyWorker), c.value);
    }

    // Its reset layout has its own ratios: a narrower help pane and employee pane.
    const int helpBefore = AccessSite()->Pane(5)->width();
    AccessSite()->ResetLayout();
    QApplication::processEvents();
    EXPECT_LT(AccessSite()->Pane(5)->width(), helpBefore);
}

TEST_F(AtWorkspaceTest, TreesShowTheirModeGreyRefusedItemsAndFollowTheSite)
{
    struct ModeCase {
        int expert;
        std::vector<int> absent;
    };
    const ModeCase modes[] = {{0, {9, 15, 12, 16, 18, 19, 41}}, {1, {}}};
    for (const ModeCase& m : modes) {
        GetVersionControl()->m_bExpertMode = m.expert;
        subsystem.OnDeactivate();
        for (int tab : {0, 1}) {
            subsystem.ChangeTab(tab, -1);
            CAcLeftPane* tree = Tree();
            ASSERT_NE(tree, nullptr);
            for (const AcNavItem& item : tab == 0 ? AtManageTree() : AtQueryTree()) {
                const bool absent = std::count(m.absent.begin(), m.absent.end(), item.site) > 0;
                EXPECT_EQ(tree->ItemOf(item.site) == nullptr, absent) << "expert " << m.expert << " site " << item.site;
            }
        }
    }
    subsystem.ChangeTab(0, -1);
    CAcLeftPane* tree = Tree();
    EXPECT_EQ(tree->ItemOf(5)->text(0), LangText(1, 0xD0010000u, 2));
    EXPECT_EQ(tree->ItemOf(1)->text(0), LangText(1, 0xD0000000u, 2));
    Render(QStringLiteral("attendance-tree-manage.png"));

    // A site without its right: grey and not selectable; a click still asks for its help topic.
    Rights() = RightsText(AllRightsBut({19}));
    subsystem.OnDeactivate();
    subsystem.ChangeTab(0, -1);
    tree = Tree();
    QTreeWidgetItem* count = tree->ItemOf(21);
    EXPECT_TRUE(tree->IsGreyed(count));
    EXPECT_FALSE(tree->IsGreyed(tree->ItemOf(20)));
    ClickTreeItem(*tree, 21);
    EXPECT_EQ(subsystem.CurrentSite(), 0);
    EXPECT_EQ(ShownTreeItem(*tree), tree->ItemOf(0)) << "the refused item is not shown selected";
    frame->topics.clear();
    // Right presses beside the labels select nothing.
    QWidget* items = tree->Tree()->viewport();
    for (int site : {21, 17, 11, 12, 1}) {
        const QPoint beside(items->width() - 3, tree->Tree()->visualItemRect(tree->ItemOf(site)).center().y());
        QTest::mouseClick(items, Qt::RightButton, {}, beside);
    }
    EXPECT_EQ(frame->topics, (std::vector<int>{270, 1170, 10}));
    EXPECT_EQ(subsystem.CurrentSite(), 0);

    // A site that refuses to be left keeps its item, alone highlighted.
    UseProbePanes();
    ClickTreeItem(*tree, 13);
    ASSERT_EQ(subsystem.CurrentSite(), 13);
    Probe(2)->refuseLeave = 1;
    ClickTreeItem(*tree, 14);
    EXPECT_EQ(subsystem.CurrentSite(), 13);
    EXPECT_EQ(ShownTreeItem(*tree), tree->ItemOf(13));
    Probe(2)->refuseLeave = 0;

    // Opened by other means, the site's item is selected, unless its group is collapsed.
    subsystem.ChangeSite(14);
    EXPECT_EQ(tree->Tree()->currentItem(), tree->ItemOf(14));
    tree->ItemOf(20)->parent()->setExpanded(false);
    subsystem.ChangeSite(20);
    EXPECT_EQ(subsystem.CurrentSite(), 20);
    EXPECT_EQ(tree->Tree()->currentItem(), tree->ItemOf(14));
    subsystem.ChangeSite(25);  // no item
    EXPECT_EQ(tree->Tree()->currentItem(), tree->ItemOf(14));

    subsystem.ChangeSite(42);
    Render(QStringLiteral("attendance-tree-query.png"));
    EXPECT_EQ(Tree()->Tree()->currentItem(), Tree()->ItemOf(42));
}

TEST_F(AtWorkspaceTest, TheTreeWidthIsKeptPerTree)
{
    subsystem.ChangeTab(0, -1);
    Tree()->SetWidth(233);
    Tree()->OnAcceptTrack(QRect());
    subsystem.ChangeTab(1, -1);
    Tree()->SetWidth(177);
    Tree()->OnAcceptTrack(QRect());
    subsystem.OnDeactivate();
    subsystem.ChangeTab(0, -1);
    EXPECT_EQ(Tree()->GetWidth(), 233);
    subsystem.ChangeTab(1, -1);
    EXPECT_EQ(Tree()->GetWidth(), 177);
    int stored = 0;
    profile.FindContainer(QStringLiteral("LeftPane"), 0);
    profile.GetProperty(QStringLiteral("AtQueryCX"), stored);
    EXPECT_EQ(stored, 177);
}

// Every site of the attendance workspace with the attendance plug-in's panes, opened from the
// navigation with its first record clicked, at the program's default font in the trial screen's window: no label, button, column
// title, cell, property row or window title is drawn cut. Renders at-texts-site-*.png.
TEST_F(AtWorkspaceTest, TextsShowWholeAtTheDefaultFont)
{
    // A name as long as the shift plan's employee tree shows whole beside a whole week of the
    // calendar at this window size (longer ones scroll there).
    AddLongNamedRecords(QStringLiteral("Annabel Whitaker"));
    if (HasFatalFailure())
        return;
    {
        // A record of each kind today for that employee.
        CDataBase ids;
        ASSERT_EQ(ids.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(ids.Query(QStringLiteral("SELECT EmployeeID FROM Employee")), 0);
        ASSERT_TRUE(ids.HasData());
        const int employee = ids.GetField(0).toInt();
        CAtServer attendance;
        CLeave1 leave;
        leave.EmployeeID = employee;
        leave.Memo = QStringLiteral("Doctor's appointment in the afternoon");
        ASSERT_GE(attendance.LeaveAdd(leave), 0);
        COvertime overtime;
        overtime.EmployeeID = employee;
        overtime.Subscriber = QStringLiteral("Production Manager");
        overtime.Memo = QStringLiteral("Stock taking at the end of the month");
        ASSERT_GE(attendance.OvertimeAdd(overtime), 0);
        CSourceSign sign;
        sign.EmployeeID = employee;
        sign.AriseTime = QDateTime(QDate::currentDate(), QTime(8, 1, 30));
        sign.Subscriber = QStringLiteral("Production Manager");
        sign.Memo = QStringLiteral("Card forgotten at home");
        ASSERT_GE(attendance.SourceSignAdd(sign), 0);
    }
    InstallAtPaneMaker();
    frame->resize(1280, 800);
    std::vector<int> sites;
    for (const SiteIndex::SiteEntry& entry : AtSiteIndex::Entries())
        if (entry.kind != SiteIndex::SiteKind::Help)
            sites.push_back(entry.site);
    const QStringList cut = CutTextsOfSites(sites, &AtSiteIndex::TabOf, QStringLiteral("at-texts-site-"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// A name longer than the shift plan's employee tree can show beside a whole week: the tree widens
// only as far as the calendar keeps its week and the rotating pattern its rows whole, and the
// name scrolls there. Renders at-long-name-site-14.png.
TEST_F(AtWorkspaceTest, TheShiftPlanKeepsItsWeekBesideALongerName)
{
    const QString name = QStringLiteral("Annabel Warehouse-Keeper");
    AddLongNamedRecords(name);
    if (HasFatalFailure())
        return;
    InstallAtPaneMaker();
    frame->resize(1280, 800);
    QStringList cut = CutTextsOfSites({14}, &AtSiteIndex::TabOf, QStringLiteral("at-long-name-site-"));
    const QString ownItem = QStringLiteral("item \"%1\" runs").arg(name);
    cut.removeIf([&](const QString& line) { return line.contains(ownItem); });
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    auto* calendar = dynamic_cast<CAtDockTeamRegularPropCal*>(AccessSite()->Pane(CAtSiteTeamRegular::kCalendarPane));
    auto* employees = dynamic_cast<CListPaneShell*>(AccessSite()->Pane(CAtSiteTeamRegular::kEmployeePane));
    ASSERT_TRUE(calendar && employees);
    EXPECT_GE(calendar->Calendar().viewport()->width(), 7 * calendar->Calendar().Model().CellWidth());
    // Reset Layout widens the tree by the same rule.
    AccessSite()->ResetLayout();
    QApplication::processEvents();
    EXPECT_GE(calendar->Calendar().viewport()->width(), 7 * calendar->Calendar().Model().CellWidth());
}
