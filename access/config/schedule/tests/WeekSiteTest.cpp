// The week schedule site as the operator opens it: the times grid with its segment order rule and
// copies around the week, several schedules at once, new and special schedules, and the built-in
// ones. Renders build/test-output/week-schedule-page.png.
#include "access/config/tests/ConfigSiteTest.h"

#include "access/config/schedule/WeekPage.h"
#include "access/config/schedule/WeekPane.h"
#include "access/config/schedule/WeekTimes.h"
#include "access/service/AcServer.h"

#include "tests/support/WidgetTestSupport.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"

#include "access/personnel/frame/NameProperty.h"

#include "core/Language.h"
#include "core/TextFormat.h"

#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

using namespace record_frame;

// The site number that Open hands to the fixture in every test here.
constexpr int kWeekSite = 5;
// Grid rows count the days from Sunday as 0 to Saturday as 6. Column 0 holds the day's title and
// the times start at column 1: an odd column is a segment's start and the even one after it that
// segment's end.
constexpr int kSunday = 0, kMonday = 1, kTuesday = 2, kSaturday = 6;

// A time in the packed form the cells and the database use. TimeOf(0) is also what a cell without
// a time reads as, so the tests use it for "empty".
quint16 TimeOf(int hour, int minute = 0) { return WeekTimes::Time(hour, minute); }

// Tests first Store their schedules, then Open the site and select them, change cells with Edit or
// Copy, and save. A save runs on the pane's worker, so Idle has to come between OnSave and any
// look at the database through Stored.
class WeekSiteTest : public ConfigSiteTest<CAcDockWeekPane, CAcDockWeekProp> {
protected:
    void Open() { ConfigSiteTest::Open(kWeekSite); }
    // A stored schedule; times as (day, grid column, time).
    void Store(const char* name, std::initializer_list<std::tuple<int, int, quint16>> times)
    {
        // Cells not listed keep the default of CWeekData, which the tests read back as zero; an
        // empty list stores a schedule with no times at all.
        CWeekData w;
        w.WeekName = QString::fromLatin1(name);
        for (const auto& [day, column, time] : times)
            w.Times[WeekTimes::Index(day, column)] = time;
        CAcServer server;
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // as failed but runs on.
        ASSERT_EQ(server.WeekScheduleAdd(w), 0);
    }
    // The operator puts a time into a cell and leaves it.
    void Edit(int day, int column, quint16 time)
    {
        // Only the hour and minute differ from edit to edit; the date is the same filler each time
        // because the cell takes a full date and time.
        const QDateTime value(QDate(2000, 1, 1), QTime(WeekTimes::Hour(time), WeekTimes::Minute(time)));
        ASSERT_TRUE(page->Grid().Cells().CommitDate(day, column, value, true));
        // The page has to be told that the edit ended. The tests expect the segment's other time
        // to be in order after these two calls together.
        page->OnGridEndEdit(day, column);
    }
    void Copy(int day, unsigned command)
    {
        // The copy commands work from the row the menu was opened on, so the row is set before the
        // command is checked and run.
        page->SetMenuRow(day);
        ASSERT_TRUE(page->GridCommandEnabled(command));
        page->OnGridCommand(command);
    }
    // The stored times of a schedule, read from its columns.
    WeekTimes Stored(const QString& name)
    {
        // Reads the table itself instead of asking the page or the server class, so a test sees
        // what was really written.
        CDataBase db;
        std::array<quint32, WeekTimes::kColumns> columns{};
        // If the database does not open, the query fails or no row has the name, the columns stay
        // zero. A missing schedule therefore reads like an empty one, and a test that expects
        // zeros needs another sign that the row exists.
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) >= 0
            && db.Query(QStringLiteral("SELECT * FROM WeekSchedule WHERE WeekName = ?"), {name}) >= 0 && db.HasData())
            for (int c = 0; c < WeekTimes::kColumns; ++c)
                columns[size_t(c)] = quint32(db.GetField(WeekTimes::ColumnName(c)).toLongLong());
        // Each column packs one segment of one day, so 7 days of 3 segments make 21 columns and 42
        // times.
        return WeekTimes::FromColumns(columns);
    }
    // The centre of a cell in the coordinates of the list's viewport, which is the widget the
    // mouse events must go to.
    QPoint CellPoint(int row, int column) const
    {
        return page->ListView()->visualRect(page->ListView()->model()->index(row, column)).center();
    }
};

// Left and right presses on a time cell ask for topic 64; the day titles, the header and the empty
// space below the rows ask for 62, and the middle button asks for nothing.
TEST_F(WeekSiteTest, TimeCellsAskForTheirTopicAndTheDayTitlesForThePages)
{
    Store("Office", {});
    Open();
    fixture.Select({"Office"});
    HelpTopicHost& host = fixture.ShowInHelpHost();
    QWidget* cells = page->ListView()->viewport();
    // Three pixels above the bottom edge, which is below Saturday only if the page is taller than
    // its rows; rowAt gives a negative row there, and the next check makes sure of it.
    const QPoint belowRows(20, cells->height() - 3);
    ASSERT_LT(page->ListView()->rowAt(belowRows.y()), 0) << "the page is tall enough";
    ExpectHelpTopics(host.topics, {
        {"left on a start time", cells, CellPoint(kMonday, 1), Qt::LeftButton, {64}},
        {"right on an end time", cells, CellPoint(kMonday, 6), Qt::RightButton, {64}},
        {"left on a day's title", cells, CellPoint(kMonday, 0), Qt::LeftButton, {62}},
        {"left below the days", cells, belowRows, Qt::LeftButton, {62}},
        {"right on the header", page->ListView()->horizontalHeader()->viewport(), QPoint(80, 5), Qt::RightButton, {62}},
        {"middle on a start time", cells, CellPoint(kMonday, 1), Qt::MiddleButton, {}},
    });
    // A left click on a time cell opens its editor, so the editor is closed before the site goes
    // away.
    page->ListView()->CloseEditor();
}

// The operator types the times over the cells (Ctrl+A, then the digits) and clicks from cell to
// cell. A time no day has (24:00) is refused: the click on the next cell still ends its edit and
// opens that cell, and Save, clicked, refuses with a message that names the cell and stores
// nothing. Mended, Save stores every time typed.
TEST_F(WeekSiteTest, TimesTypedOverTheCellsAreSavedAndARefusedOneStopsTheSave)
{
    constexpr int kWednesday = 3;
    Store("Office", {});
    Open();
    fixture.ShowInHelpHost();
    // The schedule is picked with a mouse click on the tree, not through the fixture's Select, so
    // that the whole test runs on real input.
    frame_input::ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Office")));
    ASSERT_EQ(page->ShownCount(), 1);
    ExListView* grid = page->ListView();
    // The click does two jobs: it ends the edit in the previous cell and opens this one. The keys
    // go to whichever widget has the focus, so both the editor and the focus are checked before
    // typing.
    const auto type = [&](int day, int column, const char* keys) {
        // The window is active again after a message box (no window system does it offscreen).
        QApplication::setActiveWindow(grid->window());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(day, column));
        ASSERT_NE(grid->OpenEditor(), nullptr) << day << " " << column;
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(keys));
    };
    type(kMonday, 1, "0800");
    type(kMonday, 2, "1700");
    // This text is refused only when the next call clicks on Wednesday, because that click is what
    // ends the edit.
    type(kTuesday, 1, "2400");
    type(kWednesday, 1, "0900");
    EXPECT_EQ(grid->EditRow(), kWednesday) << "the click on the next cell opened it";
    EXPECT_EQ(page->CellTime(kMonday, 1), TimeOf(8));
    EXPECT_EQ(page->CellTime(kMonday, 2), TimeOf(17));
    EXPECT_EQ(page->CellTime(kTuesday, 1), TimeOf(0)) << "24:00 is not taken";
    // Refused texts are kept by row and column, in the form the cell shows: the typed 2400 is held
    // as 24:00 while the cell's time reads as zero.
    EXPECT_EQ(grid->RefusedCells(), (std::map<ExListView::CellKey, QString>{{{kTuesday, 1}, QStringLiteral("24:00")}}));

    // Clicks Save and gathers the texts of the message boxes that come up, until the pane's worker
    // is idle.
    const auto saveClicked = [this] {
        return frame_input::ClickSaveTakingMessages(*page, [this] { return !pane->Slot().busy(); });
    };
    QStringList said = saveClicked();
    // Exactly one message is expected, put together from the page's own texts and the refused
    // time.
    EXPECT_EQ(said, QStringList{Fmt(LangText(1, 2, 23), LangText(0, 0, 5002), LangText(1, CAcDockWeekProp::kPageSection, 5),
                                    QStringLiteral("24:00"))});
    // Monday's valid times must not be stored either: one refused cell holds back the whole save.
    // Office was stored at the start, so the zeros come from its row and not from a missing one.
    const auto nothing = Stored(QStringLiteral("Office")).Columns();
    EXPECT_EQ(std::count(nothing.begin(), nothing.end(), 0u), WeekTimes::kColumns) << "nothing stored";
    // The report's opening line is written by a save that runs, so its absence shows that the
    // refusal came before any work began.
    EXPECT_TRUE(LinesFrom(LangText(1, CAcDockWeekPane::kSection, 10)).empty()) << "no save ran";

    // Only the refused cell is typed again. Monday's and Wednesday's times are still waiting on
    // the page from the first attempt and go out with this save.
    type(kTuesday, 1, "1000");
    said = saveClicked();
    EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    const WeekTimes stored = Stored(QStringLiteral("Office"));
    EXPECT_EQ(stored.At(kMonday, 1), TimeOf(8));
    EXPECT_EQ(stored.At(kMonday, 2), TimeOf(17));
    EXPECT_EQ(stored.At(kTuesday, 1), TimeOf(10));
    // Tuesday had no end, so it stood at 00:00; a start of 10:00 is later than that and pulls the
    // end to 10:00.
    EXPECT_EQ(stored.At(kTuesday, 2), TimeOf(10)) << "the end follows a later start";
    EXPECT_EQ(stored.At(kWednesday, 1), TimeOf(9));
    EXPECT_TRUE(grid->RefusedCells().empty());
}

TEST_F(WeekSiteTest, TheNameHasANarrowLabelColumnAboveTheGrid)
{
    Store("Office", {});
    Open();
    fixture.ShowInHelpHost();
    frame_input::ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Office")));
    ASSERT_EQ(page->ShownCount(), 1);
    const CPropList& grid = page->PropList();
    // On a narrow grid a narrow label column would prove little, so the page has to be wide first.
    ASSERT_GT(grid.viewport()->width(), 300);
    // 50 pixels, or what the label needs to show whole.
    EXPECT_EQ(grid.GetPropertyColumnWidth(), std::max(50, grid.NamesWidth()));
}

// Moving a start past its end takes the end along, while setting an end that is later than its
// start changes nothing else. The second segment starts as 08:00 to 09:00 and the third is empty.
TEST_F(WeekSiteTest, ASegmentNeverEndsBeforeItStarts)
{
    Store("Office", {{kMonday, 3, TimeOf(8)}, {kMonday, 4, TimeOf(9)}});
    Open();
    fixture.Select({"Office"});
    EXPECT_EQ(page->CellTime(kMonday, 4), TimeOf(9));
    Edit(kMonday, 3, TimeOf(10));
    EXPECT_EQ(page->CellTime(kMonday, 4), TimeOf(10)) << "the end moves with the start";
    // The third segment becomes 00:00 to 07:30. The start of 08:00 entered next is later than
    // 07:30, so the end has to become 08:00.
    Edit(kMonday, 6, TimeOf(7, 30));
    EXPECT_EQ(page->CellTime(kMonday, 5), TimeOf(0)) << "an end after its start leaves the start";
    Edit(kMonday, 5, TimeOf(8));
    EXPECT_EQ(page->CellTime(kMonday, 6), TimeOf(8));
    EXPECT_EQ(page->ChangedRows().Rows().count(kMonday), 1u);
    page->OnSave();
    ASSERT_TRUE(Idle());
    const auto columns = Stored(QStringLiteral("Office")).Columns();
    // The column index is day times 3 plus the segment counted from 0: Monday's second segment is
    // 1 * 3 + 1 = 4. The end sits in the high 16 bits, and here both halves are 10:00.
    EXPECT_EQ(columns[4], quint32(TimeOf(10)) << 16 | TimeOf(10)) << "W1Seg2: start in the low half";
    EXPECT_EQ(columns[5], quint32(TimeOf(8)) << 16 | TimeOf(8)) << "W1Seg3";
    // Two of the 21 columns were written, so 19 must still be zero.
    EXPECT_EQ(std::count(columns.begin(), columns.end(), 0u), 19);
}

// Both schedules start at 08:00 but end at 09:00 and 10:00, so the end cell has no single value to
// compare with the new start. It takes the edited time: 07:00 replaces both ends, although neither
// was before 07:00.
TEST_F(WeekSiteTest, AMixedPartnerTakesTheEditedTimeOnEverySchedule)
{
    Store("Early", {{kTuesday, 1, TimeOf(8)}, {kTuesday, 2, TimeOf(9)}});
    Store("Late", {{kTuesday, 1, TimeOf(8)}, {kTuesday, 2, TimeOf(10)}});
    Open();
    fixture.Select({"Early", "Late"});
    EXPECT_TRUE(page->NameRow()->IsMultiValue());
    // One name cannot be given to several schedules, so the row is locked while more than one is
    // selected.
    EXPECT_FALSE(page->NameRow()->IsEnabled());
    EXPECT_FALSE(page->Grid().IsItemMultiValue(kTuesday, 1));
    EXPECT_TRUE(page->Grid().IsItemMultiValue(kTuesday, 2));
    Edit(kTuesday, 1, TimeOf(7));
    // The mark matters because a mixed cell that is not modified is left as it was in each
    // schedule when saving.
    EXPECT_TRUE(page->Grid().IsItemModified(kTuesday, 2)) << "the mixed end counts as changed";
    page->OnSave();
    ASSERT_TRUE(Idle());
    for (const char* name : {"Early", "Late"}) {
        const WeekTimes stored = Stored(QString::fromLatin1(name));
        EXPECT_EQ(stored.At(kTuesday, 1), TimeOf(7)) << name;
        EXPECT_EQ(stored.At(kTuesday, 2), TimeOf(7)) << name;
    }
}

TEST_F(WeekSiteTest, SchedulesSavedTogetherTakeEveryModifiedTimeAndAreSentAgain)
{
    Store("Early", {{kTuesday, 1, TimeOf(8)}, {kTuesday, 2, TimeOf(17)}});
    Store("Late", {{kTuesday, 1, TimeOf(9)}, {kTuesday, 2, TimeOf(17)}});
    // The flags are cleared after storing, so that a 1 found later can only come from the save
    // under test.
    ExecSystem(QStringLiteral("UPDATE WeekSchedule SET ModifyFlag = 0"));
    Open();
    fixture.Select({"Early", "Late"});
    ASSERT_TRUE(page->Grid().IsItemMultiValue(kTuesday, 1));
    // The start is mixed, 08:00 and 09:00. Entering 08:00 changes Late but gives Early the time it
    // already has, and the cell must still count as modified for both.
    Edit(kTuesday, 1, TimeOf(8));   // Early's own time
    page->OnSave();
    ASSERT_TRUE(Idle());
    // The report line for a schedule that a save leaves out as unchanged. Early must not get it,
    // though its stored times end up the same.
    const QString skipped = LangText(1, CAcDockWeekPane::kSection, 13);
    for (const char* name : {"Early", "Late"}) {
        EXPECT_EQ(Stored(QString::fromLatin1(name)).At(kTuesday, 1), TimeOf(8)) << name;
        EXPECT_EQ(SystemColumn(QStringLiteral("SELECT ModifyFlag FROM WeekSchedule WHERE WeekName = ?"),
                               {QString::fromLatin1(name)}),
                  QStringList{"1"})
            << name << " is sent to the controllers again";
        EXPECT_TRUE(LinesFrom(Fmt(skipped, QString::fromLatin1(name))).empty()) << name << " is not skipped";
    }
}

// A copy replaces the whole day, empty segments included, and the days wrap: the day before Sunday
// is row 6 and the day after Saturday is row 0. Cells that differ between the selected schedules
// are passed over.
TEST_F(WeekSiteTest, CopiesGoAroundTheWeekAndLeaveMixedTimes)
{
    Store("Shop", {{kSunday, 1, TimeOf(8)}, {kSunday, 2, TimeOf(17)}, {kSaturday, 3, TimeOf(20)}, {kSaturday, 4, TimeOf(22)}});
    Store("Bar", {{kSunday, 1, TimeOf(9)}, {kSunday, 2, TimeOf(17)}, {kSaturday, 3, TimeOf(20)}, {kSaturday, 4, TimeOf(22)}});
    Open();
    fixture.Select({"Shop"});
    Copy(kSunday, kCmdCopyToPrevious);
    EXPECT_EQ(page->CellTime(kSaturday, 1), TimeOf(8)) << "Sunday's previous day is Saturday";
    // Saturday had a second segment from 20:00 to 22:00; Sunday's empty one has replaced it.
    EXPECT_EQ(page->CellTime(kSaturday, 3), TimeOf(0));
    Copy(kSaturday, kCmdCopyToNext);
    EXPECT_EQ(page->CellTime(kSunday, 1), TimeOf(8));
    EXPECT_EQ(page->CellTime(kSunday, 3), TimeOf(0)) << "Saturday's next day is Sunday";
    // Monday stays empty, so neither copy went to the wrong neighbour.
    EXPECT_EQ(page->CellTime(kMonday, 1), TimeOf(0));

    // Nothing has been saved so far, so after this the database still holds the times stored at
    // the start, with Saturday's 20:00 to 22:00.
    page->ClearModify();
    page->OnCommitModified();   // as a discard would: the next selection asks nothing
    fixture.Select({"Shop", "Bar"});
    ASSERT_TRUE(page->Grid().IsItemMultiValue(kSunday, 1));
    // Sunday's start differs, 08:00 and 09:00, while its end is 17:00 in both. Only the end and
    // the empty segments can be copied.
    Copy(kSunday, kCmdCopyToAll);
    for (int day = kMonday; day <= kSaturday; ++day) {
        EXPECT_FALSE(page->Grid().IsItemModified(day, 1)) << day << ": a mixed start is not copied";
        EXPECT_EQ(page->CellTime(day, 2), TimeOf(17)) << day;
    }
    page->OnSave();
    ASSERT_TRUE(Idle());
    for (const char* name : {"Shop", "Bar"}) {
        const WeekTimes stored = Stored(QString::fromLatin1(name));
        // The source day keeps each schedule's own start.
        EXPECT_EQ(stored.At(kSunday, 1), QByteArray(name) == "Shop" ? TimeOf(8) : TimeOf(9)) << name;
        // The start that was not copied leaves Monday at zero, beside the end of 17:00 that was.
        EXPECT_EQ(stored.At(kMonday, 1), TimeOf(0)) << name;
        EXPECT_EQ(stored.At(kMonday, 2), TimeOf(17)) << name;
        EXPECT_EQ(stored.At(kSaturday, 2), TimeOf(17)) << name;
        EXPECT_EQ(stored.At(kSaturday, 4), TimeOf(0)) << name << ": Sunday's empty segment too";
    }
}

TEST_F(WeekSiteTest, NewSchedulesHoldNoSegmentAndSpecialOnesStayOffTheGroupList)
{
    Open();
    ASSERT_TRUE(pane->AddRecord());
    page->OnSave();
    ASSERT_TRUE(Idle());
    const QString name = LangText(1, CAcDockWeekPane::kSection, 2);
    const auto columns = Stored(name).Columns();
    EXPECT_EQ(std::count(columns.begin(), columns.end(), 0u), WeekTimes::kColumns) << "42 zeros";
    // With no such row the value is an empty string, which converts to 0 and fails the next check.
    // This is what proves that the zeros above belong to a stored schedule.
    const int id = SystemColumn(QStringLiteral("SELECT WeekID FROM WeekSchedule WHERE WeekName = ?"), {name}).value(0).toInt();
    // Id 1 belongs to a built-in schedule, and an ordinary new one has to fall between 2 and 183.
    EXPECT_GT(id, 1);
    EXPECT_LT(id, 184);

    ASSERT_TRUE(pane->AddSpecial());
    const QString special = LangText(1, CAcDockWeekPane::kSection, 36);
    EXPECT_EQ(pane->ItemImage(*pane->RecordOf(pane->Selection().front())), CAcDockWeekPane::kSpecialImage);
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_GE(SystemColumn(QStringLiteral("SELECT WeekID FROM WeekSchedule WHERE WeekName = ?"), {special}).value(0).toInt(),
              1000);
    // The access-group page lists the schedules below 1000 only.
    QStringList offered;
    // The callback captures nothing and gets the list of names through the context pointer.
    CAcServer server;
    ASSERT_GE(server.WeekScheduleList(
                  [](void* context, CWeekData& w) {
                      *static_cast<QStringList*>(context) << w.WeekName;
                      return 0;
                  },
                  &offered, 0),
              0);
    EXPECT_TRUE(offered.contains(name));
    EXPECT_FALSE(offered.contains(special));
}

// A name that differs only in case makes the page modified, but the save treats the schedule as
// unchanged: the report holds the opening line, the line for a skipped schedule with the name as
// typed, and the closing line.
TEST_F(WeekSiteTest, ACaseOnlyRenameSavesNothingAndUnsavedSchedulesGoLocally)
{
    Store("Office", {});
    Open();
    fixture.Select({"Office"});
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("OFFICE"));
    ASSERT_TRUE(page->IsModified());
    page->OnSave();
    ASSERT_TRUE(Idle());
    const QString begin = LangText(1, CAcDockWeekPane::kSection, 10);
    EXPECT_EQ(LinesFrom(begin), (std::vector<ReportLine>{
                                    {begin, kBlack},
                                    {FormatText(LangText(1, CAcDockWeekPane::kSection, 13), {QStringLiteral("OFFICE")}),
                                     kUnchanged},
                                    {LangText(1, CAcDockWeekPane::kSection, 11), kBlack}}));
    // The condition leaves out the built-in schedules, and the stored name keeps its old spelling.
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT WeekName FROM WeekSchedule WHERE WeekID > 1")), QStringList{"Office"});

    // Each round adds a schedule that is never saved and deletes it again, so the count goes from
    // 3 to 4 and back. Its row leaves the list at once, without waiting for a worker.
    for (bool special : {false, true}) {
        ASSERT_TRUE(special ? pane->AddSpecial() : pane->AddRecord());
        ASSERT_EQ(fixture.Names().size(), 4);
        pane->DeleteSelection();
        EXPECT_FALSE(pane->Slot().busy()) << "no worker for a schedule never saved";
        EXPECT_EQ(fixture.Names().size(), 3) << special;
    }
}

// Office alone shows what is normally open to the operator; the same checks are then made with a
// built-in schedule added to the selection, which is enough to lock everything.
TEST_F(WeekSiteTest, BuiltInSchedulesLockNameTimesSaveDeleteAndTheMenu)
{
    Store("Office", {{kMonday, 1, TimeOf(8)}, {kMonday, 2, TimeOf(17)}});
    Open();
    // The name of the built-in schedule is read from the database, so the test does not depend on
    // its wording.
    const QString always = SystemColumn(QStringLiteral("SELECT WeekName FROM WeekSchedule WHERE WeekID = 1")).value(0);
    ASSERT_FALSE(always.isEmpty());

    fixture.Select({"Office"});
    EXPECT_TRUE(page->NameRow()->IsEnabled());
    EXPECT_TRUE(page->Grid().IsColumnEnable(1));
    EXPECT_TRUE(Enabled(*pane, RecordPaneBase::kCmdDelete));
    // The caller owns the menu, hence the smart pointer. For a locked selection no menu is made
    // and the result is null.
    std::unique_ptr<QMenu> menu(page->CreateGridMenu(CellPoint(kMonday, 1)));
    EXPECT_NE(menu, nullptr);
    menu.reset();
    // The picture is taken while only Office is selected, so it shows the grid open for editing.
    const QImage picture = SaveAndGrabPicture(*fixture.site, "week-schedule-page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, *page->ListView()));

    fixture.Select({"Office", always});
    EXPECT_FALSE(page->NameRow()->IsEnabled());
    // Column 0 is skipped because it holds the day titles, not times.
    for (int c = 1; c <= WeekTimes::kGridColumns; ++c)
        EXPECT_FALSE(page->Grid().IsColumnEnable(c)) << c;
    EXPECT_FALSE(Enabled(*pane, RecordPaneBase::kCmdDelete));
    menu.reset(page->CreateGridMenu(CellPoint(kMonday, 1)));
    EXPECT_EQ(menu, nullptr);
    // Save would also be off on a page without changes. With every field marked, only the lock can
    // keep it off.
    page->MarkAllModified();
    EXPECT_FALSE(Enabled(*page, CDockPropPane::kCmdSave));
    page->ClearModify();
}

} // namespace
