// The main menu and the main tool bar with each pane of every site active: their commands are the
// frame's, whichever pane the operator last clicked. Many pane commands share their numbers with
// the frame's (a card's Delete is Change Password's number), so a pane on the frame's route would
// run its own command from the main menu and lend its own state to the menu's item.
//
// For every site of the workspace, each shown pane is made active by a click on its caption; the
// main menu's popups, opened by clicks on their titles, and the main tool bar's buttons must show
// the states they show with no pane active. Every main command whose number the active pane
// handles too is then chosen from the menu: the frame's command must follow (its dialog, the site
// change, the layout reset...), and nothing else may come up.
#include "tests/support/HelpTopicHost.h"
#include "tests/support/MenuBarClicks.h"
#include "tests/walk/WalkProgram.h"

#include "access/shell/SiteIndex.h"
#include "attendance/ui/AtSiteIndex.h"
#include "core/VersionControl.h"
#include "shell/frame/MainMenu.h"
#include "ui/bars/ExToolBar.h"
#include "ui/frame/CommandTarget.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/MultiTree.h"
#include "ui/frame/SubSystem.h"
#include "tests/support/HangLimit.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QStatusBar>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace walk {

// Its own namespace: the walk's sources are compiled as one unit.
namespace main_route {

namespace {

constexpr unsigned kShowPaneCommandBase = 0xDF00;
// How long a site's operation may keep the operator from leaving it.
constexpr int kSwitchWaitMs = korvtest::kHangMs;

// What the frame's command does, as the operator sees it.
enum class Effect { Dialog, SiteChange, ExpertModeToggle, LayoutReset, BarToggle };

struct FrameCommand {
    unsigned id;
    Effect effect;
    const char* dialog;  // the dialog's class, for Effect::Dialog
};

const FrameCommand* FrameCommandOf(unsigned id, int system)
{
    static const FrameCommand commands[] = {
        {MainCommand::PreviousView, Effect::SiteChange, nullptr},
        {MainCommand::NextView, Effect::SiteChange, nullptr},
        {MainCommand::UserManage, Effect::Dialog, "CDlgUserManage"},
        {MainCommand::Relogin, Effect::Dialog, "CDlgLogin"},
        {MainCommand::ChangePassword, Effect::Dialog, "CDlgChangePwd"},
        {MainCommand::Options, Effect::Dialog, "CDlgOptions"},
        {MainCommand::DatabaseManage, Effect::Dialog, "CDlgDatabaseManage"},
        {MainCommand::ExpertMode, Effect::ExpertModeToggle, nullptr},
        {MainCommand::ResetLayout, Effect::LayoutReset, nullptr},
        {MainCommand::PrintSetup, Effect::Dialog, "CDlgPrintOption"},
        {MainCommand::About, Effect::Dialog, "CDlgAbout"},
        {MainCommand::ToolBar, Effect::BarToggle, nullptr},
        {MainCommand::StatusBar, Effect::BarToggle, nullptr},
    };
    static const FrameCommand attendanceDatabase{MainCommand::DatabaseManage, Effect::Dialog, "CDlgAtDatabaseManage"};
    if (id == MainCommand::DatabaseManage && system == CSubSystem::kAttendanceSystemId)
        return &attendanceDatabase;
    for (const FrameCommand& c : commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

QString SystemName(int system)
{
    return system == CSubSystem::kAccessSystemId ? QStringLiteral("access") : QStringLiteral("attendance");
}

std::string SystemTestName(const ::testing::TestParamInfo<int>& info)
{
    return SystemName(info.param).toStdString();
}

std::string Name(const QObject* o)
{
    return o ? o->metaObject()->className() : "nothing";
}

class MainCommandRoute : public SharedProgramSuite {
protected:
    CKorvelFrame* Frame() const { return Program().Frame(); }
    CSubSystem* Active() const { return Program().App().ActiveSubSystem(); }
    CDockSiteBase* Site() const { return Active() ? Active()->Site() : nullptr; }

    // Runs a command that leaves the site until the site has been left for `site`: a site whose
    // operation still runs refuses with a box, which is closed, and the operator tries again.
    bool SwitchTo(int site, const std::function<void()>& command)
    {
        QElapsedTimer tried;
        tried.start();
        for (;;) {
            {
                road::ModalAnswers answers;
                Program().Op().WaitIdle();
                command();
                Program().Op().WaitIdle();
            }
            if (Active()->CurrentSite() == site)
                return true;
            if (tried.hasExpired(kSwitchWaitMs))
                return false;
            QTest::qWait(200);
        }
    }

    // Opens the site with a site before it and one after it in the history, so that the main
    // menu offers Previous View and Next View.
    bool Reopen(int site)
    {
        road::Operator& op = Program().Op();
        const int other = site == sites.front() ? sites.back() : sites.front();
        return SwitchTo(other, [&] { op.Open(other); }) && SwitchTo(site, [&] { op.Open(site); })
               && SwitchTo(other, [&] { op.Open(other); })
               && SwitchTo(site, [&] { Frame()->OnCmdMsg(MainCommand::PreviousView); });
    }

    struct States {
        std::map<unsigned, menubar::ItemState> menu;
        std::map<unsigned, bool> toolBar;
    };
    States ReadStates()
    {
        States s;
        s.menu = menubar::States(Frame()->menuBar());
        CIdleUpdate::RunNow();
        CExToolBar* bar = Frame()->ToolBar();
        for (int i = 0; i < bar->CtrlCount(); ++i)
            if (QWidget* control = bar->GetCtrl(i))
                s.toolBar[ControlId(control)] = control->isEnabled();
        return s;
    }

    // A click on the pane's caption, as the operator makes it the active pane.
    bool Activate(CDockPane* pane)
    {
        const QPoint at = OutsideClient(*pane);
        if (at.x() < 0)
            return false;
        ClickThroughWindow(pane, at, Qt::LeftButton, at);
        QApplication::processEvents();
        return CDockPane::ActivePaneOf() == pane;
    }

    // A list pane: a click on the label of its first record (an item without items of its own),
    // as the operator picks what the pane's commands would act on. Makes the pane active too.
    void SelectFirstRecord(CDockPane* pane)
    {
        auto* list = dynamic_cast<CListPaneShell*>(pane);
        if (!list || !list->IsBuilt())
            return;
        CMultiTree& tree = list->Tree();
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            if ((*it)->childCount() > 0)
                continue;
            tree.scrollToItem(*it);
            const QRect rect = tree.visualItemRect(*it);
            const QPoint at(rect.left() + 3, rect.center().y());
            ClickThroughWindow(tree.viewport(), at, Qt::LeftButton, at);
            Program().Op().WaitIdle();
            QApplication::processEvents();
            return;
        }
    }

    void ExpectSameStates(const States& neutral, const States& seen, const std::string& where)
    {
        for (const auto& [id, state] : neutral.menu) {
            const auto it = seen.menu.find(id);
            ASSERT_NE(it, seen.menu.end()) << where << ": menu item " << id << " gone";
            EXPECT_EQ(it->second.visible, state.visible) << where << ": menu item " << id << " shown otherwise";
            EXPECT_EQ(it->second.enabled, state.enabled) << where << ": menu item " << id << " enabled otherwise";
            EXPECT_EQ(it->second.checked, state.checked) << where << ": menu item " << id << " checked otherwise";
        }
        for (const auto& [id, enabled] : neutral.toolBar)
            EXPECT_EQ(seen.toolBar.at(id), enabled) << where << ": main tool bar button " << id << " enabled otherwise";
    }

    // Chooses the frame's command from the menu with `pane` active, and checks that the frame's
    // command followed. False when the site was left or rebuilt (the panes are new).
    bool ChooseAndCheck(int site, unsigned paneId, unsigned id, const std::string& where)
    {
        const FrameCommand* command = FrameCommandOf(id, GetParam());
        if (!command) {
            ADD_FAILURE() << where << ": the pane shares main command " << id << ", which this test has no check for";
            return true;
        }
        CDockPane* pane = Site()->GetPaneFromeID(paneId);
        QMenuBar* bar = Frame()->menuBar();
        // The reset shows again a pane that the operator hid.
        CDockPane* hidden = nullptr;
        if (command->effect == Effect::LayoutReset) {
            for (CDockPane* other : Site()->Panes())
                if (other != pane && other->IsDisplay()
                    && menubar::UseItem(bar, kShowPaneCommandBase + other->PaneId(), false).enabled) {
                    hidden = other;
                    break;
                }
            if (!hidden)
                return true;  // nothing to see a reset by
            menubar::UseItem(bar, kShowPaneCommandBase + hidden->PaneId(), true);
            EXPECT_FALSE(hidden->IsDisplay()) << where << ": the View menu did not hide " << Name(hidden);
            EXPECT_TRUE(Activate(pane)) << where;
        }
        const menubar::ItemState before = menubar::UseItem(bar, id, false);
        if (!before.visible || !before.enabled)
            return true;  // the state check covers it
        const int expert = GetVersionControl()->m_bExpertMode;
        const bool toolBarShown = Frame()->ToolBar()->isVisible();
        const bool statusBarShown = Frame()->statusBar()->isVisible();
        road::ModalAnswers answers;
        if (command->effect == Effect::Dialog)
            answers.Expect(command->dialog, [](QWidget* modal) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                return true;
            });
        menubar::UseItem(bar, id, true);
        Program().Op().WaitIdle();
        QApplication::processEvents();
        EXPECT_TRUE(answers.unexpected.isEmpty())
            << where << ": command " << id << " brought up " << answers.unexpected.join(u'\n').toStdString();
        switch (command->effect) {
        case Effect::Dialog:
            EXPECT_TRUE(answers.Pending().isEmpty()) << where << ": command " << id << " did not open " << command->dialog;
            return Active()->CurrentSite() == site && Site()->GetPaneFromeID(paneId) == pane;
        case Effect::SiteChange:
            EXPECT_NE(Active()->CurrentSite(), site) << where << ": command " << id << " did not change the site";
            return false;
        case Effect::ExpertModeToggle:
            EXPECT_NE(GetVersionControl()->m_bExpertMode, expert) << where << ": expert mode did not change";
            menubar::UseItem(Frame()->menuBar(), id, true);
            EXPECT_EQ(GetVersionControl()->m_bExpertMode, expert) << where << ": expert mode did not come back";
            return false;
        case Effect::LayoutReset:
            EXPECT_TRUE(Site()->GetPaneFromeID(hidden->PaneId())->IsDisplay())
                << where << ": the reset did not show " << Name(hidden) << " again";
            return true;
        case Effect::BarToggle:
            EXPECT_TRUE(Frame()->ToolBar()->isVisible() != toolBarShown
                        || Frame()->statusBar()->isVisible() != statusBarShown)
                << where << ": command " << id << " showed or hid no bar";
            menubar::UseItem(Frame()->menuBar(), id, true);
            return true;
        }
        return true;
    }

    std::vector<int> sites;
};

TEST_P(MainCommandRoute, NoMainCommandReachesAPaneOfAnySite)
{
    ASSERT_NE(Frame(), nullptr);
    const int system = GetParam();
    if (Active()->GetSystemID() != system) {
        road::ModalAnswers answers;
        Program().Op().Switch(system);
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u'\n').toStdString();
    }
    ASSERT_EQ(Active()->GetSystemID(), system);
    const auto& entries = system == CSubSystem::kAccessSystemId ? SiteIndex::Entries() : AtSiteIndex::Entries();
    sites.clear();
    for (const SiteIndex::SiteEntry& entry : entries)
        if (entry.kind != SiteIndex::SiteKind::None && Active()->HasRight(CSubSystem::kRightMaskMode, kSiteCommandBase + unsigned(entry.site)))
            sites.push_back(entry.site);
    ASSERT_GT(sites.size(), 1u);
    int shared = 0;
    int activated = 0;

    for (const int site : sites) {
        const std::string at = (SystemName(system) + QStringLiteral(" site %1").arg(site)).toStdString();
        ASSERT_TRUE(Reopen(site)) << at << " did not open";
        if (qEnvironmentVariableIsSet("KORVEL_WALK_TRACE"))
            std::printf("[route] %s\n", at.c_str());
        CDockPane::DeactivateActivePane();
        const States neutral = ReadStates();
        ASSERT_FALSE(neutral.menu.empty());

        std::vector<unsigned> paneIds;
        for (CDockPane* pane : Site()->Panes())
            if (pane->IsDisplay())
                paneIds.push_back(pane->PaneId());
        for (const unsigned paneId : paneIds) {
            CDockPane* pane = Site()->GetPaneFromeID(paneId);
            const std::string where = at + " / pane " + std::to_string(paneId) + " " + Name(pane);
            if (!pane || !pane->IsDisplay() || !Activate(pane))
                continue;
            ++activated;
            ExpectSameStates(neutral, ReadStates(), where + " active");

            auto* own = dynamic_cast<CCommandTarget*>(pane);
            if (!own)
                continue;
            // With a record picked the pane's own commands are ready to act.
            SelectFirstRecord(pane);
            if (!Activate(pane))
                continue;
            for (const auto& [id, state] : neutral.menu) {
                if (!own->HasCmdHandler(id))
                    continue;
                ++shared;
                std::printf("[route] %s shares main command %u\n", where.c_str(), id);
                if (!ChooseAndCheck(site, paneId, id, where + " / main command " + std::to_string(id))) {
                    ASSERT_TRUE(Reopen(site)) << where << " did not open again";
                    pane = Site()->GetPaneFromeID(paneId);
                    own = dynamic_cast<CCommandTarget*>(pane);
                }
                if (!pane || !own)
                    break;
                SelectFirstRecord(pane);
                if (!Activate(pane))
                    break;
            }
        }
    }
    std::printf("[route] %s: %zu sites, %d panes made active, %d main commands shared\n",
                qPrintable(SystemName(system)), sites.size(), activated, shared);
    // The numbers shared today: the test would see nothing should they all move apart.
    EXPECT_GT(shared, 0);
}

INSTANTIATE_TEST_SUITE_P(Workspace, MainCommandRoute,
                         ::testing::Values(CSubSystem::kAccessSystemId, CSubSystem::kAttendanceSystemId), SystemTestName);

} // namespace

} // namespace main_route

} // namespace walk
