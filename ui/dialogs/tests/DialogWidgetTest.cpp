// Each dialog opened offscreen: its rows and boxes are filled, its buttons reach the rules, and it
// ends with the result its caller expects. Pictures go to the test output folder.
#include "tests/support/RefusedValueSteps.h"
#include "tests/support/TreeClicks.h"
#include "tests/support/TestPaths.h"
#include "DialogTestSupport.h"

#include "core/db/DbSchema.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropList.h"
#include "ui/dialogs/DlgDatabaseManage.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/dialogs/DlgUserManage.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/frame/CommandTarget.h"
#include "tests/support/HangLimit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// Records what a dialog would show and answers every question with `answer`.
template <typename Dialog>
class Answering : public Dialog {
public:
    using Dialog::Dialog;
    // Returns at once instead of opening a modal box, so the test's next line runs without anyone
    // to click. The one answer serves whatever is asked until the test changes it, so tests set it
    // right before the step that asks.
    int ShowMessage(const DlgMessage& message) override
    {
        shown << message;
        return answer;
    }
    QString ChooseFolder(const QString&, const QString&) override { return folder; }
    // Matches by type and text ids, not by wording. The list is not emptied between steps, so true
    // means that the message came up at some time in the dialog's life, not that it was the last
    // one.
    bool Showed(int type, unsigned mainId, unsigned stringId) const
    {
        for (const DlgMessage& m : shown)
            if (m.IsText(type, mainId, stringId))
                return true;
        return false;
    }
    QList<DlgMessage> shown;
    int answer = IDOK;
    QString folder;
};

QImage SavePicture(QWidget& window, const char* name)
{
    // The widget is painted straight into an image, which is also returned so that a test can
    // check the pixels of the very picture it saved.
    const QImage image = window.grab().toImage();
    const QString dir = TestOutputDir();
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + u'/' + QLatin1String(name)));
    return image;
}

void Show(QWidget& window)
{
    window.show();
    // Later steps depend on the shown window's geometry and on key and mouse events reaching it.
    // The wait ends as soon as the window is exposed; kHangMs is only the limit.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, korvtest::kHangMs));
}

// The user management of the access rights column showing the table's rights; its tree's root.
QTreeWidgetItem* ShowUserManage(CDlgUserManage& dialog, const int* table, int count)
{
    // The columns and rights are set before the window is shown. The dialog gets the table's
    // address and no copy, so the array has to outlive it: callers use a static array or one
    // declared before the dialog.
    dialog.m_nSystemID = 0xD000;
    dialog.m_pRightTable = table;
    dialog.m_nRightCount = count;
    dialog.m_strRightField = QStringLiteral("AcRight");
    Show(dialog);
    return dialog.Tree().topLevelItem(0);
}

class DialogWidgetTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base opens m_db, which AddUser needs. The null credential is stored as an empty
        // text, so operator 8 logs in with an empty password.
        DialogTest::SetUp();
        AddUser(8, QStringLiteral("ONeil"), QString());
    }
};

TEST_F(DialogWidgetTest, LoginShowsItsPictureAndLogsInWithEnter)
{
    // The picture lies in the test program's folder, which is therefore the program folder only
    // while the dialog is constructed. The temporary folder has to be back before the login,
    // because the database with operator 8 is there.
    const QString folder = ProgramFolder();
    SetProgramFolder(TestProgramDir() + QStringLiteral("/"));  // login.png
    // Written in lower case although the stored name is ONeil. The login at the end still finds
    // operator 8, so upper and lower case do not matter in the name.
    g_user.m_strUserName = QStringLiteral("oneil");
    Answering<CDlgLogin> dialog;
    SetProgramFolder(folder);
    ASSERT_EQ(dialog.Picture().HasLoad(), 1);
    EXPECT_EQ(dialog.NameBox()->text(), QStringLiteral("oneil")) << "the name offered by the caller";
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    Show(dialog);
    const QImage image = SavePicture(dialog, "login-dialog.png");
    // The title is painted in white on the picture's dark band; the boxes sit on its light field.
    int white = 0;
    // Counts pure white pixels where the title should be. More than 20 of them means that text was
    // drawn; an exact count would depend on the font.
    for (int x = 12; x < 150; ++x)
        for (int y = 18; y < 36; ++y)
            white += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(white, 20);
    // One pixel near the top right corner, on the band, and one at the left edge at half height,
    // on the field. Lightness runs from 0 to 255, so the limits 110 and 200 leave room for the
    // gradients.
    EXPECT_LT(image.pixelColor(image.width() - 3, 3).lightness(), 110);
    EXPECT_GT(image.pixelColor(5, image.height() / 2).lightness(), 200);

    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(150, 8));
    // Built by hand so that the move carries the held left button. From (150, 8) to (190, 38) is a
    // step of (40, 30), which is how far the window has to move.
    QMouseEvent move(QEvent::MouseMove, QPointF(190, 38), dialog.mapToGlobal(QPointF(190, 38)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(190, 38));
    EXPECT_EQ(dialog.pos(), start + QPoint(40, 30)) << "dragged by the picture";

    // A refused login leaves the dialog open with one message, and selects the password so that
    // the next key typed replaces it.
    dialog.PasswordBox()->setText(QStringLiteral("wrong"));
    QTest::keyClick(dialog.PasswordBox(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialog.shown.size(), 1);
    EXPECT_TRUE(dialog.shown[0].IsText(0, 0, 27));
    EXPECT_EQ(dialog.PasswordBox()->selectedText(), QStringLiteral("wrong"));

    // The empty password is the right one for ONeil, so the same key now closes the dialog and
    // fills g_user.
    dialog.PasswordBox()->clear();
    QTest::keyClick(dialog.PasswordBox(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(g_user.m_nUserID, 8);
}

TEST_F(DialogWidgetTest, TheWrongPasswordMessageOpensCentredOnTheLoginDialog)
{
    // Before the main window shows, with the login modal but not (yet) the active window.
    CDlgLogin dialog;
    // Placed away from the screen's centre, so that a message centred on the screen instead of on
    // the dialog would miss the check below.
    dialog.move(60, 40);
    dialog.setWindowModality(Qt::ApplicationModal);
    Show(dialog);
    // With no active window, the message box cannot take its position from that and has to find
    // the modal login dialog.
    QApplication::setActiveWindow(nullptr);
    QString text;
    QPoint centre;
    // The key press below returns only after the message box is closed, so the box has to be
    // inspected and clicked from inside its own event loop. This timer fires there. An ASSERT in
    // the lambda leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* box = dynamic_cast<CExMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->Text();
        centre = box->frameGeometry().center();
        box->Button(0)->click();
    });
    dialog.NameBox()->setText(QStringLiteral("oneil"));
    dialog.PasswordBox()->setText(QStringLiteral("wrong"));
    QTest::keyClick(dialog.PasswordBox(), Qt::Key_Return);
    EXPECT_EQ(text, LangText(0, 0, 27));
    // Allows two pixels in all, across and down together, for the rounding of centres when one
    // window has an even size and the other an odd one.
    EXPECT_LE((centre - dialog.frameGeometry().center()).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

TEST_F(DialogWidgetTest, PasswordChangeAcceptsAfterTheEmptyPasswordQuestion)
{
    // The dialog changes the password of the operator in g_user, so somebody has to be logged in
    // first. His password is empty, and so the untouched old-password box is already right.
    ASSERT_EQ(LogIn(QStringLiteral("ONeil"), QString(), false).result, IDOK);
    Answering<CDlgChangePwd> dialog;
    Show(dialog);
    SavePicture(dialog, "change-password-dialog.png");
    // All three boxes are empty, which leaves only the question whether an empty new password is
    // meant. Refusing it must keep the dialog open; confirming it below stores the password and
    // closes.
    dialog.answer = IDCANCEL;
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "Cancel on the empty-password question keeps it open";
    EXPECT_TRUE(dialog.Showed(1, 1, 5));
    dialog.answer = IDOK;
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogWidgetTest, PasswordChangeShowsItsLabelsWhole)
{
    Answering<CDlgChangePwd> dialog;
    Show(dialog);
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : labels) {
        EXPECT_FALSE(label->text().isEmpty());
        // A label narrower than its size hint would cut its text. The next check keeps the labels
        // from reaching under the edit boxes.
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), dialog.findChildren<QLineEdit*>().first()->x()) << "left of the boxes";
    }
}

TEST_F(DialogWidgetTest, DatabaseMaintenanceBacksUpIntoTheDatedFolderAndReportsItsFlags)
{
    g_user.m_nUserID = 1;
    Answering<CDlgDatabaseManage> dialog;
    // Fixes the day, so that the backup folder's name is known and the test cannot fail when it
    // runs across midnight.
    dialog.SetToday(QDate(2024, 5, 9));
    dialog.folder = Path(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(dialog.folder));
    Show(dialog);
    SavePicture(dialog, "database-maintenance-dialog.png");

    dialog.OnBnClickedBackup();
    EXPECT_TRUE(QFileInfo::exists(dialog.folder + QStringLiteral("/2024-05-09/Property2.mdb")));
    EXPECT_TRUE(dialog.Showed(1, 15, 11));
    // The first backup left a file in today's folder, so the second has to ask. IDNO then declines
    // the replacement.
    dialog.answer = IDNO;
    dialog.OnBnClickedBackup();
    EXPECT_TRUE(dialog.Showed(1, 15, 8)) << "asked before replacing today's backup";

    // The date rows follow the all-records check; the range then reaches the statements.
    CProperty* all = dialog.PropList().FindItemByData(1);
    CProperty* start = dialog.PropList().FindItemByData(2);
    ASSERT_TRUE(all && start);
    // While all records are chosen a start date has no meaning, so its row is disabled; setting
    // the first row to "No" makes it editable.
    EXPECT_FALSE(start->IsEnabled());
    all->UpdateValue(LangText(0, 0, 4));  // "No"
    EXPECT_TRUE(start->IsEnabled());
    dialog.OnBnClickedClearrd();
    EXPECT_TRUE(dialog.Showed(1, 15, 21)) << "no kind selected";
    // The record kinds start at row datum 4, and datum 4 stands for bit 0, hence the mask 0x1
    // below. Without a kind the command before this only showed a message.
    dialog.PropList().FindItemByData(4)->UpdateValue(LangText(0, 0, 5));  // the operator log
    EXPECT_EQ(dialog.SelectedKinds(), 0x1u);
    dialog.answer = IDOK;
    dialog.OnBnClickedClearrd();
    EXPECT_TRUE(dialog.Showed(1, 15, 23));
    EXPECT_EQ(dialog.m_bRecordsCleared, 1);
    EXPECT_EQ(dialog.m_bDatabaseReplaced, 0);
    dialog.reject();
    // No database was replaced and records were cleared, so the caller gets 2.
    EXPECT_EQ(ManageDatabaseResult(dialog.m_bDatabaseReplaced, dialog.m_bRecordsCleared), 2);
}

TEST_F(DialogWidgetTest, AttendanceMaintenanceOffersItsThreeRecordKindsAndClosesWithNothingDone)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')"));
    Answering<CDlgAtDatabaseManage> dialog;
    Show(dialog);
    // Data 4 to 6 are the bits 0 to 2 of the kind mask. A row with datum 7 would offer a fourth
    // kind, which this workspace does not have.
    for (uint32_t datum = 4; datum <= 6; ++datum)
        EXPECT_NE(dialog.PropList().FindItemByData(datum), nullptr) << datum;
    EXPECT_EQ(dialog.PropList().FindItemByData(7), nullptr);
    // Set before the command so that the confirmation is declined. The department inserted above
    // shows that nothing was deleted, and the final result 0 that neither flag was set.
    dialog.answer = IDCANCEL;
    dialog.OnBnClickedClear();
    EXPECT_TRUE(dialog.Showed(1, 15, 12));
    EXPECT_EQ(Count(QStringLiteral("Department")), 1) << "not confirmed: nothing cleared";
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ManageDatabaseResult(dialog.m_bDatabaseReplaced, dialog.m_bRecordsCleared), 0);
}

namespace {

// The columns that name a record of another table, with that table and its key. APRecord's
// ReaderID is a direction bit, not a reader.
struct IdColumn {
    const char* column;
    const char* table;
    const char* key;
};
// Two column names lead to the employee table. The test below checks only the columns listed here,
// so a new column that names a record needs an entry, or rows left behind through it go unnoticed.
constexpr IdColumn kIdColumns[] = {
    {"EmployeeID", "Employee", "EmployeeID"},   {"EmpID", "Employee", "EmployeeID"},
    {"CtrlID", "Controller", "CtrlID"},         {"DoorID", "Door", "DoorID"},
    {"ReaderID", "Reader", "ReaderID"},         {"APGroupID", "APGroup", "APGroupID"},
    {"EmployeesID", "Employees", "EmployeesID"}, {"DepartmentID", "Department", "DepartmentID"},
    {"MapID", "Map", "MapID"},
};

} // namespace

// Clear, clicked and confirmed in either workspace's dialog: no row of any table is left naming a
// record it removed (a new employee takes the first id again and must not find the old one's face,
// a new controller must not find the old one's map points), and the face terminals the attendance
// Clear keeps are sent in full again, so that they drop the removed persons too.
TEST_F(DialogWidgetTest, ClearLeavesNoRowNamingARemovedRecord)
{
    g_user.m_nUserID = 1;
    for (const bool attendance : {false, true}) {
        SCOPED_TRACE(attendance ? "attendance" : "access");
        // The rows are in order of dependence, the named record before the row that names it. The
        // employee has id 0, the first one, which is the id a new employee would take again.
        const QStringList rows{
            "INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')",
            "INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (4, 'Staff')",
            "INSERT INTO Controller (CtrlID, CtrlName) VALUES (3, 'Gate')",
            "INSERT INTO Door (DoorID, CtrlID, Ordinal) VALUES (1, 3, 0)",
            "INSERT INTO Reader (ReaderID, DoorID, Ordinal) VALUES (1, 1, 0)",
            "INSERT INTO EmployeesReader (EmployeesID, ReaderID) VALUES (4, 1), (1, 1)",
            "INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID, EmployeesID) VALUES (0, 'Ann', 2, 4)",
            "INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (77, 0, 0)",
            "INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (0, 'face', 'key', 2)",
            "INSERT INTO Fingerprint (EmpID, Template) VALUES (0, 'AB')",
            "INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1) VALUES (0, 3, 1)",
            "INSERT INTO APGroup (APGroupID, APGroupName) VALUES (5, 'Hall')",
            "INSERT INTO APGroupReader (ReaderID, APGroupID) VALUES (1, 5)",
            "INSERT INTO APRecord (EmployeeID, APGroupID, ReaderID) VALUES (0, 5, 1)",
            "INSERT INTO AttLeave (LeaveID, EmployeeID, LDateStart, LDateEnd) VALUES (1, 0, '2024-05-09', '2024-05-10')",
            "INSERT INTO AttResult (CauseDate, EmployeeID) VALUES ('2024-05-09 00:00:00', 0)",
            "INSERT INTO Map (MapID, MapName) VALUES (1, 'Floor')",
            "INSERT INTO MapElement (MapID, CtrlID, AlarmSource, Type, RelPos) VALUES (1, 3, 0, 1, 0)",
            "INSERT INTO MapVideos (MapID, Video, RelPos) VALUES (1, 0, 0)",
            "INSERT INTO BioDevice (BioID, BioName, ModifyFlag) VALUES (1, 'Face', 0)",
        };
        for (const QString& sql : rows)
            Exec(sql);

        // Both dialogs are held through the access dialog's type, so the steps below are the same
        // for either. The default answer IDOK confirms the clear.
        std::unique_ptr<CDlgDatabaseManage> dialog;
        if (attendance)
            dialog = std::make_unique<Answering<CDlgAtDatabaseManage>>();
        else
            dialog = std::make_unique<Answering<CDlgDatabaseManage>>();
        Show(*dialog);
        QPushButton* clear = nullptr;  // the first of the two Clear buttons: the whole database's
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == LangText(1, 15, 3) && (!clear || button->y() < clear->y()))
                clear = button;
        ASSERT_NE(clear, nullptr);
        // A real click rather than a call of the handler, so the button's connection is tested
        // too.
        QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
        EXPECT_EQ(dialog->m_bRecordsCleared, 1);
        EXPECT_EQ(Count(QStringLiteral("Employee")), 0);

        // Goes through the tables of the schema rather than a fixed list, so that a table added
        // later is checked as soon as it uses one of the listed columns.
        for (const QString& table : SchemaTableNames()) {
            if (m_db.Query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}) < 0)
                continue;
            // The names are collected to the end before the checks start, because Count runs on
            // the same connection and would replace the result being read.
            QStringList columns;
            for (; m_db.HasData(); m_db.MoveNext())
                columns << m_db.GetField(0).toString();
            for (const IdColumn& id : kIdColumns) {
                const QString column = QLatin1String(id.column);
                // Skips tables without the column, and the table the id belongs to:
                // Employee.EmployeeID is the record's own key, so comparing it with itself would
                // prove nothing.
                if (!columns.contains(column) || table == QLatin1String(id.table)
                    || (table == QLatin1String("APRecord") && column == QLatin1String("ReaderID")))
                    continue;
                // Counts the rows whose id is set but missing from the table it names. NULL is
                // allowed, since a row may stay once its reference has been taken out.
                EXPECT_EQ(Count(table, QStringLiteral("%1 IS NOT NULL AND %1 NOT IN (SELECT %2 FROM %3)")
                                           .arg(column, QLatin1String(id.key), QLatin1String(id.table))),
                          0)
                    << table.toStdString() << "." << id.column << " names a removed record";
            }
        }
        if (attendance)
            EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM BioDevice WHERE BioID = 1")).toInt(), 1)
                << "the kept terminal is sent in full again";
        // The next round inserts the same ids again, so rows that a clear may keep are removed by
        // hand. Groups 0 and 1 are built in and stay.
        dialog.reset();
        Exec(QStringLiteral("DELETE FROM Map"));
        Exec(QStringLiteral("DELETE FROM BioDevice"));
        Exec(QStringLiteral("DELETE FROM Employees WHERE EmployeesID > 1"));
    }
}

TEST_F(DialogWidgetTest, PrintOptionsStoreTheEditedSetOnOkOnly)
{
    // The profile is filled before the dialog is made. 253 is 255 less 2, so of the eight low bits
    // only bit 1 is off.
    m_profile.FindContainer(QStringLiteral("PrintParam"), 1);
    m_profile.SetProperty(QStringLiteral("MultiOption"), QStringLiteral("253"));  // bit 1 off
    {
        CDlgPrintOption dialog;
        Show(dialog);
        SavePicture(dialog, "print-options-dialog.png");
        // A row's datum is its bit number plus one, so datum 2 is bit 1 and datum 3 is bit 2.
        CProperty* bit1 = dialog.PropList().FindItemByData(2);
        CProperty* bit2 = dialog.PropList().FindItemByData(3);
        ASSERT_TRUE(bit1 && bit2);
        EXPECT_FALSE(bit2->IsEnabled()) << "bit 2 only while bit 1 is on";
        bit1->UpdateValue(LangText(0, 0, 5));
        EXPECT_TRUE(bit2->IsEnabled());
        dialog.PropList().FindItemByData(6)->UpdateValue(QStringLiteral("25"));
        dialog.reject();
    }
    // The margin typed before Cancel must not have reached the profile, not even as an empty
    // entry.
    EXPECT_FALSE(m_profile.Container(QStringLiteral("PrintParam")).contains(QStringLiteral("UpMargin")));
    CDlgPrintOption dialog;
    Show(dialog);
    dialog.PropList().FindItemByData(6)->UpdateValue(QStringLiteral("25"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    const auto stored = m_profile.Container(QStringLiteral("PrintParam"));
    EXPECT_EQ(stored.value(QStringLiteral("UpMargin")), QStringLiteral("25"));
    // Still 253: bit 1 had been switched on in the cancelled dialog only, and the second dialog
    // read the profile afresh.
    EXPECT_EQ(stored.value(QStringLiteral("MultiOption")), QStringLiteral("253"));
    EXPECT_EQ(stored.value(QStringLiteral("ContentSize")), QStringLiteral("32")) << "the font's height converts back";
}

TEST_F(DialogWidgetTest, PageSizeShowsTheCurrentValueTwiceAndGivesTheNewOne)
{
    CDlgPageNum dialog;
    dialog.m_nPageNum = 25;
    Show(dialog);
    SavePicture(dialog, "page-size-dialog.png");
    CProperty* current = dialog.PropList().FindItemByData(1);
    CProperty* value = dialog.PropList().FindItemByData(2);
    ASSERT_TRUE(current && value);
    // The current size is shown for comparison only and cannot be edited; the second row takes the
    // new value and hands it to m_nPageNum on OK.
    EXPECT_FALSE(current->IsEnabled());
    EXPECT_EQ(current->GetValue().ToInt64(), 25);
    EXPECT_EQ(value->GetSpinMax(), 65536);
    value->UpdateValue(QStringLiteral("40"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.m_nPageNum, 40);
}

// A value its row refuses, typed and then OK (or the command that acts on the rows) clicked or
// Enter pressed: the dialog stays open on it and nothing is stored or done.
TEST_F(DialogWidgetTest, ARefusedValueKeepsTheDialogOpenAndDoesNothing)
{
    g_user.m_nUserID = 1;
    {
        CDlgPageNum dialog;
        dialog.m_nPageNum = 25;
        dialog.m_nMaxPageNum = 100;
        Show(dialog);
        // 500 is above the maximum of 100 set here and is refused, while 40 is taken. The first
        // lambda tries to finish the dialog; the second tells whether anything happened, which
        // must stay false while the refused value stands.
        testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
            "page size", {&dialog.PropList(), 2, QStringLiteral("500"), QStringLiteral("40"),
                          [&] { testsupport::ClickButton(testsupport::ButtonWithId(dialog, IDOK)); },
                          [&] { return dialog.result() == IDOK || dialog.m_nPageNum != 25; }});
        EXPECT_EQ(dialog.m_nPageNum, 40);
    }
    {
        Answering<CDlgDatabaseManage> dialog;
        dialog.SetToday(QDate(2024, 5, 9));
        Show(dialog);
        dialog.PropList().FindItemByData(1)->UpdateValue(LangText(0, 0, 4));  // a range of records
        dialog.PropList().FindItemByData(4)->UpdateValue(LangText(0, 0, 5));  // the operator log
        QPushButton* clearRecords = dialog.findChildren<QPushButton*>().last();
        // 2023 is no leap year, so February 29 is refused and the 28th is accepted. Any message
        // would show that the command had gone ahead, because it asks and reports through the
        // recorded list.
        testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
            "clear records", {&dialog.PropList(), 3, QStringLiteral("2023-02-29"), QStringLiteral("2023-02-28"),
                              [&] { testsupport::ClickButton(clearRecords); },
                              [&] { return !dialog.shown.isEmpty(); }});
        EXPECT_EQ(dialog.m_bRecordsCleared, 1);
    }
}

TEST_F(DialogWidgetTest, UserManagementGrantsSavesAndAsksBeforeDroppingEdits)
{
    Exec(QStringLiteral("UPDATE \"User\" SET AcRight = ? WHERE UserID = 8"), {QString(20, u'0')});
    ASSERT_EQ(LogIn(QStringLiteral("ONeil"), QString(), false).result, IDOK);
    static const int table[] = {5, 7, 9};
    Answering<CDlgUserManage> dialog;
    QTreeWidgetItem* root = ShowUserManage(dialog, table, 3);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* oneil = root->child(1);
    EXPECT_EQ(oneil->text(0), QStringLiteral("ONeil"));

    // Child 0 of the root is the administrator and child 1 is ONeil, added by the fixture.
    // Selecting him fills the grid with his name and rights.
    ASSERT_TRUE(dialog.Tree().SelectOneItem(oneil));
    EXPECT_EQ(dialog.NameRow()->GetValue().ToString(), QStringLiteral("ONeil"));
    EXPECT_TRUE(dialog.NameRow()->IsEnabled());
    EXPECT_FALSE(dialog.CanDeleteSelection()) << "he is logged in";
    dialog.OnGrantAll();
    EXPECT_EQ(dialog.IsModified(), 1);
    SavePicture(dialog, "user-management-dialog.png");
    dialog.OnSave();
    EXPECT_EQ(dialog.IsModified(), 0);
    // Right n is bit 31 - n % 32 of its word: right 5 gives 0x04000000, right 7 0x01000000 and
    // right 9 0x00400000, together 0x05400000. The text has 20 hex digits, and the remaining ones
    // are 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = 8")).toString(),
              QStringLiteral("05400000000000000000"));
    EXPECT_EQ(g_user.m_strRight, QStringLiteral("05400000000000000000")) << "his own record";

    // Takes the rights away in the grid only. Selecting another operator with this edit open
    // raises the question, and IDNO drops it, so the stored rights are still those of the save
    // above.
    dialog.OnClearAll();
    dialog.answer = IDNO;  // discard
    ASSERT_TRUE(dialog.Tree().SelectOneItem(root->child(0)));
    EXPECT_TRUE(dialog.Showed(1, 2, 20));
    EXPECT_FALSE(dialog.NameRow()->IsEnabled()) << "the administrator is not edited";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = 8")).toString(),
              QStringLiteral("05400000000000000000"));

    dialog.OnAddUser();
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(2)->text(0), LangText(1, 0, 7));
    EXPECT_EQ(dialog.IsModified(), 1) << "a new user can be saved at once";
    // The new operator exists only in the dialog, so there is no row to delete and nothing to
    // confirm.
    dialog.OnDeleteUsers();
    EXPECT_EQ(root->childCount(), 2) << "an unsaved user goes without a question";

    dialog.reject();
    // The dialog is closed with reject and still gives IDOK, because the save above changed the
    // logged-in operator's own rights.
    EXPECT_EQ(dialog.result(), IDOK) << "his own rights changed: the caller reloads them";
    EXPECT_EQ(dialog.m_bUserChanged, 1);
}

TEST_F(DialogWidgetTest, UserManagementKeepsUnsavedRightsWhenADeleteFailsBeforeTheFirstSelected)
{
    // The administrator is logged in, so that operator 8 is not the logged-in one and may be
    // deleted.
    g_user.m_nUserID = 1;
    static const int table[] = {5, 7};
    // Right 7 is bit 24 of the first word, 0x01000000, which gives the leading digits 01.
    const QString right7 = QStringLiteral("01000000000000000000"), none(20, u'0');
    const std::map<int, QString> names{{8, "ONeil"}, {9, "Pia"}, {10, "Quinn"}};
    struct Case {
        const char* name;
        std::vector<int> selected;  // in tree order; deleted from the last
        int refused;                // the operator whose delete the database refuses; 0: another connection holds the write lock
        std::vector<int> left;
        bool editsKept;
    };
    // In the third case 10 goes, 9 is refused and 8 is not reached, so the unsaved edit stays for
    // 8 and 9. In the fourth 9 goes and the refusal hits 8, the first selected; there the edit is
    // dropped and the grid shows 8's stored values.
    const Case cases[] = {
        {"one operator, the database locked", {9}, 0, {8, 9, 10}, true},
        {"three operators, the database locked", {8, 9, 10}, 0, {8, 9, 10}, true},
        {"the middle one refused after the last went", {8, 9, 10}, 9, {8, 9}, true},
        {"the first one refused after the last went", {8, 9}, 8, {8, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three operators, whatever the one before it deleted. The
        // administrator has id 1 and stays.
        Exec(QStringLiteral("DELETE FROM \"User\" WHERE UserID > 1"));
        for (const auto& [id, name] : names)
            AddUser(id, name, QString(), none);
        if (c.refused != 0)
            Exec(QStringLiteral("CREATE TRIGGER RefuseDelete BEFORE DELETE ON \"User\" WHEN OLD.UserID = %1 "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                     .arg(c.refused));
        Answering<CDlgUserManage> dialog;
        QTreeWidgetItem* root = ShowUserManage(dialog, table, 2);
        // Finds the item by name, so the test does not depend on where the tree places an
        // operator. An unknown name gives a null pointer.
        const auto itemOf = [&](int id) {
            for (int i = 0; i < root->childCount(); ++i)
                if (root->child(i)->text(0) == names.at(id))
                    return root->child(i);
            return static_cast<QTreeWidgetItem*>(nullptr);
        };
        // The first call replaces the selection, and the loop adds the others to it. The first one
        // selected is the one whose values the grid takes as reference.
        ASSERT_TRUE(dialog.Tree().SelectOneItem(itemOf(c.selected.front())));
        for (size_t i = 1; i < c.selected.size(); ++i)
            dialog.Tree().SetItemState(itemOf(c.selected[i]), TVIS_SELECTED, TVIS_SELECTED);
        dialog.RightRow(1)->UpdateValue(LangText(0, 0, 21));  // grant right 7, not saved
        ASSERT_EQ(dialog.IsModified(), 1);

        // Takes the write lock on the test's own connection. The dialog deletes through another
        // one, so its statement fails as it would with a second program writing. The lock is
        // released before the checks.
        if (c.refused == 0)
            Exec(QStringLiteral("BEGIN IMMEDIATE"));
        dialog.answer = IDOK;
        dialog.OnDeleteUsers();
        if (c.refused == 0)
            Exec(QStringLiteral("COMMIT"));
        // Dropped before the next round, whose opening DELETE it would otherwise refuse as well.
        Exec(QStringLiteral("DROP TRIGGER IF EXISTS RefuseDelete"));

        ASSERT_FALSE(dialog.shown.isEmpty());
        EXPECT_EQ(dialog.shown.last().kind, DlgMessage::Kind::Error);
        std::vector<int> left;
        for (const auto& entry : names)
            if (Count(QStringLiteral("\"User\""), QStringLiteral("UserID = ?"), {entry.first}) == 1)
                left.push_back(entry.first);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(dialog.IsModified(), c.editsKept ? 1 : 0);
        // Text 21 is the granted value and 20 the other one, so the row tells whether the unsaved
        // grant of right 7 is still there.
        EXPECT_EQ(dialog.RightRow(1)->GetValue().ToString(), LangText(0, 0, c.editsKept ? 21 : 20));
        if (!c.editsKept) {
            EXPECT_EQ(dialog.NameRow()->GetValue().ToString(), names.at(c.selected.front()))
                << "the grid shows what stayed selected";
            continue;
        }
        // Nothing was lost: the kept edits store for the operators still selected.
        dialog.OnSave();
        EXPECT_EQ(dialog.IsModified(), 0);
        for (int id : c.left) {
            // Right 7 must go to the operators that were selected and are still there. In the
            // first case that is 9 alone, while 8 and 10 keep their empty rights.
            const bool selected = std::find(c.selected.begin(), c.selected.end(), id) != c.selected.end();
            EXPECT_EQ(Scalar(QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = ?"), {id}).toString(),
                      selected ? right7 : none)
                << id;
        }
    }
}

TEST(DlgBaseDefaultId, EnterActsAsTheButtonTheDefaultIdNames)
{
    constexpr int kApply = 1234, kNoSuchButton = 4321;
    enum class Where { Edit, ApplyButton };
    struct Case {
        const char* name;
        int defId;
        bool applyEnabled;
        Where where;
        bool open;  // the dialog is still open after Enter
        int result;
        int applied;
    };
    const Case cases[] = {
        {"a button's id: its click, the dialog stays", kApply, true, Where::Edit, true, 0, 1},
        {"a disabled button's id: nothing", kApply, false, Where::Edit, true, 0, 0},
        {"OK with a button of that id: that button accepts", IDOK, true, Where::Edit, false, IDOK, 0},
        {"Cancel without a button of that id rejects", IDCANCEL, true, Where::Edit, false, IDCANCEL, 0},
        {"an id no button has: nothing, not Cancel", kNoSuchButton, true, Where::Edit, true, 0, 0},
        {"a focused button takes Enter itself", IDCANCEL, true, Where::ApplyButton, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bare base dialog with three widgets is enough here, so this test needs neither the
        // fixture nor a database.
        CDlgBase dialog;
        auto* edit = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* apply = new QPushButton(QStringLiteral("Apply"), &dialog);
        // The ids tie the buttons to the default id. IDCANCEL is given to no button, and
        // kNoSuchButton to none either, which is how the cases tell a missing Cancel button from
        // an unknown id.
        SetControlId(ok, IDOK);
        SetControlId(apply, kApply);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(apply);
        int applied = 0;
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(apply, &QPushButton::clicked, &dialog, [&applied] { ++applied; });
        apply->setEnabled(c.applyEnabled);
        dialog.SetDefID(c.defId);
        dialog.show();
        dialog.activateWindow();
        // A widget has the keyboard focus only while its window is active, so the wait comes
        // before setFocus and the key press.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, korvtest::kHangMs));
        QWidget* target = c.where == Where::Edit ? static_cast<QWidget*>(edit) : apply;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(dialog.isVisible(), c.open);
        // A dialog that is still open has the result 0, since neither accept nor reject has run.
        // The counter then tells a click on Apply from no effect at all.
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(applied, c.applied);
    }
}

TEST_F(DialogWidgetTest, EnterClosesUserManagementAndDatabaseMaintenanceAsEscDoes)
{
    g_user.m_nUserID = 1;
    static const int table[] = {5, 7};
    enum class Where { UsersTree, UsersGrid, MaintenanceGrid, PrintOptionsGrid };
    struct Case {
        const char* name;
        Where where;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
    };
    // Qt::Key_Return is the main Enter key, and Qt::Key_Enter with the keypad modifier the one on
    // the number pad; both have to work. Print options is the counter-example, where Enter
    // accepts.
    const Case cases[] = {
        {"user management, in the tree", Where::UsersTree, Qt::Key_Return, {}, IDCANCEL},
        {"user management, in the grid", Where::UsersGrid, Qt::Key_Enter, Qt::KeypadModifier, IDCANCEL},
        {"database maintenance, in the grid", Where::MaintenanceGrid, Qt::Key_Return, {}, IDCANCEL},
        {"print options, whose default button is OK", Where::PrintOptionsGrid, Qt::Key_Return, {}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held as the common base for the checks below. The widget that gets the key is taken from
        // the concrete type in each branch, since the base has no tree or grid.
        std::unique_ptr<CDlgBase> dialog;
        QWidget* target = nullptr;
        if (c.where == Where::MaintenanceGrid) {
            auto* maintenance = new Answering<CDlgDatabaseManage>;
            dialog.reset(maintenance);
            Show(*dialog);
            target = &maintenance->PropList();
        } else if (c.where == Where::PrintOptionsGrid) {
            auto* options = new CDlgPrintOption;
            dialog.reset(options);
            Show(*dialog);
            target = &options->PropList();
        } else {
            auto* users = new Answering<CDlgUserManage>;
            dialog.reset(users);
            ASSERT_TRUE(users->Tree().SelectOneItem(ShowUserManage(*users, table, 2)->child(1)));
            target = c.where == Where::UsersGrid ? static_cast<QWidget*>(&users->PropList()) : &users->Tree();
        }
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), korvtest::kHangMs));
        // A push button that had the focus before does not become what Enter stands for.
        if (const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>(); !buttons.isEmpty())
            buttons.first()->setFocus();
        target->setFocus();
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.result);
    }

    // Enter in an open editor ends the edit; Enter then asks about the edit as Esc does.
    Answering<CDlgUserManage> dialog;
    ASSERT_TRUE(dialog.Tree().SelectOneItem(ShowUserManage(dialog, table, 2)->child(1)));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, korvtest::kHangMs));
    dialog.PropList().setFocus();
    dialog.PropList().SetCurSel(dialog.NameRow());
    // F4 opens the row's editor in place and gives it the focus, so the next keys go to whatever
    // widget has the focus and not to the grid.
    QTest::keyClick(&dialog.PropList(), Qt::Key_F4);
    ASSERT_TRUE(dialog.NameRow()->IsInPlaceEditing());
    QTest::keyClicks(QApplication::focusWidget(), "x");
    // The first Enter belongs to the editor and only ends the edit. Passing it on to the dialog as
    // well would close it or raise the question too early.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.NameRow()->IsInPlaceEditing());
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialog.IsModified(), 1);
    // The same key is now tried with both answers: Cancel keeps the dialog and the edit, and IDNO
    // drops the edit and closes. The stored name is then still ONeil.
    dialog.answer = IDCANCEL;
    QTest::keyClick(&dialog.PropList(), Qt::Key_Return);
    EXPECT_TRUE(dialog.Showed(1, 2, 20));
    EXPECT_TRUE(dialog.isVisible()) << "Cancel keeps the edit and the dialog";
    dialog.answer = IDNO;
    QTest::keyClick(&dialog.PropList(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Count(QStringLiteral("\"User\""), QStringLiteral("UserName = 'ONeil'")), 1) << "the edit was dropped";
}

TEST_F(DialogWidgetTest, UserManagementTreeShowsTheRootAndOperatorImages)
{
    static const int table[] = {5};
    Answering<CDlgUserManage> dialog;
    QTreeWidgetItem* root = ShowUserManage(dialog, table, 1);
    ASSERT_EQ(root->childCount(), 2);
    // Adds a third, unsaved operator, so that the image comparison covers new operators too.
    dialog.OnAddUser();
    ASSERT_EQ(root->childCount(), 3);
    const auto imageOf = [](const QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
    const QImage rootImage = imageOf(root), operatorImage = imageOf(root->child(0));
    ASSERT_FALSE(rootImage.isNull()) << "the root has its image";
    ASSERT_FALSE(operatorImage.isNull()) << "an operator has his image";
    EXPECT_NE(rootImage, operatorImage);
    // Starts at 1 because child 0 supplied the image the others are compared with.
    for (int i = 1; i < root->childCount(); ++i)
        EXPECT_EQ(imageOf(root->child(i)), operatorImage) << root->child(i)->text(0).toStdString();
    // Magenta is the transparent colour: none of it shows, and the images' corners are clear.
    for (const QImage& image : {rootImage, operatorImage}) {
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Opaque pixels show that something is drawn. Magenta is counted at any visible alpha, so
        // that a half-transparent edge in the mask colour is caught as well.
        int opaque = 0, magenta = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                opaque += qAlpha(pixel) == 255 ? 1 : 0;
                magenta += qAlpha(pixel) > 0 && qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 255 ? 1 : 0;
            }
        EXPECT_GT(opaque, 30) << "the image draws something";
        EXPECT_EQ(magenta, 0);
    }
    SavePicture(dialog, "user-management-tree.png");
}

// Every right of the access workspace shows its name whole at the box's first size, and the
// box grows with the operator's drag: the grid takes the room.
TEST_F(DialogWidgetTest, UserManagementShowsEveryRightsNameWholeAndGrows)
{
    // Rights 0 to 38. The array is declared before the dialog and is destroyed after it, since the
    // dialog only has its address.
    int table[39];
    for (int i = 0; i < 39; ++i)
        table[i] = i;
    Answering<CDlgUserManage> dialog;
    ShowUserManage(dialog, table, 39);
    CPropList& grid = dialog.PropList();
    EXPECT_GE(grid.GetLeftColumnWidth(), grid.NamesWidth()) << "no right's name is cut";
    EXPECT_GT(dialog.height(), dialog.minimumHeight()) << "taller than the template where the screen has room";
    // A minimum below the maximum in both directions means that the window can be resized.
    EXPECT_LT(dialog.minimumSize().width(), dialog.maximumSize().width());
    EXPECT_LT(dialog.minimumSize().height(), dialog.maximumSize().height());
    const QSize before = grid.size();
    // The grid has to take the whole growth of 120 by 80. The pending events are processed first,
    // so that the new layout is in place when the size is compared.
    dialog.resize(dialog.size() + QSize(120, 80));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.size(), before + QSize(120, 80));
    SavePicture(dialog, "user-management-rights.png");
}

TEST_F(DialogWidgetTest, UserManagementEditsTheRightsOfSeveralOperatorsAtOnce)
{
    AddUser(9, QStringLiteral("Pia"), QString(), QStringLiteral("04000000000000000000"));  // right 5
    g_user.m_nUserID = 1;
    static const int table[] = {5, 7};
    Answering<CDlgUserManage> dialog;
    QTreeWidgetItem* root = ShowUserManage(dialog, table, 2);
    ASSERT_EQ(root->childCount(), 3);
    // ONeil is selected first and is the reference operator; Pia is added to the selection. The
    // name row is disabled for two operators, as one name cannot serve both.
    ASSERT_TRUE(dialog.Tree().SelectOneItem(root->child(1)));
    dialog.Tree().SetItemState(root->child(2), TVIS_SELECTED, TVIS_SELECTED);
    EXPECT_TRUE(dialog.RightRow(0)->IsMultiValue()) << "ONeil lacks right 5, Pia has it";
    EXPECT_FALSE(dialog.RightRow(1)->IsMultiValue());
    EXPECT_TRUE(dialog.NameRow()->IsMultiValue());
    EXPECT_FALSE(dialog.NameRow()->IsEnabled());
    EXPECT_TRUE(dialog.CanDeleteSelection());

    dialog.RightRow(1)->UpdateValue(LangText(0, 0, 21));  // grant right 7 only
    ASSERT_EQ(dialog.IsModified(), 1);
    dialog.OnSave();
    // Only right 7 was edited, so it is set for both and right 5 stays as each had it: ONeil goes
    // from 00 to 01, and Pia from 04 to 04 + 01 = 05. Writing ONeil's rights to both would have
    // cost Pia right 5.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = 8")).toString(),
              QStringLiteral("01000000000000000000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = 9")).toString(),
              QStringLiteral("05000000000000000000"));
    dialog.reject();
    EXPECT_EQ(dialog.result(), IDCANCEL) << "the logged-in operator was not among them";
    EXPECT_EQ(dialog.m_bUserChanged, 1);
}

// Types `text` key by key into `w`, letters beyond ASCII as the keys of another keyboard layout.
void TypeKeys(QWidget* w, const QString& text)
{
    // keyClick with a char covers ASCII only. Other letters are sent as an unknown key that
    // carries the letter as its text, the part an edit box inserts.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Typed into the login with the keys, Enter last: the dialog closes without a message when the
// password is taken.
bool LogsInWithKeys(const QString& name, const QString& password)
{
    Answering<CDlgLogin> login;
    Show(login);
    // The box may already offer the name of the operator in g_user, and the typed name would be
    // added to it.
    login.NameBox()->clear();
    TypeKeys(login.NameBox(), name);
    TypeKeys(login.PasswordBox(), password);
    QTest::keyClick(login.PasswordBox(), Qt::Key_Return);
    // Both conditions are needed: a refused login leaves the dialog open and shows a message. A
    // successful one also changes g_user, which callers have to allow for.
    return !login.isVisible() && login.shown.isEmpty();
}

// A password holding an apostrophe and a double quote, typed with the keys into each of the three
// entries that take one, is the password the login takes.
TEST_F(DialogWidgetTest, APasswordWithQuotesTypedInEveryEntryIsThePasswordTheLoginTakes)
{
    // The two kinds of quotes are the characters that end a text or a name in SQL. The second
    // password begins and ends with one, so that trimming at the ends would show too.
    const QString first = QStringLiteral("it's \"a\""), second = QStringLiteral("\"O'k\"");
    g_user.m_nUserID = 1;
    static const int table[] = {5};
    {
        Answering<CDlgUserManage> dialog;
        QTreeWidgetItem* root = ShowUserManage(dialog, table, 1);
        ASSERT_EQ(root->childCount(), 2);
        // Made active so that QApplication::focusWidget() gives the row's open editor when Enter
        // is sent to it.
        QApplication::setActiveWindow(&dialog);
        ClickTreeItems(dialog.Tree(), {root->child(1)});
        ASSERT_EQ(dialog.NameRow()->GetValue().ToString(), QStringLiteral("ONeil"));
        for (CProperty* row : {dialog.PasswordRow(), dialog.ConfirmRow()}) {
            testsupport::TypeIntoRow(dialog.PropList(), row, first);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        auto* bar = dialog.findChild<CPaneToolBar*>();
        ASSERT_NE(bar, nullptr);
        CExButton* save = bar->GetButton(2);  // group, sort, save
        ASSERT_TRUE(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(dialog.IsModified(), 0);
        EXPECT_TRUE(dialog.shown.isEmpty());
        dialog.reject();
    }
    // This is the first password without its quotes. If the entries dropped those keys, it would
    // be accepted here, and typing the full password would succeed all the same.
    EXPECT_FALSE(LogsInWithKeys(QStringLiteral("ONeil"), QStringLiteral("its a"))) << "the keys are not dropped";
    ASSERT_TRUE(LogsInWithKeys(QStringLiteral("ONeil"), first)) << "the password set in user management";
    // The login has made ONeil the current operator, and the password change below works on him
    // and not on the administrator.
    ASSERT_EQ(g_user.m_nUserID, 8);

    Answering<CDlgChangePwd> change;
    Show(change);
    const QList<QLineEdit*> boxes = change.findChildren<QLineEdit*>();
    ASSERT_EQ(boxes.size(), 3);
    // The first box takes the present password, the other two the new one and its repetition.
    for (int i = 0; i < 3; ++i)
        QTest::keyClicks(boxes[i], i == 0 ? first : second);
    QTest::keyClick(boxes[2], Qt::Key_Return);
    EXPECT_EQ(change.result(), IDOK);
    EXPECT_TRUE(change.shown.isEmpty());
    EXPECT_TRUE(LogsInWithKeys(QStringLiteral("ONeil"), second)) << "the password set with the password change";
}


// Every printable key, letters beyond Latin and blanks at either end, typed into each entry: the
// password User Management stores and the one the password change stores are the ones the login
// takes as typed.
TEST_F(DialogWidgetTest, EveryKeyTypedIntoEveryEntryIsThePasswordTheLoginTakes)
{
    QStringList passwords;
    QString printable;
    // From '!' to '~' there are 94 characters. Pieces of 20 make five passwords: four full ones
    // and one of 14. The blank is left out here and tested by the passwords added below.
    for (char16_t c = 0x21; c <= 0x7E; ++c)
        printable += QChar(c);
    for (int at = 0; at < printable.size(); at += 20)
        passwords << printable.mid(at, 20);
    passwords << QStringLiteral("Пароль Ωμέγα 密码") << QStringLiteral(" two blanks ") << QStringLiteral("  ");
    g_user.m_nUserID = 1;
    static const int table[] = {5};
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        {
            Answering<CDlgUserManage> dialog;
            QTreeWidgetItem* root = ShowUserManage(dialog, table, 1);
            QApplication::setActiveWindow(&dialog);
            ClickTreeItems(dialog.Tree(), {root->child(1)});
            ASSERT_EQ(dialog.NameRow()->GetValue().ToString(), QStringLiteral("ONeil"));
            for (CProperty* row : {dialog.PasswordRow(), dialog.ConfirmRow()}) {
                // Clicking the row's name opens its entry, so the keys go to the focused widget.
                // Enter ends the entry before the next row is clicked.
                ClickRowName(dialog.PropList(), row);
                TypeKeys(QApplication::focusWidget(), password);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            CExButton* save = dialog.findChild<CPaneToolBar*>()->GetButton(2);  // group, sort, save
            ASSERT_TRUE(save && save->isEnabled());
            QTest::mouseClick(save, Qt::LeftButton);
            EXPECT_EQ(dialog.IsModified(), 0);
            EXPECT_TRUE(dialog.shown.isEmpty()) << dialog.shown.size() << " messages";
            dialog.reject();
        }
        ASSERT_TRUE(LogsInWithKeys(QStringLiteral("ONeil"), password)) << "set in user management";

        // The same keys the other way round, through the password change.
        QString reversed = password;
        // Makes the second password differ from the first, so that a change that stored nothing
        // would be noticed. The password of two blanks is the exception, as it reads the same both
        // ways.
        std::reverse(reversed.begin(), reversed.end());
        Answering<CDlgChangePwd> change;
        Show(change);
        const QList<QLineEdit*> boxes = change.findChildren<QLineEdit*>();
        ASSERT_EQ(boxes.size(), 3);
        for (int i = 0; i < 3; ++i)
            TypeKeys(boxes[i], i == 0 ? password : reversed);
        QTest::keyClick(boxes[2], Qt::Key_Return);
        EXPECT_EQ(change.result(), IDOK);
        EXPECT_TRUE(change.shown.isEmpty()) << change.shown.size() << " messages";
        EXPECT_TRUE(LogsInWithKeys(QStringLiteral("ONeil"), reversed)) << "set with the password change";
        // The logins above left ONeil as the current operator. The next round edits him in user
        // management again, as the administrator.
        g_user.m_nUserID = 1;
    }
}

} // namespace
