// The access-group site on a fresh system database with a simulated four-door controller: the
// rights save through the scratch table, the built-in groups, the grid's copies, Copy and Paste
// with the download that follows, and the grid lists read once. Renders
// build/test-output/access-group-page.png.
#include "access/personnel/group/GroupSite.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "ui/UiServices.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include "ui/bars/PaneToolBar.h"

#include <QMenu>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace record_frame;
using namespace group_rights;

constexpr int kSiteId = 12;

class GroupSiteTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The profile is a member of the fixture, so the pointer set here is valid only until
        // TearDown takes it back.
        SetUiProfile(&profile);
        CAcServer server;
        ASSERT_EQ(server.CtrlAdd(device.record), 0);
        // Adding the controller creates the readers. Their IDs are kept in ascending order, and
        // the tests name a reader by its index 0 to 3 in this list instead of by its database ID.
        for (const QString& id : SystemColumn(QStringLiteral("SELECT ReaderID FROM Reader ORDER BY ReaderID")))
            readers.push_back(id.toInt());
        ASSERT_EQ(readers.size(), 4u);
        CWeekData office;
        office.WeekName = QStringLiteral("Office");
        ASSERT_EQ(server.WeekScheduleAdd(office), 0);
        ASSERT_EQ(office.WeekID, kOffice);
        CHolidayData summer;
        summer.HolidayName = QStringLiteral("Summer");
        ASSERT_EQ(server.HolidayScheduleAdd(summer), 0);
        ASSERT_EQ(summer.HolidayID, kSummer);
        // Group 7 may pass reader 0 always and reader 1 at office hours; group 8 has no rights.
        ExecSystem(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (7, 'Seven'), (8, 'Staff')"));
        AddRight(7, 0, 0);
        AddRight(7, 1, kOffice);
    }
    // The site is closed while the profile is still in place. The profile is then taken out before
    // the member it points to is destroyed.
    void TearDown() override
    {
        fixture.Close();
        SetUiProfile(nullptr);
    }

    // Writes a right straight to the database, past the page, with no holiday schedule. The flag
    // is the row's ModifyFlag, where 0 means that nothing is waiting for a download.
    void AddRight(int group, int reader, int week, int flag = 0)
    {
        ExecSystem(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID, ModifyFlag) "
                                  "VALUES (?, ?, ?, 0, ?)"),
                   {group, readers[size_t(reader)], week, flag});
    }
    // A group's rights as "reader:week:holiday:mark", reader by its index.
    QStringList Rights(int group) const
    {
        // The reader ID is replaced by its index and the rest of the row is kept from its first
        // colon on. The second reader with the Office week gives "1:2:0:0"; a reader that is not
        // in the list gives "x" in place of the index.
        QStringList rights;
        for (const QString& row :
             SystemColumn(QStringLiteral("SELECT ReaderID || ':' || WeekID || ':' || HolidayID || ':' || ModifyFlag "
                                         "FROM EmployeesReader WHERE EmployeesID = ? ORDER BY ReaderID"),
                          {group})) {
            const int reader = row.section(u':', 0, 0).toInt();
            const auto at = std::find(readers.begin(), readers.end(), reader);
            rights << (at == readers.end() ? QStringLiteral("x") : QString::number(at - readers.begin()))
                          + row.mid(row.indexOf(u':'));
        }
        return rights;
    }

    // A test may close the site and open it again, so the pane and page pointers are taken anew
    // after each opening and must not be kept across a Close.
    void Open()
    {
        fixture.Open(kSiteId);
        pane = fixture.pane;
        page = fixture.page;
    }
    bool Idle() { return fixture.Idle(); }
    void Select(const QStringList& names) { fixture.Select(names); }
    int Row(int reader) const { return page->RowOfKey(readers[size_t(reader)]); }
    // A choice made in a rights cell as the grid makes it: the value, then the end of the edit.
    void Choose(int reader, int column, int option)
    {
        // The option is a position in the cell's choices, not a schedule ID. If the commit is
        // refused the assertion leaves this helper, and the end of the edit is not signalled.
        ASSERT_TRUE(page->Grid().Cells().CommitOption(Row(reader), column, option));
        emit page->ListView()->GridEndEdit(Row(reader), column);
    }
    uint32_t Data(int reader, int column) const { return page->Grid().GetItemData(Row(reader), column); }
    // OnSave only starts the work and returns while the worker is still busy. The wait makes it
    // possible to read the database and the page's state right after this call.
    void Save()
    {
        page->OnSave();
        ASSERT_TRUE(Idle());
    }
    // How many lines of the site's report pane show this text (after their time stamps).
    int Lines(const QString& text) const
    {
        // The separator is part of the comparison, so a longer line that merely ends in the same
        // words is not counted.
        const CReportLog& log = fixture.site->ReportPane()->Log();
        int count = 0;
        for (int i = 0; i < log.LineCount(); ++i)
            count += log.Line(i).endsWith(QStringLiteral(" : ") + text) ? 1 : 0;
        return count;
    }
    bool HasLine(const QString& text) const { return Lines(text) > 0; }

    static constexpr int kOffice = 2;   // the first week schedule after the built-in ones
    static constexpr int kSummer = 1;
    // A position in the list of choices, while kOffice is the schedule's ID. Both are 2 here, but
    // they answer different questions: Choose takes this one, and the database and Data give the
    // ID.
    static constexpr int kWeekChoiceOffice = 2;   // choices: the two built-in weeks, then Office

    // Members are built in this order and destroyed in reverse, so the environment is there before
    // the simulated controller and the site fixture and outlives them both.
    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    access_test::SimulatedController device{access_test::Link::Tcp, true};
    std::vector<int> readers;
    RecordSiteFixture<CAcDockEmployeesPane, CAcDockEmployeesProp> fixture;
    CAcDockEmployeesPane* pane = nullptr;
    CAcDockEmployeesProp* page = nullptr;
};

// The group pane's paged tool bar: Filter, a separator, Refresh, a separator, Stop and the page
// steps without one between them; the page box is control 10, which Go reads. The page holds
// Save alone.
TEST_F(GroupSiteTest, TheToolBarsHoldTheirControlsInOrder)
{
    Open();
    // The cast is to a reference, so a bar of another kind throws and fails the test at once.
    auto& bar = dynamic_cast<CExPaneToolBar&>(pane->Bar());
    constexpr unsigned kSeparator = 0;
    const std::vector<unsigned> expected = {23, kSeparator, 1, kSeparator, 4, 15, 16, 17, 18, kSeparator, 19, 20,
                                            kSeparator, 21};
    std::vector<unsigned> found;
    // A place in the bar without a control is a separator and is noted as 0, which makes the
    // separators' positions part of the comparison.
    for (int i = 0; i < bar.CtrlCount(); ++i)
        found.push_back(bar.GetCtrl(i) ? ControlId(bar.GetCtrl(i)) : kSeparator);
    EXPECT_EQ(found, expected);
    std::vector<unsigned> pageButtons;
    // Unlike above, empty places are skipped here: only the page's buttons are compared, not its
    // separators.
    for (QWidget* control : page->ToolBar().Controls())
        if (control)
            pageButtons.push_back(ControlId(control));
    EXPECT_EQ(pageButtons, std::vector<unsigned>{CDockPropPane::kCmdSave});
}

TEST_F(GroupSiteTest, RightsSaveWritesOnlyTheChangedRowsThroughTheScratchRights)
{
    struct Case {
        const char* what;
        std::function<void(GroupSiteTest&)> edit;
        QStringList rights;   // of group 7 after the save
    };
    // The last field of each right is its mark after the save: 4 for a right that was added, 3 for
    // one whose schedule changed, 2 for one waiting for removal and 0 for an untouched row. In the
    // first case reader 2 gets "2:2:0:4" while readers 0 and 1 keep their 0.
    const Case cases[] = {
        {"a right granted, with the week shown in its row",
         [](GroupSiteTest& t) {
             t.Choose(2, kRight, 1);
             t.Choose(2, kWeek, kWeekChoiceOffice);
         },
         {"0:0:0:0", "1:2:0:0", "2:2:0:4"}},
        {"only the week of an existing right",
         [](GroupSiteTest& t) { t.Choose(0, kWeek, kWeekChoiceOffice); },
         {"0:2:0:3", "1:2:0:0"}},
        {"a right taken away waits for its removal",
         [](GroupSiteTest& t) { t.Choose(1, kRight, 0); },
         {"0:0:0:0", "1:2:0:2"}},
        {"a right whose reader is not in the grid survives",
         [](GroupSiteTest& t) {
             // The reader and its right are added after the page has loaded the group, so the grid
             // has no row for them. A save that rewrote the group's rights from the grid alone
             // would lose this right; the "x:0:0:0" expected below shows that it stays.
             ExecSystem(QStringLiteral("INSERT INTO Reader (ReaderID, DoorID, Ordinal, ReaderName) "
                                       "SELECT 900, DoorID, 7, 'Late reader' FROM Door LIMIT 1"));
             ExecSystem(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID, ModifyFlag) "
                                       "VALUES (7, 900, 0, 0, 0)"));
             t.Choose(3, kRight, 1);
         },
         {"0:0:0:0", "1:2:0:0", "3:0:0:4", "x:0:0:0"}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same two rights, because the case before has saved its own.
        // This happens before the site is opened, so that its grid is built without the extra
        // reader.
        ExecSystem(QStringLiteral("DELETE FROM EmployeesReader"));
        ExecSystem(QStringLiteral("DELETE FROM Reader WHERE ReaderID = 900"));
        AddRight(7, 0, 0);
        AddRight(7, 1, kOffice);
        Open();
        Select({"Seven"});
        ASSERT_TRUE(page->Loaded()) << c.what;
        c.edit(*this);
        ASSERT_EQ(page->IsModified(), 1) << c.what;
        Save();
        EXPECT_EQ(Rights(7), c.rights) << c.what;
        EXPECT_EQ(page->IsModified(), 0) << c.what;
        EXPECT_TRUE(page->ChangedRows().Empty()) << c.what;
        fixture.Close();
    }

    // The right taken away above reloads as no right, its schedule kept but locked.
    Open();
    Select({"Seven"});
    EXPECT_EQ(Data(1, kRight), kGranted);
    // Sets the removal mark behind the page's back. The way through Staff makes the page load
    // group 7 again and so meet the new mark.
    ExecSystem(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 2 WHERE ReaderID = ?"), {readers[1]});
    Select({"Staff"});
    Select({"Seven"});
    EXPECT_EQ(Data(1, kRight), kNoRight);
    EXPECT_EQ(Data(1, kWeek), uint32_t(kOffice));
    EXPECT_FALSE(page->Grid().IsItemEnable(Row(1), kWeek));

    // No and back within one edit: the row is not changed and nothing is there to save.
    Choose(0, kRight, 0);
    // The row is compared with its loaded state after each edit, so the second choice takes the
    // row out of the changed ones again and the page is no longer modified.
    Choose(0, kRight, 1);
    EXPECT_TRUE(page->ChangedRows().Empty());
    EXPECT_EQ(page->IsModified(), 0);
}

TEST_F(GroupSiteTest, AStopAskedDuringASaveDoesNotEndIt)
{
    Open();
    Select({"Seven"});
    // The name and a right are changed together, so a save that ended halfway would show in one of
    // the two checks below.
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("Night"));
    Choose(2, kRight, 1);
    page->OnSave();
    // The worker waits for its first report line, which this thread shows only after the stop.
    ASSERT_TRUE(pane->Slot().busy());
    // Set before this thread handles any further events, so the stop is already there when the
    // worker gets past its first report line.
    pane->SetStop(1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT EmployeesName FROM Employees WHERE EmployeesID = 7")),
              QStringList{"Night"});
    EXPECT_EQ(Rights(7), (QStringList{"0:0:0:0", "1:2:0:0", "2:0:0:4"}));
    EXPECT_EQ(page->IsModified(), 0);
    // This text is the line that closes a stopped walk. It must be missing, because the save went
    // through to its end.
    EXPECT_FALSE(HasLine(LangText(1, 2, 50)));
}

// The save is one write of the group (its name and its rights from the scratch rows, in one
// transaction) and takes no stop: the Stop question, asked with the page's Save under way, finds
// it ended, and OK stops nothing.
TEST_F(GroupSiteTest, TheStopQuestionFindsASaveEndedAndItsOkStopsNothing)
{
    Open();
    Select({"Seven"});
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("Night"));
    Choose(2, kRight, 1);
    QWidget* save = frame_input::SaveButton(*page);
    ASSERT_TRUE(save != nullptr && save->isEnabled());
    // The save is started by a real click on the page's button, so its enabled state and its
    // connection are tested along with it.
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(pane->Slot().busy()) << "the save waits for its first line";
    // Puts the name and the rights into one text, such as "Night/0:0:0:0,1:2:0:0,2:0:0:4", so that
    // one comparison covers both parts of the save.
    const auto saved = [this] {
        return SystemColumn(QStringLiteral("SELECT EmployeesName FROM Employees WHERE EmployeesID = 7")).value(0) + u'/'
               + Rights(7).join(u',');
    };
    // Presses Stop through the pane's bar and answers the question with button 0, which is OK. The
    // state of the save is taken while the question is still open.
    const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
        pane->Worker(), 0, saved, [&] { EXPECT_TRUE(frame_input::ClickButton(pane->Bar(), pane->StopCommand())); });
    ASSERT_TRUE(Idle());
    EXPECT_EQ(seen.text, LangText(1, 2, 51));
    EXPECT_TRUE(seen.ended) << "the save waited under the question";
    EXPECT_EQ(seen.atGate, QStringLiteral("Night/0:0:0:0,1:2:0:0,2:0:0:4"));
    // The state after OK is the same as the one seen under the question, so OK neither undid nor
    // added anything.
    EXPECT_EQ(saved(), seen.atGate);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_FALSE(HasLine(LangText(1, 2, 50)));
}

TEST_F(GroupSiteTest, NewGroupAndRefusedNames)
{
    Open();
    ASSERT_TRUE(pane->AddRecord());
    ASSERT_TRUE(page->Loaded());
    EXPECT_EQ(page->IsModified(), 1) << "a new group counts as modified";
    Save();
    const QString defaultName = LangText(1, kPaneSection, 2);
    // The new group is expected under ID 2, although groups 7 and 8 already exist.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT EmployeesID FROM Employees WHERE EmployeesName = ?"), {defaultName}),
              QStringList{"2"});
    EXPECT_TRUE(Rights(2).isEmpty());
    EXPECT_NE(fixture.Item(defaultName), nullptr);

    // Both names differ from a stored one in case only: "STAFF" from group 8, and the built-in
    // group's name in capitals. A name is therefore refused whatever its case.
    for (const QString& taken : {QStringLiteral("STAFF"), LangText(1, kPaneSection, 3).toUpper()}) {
        Select({"Seven"});
        commtest::TypeInRow(page->PropList(), page->NameRow(), taken);
        {
            // The block limits this answer to the box of the refused save. The one raised when the
            // page is left needs an answer of its own.
            commtest::BoxAnswer box(0);
            Save();
            EXPECT_EQ(box.Text(), HarbixGetErrorMessage(kRefusedRecord, InvalidField::DuplicateName)) << taken.toStdString();
        }
        EXPECT_EQ(page->IsModified(), 1) << "the refused save leaves the page modified";
        EXPECT_EQ(SystemColumn(QStringLiteral("SELECT EmployeesName FROM Employees WHERE EmployeesID = 7")),
                  QStringList{"Seven"});
        // The page is still modified, so moving to another group asks about the changes. Button 1
        // drops them, and the next round starts again from the stored name "Seven".
        commtest::BoxAnswer no(1);
        Select({"Staff"});
    }
}

TEST_F(GroupSiteTest, ASecondNewGroupUnderTheSameNameIsRefused)
{
    Open();
    ASSERT_TRUE(pane->AddRecord());
    ASSERT_TRUE(page->Loaded());
    // The default name was not typed by anyone, yet it has to count as changed so that the save
    // checks and writes it. The second group below depends on this to be refused.
    EXPECT_TRUE(page->NameRow()->IsModified()) << "a new group's name counts as typed";
    Save();
    ASSERT_TRUE(pane->AddRecord());
    EXPECT_TRUE(page->NameRow()->IsModified());
    {
        // The first new group already has the default name, so saving the second one unchanged
        // must run into it.
        commtest::BoxAnswer box(0);
        Save();
        EXPECT_EQ(box.Text(), HarbixGetErrorMessage(kRefusedRecord, InvalidField::DuplicateName));
    }
    // Only the first group is stored under the name; the refused one has left no row behind.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT EmployeesID FROM Employees WHERE EmployeesName = ?"),
                           {LangText(1, kPaneSection, 2)}),
              QStringList{"2"});
}

TEST_F(GroupSiteTest, BuiltInGroupsAreReadOnlyAndTheCopiesStopAtTheEnds)
{
    Open();
    // This text is the name of a built-in group, which is how the test finds it in the tree.
    Select({LangText(1, kPaneSection, 3)});
    ASSERT_TRUE(page->Loaded());
    EXPECT_TRUE(pane->BuiltInSelected());
    EXPECT_FALSE(page->NameRow()->IsEnabled());
    for (int reader = 0; reader < 4; ++reader)
        EXPECT_FALSE(page->Grid().IsItemEnable(Row(reader), kRight)) << reader;
    EXPECT_FALSE(page->IsButtonEnabled(CDockPropPane::kCmdSave));
    // The point is the middle of the first cell, where an editable group would have its menu. For
    // a built-in group no menu is made at all.
    EXPECT_EQ(page->CreateGridMenu(page->ListView()->visualRect(page->ListView()->model()->index(0, 0)).center()), nullptr);
    EXPECT_FALSE(pane->DeleteEnabled());

    Select({"Seven"});
    const int last = page->RowCount() - 1;
    // The first row has no previous row and the last has no next one, so one direction is off at
    // each end. Copying the schedules to all rows needs a right in the source row: reader 2 has
    // none, reader 1 has one.
    const struct {
        int menuRow;
        unsigned command;
        bool enabled;
    } cases[] = {{0, kCmdCopyToPrevious, false}, {0, kCmdCopyToNext, true}, {last, kCmdCopyToNext, false},
                 {last, kCmdCopyToPrevious, true}, {Row(2), CAcDockEmployeesProp::kCmdCopyToAllAccess, false},
                 {Row(1), CAcDockEmployeesProp::kCmdCopyToAllAccess, true}};
    for (const auto& c : cases) {
        // GridCommandEnabled and OnCmdMsg both work on the menu row, so it has to be set before
        // either is called.
        page->SetMenuRow(c.menuRow);
        EXPECT_EQ(page->GridCommandEnabled(c.command), c.enabled) << c.command << " at row " << c.menuRow;
    }

    // Reader 1's schedules go to the other rows that have a right: reader 0 only.
    page->SetMenuRow(Row(1));
    page->OnCmdMsg(CAcDockEmployeesProp::kCmdCopyToAllAccess);
    EXPECT_EQ(Data(0, kWeek), uint32_t(kOffice));
    EXPECT_EQ(Data(2, kRight), kNoRight);
    EXPECT_EQ(Data(2, kWeek), 0u);
    // Only reader 0 has changed. The source row and the rows without a right are not counted.
    EXPECT_EQ(page->ChangedRows().Size(), 1u);

    const QImage picture = SaveAndGrabPicture(*fixture.site, "access-group-page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, *page->ListView()));
    // The band is given in the page's own coordinates while the picture is of the whole site, so
    // it is moved by the page's place in the site.
    const QRect band = page->Geometry().bands.front().translated(page->mapTo(fixture.site.get(), QPoint(0, 0)));
    // More than a third of the band must have the title colour, which leaves room for text and
    // buttons. In a band of 300 by 18 pixels that is more than 1800 of 5400.
    EXPECT_GT(CountPixels(picture, band, UiPaneTitleColor(0)), band.width() * band.height() / 3);
}

TEST_F(GroupSiteTest, PasteMarksWhatTheSourceLacksAndTheDownloadRemovesIt)
{
    // Reader 3 is the one right that Staff has and Seven lacks, so the paste has something to mark
    // for removal.
    AddRight(8, 3, 0);
    // An employee of group 8 with a card gives the later download something to send. Without them
    // the controller's card list could not be checked.
    ExecSystem(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, EmployeesID, ModifyFlag) VALUES (5, 'Eve', 8, 3)"));
    ExecSystem(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (4711, 0, 5, 0)"));
    Open();
    EXPECT_FALSE(pane->PasteEnabled()) << "nothing copied yet";
    Select({"Seven"});
    pane->OnCmdMsg(CAcDockEmployeesPane::kCmdCopyRights);
    EXPECT_EQ(pane->CopiedGroup(), 7);

    // The copied group is selected together with its target, to show that a paste passes over its
    // own source.
    Select({"Seven", "Staff"});
    EXPECT_FALSE(page->Loaded()) << "two groups: the page is hidden";
    pane->OnCmdMsg(CAcDockEmployeesPane::kCmdPasteRights);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(HasLine(FormatText(LangText(1, kPaneSection, 66), {QStringLiteral("Seven")})));
    EXPECT_EQ(Rights(7), (QStringList{"0:0:0:0", "1:2:0:0"})) << "the copied group itself is not rewritten";
    // Seven's rights for readers 0 and 1 arrive as added, with mark 4. Reader 3 is not deleted but
    // gets mark 2, because the row is needed until the download has taken the right from the
    // controller.
    EXPECT_EQ(Rights(8), (QStringList{"0:0:0:4", "1:2:0:4", "3:0:0:2"}));

    // Onto one group: the page shows the pasted rights.
    ExecSystem(QStringLiteral("DELETE FROM EmployeesReader WHERE EmployeesID = 8 AND ReaderID <> ?"), {readers[3]});
    // Staff now has only reader 3's row with its removal mark, so the grid shows no right at all
    // until the second paste.
    Select({"Staff"});
    EXPECT_EQ(Data(0, kRight), kNoRight);
    pane->OnCmdMsg(CAcDockEmployeesPane::kCmdPasteRights);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Data(0, kRight), kGranted);
    EXPECT_EQ(Data(1, kWeek), uint32_t(kOffice));
    EXPECT_EQ(Data(3, kRight), kNoRight) << "pending removal shows as no right";

    StartSmartDownload(*pane);
    ASSERT_TRUE(Idle());
    // The download settles the marks: the added rights go from 4 to 0 and the row with mark 2 is
    // gone.
    EXPECT_EQ(Rights(8), (QStringList{"0:0:0:0", "1:2:0:0"})) << "the removal went to the controller";
    ASSERT_EQ(device.State().cards.size(), 1u);
    EXPECT_EQ(device.State().cards.begin()->second.card, 4711u);
}

TEST_F(GroupSiteTest, APasteOntoOneGroupShowsThePastedRightsBeforeItsClosingLine)
{
    Open();
    Select({"Seven"});
    pane->OnCmdMsg(CAcDockEmployeesPane::kCmdCopyRights);
    Select({"Staff"});
    // The right must be missing before the paste, or the samples taken below would prove nothing.
    ASSERT_EQ(Data(0, kRight), kNoRight);
    // Whether the page showed the pasted right as each line reached the report pane.
    CDockReportPane* report = fixture.site->ReportPane();
    std::vector<bool> shown;
    // The report pane asks its clock for the time of each new line, so the clock serves as a hook:
    // every call notes whether the grid shows the pasted right at that moment.
    report->SetClock([&] {
        shown.push_back(Data(0, kRight) == kGranted);
        return QDateTime::currentDateTime();
    });
    pane->OnCmdMsg(CAcDockEmployeesPane::kCmdPasteRights);
    ASSERT_TRUE(Idle());
    // The first clock refers to local variables of this test, so it is replaced before they go out
    // of scope.
    report->SetClock([] { return QDateTime::currentDateTime(); });
    ASSERT_TRUE(report->Log().Line(0).endsWith(QStringLiteral(" : ") + LangText(1, kPaneSection, 68)))
        << "the closing line is the last";
    ASSERT_FALSE(shown.empty());
    // The last sample belongs to the closing line. Earlier samples may be false, since those lines
    // can come before the page is loaded again.
    EXPECT_TRUE(shown.back()) << "the page reloads before the closing line";
    EXPECT_EQ(Data(0, kRight), kGranted);
}

// The pane's walks, started and stopped through its own buttons and menu, the question answered in
// its message box: while it is up nothing the walk does moves (groups pasted, lists read, report
// lines); Cancel lets it end, OK stops it before its next group or list. The paste goes onto many
// groups; the grid's lists are read on a Refresh after a first read that failed at the weeks.
TEST_F(GroupSiteTest, EachWalkIsHeldWhileItsStopQuestionIsUpThenGoesOnOrStops)
{
    // Enough groups that the paste is still running when Stop is pressed. The query numbers them
    // from 100 up to 249, since it goes on only while i + 1 is below 250.
    constexpr int kTeams = 150;
    ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                              "INSERT INTO Employees (EmployeesID, EmployeesName) SELECT i, 'Team ' || i FROM n"),
               {100 + kTeams});
    // Each pasted group gets two rows, one for each of Seven's rights, so the groups are counted
    // and not the rows. IDs from 100 up leave out groups 7 and 8.
    const auto pasted = [] {
        return SystemColumn(QStringLiteral("SELECT COUNT(DISTINCT EmployeesID) FROM EmployeesReader WHERE EmployeesID >= 100"))
            .value(0)
            .toInt();
    };
    const auto lineCount = [this] { return fixture.site->ReportPane()->Log().LineCount(); };
    const QString loadingWeeks = LangText(1, kPaneSection, 26);
    const QString loadingHolidays = LangText(1, kPaneSection, 29);
    // One walk to be tested. The text from moved begins with the number that finished and stopped
    // read back out of atGate, so its first word must stay a plain number.
    struct Case {
        const char* name;
        // Starts the walk and calls pressStop while it runs.
        std::function<void(const std::function<void()>& pressStop)> run;
        std::function<QString()> moved;
        std::function<void(const QString& atGate)> finished, stopped;
    };
    const Case cases[] = {
        {"Paste Rights",
         [&](const std::function<void()>& pressStop) {
             // The walk runs once for Cancel and once for OK, so the teams' rights from the run
             // before are removed first. Otherwise the wait for more than 10 groups would be over
             // at once.
             ExecSystem(QStringLiteral("DELETE FROM EmployeesReader WHERE EmployeesID >= 100"));
             Open();
             ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), fixture.Item("Seven"),
                                                         CAcDockEmployeesPane::kCmdCopyRights));
             ASSERT_EQ(pane->CopiedGroup(), 7);
             // The copy comes first, because the filter takes Seven out of the tree. With the
             // filter set, Select All takes exactly the 150 teams.
             ASSERT_TRUE(pane->TakeFilter(QStringLiteral("Team"), 1));
             ASSERT_TRUE(Idle());
             ASSERT_EQ(pane->Root()->childCount(), kTeams);
             ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), CListPaneShell::kCmdSelectAll));
             ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0),
                                                         CAcDockEmployeesPane::kCmdPasteRights));
             // Stop is pressed only after more than 10 groups are done, so the walk is certainly
             // under way.
             ASSERT_TRUE(commtest::WaitUntil([&] { return pasted() > 10; }));
             pressStop();
         },
         [&] { return QStringLiteral("%1 pasted / %2 lines").arg(pasted()).arg(lineCount()); },
         [&](const QString&) { EXPECT_EQ(pasted(), kTeams); },
         [&](const QString& atGate) {
             // From a text such as "12 pasted / 3 lines" the first word gives 12, and the count
             // after OK must still be that number.
             EXPECT_EQ(pasted(), atGate.section(u' ', 0, 0).toInt()) << "groups pasted after OK";
             EXPECT_LT(pasted(), kTeams);
         }},
        {"the grid's lists on Refresh",
         [&](const std::function<void()>& pressStop) {
             // With its table renamed, the first read fails at the weeks. The table is put back
             // before Refresh, so the second read can get past that step.
             ExecSystem(QStringLiteral("ALTER TABLE WeekSchedule RENAME TO WeekScheduleAway"));
             Open();
             ExecSystem(QStringLiteral("ALTER TABLE WeekScheduleAway RENAME TO WeekSchedule"));
             ASSERT_EQ(pane->LoadedLists(), CAcDockEmployeesPane::kReadersLoaded | CAcDockEmployeesPane::kLayoutBuilt);
             // Stop once the weeks are being read again: the line is shown while the worker waits
             // for it, and the click posted then comes before the worker's next call to this thread.
             const int before = Lines(loadingWeeks);
             bool pressed = false;
             // The context of the connection and of the timers. When it goes out of scope at the
             // end of this function both end with it, so no late call can reach the local
             // variables they refer to.
             QObject watch;
             QObject::connect(fixture.site->ReportPane()->TextControl()->document(), &QTextDocument::contentsChanged,
                              &watch, [&] {
                                  // The document signals while the line is still being added. The
                                  // check is put off to the event loop, because pressStop opens a
                                  // message box and must not do that from inside the change.
                                  QTimer::singleShot(0, &watch, [&] {
                                      if (!pressed && Lines(loadingWeeks) > before) {
                                          // Set before the press, not after: the message box runs
                                          // events of its own, and a further timer firing then
                                          // would press Stop a second time.
                                          pressed = true;
                                          pressStop();
                                      }
                                  });
                              });
             ASSERT_TRUE(frame_input::ClickButton(pane->Bar(), CListPaneShell::kCmdRefresh));
             ASSERT_TRUE(commtest::WaitUntil([&] { return pressed; }));
         },
         [&] { return QStringLiteral("%1 lists / %2 lines").arg(pane->LoadedLists()).arg(lineCount()); },
         [&](const QString&) {
             // The value LoadedLists has once the whole read is through, compared with just the
             // readers and the layout before the Refresh.
             EXPECT_EQ(pane->LoadedLists(), 0x1B);
             EXPECT_GE(pane->Root()->childCount(), kTeams);
         },
         [&](const QString& atGate) {
             // The holidays come after the weeks, so their flag must still be missing while the
             // question is open. After OK neither their line nor any group may appear.
             EXPECT_EQ(atGate.section(u' ', 0, 0).toInt() & CAcDockEmployeesPane::kHolidaysLoaded, 0)
                 << "the holidays were read under the question";
             EXPECT_FALSE(HasLine(loadingHolidays)) << "a list read after OK";
             EXPECT_EQ(pane->Root()->childCount(), 0) << "groups listed after OK";
         }},
    };
    // Each walk runs twice, first with button 2, Cancel, and then with button 0, OK. Each run
    // opens the site itself and is closed at the end of the loop.
    for (const Case& c : cases)
        for (const int button : {2, 0}) {
            SCOPED_TRACE(std::string(c.name) + (button == 0 ? ", OK" : ", Cancel"));
            commtest::HeldStop<QString> seen;
            // A failed assertion inside a lambda leaves only that lambda. This flag tells the test
            // that run really got as far as pressing Stop, so that seen is not judged while it is
            // still empty.
            bool pressed = false;
            c.run([&] {
                pressed = true;
                ASSERT_TRUE(pane->Slot().busy());
                seen = commtest::AnswerStopWhenHeld<QString>(
                    pane->Worker(), button, c.moved,
                    [&] { EXPECT_TRUE(frame_input::ClickButton(pane->Bar(), pane->StopCommand())); });
            });
            ASSERT_TRUE(pressed);
            ASSERT_TRUE(Idle());
            EXPECT_EQ(seen.text, LangText(1, 2, 51));
            EXPECT_TRUE(seen.held) << "the walk went on while the question was open";
            EXPECT_FALSE(seen.ended) << "the walk ended under the question";
            // The counts are taken when the worker is held and again just before the answer; equal
            // texts mean that nothing was written or reported in between.
            EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "moved while the question was open";
            // ReportLines runs from the oldest line to the newest, the other way round from the
            // log's own numbering, so its last entry is the line that closed the walk.
            const bool stoppedLast =
                fixture.ReportLines().last().endsWith(QStringLiteral(" : ") + LangText(1, 2, 50));
            if (button == 2) {
                c.finished(seen.atGate);
                EXPECT_FALSE(stoppedLast);
            } else {
                c.stopped(seen.atGate);
                EXPECT_TRUE(stoppedLast);
            }
            fixture.Close();
        }
}

TEST_F(GroupSiteTest, AFailedListIsReadAgainOnlyFromTheStepThatFailed)
{
    // Renaming the table makes the week query fail without touching its rows, so that renaming it
    // back is enough to repair the read.
    ExecSystem(QStringLiteral("ALTER TABLE WeekSchedule RENAME TO WeekScheduleAway"));
    Open();
    // The steps before the failure keep their flags. Refresh goes by them to decide where to start
    // again.
    EXPECT_EQ(pane->LoadedLists(), CAcDockEmployeesPane::kReadersLoaded | CAcDockEmployeesPane::kLayoutBuilt);
    EXPECT_EQ(pane->Root()->childCount(), 0) << "the groups are not listed after a failed step";
    EXPECT_TRUE(HasLine(LangText(1, kPaneSection, 28)));

    ExecSystem(QStringLiteral("ALTER TABLE WeekScheduleAway RENAME TO WeekSchedule"));
    pane->Refresh();
    ASSERT_TRUE(Idle());
    // The counts cover both reads. The readers' line appears once, from the first read; the weeks'
    // line twice, for the failed try and the repeat; the last one once, because only the second
    // read came that far.
    EXPECT_EQ(Lines(LangText(1, kPaneSection, 22)), 1) << "the readers are not read again";
    EXPECT_EQ(Lines(LangText(1, kPaneSection, 26)), 2);
    EXPECT_EQ(Lines(LangText(1, kPaneSection, 30)), 1);
    EXPECT_EQ(pane->LoadedLists(), 0x1B);
    EXPECT_EQ(page->RowCount(), 4);
    // Seven and Staff are listed along with the built-in groups, so the tree is filled only after
    // the repaired read.
    EXPECT_GE(pane->Root()->childCount(), 4);
}

} // namespace
