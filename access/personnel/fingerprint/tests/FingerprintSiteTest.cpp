// The fingerprint site on a fresh system database: the list's pages and marks, Delete
// Fingerprints, and the enrolment dialog over a scripted USB reader. Renders
// build/test-output/enrol-dialog.png.
#include "access/personnel/fingerprint/FingerprintPane.h"
#include "access/personnel/fingerprint/ReadFingerDialog.h"
#include "access/personnel/fingerprint/tests/ScriptedReader.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/personnel/frame/DownloadSetupRule.h"
#include "access/service/AcServer.h"
#include "controller/ControllerData.h"
#include "core/User.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TreeClickWalk.h"
#include "ui/ExMessageBox.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/TextFormat.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "tests/support/HangLimit.h"

#include <QComboBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace fingerprint;

constexpr int kSiteId = 25;

// Common ground for the site tests: settings kept in memory, a site over a system database, and
// helpers to find, select and read rows. Tests insert their data first and call Open afterwards,
// so that the list loads it.
class FingerprintSiteTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override
    {
        // The site is closed while the profile is still in place, and the global pointer is
        // cleared before the member it points to is destroyed.
        fixture.Close();
        SetUiProfile(nullptr);
    }
    void Open()
    {
        fixture.Open(kSiteId);
        pane = fixture.pane;
    }
    bool Idle() { return fixture.Idle(); }
    // Searches only the page on show and returns the first row with that name, or null if there is
    // none.
    QTreeWidgetItem* Row(const QString& name) const
    {
        for (int i = 0; i < pane->Root()->childCount(); ++i)
            if (pane->Root()->child(i)->text(CAcDockFingerprintPane::kNameColumn) == name)
                return pane->Root()->child(i);
        return nullptr;
    }
    // Clicks on the rows' names, as the operator selects them.
    void Select(const QStringList& names)
    {
        QList<QTreeWidgetItem*> rows;
        for (const QString& name : names)
            rows << Row(name);
        SelectByClicks(pane->Tree(), rows, CAcDockFingerprintPane::kNameColumn);
        // Catches a click that replaced the selection instead of extending it. The names must be
        // on the shown page, since Row gives null for others.
        ASSERT_EQ(pane->SelectedCount(), names.size());
        for (QTreeWidgetItem* row : rows)
            EXPECT_TRUE(row->isSelected()) << row->text(CAcDockFingerprintPane::kNameColumn).toStdString();
    }
    // The report lines after their time stamps, newest first.
    QStringList Lines() const
    {
        const CReportLog& log = fixture.site->ReportPane()->Log();
        QStringList lines;
        // Empty lines are left out, so an index in the result can differ from the log's own index,
        // which LineColor takes. The text is cut at the first separator only: "09:00 : a : b"
        // gives "a : b".
        for (int i = 0; i < log.LineCount(); ++i)
            if (!log.Line(i).isEmpty())
                lines << log.Line(i).section(QStringLiteral(" : "), 1);
        return lines;
    }
    static QString Text(unsigned id) { return LangText(1, kFingerSection, id); }

    // Members are destroyed in reverse order of declaration: the fixture before the profile, the
    // environment last.
    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    RecordSiteFixture<CAcDockFingerprintPane, NoPage> fixture;
    CAcDockFingerprintPane* pane = nullptr;
};

// 205 employees make a full page of 200 and a second page of 5. Row numbers run on across pages,
// so page two begins with 201, not 1.
TEST_F(FingerprintSiteTest, PagesNumberTheirRowsOnAndLeaveOutWhoHasLeft)
{
    ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
                              "INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) SELECT i, printf('E%03d', i), 0 FROM n"));
    // ModifyFlag 2 marks someone who has left. Listed by name, this row would head page one, where
    // Row looks for it; listed by id, it would make page two six rows long. Both are ruled out
    // below.
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (300, 'E000 gone', 2)"));
    ExecSystem(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (4711, 0, 201, 0)"));
    // Fills the second finger only: Template, Template1 and Template2 show in columns 1, 2 and 3.
    ExecSystem(QStringLiteral("INSERT INTO Fingerprint (EmpID, Template1) VALUES (202, 'AB')"));
    Open();
    EXPECT_EQ(pane->TotalPages(), 2);
    EXPECT_EQ(pane->Root()->childCount(), 200);
    EXPECT_EQ(Row(QStringLiteral("E000 gone")), nullptr) << "left employees are not listed";
    EXPECT_EQ(pane->Root()->child(0)->text(0), QStringLiteral("1"));

    pane->GoToPage(2);
    // The rows are read only after the pane has come to rest; before that, the new page need not
    // be there yet.
    ASSERT_TRUE(Idle());
    ASSERT_EQ(pane->Root()->childCount(), 5);
    const QTreeWidgetItem* first = pane->Root()->child(0);
    EXPECT_EQ(first->text(0), QStringLiteral("201"));
    EXPECT_EQ(first->text(CAcDockFingerprintPane::kNameColumn), QStringLiteral("E201"));
    EXPECT_FALSE(first->text(7).isEmpty()) << "E201 has a card";
    const QTreeWidgetItem* second = pane->Root()->child(1);
    EXPECT_TRUE(second->text(7).isEmpty()) << "no card: an empty card column";
    EXPECT_EQ(second->text(1), QString());
    EXPECT_EQ(second->text(2), CAcDockFingerprintPane::MarkText()) << "finger 2 holds a template";
    EXPECT_EQ(second->text(2), QStringLiteral("Enrolled")) << "the fingerprint's own mark";
    EXPECT_NE(second->text(2), LangText(1, kEmployeeSection, 3)) << "not the face list's column title";
}

// Download Setup of the list's context menu takes the download right, as on every other page.
TEST_F(FingerprintSiteTest, DownloadSetupTakesTheDownloadRight)
{
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (1, 'Ann', 0)"));
    Open();
    // g_user is shared by the whole program, so the rights are kept here and put back at the end.
    const QString rights = g_user.m_strRight;
    // With 0 the entry must be present but disabled, with 1 enabled. The delete command must stay
    // enabled in both rounds, as it does not hang on this right.
    for (const int right : {0, 1}) {
        g_user.SetRight(int(record_frame::kRightDownload), right);
        std::map<unsigned, bool> menu = frame_input::ItemMenuStates(pane->Tree(), Row(QStringLiteral("Ann")));
        // Checked first because operator[] adds a missing key as false, and in the round with
        // right 0 an absent command would then pass for a disabled one.
        ASSERT_TRUE(menu.count(record_frame::kCmdDownloadSetup));
        EXPECT_EQ(menu[record_frame::kCmdDownloadSetup], right == 1) << "with right " << right;
        EXPECT_TRUE(menu[CAcDockFingerprintPane::kCmdDeleteFingerprints]) << "the row's own commands as they were";
    }
    g_user.m_strRight = rights;
}

// A Download Setup that a controller did not take ends red and is logged as failed, not as
// "Changes downloaded".
TEST_F(FingerprintSiteTest, ADownloadThatAControllerMissedIsLoggedAsFailed)
{
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (1, 'Ann', 0)"));
    // A controller that can be added but not reached: a loopback address with no listener, so the
    // download fails at the connection and needs no device.
    CControllerData gone;
    gone.CtrlName = QStringLiteral("Gone");
    gone.CtrlType = 0x10122;  // M family over TCP
    gone.DoorNum = 2;
    gone.CommMode = 1;
    gone.CommString = QStringLiteral("127.0.0.1");
    gone.CommData2 = 1;  // nothing listens there
    ASSERT_EQ(CAcServer().CtrlAdd(gone), 0);
    Open();
    // A full copy, because both the user id and a right are changed. It is put back only once the
    // pane is idle, since the log entry needs a logged-in user while the download runs.
    const CUser saved = g_user;
    g_user.m_nUserID = 1;   // the log records operator actions only while someone is logged in
    g_user.SetRight(int(record_frame::kRightDownload), 1);
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), Row(QStringLiteral("Ann")), record_frame::kCmdDownloadSetup));
    ASSERT_TRUE(Idle());
    g_user = saved;
    const CReportLog& log = fixture.site->ReportPane()->Log();
    // Index 0 is the newest line, so this is how the run ended. On an empty list value(0) gives an
    // empty string, which fails the comparison instead of reading out of range.
    EXPECT_EQ(Lines().value(0), LangText(0, 0, 107)) << "some controllers did not take all changes";
    EXPECT_EQ(log.LineColor(0).value, record_frame::kRed);
    // The whole column is compared, so there must be exactly one entry and it must be the failure
    // text.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT LogContent FROM Log")), QStringList{LangText(0, 3, 123)});
}

// Two runs: a selection without any template, then a mixed one. Ann's second finger is left empty,
// so it is columns 1 and 3 that have to go blank.
TEST_F(FingerprintSiteTest, DeletePassesOverRowsWithoutTemplatesSilently)
{
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (1, 'Ann', 0), (2, 'Bob', 0), (3, 'Cy', 0)"));
    ExecSystem(QStringLiteral("INSERT INTO Fingerprint (EmpID, Template, Template2) VALUES (1, 'AB', 'CD')"));
    Open();
    Select({"Bob", "Cy"});
    pane->OnCmdMsg(CAcDockFingerprintPane::kCmdDeleteFingerprints);
    ASSERT_TRUE(Idle());
    // Newest first, so the closing Text(20) stands before the opening Text(17).
    EXPECT_EQ(Lines().mid(0, 2), (QStringList{Text(20), Text(17)})) << "no line for either row";
    EXPECT_EQ(fixture.site->ReportPane()->Log().LineColor(0).value, record_frame::kBlack);

    Select({"Ann", "Bob"});
    pane->OnCmdMsg(CAcDockFingerprintPane::kCmdDeleteFingerprints);
    ASSERT_TRUE(Idle());
    // Ann's line stands between the closing and the opening one, and Bob again gets none.
    EXPECT_EQ(Lines().mid(0, 3), (QStringList{Text(20), FormatText(Text(18), {QStringLiteral("Ann")}), Text(17)}));
    // The row itself is deleted, not just the contents of its template columns.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Fingerprint")), QStringList{"0"});
    EXPECT_EQ(Row(QStringLiteral("Ann"))->text(1), QString());
    EXPECT_EQ(Row(QStringLiteral("Ann"))->text(3), QString());
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 1")), QStringList{"3"});
}

// Delete Fingerprints over a page of employees, started from the list's menu and stopped with the
// Stop button: while the question is up no template goes; Cancel lets the walk end, OK stops it
// before its next employee.
TEST_F(FingerprintSiteTest, DeleteIsHeldWhileItsStopQuestionIsUpThenGoesOnOrStops)
{
    // Fits on one page of 200, so Select All reaches every employee, and still leaves enough work
    // for Stop to be pressed in the middle of it.
    constexpr int kStaff = 150;
    // Counts in the database rather than in the list, so it tells what has really been deleted at
    // that moment.
    const auto stored = [] { return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Fingerprint")).value(0).toInt(); };
    ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) SELECT i, printf('E%03d', i), 0 FROM n"),
               {kStaff});
    // Button 2 is Cancel and 0 is OK. Each round fills the table again, as the round before has
    // emptied it wholly or in part.
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        ExecSystem(QStringLiteral("DELETE FROM Fingerprint"));
        ExecSystem(QStringLiteral("INSERT INTO Fingerprint (EmpID, Template, Template2) SELECT EmployeeID, 'AB', 'CD' FROM Employee"));
        Open();
        fixture.site->show();
        ASSERT_EQ(pane->Root()->childCount(), kStaff);
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), CListPaneShell::kCmdSelectAll));
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0),
                                                    CAcDockFingerprintPane::kCmdDeleteFingerprints));
        // Stop is pressed only when fewer than 140 of the 150 rows are left, so the walk is known
        // to be under way.
        ASSERT_TRUE(commtest::WaitUntil([&] { return stored() < kStaff - 10; }));

        // The last callback presses Stop, stored supplies the count to watch, and button answers
        // the question. seen.atGate is the count at which the walk was held.
        const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
            pane->Worker(), button, stored,
            [&] { EXPECT_TRUE(frame_input::ClickButton(pane->Bar(), pane->StopCommand())); });
        ASSERT_TRUE(Idle());
        commtest::ExpectHeldUnderTheQuestion(seen, "templates");
        EXPECT_GT(seen.atGate, 0) << "the walk was still running when Stop was pressed";
        // After Cancel the walk runs on to zero and closes as usual. After OK the count must stay
        // where it was held: 120 rows at the gate means 120 rows left.
        if (button == 2) {
            EXPECT_EQ(stored(), 0) << "Cancel lets the walk do every employee";
            EXPECT_EQ(Lines().value(0), Text(20));
        } else {
            EXPECT_EQ(stored(), seen.atGate) << "templates deleted after OK";
            EXPECT_EQ(Lines().value(0), LangText(1, 2, 50));
        }
        // Closed here so that the next round opens the site anew over the refilled table.
        fixture.Close();
    }
}

// Enrolment at a controller with none to serve it: the box says so in two sentences, a blank
// between them.
TEST_F(FingerprintSiteTest, EnrolmentWithoutAControllerSaysWhyInTwoSentences)
{
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) VALUES (1, 'Ann', 'A-1', 0)"));
    Open();
    Select({"Ann"});
    QString said;
    // Set up before the command is sent, because the message box holds that call until it is
    // closed. The text is copied before the click that closes the box.
    testsupport::ModalAnswer answer("the message box", testsupport::IsWindowOf<CExMessageBox>, [&said](QWidget* box) {
        said = static_cast<CExMessageBox*>(box)->Text();
        static_cast<CExMessageBox*>(box)->Button(0)->click();
        return true;
    });
    pane->OnCmdMsg(CAcDockFingerprintPane::kCmdEnrolController);
    EXPECT_EQ(said, Text(28) + QStringLiteral(" ") + Text(29));
}

// Takes one dialog through its whole course: a finger stored for Ann, on to Bob, back in the
// middle of his capture, and Cancel while a worker waits.
TEST_F(FingerprintSiteTest, EnrolDialogStoresMarksAndStopsItsWorkerBeforeMoving)
{
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) VALUES (1, 'Ann', 'A-1', 0), (2, 'Bob', 'B-2', 0)"));
    ExecSystem(QStringLiteral("INSERT INTO Fingerprint (EmpID, Template) VALUES (2, 'AB')"));
    Open();
    Select({"Ann", "Bob"});
    auto reader = std::make_unique<ScriptedReader>();
    reader->script = {Press{}, Press{}, Press{}, Press{}};   // Ann's three presses, then one of Bob's
    // Taken before the move. Moving the pointer leaves the reader object where it is, so the test
    // can go on reading its counter while the dialog owns it.
    ScriptedReader& script = *reader;
    CAcDlgReadFinger dialog(*pane, {Row(QStringLiteral("Ann")), Row(QStringLiteral("Bob"))}, std::move(reader), pane);
    dialog.SetPollMs(1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
    EXPECT_FALSE(dialog.PreviousButton()->isEnabled());
    EXPECT_TRUE(dialog.NextButton()->isEnabled());
    EXPECT_EQ(dialog.CurrentStatus(), PromptStatus(false));

    // Uses three of the four scripted presses. The status is then expected with last false, as
    // Bob's row still follows.
    dialog.OnStartStop();
    ASSERT_TRUE(commtest::WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(dialog.CurrentStatus(), StatusOf(kStored, 0, QStringLiteral("Ann"), false));
    EXPECT_EQ(Row(QStringLiteral("Ann"))->text(1), CAcDockFingerprintPane::MarkText()) << "the list shows it at once";
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT length(Template) FROM Fingerprint WHERE EmpID = 1")), QStringList{"1140"});

    // Bob already has finger 1: the prompt warns; finger 2 goes into his row.
    dialog.OnNext();
    EXPECT_EQ(dialog.CurrentIndex(), 1);
    EXPECT_EQ(dialog.CurrentStatus(), PromptStatus(true));
    EXPECT_FALSE(dialog.NextButton()->isEnabled());
    // Index 1 is the second finger, which is stored in Template1.
    dialog.FingerCombo()->setCurrentIndex(1);
    dialog.OnStartStop();
    // The fourth press uses up the script and leaves two to go, so the worker is sure to be still
    // waiting when the picture is taken and Previous is called.
    ASSERT_TRUE(commtest::WaitUntil([&] { return dialog.CurrentStatus() == StatusOf(kPutFinger, 2, QStringLiteral("Bob"), true); }));
    const QImage picture = SaveAndGrabPicture(dialog, "enrol-dialog.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(CountPixels(picture, picture.rect(), QColor(0x00, 0x00, 0x64)), 50) << "the employee's lines";

    // Previous stops the worker waiting for Bob's second press and waits for it.
    dialog.OnPrevious();
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    // The query helper gives a null column as the text NULL, so this means Template1 was never
    // written.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT Template1 FROM Fingerprint WHERE EmpID = 2")), QStringList{"NULL"})
        << "stopped: nothing stored";
    // One shutdown for Ann's finished capture and one for Bob's stopped one.
    EXPECT_EQ(script.uninitialized.load(), 2);

    dialog.OnStartStop();   // the script is at its end: the worker waits for a finger
    ASSERT_TRUE(dialog.Running());
    dialog.reject();
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(dialog.result(), int(IDCANCEL));
}

// A read at the enrolment controller that does not see the stop: it ends only when let go.
struct StuckReads {
    std::atomic<bool> letGo{false};
    std::atomic<int> running{0};
    // The highest number of reads inside at the same time; a final value of 1 proves that no two
    // workers overlapped.
    std::atomic<int> most{0};
    std::atomic<int> calls{0};

    // The returned function refers to this object, so it has to outlive the dialog and its worker;
    // the test therefore declares it before the dialog. The stop flag is left unnamed and is never
    // looked at.
    ControllerReadFn Read()
    {
        return [this](const EnrolTarget&, std::atomic<int>*) {
            const int now = ++running;
            // Raises most to now without a lock. A failed exchange reloads seen, so the loop goes
            // on only while now is larger: with most 1 and now 2 it becomes 2, but if another
            // thread has put 3 there meanwhile, the loop ends and 3 stays.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            ++calls;
            while (!letGo.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running;
            return int(ServiceError::Stopped);
        };
    }
};

TEST_F(FingerprintSiteTest, NextWaitsForTheWorkerHoweverLongItTakesAndNeverRunsASecondBesideIt)
{
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (1, 'Ann', 0), (2, 'Bob', 0)"));
    Open();
    Select({"Ann", "Bob"});
    StuckReads reads;
    // The null device sends the dialog down the controller path, where it calls the stuck read.
    CAcDlgReadFinger dialog(*pane, {Row(QStringLiteral("Ann")), Row(QStringLiteral("Bob"))}, nullptr, pane, reads.Read());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    // Next has to meet a read that is already in progress, so the test waits until the worker is
    // inside it.
    ASSERT_TRUE(commtest::WaitUntil([&] { return reads.running.load() == 1; }));
    QStyleOptionButton box;
    box.initFrom(dialog.AutoCheck());
    // The click has to hit the tick box itself: the widget can be wider than its box and label,
    // and a click at its centre might then toggle nothing.
    const QRect tick = dialog.AutoCheck()->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, dialog.AutoCheck());
    QTest::mouseClick(dialog.AutoCheck(), Qt::LeftButton, {}, tick.center());
    ASSERT_TRUE(dialog.AutoCheck()->isChecked());

    // The read outlasts the stop, and any bound a wait might have (a device can take that long):
    // Next waits for it, then starts Bob's capture.
    constexpr int kLongReadMs = 16000;
    // The timer fires in this thread while Next is waiting, so the wait must keep events flowing;
    // a plain blocking wait would never let the read go. It is precise because Qt's default timer
    // may be 5% off, here 800 ms, far more than the 50 ms allowed below.
    QTimer::singleShot(kLongReadMs, Qt::PreciseTimer, [&reads] { reads.letGo = true; });
    QElapsedTimer next;
    next.start();
    QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
    // The clock is started just after the timer, so the measured time can fall slightly short of
    // 16000 ms.
    EXPECT_GE(next.elapsed(), kLongReadMs - 50) << "Next did not wait for the worker";
    EXPECT_EQ(dialog.CurrentIndex(), 1);
    // letGo is still true, so Bob's read, started because the box is ticked, returns at once.
    ASSERT_TRUE(commtest::WaitUntil([&] { return !dialog.Running(); }));
    EXPECT_EQ(reads.calls.load(), 2) << "Ann's read, then Bob's";
    EXPECT_EQ(reads.most.load(), 1) << "never two workers at once";

    // Cancel waits the same way.
    constexpr int kReadLastsMs = 400;
    // Lowered before Start, or the new read would end at once and Cancel would have nothing to
    // wait for.
    reads.letGo = false;
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    ASSERT_TRUE(commtest::WaitUntil([&] { return reads.running.load() == 1; }));
    QTimer::singleShot(kReadLastsMs, [&reads] { reads.letGo = true; });
    // keyClick returns after the key has been handled, so the count checked next shows whether the
    // read had ended by the time Cancel was done.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(reads.running.load(), 0) << "Cancel closed the dialog before its worker ended";
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(reads.most.load(), 1);
}

} // namespace
