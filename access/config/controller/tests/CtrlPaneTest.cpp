// The controller site as the operator opens it, against simulated controllers on loopback TCP and
// on a pseudo-terminal bus: search, detect, clocks, initialise, the password without the
// controllers, and the menu out of expert mode. Renders build/test-output/controller-pane.png.
#include "access/config/controller/tests/PageTestSupport.h"

#include "access/config/controller/CtrlPage.h"
#include "access/config/controller/CtrlPane.h"
#include "access/config/controller/tests/CtrlTestSupport.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/config/dialogs/DlgAddCtrl.h"
#include "access/config/dialogs/DlgSearchCtrl.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "protocol/ModelTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HelpTopicHost.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestPaths.h"
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "tools/ctrlsim/controller/tests/CtrlsimProcess.h"
#include "ui/ExMessageBox.h"
#include "ui/bars/ExButton.h"
#include "ui/frame/CommandTarget.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "tests/support/HangLimit.h"

#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <arpa/inet.h>

#include <memory>
#include <optional>
#include <tuple>

namespace {

using record_frame::kGreen;
using record_frame::kRed;
using record_frame::kUnchanged;

// The site number that Open() hands to the fixture, so each test that calls Open() works on the
// same controller site.
constexpr int kCtrlPaneSite = 8;
// The COM index under which a simulator's pseudo-terminal is registered. TearDown clears this one
// index, so a test that registers further indexes has to clear those itself.
constexpr uint32_t kTestComIndex = 7;
// A limit that catches a hang, not an expected duration. Raising it does not slow a passing test,
// because the waits end when their condition holds.
constexpr int kSlowWaitMs = korvtest::kHangMs;

// One report line as the tests compare it: the text without its time stamp, and the raw colour
// value that is checked against kGreen, kRed and kUnchanged.
struct Line {
    QString text;
    uint32_t colour;
};

// The tests share one order of work: simulators and stored controllers are set up first, Open()
// then shows the site, and a command is started on the pane. Idle() waits for the worker to end,
// and LinesFrom() cuts the run's lines out of the report. The site has to be opened after the
// records are stored, so that its tree is built with them.
class CtrlPaneTest : public ::testing::Test {
protected:
    // The site is closed first, while the pane maker and the COM mapping it was opened with are
    // still in force. Both are settings outside the fixture object, so they are cleared here;
    // googletest runs this also after a failed ASSERT, and the next test does not inherit them.
    void TearDown() override
    {
        fixture.Close();
        SetAcPaneMaker({});
        Pellogen_SetComDevicePath(kTestComIndex, nullptr);
    }

    // Copies the pane and page pointers out of the fixture. Until this has run both are null, so a
    // test must not touch them earlier.
    void Open()
    {
        fixture.Open(kCtrlPaneSite);
        pane = fixture.pane;
        page = fixture.page;
    }
    // Waits until the pane's worker slot is free. False means the worker was still running at the
    // time limit, so callers assert the result before they read the report.
    bool Idle(int timeoutMs = kSlowWaitMs)
    {
        return commtest::WaitUntil([this] { return !pane->Slot().busy(); }, timeoutMs);
    }
    // The report's lines from the oldest, without their time stamps.
    std::vector<Line> Lines() const
    {
        const CReportLog& log = fixture.site->ReportPane()->Log();
        std::vector<Line> lines;
        // The log numbers its lines from the newest, so counting down from the last index gives
        // the order in which they were written. Empty lines are dropped, which lets the tests
        // count lines exactly.
        for (int i = log.LineCount() - 1; i >= 0; --i) {
            const QString line = log.Line(i);
            if (line.isEmpty())
                continue;
            // The text begins four characters after the start of the first "] : ". In "[08:30:15]
            // : C1" the mark is found at 9, and mid(13) leaves "C1". A line without the mark is
            // kept whole.
            const int text = line.indexOf(QStringLiteral("] : "));
            lines.push_back({text < 0 ? line : line.mid(text + 4), log.LineColor(i).value});
        }
        return lines;
    }
    // The lines from the last one that starts with `first`.
    std::vector<Line> LinesFrom(const QString& first) const
    {
        std::vector<Line> all = Lines();
        // Searches backwards because the report keeps the lines of earlier runs: a test that runs
        // a command twice gets the later run. The test `i-- > 0` compares before it decrements, so
        // the unsigned index is never used below 0 and an empty report skips the loop.
        for (size_t i = all.size(); i-- > 0;)
            if (all[i].text.startsWith(first))
                return {all.begin() + long(i), all.end()};
        return {};
    }
    // Reads one number straight from the stored database, past the pane. A failed open, a failed
    // query and a result without a row all give -999, so a test that expects 0 cannot pass on a
    // failure.
    qint64 Int(const QString& sql)
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0 || db.Query(sql, {}) < 0 || !db.HasData())
            return -999;
        return db.GetField(0).toLongLong();
    }
    // A simulated controller of the model at a bus address of an endpoint.
    void AddSim(int endpoint, int address, const char* model, std::vector<uint8_t> identity = {})
    {
        ctrlsim::SimController c;
        c.address = address;
        // The simulator gets the password that is in force at this moment. A test that changes the
        // password first must do so before adding simulators, or the two sides differ.
        c.password = GetCommPassword();
        c.model = *ctrlsim::FindModel(model);
        c.identity = std::move(identity);
        sims.sim.AddController(endpoint, c);
    }

    // A search over the addresses first..last of a simulator's TCP endpoint.
    CtrlSearchTarget TcpSearch(int endpoint, int first, int last) const
    {
        // In these tests CommMode 1 is a TCP link, with the host in CommString and the port in
        // CommData2; CommMode 0 is a bus, with the COM index in CommData1. The addresses are
        // passed on unsorted, so a caller can give a range backwards.
        CtrlSearchTarget target;
        target.link.CommMode = 1;
        target.link.CommString = QStringLiteral("127.0.0.1");
        target.link.CommData2 = sims.sim.Port(endpoint);
        target.firstAddress = first;
        target.lastAddress = last;
        return target;
    }

    // Members are built in this order and destroyed in reverse: the environment and the profile
    // are there before the site and the simulators, and outlive both. TearDown has closed the site
    // by the time the simulators go.
    commtest::ProgramEnvironment environment;
    ctrl_test::SiteProfile profile;
    RecordSiteFixture<CAcDockCtrlPane, CAcDockCtrlProp> fixture;
    ctrl_test::StoredSimControllers sims;
    CAcDockCtrlPane* pane = nullptr;
    CAcDockCtrlProp* page = nullptr;
};

// Checks the order, colours and line count of a search, and that finding controllers does not add
// them to the stored ones.
TEST_F(CtrlPaneTest, SearchProbesTheRangeInOrderAndReportsWhatAnswers)
{
    const int endpoint = sims.sim.AddTcpEndpoint();
    // Address 7 is left out on purpose, as the one in the range that does not answer. Address 4 is
    // a different model, so a line that reports the wrong controller's data shows up.
    for (int address : {3, 4, 5, 6, 8, 9, 10})
        AddSim(endpoint, address, address == 4 ? "VN-610" : "QN-610");
    Open();
    // The range is given backwards, 10 to 3; the lines are still expected from 3 upwards.
    const CtrlSearchTarget target = TcpSearch(endpoint, 10, 3);
    pane->SearchRange(target);
    ASSERT_TRUE(Idle());

    const std::vector<Line> lines = LinesFrom(QStringLiteral("Searching for controllers on"));
    // Ten lines: the first line, one for each of the eight addresses 3 to 10, and the closing
    // line.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Searching for controllers on 127.0.0.1:%1...").arg(target.link.CommData2));
    for (int address = 3; address <= 10; ++address) {
        // Address 3 is at index 1, just after the first line, so an address is at index address -
        // 2, and address 10 is at 8. Silence at address 7 is no error: its line keeps the
        // unchanged colour instead of turning red.
        const Line& line = lines[size_t(address - 2)];
        EXPECT_TRUE(line.text.startsWith(QStringLiteral("Address %1: ").arg(address))) << line.text.toStdString();
        EXPECT_EQ(line.colour, address == 7 ? kUnchanged : kGreen) << address;
    }
    EXPECT_TRUE(lines[2].text.startsWith(QStringLiteral("Address 4: VN-610, versions 2.1 and 1.0, capacity 70000 and ")))
        << lines[2].text.toStdString();
    EXPECT_EQ(lines[9].text, QStringLiteral("The search finished."));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Controller")), 0) << "a search stores nothing";
}

// No controller is added to the bus, so each probe runs into its time limit. That leaves the
// search busy long enough for the stop to arrive in the middle of an address.
TEST_F(CtrlPaneTest, StopEndsASearchOnAPacedBusWithinOneAddress)
{
    const int endpoint = sims.sim.AddPtyEndpoint();
    sims.sim.SetPacing(endpoint, true);
    // The COM index has to lead to the pseudo-terminal before the search starts, since the target
    // below names the bus by this index alone.
    Pellogen_SetComDevicePath(kTestComIndex, sims.sim.PtyPath(endpoint).c_str());
    Open();
    CtrlSearchTarget target;
    target.link.CommMode = 0;
    target.link.CommData1 = int(kTestComIndex);
    target.firstAddress = 0;
    target.lastAddress = 127;
    pane->SearchRange(target);
    // Two lines are the first line and the result for address 0, so the stop comes after one
    // address was completed and while the range still has many to go.
    ASSERT_TRUE(commtest::WaitUntil(
        [this] { return LinesFrom(QStringLiteral("Searching for controllers on")).size() >= 2; }, kSlowWaitMs))
        << "address 0 was probed";
    pane->SetStop(1);
    // Each address is tried three times with every probe; the stop is seen within that.
    ASSERT_TRUE(Idle());
    const std::vector<Line> lines = LinesFrom(QStringLiteral("Searching for controllers on"));
    // Four lines are the least: the first line, address 0, the address cut short and the stop
    // line. A fifth is allowed because one more address may finish between the wait above and the
    // stop.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_LT(lines.size(), 6u);
    // The address the stop cut short has its line, red, with the stop's text.
    const Line& cut = lines[lines.size() - 2];
    // The first line and the stop line are not addresses, and addresses count from 0, hence the 3.
    // With four lines the one cut short is at index 2 and is address 1; with five it is at index 3
    // and is address 2.
    const int address = int(lines.size()) - 3;
    EXPECT_EQ(cut.text, Fmt(LangText(1, CAcDockCtrlPane::kSection, 47), address) + QStringLiteral("----")
                            + HarbixGetErrorMessage(-1));
    EXPECT_EQ(cut.colour, kRed);
    EXPECT_EQ(lines.back().text, LangText(1, 2, 50));
    EXPECT_EQ(lines.back().colour, kRed);
}

// The search over a range of addresses and the password adjustment of every controller are each one
// call to the service with many items inside. While their Stop question is up they wait between
// two items: no line and no frame goes; Cancel lets them finish, OK stops them.
TEST_F(CtrlPaneTest, TheSearchAndThePasswordAdjustmentOfAllWaitWhileTheStopQuestionIsUp)
{
    const int endpoint = sims.sim.AddTcpEndpoint();
    for (int address = 3; address <= 10; ++address)
        AddSim(endpoint, address, "QN-610");
    // Stored controllers for the password runs. The search uses the endpoint above instead,
    // because it goes by link and address and not by the records.
    sims.Add(3);
    Open();
    const CtrlSearchTarget target = TcpSearch(endpoint, 3, 10);
    const QString searchFirst = QStringLiteral("Searching for controllers on");
    const QString adjustFirst = LangText(1, CAcDockCtrlPane::kPasswordSection, 27);
    // One run and the answer to its Stop question. `lines` is 0 for the runs answered OK: how far
    // they came depends on timing, so just an upper limit is checked for them.
    struct Case {
        const char* name;
        std::function<void()> start;
        QString first;    // the run's first line
        int button;       // 0 OK, 2 Cancel
        QString last;     // the run's last line
        size_t lines;     // its lines, when it finishes
    };
    // A full search gives 10 lines, eight addresses between a first and a last line. A full
    // password run gives 5, three controllers between the same two.
    const Case cases[] = {
        {"search, Cancel", [&] { pane->SearchRange(target); }, searchFirst, 2, QStringLiteral("The search finished."), 10},
        {"search, OK", [&] { pane->SearchRange(target); }, searchFirst, 0, LangText(1, 2, 50), 0},
        {"all passwords, Cancel", [&] { pane->AdjustAllPasswords(); }, adjustFirst, 2,
         LangText(1, CAcDockCtrlPane::kPasswordSection, 19), 5},
        {"all passwords, OK", [&] { pane->AdjustAllPasswords(); }, adjustFirst, 0,
         LangText(1, CAcDockCtrlPane::kPasswordSection, 20), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A snapshot of what the worker does that can be seen from outside: lines written and
        // requests the simulators have read. If either count moves while the question is up, the
        // two strings compared below differ.
        const auto state = [&] {
            return QStringLiteral("%1 lines, %2 requests")
                .arg(Lines().size())
                .arg(config_test::RequestsRead(sims.sim));
        };
        c.start();
        ASSERT_TRUE(pane->Slot().busy());
        // The helper presses the Stop button through the callback, takes the state once the worker
        // is held and again just before it answers. A run that ignored the question would show as
        // not held, as ended, or as two different states.
        const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
            pane->Worker(), c.button, state,
            [&] { EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand())); });
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(seen.held) << "the run went on under the question";
        EXPECT_FALSE(seen.ended) << "the run ended under the question";
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "a line or a frame went while the question was up";
        const std::vector<Line> lines = LinesFrom(c.first);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text, c.last);
        // A stopped run must be shorter than a full one, 10 lines for the search and 5 for the
        // passwords; otherwise the stop came too late to prove anything.
        if (c.lines != 0)
            EXPECT_EQ(lines.size(), c.lines);
        else
            EXPECT_LT(lines.size(), c.first == searchFirst ? 10u : 5u);
    }
}

// Detect, Initialise, Adjust Time, Get Time and Adjust Password, chosen in the menu of the selected
// controllers, go through them one by one. While the Stop question is up none sends a further frame
// or writes a further line: Cancel lets it go through every controller, OK ends it before its next.
TEST_F(CtrlPaneTest, EachControllerWalkWaitsWhileItsStopQuestionIsUp)
{
    constexpr size_t kControllers = 4;
    sims.Add(int(kControllers));
    Open();
    CVersionControl* version = GetVersionControl();
    ASSERT_NE(version, nullptr);
    // Restores the mode in its destructor, because a failing ASSERT leaves the test early and
    // would skip a plain assignment at the end.
    struct KeptExpertMode {
        CVersionControl* version;
        int kept;
        ~KeptExpertMode() { version->m_bExpertMode = kept; }
    } keptExpert{version, version->m_bExpertMode};
    version->m_bExpertMode = 1; // Adjust Password is offered in expert mode only
    // Copies the global user before the rights are changed below, and puts it back on any way out
    // of the test.
    struct KeptUser {
        CUser kept = g_user;
        ~KeptUser() { g_user = kept; }
    } keptUser;
    for (int right : {8, 24, 25}) // the password, Adjust Time, Initialise
        g_user.SetRight(right, 1);
    // Selects through the tree's own menu, as the operator would. The selection is made once and
    // serves each of the walks below.
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")),
                                                CListPaneShell::kCmdSelectAll));
    ASSERT_EQ(pane->Tree().GetSelectedCount(), int(kControllers) + 1) << "the root too";

    const auto text = [](unsigned section, unsigned id) { return LangText(1, section, id); };
    const unsigned ctrl = CAcDockCtrlPane::kSection, password = CAcDockCtrlPane::kPasswordSection;
    // The texts that mark the ends of a walk. The last line tells a finished walk from a stopped
    // one, so `done` and `stopped` must differ.
    struct Walk {
        const char* name;
        unsigned command;
        QString first;    // the walk's first line
        QString done;     // its last line when it went through
        QString stopped;  // its last line when it was stopped
        bool confirmed;   // it asks before it starts
    };
    // Adjust Password ends a stop with a line of its own, id 29, where the other four use id 50.
    // Initialise is the one that asks for confirmation first.
    const Walk walks[] = {
        {"Detect", CAcDockCtrlPane::kCmdDetect, text(ctrl, 39), text(ctrl, 40), LangText(1, 2, 50), false},
        {"Initialise", CAcDockCtrlPane::kCmdInit, text(ctrl, 22), text(ctrl, 23), LangText(1, 2, 50), true},
        {"Adjust Time", CAcDockCtrlPane::kCmdAdjustTime, text(ctrl, 30), text(ctrl, 31), LangText(1, 2, 50), false},
        {"Get Time", CAcDockCtrlPane::kCmdGetTime, text(ctrl, 26), text(ctrl, 27), LangText(1, 2, 50), false},
        {"Adjust Password", CAcDockCtrlPane::kCmdAdjustPassword, text(password, 27), text(password, 19),
         LangText(1, 2, 29), false},
    };
    for (const Walk& w : walks) {
        // Cancel comes first and lets the walk go through, then OK stops a second run of the same
        // command. Both write the same first line, and LinesFrom picks the later one.
        for (const int button : {2, 0}) {
            SCOPED_TRACE(testing::Message() << w.name << (button == 0 ? ", OK" : ", Cancel"));
            ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
                *pane, button,
                [&] {
                    // The answer to the confirmation has to be waiting before the command is
                    // chosen. For walks that do not ask it stays empty, so that no answer is left
                    // waiting for a box that does not come.
                    std::optional<commtest::BoxAnswer> confirm;
                    if (w.confirmed)
                        confirm.emplace(0);
                    return frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")), w.command);
                },
                [&] {
                    return QStringLiteral("%1 lines, %2 requests")
                        .arg(Lines().size())
                        .arg(config_test::RequestsRead(sims.sim));
                }));
            std::vector<QString> texts;
            for (const Line& line : LinesFrom(w.first))
                texts.push_back(line.text);
            // The helper gets the number of controllers as well as the two closing texts, so a
            // finished walk can be checked for its length and a stopped one for having ended
            // early.
            config_test::ExpectWalkEndedAsAnswered(texts, button, kControllers, w.done, w.stopped);
        }
    }
}

// The change of the communication password gives every controller the default password, then
// the new one. Stopped in that second pass (the Stop question answered OK once the first
// controller took it), those that took the new password are given the stored one back, which
// stays in force; no controller is left on a password the program does not know. Cancel lets the
// change finish.
TEST_F(CtrlPaneTest, AChangeOfThePasswordStoppedInItsSecondPassLeavesEveryControllerOnTheStoredOne)
{
    sims.Add(3);
    Open();
    const auto text = [](unsigned id, const QString& name = {}) {
        return Fmt(LangText(1, CAcDockCtrlPane::kPasswordSection, id), name);
    };
    struct Case {
        const char* name;
        int button;        // 0 OK, 2 Cancel
        quint16 password;  // the new password
        bool taken;        // the new password is in force afterwards
        QString last;
    };
    // The cases build on each other: Cancel leaves 0x2468 in force, and that is then the stored
    // password which the OK case, trying 0x1357, must fall back to.
    const Case cases[] = {
        {"Cancel", 2, 0x2468, true, text(16)},
        {"OK", 0, 0x1357, false, text(17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, since the first one changes the password in force.
        const quint16 stored = GetCommPassword();
        const QString secondPassFirst = text(25, QStringLiteral("C1"));
        bool pressed = false;
        commtest::HeldStop<QString> seen;
        const auto state = [&] { return QStringLiteral("%1 lines").arg(Lines().size()); };
        // Stop is pressed once the first controller took the new password, before the worker's
        // next line.
        QObject watch;
        // The connection and the timers hang on `watch`, which is declared after the variables
        // they capture and so is destroyed before them. No late report change can then reach
        // variables of a case that has ended.
        QObject::connect(fixture.site->ReportPane()->TextControl()->document(), &QTextDocument::contentsChanged, &watch,
                         [&] {
                             // The signal comes from inside the change to the document. A timer of
                             // 0 ms puts the work off until control is back in the event loop,
                             // where the report can be read and the Stop button clicked.
                             QTimer::singleShot(0, &watch, [&] {
                                 // Several report changes can each queue a timer, and the same
                                 // text is written again when C1 gets the stored password back.
                                 // `pressed` keeps the stop to the first occurrence, and is set
                                 // before the helper runs because events may be handled while it
                                 // waits.
                                 if (pressed || Lines().empty() || Lines().back().text != secondPassFirst)
                                     return;
                                 pressed = true;
                                 seen = commtest::AnswerStopWhenHeld<QString>(
                                     pane->Worker(), c.button, state,
                                     [&] { EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand())); });
                             });
                         });
        // True sends the change to the controllers; with false the password is merely stored.
        pane->ChangePasswordTo(c.password, true);
        ASSERT_TRUE(Idle());
        // Must hold before `seen` is looked at: without the press it would still have its initial
        // values.
        ASSERT_TRUE(pressed) << "the second pass began";
        EXPECT_TRUE(seen.held);
        EXPECT_EQ(seen.beforeAnswer, seen.atGate);
        EXPECT_EQ(Lines().back().text, c.last);
        EXPECT_EQ(GetCommPassword(), c.taken ? c.password : stored);
        // Stopped: those not reached keep the default password of the first pass, which Adjust
        // opens with; the first controller took the new one and was given the stored one back.
        for (size_t i = 0; i < 3; ++i) {
            if (c.taken)
                EXPECT_EQ(sims.PasswordOf(i), c.password) << "C" << i + 1;
            else if (i == 0)
                EXPECT_EQ(sims.PasswordOf(i), stored) << "C1";
            else
                EXPECT_TRUE(sims.PasswordOf(i) == stored || sims.PasswordOf(i) == GetDefaultCommPassword())
                    << "C" << i + 1 << " holds " << sims.PasswordOf(i);
        }
    }
}

// A controller that answers later than the library waits. Set Clock says of it that whether its
// clock was set is not known. In a change of the password it is not counted as one that kept its
// password: it may hold the new one, so it is given the stored one back with those that took it,
// and the new password is not stored.
TEST_F(CtrlPaneTest, AControllerThatAnswersTooLateIsSaidNotToBeKnownAndGetsTheStoredPasswordBack)
{
    constexpr int kLateMs = 5000;   // later than a command waits over all its attempts
    constexpr quint16 kStored = 0x1111, kNew = 0x4321;
    // Restores the password that was in force before the test, which sets one of its own just
    // below.
    struct KeptPassword {
        quint16 kept = GetCommPassword();
        ~KeptPassword() { SetCommPassword(kept); }
    } keptPassword;
    SetCommPassword(kStored);   // the controllers hold it
    sims.Add(3);
    Open();
    struct KeptUser {
        CUser kept = g_user;
        ~KeptUser() { g_user = kept; }
    } keptUser;
    g_user.SetRight(24, 1);   // Adjust Time
    // Builds an expected line from the section's text and a controller name; a null name becomes a
    // null QString for texts that name no controller. The std::string result makes googletest
    // print differences readably.
    const auto ctrl = [](unsigned id, const char* name = nullptr) {
        return Fmt(LangText(1, CAcDockCtrlPane::kSection, id), QString::fromLatin1(name)).toStdString();
    };
    // The second endpoint is C2, and the delay applies to its requests until the faults are
    // replaced further down. C1 and C3 answer normally, so their lines show that one late
    // controller does not end the walk.
    sims.sim.Update(sims.endpoints[1], 1, [](ctrlsim::SimController& s) { s.steadyFaults.lateMs = kLateMs; });
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")),
                                                CListPaneShell::kCmdSelectAll));
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item(QStringLiteral("C1")),
                                                CAcDockCtrlPane::kCmdAdjustTime));
    ASSERT_TRUE(Idle());
    using Lines = std::vector<std::pair<std::string, uint32_t>>;
    // From here to the end of the test `Lines` names the type declared above and hides the
    // fixture's Lines(). The report is therefore read through LinesFrom().
    const auto texts = [](const std::vector<Line>& lines) {
        Lines t;
        for (const Line& l : lines)
            t.emplace_back(l.text.toStdString(), l.colour);
        return t;
    };
    // C2 gets text 70 in red, and the walk closes with 71 instead of the 31 of a walk that went
    // well. C3 is still done after the late one.
    EXPECT_EQ(texts(LinesFrom(QString::fromStdString(ctrl(30)))), (Lines{{ctrl(30), 0},
                                                 {ctrl(33, "C1"), kGreen},
                                                 {ctrl(70, "C2"), kRed},
                                                 {ctrl(33, "C3"), kGreen},
                                                 {ctrl(71), kRed}}));

    // The password: C2 answers its first change in time, its second too late.
    sims.sim.Update(sims.endpoints[1], 1, [](ctrlsim::SimController& s) {
        // The steady delay is taken off so that the planned faults alone decide. C2 is changed
        // three times: to the default password in time, to the new one too late, and back to the
        // stored one in time again, the plan being used up.
        s.steadyFaults = {};
        s.plannedFaults = {ctrlsim::Faults{}, ctrlsim::Faults{.lateMs = kLateMs}};
    });
    const auto password = [](unsigned id, const char* name = nullptr) {
        return Fmt(LangText(1, CAcDockCtrlPane::kPasswordSection, id), QString::fromLatin1(name)).toStdString();
    };
    pane->ChangePasswordTo(kNew, true);
    ASSERT_TRUE(Idle());
    // Twelve lines in three rounds. Text 12 reports the default password for each of the three.
    // After 23 the new password goes out, and C2 is in doubt with 32. Then text 25 comes once more
    // for each, C2 included, as they get the stored password back, and 17 closes a change that was
    // not made.
    EXPECT_EQ(texts(LinesFrom(QString::fromStdString(password(22)))), (Lines{{password(22), 0},
                                                     {password(12, "C1"), kGreen},
                                                     {password(12, "C2"), kGreen},
                                                     {password(12, "C3"), kGreen},
                                                     {password(23), 0},
                                                     {password(25, "C1"), kGreen},
                                                     {password(32, "C2"), kRed},
                                                     {password(25, "C3"), kGreen},
                                                     {password(25, "C1"), kGreen},
                                                     {password(25, "C2"), kGreen},
                                                     {password(25, "C3"), kGreen},
                                                     {password(17), kUnchanged}}));
    EXPECT_EQ(GetCommPassword(), kStored);
    // Asks the simulators themselves and not the report: C2 in particular may have held the new
    // password when its answer was given up.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sims.PasswordOf(i), kStored) << "C" << i + 1;
}

// Two controllers answer with something special to report, and a third address stays silent. The
// silent one must not turn the closing line into the one for failures.
TEST_F(CtrlPaneTest, DetectReportsLiftAndExtraCapacityAndCountsOnlyRealFailures)
{
    const int lift = sims.sim.AddTcpEndpoint();
    AddSim(lift, 1, "VX-630", {145, 0x10, 0x21, 70, 0x30, 0x23, 0x05});
    const int reader = sims.sim.AddTcpEndpoint();
    AddSim(reader, 1, "VR-620", {148, 0x10, 0x21, 70, 0x30, 30});
    // Takes the connection, but nobody is at the address (a host that never accepts waits out a
    // 4 s connect twice).
    const int silent = sims.sim.AddTcpEndpoint();
    CAcServer server;
    for (auto [name, endpoint, type] : {std::tuple{"Lift", lift, 0x10216u}, std::tuple{"Reader", reader, 0x10260u},
                                        std::tuple{"Gone", silent, 0x10122u}}) {
        CControllerData c;
        // The defaults fill the record for the type, and then the link is pointed at the
        // simulator. The other order would let the defaults overwrite the link.
        GetControllerDefault(type, &c);
        c.CtrlName = QString::fromLatin1(name);
        c.CommMode = 1;
        c.CommString = QStringLiteral("127.0.0.1");
        c.CommData2 = sims.sim.Port(endpoint);
        c.CommAddress = 1;
        c.ChangeMask = 0xFFFFFFFFu;
        ASSERT_GE(server.CtrlAdd(c), 0);
    }
    Open();
    fixture.Select({"Lift", "Reader", "Gone"});
    pane->OnCmdMsg(CAcDockCtrlPane::kCmdDetect);
    ASSERT_TRUE(Idle());
    const std::vector<Line> lines = LinesFrom(LangText(1, CAcDockCtrlPane::kSection, 39));
    // Five lines: the first, one for each of the three selected controllers in the order of
    // selection, and the last.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[1].text.endsWith(QStringLiteral(", 3 lifts, VL-620, flags 1,3"))) << lines[1].text.toStdString();
    EXPECT_EQ(lines[1].colour, kGreen);
    EXPECT_TRUE(lines[2].text.endsWith(QStringLiteral("state 3, extra capacity 30000"))) << lines[2].text.toStdString();
    EXPECT_TRUE(lines[3].text.endsWith(QStringLiteral("(Gone): nothing answered."))) << lines[3].text.toStdString();
    // A controller that does not answer is reported without red, which fits the closing line: it
    // is not counted as a failure.
    EXPECT_EQ(lines[3].colour, kUnchanged);
    EXPECT_EQ(lines[4].text, LangText(1, CAcDockCtrlPane::kSection, 40)) << "nothing that answered failed";
}

// A page whose typed values Detect takes for the one selected controller.
class TypedPage : public CAcDockCtrlProp {
public:
    CControllerData DetectValues() const override { return values; }
    // Static because the page is created by the pane maker while the site opens, where the test
    // has no object to give values to. It outlives the page, so it is filled before each use.
    static inline CControllerData values;
};

TEST_F(CtrlPaneTest, DetectOfOneControllerTakesThePagesValuesAndAnEmptyHostStartsNothing)
{
    // The simulator at address 6 is on a port that no stored record names. An answer from it
    // therefore proves that Detect used the typed values and not the record of C1.
    const int endpoint = sims.sim.AddTcpEndpoint();
    AddSim(endpoint, 6, "QN-610");
    sims.Add(1);   // stored as C1, on a port of its own where nothing is at address 6
    // Has to be set before Open(), which creates the page. Just the page's class is replaced; for
    // other names the maker returns null.
    SetAcPaneMaker([](const QString& name) -> std::unique_ptr<CDockPane> {
        if (name == QLatin1String("CAcDockCtrlProp"))
            return std::make_unique<TypedPage>();
        return nullptr;
    });
    Open();
    fixture.Select({"C1"});
    // Starts from a complete stored record and changes the name, port and address, so whatever
    // else Detect reads from the page remains valid.
    TypedPage::values = sims.records[0];
    TypedPage::values.CtrlName = QStringLiteral("Typed");
    TypedPage::values.CommData2 = sims.sim.Port(endpoint);
    TypedPage::values.CommAddress = 6;
    pane->OnCmdMsg(CAcDockCtrlPane::kCmdDetect);
    ASSERT_TRUE(Idle());
    const std::vector<Line> lines = LinesFrom(LangText(1, CAcDockCtrlPane::kSection, 39));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("127.0.0.1:%1, address 6 (Typed): QN-610").arg(sims.sim.Port(endpoint))))
        << lines[1].text.toStdString();

    // Blanks alone count as no host. The command is then refused with a message box before a
    // worker exists, which is why the busy flag and the line count are checked without waiting.
    TypedPage::values.CommString = QStringLiteral("  ");
    const size_t before = Lines().size();
    {
        // The answer is set up before the command, so that it is ready when the box opens. Its
        // block ends the answer's life before the checks that follow.
        commtest::BoxAnswer ok(0);
        pane->OnCmdMsg(CAcDockCtrlPane::kCmdDetect);
        ASSERT_TRUE(commtest::WaitUntil([&] { return ok.Seen() > 0; }));
        EXPECT_EQ(ok.Text(), HarbixGetErrorMessage(-3502, 0x80));
    }
    EXPECT_FALSE(pane->Slot().busy());
    EXPECT_EQ(Lines().size(), before) << "no worker started";
}

// The command lines of the README's section on the simulator, in its order: what a person copies.
QStringList ReadmeSimulatorLines()
{
    // If the README cannot be read the list is empty. The test that uses it then fails on its
    // count of simulators and does not pass with nothing tried.
    QFile readme(TestSourceDir() + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    bool inSection = false, inCode = false;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        // Each second-level heading opens or closes the section, by an exact match of its text. A
        // "### " heading does not match the prefix and so does not end it, but a line starting
        // with "## " inside a code block would.
        if (line.startsWith(QStringLiteral("## ")))
            inSection = line == QStringLiteral("## Trying controllers without hardware");
        else if (inSection && line.startsWith(QStringLiteral("```")))
            inCode = !inCode;
        else if (inSection && inCode && !line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

TEST_F(CtrlPaneTest, TheReadmesSimulatorLinesAnswerDetectOnTheProgramsDefaults)
{
    // Run as written, but for the fixed port, which becomes a free one, and /tmp, which becomes the
    // test's own folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Takes its argument by value because QString::replace changes the string in place. Both the
    // shell lines and the simulator options go through it, so a file written by one is found by
    // the other.
    const auto local = [&folder](QString text) {
        return text.replace(QStringLiteral("/tmp/"), folder.path() + u'/');
    };
    const QStringList lines = ReadmeSimulatorLines();
    // Owns the simulator processes until the end of the test; they must still be there when Detect
    // runs after the loop.
    std::vector<std::unique_ptr<ctrlsim::test::CtrlsimProcess>> simulators;
    QStringList names, models;
    CAcServer server;
    uint32_t comIndex = kTestComIndex;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // A line that does not start the simulator prepares something for one that does, so it is
        // run by the shell at its place in the order and has to succeed.
        if (!line.startsWith(QStringLiteral("build/bin/ctrlsim "))) {
            const testsupport::ChildRun run = testsupport::RunChild(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), local(line)});
            ASSERT_TRUE(run.Succeeded()) << run.why.toStdString() << run.errors.toStdString();
            continue;
        }
        // Cuts off a trailing shell comment and splits at white space. Quotes are not understood
        // here, so an option in a README line cannot contain a blank.
        QStringList words = line.section(u'#', 0, 0).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        std::vector<std::string> options;
        QString model;
        // Starts at 1 because the first word is the command itself; the looks at words[i - 1] are
        // then always within the list.
        for (int i = 1; i < words.size(); ++i) {
            QString word = local(words[i]);
            if (words[i - 1] == QStringLiteral("--tcp"))
                word = word.section(u':', 0, 0) + QStringLiteral(":0");
            if (words[i - 1] == QStringLiteral("--model"))
                model = word;
            options.push_back(word.toStdString());
        }
        const pellogen::ModelFacts* facts = pellogen::FindModelFactsByName(model.toStdString());
        ASSERT_NE(facts, nullptr);
        simulators.push_back(std::make_unique<ctrlsim::test::CtrlsimProcess>(CTRLSIM_COMMAND, options));
        // The simulator's first line names its endpoint, as "tcp " with host and port or "pty "
        // with a path. Reading it also waits until the endpoint is known.
        const QString endpoint = QString::fromStdString(simulators.back()->ReadLine());

        // Added as the program adds a controller of the model: its defaults and the link.
        CControllerData c;
        ASSERT_EQ(GetControllerDefault(uint32_t(facts->type), &c), 1);
        // The running number keeps the names distinct when two README lines use the same model;
        // the names are later used to select and to find the report lines.
        c.CtrlName = QStringLiteral("%1 %2").arg(model).arg(simulators.size());
        if (endpoint.startsWith(QStringLiteral("tcp "))) {
            // The link mode is checked and not set: it comes from the model's defaults, so a
            // README line that puts a model on the wrong kind of link fails here.
            ASSERT_EQ(c.CommMode, 1) << "a network model";
            c.CommString = QStringLiteral("127.0.0.1");
            c.CommData2 = endpoint.section(u':', -1).toInt();
            ASSERT_GT(c.CommData2, 0);
        } else {
            ASSERT_TRUE(endpoint.startsWith(QStringLiteral("pty "))) << endpoint.toStdString();
            ASSERT_EQ(c.CommMode, 0) << "a bus model";
            // Skips the four characters of "pty " to get the path. Each bus takes the next COM
            // index, so several can be open at once.
            ASSERT_EQ(Pellogen_SetComDevicePath(comIndex, endpoint.mid(4).toLocal8Bit().constData()), 0);
            c.CommData1 = int(comIndex++);
        }
        c.ChangeMask = 0xFFFFFFFFu;
        ASSERT_GE(server.CtrlAdd(c), 0);
        names << c.CtrlName;
        models << model;
    }
    ASSERT_GE(names.size(), 3) << "the TCP, pty and scripted lines";

    Open();
    fixture.Select(names);
    pane->OnCmdMsg(CAcDockCtrlPane::kCmdDetect);
    ASSERT_TRUE(Idle());
    const std::vector<Line> report = LinesFrom(LangText(1, CAcDockCtrlPane::kSection, 39));
    // One line for each controller, plus the first and the last line of the run.
    ASSERT_EQ(report.size(), size_t(names.size()) + 2);
    for (int i = 0; i < names.size(); ++i) {
        // Address 0 comes from the model's defaults, as the loop above never sets one. The text is
        // looked for in the whole report, so the order of the lines does not matter.
        const QString expected = QStringLiteral("address 0 (%1): %2").arg(names[i], models[i]);
        const auto detected = std::find_if(report.begin(), report.end(),
                                           [&](const Line& line) { return line.text.contains(expected); });
        ASSERT_NE(detected, report.end()) << expected.toStdString();
        EXPECT_EQ(detected->colour, kGreen) << expected.toStdString();
    }
    // Clears the indexes after the first; TearDown takes care of kTestComIndex itself.
    for (uint32_t index = kTestComIndex + 1; index < comIndex; ++index)
        Pellogen_SetComDevicePath(index, nullptr);
}

TEST_F(CtrlPaneTest, GetTimeNamesTheWeekdayAndInitialiseMarksAFullDownload)
{
    sims.Add(1);
    sims.sim.Update(sims.endpoints[0], 1, [](ctrlsim::SimController& c) {
        // 2026-12-13 is a Sunday. The report is expected to end with the weekday's text, id 5000,
        // after the date and time.
        c.clock = {2026, 12, 13, 8, 30, 15, 0};
        c.stillClock = true;   // shown to the second
    });
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    // Puts the flag to a known 0, so that the 2 read after Initialise can come from that command
    // alone.
    ASSERT_EQ(db.Excute(QStringLiteral("UPDATE Controller SET ModifyFlag = 0")), 0);
    db.Close();
    Open();
    fixture.Select({"C1"});
    pane->OnCmdMsg(CAcDockCtrlPane::kCmdGetTime);
    ASSERT_TRUE(Idle());
    std::vector<Line> lines = LinesFrom(LangText(1, CAcDockCtrlPane::kSection, 26));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, QStringLiteral("C1: 2026-12-13 08:30:15 ") + LangText(0, 0, 5000));
    EXPECT_EQ(lines[1].colour, kGreen);

    {
        // Answers the confirmation that Initialise asks for. It has to live until the worker has
        // ended, which is why the wait is inside the block.
        commtest::BoxAnswer ok(0);
        pane->OnCmdMsg(CAcDockCtrlPane::kCmdInit);
        ASSERT_TRUE(Idle());
    }
    // Both sides are checked: the controller was initialised exactly once, and its record is
    // marked so that its data goes out in full again.
    EXPECT_EQ(sims.sim.Controller(sims.endpoints[0], 1).initCount, 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);
    lines = LinesFrom(LangText(1, CAcDockCtrlPane::kSection, 22));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, LangText(1, CAcDockCtrlPane::kSection, 23));
}

TEST_F(CtrlPaneTest, APasswordKeptFromTheControllersIsStoredWithoutAFrame)
{
    sims.Add(2);
    Open();
    // Cleared after the site is open, so that the log holds just what the password change itself
    // might send.
    sims.sim.ClearLog();
    pane->ChangePasswordTo(0x2468, false);
    EXPECT_EQ(GetCommPassword(), 0x2468);
    // Checked without a wait before it: the password is stored within the call, with no worker
    // started.
    EXPECT_FALSE(pane->Slot().busy());
    EXPECT_TRUE(sims.sim.Log().empty()) << "no controller was told";
    EXPECT_EQ(Lines().back().text, LangText(1, CAcDockCtrlPane::kPasswordSection, 16));
    EXPECT_EQ(Lines().back().colour, kGreen);
}

TEST_F(CtrlPaneTest, DeletingAsksWithOkAndCancelAndCancelKeepsTheControllers)
{
    sims.Add(2);
    Open();
    fixture.Select({"C1"});
    const struct {
        int button;
        QStringList left;
    } answers[] = {{2, {"C1", "C2"}}, {0, {"C2"}}};
    // Cancel is tried first, while both controllers are there; the selection of C1 is still in
    // place for the second round, whose OK deletes it.
    for (const auto& answer : answers) {
        QString question;
        QStringList buttons;
        testsupport::ModalAnswer box("the delete question", testsupport::IsWindowOf<CExMessageBox>, [&](QWidget* window) {
            auto* shown = static_cast<CExMessageBox*>(window);
            // The text and the buttons are read before the click, since the click closes the box.
            question = shown->Text();
            // The box has three buttons and hides the ones it does not use. Collecting the visible
            // ones lets the test require exactly OK and Cancel.
            for (int i = 0; i < 3; ++i)
                if (!shown->Button(i)->isHidden())
                    buttons << shown->Button(i)->text();
            shown->Button(answer.button)->click();
            return true;
        });
        pane->OnCmdMsg(RecordPaneBase::kCmdDelete);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(box.Seen(), 1);
        EXPECT_EQ(question, LangText(1, CAcDockCtrlPane::kSection, 16));
        EXPECT_EQ(buttons, (QStringList{LangText(1, 2, 1), LangText(1, 2, 2)}));
        EXPECT_EQ(fixture.Names(), answer.left) << answer.button;
    }
}

TEST_F(CtrlPaneTest, UnsavedEditsAskWithYesNoAndCancel)
{
    sims.Add(2);
    Open();
    fixture.Select({"C1"});
    // Leaves an edit in the page that is not saved; Refresh would discard it, so it has to ask
    // first.
    commtest::TypeInRow(page->PropList(), page->Row(ctrl_rows::row::kName), QStringLiteral("Gate"));
    commtest::BoxAnswer cancel(2);
    pane->Refresh();
    EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    EXPECT_EQ(cancel.Buttons(), (QStringList{LangText(1, 2, 5), LangText(1, 2, 6), LangText(1, 2, 2)}));
    EXPECT_EQ(page->IsModified(), 1) << "Cancel keeps the edit";
}

TEST_F(CtrlPaneTest, AStoppedPasswordAdjustmentEndsWithItsOwnStopLine)
{
    sims.Add(2);
    Open();
    fixture.Select({"C1", "C2"});
    sims.sim.ClearLog();
    // Starts the worker and returns, so the stop below is set before the worker has reached a
    // controller.
    pane->AdjustPassword();
    // The operator's Stop: the worker waits for its first line, so it sees the stop before C1.
    pane->SetStop(1);
    ASSERT_TRUE(Idle());
    const std::vector<Line> lines = LinesFrom(LangText(1, CAcDockCtrlPane::kPasswordSection, 27));
    // Just the first line and the stop line: with a line for C1 between them the stop would have
    // been seen too late.
    ASSERT_EQ(lines.size(), 2u);
    // Report lines without text are dropped by Lines(), so the stop text must exist for the
    // comparison after it to mean anything.
    EXPECT_FALSE(LangText(1, 2, 29).isEmpty());
    EXPECT_EQ(lines[1].text, LangText(1, 2, 29));
    EXPECT_EQ(lines[1].colour, kRed);
    EXPECT_TRUE(sims.sim.Log().empty()) << "no controller was reached";
}

// While the scan runs the event loop is still turning, so input can arrive. The test sends a click
// and a close in that time and expects neither to take effect.
TEST_F(CtrlPaneTest, TheLanSearchHoldsTheWindowUntilItsScanHasEnded)
{
    ctrlsim::DiscoverySim lan;
    ASSERT_NE(lan.Port(), 0);
    ctrlsim::LanController found;
    found.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    found.ip = 0x0A000007;
    found.mask = 0xFFFFFF00;
    found.gateway = 0x0A000001;
    lan.AddController(found);
    // Points the discovery at the simulator on loopback. The zeros passed after the dialog take
    // this back before the results are checked.
    ASSERT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, lan.Port()), 0);
    Open();
    const HelpTopicHost& window = fixture.ShowInHelpHost();
    const QString loading = LangText(1, CAcDockCtrlPane::kSection, 7);
    // Counts the lines that loading the list writes. A Refresh that was taken would add one, so an
    // equal count before and after shows that the click was dropped.
    const auto loads = [&] {
        const std::vector<Line> lines = Lines();
        return std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == loading; });
    };
    const auto before = loads();
    QWidget* refresh = nullptr;
    for (CExButton* button : pane->findChildren<CExButton*>())
        if (ControlId(button) == pane->RefreshCommand())
            refresh = button;
    ASSERT_NE(refresh, nullptr);

    // While the network is being asked, the operator clicks Refresh and closes the window.
    bool gaveInput = false;
    QTimer operatorHand;
    // The command below does not return until the dialog is closed, so the input has to come from
    // a timer that runs inside it.
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        // Acts once, when the simulator has received the query and no dialog is up yet, which is
        // the time of the scan. If that moment is missed, gaveInput stays false and the test fails
        // instead of passing without having tried.
        if (gaveInput || lan.Received().empty() || QApplication::activeModalWidget() != nullptr)
            return;
        gaveInput = true;
        ClickThroughWindow(refresh, refresh->rect().center(), Qt::LeftButton, refresh->rect().center());
        // A close from the window system (its close box), delivered as the system delivers it.
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        qApp->notify(window.windowHandle(), &close);
    });
    operatorHand.start(2);
    int listed = -1;
    testsupport::ModalAnswer cancel("the LAN search-and-add dialog", testsupport::IsWindowOf<CDlgAddCtrl>,
                                    [&](QWidget* shown) {
                                        // Answered once it is up as the modal window, the scan over.
                                        if (QApplication::activeModalWidget() != shown)
                                            return false;
                                        listed = static_cast<CDlgAddCtrl*>(shown)->List()->topLevelItemCount();
                                        static_cast<CDlgAddCtrl*>(shown)->reject();
                                        return true;
                                    });
    // Blocks through the scan and the dialog, so the timer and the answer had to be set up before
    // it.
    pane->OnCmdMsg(CAcDockCtrlPane::kCmdAutoAdd);
    Pellogen_SetDiscoveryTarget(0, 0);
    EXPECT_EQ(cancel.Seen(), 1);
    EXPECT_EQ(listed, 1) << "the scan found the controller";
    ASSERT_TRUE(gaveInput) << "the input came while the scan ran";
    ASSERT_TRUE(Idle());
    EXPECT_EQ(loads(), before) << "the click on Refresh during the scan was not taken";
    EXPECT_TRUE(window.isVisible()) << "the window was not closed under the scan";
}

TEST_F(CtrlPaneTest, OutOfExpertModeTheMenuLacksDownloadAndPasswordsAndEndsWithoutASeparator)
{
    sims.Add(1);
    Open();
    fixture.Select({"C1"});
    CVersionControl* version = GetVersionControl();
    ASSERT_NE(version, nullptr);
    // The mode is put back before the checks, so a failing ASSERT does not leave it changed for
    // later tests.
    const int expert = version->m_bExpertMode;
    // Builds the menu anew for the mode in force and lists its command ids, with 0 for a
    // separator. The caller owns the menu, hence the unique_ptr.
    const auto commands = [this] {
        std::unique_ptr<QMenu> menu(pane->CreatePopupMenu());
        std::vector<unsigned> ids;
        for (QAction* a : menu->actions())
            ids.push_back(a->isSeparator() ? 0u : a->data().toUInt());
        return ids;
    };
    version->m_bExpertMode = 1;
    const std::vector<unsigned> full = commands();
    version->m_bExpertMode = 0;
    const std::vector<unsigned> plain = commands();
    version->m_bExpertMode = expert;

    for (unsigned id : {32790u, 32862u, 32863u, 32864u}) {
        EXPECT_NE(std::find(full.begin(), full.end(), id), full.end()) << id;
        EXPECT_EQ(std::find(plain.begin(), plain.end(), id), plain.end()) << id;
    }
    ASSERT_FALSE(plain.empty());
    // The last entry is a command and not 0, so no separator is left hanging where the items below
    // it were taken out.
    EXPECT_EQ(plain.back(), CAcDockCtrlPane::kCmdGetTime);
    EXPECT_EQ(plain.size(), full.size() - 5) << "four items and one separator";

    // Saves the picture of the whole site and checks that the tree can be seen in it, so that an
    // empty picture does not pass.
    const QImage picture = SaveAndGrabPicture(*fixture.site, "controller-pane.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, pane->Tree()));
}

} // namespace
