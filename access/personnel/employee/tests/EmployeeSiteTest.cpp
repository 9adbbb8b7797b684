// The employee site on a fresh system database, driven as the operator drives it: which commands
// the selection offers, the Delete, Left and Return walks, the filter dialog, the import dialog
// and an import of a workbook. Renders build/test-output/employee-pane.png and import-dialog.png.
// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "access/personnel/employee/EmployeeFilterDialog.h"
#include "access/personnel/employee/EmployeeImportDialog.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/personnel/employee/EmployeeTexts.h"
#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/CutTexts.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/support/XlsTestWriter.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include "access/personnel/card/CardNumber.h"
#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "core/XlsWriter.h"
#include "core/db/DataBase.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/propgrid/PropList.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace employee_pane;
using FilterRow = employee_filter::Row;

// Picks a choice row's option by its text, as the operator does with the drop-down.
void Choose(CPropList& grid, CProperty* row, const QString& text)
{
    grid.SetCurSel(row);
    ASSERT_TRUE(grid.EditItem(row, nullptr));
    // Rotates the list until the editor shows the wanted text. The bound allows one step more than
    // there are options, so a text that is not offered ends in the assertion below instead of
    // turning forever.
    for (int i = 0; i <= row->GetOptionCount() && row->GetEditor()->GetText() != text; ++i)
        row->OnRotateListValue(false);
    ASSERT_EQ(row->GetEditor()->GetText(), text);
    // The edit has to be ended with true for the choice to reach the row. An assertion that fails
    // above returns from this helper alone, with the edit still open and the calling test going
    // on.
    grid.EndEditItem(true);
}

// QIcon has no comparison of its own, so both icons are drawn at 16 x 16 and compared pixel by
// pixel.
bool SameImage(const QIcon& a, const QIcon& b)
{
    return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

// Tests first store their rows with SQL, then call Open to build the site over them, send commands
// to the pane, wait with Idle for the work this starts, and read the outcome from the list, the
// database and the report. Rows stored after Open would show only after another listing.
class EmployeeSiteTest : public ::testing::Test {
protected:
    // The installed pointer refers to a member of this fixture, so TearDown has to take it out
    // again before the member is destroyed.
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override
    {
        // The site is closed first, while the profile it was opened with is still installed. Close
        // must bear a second call: the test of the stopped walks closes the fixture itself at the
        // end of each round, and TearDown then comes here again.
        fixture.Close();
        // The card format belongs to the whole program, not to this fixture. Two tests set it to
        // 1, and without the reset the tests after them would read card numbers in that format.
        GetVersionControl()->m_nCardFormat = 0;
        SetUiProfile(nullptr);
    }

    void Exec(const QString& sql, const QVariantList& params = {}) { ExecSystem(sql, params); }
    QStringList Column(const QString& sql, const QVariantList& params = {}) { return SystemColumn(sql, params); }
    // Gives the stored ModifyFlag as text. When no row has this name, value(0) yields an empty
    // string, so a missing employee fails the comparison rather than crashing the test. Names must
    // be unique within a test, as only the first match is returned.
    QString Mark(const QString& name)
    {
        return Column(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeName = ?"), {name}).value(0);
    }
    // The mark decides how the employee is listed: in these tests 0 shows as present, 2 and 4 as
    // left. Delete takes a record with mark 4 but refuses one with mark 2. The code stays empty.
    void Store(int id, const QString& name, int mark, const QString& photo = {})
    {
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag, Photo) VALUES (?, ?, '', ?, ?)"),
             {id, name, mark, photo});
    }

    // The fixture owns the site; site, pane and page are plain pointers into what it opened. They
    // go stale when the fixture closes, so a test that closes and opens again must come through
    // here each time.
    void Open()
    {
        fixture.Open(15);
        site = fixture.site.get();
        pane = fixture.pane;
        page = fixture.page;
    }
    bool Idle() { return fixture.Idle(); }
    // Lists present and left employees alike (the filter's state row set to all).
    void ShowAll()
    {
        CEmployeeFilter all;
        all.State = employee_filter::kAllStates;
        // The mask names the filter rows that changed. With a mask of 0 TakeFilter returns false
        // and lists nothing, so the state row's bit is needed even though the filter already holds
        // the new state. Idle then waits for the new listing.
        ASSERT_TRUE(pane->TakeFilter(all, 1u << employee_filter::StateRow));
        ASSERT_TRUE(Idle());
    }
    void Select(const QStringList& names) { fixture.Select(names); }
    // Puts the command through the pane's own update handler and returns the state that handler
    // set, so the tests see what a button or menu item would show without needing either.
    bool Enabled(unsigned command)
    {
        CCmdUI ui(command);
        pane->OnUpdateCmdMsg(ui);
        return ui.Enabled() != 0;
    }
    // Import settings of sheet "Staff" with these columns (0: not imported), no gender, no birthday.
    // Clicks OK in the next import dialog.
    static testsupport::ModalAnswer OkToImportSettings()
    {
        // The caller has to keep the returned object in a variable until the dialog has been
        // answered; Seen then tells how often it was used. The cast relies on the window filter,
        // which lets only import dialogs through.
        return testsupport::ModalAnswer("the import settings", testsupport::IsWindowOf<CAcDlgEmpImport>,
                                        [](QWidget* window) {
                                            QTest::mouseClick(static_cast<CAcDlgEmpImport*>(window)->OkButton(),
                                                              Qt::LeftButton);
                                            return true;
                                        });
    }
    // Column numbers count from 1 and are narrowed to quint8, so they must stay within 0 to 255.
    // StaffSheet(1, 2, 0, 3) reads the name from the first column, the code from the second and
    // the card from the third, and skips the department. Fields not set here, such as StartLine,
    // keep their defaults.
    static CEmpImportParam StaffSheet(int name, int code, int department, int card)
    {
        CEmpImportParam param;
        param.SheetName = QStringLiteral("Staff");
        param.EName = quint8(name);
        param.Code = quint8(code);
        param.Department = quint8(department);
        param.Card = quint8(card);
        param.Sex = 0;
        param.Birthday = 0;
        return param;
    }
    QStringList ReportLines() const
    {
        const CReportLog& log = site->ReportPane()->Log();
        QStringList lines;
        for (int i = 0; i < log.LineCount(); ++i)
            lines << log.Line(i);
        return lines;
    }

    // Members are destroyed in reverse order of declaration, so the program environment outlives
    // the profile and the fixture with its site. Keep it first.
    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    RecordSiteFixture<CAcDockEmployeePane, CAcDockEmployeeProp> fixture;
    CAcSite* site = nullptr;
    CAcDockEmployeePane* pane = nullptr;
    CAcDockEmployeeProp* page = nullptr;
};

} // namespace

TEST_F(EmployeeSiteTest, TheSelectionDecidesDeleteLeftAndReturn)
{
    Store(1, QStringLiteral("Ann"), 0);
    Store(2, QStringLiteral("Bob"), 4);
    Store(3, QStringLiteral("Cid"), 2);
    Open();
    ShowAll();
    ASSERT_EQ(fixture.Names(), (QStringList{"Ann", "Bob", "Cid"}));
    // Guards the icon checks below: if both images were the same, a row with the wrong icon would
    // still pass them.
    ASSERT_FALSE(SameImage(PaneImage(kLeftImage), PaneImage(kPresentImage))) << "the strip holds both images";
    EXPECT_TRUE(SameImage(fixture.Item("Ann")->icon(0), PaneImage(kPresentImage)));
    EXPECT_TRUE(SameImage(fixture.Item("Bob")->icon(0), PaneImage(kLeftImage)));

    struct Case {
        const char* label;
        QStringList selected;
        bool unsavedEdits;
        bool canDelete, canLeave, canReturn;
    };
    // Ann (mark 0) is present, Bob (4) and Cid (2) are left. A mixed selection opens all three
    // commands, because one fitting employee is enough: for Ann and Bob, Left is offered for Ann,
    // Delete and Return for Bob. With unsaved edits only Delete remains.
    const Case cases[] = {
        {"left and present", {"Ann", "Bob"}, false, true, true, true},
        {"only left", {"Bob", "Cid"}, false, true, false, true},
        {"only present", {"Ann"}, false, false, true, false},
        {"unsaved edits", {"Ann", "Bob"}, true, true, false, false},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        if (c.unsavedEdits)
            page->MarkAllModified();
        EXPECT_EQ(Enabled(Command::Delete), c.canDelete) << c.label;
        EXPECT_EQ(Enabled(Command::Left), c.canLeave) << c.label;
        EXPECT_EQ(Enabled(Command::Return), c.canReturn) << c.label;
        // Drops the edits marked for this case before the next one selects other employees, so
        // that they neither count there nor raise a question about saving.
        page->ClearModify();
    }

    // A new employee alone: Delete removes it here; it counts as unsaved edits.
    ASSERT_TRUE(pane->AddRecord());
    EXPECT_EQ(pane->Counts().present, 1);
    EXPECT_TRUE(Enabled(Command::Delete));
    EXPECT_FALSE(Enabled(Command::Left));
    EXPECT_FALSE(Enabled(Command::Return));
    // No Idle follows: the new employee was never stored, so the record is gone when the call
    // returns and the count is back at the three stored ones.
    pane->OnCmdMsg(Command::Delete);
    EXPECT_EQ(pane->RecordCount(), 3u);
    EXPECT_FALSE(pane->Slot().busy()) << "removed here, without the service";
}

TEST_F(EmployeeSiteTest, DeleteLeftAndReturnWalkTheSelectionAndShowTheOutcome)
{
    QDir(ProgramFolder()).mkpath(QStringLiteral("Photos"));
    const QString photo = QDir(ProgramFolder()).filePath(QStringLiteral("Photos/00000001.jpg"));
    QFile file(photo);
    // An empty file will do, since the test only asks later whether it still exists. It must lie
    // in the Photos folder under the name stored in the employee's Photo column, because Delete
    // finds it from there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // One Delete over these three meets each outcome: mark 4 is removed together with its photo,
    // while marks 2 and 0 are refused for different reasons and stay, each reason with its own
    // line in the report.
    Store(1, QStringLiteral("Removed"), 4, QStringLiteral("00000001.jpg"));
    Store(2, QStringLiteral("Waiting"), 2);
    Store(3, QStringLiteral("Present"), 0);
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (77, 0, 1, 1)"));
    Open();
    ShowAll();

    Select({"Removed", "Waiting", "Present"});
    {
        // The answer must exist before the command is sent. The question is modal, so OnCmdMsg
        // does not return until the box is closed, and nothing could answer it afterwards.
        commtest::BoxAnswer cancel(1);
        pane->OnCmdMsg(Command::Delete);
        EXPECT_EQ(cancel.Text(), employee_text::PaneText(CAcDockEmployeePane::kDeleteQuestion));
    }
    EXPECT_EQ(pane->RecordCount(), 3u) << "a No to the question deletes nothing";
    {
        commtest::BoxAnswer yes(0);
        pane->OnCmdMsg(Command::Delete);
        ASSERT_TRUE(Idle());
    }
    // The names come back in alphabetical order here and the query below sorts by EmployeeID,
    // hence the same two employees in two different orders.
    EXPECT_EQ(fixture.Names(), (QStringList{"Present", "Waiting"}));
    EXPECT_EQ(Column(QStringLiteral("SELECT EmployeeName FROM Employee ORDER BY EmployeeID")),
              (QStringList{"Waiting", "Present"}));
    // The card outlives its holder: its row stays and only the EmployeeID is cleared, which the
    // query helper gives as the text NULL.
    EXPECT_EQ(Column(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = 77")), QStringList{"NULL"});
    EXPECT_FALSE(QFile::exists(photo));
    const QString lines = ReportLines().join(u'\n');
    EXPECT_TRUE(lines.contains(HarbixGetErrorMessage(EmployeeError::NotRemoved))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(HarbixGetErrorMessage(EmployeeError::NotLeft))) << lines.toStdString();
    // The selection was one present and two left. Taking out the removed employee brings selected
    // from 3 to 2 and left from 2 to 1; the two refused ones stay selected and keep their state.
    const employee_pane::Selection after = pane->Counts();
    EXPECT_EQ(after.selected, 2);
    EXPECT_EQ(after.left, 1);
    EXPECT_EQ(after.present, 1);

    Select({"Present"});
    {
        commtest::BoxAnswer ok(0);
        pane->OnCmdMsg(Command::Left);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(ok.Text(), employee_text::PaneText(CAcDockEmployeePane::kLeaveQuestion));
    }
    EXPECT_EQ(Mark("Present"), "2");
    // This item is used again after the Return below, so the test relies on the walk changing the
    // row in place. If a walk listed the employees anew, the pointer would be stale.
    QTreeWidgetItem* present = fixture.Item("Present");
    ASSERT_NE(present, nullptr);
    EXPECT_TRUE(SameImage(present->icon(0), PaneImage(kLeftImage)));
    EXPECT_EQ(pane->RecordOf(present)->Left, 1);
    EXPECT_FALSE(Enabled(Command::Left));
    EXPECT_TRUE(Enabled(Command::Return)) << "the counts follow the walk";

    // No answer is prepared, as Return is expected to start without a question, unlike Delete and
    // Left.
    pane->OnCmdMsg(Command::Return);
    ASSERT_TRUE(Idle());
    // Return does not restore the earlier mark 0. The employee went from 0 to 2 by Left and from 2
    // to 3 by Return, and mark 3 counts as present again.
    EXPECT_EQ(Mark("Present"), "3");
    EXPECT_TRUE(SameImage(present->icon(0), PaneImage(kPresentImage)));
    EXPECT_EQ(pane->RecordOf(present)->Left, 0);
    EXPECT_TRUE(Enabled(Command::Left));
}

TEST_F(EmployeeSiteTest, EachQuestionOffersItsOwnAnswers)
{
    Store(1, QStringLiteral("Ann"), 0);
    Store(2, QStringLiteral("Bob"), 4);
    Open();
    ShowAll();
    // Captions are taken from the language table instead of being written out, so the comparison
    // holds whichever language is loaded. Both sets share the same Cancel text.
    const QStringList okCancel{LangText(1, 2, 1), LangText(1, 2, 2)};
    const QStringList yesNoCancel{LangText(1, 2, 5), LangText(1, 2, 6), LangText(1, 2, 2)};
    struct Case {
        const char* label;
        QStringList selected;
        bool unsavedEdits;
        std::function<void()> ask;
        QString text;
        QStringList buttons;
    };
    const Case cases[] = {
        {"delete", {"Bob"}, false, [this] { pane->OnCmdMsg(Command::Delete); },
         employee_text::PaneText(CAcDockEmployeePane::kDeleteQuestion), okCancel},
        {"employee left", {"Ann"}, false, [this] { pane->OnCmdMsg(Command::Left); },
         employee_text::PaneText(CAcDockEmployeePane::kLeaveQuestion), okCancel},
        {"unsaved edits before a refresh", {"Ann"}, true, [this] { pane->Refresh(); }, LangText(1, 2, 20), yesNoCancel},
    };
    for (const Case& c : cases) {
        Select(c.selected);
        // The edit is typed into the Job row of the page, so it is a real unsaved change and
        // Refresh has something to ask about. The other two cases must have none, because unsaved
        // edits would switch Left off.
        if (c.unsavedEdits)
            commtest::TypeInRow(page->PropList(), page->Row(employee_page::Prop::Job), QStringLiteral("Cook"));
        commtest::BoxAnswer cancel(2);
        c.ask();
        EXPECT_EQ(cancel.Text(), c.text) << c.label;
        EXPECT_EQ(cancel.Buttons(), c.buttons) << c.label;
        EXPECT_FALSE(pane->Slot().busy()) << c.label << ": Cancel starts nothing";
        // Clears the typed job, which would otherwise bring up the question about unsaved edits
        // again at a later step.
        page->ClearModify();
    }
    EXPECT_EQ(fixture.Names(), (QStringList{"Ann", "Bob"}));
}

TEST_F(EmployeeSiteTest, TheFilterDialogCopiesOnlyWhatTheOperatorChanged)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (4, 'Sales')"));
    Store(1, QStringLiteral("Ann"), 0);
    Store(2, QStringLiteral("Bob"), 4);
    Open();
    EXPECT_EQ(fixture.Names(), QStringList{"Ann"}) << "present employees by default";

    CEmployeeFilter old;
    old.Name = QStringLiteral("A");
    old.DepartmentID = 9;   // deleted since
    {
        CAcDlgEmpFilter dialog(nullptr, old);
        EXPECT_EQ(dialog.Property(FilterRow::DepartmentRow)->GetValue().ToString(),
                  employee_text::Text(1, employee_text::kAnySection, 1));
        EXPECT_EQ(dialog.Property(FilterRow::NameRow)->GetValue().ToString(), QStringLiteral("A"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.ModifiedMask(), 0u);
        EXPECT_EQ(dialog.Filter().DepartmentID, 9) << "the old id stays until changed";
        // Nothing was touched, so the mask is 0 and TakeFilter turns the filter down without
        // listing again. Accepting the dialog is not enough to start a listing.
        EXPECT_FALSE(pane->TakeFilter(dialog.Filter(), dialog.ModifiedMask()));
    }

    GetVersionControl()->m_nCardFormat = 1;
    {
        CAcDlgEmpFilter dialog(nullptr, old);
        dialog.show();
        // In card format 1 the last five digits are the number and those before them the facility
        // code. 00704321 is therefore facility 7, number 4321, and the filter gets 7 * 65536 +
        // 4321 = 463073 as one plain decimal number.
        commtest::TypeInRow(dialog.PropList(), dialog.Property(FilterRow::CardRow), QStringLiteral("00704321"));
        Choose(dialog.PropList(), dialog.Property(FilterRow::DepartmentRow), QStringLiteral("Sales"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The mask holds one bit for each changed row and nothing for the name, although the
        // filter still carries the old name A along.
        EXPECT_EQ(dialog.ModifiedMask(), (1u << FilterRow::CardRow) | (1u << FilterRow::DepartmentRow));
        EXPECT_EQ(dialog.Filter().Card, QString::number(7 * 65536 + 4321));
        EXPECT_EQ(dialog.Filter().DepartmentID, 4);
        EXPECT_EQ(dialog.Filter().Name, QStringLiteral("A"));
    }
    {
        CAcDlgEmpFilter dialog(nullptr, old);
        dialog.show();
        // The number part 99999 does not fit in 16 bits, where 65535 is the highest value. Accept
        // must then tell the error, stay open and leave the card in the filter as it was, here
        // empty.
        commtest::TypeInRow(dialog.PropList(), dialog.Property(FilterRow::CardRow), QStringLiteral("00799999"));
        commtest::BoxAnswer refusal(0);
        dialog.accept();
        EXPECT_EQ(refusal.Text(), HarbixGetErrorMessage(card_number::Error::NumberPartTooLarge));
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(dialog.Filter().Card, QString());
    }

    // A changed filter goes back to the first page and lists again.
    CEmployeeFilter left;
    // State 1 asks for left employees only, which leaves Bob.
    left.State = 1;
    ASSERT_TRUE(pane->TakeFilter(left, 1u << FilterRow::StateRow));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fixture.Names(), QStringList{"Bob"});
    EXPECT_EQ(pane->CurrentPage(), 1);
    EXPECT_EQ(pane->TotalPages(), 1);
}

// The filter dialog reads both its lists: one that cannot be read leaves the other listed, and
// each failure is told in a box of its own.
TEST_F(EmployeeSiteTest, TheFilterDialogReadsBothListsAndTellsEachOneThatFails)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (4, 'Sales')"));
    // Despite its name, the Employees table holds the access groups; the people are in Employee.
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (5, 'Night shift')"));
    struct Case {
        std::vector<const char*> unreadable;
        int departments;  // options offered, (any) included
        int groups;
    };
    // With both tables readable there are 2 departments, (any) and Sales, and 4 groups: (any),
    // Night shift and two more read from the table. A list that cannot be read shrinks to (any)
    // alone, which gives 1, and must not change the count of the other.
    const Case cases[] = {
        {{}, 2, 4},
        {{"Department"}, 1, 4},
        {{"Employees"}, 2, 1},
        {{"Department", "Employees"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unreadable.size() == 1 ? c.unreadable.front() : std::to_string(c.unreadable.size()) + " tables");
        // Renaming a table makes the dialog's query on it fail while its rows are kept for the
        // next case.
        for (const char* table : c.unreadable)
            Exec(QStringLiteral("ALTER TABLE %1 RENAME TO Unreadable%1").arg(QLatin1String(table)));
        QStringList told;
        // One answer object serves every box, because the last case raises two in a row and an
        // answer used up by the first would leave the second one waiting. It writes to told
        // through a reference, so told is declared before it.
        testsupport::ModalAnswer boxes(
            "the dialog's failure boxes", testsupport::IsWindowOf<CExMessageBox>,
            [&told](QWidget* w) {
                auto* box = static_cast<CExMessageBox*>(w);
                told << box->Text();
                QTest::mouseClick(box->Button(0), Qt::LeftButton);
                return true;
            },
            testsupport::ModalAnswer::kEvery);
        {
            // The dialog is neither shown nor run: it reads its lists, and tells of failures,
            // while being constructed.
            CAcDlgEmpFilter dialog(nullptr, CEmployeeFilter());
            EXPECT_EQ(dialog.Property(FilterRow::DepartmentRow)->GetOptionCount(), c.departments);
            EXPECT_EQ(dialog.Property(FilterRow::GroupRow)->GetOptionCount(), c.groups);
        }
        EXPECT_EQ(told.size(), qsizetype(c.unreadable.size())) << told.join(u'|').toStdString();
        for (const QString& text : told)
            EXPECT_FALSE(text.isEmpty());
        // Gives the tables their names back for the next case. The loop uses only EXPECT checks up
        // to here, which do not return, so a failed check cannot skip this step.
        for (const char* table : c.unreadable)
            Exec(QStringLiteral("ALTER TABLE Unreadable%1 RENAME TO %1").arg(QLatin1String(table)));
    }
}

TEST_F(EmployeeSiteTest, TheImportDialogShowsItsRowsByTheSettingsAndKeepsEveryValue)
{
    CEmpImportParam param;
    param.EndLine = 50;
    CAcDlgEmpImport dialog(nullptr, param);
    dialog.show();
    // LoadResult is 0 when the dialog could read what it needs and negative when it could not. In
    // that case the rows below would say nothing about the settings.
    ASSERT_EQ(dialog.LoadResult(), 0);
    CPropList& grid = dialog.PropList();
    using namespace import_form;
    EXPECT_FALSE(dialog.Property(Group)->IsVisible());
    EXPECT_FALSE(dialog.Property(GroupID)->IsVisible());
    EXPECT_TRUE(dialog.Property(CardFormat)->IsEnabled());

    // Picks the option for no card column. It is stored as column 0, which Param gives back at the
    // end of the test.
    Choose(grid, dialog.Property(Card), employee_text::Text(1, employee_text::kImportSection, 30));
    EXPECT_FALSE(dialog.Property(CardFormat)->IsEnabled()) << "no card column: no card format";
    Choose(grid, dialog.Property(GroupType), employee_text::Text(1, employee_text::kImportSection, 31));
    EXPECT_TRUE(dialog.Property(Group)->IsVisible());
    EXPECT_TRUE(dialog.Property(GroupID)->IsVisible());
    EXPECT_EQ(dialog.Property(GroupID)->GetName(), employee_text::Text(1, employee_text::kImportSection, 24));
    // The settings started with 50 as the last row. A first row of 80 would lie behind it, so the
    // dialog raises the last row to 80 as well.
    commtest::TypeInRow(grid, dialog.Property(StartLine), QStringLiteral("80"));
    EXPECT_EQ(dialog.Property(EndLine)->GetValue().ToInt64(), 80) << "the last row follows the first";
    commtest::TypeInRow(grid, dialog.Property(SheetName), QStringLiteral("Staff"));

    // Lets the pending layout and paint work run before the picture is taken; otherwise it could
    // show the rows as they were before the choices above.
    QCoreApplication::processEvents();
    const QImage picture = SaveAndGrabPicture(dialog, "import-dialog.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, dialog, grid));
    const QStringList cut = cuttexts::CutTexts(dialog);
    EXPECT_TRUE(cut.isEmpty()) << "the rows the choice showed fit too: " << cut.join(u'\n').toStdString();

    // Param is read after accept. The two rows typed and chosen last must be in it along with the
    // earlier ones, so a value the operator entered is not lost when another row is edited.
    dialog.accept();
    EXPECT_EQ(dialog.Param().Card, 0);
    EXPECT_EQ(dialog.Param().GroupType, ImportGroupType::FromColumn);
    EXPECT_EQ(dialog.Param().StartLine, 80u);
    EXPECT_EQ(dialog.Param().EndLine, 80u);
    EXPECT_EQ(dialog.Param().SheetName, QStringLiteral("Staff"));
    EXPECT_EQ(dialog.Param().GroupID, 1) << "a stored group not listed gives the last one listed";
}

// The option rows of the filter and import dialogs take a typed entry: the text typed shows in
// the editor as typed, and Enter chooses the option it names.
TEST_F(EmployeeSiteTest, TheDialogsOptionRowsTakeATypedEntry)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (4, 'Sales'), (6, 'Stock')"));
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (5, 'Night shift'), (7, 'Day shift')"));
    using namespace import_form;
    const auto filterText = [](unsigned n) { return employee_text::Text(1, employee_text::kFilterSection, n); };
    const auto importText = [](unsigned n) { return employee_text::Text(1, employee_text::kImportSection, n); };
    struct Case {
        bool import;  // else the filter dialog
        int row;
        QString option;
        uint32_t data;
    };
    // The last value is the data stored behind the option: the database id for departments and
    // groups, a small number for the fixed choices. Columns are offered by letter and stored by
    // number, so column C gives 3.
    const Case cases[] = {
        {false, FilterRow::DepartmentRow, QStringLiteral("Stock"), 6},
        {false, FilterRow::GroupRow, QStringLiteral("Night shift"), 5},
        {false, FilterRow::StateRow, filterText(26), 1},
        {true, GroupID, QStringLiteral("Night shift"), 5},
        {true, GroupType, importText(31), 1},
        {true, Card, Fmt(importText(34), QChar(u'C')), 3},
        {true, CardFormat, importText(36), 1},
        {true, SexFormat, importText(40), 2},
        {true, DateFormat, importText(42), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.import ? "import row " : "filter row ") + std::to_string(c.row));
        // The dialog is destroyed at the end of each round and takes its rows with it, so row must
        // not be used beyond the round.
        std::unique_ptr<PropertyDialogBase> dialog;
        CProperty* row = nullptr;
        if (c.import) {
            CEmpImportParam param;
            // The row for a fixed group is shown only with a fitting group type. Fixed makes it
            // visible, which the GroupID case needs to pass the visibility check below.
            param.GroupType = ImportGroupType::Fixed;
            auto* import = new CAcDlgEmpImport(nullptr, param);
            dialog.reset(import);
            row = import->Property(c.row);
        } else {
            auto* filter = new CAcDlgEmpFilter(nullptr, CEmployeeFilter());
            dialog.reset(filter);
            row = filter->Property(FilterRow(c.row));
        }
        dialog->show();
        ASSERT_TRUE(row != nullptr && row->IsVisible());
        // The wanted option must not be chosen already, or the case would pass without the typing
        // having done anything.
        ASSERT_NE(row->GetCurOptionItemData(), c.data);
        QLineEdit* editor = ClickRowValue(dialog->PropList(), row);
        ASSERT_NE(editor, nullptr);
        // Selects the old text so that the first key replaces it. The option is then typed in two
        // parts: after St of Stock the editor must hold just those two letters, with no completion
        // filled in, before the rest follows.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, c.option.left(2));
        EXPECT_EQ(editor->text(), c.option.left(2)) << "typed text shows as typed";
        QTest::keyClicks(editor, c.option.mid(2));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(row->IsInPlaceEditing());
        EXPECT_EQ(row->GetValue().ToString(), c.option);
        EXPECT_EQ(row->GetCurOptionItemData(), c.data);
    }
}

TEST_F(EmployeeSiteTest, OnlyUnreadableAccessGroupsCancelTheImportDialog)
{
    struct Case {
        const char* table;
        bool cancels;
    };
    // Both lists are read when the dialog is built, but they weigh differently. Without
    // departments the dialog remains usable; without access groups LoadResult is negative and exec
    // gives up.
    const Case cases[] = {{"Department", false}, {"Employees", true}};
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        Exec(QStringLiteral("ALTER TABLE %1 RENAME TO Unreadable").arg(table));
        {
            CAcDlgEmpImport dialog(nullptr, CEmpImportParam());
            EXPECT_EQ(dialog.LoadResult() < 0, c.cancels) << c.table;
            if (c.cancels) {
                // The answer is prepared only now because the failure is told by exec, not by the
                // constructor. exec then returns Rejected by itself, with nobody closing the
                // dialog.
                commtest::BoxAnswer ok(0);
                EXPECT_EQ(dialog.exec(), QDialog::Rejected) << c.table;
                EXPECT_EQ(ok.Text(), employee_text::Text(1, employee_text::kImportSection, 44)
                                         + HarbixGetErrorMessage(dialog.LoadResult()))
                    << c.table;
            } else {
                EXPECT_GT(dialog.Property(import_form::GroupID)->GetOptionCount(), 1) << c.table;
            }
        }
        Exec(QStringLiteral("ALTER TABLE Unreadable RENAME TO %1").arg(table));
    }
}

TEST_F(EmployeeSiteTest, AnImportReportsRefusedRowsAsksOnceOnNoAndListsTheNewEmployees)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.xls"));
    // Rows 1 and 4 can be imported. Row 2 is refused because its name is only a blank, and row 3
    // because x is not a card number. An empty card cell, as in row 4, is accepted and leaves the
    // employee without a card.
    XlsTestSheet staff{QStringLiteral("Staff"),
                       {{QStringLiteral("Ann"), QStringLiteral("E1"), 1001},
                        {QStringLiteral(" "), QStringLiteral("E2"), QVariant()},
                        {QStringLiteral("Bob"), QStringLiteral("E3"), QStringLiteral("x")},
                        {QStringLiteral("Cid"), QStringLiteral("E4"), QVariant()}}};
    // The second sheet is there so that the import has to find its sheet by the name in the
    // settings.
    ASSERT_TRUE(WriteXlsWorkbook(path, {staff, XlsTestSheet{QStringLiteral("Other"), {{QStringLiteral("x")}}}}));
    Open();
    pane->SetImportParam(StaffSheet(1, 2, 0, 3));

    // Two rows are refused but the question may come only once. It is asked at row 2 and answered
    // with No, so row 3 goes by without a box and appears only in the report.
    commtest::BoxAnswer no(1);
    ASSERT_EQ(pane->StartImport(path), 0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(no.Seen(), 1) << "No silences the later questions";
    EXPECT_EQ(no.Icon(), ExMessageBoxIcon::Warning) << "a plain question, as every box of the import";
    EXPECT_EQ(fixture.Names(), (QStringList{"Ann", "Cid"})) << "the list shows the imported employees";
    EXPECT_EQ(Mark("Ann"), "3") << "a card holder is sent with his card";
    EXPECT_EQ(Mark("Cid"), "1");
    EXPECT_EQ(Column(QStringLiteral("SELECT CardLow FROM Card")), QStringList{"1001"});
    const QStringList lines = ReportLines();
    EXPECT_EQ(lines.filter(employee_text::PaneText(employee_text::Import::FinishedWithRefusals)).size(), 1);
    // Rows are reported by their number in the sheet, counted from 1. Exactly one line each for 2
    // and 3 shows that no refusal is lost or reported twice.
    EXPECT_EQ(lines.filter(Fmt(employee_text::PaneText(employee_text::Import::RowLine), 2)).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(Fmt(employee_text::PaneText(employee_text::Import::RowLine), 3)).size(), 1)
        << "refused rows are reported after the No";
}

TEST_F(EmployeeSiteTest, AnImportOffersItsNewDepartmentAtOnceAndReadsDecimalCardsAsNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.xls"));
    // The card value is chosen so that the two readings differ. Taken as facility code and number,
    // 4565536 would be facility 45 and number 65536, one above the largest number part; taken as
    // one decimal number it is stored unchanged.
    XlsTestSheet staff{QStringLiteral("Staff"),
                       {{QStringLiteral("Bob"), QStringLiteral("E1"), QStringLiteral("Research"), 4565536}}};
    ASSERT_TRUE(WriteXlsWorkbook(path, {staff}));
    Store(1, QStringLiteral("Ann"), 0);
    GetVersionControl()->m_nCardFormat = 1;   // the program shows cards as facility code and number
    Open();
    Select({"Ann"});   // the page has read its departments
    CProperty* department = page->Row(employee_page::Prop::Department);
    ASSERT_NE(department, nullptr);
    // Counted after Ann was selected, when the page has filled this list. The one option more that
    // is expected below can therefore come only from the import.
    const int before = department->GetOptionCount();
    CEmpImportParam param = StaffSheet(1, 2, 3, 4);
    param.AddDepartment = 1;
    pane->SetImportParam(param);

    // No question is expected. The answer is still prepared, so that an unexpected box is closed
    // and counted instead of holding up the test.
    commtest::BoxAnswer none(0);
    ASSERT_EQ(pane->StartImport(path), 0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(none.Seen(), 0) << none.Text().toStdString();
    ASSERT_EQ(department->GetOptionCount(), before + 1) << "the new department is offered without reopening";
    const QString id = Column(QStringLiteral("SELECT DepartmentID FROM Department WHERE DepartmentName = 'Research'")).value(0);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(department->GetOptionByData(id.toUInt()), QStringLiteral("Research"));
    // A card number is stored in two 32-bit halves. Multiplying the high half by 4294967296, which
    // is 2 to the power of 32, and adding the low half puts it together again.
    EXPECT_EQ(Column(QStringLiteral("SELECT CardHigh * 4294967296 + CardLow FROM Card")), QStringList{"4565536"})
        << "a decimal card cell is one number, whatever the program shows";
}

// The Stop question holds the import before its next row with the rows before it committed:
// another connection writes meanwhile. Cancel imports the rest; OK ends the import there.
TEST_F(EmployeeSiteTest, TheImportWaitsAtItsStopQuestionWithNothingLocked)
{
    // The sheet must be long enough for the import to be still running when Stop is clicked. With
    // few rows it could end before the question appears.
    constexpr int kRows = 2000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.xlsx"));
    {
        CXlsWriter writer(path, QStringLiteral("Staff"), true);
        ASSERT_TRUE(writer.SetHeaderRow({"Name", "Code"}));
        for (int i = 1; i <= kRows; ++i)
            ASSERT_TRUE(writer.AppendRow({QStringLiteral("Person %1").arg(i), QStringLiteral("E%1").arg(i)}));
        ASSERT_TRUE(writer.Save());
    }
    Open();
    CEmpImportParam param = StaffSheet(1, 2, 0, 0);
    param.StartLine = 2;  // below the header row
    pane->SetImportParam(param);
    // Counts the stored employees and serves as the measure of progress: it is read while the
    // import is held and again after it has ended.
    const auto employees = [this] { return Column(QStringLiteral("SELECT COUNT(*) FROM Employee")).value(0).toInt(); };
    // Opens a connection of its own to the same database and writes in its own transaction. If the
    // import kept a transaction open at the question, one of these steps would fail and the result
    // would be false. The commit is tried only when the insert succeeded.
    const auto anotherWriterGetsIn = [] {
        CDataBase other;
        if (other.Open(QStringLiteral("Property2.mdb"), 1, 0) != 0 || other.TransBegin() != 0)
            return false;
        return other.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (900, 'Meanwhile')"))
                   >= 0
               && other.TransCommit() >= 0;
    };
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        // Both rounds start without employees, so the count is that of the current import alone.
        // The department is removed as well, so that the second round can insert id 900 again.
        Exec(QStringLiteral("DELETE FROM Employee"));
        Exec(QStringLiteral("DELETE FROM Department WHERE DepartmentID = 900"));
        ASSERT_EQ(pane->StartImport(path), 0);
        bool writerIn = false;
        // Clicks Stop, waits until the import is held at the question, runs the last callback
        // while it is still held, and then answers with the given button. atGate is the number of
        // employees when the hold began, beforeAnswer the number just before the answer; they must
        // be equal.
        const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
            pane->Worker(), button, employees,
            [&] { EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand())); }, commtest::kHeldLooks,
            [&] { writerIn = anotherWriterGetsIn(); });
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(seen.held);
        EXPECT_FALSE(seen.ended);
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "rows went while the question was up";
        EXPECT_TRUE(writerIn) << "the import kept the database locked while the question was up";
        // The other connection's row must still be there after the import has ended, so the import
        // neither undid nor overwrote it.
        EXPECT_EQ(Column(QStringLiteral("SELECT DepartmentName FROM Department WHERE DepartmentID = 900")),
                  QStringList{QStringLiteral("Meanwhile")});
        // Cancel lets the import go on to all 2000 rows. OK ends it at the count seen at the gate,
        // which must be below 2000, and the report gives the message for -53.
        if (button == 2) {
            EXPECT_EQ(employees(), kRows);
        } else {
            EXPECT_EQ(employees(), seen.atGate) << "the rows before the stop stay, no other";
            EXPECT_LT(employees(), kRows);
            EXPECT_TRUE(ReportLines().join(u'\n').contains(HarbixGetErrorMessage(-53)));
        }
    }
}

// The walks of the pane's menu over many employees, all on one page, each stopped with the Stop
// button: while the question is up no employee changes; Cancel lets the walk end, OK stops it
// before its next employee.
TEST_F(EmployeeSiteTest, EachWalkIsHeldWhileItsStopQuestionIsUpThenGoesOnOrStops)
{
    // Large enough that the walk still has employees to do when Stop is pressed. The check on
    // atGate below fails if the walk was already through.
    constexpr int kStaff = 3000;
    QTemporaryDir profileDir;
    ASSERT_TRUE(profileDir.isValid());
    g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
    // Undoes the Initialize above even when an assertion leaves the test early. It is declared
    // after profileDir, so it runs before the temporary folder with the profile is deleted.
    struct RestoreProfile {
        ~RestoreProfile() { g_property.Uninitialize(); }
    } restore;
    // Raises the page size to its cap so that the 3000 employees fit on one page. Select All
    // reaches only listed employees, and the walk must cover them all for the counts to add up.
    ASSERT_EQ((record_frame::PageSizeSetting{QStringLiteral("AcEmployeeEdit"), kPageSizeCap}.write(0)), 0);
    const auto count = [this](const char* where) {
        return Column(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE %1").arg(QLatin1String(where))).value(0).toInt();
    };
    struct Case {
        const char* name;
        unsigned command;
        int mark;            // the mark of the employees stored first
        const char* left;    // the employees the walk has not done yet
    };
    // The last field is an SQL condition for the employees still to be done. Left turns mark 0
    // into 2, so those with 0 remain; Delete removes the rows, so the condition 1 counts each row
    // still there. What is done is 3000 minus that count.
    const Case cases[] = {
        {"Left", Command::Left, 0, "ModifyFlag = 0"},
        {"Return", Command::Return, 2, "ModifyFlag = 2"},
        {"Delete", Command::Delete, 4, "1"},
    };
    for (const Case& c : cases)
        for (const int button : {2, 0}) {
            SCOPED_TRACE(std::string(c.name) + (button == 0 ? ", OK" : ", Cancel"));
            Exec(QStringLiteral("DELETE FROM Employee"));
            // Creates the employees 1 to 3000 in one statement: the recursive part counts upwards
            // and stops at the first parameter, and the second parameter gives them all the
            // starting mark.
            Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                "INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) "
                                "SELECT i, 'Employee ' || i, '', ? FROM n"),
                 {kStaff, c.mark});
            const auto done = [&] { return kStaff - count(c.left); };
            Open();
            site->show();
            ShowAll();
            ASSERT_EQ(pane->RecordCount(), size_t(kStaff));
            ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), CListPaneShell::kCmdSelectAll));
            {
                // The answer lives only for this block. It must be gone before Stop is pressed, or
                // it could answer the Stop question, which is left to AnswerStopWhenHeld.
                commtest::BoxAnswer yes(0);   // the walk's own question, where it asks one
                ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), pane->Root()->child(0), c.command));
            }
            // Waits for more than 50 finished employees, so that Stop meets a walk that is under
            // way and not one that has yet to begin.
            ASSERT_TRUE(commtest::WaitUntil([&] { return done() > 50; }));

            const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
                pane->Worker(), button, done,
                [&] { EXPECT_TRUE(commtest::ClickButton(pane->Bar(), pane->StopCommand())); });
            ASSERT_TRUE(Idle());
            commtest::ExpectHeldUnderTheQuestion(seen, "employees");
            EXPECT_LT(seen.atGate, kStaff) << "the walk was still running when Stop was pressed";
            // Cuts off the start of the report line up to the first "] : " and keeps the message,
            // which can then be compared with the plain text for a stopped walk.
            const QString last = fixture.ReportLines().last().section(QStringLiteral("] : "), 1);
            if (button == 2) {
                EXPECT_EQ(done(), kStaff) << "Cancel lets the walk do every employee";
                EXPECT_NE(last, LangText(1, 2, 50));
            } else {
                EXPECT_EQ(done(), seen.atGate) << "employees changed after OK";
                EXPECT_EQ(last, LangText(1, 2, 50));
            }
            // The next round replaces the employees and opens the site again. If an assertion ends
            // the test before this point, TearDown closes it instead.
            fixture.Close();
        }
}

// The operator's way: the menu's import command, its settings (OK), the question (Yes) and the
// file dialog, which offers Excel workbooks of both kinds; the list the program exported reads in.
TEST_F(EmployeeSiteTest, TheImportOffersBothKindsOfWorkbookAndReadsTheProgramsOwnExport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    {
        CXlsWriter writer(path, QStringLiteral("Staff"), true);
        ASSERT_TRUE(writer.SetHeaderRow({"Name", "Code", "Department", "Card"}));
        ASSERT_TRUE(writer.AppendRow({"Ann", "E1", "", "1001"}));
        ASSERT_TRUE(writer.AppendRow({"Bob", "E2", "", ""}));
        ASSERT_TRUE(writer.Save());
    }
    Open();
    // The department column of the sheet is left out by the 0, and the card is read from the
    // fourth column. The cards were written as text, so the import has to turn 1001 from text into
    // a number.
    CEmpImportParam param = StaffSheet(1, 2, 0, 4);
    param.StartLine = 2;  // below the header row
    pane->SetImportParam(param);

    testsupport::ModalAnswer settings = OkToImportSettings();
    // The settings, the question and the file dialog are modal and follow one another within the
    // single trigger call below. Their answers must therefore all be in place before it.
    commtest::BoxAnswer yes(0);
    QStringList filters;
    testsupport::ModalAnswer files("the file dialog", testsupport::IsWindowOf<QFileDialog>, [&](QWidget* window) {
        filters = static_cast<QFileDialog*>(window)->nameFilters();
        return testsupport::ChooseFile(window, path);
    });
    // The menu belongs to the test and owns its actions, so it has to live until the chosen action
    // has been triggered.
    std::unique_ptr<QMenu> menu(pane->CreatePopupMenu());
    ASSERT_NE(menu, nullptr);
    QAction* import = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toUInt() == Command::Import)
            import = action;
    ASSERT_NE(import, nullptr);
    import->trigger();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(settings.Seen(), 1);
    EXPECT_EQ(yes.Seen(), 1);
    // Both kinds of workbook must share one filter entry, so that the operator sees them together.
    // Only the end of the entry is compared, because the words before the pattern depend on the
    // language.
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.xlsx *.xls)"))) << filters[0].toStdString();
    EXPECT_EQ(fixture.Names(), (QStringList{"Ann", "Bob"})) << ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Column(QStringLiteral("SELECT CardLow FROM Card")), QStringList{"1001"});
}

// A name typed without an extension is an .xls workbook.
TEST_F(EmployeeSiteTest, ANameTypedWithoutExtensionIsTakenAsAnXlsWorkbook)
{
    QTemporaryDir dir;
    XlsTestSheet staff{QStringLiteral("Staff"), {{QStringLiteral("Cid"), QStringLiteral("E3")}}};
    // This is the only file in the folder. The import can list Cid only if the name staff, given
    // without an extension below, is completed to staff.xls.
    ASSERT_TRUE(WriteXlsWorkbook(dir.filePath(QStringLiteral("staff.xls")), {staff}));
    Open();
    pane->SetImportParam(StaffSheet(1, 2, 0, 0));
    testsupport::ModalAnswer settings = OkToImportSettings();
    commtest::BoxAnswer yes(0);
    testsupport::FileAnswer files(dir.filePath(QStringLiteral("staff")));
    std::unique_ptr<QMenu> menu(pane->CreatePopupMenu());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->data().toUInt() == Command::Import)
            action->trigger();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(files.Seen(), 1);
    EXPECT_EQ(yes.Text(), employee_text::PaneText(employee_text::Import::AskBeforeFile));
    EXPECT_EQ(yes.Icon(), ExMessageBoxIcon::Warning);
    EXPECT_EQ(fixture.Names(), QStringList{"Cid"}) << ReportLines().join(u'\n').toStdString();
}

TEST_F(EmployeeSiteTest, ThePanePicture)
{
    Store(1, QStringLiteral("Ann"), 0);
    Store(2, QStringLiteral("Bob"), 2);
    Open();
    ShowAll();
    // Selects the left employee so that the picture shows the pane with a chosen row and the page
    // filled from it.
    Select({"Bob"});
    const QImage picture = SaveAndGrabPicture(*site, "employee-pane.png");
    ASSERT_FALSE(picture.isNull());
    // A saved picture alone would prove little, so the tree and the tool bar are each looked for
    // in it.
    EXPECT_TRUE(PictureShowsChild(picture, *site, pane->Tree()));
    EXPECT_TRUE(PictureShowsChild(picture, *site, pane->Bar()));
}
