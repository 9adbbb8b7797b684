// The access workspace's rules as data: rights, site numbering, switching guards, start-up tasks
// and the consistency of the site descriptions.
#include "access/shell/AcSites.h"
#include "access/shell/AcStartupTasks.h"
#include "access/shell/AcVideo.h"
#include "access/shell/SiteIndex.h"
#include "access/shell/tests/SiteTestSupport.h"
#include "core/Language.h"
#include "tests/support/ScopedLanguage.h"

#include <gtest/gtest.h>
#include <set>

namespace {

unsigned Site(int n)
{
    return SiteIndex::SiteCommand(n);
}

} // namespace

TEST(AccessRights, CommandsAskTheirRightAndExpertSitesVanishOutsideExpertMode)
{
    struct Case {
        int mode;
        unsigned command;
        bool expert;
        std::set<int> rights;
        int expected;
    };
    const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 40, 41, 42,
                               43, 44, 45, 46, 47, 48, 49, 50, 51};
    const Case cases[] = {
        // Expert-only sites are refused as site commands without expert mode, even with every right.
        {2, Site(6), false, all, 0},
        {3, Site(31), false, all, 0},
        {3, Site(46), false, all, 0},
        {2, Site(6), true, {}, 1},
        // Mode 2 alone grants every other command.
        {2, Site(8), false, {}, 1},
        // Mode 1 asks only the right, not the mode.
        {1, Site(46), false, {46}, 1},
        {1, Site(8), true, {}, 0},
        {3, Site(8), true, {8}, 1},
        {3, Site(1), true, {3}, 1},
        {3, Site(19), true, {17}, 1},
        {3, Site(19), true, {16}, 0},
        {3, Site(20), true, {20}, 1},
        {3, Site(30), true, {18}, 1},
        {3, Site(31), true, {18}, 0},
        // Sites no right guards: help pages, 21 to 25, 32, 33, numbers that build nothing.
        {1, Site(21), false, {}, 1},
        {3, Site(25), true, {}, 1},
        // The e-mail site holds the mail account: right 27, as employee care asks its own right.
        {3, Site(26), true, {18, 19}, 0},
        {1, Site(26), true, {27}, 1},
        {2, Site(26), false, {}, 1},
        {2, Site(21), false, {}, 1},
        {3, Site(0), true, {}, 1},
        {3, Site(33), true, {}, 1},
        {3, Site(27), true, {}, 1},
        // Commands of the program that a right guards.
        {1, SiteIndex::kCmdUserManage, true, {0}, 1},
        {1, SiteIndex::kCmdUserManage, true, {1}, 0},
        {1, SiteIndex::kCmdOptions, true, {1}, 1},
        {1, SiteIndex::kCmdDatabaseManage, true, {1}, 0},
        {1, SiteIndex::kCmdPrint, true, {40}, 1},
        {1, SiteIndex::kCmdPrint, true, {}, 0},
        // The monitoring tool command takes right 19, else right 18.
        {1, SiteIndex::kCmdMonitorTool, true, {19}, 1},
        {1, SiteIndex::kCmdMonitorTool, true, {18}, 1},
        {1, SiteIndex::kCmdMonitorTool, true, {20}, 0},
        // Any other command is free.
        {1, 0xE100, true, {}, 1},
    };
    for (const Case& c : cases) {
        AccessRightContext context;
        context.expertMode = c.expert;
        context.userHasRight = [&c](int right) { return c.rights.count(right) > 0; };
        EXPECT_EQ(AccessHasRight(c.mode, c.command, context), c.expected)
            << "mode " << c.mode << " command 0x" << std::hex << c.command << " expert " << c.expert;
    }
}

TEST(AccessRights, TheTableHandsOutRightsZeroToTwentySevenThenFortyToFiftyOne)
{
    const std::vector<int>& table = SiteIndex::RightTable();
    ASSERT_EQ(table.size(), 40u);
    EXPECT_EQ(table.front(), 0);
    EXPECT_EQ(table[27], 27);
    EXPECT_EQ(table[28], 40);
    EXPECT_EQ(table.back(), 51);
    // Every right a site asks is in the table.
    for (const SiteIndex::SiteEntry& e : SiteIndex::Entries())
        if (e.right >= 0) {
            EXPECT_NE(std::find(table.begin(), table.end(), e.right), table.end()) << e.site;
        }
}

// What user management calls each right the commands ask: the operator's work, never a number.
TEST(AccessRights, EveryRightACommandAsksIsNamedForWhatItGuards)
{
    ScopedEnglishTexts english;
    ASSERT_TRUE(english.Loaded());
    const sitetest::RightName cases[] = {
        {8, "Controllers"},                 // the controllers' password commands too
        {15, "Download setup"},             // Download Setup of every pane
        {18, "Map editing"},                // the monitors' map editor button
        {19, "Realtime monitor"},           // the monitors' site buttons
        {21, "Keep doors open or closed"},  // keep open, keep closed, back to normal (doors, monitors)
        {22, "Open doors remotely"},        // open once, the remote-open request of the monitors
        {23, "Release alarms"},             // Release Alarm
        {24, "Set controller clocks"},      // Adjust Time
        {25, "Initialise controllers"},     // Init Controller
        {26, "Guard on and off"},           // Enable Guard, Disable Guard
        {27, "E-mail settings"},            // the e-mail site: the mail account
        {40, "Print"},
    };
    const QStringList faults = sitetest::RightNameFaults(0xD0000004, SiteIndex::RightTable(), cases);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST(SiteNumbering, TabsAndClassesAgreeWithTheSiteDescriptions)
{
    struct Case {
        int site;
        int tab;
        SiteIndex::SiteKind kind;
    };
    const Case cases[] = {
        {0, 0, SiteIndex::SiteKind::Help},      {3, 0, SiteIndex::SiteKind::Communication},
        {8, 0, SiteIndex::SiteKind::Access},    {26, 0, SiteIndex::SiteKind::Access},
        {27, 0, SiteIndex::SiteKind::None},     {29, 0, SiteIndex::SiteKind::None},
        {30, 1, SiteIndex::SiteKind::Access},   {34, 1, SiteIndex::SiteKind::None},
        {39, 1, SiteIndex::SiteKind::None},     {40, 2, SiteIndex::SiteKind::Help},
        {51, 2, SiteIndex::SiteKind::Access},   {52, 2, SiteIndex::SiteKind::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SiteIndex::TabOf(c.site), c.tab) << c.site;
        EXPECT_EQ(SiteIndex::Entry(c.site).kind, c.kind) << c.site;
    }
    // Every access site class has its description, under the same name, and nothing else has one.
    int described = 0;
    for (const SiteIndex::SiteEntry& e : SiteIndex::Entries()) {
        EXPECT_EQ(SiteIndex::TabOf(e.site), e.tab) << e.site;
        const AcSiteSpec* spec = AcSiteSpecOf(e.site);
        if (e.kind != SiteIndex::SiteKind::Access) {
            EXPECT_EQ(spec, nullptr) << e.site;
            continue;
        }
        ASSERT_NE(spec, nullptr) << e.site;
        EXPECT_EQ(spec->className, QLatin1String(e.name)) << e.site;
        ++described;
    }
    EXPECT_EQ(described, 34);
    EXPECT_EQ(AcSiteSpecs().size(), 34u);
}

TEST(SiteDescriptions, EveryPaneHasAnIdOfItsOwnAndAPlaceInTheDefaultLayout)
{
    for (const AcSiteSpec& s : AcSiteSpecs()) {
        std::set<unsigned> ids;
        for (const AcPaneSpec& p : s.panes) {
            EXPECT_GT(p.id, 0u) << s.site;
            EXPECT_LT(p.id, 256u) << s.site;
            EXPECT_TRUE(ids.insert(p.id).second) << "site " << s.site << " pane " << p.id;
        }
        // Each pane is docked once, after the pane whose area it splits.
        std::set<unsigned> placed;
        for (const AcDockStep& step : s.dock) {
            EXPECT_TRUE(ids.count(step.pane)) << s.site;
            if (step.into) {
                EXPECT_TRUE(placed.count(step.into)) << "site " << s.site << " pane " << step.pane;
            }
            EXPECT_TRUE(placed.insert(step.pane).second) << "site " << s.site << " pane " << step.pane;
            EXPECT_GT(step.ratio, 0.0);
            EXPECT_LT(step.ratio, 1.0);
        }
        ASSERT_FALSE(s.dock.empty()) << s.site;
        EXPECT_EQ(s.dock.back().relayout, 1) << s.site;
        for (unsigned extra : {s.groupPane, s.floatPane})
            if (extra) {
                EXPECT_TRUE(placed.insert(extra).second) << s.site;
            }
        EXPECT_EQ(placed, ids) << s.site;
        for (unsigned id : {s.guardPane, s.pagePane, s.firstLoadPane, s.reportPane, s.helpPane, s.printList, s.mapPane,
                            s.cameraPane})
            if (id) {
                EXPECT_TRUE(ids.count(id)) << "site " << s.site << " names pane " << id;
            }
        for (unsigned id : s.disableOrder) {
            EXPECT_TRUE(ids.count(id)) << s.site;
        }
        EXPECT_GT(s.helpTopic, 0) << s.site;
        EXPECT_NE(s.helpPane, 0u) << s.site;
    }
}

TEST(SwitchGuards, AFirstLoadStopsSilentlyALaterOperationMustBeStoppedByTheOperator)
{
    using G = SwitchGuard;
    using S = GuardStep;
    struct Case {
        G guard;
        WorkState state;
        S expected;
    };
    const Case cases[] = {
        {G::ListAndPage, {false, 0, false}, S::AskPage},
        {G::ListAndPage, {true, 0, true}, S::StopAndWait},
        {G::ListAndPage, {true, 0, false}, S::Refuse},
        {G::ListAndPage, {true, 1, false}, S::StopAndWait},
        {G::ListAndPage, {true, 2, false}, S::Refuse},
        {G::WorkerOnly, {false, 0, false}, S::Allow},
        {G::WorkerOnly, {true, 0, true}, S::StopAndWait},
        {G::WorkerOnly, {true, 0, false}, S::Refuse},
        {G::EmailPage, {true, 1, false}, S::StopAndWait},
        {G::RunningRefuses, {false, 0, false}, S::Allow},
        {G::RunningRefuses, {true, 0, true}, S::Refuse},
        {G::RunningRefuses, {true, 1, false}, S::WaitThenAllow},
        {G::MapSave, {true, 0, false}, S::AskPage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkerGuard(c.guard, c.state), c.expected)
            << int(c.guard) << " running " << c.state.running << " stop " << c.state.stop << " first " << c.state.firstLoad;
    }
}

TEST(StartupTasks, UploadBitsRunTheDialogOncePushBitPushesNoBitsCountAsDone)
{
    struct Case {
        quint64 mask;
        quint64 handled;
        int dialogRuns;
        int pushes;
    };
    const Case cases[] = {
        {0, 7, 0, 0}, {8, 7, 0, 0}, {4, 4, 0, 1}, {3, 3, 1, 0}, {1, 3, 1, 0}, {2, 3, 1, 0}, {7, 7, 1, 1}, {0x100000005, 7, 1, 1},
    };
    for (const Case& c : cases) {
        int dialogRuns = 0;
        int pushes = 0;
        quint64 dialogMask = 0;
        AcStartupActions actions;
        actions.runUploadDialog = [&](quint64 mask) {
            ++dialogRuns;
            dialogMask = mask;
        };
        actions.pushAPService = [&] { ++pushes; };
        EXPECT_EQ(RunStartupTasks(c.mask, actions), c.handled) << c.mask;
        EXPECT_EQ(dialogRuns, c.dialogRuns) << c.mask;
        EXPECT_EQ(pushes, c.pushes) << c.mask;
        if (dialogRuns) {
            EXPECT_EQ(dialogMask, c.mask);  // the dialog gets the whole mask
        }
    }
}

TEST(VideoSettings, AValueOutOfRangeSelectsTheFirstAdapterAndIsSetToIt)
{
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 1}, {-1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(NormalVideoSystem(c[0]), c[1]) << c[0];
    }
    const int saved = VideoSystemSetting();
    SetVideoSystemSetting(5);
    CVideoManage* first = GetVideoManage();
    EXPECT_EQ(VideoSystemSetting(), 1);
    SetVideoSystemSetting(1);
    EXPECT_EQ(GetVideoManage(), first);
    SetVideoSystemSetting(saved);
}
