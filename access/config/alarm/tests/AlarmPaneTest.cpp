// The alarm site as the operator opens it, against simulated controllers on loopback TCP: which
// controllers it lists, and the release and guard commands with their lines.
#include "access/config/alarm/tests/ConfigSiteTest.h"

#include "access/config/alarm/AlarmPane.h"
#include "access/config/alarm/tests/StoredController.h"
#include "access/config/controller/tests/CtrlTestSupport.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/User.h"

namespace {

using record_frame::kGreen;
using record_frame::kRed;

constexpr int kAlarmPaneSite = 9;
constexpr uint32_t kLiftType = 0x10216;
constexpr uint32_t kBlack = 0;

using Line = ReportedLine;

class AlarmPaneTest : public ConfigSiteTestOf<CAcDockAlarmPane, NoPage> {
protected:
    void SetUp() override
    {
        ConfigSiteTestOf::SetUp();
        m_user = g_user;
        g_user.SetRight(CAcDockAlarmPane::kRightReleaseAlarm, 1);
        g_user.SetRight(CAcDockAlarmPane::kRightGuard, 1);
    }
    void TearDown() override
    {
        ConfigSiteTestOf::TearDown();
        g_user = m_user;
    }
    void Open() { ConfigSiteTestOf::Open(kAlarmPaneSite); }
    std::vector<Line> LinesFrom(const QString& first) const { return ReportedLinesFrom(*fixture.site, first); }
    static QString Text(unsigned id, const QString& name = QString())
    {
        const QString text = LangText(1, CAcDockAlarmPane::kCommandSection, id);
        return name.isEmpty() ? text : QString(text).replace(QStringLiteral("%s"), name);
    }
    bool Enabled(unsigned command) { return CommandEnabled(*pane, command); }

    CUser m_user;
    ctrl_test::StoredSimControllers sims;
};

TEST_F(AlarmPaneTest, ReleaseOnThreeControllersGoesOnPastTheOneThatFails)
{
    sims.Add(3);
    StoreController(QStringLiteral("Lift"), kLiftType);
    Open();
    // A lift controller is never listed.
    EXPECT_EQ(fixture.Names(), (QStringList{"C1", "C2", "C3"}));

    for (unsigned command : {CAcDockAlarmPane::kCmdReleaseAlarm, CAcDockAlarmPane::kCmdEnableGuard,
                             CAcDockAlarmPane::kCmdDisableGuard})
        EXPECT_FALSE(Enabled(command)) << command;
    fixture.Select({"C1", "C2", "C3"});
    EXPECT_EQ(pane->SelectedCount(), 3);
    EXPECT_TRUE(Enabled(CAcDockAlarmPane::kCmdReleaseAlarm));
    g_user.SetRight(CAcDockAlarmPane::kRightReleaseAlarm, 0);
    EXPECT_FALSE(Enabled(CAcDockAlarmPane::kCmdReleaseAlarm));
    EXPECT_TRUE(Enabled(CAcDockAlarmPane::kCmdEnableGuard));
    g_user.SetRight(CAcDockAlarmPane::kRightReleaseAlarm, 1);

    sims.SetSilent(1, true);
    pane->OnCmdMsg(CAcDockAlarmPane::kCmdReleaseAlarm);
    ASSERT_TRUE(Idle());
    const std::vector<Line> lines = LinesFrom(Text(16));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (Line{Text(16), kBlack}));
    EXPECT_EQ(lines[1], (Line{Text(19, "C1"), kGreen}));
    EXPECT_EQ(lines[2].colour, kRed);
    EXPECT_TRUE(lines[2].text.startsWith(Text(18, "C2") + QStringLiteral("----"))) << lines[2];
    EXPECT_EQ(lines[3], (Line{Text(19, "C3"), kGreen}));
    EXPECT_EQ(lines[4], (Line{Text(20), kRed}));
    EXPECT_EQ(sims.sim.Controller(sims.endpoints[0], 1).alarmsDismissed, 1);
    EXPECT_EQ(sims.sim.Controller(sims.endpoints[2], 1).alarmsDismissed, 1);
}

TEST_F(AlarmPaneTest, GuardCommandsSwitchEveryControllerAndAStopLeavesTheRestUntouched)
{
    sims.Add(3);
    Open();
    fixture.Select({"C1", "C2", "C3"});
    pane->EnableGuard();
    ASSERT_TRUE(Idle());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(sims.sim.Controller(sims.endpoints[i], 1).guardArmed) << i;
    EXPECT_EQ(LinesFrom(Text(27)).back(), (Line{Text(28), kBlack}));

    // The first controller hangs; the stop ends the walk before the others are reached.
    sims.sim.SetAcceptMode(sims.endpoints[0], ctrlsim::AcceptMode::Stall);
    pane->DisableGuard();
    ASSERT_TRUE(commtest::WaitUntil([this] { return !LinesFrom(Text(32)).empty(); }));
    pane->SetStop(1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(LinesFrom(Text(32)).back(), (Line{LangText(1, 2, 50), kRed}));
    EXPECT_TRUE(sims.sim.Controller(sims.endpoints[1], 1).guardArmed);
    EXPECT_TRUE(sims.sim.Controller(sims.endpoints[2], 1).guardArmed);
}

// A controller that answers later than the library waits: its alarm is released by one frame, and
// the line says that whether it was released is not known, never that it could not be.
TEST_F(AlarmPaneTest, AControllerThatAnswersTooLateIsSaidNotToBeKnown)
{
    constexpr int kLateMs = 5000;   // later than any of these commands waits over all its attempts
    sims.Add(2);
    sims.sim.Update(sims.endpoints[1], 1, [](ctrlsim::SimController& s) { s.steadyFaults.lateMs = kLateMs; });
    Open();
    fixture.Select({"C1", "C2"});
    const struct {
        const char* name;
        unsigned command;
        unsigned begin, itemDone, itemUnknown, anyUnknown;
    } cases[] = {
        {"Release Alarm", CAcDockAlarmPane::kCmdReleaseAlarm, 16, 19, 37, 38},
        {"Enable Guard", CAcDockAlarmPane::kCmdEnableGuard, 27, 30, 39, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")), c.command));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(LinesFrom(Text(c.begin)), (std::vector<Line>{{Text(c.begin), kBlack},
                                                               {Text(c.itemDone, "C1"), kGreen},
                                                               {Text(c.itemUnknown, "C2"), kRed},
                                                               {Text(c.anyUnknown), kRed}}));
    }
    ASSERT_TRUE(commtest::WaitUntil([&] { return sims.sim.Controller(sims.endpoints[1], 1).guardArmed; }));
    EXPECT_EQ(sims.sim.Controller(sims.endpoints[1], 1).alarmsDismissed, 1) << "one frame, one release";
}

// Release and the guard commands, chosen in the menu of the selected controllers, go through them
// one by one. While the Stop question is up no further frame goes and no further line comes:
// Cancel lets the command reach every controller, OK ends it before its next one.
TEST_F(AlarmPaneTest, EachCommandWaitsWhileItsStopQuestionIsUp)
{
    constexpr size_t kControllers = 4;
    sims.Add(int(kControllers));
    Open();
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")),
                                                CListPaneShell::kCmdSelectAll));
    const struct {
        const char* name;
        unsigned command;
        unsigned first, done;
    } commands[] = {
        {"Release Alarm", CAcDockAlarmPane::kCmdReleaseAlarm, 16, 17},
        {"Enable Guard", CAcDockAlarmPane::kCmdEnableGuard, 27, 28},
        {"Disable Guard", CAcDockAlarmPane::kCmdDisableGuard, 32, 33},
    };
    for (const auto& c : commands) {
        for (const int button : {2, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << (button == 0 ? ", OK" : ", Cancel"));
            ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
                *pane, button,
                [&] { return frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")), c.command); },
                [&] {
                    return QStringLiteral("%1 lines, %2 requests")
                        .arg(LinesFrom(Text(c.first)).size())
                        .arg(config_test::RequestsRead(sims.sim));
                }));
            config_test::ExpectWalkEndedAsAnswered(LinesFrom(Text(c.first)), button, kControllers, Line{Text(c.done), kBlack},
                                                   Line{LangText(1, 2, 50), kRed});
        }
    }
}

} // namespace
