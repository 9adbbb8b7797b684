// The leave, overtime and manual-sign dialogs over their forms: the types offered by the mode,
// OK availability in edit mode, the type-2 refusal, the approver carried to the next dialog, the
// overtime span written back into the rows, the sign role hidden in basic mode. Renders
// build/test-output/leave-dialog-type2.png.
// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/ui/records/RecordDialogs.h"

#include "AtSiteTestSupport.h"
#include "communication/tests/CommTestSupport.h"
#include "tests/support/RefusedValueSteps.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/Language.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"
#include "tests/support/HangLimit.h"

#include <QDir>
#include <QTest>
#include <QImage>
#include <QTemporaryDir>
#include <QPushButton>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace at_records;

namespace {

// gtest builds a new fixture object for each test, so m_profileDir gives every test a new
// temporary directory and a profile file that no other test has written. The base class gets
// 2024-06-03, the same day StoredLeave puts on its records.
class RecordDialogTest : public AtSiteTest {
protected:
    RecordDialogTest() : AtSiteTest(QDate(2024, 6, 3)) {}
    void SetUp() override
    {
        AtSiteTest::SetUp();
        ASSERT_TRUE(m_profileDir.isValid());
        g_property.Initialize(m_profileDir.filePath(QStringLiteral("profile.xml")));
    }
    // Undoes SetUp in reverse order. The profile is closed here because m_profileDir deletes its
    // directory later, when the fixture object is destroyed.
    void TearDown() override
    {
        g_property.Uninitialize();
        AtSiteTest::TearDown();
    }

    // Writes a value into a row as its editor would and tells the dialog.
    static void Edit(CAtRecordDialog& dialog, uint32_t data, const PropVariant& value)
    {
        // OnPropertyModified is handed the row and not the value, so the value has to be in the
        // row before the call; otherwise the dialog would read the old one.
        CProperty* row = dialog.Row(data);
        row->SetValue(value);
        row->SetModifiedFlag();
        dialog.OnPropertyModified(0, row);
    }
    // Picks an option as the row's editor would. The option's number and its text are two separate
    // settings of the row, so both are set before the dialog is told.
    static void Choose(CAtRecordDialog& dialog, uint32_t data, uint32_t option)
    {
        CProperty* row = dialog.Row(data);
        row->SetCurOptionItemData(option);
        row->SetValue(PropVariant::Bstr(row->GetOptionByData(option)));
        row->SetModifiedFlag();
        dialog.OnPropertyModified(0, row);
    }
    static void EditDate(CAtRecordDialog& dialog, uint32_t data, const QDateTime& date)
    {
        // The cast is unchecked, so data has to name a date-time row of the dialog.
        auto* row = static_cast<CPropDateTime*>(dialog.Row(data));
        row->SetDate(date);
        row->SetModifiedFlag();
        dialog.OnPropertyModified(0, row);
    }

    QTemporaryDir m_profileDir;
};

// A clock value keeps the hour in the high byte and the minute in the low one: 0x0E1E gives 14:30.
// An hour above 23, which LeaveForm accepts in extended mode, would give an invalid QTime.
QTime ClockOf(uint16_t clock)
{
    return QTime(clock >> 8, clock & 0xFF);
}

// The record an edit starts from. Start and end share one day, the clock times keep the defaults
// of CLeave1, and the memo "dentist" is what later edits are compared with.
CLeave1 StoredLeave(uint8_t type)
{
    CLeave1 leave;
    leave.LeaveID = 5;
    leave.EmployeeID = 1;
    leave.EmployeeName = QStringLiteral("Annabel Warehouse-Keeper");
    leave.Code = QStringLiteral("E-2026-0001");
    leave.LeaveType = type;
    leave.LDateStart = leave.LDateEnd = QDateTime(QDate(2024, 6, 3), QTime(0, 0));
    leave.Memo = QStringLiteral("dentist");
    return leave;
}

TEST_F(RecordDialogTest, LeaveTypesAndOkInEditMode)
{
    // After the record come the edit flag, the number of employees and the mode, with 0 for basic
    // and 1 for extended.
    CAtDlgLeave dialog(StoredLeave(LeaveKind::DaySettings), true, 1, 0);
    CProperty* type = dialog.Row(LeaveForm::Type);
    EXPECT_EQ(type->GetOptionCount(), 2) << "basic mode offers two types";
    EXPECT_EQ(type->GetValue().ToString(), LangText(1, kLeaveSection, 26)) << "a stored type 2 still shows its text";
    EXPECT_TRUE(dialog.Row(LeaveForm::ArriveFlag)->IsVisible());
    EXPECT_FALSE(dialog.Row(LeaveForm::DateEnd)->IsVisible());

    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    Edit(dialog, LeaveForm::Memo, PropVariant::Bstr(QStringLiteral("doctor")));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // OK depends on a comparison with the record the dialog opened with, not on the row's modified
    // flag, which Edit sets on this call as well.
    Edit(dialog, LeaveForm::Memo, PropVariant::Bstr(QStringLiteral("dentist")));
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "a value set back is no change";

    CAtDlgLeave extended(StoredLeave(LeaveKind::WholeDays), true, 1, 1);
    EXPECT_EQ(extended.Row(LeaveForm::Type)->GetOptionCount(), 3);
    Choose(extended, LeaveForm::Type, LeaveKind::PartOfDay);
    EXPECT_TRUE(extended.Row(LeaveForm::TimeStart)->IsVisible());
    EXPECT_FALSE(extended.Row(LeaveForm::DateEnd)->IsVisible());
    // A start of 14:00 takes the end along to 14:00. The end at 12:00 then lies before the start
    // and pulls it back to 12:00, which has to show in both the row and the record.
    Edit(extended, LeaveForm::TimeStart, PropVariant::UI2(MakeClock(14, 0)));
    Edit(extended, LeaveForm::TimeEnd, PropVariant::UI2(MakeClock(12, 0)));
    EXPECT_EQ(extended.Row(LeaveForm::TimeStart)->GetValue().ToUInt64(), MakeClock(12, 0));
    EXPECT_EQ(extended.Record().TimeStart, MakeClock(12, 0));

    // From 2024-01-10 to 2025-03-01 is 416 days, but a leave may span 365 at most, so the start
    // moves to 365 days before the new end, 2024-03-01. The type goes back to whole days first
    // because a part-of-day leave hides the end date.
    EditDate(extended, LeaveForm::DateStart, QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
    Choose(extended, LeaveForm::Type, LeaveKind::WholeDays);
    EditDate(extended, LeaveForm::DateEnd, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    EXPECT_EQ(static_cast<CPropDateTime*>(extended.Row(LeaveForm::DateStart))->GetDate().date(), QDate(2024, 3, 1));
}

TEST_F(RecordDialogTest, TypeTwoWithoutFlagsIsRefusedAndRendered)
{
    CAtDlgLeave dialog(StoredLeave(LeaveKind::WholeDays), false, 1, 1);
    // Changing the type sets neither flag, so the arrival limit is disabled and OK has to be
    // refused below.
    Choose(dialog, LeaveForm::Type, LeaveKind::DaySettings);
    EXPECT_FALSE(dialog.Row(LeaveForm::ArriveLimit)->IsEnabled());
    dialog.show();
    QImage shot = dialog.grab().toImage();
    QDir().mkpath(TestOutputDir());
    EXPECT_TRUE(shot.save(TestOutputDir() + QStringLiteral("/leave-dialog-type2.png")));
    // The arrival-limit flag row is drawn with its value.
    const QRect rect = dialog.Row(LeaveForm::ArriveFlag)->GetRect().translated(
        dialog.PropList().viewport()->mapTo(&dialog, QPoint(0, 0)));
    ASSERT_FALSE(rect.isEmpty());
    // Pixels that differ from this sample count as ink. The loops leave out the outermost pixels
    // of the rectangle, so a border of the row is not taken for text.
    const QColor background = shot.pixelColor(rect.right() - 2, rect.top() + 2);
    int ink = 0;
    for (int y = rect.top() + 1; y < rect.bottom(); ++y)
        for (int x = rect.left() + 1; x < rect.right(); ++x)
            ink += shot.pixelColor(x, y) != background ? 1 : 0;
    EXPECT_GT(ink, 20);

    {
        // The answer has to exist before accept(), which raises the box. The block ends its life
        // before the second answer is made, so the two do not compete for one box.
        commtest::BoxAnswer ok(0);
        dialog.accept();
        EXPECT_EQ(ok.Text(), LangText(1, kLeaveSection, 81));
    }
    EXPECT_TRUE(dialog.isVisible()) << "the refusal keeps the dialog open";
    // One flag is enough for type 2. The work flag also enables its minutes row, and the next
    // accept() gets past the refusal to the confirmation, where 0 answers OK.
    Choose(dialog, LeaveForm::WorkFlag, 1);
    EXPECT_TRUE(dialog.Row(LeaveForm::WorkTimes)->IsEnabled());
    commtest::BoxAnswer confirm(0);
    dialog.accept();
    EXPECT_EQ(confirm.Text(), LangText(1, kLeaveSection, 51));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Minutes beyond the row's range, then OK clicked or Enter pressed: the dialog stays open on them
// and asks nothing; minutes it takes go on to the confirmation.
TEST_F(RecordDialogTest, ARefusedWorkTimeKeepsTheDialogOpenAndAsksNothing)
{
    CAtDlgLeave dialog(StoredLeave(LeaveKind::WholeDays), false, 1, 1);
    Choose(dialog, LeaveForm::Type, LeaveKind::DaySettings);
    // Without the work flag the minutes row would be disabled, and OK would end in the refusal
    // instead of the confirmation.
    Choose(dialog, LeaveForm::WorkFlag, 1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
    commtest::BoxAnswer confirm(1);
    // The helper gets the row, a text it must refuse, one it must take, the action to try and a
    // probe that tells whether the action had an effect. LeaveForm would cut too large a number to
    // its maximum; here the row has to refuse it first.
    testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
        "work minutes", {&dialog.PropList(), LeaveForm::WorkTimes, QStringLiteral("9999"), QStringLiteral("60"),
                         [&] { testsupport::ClickButton(dialog.OkButton()); },
                         [&] { return confirm.Seen() > 0 || dialog.result() == QDialog::Accepted; }});
    EXPECT_EQ(confirm.Text(), LangText(1, kLeaveSection, 51));
    EXPECT_EQ(dialog.Row(LeaveForm::WorkTimes)->GetValue().ToInt64(), 60);
}

// Each dialog as it opens: every row's name and value drawn whole at the default font, the names
// in their 120-pixel column and the values beside it. Renders record-dialog-*.png.
TEST_F(RecordDialogTest, NamesAndValuesShowWhole)
{
    COvertime overtime;
    overtime.EmployeeName = QStringLiteral("Annabel Warehouse-Keeper");
    overtime.Code = QStringLiteral("E-2026-0001");
    CSourceSign sign;
    sign.EmployeeName = overtime.EmployeeName;
    sign.Code = overtime.Code;
    sign.Ordinal = 1;
    // Holds a way to open a dialog rather than the dialog, so that one is shown and destroyed
    // before the next is built. The lambdas that capture by reference read overtime and sign,
    // which live to the end of the test.
    struct Case {
        const char* picture;
        std::function<std::unique_ptr<CAtRecordDialog>()> open;
    };
    const Case cases[] = {
        {"record-dialog-leave-whole-days.png",
         [] { return std::make_unique<CAtDlgLeave>(StoredLeave(LeaveKind::WholeDays), true, 1, 1); }},
        {"record-dialog-leave-part-of-day.png",
         [] { return std::make_unique<CAtDlgLeave>(StoredLeave(LeaveKind::PartOfDay), true, 1, 1); }},
        {"record-dialog-leave-arrival-and-work.png",
         [] { return std::make_unique<CAtDlgLeave>(StoredLeave(LeaveKind::DaySettings), false, 1, 1); }},
        {"record-dialog-leave-basic.png", [] { return std::make_unique<CAtDlgLeave>(CLeave1(), false, 2, 0); }},
        {"record-dialog-overtime.png", [&] { return std::make_unique<CAtDlgOvertime>(overtime, true, 1); }},
        {"record-dialog-sign.png", [&] { return std::make_unique<CAtDlgSourceSign>(sign, true, 1, 1); }},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CAtRecordDialog> dialog = c.open();
        dialog->show();
        SaveWidgetPicture(*dialog, c.picture);  // the grab paints every row
        int rows = 0;
        // Rows are looked up by number, and a number the dialog does not use gives null. A row
        // numbered 16 or above would go unchecked unless this bound grows.
        for (uint32_t data = 0; data < 16; ++data) {
            const CProperty* row = dialog->Row(data);
            if (!row || !row->IsVisible())
                continue;
            ++rows;
            EXPECT_FALSE(row->IsNameTruncated()) << c.picture << ": " << row->GetName().toStdString();
            EXPECT_FALSE(row->IsValueTruncated()) << c.picture << ": " << row->GetName().toStdString() << " = "
                                                  << row->FormatProperty().toStdString();
        }
        // Without this count, a dialog whose rows were all missing or hidden would pass with
        // nothing checked.
        EXPECT_GE(rows, 5) << c.picture;
    }
}

TEST_F(RecordDialogTest, ApproverCarriesToTheNextDialogCut)
{
    const QString longName = QString(120, QLatin1Char('a'));
    {
        CAtDlgLeave leave(CLeave1(), false, 2, 0);
        EXPECT_TRUE(leave.Row(LeaveForm::Name)->IsMultiValue());
        Edit(leave, LeaveForm::Subscriber, PropVariant::Bstr(longName));
        commtest::BoxAnswer cancel(1);   // the confirmation is answered Cancel: the approver stays stored
        leave.accept();
    }
    // The approver typed in the leave dialog is remembered outside it and taken up by both other
    // dialogs in add mode. Of its 120 characters 100 are kept, checked once in the record and once
    // in the row.
    CAtDlgOvertime overtime(COvertime(), false, 1);
    EXPECT_EQ(overtime.Record().Subscriber, longName.left(100));
    CAtDlgSourceSign sign(CSourceSign(), false, 1, 0);
    EXPECT_EQ(sign.Row(SourceSignForm::Subscriber)->GetValue().ToString(), longName.left(100));

    // An edit opens with the stored record's approver, not the remembered one.
    CSourceSign stored;
    stored.Subscriber = QStringLiteral("Eva");
    EXPECT_EQ(CAtDlgSourceSign(stored, true, 1, 0).Record().Subscriber, "Eva");
}

TEST_F(RecordDialogTest, OvertimeSpanAndRateInTheRows)
{
    CAtDlgOvertime dialog(COvertime(), false, 1);
    EXPECT_EQ(dialog.Row(OvertimeForm::Minutes)->GetValue().ToInt64(), 1440);
    EXPECT_EQ(dialog.Row(OvertimeForm::Rate)->FormatProperty(), "2.0");
    EXPECT_TRUE(dialog.OkButton()->isEnabled()) << "add mode";

    // The date is read once, so start, end and the expected end agree even if midnight passes
    // during the test.
    const QDate today = QDate::currentDate();
    EditDate(dialog, OvertimeForm::Start, QDateTime(today, QTime(8, 0)));
    // From 08:00 today to 23:59 tomorrow is 2400 minutes, first and last included. The limit is
    // 1440, so the end is pulled back to 07:59 tomorrow.
    EditDate(dialog, OvertimeForm::End, QDateTime(today.addDays(1), QTime(23, 59)));
    EXPECT_EQ(static_cast<CPropDateTime*>(dialog.Row(OvertimeForm::End))->GetDate(),
              QDateTime(today.addDays(1), QTime(7, 59)));
    EXPECT_EQ(dialog.Row(OvertimeForm::Minutes)->GetValue().ToInt64(), 1440);
    // The rate is entered as digits without the point: "15" is 15 tenths, or 1.5.
    Edit(dialog, OvertimeForm::Rate, PropVariant::Bstr(QStringLiteral("15")));
    EXPECT_EQ(dialog.Record().OTRate, 15);
}

TEST_F(RecordDialogTest, AVanishedLeaveIsToldWithItsReason)
{
    // 1 stands for a leave that was found and needs no message. 0 gives the headline and the
    // reason for a missing record, a negative value the same headline with another ending.
    EXPECT_EQ(LeaveFindMessage(1), QString());
    EXPECT_EQ(LeaveFindMessage(0), LangText(1, kLeaveSection, 82) + "\n" + LangText(1, kLeaveSection, 83));
    const QString failed = LeaveFindMessage(-53);
    EXPECT_TRUE(failed.startsWith(LangText(1, kLeaveSection, 82)));
    EXPECT_FALSE(failed.endsWith(LangText(1, kLeaveSection, 83)));
    // If text 83 were empty, the comparison for 0 would pass with no reason told.
    EXPECT_FALSE(LangText(1, kLeaveSection, 83).isEmpty());
}

// The same keys give the same time in every time row of the leave dialog, whichever of its two
// fields the editor stands in: Home goes to the hour, as in the date-time rows a picker's Home
// goes to its first field. The row's name clicked, then the keys, then Enter.
TEST_F(RecordDialogTest, TheSameKeysGiveTheSameTimeInEveryTimeRow)
{
    struct Keys {
        const char* name;
        std::vector<Qt::Key> before;   // keys pressed before the digits
        const char* digits;
        int hour, minute;
    };
    // Each row starts at 00:30. Four digits fill hour and minute, so "1100" typed while still in
    // the minutes would not give 11:00. Two digits change the hour alone, which makes "08" into
    // 08:30.
    const Keys keys[] = {
        {"typed", {}, "0900", 9, 0},
        {"Home, typed", {Qt::Key_Home}, "0900", 9, 0},
        {"in the minutes, Home", {Qt::Key_Right, Qt::Key_Home}, "1100", 11, 0},
        {"End, Home", {Qt::Key_End, Qt::Key_Home}, "1745", 17, 45},
        {"End, Home, a two-digit hour only", {Qt::Key_End, Qt::Key_Home}, "08", 8, 30},
    };
    struct Row {
        const char* name;
        uint8_t type;
        uint32_t data;
        uint16_t CLeave1::*field;
    };
    const Row rows[] = {
        {"start", LeaveKind::PartOfDay, LeaveForm::TimeStart, &CLeave1::TimeStart},
        {"end", LeaveKind::PartOfDay, LeaveForm::TimeEnd, &CLeave1::TimeEnd},
        {"arrival limit", LeaveKind::DaySettings, LeaveForm::ArriveLimit, &CLeave1::ArriveLimit},
    };
    for (const Row& row : rows) {
        for (const Keys& k : keys) {
            SCOPED_TRACE(std::string(row.name) + ": " + k.name);
            CLeave1 stored = StoredLeave(row.type);
            stored.TimeStart = stored.TimeEnd = stored.ArriveLimit = MakeClock(0, 30);
            CAtDlgLeave dialog(stored, false, 1, 1);
            // The arrival limit row is disabled until its flag is on, and the click below needs a
            // row that can be edited.
            if (row.data == LeaveForm::ArriveLimit)
                Choose(dialog, LeaveForm::ArriveFlag, 1);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
            // Qt reports a focus widget only while a window of the application is active, and the
            // keys below are sent to that widget.
            QApplication::setActiveWindow(&dialog);
            CProperty* target = dialog.Row(row.data);
            ClickRowName(dialog.PropList(), target);
            ASSERT_TRUE(target->IsInPlaceEditing());
            for (Qt::Key key : k.before)
                QTest::keyClick(QApplication::focusWidget(), key);
            TypeAndEnter(QString::fromLatin1(k.digits));
            EXPECT_EQ(ClockOf(dialog.Record().*row.field), QTime(k.hour, k.minute));
        }
    }
}

TEST_F(RecordDialogTest, SignRoleOnlyInExtendedMode)
{
    CAtDlgSourceSign basic(CSourceSign(), false, 1, 0);
    EXPECT_FALSE(basic.Row(SourceSignForm::Role)->IsVisible());
    EXPECT_EQ(basic.Record().Ordinal, 0);

    CSourceSign out;
    out.Ordinal = 1;
    CAtDlgSourceSign extended(out, true, 1, 1);
    EXPECT_TRUE(extended.Row(SourceSignForm::Role)->IsVisible());
    EXPECT_EQ(extended.Row(SourceSignForm::Role)->GetValue().ToString(), LangText(0, 0, 9));
    // An edit without a change keeps OK off. The role counts as a change here because extended
    // mode shows its row.
    EXPECT_FALSE(extended.OkButton()->isEnabled());
    Choose(extended, SourceSignForm::Role, 0);
    EXPECT_TRUE(extended.OkButton()->isEnabled());
}

} // namespace
