// The click walk: every site of both workspaces opened through the frame, and in each pane, page
// and dialog real input sent where the operator's mouse and keys land (every item of a list or
// tree on its label and its cells, every property row on its name and value with both buttons,
// every tool-bar button, then Space, Enter, Esc and a digit). It fails on a crash (the process
// dies), a hang (the watchdog ends the run naming the step), a handler entered again from
// itself, a click that selects something other than what it hit, a list row whose text and
// background are one colour, and a text id asked for that English lacks. Each suite is one
// CTest entry, so that the workspaces' tabs are walked side by side.
#include "tests/walk/ClickWalker.h"
#include "tests/walk/WalkGuards.h"
#include "tests/walk/WalkProgram.h"

#include "access/shell/SiteIndex.h"
#include "attendance/ui/AtSiteIndex.h"
#include "core/Language.h"
#include "shell/frame/MainMenu.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/ExToolBar.h"
#include "ui/frame/CommandTarget.h"
#include "ui/bars/TabTool.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/frame/SubSystem.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace walk {

namespace {

// Longer than any step may take (a worker is waited for at most ClickWalker::kWorkerWaitMs, the
// hang limit of every wait).
constexpr int kHangBoundMs = 2 * korvtest::kHangMs;

// The sites whose pages take a change in the refusal walk (the week schedule, the day rule).
constexpr int kAccessWeekSite = 5;
constexpr int kAttendanceDayRuleSite = 13;

// How long the walk waits for the site before to let go (its operation ends).
constexpr int kLeaveWaitMs = korvtest::kHangMs;

// The commands of the shell's dialogs.
constexpr unsigned kShellDialogs[] = {MainCommand::UserManage, MainCommand::ChangePassword, MainCommand::Options,
                                      MainCommand::DatabaseManage, MainCommand::PrintSetup, MainCommand::About};

QString SystemName(int system)
{
    return system == CSubSystem::kAccessSystemId ? QStringLiteral("access") : QStringLiteral("attendance");
}

QString TextId(const CLanguage::MissingText& text)
{
    return QStringLiteral("(%1, 0x%2, %3)").arg(text.type).arg(text.mainId, 0, 16).arg(text.stringId);
}

// Everything one walk needs, for one suite (one process of CTest): destroyed in reverse order,
// the walker before the program it walks.
struct WalkRun {
    StepLog steps;
    Findings findings;
    HangWatch watch{steps, kHangBoundMs};
    InputNesting nesting{findings, steps};
    WalkProgram program;
    ClickWalker walker{findings, steps, nesting};
    size_t missingSeen = 0;

    // The language's record of missing texts is the process's: each run starts with it empty.
    WalkRun() { g_language.ClearMissingTexts(); }

    // Texts asked for since the last look that English lacks, as findings of the step.
    void NoteMissingTexts()
    {
        const std::vector<CLanguage::MissingText> missing = g_language.MissingTexts();
        for (; missingSeen < missing.size(); ++missingSeen)
            findings.Add(steps.Current(), QStringLiteral("English has no text %1").arg(TextId(missing[missingSeen])));
    }
};

WalkRun* g_run = nullptr;

// Does `act` until `done`, as an operator tries again after a refusal (the site's operation
// still runs), for at most kLeaveWaitMs.
void TryUntil(const QString& step, const std::function<void()>& act, const std::function<bool()>& done)
{
    QElapsedTimer tried;
    tried.start();
    for (int attempt = 1;; ++attempt) {
        g_run->steps.Set(step + QStringLiteral(" (try %1)").arg(attempt));
        act();
        if (done() || tried.hasExpired(kLeaveWaitMs))
            return;
        QElapsedTimer pause;
        pause.start();
        while (!pause.hasExpired(200))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The findings from `first` on fail the test.
void ReportFindings(size_t first)
{
    const std::vector<Finding>& all = g_run->findings.All();
    for (size_t i = first; i < all.size(); ++i)
        ADD_FAILURE() << all[i].step.toStdString() << "\n    " << all[i].what.toStdString();
}

// A site to walk: its subsystem, number and class.
struct WalkSite {
    int system;
    int number;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const WalkSite& site)
{
    return out << SystemName(site.system).toStdString() << " site " << site.number << " " << site.name;
}

std::vector<WalkSite> Sites(int system, int first, int last)
{
    std::vector<WalkSite> sites;
    const auto& entries = system == CSubSystem::kAccessSystemId ? SiteIndex::Entries() : AtSiteIndex::Entries();
    for (const SiteIndex::SiteEntry& entry : entries)
        if (entry.site >= first && entry.site <= last && entry.kind != SiteIndex::SiteKind::None)
            sites.push_back({system, entry.site, entry.name});
    return sites;
}

std::string SiteTestName(const ::testing::TestParamInfo<WalkSite>& info)
{
    std::string name = std::to_string(info.param.number) + "_";
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class Walk {
public:
    static void StartProgram()
    {
        g_run = new WalkRun;
        QString failure;
        g_run->steps.Set(QStringLiteral("the program's start"));
        if (!g_run->program.Start(failure))
            ADD_FAILURE() << failure.toStdString();
        g_run->walker.SetAfterStep([] { g_run->NoteMissingTexts(); });
        g_run->walker.Begin();
        g_run->NoteMissingTexts();
    }
    static void StopProgram()
    {
        if (g_run) {
            // What the end shows is the suite's own finding.
            const size_t first = g_run->findings.All().size();
            g_run->steps.Set(QStringLiteral("the program's end"));
            g_run->walker.End();
            g_run->program.ShutDown();
            g_run->NoteMissingTexts();
            ReportFindings(first);
        }
        delete g_run;
        g_run = nullptr;
        g_language.ClearMissingTexts();
    }
    static bool Running() { return g_run && g_run->program.Frame(); }

    static void Switch(int system)
    {
        CSubSystem* active = g_run->program.App().ActiveSubSystem();
        if (!active || active->GetSystemID() != system) {
            g_run->steps.Set(QStringLiteral("Module switch to the %1 workspace").arg(SystemName(system)));
            g_run->program.Op().Switch(system);
            g_run->walker.Settle();
        }
    }
};

// ---- the sites -----------------------------------------------------------------------------

class ClickWalk : public ::testing::TestWithParam<WalkSite> {
protected:
    static void SetUpTestSuite() { Walk::StartProgram(); }
    static void TearDownTestSuite() { Walk::StopProgram(); }
};

TEST_P(ClickWalk, Site)
{
    ASSERT_TRUE(Walk::Running());
    const WalkSite& site = GetParam();
    const size_t first = g_run->findings.All().size();
    QElapsedTimer clock;
    clock.start();
    Walk::Switch(site.system);
    const QString where = QStringLiteral("%1 site %2 %3").arg(SystemName(site.system)).arg(site.number).arg(QLatin1String(site.name));
    // A site whose operation still runs refuses to be left: the operator waits and tries again.
    CDockSiteBase* opened = nullptr;
    TryUntil(where + QStringLiteral(" / open by its site command"),
             [&] {
                 opened = g_run->program.Op().Open(site.number);
                 g_run->NoteMissingTexts();
             },
             [&] { return g_run->program.App().ActiveSubSystem()->CurrentSite() == site.number; });
    ASSERT_NE(opened, nullptr) << where.toStdString() << " did not open";
    ASSERT_EQ(g_run->program.App().ActiveSubSystem()->CurrentSite(), site.number)
        << where.toStdString() << " did not open: the site before it stays (" << g_run->steps.Current().toStdString() << ")";

    QList<QPointer<QWidget>> panes;
    for (CDockPane* pane : opened->Panes())
        if (pane->IsDisplay())
            panes << pane;
    g_run->walker.WalkSite(where, panes);
    std::printf("[walk] %s: %.1f s\n", qPrintable(where), clock.elapsed() / 1000.0);
    ReportFindings(first);
}

INSTANTIATE_TEST_SUITE_P(AccessSetup, ClickWalk, ::testing::ValuesIn(Sites(CSubSystem::kAccessSystemId, 0, 13)), SiteTestName);
INSTANTIATE_TEST_SUITE_P(AccessPersonnel, ClickWalk, ::testing::ValuesIn(Sites(CSubSystem::kAccessSystemId, 14, 29)),
                         SiteTestName);
INSTANTIATE_TEST_SUITE_P(AccessMonitor, ClickWalk, ::testing::ValuesIn(Sites(CSubSystem::kAccessSystemId, 30, 39)),
                         SiteTestName);
INSTANTIATE_TEST_SUITE_P(AccessQuery, ClickWalk, ::testing::ValuesIn(Sites(CSubSystem::kAccessSystemId, 40, 99)),
                         SiteTestName);
INSTANTIATE_TEST_SUITE_P(AttendanceSetup, ClickWalk,
                         ::testing::ValuesIn(Sites(CSubSystem::kAttendanceSystemId, 0, AtSiteIndex::kFirstQuerySite - 1)),
                         SiteTestName);
INSTANTIATE_TEST_SUITE_P(AttendanceQuery, ClickWalk,
                         ::testing::ValuesIn(Sites(CSubSystem::kAttendanceSystemId, AtSiteIndex::kFirstQuerySite, 99)),
                         SiteTestName);

// ---- the frame: navigation trees, main tool bar, the shell's dialogs, the rights' names ------

class ClickWalkFrame : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { Walk::StartProgram(); }
    static void TearDownTestSuite() { Walk::StopProgram(); }
    void SetUp() override
    {
        ASSERT_TRUE(Walk::Running());
        first = g_run->findings.All().size();
        Walk::Switch(GetParam());
        where = SystemName(GetParam()) + QStringLiteral(" workspace");
    }
    void TearDown() override
    {
        g_run->NoteMissingTexts();
        ReportFindings(first);
    }
    size_t first = 0;
    QString where;
};

std::string SystemTestName(const ::testing::TestParamInfo<int>& info)
{
    return SystemName(info.param).toStdString();
}

// Each tab's button clicked, then each item of its left tree on its label: the site it names
// opens.
TEST_P(ClickWalkFrame, NavigationTrees)
{
    CSubSystem* active = g_run->program.App().ActiveSubSystem();
    ASSERT_NE(active, nullptr);
    CTabTool* tabs = g_run->program.Frame()->TabTool();
    ASSERT_NE(tabs, nullptr);
    std::vector<int> tabIds(size_t(active->GetTabCount()));
    active->GetTabList(tabIds.data(), int(tabIds.size()));
    for (int tab : tabIds) {
        QPointer<CExTabButton> button = tabs->Button(unsigned(tab));
        ASSERT_FALSE(button.isNull()) << "tab " << tab;
        const QString step = QStringLiteral("%1 / tab %2").arg(where).arg(tab);
        TryUntil(step + QStringLiteral(" / left click"),
                 [&] {
                     if (button)
                         g_run->walker.Click(g_run->steps.Current(), button, button->rect().center());
                 },
                 [&] { return active->CurrentTab() == tab; });
        EXPECT_EQ(active->CurrentTab(), tab) << step.toStdString() << ": the tab did not open";
        if (QWidget* left = active->LeftPane())
            g_run->walker.WalkItemViews(step + QStringLiteral(" / left tree"), left);
    }
}

// The main tool bar's buttons hovered and clicked; the shell's dialogs walked and closed.
TEST_P(ClickWalkFrame, ToolBarAndShellDialogs)
{
    CExToolBar* bar = g_run->program.Frame()->ToolBar();
    ASSERT_NE(bar, nullptr);
    // Each button asked for its tip, then clicked: it opens its site (or goes back and forth).
    for (int i = 0; i < bar->CtrlCount(); ++i) {
        QPointer<QWidget> control = bar->GetCtrl(i);
        if (!control || !control->isVisible())
            continue;
        const QString step = QStringLiteral("%1 / main tool bar / %2 %3").arg(where, WidgetName(control)).arg(ControlId(control));
        g_run->walker.Hover(step + QStringLiteral(" / hover"), control);
        if (control && control->isEnabled() && dynamic_cast<CExButton*>(control.data()))
            g_run->walker.Click(step + QStringLiteral(" / left click"), control, control->rect().center());
    }
    g_run->NoteMissingTexts();
    for (unsigned command : kShellDialogs) {
        g_run->steps.Set(QStringLiteral("%1 / shell command %2").arg(where).arg(command));
        road::Operator::Command(g_run->program.Frame(), command);
        g_run->walker.Settle();
        g_run->NoteMissingTexts();
    }
}

// With a page holding a change, each item of the left tree clicked and the question that asks
// to save the change answered Cancel: the site stays, and so does the tree's item.
TEST_P(ClickWalkFrame, RefusedSiteChanges)
{
    CSubSystem* active = g_run->program.App().ActiveSubSystem();
    ASSERT_NE(active, nullptr);
    const int site = GetParam() == CSubSystem::kAccessSystemId ? kAccessWeekSite : kAttendanceDayRuleSite;
    TryUntil(QStringLiteral("%1 / site %2 / open by its site command").arg(where).arg(site),
             [&] { g_run->program.Op().Open(site); }, [&] { return active->CurrentSite() == site; });
    ASSERT_EQ(active->CurrentSite(), site);
    CDockSiteBase* opened = active->Site();
    ASSERT_NE(opened, nullptr);
    // A record chosen in the list, then changed on the page.
    const QString place = QStringLiteral("%1 / site %2").arg(where).arg(site);
    ASSERT_TRUE(g_run->walker.SelectLastRecord(place, opened)) << place.toStdString() << ": no record to choose";
    ASSERT_TRUE(g_run->walker.ChangeFirstValue(place, opened)) << place.toStdString() << ": no value to change";
    g_run->walker.SetRefusing(true);
    if (QWidget* left = active->LeftPane())
        g_run->walker.WalkItemViews(where + QStringLiteral(" / left tree, the change kept"), left);
    g_run->walker.SetRefusing(false);
    EXPECT_EQ(active->CurrentSite(), site) << "a refused change of site left the site";
    EXPECT_GT(g_run->walker.Refused(), 0) << "no question was asked: the page held no change";
}

// Every right a subsystem hands to user management has its name in English.
TEST_P(ClickWalkFrame, RightsHaveNames)
{
    CSubSystem* active = g_run->program.App().ActiveSubSystem();
    ASSERT_NE(active, nullptr);
    const int* table = nullptr;
    const int count = active->GetRightTable(&table);
    ASSERT_GT(count, 0);
    const unsigned section = (unsigned(active->GetSystemID()) << 16) | 4u;
    for (int i = 0; i < count; ++i) {
        QString name;
        EXPECT_EQ(g_language.FindString(0, section, unsigned(i), name), 1)
            << where.toStdString() << ": right " << table[i] << " (entry " << i << ") has no name";
    }
}

INSTANTIATE_TEST_SUITE_P(Workspace, ClickWalkFrame,
                         ::testing::Values(CSubSystem::kAccessSystemId, CSubSystem::kAttendanceSystemId), SystemTestName);

} // namespace

} // namespace walk
