// The door site as the operator opens it: the door commands against simulated controllers, and
// the door page over doors of several controller models. Renders build/test-output/door-page.png.
#include "access/config/tests/ConfigSiteTest.h"

#include "access/config/controller/tests/CtrlTestSupport.h"
#include "access/config/door/GateCommands.h"
#include "access/config/door/GatePage.h"
#include "access/config/door/GatePane.h"
#include "access/config/door/GateRules.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"

#include "tests/support/TreeClicks.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"

#include <functional>
#include <set>

namespace {

using namespace gate;
using record_frame::kBlack;
using record_frame::kGreen;
using record_frame::kRed;
using record_frame::kUnchanged;

constexpr int kDoorSite = 10;
constexpr uint32_t kTypeQN630 = 0x10144;
constexpr uint32_t kTypeVN610 = 0x10222;   // one door of two readers, 3 relays
constexpr uint32_t kTypeVN620 = 0x10245;   // two doors of one reader, 2 relays
constexpr uint32_t kTypeQN610 = 0x10122;   // family 16: one door of two readers, 6 relays

using Line = ReportLine;

// Common base of the command tests and the page tests. It saves the user's rights, the user id and
// the expert mode, which are global, and puts them back so that one test cannot affect the next.
class GateSiteTest : public ConfigSiteTest<CAcDockGatePane, CAcDockGateProp> {
protected:
    void SetUp() override
    {
        ConfigSiteTest::SetUp();
        rights = g_user.m_strRight;
        userId = g_user.m_nUserID;
        // Right 21 governs the keep commands and right 22 the single opening. Both are granted so
        // that a test has to take one away on purpose.
        g_user.SetRight(21, 1);
        g_user.SetRight(22, 1);
        version = GetVersionControl();
        ASSERT_NE(version, nullptr);
        expert = version->m_bExpertMode;
        // Expert mode is on by default here, so the expert rows can be reached; tests of the plain
        // page switch it off themselves.
        version->m_bExpertMode = 1;
    }
    void TearDown() override
    {
        // The site is closed first, while the rights and the mode it was opened with still hold.
        ConfigSiteTest::TearDown();
        version->m_bExpertMode = expert;
        g_user.m_strRight = rights;
        g_user.m_nUserID = userId;
    }

    void Open() { ConfigSiteTest::Open(kDoorSite); }
    // Reads expected texts from the language tables by id, so the tests do not depend on the
    // wording.
    QString Text(unsigned id) const { return LangText(1, kPaneSection, id); }
    void Type(int id, const QString& text) { commtest::TypeInRow(page->PropList(), page->Row(id), text); }
    QStringList Column(const QString& sql) { return SystemColumn(sql); }
    bool CommandEnabled(unsigned id) { return Enabled(*pane, id); }

    QString rights;
    int userId = 0;
    CVersionControl* version = nullptr;
    int expert = 0;
};

// ---- door commands ----

class GateCommandTest : public GateSiteTest {
protected:
    // Puts two simulated controllers behind the site, and the names check makes sure that all four
    // doors are listed before a test selects one by its label.
    void SetUp() override
    {
        GateSiteTest::SetUp();
        sims.Add(2, "QN-630", kTypeQN630);   // C1 and C2, two doors each
        Open();
        ASSERT_EQ(fixture.Names(), (QStringList{"C1-1", "C1-2", "C2-1", "C2-2"}));
    }
    // Both indexes count from 0, so the door labelled C1-2 is DoorOf(0, 1). It returns a copy of
    // the state at the time of the call, so a later state needs a new call.
    ctrlsim::SimDoor DoorOf(size_t controller, int door) const
    {
        return sims.sim.Controller(sims.endpoints[controller], 1).doors[door];
    }
    // Counts the requests of one command byte in the simulator's log. Adding the bool of the
    // comparison adds 1 for a match and 0 otherwise.
    size_t Requests(uint8_t command) const
    {
        size_t n = 0;
        for (const auto& e : sims.sim.Log())
            n += e.kind == ctrlsim::LogEntry::Kind::Request && e.command == command;
        return n;
    }

    ctrl_test::StoredSimControllers sims;
};

// Runs the four commands one after another on the same two doors and checks the frames sent, the
// state of selected and unselected doors, and the report lines.
TEST_F(GateCommandTest, EachCommandReachesTheSelectedDoorsAlone)
{
    // The order of the cases matters. Cancelling follows a door kept closed, so None is a real
    // change. The single opening comes last because openCount adds up and is expected to be 0
    // until then.
    const struct {
        void (CAcDockGatePane::*command)();
        DoorCommandText texts;
        uint8_t frame;
        ctrlsim::SimDoor::Kept kept;
        int opened;
    } cases[] = {
        {&CAcDockGatePane::KeepOpen, kKeepOpenTexts, 0xC0, ctrlsim::SimDoor::Open, 0},
        {&CAcDockGatePane::KeepClosed, kKeepClosedTexts, 0xC0, ctrlsim::SimDoor::Closed, 0},
        {&CAcDockGatePane::CancelKeep, kCancelKeepTexts, 0xC2, ctrlsim::SimDoor::None, 0},
        {&CAcDockGatePane::OpenOnce, kOpenOnceTexts, 0xBF, ctrlsim::SimDoor::None, 1},
    };
    // One door from each controller, with different numbers, so a command sent to the wrong
    // controller or the wrong door would show in the unselected ones.
    fixture.Select({"C1-2", "C2-1"});
    // Called through a local: GCC 12's vptr check reads the fixture's own member as null in
    // a member-pointer call on it.
    CAcDockGatePane* const target = pane;
    for (const auto& c : cases) {
        // Without clearing, the second case would also count the frames of the first, since both
        // use 0xC0.
        sims.sim.ClearLog();
        (target->*c.command)();
        // The command runs on the pane's worker, so the log and the doors may be read only after
        // it has ended.
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Requests(c.frame), 2u) << c.texts << ": one frame per door";
        EXPECT_EQ(DoorOf(0, 1).kept, c.kept) << c.texts;
        EXPECT_EQ(DoorOf(1, 0).kept, c.kept) << c.texts;
        EXPECT_EQ(DoorOf(0, 0).kept, ctrlsim::SimDoor::None) << c.texts << ": not selected";
        EXPECT_EQ(DoorOf(1, 1).kept, ctrlsim::SimDoor::None) << c.texts << ": not selected";
        EXPECT_EQ(DoorOf(0, 1).openCount, c.opened);
        EXPECT_EQ(DoorOf(0, 0).openCount + DoorOf(1, 1).openCount, 0);

        const record_frame::TextIds ids = DoorCommandIds(c.texts);
        // The item lines carry the plain door names in the order of the walk: "2" for C1-2, then
        // "1" for C2-1.
        const std::vector<Line> expected = {{Text(ids.begin), kBlack},
                                            {FormatText(Text(ids.itemDone), {QStringLiteral("2")}), kGreen},
                                            {FormatText(Text(ids.itemDone), {QStringLiteral("1")}), kGreen},
                                            {Text(ids.done), kBlack}};
        EXPECT_EQ(LinesFrom(Text(ids.begin)), expected) << c.texts;
    }
}

// A walk over no doors still runs from its opening line to its closing line. The menu command is
// disabled in this state, so the test calls KeepOpen directly.
TEST_F(GateCommandTest, TheRootAloneSendsNothingAndSucceeds)
{
    fixture.Select({});
    // The root is selected silently and the change is then announced by hand, so the pane updates
    // its selection exactly once.
    pane->Tree().SetSelectSilence(pane->Root(), true);
    pane->Tree()._SendSelChangeNotify();
    EXPECT_FALSE(CommandEnabled(CAcDockGatePane::kCmdKeepOpen)) << "nothing to command";
    sims.sim.ClearLog();
    pane->KeepOpen();
    ASSERT_TRUE(Idle());
    // With no item lines between them, the opening text is followed at once by the next text id,
    // the closing line.
    EXPECT_EQ(LinesFrom(Text(kKeepOpenTexts)),
              (std::vector<Line>{{Text(kKeepOpenTexts), kBlack}, {Text(kKeepOpenTexts + 1), kBlack}}));
    // An empty log proves that no frame of any kind went out, not just no door command.
    EXPECT_TRUE(sims.sim.Log().empty());
}

// Calls RunDoorCommands directly with a recording sink instead of going through the pane, so the
// stop can be set at an exact point of the walk.
TEST_F(GateCommandTest, StopMidwayLeavesTheDoorsDoneAndSaysStopped)
{
    std::vector<CGateData> doors;
    // The records are copied out of the pane, as StartDoorWalk does it.
    for (const char* name : {"C1-1", "C1-2", "C2-2"})
        doors.push_back(*pane->RecordOf(fixture.Item(QString::fromLatin1(name))));
    std::atomic<int> stop{0};
    ctrl_test::RecordingSink sink;
    const int r = RunDoorCommands(kKeepOpenTexts, stop, sink, doors, [&](const CGateData& g) {
        const int result = CAcServer(&stop).ToggleGateState(g.CtrlID, g.Ordinal, 1);
        // Set after the service call has returned, so the first door is done and reported, and the
        // stop is seen before the second one.
        stop = 1;   // the operator's Stop while the first door was served
        return result;
    });
    EXPECT_EQ(r, record_frame::kStopped);
    // One green line for the first door and then the red stop line: the doors not reached get no
    // line of their own.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"top", "black 16", "green 19 1", "red 50"}));
    EXPECT_EQ(sink.lines.back().text, record_frame::kStoppedText);
    // The first door stays open: stopping does not undo what has been sent.
    EXPECT_EQ(DoorOf(0, 0).kept, ctrlsim::SimDoor::Open);
    EXPECT_EQ(DoorOf(0, 1).kept, ctrlsim::SimDoor::None);
    EXPECT_EQ(DoorOf(1, 1).kept, ctrlsim::SimDoor::None);
}

// Each door command, chosen in the menu of the selected doors, goes through them one by one. While
// the Stop question is up no further frame goes and no further line comes: Cancel lets it reach
// every door, OK ends it before its next door.
TEST_F(GateCommandTest, EachDoorCommandWaitsWhileItsStopQuestionIsUp)
{
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1-1")),
                                                CListPaneShell::kCmdSelectAll));
    constexpr size_t kDoors = 4;
    const struct {
        const char* name;
        unsigned command;
        DoorCommandText texts;
    } walks[] = {
        {"Keep Open", CAcDockGatePane::kCmdKeepOpen, kKeepOpenTexts},
        {"Keep Closed", CAcDockGatePane::kCmdKeepClosed, kKeepClosedTexts},
        {"Cancel Keep", CAcDockGatePane::kCmdCancelKeep, kCancelKeepTexts},
        {"Open Once", CAcDockGatePane::kCmdOpenOnce, kOpenOnceTexts},
    };
    for (const auto& w : walks) {
        // Button 2 is Cancel and button 0 is OK. Cancel comes first, so each command is seen to
        // run to its end before it is seen to stop early.
        for (const int button : {2, 0}) {
            SCOPED_TRACE(testing::Message() << w.name << (button == 0 ? ", OK" : ", Cancel"));
            const record_frame::TextIds ids = DoorCommandIds(w.texts);
            // The helper gets two functions, one that starts the walk from the menu and one that
            // describes the progress so far. It can then tell whether the walk moved while the
            // question was up.
            ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
                *pane, button,
                [&] { return frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1-1")), w.command); },
                [&] {
                    // Puts the report lines and the requests into one string, so movement in
                    // either of them changes the value that is compared.
                    return QStringLiteral("%1 lines, %2 requests")
                        .arg(LinesFrom(Text(ids.begin)).size())
                        .arg(config_test::RequestsRead(sims.sim));
                }));
            // Both possible endings are passed in: the black closing line of a complete walk over
            // four doors and the red line of a stopped one.
            config_test::ExpectWalkEndedAsAnswered(LinesFrom(Text(ids.begin)), button, kDoors, Line{Text(ids.done), kBlack},
                                                   Line{LangText(1, 2, 50), kRed});
        }
    }
}

// A controller that answers later than the library waits: the door opening goes out once and its
// line says that whether the door opened is not known (never that it could not be opened); a door
// kept open the same. The doors of the controller that answers are done as ever.
TEST_F(GateCommandTest, ADoorWhoseControllerAnswersTooLateIsSaidNotToBeKnown)
{
    constexpr int kLateMs = 5000;   // later than a door command waits over all its attempts
    // Only the second controller is slowed down, so its door can be compared with one that answers
    // in time within the same walk.
    sims.sim.Update(sims.endpoints[1], 1, [](ctrlsim::SimController& s) { s.steadyFaults.lateMs = kLateMs; });
    fixture.Select({"C1-1", "C2-1"});
    const struct {
        const char* name;
        unsigned command;
        DoorCommandText texts;
        uint8_t frame;
    } cases[] = {
        {"Open Once", CAcDockGatePane::kCmdOpenOnce, kOpenOnceTexts, 0xBF},
        {"Keep Open", CAcDockGatePane::kCmdKeepOpen, kKeepOpenTexts, 0xC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log starts empty for each command, so what it holds afterwards belongs to this one.
        sims.sim.ClearLog();
        // The menu is opened on C1-1, which is part of the selection, and the command still goes
        // to both selected doors.
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1-1")), c.command));
        ASSERT_TRUE(Idle());
        const record_frame::TextIds ids = DoorCommandIds(c.texts);
        // Both doors are named 1 on their own controllers, so the green and the red line carry the
        // same name and differ in text and colour.
        const QString door = QStringLiteral("1");
        // A single unknown door also changes the closing line: the walk ends with the red
        // "unknown" text in place of the black one.
        EXPECT_EQ(LinesFrom(Text(ids.begin)),
                  (std::vector<Line>{{Text(ids.begin), kBlack},
                                     {FormatText(Text(ids.itemDone), {door}), kGreen},
                                     {FormatText(Text(ids.itemUnknown), {door}), kRed},
                                     {Text(ids.anyUnknown), kRed}}));
    }
    // The late answers have come: the door of the late controller was opened once, by one frame.
    ASSERT_TRUE(commtest::WaitUntil([&] { return DoorOf(1, 0).kept == ctrlsim::SimDoor::Open; }));
    // Still 1 after the late answers: the door was not opened a second time because the first
    // answer failed to come in time.
    EXPECT_EQ(DoorOf(1, 0).openCount, 1);
    EXPECT_EQ(DoorOf(0, 0).openCount, 1);
}

// Goes through the four combinations of the two rights and checks that each right affects its own
// commands only.
TEST_F(GateCommandTest, RightsAndTheSelectionGateTheCommands)
{
    fixture.Select({"C1-1"});
    const struct {
        bool keep, open;
        bool keepEnabled, openEnabled;
    } cases[] = {{true, true, true, true}, {false, true, false, true}, {true, false, true, false}, {false, false, false, false}};
    for (const auto& c : cases) {
        // The rights are changed while the pane is open and the selection stands, so the commands
        // must look them up anew each time.
        g_user.SetRight(21, c.keep);
        g_user.SetRight(22, c.open);
        for (unsigned id : {CAcDockGatePane::kCmdKeepOpen, CAcDockGatePane::kCmdKeepClosed, CAcDockGatePane::kCmdCancelKeep})
            EXPECT_EQ(CommandEnabled(id), c.keepEnabled) << id << " " << c.keep;
        // Checked apart from the three keep commands because it depends on right 22, not 21.
        EXPECT_EQ(CommandEnabled(CAcDockGatePane::kCmdOpenOnce), c.openEnabled) << c.open;
    }
}

// Switches the labels once through the command and once through the direct call, with a refresh in
// between.
TEST_F(GateCommandTest, TheLabelFollowsTheControllerNameSwitch)
{
    EXPECT_TRUE(CommandEnabled(CAcDockGatePane::kCmdShowCtrlName));
    pane->OnCmdMsg(CAcDockGatePane::kCmdShowCtrlName);
    // Without the controller's name the labels repeat, because doors are numbered within their
    // controller.
    EXPECT_EQ(fixture.Names(), (QStringList{"1", "2", "1", "2"}));
    // The list is read again here, so the labels are made anew by ItemText and must follow the
    // switch as it stands.
    pane->Refresh();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fixture.Names(), (QStringList{"1", "2", "1", "2"})) << "Refresh keeps the switch";
    pane->ToggleCtrlName();
    EXPECT_EQ(fixture.Names(), (QStringList{"C1-1", "C1-2", "C2-1", "C2-2"}));
}

// ---- the page ----

class GatePageTest : public GateSiteTest {
protected:
    // Stores three controllers of different models, so that selections can mix reader counts,
    // relay counts and families. No simulator is needed, because the page tests work on the
    // database.
    void SetUp() override
    {
        GateSiteTest::SetUp();
        StoreController("Hall", kTypeVN610, 1, 6001);
        StoreController("Side", kTypeVN620, 2, 6002);
        StoreController("Gate", kTypeQN610, 1, 6003);
        // The change marks are cleared after the controllers are stored, so a mark found later
        // comes from the save under test.
        ExecSystem(QStringLiteral("UPDATE Door SET ModifyFlag = 0"));
        ExecSystem(QStringLiteral("UPDATE Reader SET ModifyFlag = 0"));
    }
    // Collects the ids of the rows that exist and are visible. Ids without a row are passed over,
    // so the result can be compared with a full expected set.
    std::set<int> VisibleRows() const
    {
        std::set<int> ids;
        for (int id = 0; id < 32; ++id)
            if (CProperty* row = page->Row(id); row && row->IsVisible())
                ids.insert(id);
        return ids;
    }
};

// Follows the rules of a selection through to the real rows of the page: visibility, option
// counts, enabled state and masking.
TEST_F(GatePageTest, ASelectionShowsWhatEverySelectedDoorHas)
{
    Open();
    ASSERT_EQ(fixture.Names(), (QStringList{"Hall-1", "Side-1", "Side-2", "Gate-1"}));

    fixture.Select({"Hall-1"});
    EXPECT_TRUE(page->Row(ReaderRowId(kReaderName, 1))->IsVisible()) << "two readers";
    // One option per relay of the controller, three for this model.
    EXPECT_EQ(page->Row(kLockRelay)->GetOptionCount(), 3);
    EXPECT_EQ(page->Row(kLatchMode)->GetOptionCount(), 4);
    EXPECT_TRUE(page->Row(kOpenHSchedule)->IsVisible());
    EXPECT_TRUE(page->Row(kName)->IsEnabled());
    EXPECT_TRUE(page->Row(ReaderRowId(kUrgencyCode, 0))->IsPassword()) << "urgency codes are masked";

    // Side's doors have one reader and two relays, so each count drops to that of the lesser door.
    fixture.Select({"Hall-1", "Side-2"});
    EXPECT_TRUE(page->Row(ReaderRowId(kReaderName, 0))->IsVisible());
    EXPECT_FALSE(page->Row(ReaderRowId(kReaderName, 1))->IsVisible()) << "the first reader alone";
    EXPECT_EQ(page->Row(kLockRelay)->GetOptionCount(), 2) << "the fewest relays";
    // The two names differ, so the row shows no single value, and it is disabled because one name
    // cannot be given to several doors.
    EXPECT_TRUE(page->Row(kName)->IsMultiValue()) << "names 1 and 2";
    EXPECT_FALSE(page->Row(kName)->IsEnabled());

    fixture.Select({"Hall-1", "Gate-1"});
    EXPECT_EQ(page->Row(kLatchMode)->GetOptionCount(), 3) << "a family-16 door among them";
    EXPECT_FALSE(page->Row(kOpenHSchedule)->IsVisible());

    // The mode is changed before the next selection, which is when the rows are worked out again.
    version->m_bExpertMode = 0;
    fixture.Select({"Hall-1"});
    const std::set<int> plain = {kDoorGroup, kName, kDoorNumber, kSwitchGroup, kSwitchType, kSensorGroup, kSensorType,
                                 kOpenTimeout, kLockDelay,
                                 ReaderGroupId(0), ReaderRowId(kReaderName, 0), ReaderNumberId(0),
                                 ReaderRowId(kAuthLow, 0), ReaderRowId(kAuthHigh, 0),
                                 ReaderGroupId(1), ReaderRowId(kReaderName, 1), ReaderNumberId(1),
                                 ReaderRowId(kAuthLow, 1), ReaderRowId(kAuthHigh, 1)};
    // Equality of the sets also proves that no expert row is left visible from the selections
    // before.
    EXPECT_EQ(VisibleRows(), plain);
}

// Looks at the very first selection after opening, when no earlier selection has yet hidden any
// row.
TEST_F(GatePageTest, TheFirstSelectionOfTheSiteShowsOnlyTheRowsItHas)
{
    const std::set<int> plainOneReader = {kDoorGroup, kName, kDoorNumber, kSwitchGroup, kSwitchType, kSensorGroup,
                                          kSensorType, kOpenTimeout, kLockDelay, ReaderGroupId(0),
                                          ReaderRowId(kReaderName, 0), ReaderNumberId(0), ReaderRowId(kAuthLow, 0),
                                          ReaderRowId(kAuthHigh, 0)};
    // A one-reader door outside expert mode is compared in full; the family-16 door in expert mode
    // is checked on its two schedule rows, of which only one may show.
    const struct {
        int expert;
        const char* door;
        std::function<void(const std::set<int>&)> check;
    } cases[] = {
        {0, "Side-1", [&](const std::set<int>& shown) { EXPECT_EQ(shown, plainOneReader); }},
        {1, "Gate-1", [](const std::set<int>& shown) {
             EXPECT_EQ(shown.count(kOpenHSchedule), 0u) << "a family-16 door has no holiday schedule";
             EXPECT_EQ(shown.count(kOpenSchedule), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door);
        version->m_bExpertMode = c.expert;
        Open();
        // Selects by real clicks in the tree, so the page is filled the way an operator would fill
        // it.
        ClickTreeItems(pane->Tree(), {fixture.Item(QString::fromLatin1(c.door))});
        ASSERT_EQ(page->ShownCount(), 1);
        c.check(VisibleRows());
        // The site is closed at the end of each round, so the next case again starts with a first
        // selection.
        fixture.Close();
    }
}

// The option list is cut to the fewest relays, yet the stored relay may lie beyond it. The row
// must still show that relay and not an empty or wrong choice.
TEST_F(GatePageTest, TheLockRelayShowsTheFirstDoorsRelayAlsoBeyondTheFewestRelays)
{
    // Hall's door locks with its third relay; Side's controller has two.
    ExecSystem(QStringLiteral("UPDATE Door SET LockRelay = 2 WHERE CtrlID = (SELECT CtrlID FROM Controller "
                              "WHERE CtrlName = 'Hall')"));
    // Ordinals count from 0, so Ordinal = 1 is the door labelled Side-2.
    ExecSystem(QStringLiteral("UPDATE Door SET LockRelay = 2 WHERE CtrlID = (SELECT CtrlID FROM Controller "
                              "WHERE CtrlName = 'Side') AND Ordinal = 1"));
    Open();
    ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Hall-1")), fixture.Item(QStringLiteral("Side-2"))});
    ASSERT_EQ(page->ShownCount(), 2);
    CProperty* relay = page->Row(kLockRelay);
    EXPECT_EQ(relay->GetOptionCount(), 2) << "the fewest relays";
    EXPECT_FALSE(relay->IsMultiValue()) << "both doors lock with relay 3";
    // The stored value 2 is shown as relay 3, because stored relays count from 0 and the text
    // counts from 1.
    EXPECT_EQ(relay->FormatProperty().toStdString(), FormatText(LangText(1, kRelaySection, 1), {3}).toStdString());
}

// An edit of a schedule loses its meaning once the latch mode no longer opens by schedule. The
// test makes both edits in that order and checks that the first is taken back.
TEST_F(GatePageTest, ALatchModeBelowScheduleTakesTheScheduleEditBack)
{
    // All doors start in mode 2 with schedule 1, so the schedule row is enabled and a dropped edit
    // can be seen as a return to 1.
    ExecSystem(QStringLiteral("UPDATE Door SET LatchMode = 2, OpenSchedule = 1"));
    Open();
    fixture.Select({"Hall-1"});
    CProperty* schedule = page->Row(kOpenSchedule);
    ASSERT_TRUE(schedule->IsEnabled());
    // Chooses the first option, which differs from the stored schedule, so the row's bit is set in
    // the mask.
    ChooseOption(schedule, 0);
    EXPECT_TRUE(page->ModifiedMask() & (1u << kOpenSchedule));

    ChooseOption(page->Row(kLatchMode), 0);
    EXPECT_FALSE(page->ModifiedMask() & (1u << kOpenSchedule)) << "the schedule edit is dropped";
    EXPECT_FALSE(schedule->IsEnabled());
    EXPECT_FALSE(page->Row(kOpenHSchedule)->IsEnabled());
    // The row shows the stored schedule again, not the choice made a moment ago.
    EXPECT_EQ(schedule->GetCurOptionItemData(), 1u);
    EXPECT_FALSE(schedule->IsModified());

    page->OnSave();
    ASSERT_TRUE(Idle());
    // The first door reads "0/1/1": latch mode written, schedule still 1, door marked as changed.
    // The other three keep their values and have no mark.
    EXPECT_EQ(Column(QStringLiteral("SELECT LatchMode || '/' || OpenSchedule || '/' || ModifyFlag FROM Door ORDER BY DoorID")),
              (QStringList{"0/1/1", "2/1/0", "2/1/0", "2/1/0"}));
}

// Two saves that have nothing to write for at least one door: a name changed only in letter case,
// and a delay that one of two doors has already.
TEST_F(GatePageTest, RenamesInLetterCaseAndUnchangedDoorsWriteNothing)
{
    ExecSystem(QStringLiteral("UPDATE Door SET DoorName = 'Front' WHERE DoorName = '1' AND CtrlID = "
                              "(SELECT CtrlID FROM Controller WHERE CtrlName = 'Hall')"));
    // Side's doors start with 5 and 3, so typing 5 later changes one of them and leaves the other.
    ExecSystem(QStringLiteral("UPDATE Door SET LockDelay = 5 WHERE DoorName = '1' AND CtrlID = "
                              "(SELECT CtrlID FROM Controller WHERE CtrlName = 'Side')"));
    ExecSystem(QStringLiteral("UPDATE Door SET LockDelay = 3 WHERE DoorName = '2' AND CtrlID = "
                              "(SELECT CtrlID FROM Controller WHERE CtrlName = 'Side')"));
    Open();
    fixture.Select({"Hall-Front"});
    Type(kName, QStringLiteral("FRONT"));
    // The page does count the retyped name as an edit; it is the save that finds nothing to write.
    ASSERT_TRUE(page->IsModified());
    page->OnSave();
    ASSERT_TRUE(Idle());
    // The line names the door as "Front", as it is stored, and uses the unchanged colour. The
    // closing line is still the one of a save without errors.
    EXPECT_EQ(LinesFrom(Text(10)), (std::vector<Line>{{Text(10), kBlack},
                                                      {FormatText(Text(13), {QStringLiteral("Front")}), kUnchanged},
                                                      {Text(11), kBlack}}));
    EXPECT_EQ(Column(QStringLiteral("SELECT DoorName FROM Door WHERE ModifyFlag <> 0")), QStringList{});

    // Lock delay 5 on two doors of which one has it already: one write, no rename.
    fixture.Select({"Side-1", "Side-2"});
    Type(kLockDelay, QStringLiteral("5"));
    page->OnSave();
    ASSERT_TRUE(Idle());
    // The unchanged door appears by its name "1" and the written one by its label "Side-2".
    EXPECT_EQ(LinesFrom(Text(10)), (std::vector<Line>{{Text(10), kBlack},
                                                      {FormatText(Text(13), {QStringLiteral("1")}), kUnchanged},
                                                      {FormatText(Text(12), {QStringLiteral("Side-2")}), kGreen},
                                                      {Text(11), kBlack}}));
    // Only the door that went from 3 to 5 is marked, so the controller would not be sent the other
    // one again.
    EXPECT_EQ(Column(QStringLiteral("SELECT DoorName || ':' || LockDelay FROM Door WHERE ModifyFlag <> 0")),
              QStringList{"2:5"});
    // Both doors now have 5, one of them without having been written.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Door WHERE LockDelay = 5")), QStringList{"2"});
}

// Values typed after a click on a row's name replace the shown ones, for one door and for several
// selected by clicks in the list.
TEST_F(GatePageTest, WhatIsTypedAfterAClickOnTheNameIsWhatIsStored)
{
    // The name has two words and the delay is 0, so typed text that was added to the old value
    // instead of replacing it would show.
    ExecSystem(QStringLiteral("UPDATE Door SET DoorName = 'Front Door', LockDelay = 0 WHERE DoorName = '1' AND CtrlID = "
                              "(SELECT CtrlID FROM Controller WHERE CtrlName = 'Hall')"));
    ExecSystem(QStringLiteral("UPDATE Door SET LockDelay = 5 WHERE DoorName = '1' AND CtrlID = "
                              "(SELECT CtrlID FROM Controller WHERE CtrlName = 'Side')"));
    Open();
    CPropList& grid = page->PropList();
    struct Case {
        QStringList doors;
        int row;
        const char* typed;
        const char* stored;   // DoorName || ':' || LockDelay of the doors, by name
    };
    // The cases build on each other: the first renames the door to X, and the next two find it
    // under Hall-X.
    const Case cases[] = {
        {{"Hall-Front Door"}, kName, "X", "X:0"},
        {{"Hall-X"}, kLockDelay, "7", "X:7"},
        {{"Hall-X", "Side-1"}, kLockDelay, "9", "1:9 X:9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QList<QTreeWidgetItem*> items;
        for (const QString& door : c.doors)
            items << fixture.Item(door);
        ClickTreeItems(pane->Tree(), items);
        // Only the last case has several values to show: by then Hall's door has delay 7 and
        // Side's has 5.
        ASSERT_EQ(page->Row(c.row)->IsMultiValue(), c.doors.size() > 1 && c.row == kLockDelay);
        // The click goes to the name part of the row, not to the value, and the keys typed next
        // must still reach the value.
        ClickRowName(grid, page->Row(c.row));
        TypeAndEnter(QString::fromLatin1(c.typed));
        page->OnSave();
        ASSERT_TRUE(Idle());
        // Joins the doors in question into one string ordered by name. Side's door comes in only
        // once its delay is 9, so the first two cases return Hall's door alone.
        EXPECT_EQ(Column(QStringLiteral("SELECT group_concat(DoorName || ':' || LockDelay, ' ') FROM (SELECT * FROM Door "
                                        "WHERE CtrlID IN (SELECT CtrlID FROM Controller WHERE CtrlName IN ('Hall', 'Side')) "
                                        "AND (DoorName IN ('X', 'Front Door') OR LockDelay = 9) ORDER BY DoorName)")),
                  QStringList{QString::fromLatin1(c.stored)});
    }
}

// Brings a refused, an unchanged and a written door together in one save and checks which form of
// the name each line uses.
TEST_F(GatePageTest, ASaveNamesEachDoorByItsNameAndOnlyTheDoneLineByItsLabel)
{
    // SQL evaluates both CASE expressions on the row as it was before the update, so the delay can
    // still be chosen by the old name '1'. East gets 5 and West gets 3.
    ExecSystem(QStringLiteral("UPDATE Door SET DoorName = CASE DoorName WHEN '1' THEN 'East' ELSE 'West' END, "
                              "LockDelay = CASE DoorName WHEN '1' THEN 5 ELSE 3 END "
                              "WHERE CtrlID = (SELECT CtrlID FROM Controller WHERE CtrlName = 'Side')"));
    // The trigger makes the database refuse updates of Hall's door, which gives the save a real
    // write error.
    ExecSystem(QStringLiteral("CREATE TRIGGER HallRefuses BEFORE UPDATE ON Door WHEN OLD.CtrlID = "
                              "(SELECT CtrlID FROM Controller WHERE CtrlName = 'Hall') BEGIN SELECT RAISE(ABORT, 'no'); END"));
    Open();
    fixture.Select({"Hall-1", "Side-East", "Side-West"});
    // With 5 for all three doors, East has the value already, West changes from 3, and Hall's
    // write is refused.
    Type(kLockDelay, QStringLiteral("5"));
    g_user.m_nUserID = 1;   // the log keeps operator actions while someone is logged in
    page->OnSave();
    ASSERT_TRUE(Idle());

    const std::vector<Line> lines = LinesFrom(Text(10));
    // An opening line, one line for each of the three doors and a closing line: the refused first
    // door does not end the save for the others.
    ASSERT_EQ(lines.size(), 5u);
    // Only the beginning is compared, since the error detail after the dashes comes from the
    // database.
    EXPECT_TRUE(lines[1].text.startsWith(FormatText(Text(14), {QStringLiteral("1")}) + QStringLiteral("----")))
        << lines[1].text.toStdString();
    EXPECT_EQ(lines[1].colour, kRed);
    EXPECT_EQ(lines[2], (Line{FormatText(Text(13), {QStringLiteral("East")}), kUnchanged}));
    EXPECT_EQ(lines[3], (Line{FormatText(Text(12), {QStringLiteral("Side-West")}), kGreen}));
    // One refused door is enough to replace the normal closing text by the red one.
    EXPECT_EQ(lines[4], (Line{Text(15), kRed}));
    const QString changed = LangText(0, 3, CAcDockGateProp::kLogChanged);
    // The operator log names the door as West, without its controller, although the report line
    // used the label.
    EXPECT_EQ(Column(QStringLiteral("SELECT LogContent FROM Log WHERE LogContent LIKE '%West%'")),
              QStringList{FormatText(changed, {QStringLiteral("West")})});
}

// Takes one code through refusal, saving and removal, and checks along the way that its digits
// appear in neither the report nor the operator log.
TEST_F(GatePageTest, UrgencyCodesAreSixDigitsOrNoneAndStaySecret)
{
    Open();
    fixture.Select({"Hall-1"});
    const int code = ReaderRowId(kUrgencyCode, 0);
    Type(code, QStringLiteral("1234"));
    {
        // The answer is set up before the save, because the message box appears inside OnSave. The
        // block ends its life before the next save, which should show no box.
        commtest::BoxAnswer box(0);
        page->OnSave();
        EXPECT_EQ(box.Text(), HarbixGetErrorMessage(record_frame::kRefusedRecord, kUrgencyCodeFlag));
    }
    // The refusal comes from the page's own check, so no worker was started and there is nothing
    // to wait for.
    EXPECT_FALSE(pane->Slot().busy()) << "nothing written";
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Reader WHERE ModifyFlag <> 0")), QStringList{"0"});

    Type(code, QStringLiteral("654321"));
    page->OnSave();
    ASSERT_TRUE(Idle());
    // The reader is marked with 1 and the code is stored as typed.
    EXPECT_EQ(Column(QStringLiteral("SELECT UrgencyCode || ':' || ModifyFlag FROM Reader WHERE UrgencyCode <> ''")),
              QStringList{"654321:1"});
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Door WHERE ModifyFlag <> 0")), QStringList{"0"})
        << "a reader's change leaves the door's mark";
    const CReportLog& log = fixture.site->ReportPane()->Log();
    // Goes through the whole report and not just the last save's lines, so a code printed at any
    // point would be found.
    for (int i = 0; i < log.LineCount(); ++i)
        EXPECT_FALSE(log.Line(i).contains(QStringLiteral("654321"))) << log.Line(i).toStdString();
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent LIKE '%654321%'")), QStringList{"0"});

    // The door is selected again, so the page holds the stored code before it is emptied.
    fixture.Select({"Hall-1"});
    Type(code, QString());
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Reader WHERE UrgencyCode <> ''")), QStringList{"0"})
        << "an emptied code is accepted";

    fixture.Select({"Hall-1", "Side-1"});
    // Two doors of different models give the picture a mixed selection. The check after it makes
    // sure that the property list was really drawn.
    const QImage picture = SaveAndGrabPicture(*fixture.site, "door-page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, page->PropList()));
}

// A schedule list that cannot be read shows no row at all, rather than the rows of the door
// shown before beside the new one's; the next selection reads the lists again.
TEST_F(GatePageTest, ScheduleListsThatCannotBeReadShowNoRow)
{
    // Each schedule table is taken away in turn, because the page reads both lists and either one
    // can fail.
    for (const char* table : {"WeekSchedule", "HolidaySchedule"}) {
        SCOPED_TRACE(table);
        // The table is renamed rather than dropped, so the read fails but the schedules can be
        // brought back for the second half of the round.
        ExecSystem(QStringLiteral("ALTER TABLE %1 RENAME TO Away").arg(QString::fromLatin1(table)));
        Open();
        ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Hall-1"))});
        const bool week = QString::fromLatin1(table) == QStringLiteral("WeekSchedule");
        // Each list has its own pair of texts: 60 and 61 for the week schedules, 63 and 64 for the
        // holiday ones.
        const QString opening = LangText(1, 0xD000000C, week ? 60 : 63);
        const std::vector<Line> lines = LinesFrom(opening);
        // There is one line in all: it begins with the opening text and ends with the failure
        // text, in red.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].colour, kRed);
        EXPECT_TRUE(lines[0].text.endsWith(LangText(1, 0xD000000C, week ? 61 : 64)));
        // The page counts no door as shown, although one is selected in the tree.
        EXPECT_EQ(page->ShownCount(), 0);
        EXPECT_TRUE(VisibleRows().empty());

        // The table must be back before the next click, since that selection is what reads the
        // lists again.
        ExecSystem(QStringLiteral("ALTER TABLE Away RENAME TO %1").arg(QString::fromLatin1(table)));
        ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Side-1"))});
        EXPECT_EQ(page->ShownCount(), 1);
        // The schedule row is visible again without reopening the site, so the failure was not
        // kept.
        EXPECT_TRUE(VisibleRows().count(kOpenSchedule));
        fixture.Close();
    }
}

} // namespace
