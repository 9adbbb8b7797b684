// The holiday schedule site as the operator opens it: new and special schedules, the 32 dates as
// stored (no date, 29 February, a date given twice, a stored 0) and the built-in schedule.
#include "access/config/tests/ConfigSiteTest.h"

#include "access/config/schedule/HolidayDates.h"
#include "access/config/schedule/HolidayPane.h"
#include "access/service/AcServer.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include "tests/support/TreeClicks.h"

namespace {

constexpr int kHolidaySite = 6;

// Stores schedules through the server, edits them through the page's rows and reads the result
// straight from the table, so a check does not depend on what the page shows after a save.
class HolidaySiteTest : public ConfigSiteTest<CAcDockHolidayPane, CAcDockHolidayProp> {
protected:
    // A stored schedule with dates from the first on (the others 0xFFFF).
    void Store(const char* name, std::vector<quint16> dates)
    {
        CHolidayData h;
        h.HolidayName = QString::fromLatin1(name);
        std::fill(std::begin(h.Dates), std::end(h.Dates), HolidayDates::kNoDate);
        // The list may hold at most kHolidayDates entries, as the copy does not check the length.
        std::copy(dates.begin(), dates.end(), std::begin(h.Dates));
        CAcServer server;
        ASSERT_EQ(server.HolidayScheduleAdd(h), 0);
    }
    void Open() { ConfigSiteTest::Open(kHolidaySite); }
    // The operator sets date n (1-based) on or off.
    void SetDate(int n, const QDate& date, bool on = true)
    {
        // Sets the value, then the modified flag, then notifies the page as a finished edit would.
        // The notification is where a date given twice is refused. An invalid date is replaced by
        // 1 January 2008, so that a row can be switched off without naming one.
        CPropEnableDateTime* row = page->DateRow(n - 1);
        row->SetDate(QDateTime(date.isValid() ? date : QDate(2008, 1, 1), QTime(0, 0)), on);
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    // The 32 stored dates of a schedule, read from its columns.
    std::vector<quint16> StoredDates(const QString& name)
    {
        // Any failure, or no row of that name, gives an empty list. Tests that index the result
        // therefore check its size first.
        CDataBase db;
        std::array<quint32, HolidayDates::kColumns> columns{};
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0
            || db.Query(QStringLiteral("SELECT * FROM HolidaySchedule WHERE HolidayName = ?"), {name}) < 0 || !db.HasData())
            return {};
        // Read as 64 bits and then cut to 32, so a column the database returns as -1 becomes
        // 0xFFFFFFFF, two dates that are off.
        for (int c = 0; c < HolidayDates::kColumns; ++c)
            columns[size_t(c)] = quint32(db.GetField(HolidayDates::ColumnName(c)).toLongLong());
        const HolidayDates dates = HolidayDates::FromColumns(columns);
        std::vector<quint16> values;
        for (int i = 0; i < kHolidayDates; ++i)
            values.push_back(dates.At(i));
        return values;
    }
};

// Saves an ordinary and a special schedule without touching a field, and checks that the dates are
// stored as 0xFFFF and that each kind gets an id from its own range: 1 to 63, or 1000 and up.
TEST_F(HolidaySiteTest, NewSchedulesSavedAtOnceHoldNoDate)
{
    Open();
    ASSERT_TRUE(pane->AddRecord());
    const QString name = LangText(1, CAcDockHolidayPane::kSection, 2);
    EXPECT_TRUE(page->IsModified()) << "a new schedule counts as changed";
    EXPECT_FALSE(page->DateRow(0)->IsDateEnabled());
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(StoredDates(name), std::vector<quint16>(kHolidayDates, HolidayDates::kNoDate)) << "not 0";
    const QStringList ids = SystemColumn(QStringLiteral("SELECT HolidayID FROM HolidaySchedule WHERE HolidayName = ?"), {name});
    ASSERT_EQ(ids.size(), 1);
    EXPECT_GT(ids[0].toInt(), 0);
    EXPECT_LT(ids[0].toInt(), 64);

    ASSERT_TRUE(pane->AddSpecial());
    const QString special = LangText(1, CAcDockHolidayPane::kSection, 36);
    ASSERT_EQ(pane->Selection().size(), 1u);
    // Not saved yet, the record still has the id kNewSpecialId (-2), so this covers the image
    // chosen by that id and not by the range from 1000.
    EXPECT_EQ(pane->ItemImage(*pane->RecordOf(pane->Selection().front())), CAcDockHolidayPane::kSpecialImage);
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_GE(SystemColumn(QStringLiteral("SELECT HolidayID FROM HolidaySchedule WHERE HolidayName = ?"), {special})
                  .value(0)
                  .toInt(),
              1000);
}

// Refuses a second 25 December while the first is on, stores 29 February, and then moves the date
// once its first holder is off.
TEST_F(HolidaySiteTest, ADateIsKeptOnceAndTheLeapDayIsADate)
{
    Store("Feasts", {quint16(1 * 256 + 1), quint16(25 * 256 + 12)});
    Open();
    fixture.Select({"Feasts"});
    ASSERT_TRUE(page->DateRow(1)->IsDateEnabled());
    {
        // Must exist before SetDate, which brings up the message box while it runs.
        commtest::BoxAnswer box(0);
        SetDate(5, QDate(2008, 12, 25));
        EXPECT_EQ(box.Text(), LangText(1, CAcDockHolidayProp::kPageSection, 6));
    }
    EXPECT_FALSE(page->DateRow(4)->IsDateEnabled()) << "the second 25 December is switched off";
    // Refusing the date does not undo the edit: the row is off, but it still counts as changed.
    EXPECT_TRUE(page->DateRow(4)->IsModified());
    SetDate(7, QDate(2008, 2, 29));
    page->OnSave();
    ASSERT_TRUE(Idle());
    std::vector<quint16> expected(kHolidayDates, HolidayDates::kNoDate);
    expected[0] = 1 * 256 + 1;
    expected[1] = 25 * 256 + 12;
    // Date 7 is index 6, and 29 February is stored as 29 * 256 + 2 = 7426.
    expected[6] = 29 * 256 + 2;
    EXPECT_EQ(StoredDates(QStringLiteral("Feasts")), expected);

    // With the first one switched off the date can move.
    fixture.Select({"Feasts"});
    // This has to come first: while date 2 holds 25 December, date 5 would be refused again.
    SetDate(2, QDate(), false);
    SetDate(5, QDate(2008, 12, 25));
    page->OnSave();
    ASSERT_TRUE(Idle());
    expected[1] = HolidayDates::kNoDate;
    expected[4] = 25 * 256 + 12;
    EXPECT_EQ(StoredDates(QStringLiteral("Feasts")), expected);
}

// The refused edit leaves date 5 as it was stored, so the record to write equals the stored one.
// The save must still go through because the row was edited.
TEST_F(HolidaySiteTest, AnEditedDateIsWrittenAndSentAgainAlsoWhenItEqualsTheStoredOne)
{
    Store("Feasts", {quint16(1 * 256 + 1), quint16(25 * 256 + 12)});
    // Cleared by hand after storing, so that the 1 found at the end can only come from the save.
    ExecSystem(QStringLiteral("UPDATE HolidaySchedule SET ModifyFlag = 0 WHERE HolidayName = 'Feasts'"));
    Open();
    fixture.Select({"Feasts"});
    {
        commtest::BoxAnswer box(0);
        SetDate(5, QDate(2008, 12, 25));   // refused: date 2 holds it; date 5 stays off, as stored
    }
    ASSERT_TRUE(page->DateRow(4)->IsModified());
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT ModifyFlag FROM HolidaySchedule WHERE HolidayName = 'Feasts'")),
              QStringList{"1"});
    // Looks for the log line that names a skipped schedule and expects none.
    EXPECT_TRUE(LinesFrom(Fmt(LangText(1, CAcDockHolidayPane::kSection, 13), QStringLiteral("Feasts"))).empty())
        << "the schedule is written, not skipped";
    EXPECT_FALSE(page->IsModified());
}

TEST_F(HolidaySiteTest, AStoredZeroShowsOffAndStaysUntilEdited)
{
    Store("Old", {});
    // Each column packs two dates, so two zeroed columns make dates 1 to 4 zero.
    ExecSystem(QStringLiteral("UPDATE HolidaySchedule SET Date1 = 0, Date2 = 0 WHERE HolidayName = 'Old'"));
    Open();
    fixture.Select({"Old"});
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(page->DateRow(i)->IsDateEnabled()) << i;
    EXPECT_FALSE(page->IsModified());
    // Date 3 shares the column Date2 with date 4. Writing 1 May, 1 * 256 + 5 = 261, into one half
    // must leave the 0 in the other half alone and not turn it into 0xFFFF.
    SetDate(3, QDate(2008, 5, 1));
    page->OnSave();
    ASSERT_TRUE(Idle());
    const std::vector<quint16> dates = StoredDates(QStringLiteral("Old"));
    ASSERT_EQ(dates.size(), size_t(kHolidayDates));
    EXPECT_EQ(dates[0], 0);
    EXPECT_EQ(dates[1], 0);
    EXPECT_EQ(dates[2], 1 * 256 + 5);
    EXPECT_EQ(dates[3], 0) << "not edited: left as stored";
}

// A click on a date that is not set opens its picker once, without a date; the date typed into
// it ticks it and is the date stored.
TEST_F(HolidaySiteTest, AClickOnADateNotSetOpensItsPickerAndTheDateTypedIsStored)
{
    // 12 January, with the day in the high byte. Date 2 stays off and is the row clicked below.
    Store("Feasts", {12 * 256 + 1});
    Open();
    ClickTreeItems(pane->Tree(), {fixture.Item(QStringLiteral("Feasts"))});
    CPropEnableDateTime* second = page->DateRow(1);
    ASSERT_FALSE(second->IsDateEnabled());
    // The row shows a language text in place of a date while it is off.
    ASSERT_EQ(second->FormatProperty(), LangText(0, 0, 11));
    ClickRowValue(page->PropList(), second);
    ASSERT_TRUE(second->IsInPlaceEditing());
    // The key goes to whichever widget has the focus, here the editor opened by the click; leaving
    // it this way must not switch the date on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(second->IsDateEnabled()) << "a click sets no date";

    // Clicking the name selects the row without opening the picker, so the typing starts from the
    // row itself.
    ClickRowName(page->PropList(), second);
    TypeAndEnter(QStringLiteral("12-25"));
    EXPECT_TRUE(second->IsDateEnabled());
    EXPECT_EQ(second->FormatProperty(), QStringLiteral("12-25"));
    page->OnSave();
    ASSERT_TRUE(Idle());
    const std::vector<quint16> dates = StoredDates(QStringLiteral("Feasts"));
    ASSERT_EQ(dates.size(), size_t(kHolidayDates));
    EXPECT_EQ(dates[0], 12 * 256 + 1);
    // The text is month first, the stored value has the day in the high byte: 12-25 becomes 25 *
    // 256 + 12 = 6412.
    EXPECT_EQ(dates[1], 25 * 256 + 12);
}

// A single built-in schedule is shown with its rows disabled, while several schedules hide the
// rows altogether. Save is off in both cases.
TEST_F(HolidaySiteTest, TheBuiltInScheduleAndSeveralSchedulesCannotBeEdited)
{
    Store("Feasts", {});
    Open();
    // The name is read from the table by id 0, so the test does not depend on its wording.
    const QString builtIn = SystemColumn(QStringLiteral("SELECT HolidayName FROM HolidaySchedule WHERE HolidayID = 0")).value(0);
    ASSERT_FALSE(builtIn.isEmpty());
    fixture.Select({builtIn});
    EXPECT_TRUE(page->NameRow()->IsVisible());
    EXPECT_FALSE(page->NameRow()->IsEnabled());
    EXPECT_FALSE(page->DateRow(0)->IsEnabled());
    EXPECT_FALSE(Enabled(*pane, RecordPaneBase::kCmdDelete));
    // Makes the page count as changed, so that Save can be off only because the schedule is built
    // in.
    page->MarkAllModified();
    EXPECT_FALSE(Enabled(*page, CDockPropPane::kCmdSave));
    // Drops the forced changes before the selection moves on.
    page->ClearModify();

    // The counter-check: leaving the built-in schedule must clear the flag and give Delete back.
    fixture.Select({"Feasts"});
    EXPECT_TRUE(page->DateRow(0)->IsEnabled());
    EXPECT_TRUE(Enabled(*pane, RecordPaneBase::kCmdDelete));

    fixture.Select({builtIn, "Feasts"});
    EXPECT_FALSE(page->NameRow()->IsVisible());
    EXPECT_FALSE(page->DateRow(0)->IsVisible());
    EXPECT_FALSE(Enabled(*page, CDockPropPane::kCmdSave));
}

} // namespace
