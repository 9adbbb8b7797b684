// The day rule and holiday sites on a fixture database with the real engine: what a selection
// of several rules writes, the page's refusals and question, the list's delete (a new record
// alone, the question, a partial failure), Refresh asking the page, the holiday memo of several
// and the date coupling. Renders build/test-output/day-rules-two-selected.png.

// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/ui/rules/AtDockDayRegularProp.h"
#include "attendance/ui/rules/AtDockHolidayProp.h"
#include "attendance/ui/rules/AtRuleListPane.h"
#include "attendance/ui/tests/AtSiteTestSupport.h"

#include "core/ErrorMessage.h"
#include "ui/panes/DockReportPane.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "tests/support/RefusedValueSteps.h"

#include <QTest>

#include <algorithm>

using namespace sitetest;
using namespace day_rule;
using testsupport::TypeIntoRow;

namespace {

// A fixed day handed to the fixture, so that results do not depend on when the tests run. It lies
// between the two holidays used below, one in April and one in August.
const QDate kRuleSitesToday(2026, 5, 4);

// A row edited as the operator would: its value, its option, its mark, then the page's notice.
template <class Page>
void EditRow(Page& page, CProperty* row, const PropVariant& value, int option = -1)
{
    // The mixed state is read before the new value is set and cleared only once value and option
    // are in place. From then on the row stands for one value shared by all selected records.
    const bool mixed = row->IsMultiValue();
    row->SetValue(value);
    // An option of -1 means that the row has none to choose. Rows with a choice need the option's
    // data as well as its text.
    if (option >= 0)
        row->SetCurOptionItemData(uint32_t(option));
    if (mixed)
        row->ClearMultiValue();
    // The mark has to be set before the page is notified, so that the page finds the row already
    // modified when it handles the change.
    row->SetModifiedFlag();
    page.OnPropertyModified(0, row);
}

// The tests share one pattern: fill the database, open a site, select records, edit rows, save,
// wait for the worker, then compare the database, the report lines and the page's marks. Rows and
// triggers go in before the site is opened, because the list is loaded on opening.
class RuleSitesTest : public AtSiteTest {
protected:
    RuleSitesTest() : AtSiteTest(kRuleSitesToday) {}

    template <class Pane>
    bool Idle(Pane* pane)
    {
        // Loading, saving and deleting run on the pane's worker. After it stops, the pending
        // events are processed so that results still queued for the user interface arrive before a
        // test looks at them. The result is false if the worker did not stop in time.
        const bool idle = commtest::WaitUntil([pane] { return !pane->WorkerRunning(); });
        QApplication::processEvents();
        return idle;
    }
    bool OpenDayRules()
    {
        // Pane 1 is the list and pane 2 the page. A cast gives null if the site holds another
        // type, and the order of the return expression keeps Idle from being called on a null
        // pane.
        subsystem.ChangeSite(13);
        dayPane = dynamic_cast<CAtDockDayRegularPane*>(AccessSite()->Pane(1));
        dayPage = dynamic_cast<CAtDockDayRegularProp*>(AccessSite()->Pane(2));
        return dayPane && dayPage && Idle(dayPane);
    }
    bool OpenHolidays()
    {
        // Works like OpenDayRules, with the holiday site's number and pane types.
        subsystem.ChangeSite(16);
        holidayPane = dynamic_cast<CAtDockHolidayPane*>(AccessSite()->Pane(1));
        holidayPage = dynamic_cast<CAtDockHolidayProp*>(AccessSite()->Pane(2));
        return holidayPane && holidayPage && Idle(holidayPane);
    }
    template <class Pane>
    QTreeWidgetItem* Item(Pane* pane, const QString& name) const
    {
        // Returns the first child with this text, so record names must be unique within a test.
        // Without a root the loop does not run and the result is null.
        QTreeWidgetItem* root = pane->Root();
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                return root->child(i);
        return nullptr;
    }
    template <class Pane>
    void Select(Pane* pane, std::initializer_list<const char*> names)
    {
        // Items are selected silently and a single notice follows, so the page reacts once to the
        // whole selection and not to each step on the way. A missing name ends only this helper,
        // not the calling test, though the test is still marked as failed.
        CMultiTree& tree = pane->Tree();
        tree.SelectAll(false);
        for (const char* name : names) {
            QTreeWidgetItem* item = Item(pane, QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            tree.SetSelectSilence(item, true);
        }
        pane->OnTreeNotify(&tree, CMultiTree::kSelChanged);
    }
    bool Reported(const QString& text) const
    {
        // Compares the beginning only, so a line still counts when more follows the expected text.
        for (const QString& line : ReportTexts())
            if (line.startsWith(text))
                return true;
        return false;
    }
    int Column(const char* column, int id)
    {
        // A column name cannot be bound as an SQL parameter, so it is put into the text; the id is
        // bound. Count returns the integer the query yields, which serves for single values as
        // well as for counts.
        return Count(QStringLiteral("SELECT %1 FROM AttDayRegular WHERE RegularID = ?").arg(QLatin1String(column)),
                     {id});
    }
    void AddRule(int id, const char* name, int count = 2)
    {
        // Columns not named here take the defaults of the table. The tests rely on those being a
        // segment rule with 09:00-12:00 and 14:00-18:00.
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount) VALUES (?, ?, ?)"),
            {id, QString::fromLatin1(name), count});
    }
    void AddHoliday(int id, const char* name, const char* start, const char* end)
    {
        Run(QStringLiteral("INSERT INTO AttHoliday (HolidayID, HolidayName, HolidayStart, HolidayEnd, Memo) "
                           "VALUES (?, ?, ?, ?, '')"),
            {id, QString::fromLatin1(name), QString::fromLatin1(start), QString::fromLatin1(end)});
    }
    static QString DayText(unsigned id, const QString& name = {})
    {
        // The text is copied before the replacement because replace changes a string in place.
        // Without a name the text comes back as it is, including any "%s".
        const QString text = LangText(1, CAtDockDayRegularProp::kSection, id);
        return name.isEmpty() ? text : QString(text).replace(QStringLiteral("%s"), name);
    }

    // Null until the matching open function has run, so a test must assert its result before using
    // them.
    CAtDockDayRegularPane* dayPane = nullptr;
    CAtDockDayRegularProp* dayPage = nullptr;
    CAtDockHolidayPane* holidayPane = nullptr;
    CAtDockHolidayProp* holidayPage = nullptr;
};

TEST_F(RuleSitesTest, TwoRulesShowTheSmallerSegmentCountAndSaveOnlyTheChangedTime)
{
    AddRule(1, "Two", 2);
    AddRule(2, "Three", 3);
    // The column holds a time as hour times 256 plus minutes, so this is 17:00. The other rule
    // keeps 18:00, which makes the second end a mixed value.
    Run(QStringLiteral("UPDATE AttDayRegular SET OffDuty2 = ? WHERE RegularID = 2"), {17 * 256});
    ASSERT_TRUE(OpenDayRules());
    Select(dayPane, {"Two", "Three"});
    EXPECT_TRUE(dayPage->Row(OnDutyId(2))->IsVisible());
    EXPECT_FALSE(dayPage->Row(OnDutyId(3))->IsVisible());
    EXPECT_FALSE(dayPage->Row(kName)->IsEnabled());
    EXPECT_TRUE(dayPage->Row(OffDutyId(2))->IsMultiValue()) << "17:00 and 18:00 differ";
    const QImage shot = Render(QStringLiteral("day-rules-two-selected.png"));
    // The page's rectangle is translated into the frame's coordinates to find it in the rendered
    // picture.
    const QRect pageRect(dayPage->mapTo(frame.get(), QPoint(0, 0)), dayPage->size());
    // Every second pixel in both directions is sampled, and those darker than grey level 100 are
    // counted as text or lines. A page that stayed blank would fall short of 200.
    int ink = 0;
    for (int y = pageRect.top(); y < pageRect.bottom(); y += 2)
        for (int x = pageRect.left(); x < pageRect.right(); x += 2)
            ink += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(ink, 200) << "the page shows its rows";

    EditRow(*dayPage, dayPage->Row(OnDutyId(1)), PropVariant::UI2(MakeClock(8, 30)));
    // Exactly one bit is set, so the rows that merely show mixed values are not taken as edited.
    EXPECT_EQ(dayPage->ModifiedMask(), uint64_t(1) << OnDutyId(1));
    {
        // The second ends differ: the window is left to the service.
        commtest::BoxAnswer yes(0);
        // The answer must be prepared before this call, because the message box runs inside it.
        // The number given to BoxAnswer is the index of the button to press, here 0 for yes.
        dayPage->OnSave();
        EXPECT_EQ(yes.Text(), DayText(CAtDockDayRegularProp::kSkippedChecksQuestion));
    }
    ASSERT_TRUE(Idle(dayPane));
    // Both rules get the new start, although the second keeps its own count and end.
    for (int id : {1, 2})
        EXPECT_EQ(Column("OnDuty1", id), MakeClock(8, 30)) << id;
    EXPECT_EQ(Column("ShiftCount", 2), 3) << "the smaller count is not written";
    EXPECT_EQ(Column("OffDuty2", 2), 17 * 256);
    EXPECT_EQ(ReportTexts().back(), DayText(111));
    EXPECT_EQ(dayPage->IsModified(), 0);
}

TEST_F(RuleSitesTest, PageRefusesBrokenTimesAndAsksAboutSkippedOnes)
{
    AddRule(1, "One");
    AddRule(2, "Other");
    Run(QStringLiteral("UPDATE AttDayRegular SET OnDuty2 = ? WHERE RegularID = 2"), {13 * 256});
    ASSERT_TRUE(OpenDayRules());
    struct Case {
        const char* what;
        int id;
        ClockTime value;
        uint32_t bits;
    };
    const Case cases[] = {
        {"09-12 and 12-18", OnDutyId(2), MakeClock(12, 0), DayRegularError::SegmentOrder},
        {"window after the first start", kValidLeft, MakeClock(10, 0), DayRegularError::WindowTooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selecting the other rule first makes the page load "One" afresh, so each round starts
        // from the stored times.
        Select(dayPane, {"Other"});
        Select(dayPane, {"One"});
        EditRow(*dayPage, dayPage->Row(c.id), PropVariant::UI2(c.value));
        commtest::BoxAnswer box(0);
        dayPage->OnSave();
        // The box shows the general error code together with the bits of the failed check, so
        // comparing the text also proves which check refused the save.
        EXPECT_EQ(box.Text(), HarbixGetErrorMessage(-3502, c.bits));
        EXPECT_FALSE(dayPane->WorkerRunning()) << "nothing is saved";
        EXPECT_EQ(Column("OnDuty2", 1), 14 * 256);
        // The refused edit is still on the page. Committing it clears the marks, so that the next
        // selection does not ask about unsaved changes.
        dayPage->OnCommitModified();
    }

    // Second starts differ (14:00, 13:00): a first end after one of them is not checked here.
    Select(dayPane, {"One", "Other"});
    // 13:30 lies before the second start of "One" at 14:00 but after that of "Other" at 13:00. The
    // page cannot decide this for both, so it asks.
    EditRow(*dayPage, dayPage->Row(OffDutyId(1)), PropVariant::UI2(MakeClock(13, 30)));
    {
        commtest::BoxAnswer no(1);
        dayPage->OnSave();
        EXPECT_EQ(no.Text(), DayText(CAtDockDayRegularProp::kSkippedChecksQuestion));
    }
    EXPECT_FALSE(dayPane->WorkerRunning());
    // Yes: each rule is checked by the service; the other's 13:00 start now fails there.
    commtest::BoxAnswer yes(0);
    dayPage->OnSave();
    ASSERT_TRUE(Idle(dayPane));
    // The rules are saved one by one: the first takes 13:30, while the second is refused and keeps
    // 12:00.
    EXPECT_EQ(Column("OffDuty1", 1), MakeClock(13, 30));
    EXPECT_EQ(Column("OffDuty1", 2), 12 * 256);
    EXPECT_TRUE(Reported(DayText(114, QStringLiteral("Other"))));
    // The red line says why: the field of the service's error flags follows the error's text.
    const std::vector<QString> lines = ReportTexts();
    const QString why = LangText(0, kErrorFieldMainId, 14).trimmed();
    // If this text were missing, the search below would look for an empty line and prove nothing.
    ASSERT_FALSE(why.isEmpty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), why), lines.end()) << why.toStdString();
    EXPECT_EQ(ReportTexts().back(), DayText(232));
    // One of the two rules failed, so the page keeps its edit and can be saved again.
    EXPECT_EQ(dayPage->IsModified(), 1);
}

// Rules of both types and of differing segment counts chosen with the mouse, times typed into their
// rows, Save clicked: the window is checked as for the segment rule in either order of the list,
// and the last end of a segment count chosen for all takes a time of the next day.
TEST_F(RuleSitesTest, MixedSelectionsCheckTheWindowAndTakeNextDayEnds)
{
    // Extended counting: the type row shows and the last end may pass midnight.
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1"));
    // An update that matches no row also succeeds, so the mode is read back. The rest of the test
    // depends on it being extended.
    ASSERT_EQ(Count(QStringLiteral("SELECT Mode FROM AttGlobalRegular")), 1);
    AddRule(1, "Shift");
    AddRule(2, "Free");
    AddRule(3, "Open");
    AddRule(4, "Late");
    AddRule(5, "Two", 2);
    AddRule(6, "Three", 3);
    // Rules 2 and 3 become free rules. In id order the list then holds segment, free, free,
    // segment, which gives one pair with the segment rule first and one with the free rule first.
    Run(QStringLiteral("UPDATE AttDayRegular SET RegularType = 0 WHERE RegularID IN (2, 3)"));
    ASSERT_TRUE(OpenDayRules());
    ASSERT_FALSE(dayPane->BasicMode());
    CPropList& grid = dayPage->PropList();
    // The first click replaces the selection and the further ones add to it with Ctrl. A failed
    // assertion leaves only the lambda, which is why the callers check the size of the selection
    // afterwards.
    const auto choose = [this](std::initializer_list<const char*> names) {
        CMultiTree& tree = dayPane->Tree();
        bool first = true;
        for (const char* name : names) {
            QTreeWidgetItem* item = Item(dayPane, QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            // The click goes 24 pixels in from the item's left edge and at half its height, so
            // that it lands on the label.
            const QRect rect = tree.visualItemRect(item);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers{} : Qt::ControlModifier,
                              QPoint(rect.left() + 24, rect.center().y()));
            first = false;
        }
        QApplication::processEvents();
    };
    // A message box that closed leaves no window active: the operator's next click activates it.
    const auto type = [&grid](CProperty* row, const QString& text) {
        QApplication::setActiveWindow(grid.window());
        TypeIntoRow(grid, row, text);
        // Return goes to whichever widget has the focus, which is the editor opened in the row,
        // and makes it take the typed text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    const auto clickSave = [this] {
        CExButton* save = dayPage->ToolBar().GetButton(2);
        // The button must exist and be enabled, since a click on a disabled one would do nothing
        // and the test would then fail somewhere less clear.
        ASSERT_TRUE(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    };

    // A segment rule and a free rule, either first in the list; the free rule's first start is 09:00 too.
    for (const auto& pair : {std::pair{"Shift", "Free"}, std::pair{"Open", "Late"}}) {
        SCOPED_TRACE(pair.first);
        {
            commtest::BoxAnswer discard(1);   // the edit of the pair before
            // In the second round the refused 10:00 of the first pair is still unsaved, so
            // changing the selection asks, and button 1 discards it. In the first round no box
            // appears.
            choose({pair.first, pair.second});
        }
        ASSERT_EQ(dayPane->Selection().size(), 2u);
        ASSERT_TRUE(dayPage->Row(kValidLeft)->IsVisible());
        type(dayPage->Row(kValidLeft), QStringLiteral("1000"));
        ASSERT_EQ(dayPage->Row(kValidLeft)->GetValue().ToUInt64(), MakeClock(10, 0));
        {
            commtest::BoxAnswer box(0);
            clickSave();
            QApplication::processEvents();
            EXPECT_EQ(box.Text(), HarbixGetErrorMessage(-3502, DayRegularError::WindowTooSmall));
        }
        ASSERT_TRUE(Idle(dayPane));
        // New rules have a window that opens at 0, so any other value would mean that the refused
        // edit reached the database.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular WHERE ValidRecLeft <> 0")), 0)
            << "nothing is saved";
    }

    // Two and three segments, three chosen for both: the third end takes 25:00.
    {
        commtest::BoxAnswer discard(1);
        choose({"Two", "Three"});
    }
    ASSERT_EQ(dayPane->Selection().size(), 2u);
    EXPECT_FALSE(dayPage->Row(OnDutyId(3))->IsVisible()) << "the smaller count shows";
    // Choosing a count for both rules has two effects: the third segment becomes visible, and its
    // end becomes the last one, which may take a time of the next day.
    type(dayPage->Row(kShiftCount), QStringLiteral("3"));
    ASSERT_TRUE(dayPage->Row(OffDutyId(3))->IsVisible());
    type(dayPage->Row(OffDutyId(3)), QStringLiteral("2500"));
    EXPECT_EQ(dayPage->Row(OffDutyId(3))->GetValue().ToUInt64(), MakeClock(25, 0));
    EXPECT_FALSE(dayPage->Row(OffDutyId(3))->IsInPlaceEditing()) << "the time is taken, not refused";
    // No answer is prepared for this save. The two rules differ only in their count, which has
    // just been chosen for both, so no check is skipped and no question comes.
    clickSave();
    ASSERT_TRUE(Idle(dayPane));
    for (int id : {5, 6}) {
        EXPECT_EQ(Column("ShiftCount", id), 3) << id;
        EXPECT_EQ(Column("OffDuty3", id), MakeClock(25, 0)) << id;
    }
    EXPECT_EQ(ReportTexts().back(), DayText(111));
}

TEST_F(RuleSitesTest, UnchangedRuleIsReportedWithoutAServiceCall)
{
    AddRule(1, "Same");
    AddRule(2, "Late");
    Run(QStringLiteral("UPDATE AttDayRegular SET LateFlag = 0 WHERE RegularID = 2"));
    // Any update of the table fails: a call of the service would show.
    Run(QStringLiteral("CREATE TRIGGER NoUpdate BEFORE UPDATE ON AttDayRegular BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(OpenDayRules());
    Select(dayPane, {"Same", "Late"});
    // Rule 2 has the flag off and rule 1 already has it on. Setting it to 1 for both therefore
    // changes only rule 2.
    EditRow(*dayPage, dayPage->Row(kLate), PropVariant::Bstr(LangText(0, 0, 5)), 1);
    dayPage->OnSave();
    ASSERT_TRUE(Idle(dayPane));
    // "Same" is reported as unchanged and not as failed, so it never reached the trigger. "Late"
    // did need an update, and the trigger made it fail, which shows that the trigger works.
    EXPECT_TRUE(Reported(DayText(113, QStringLiteral("Same"))));
    EXPECT_FALSE(Reported(DayText(114, QStringLiteral("Same"))));
    EXPECT_TRUE(Reported(DayText(114, QStringLiteral("Late"))));
}

TEST_F(RuleSitesTest, NewRuleIsAddedThenUpdated)
{
    ASSERT_TRUE(OpenDayRules());
    ASSERT_TRUE(dayPane->AddRecord());
    // A new record counts as modified before anything is typed, so it can be saved as it is.
    EXPECT_EQ(dayPage->IsModified(), 1);
    EditRow(*dayPage, dayPage->Row(kName), PropVariant::Bstr(QStringLiteral("Early")));
    dayPage->OnSave();
    ASSERT_TRUE(Idle(dayPane));
    const int id = Count(QStringLiteral("SELECT RegularID FROM AttDayRegular WHERE RegularName = 'Early'"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(Column("ValidRecRight", id), MakeClock(23, 59)) << "basic mode ends the window on its day";
    // After the insert the record in the list carries the id from the database. The next save
    // depends on it: with the id it is an update, without it the same rule would be added a second
    // time.
    EXPECT_EQ(dayPane->RecordOf(Item(dayPane, QStringLiteral("Early")))->RegularID, id);
    EditRow(*dayPage, dayPage->Row(OnDutyId(1)), PropVariant::UI2(MakeClock(7, 0)));
    dayPage->OnSave();
    ASSERT_TRUE(Idle(dayPane));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 1);
    EXPECT_EQ(Column("OnDuty1", id), MakeClock(7, 0));
}

TEST_F(RuleSitesTest, DeleteOfANewRuleAloneAsksNothing)
{
    AddRule(1, "Kept");
    ASSERT_TRUE(OpenDayRules());
    const int lines = AccessSite()->ReportPane()->Log().LineCount();
    ASSERT_TRUE(dayPane->AddRecord());
    // An answer is prepared only so that an unexpected box would be counted and closed instead of
    // blocking the test. Seen must stay 0.
    commtest::BoxAnswer box(1);
    dayPane->DeleteSelection();
    QApplication::processEvents();
    EXPECT_EQ(box.Seen(), 0);
    EXPECT_FALSE(dayPane->WorkerRunning());
    EXPECT_EQ(dayPane->RecordCount(), 1u);
    // The new rule exists only in the list, so it is removed without the worker and without a line
    // in the report.
    EXPECT_EQ(AccessSite()->ReportPane()->Log().LineCount(), lines) << "no walk ran";
    EXPECT_EQ(dayPage->IsModified(), 0);
}

TEST_F(RuleSitesTest, DeletingSeveralDayRulesAsksAndKeepsTheFailedOnesSelected)
{
    for (int id = 1; id <= 3; ++id)
        AddRule(id, id == 2 ? "Stuck" : (id == 1 ? "A" : "C"));
    // The trigger lets the deletion of rule 2 fail and leaves the others alone. Rule 2 stands
    // between them, so the test also shows that the walk goes on after a failure.
    Run(QStringLiteral("CREATE TRIGGER Stuck BEFORE DELETE ON AttDayRegular WHEN OLD.RegularID = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'stuck'); END"));
    ASSERT_TRUE(OpenDayRules());
    Select(dayPane, {"A", "Stuck", "C"});
    {
        commtest::BoxAnswer cancel(1);
        // Button 1 cancels, and all three rules are still in the table afterwards.
        dayPane->DeleteSelection();
        EXPECT_EQ(cancel.Text(), DayText(226));
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 3);
    commtest::BoxAnswer ok(0);
    dayPane->DeleteSelection();
    ASSERT_TRUE(Idle(dayPane));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 1);
    EXPECT_EQ(ReportTexts().back(), DayText(231));
    EXPECT_TRUE(Reported(DayText(228, QStringLiteral("Stuck"))));
    // The list drops only what was really deleted. The failed rule stays and remains selected, so
    // the operator can see it and try again.
    ASSERT_EQ(dayPane->RecordCount(), 1u);
    ASSERT_EQ(dayPane->Selection().size(), 1u);
    EXPECT_EQ(dayPane->Selection().front()->text(0), QStringLiteral("Stuck"));
}

TEST_F(RuleSitesTest, RefreshWithUnsavedEditsAsksThePage)
{
    AddRule(1, "One");
    ASSERT_TRUE(OpenDayRules());
    Select(dayPane, {"One"});
    EditRow(*dayPage, dayPage->Row(OnDutyId(1)), PropVariant::UI2(MakeClock(8, 0)));
    // The box has three buttons and index 2 is cancel. Cancelling stops the refresh before the
    // worker starts, so both the edit and the list remain.
    commtest::BoxAnswer cancel(2);
    dayPane->Refresh();
    EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    EXPECT_EQ(cancel.Buttons(), (QStringList{LangText(1, 2, 3), LangText(1, 2, 4), LangText(1, 2, 2)}))
        << "the attendance pages' save, discard and cancel";
    EXPECT_FALSE(dayPane->WorkerRunning());
    EXPECT_EQ(dayPage->IsModified(), 1);
    EXPECT_NE(Item(dayPane, QStringLiteral("One")), nullptr);
}

TEST_F(RuleSitesTest, SeveralHolidaysShareOnlyTheirMemo)
{
    AddHoliday(1, "Spring", "2026-04-06 00:00:00", "2026-04-07 00:00:00");
    AddHoliday(2, "Summer", "2026-08-03 00:00:00", "2026-08-03 00:00:00");
    ASSERT_TRUE(OpenHolidays());
    Select(holidayPane, {"Spring", "Summer"});
    using namespace holiday_page;
    // The name is qualified because the day rule ids, also in scope here, include a kName of their
    // own.
    for (int id : {holiday_page::kName, kStart, kEnd})
        EXPECT_FALSE(holidayPage->Row(id)->IsEnabled()) << id;
    EXPECT_TRUE(holidayPage->Row(kMemo)->IsEnabled());
    EditRow(*holidayPage, holidayPage->Row(kMemo), PropVariant::Bstr(QStringLiteral("closed")));
    holidayPage->OnSave();
    ASSERT_TRUE(Idle(holidayPane));
    // Both memos are written, while names and dates, which differ between the two, keep their
    // stored values.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttHoliday WHERE Memo = 'closed'")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttHoliday WHERE HolidayName IN ('Spring', 'Summer')")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttHoliday WHERE HolidayStart LIKE '2026-04-06%'")), 1);
}

// With the mouse and the keys: two holidays chosen in the list, a memo typed for both, Save.
// Summer already has that memo; it is updated and logged all the same.
TEST_F(RuleSitesTest, EverySelectedHolidayIsUpdatedAndLogged)
{
    AddHoliday(1, "Spring", "2026-04-06 00:00:00", "2026-04-07 00:00:00");
    AddHoliday(2, "Summer", "2026-08-03 00:00:00", "2026-08-03 00:00:00");
    Run(QStringLiteral("UPDATE AttHoliday SET Memo = 'closed' WHERE HolidayID = 2"));
    ASSERT_TRUE(OpenHolidays());
    // Opening the site may already have written to the log, so the entries are counted here and
    // only those added later are compared.
    const int logged = Count(QStringLiteral("SELECT count(*) FROM Log"));
    CMultiTree& tree = holidayPane->Tree();
    const auto label = [&tree](QTreeWidgetItem* item) {
        const QRect rect = tree.visualItemRect(item);
        return QPoint(rect.left() + 24, rect.center().y());
    };
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, label(Item(holidayPane, QStringLiteral("Spring"))));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      label(Item(holidayPane, QStringLiteral("Summer"))));
    ASSERT_EQ(holidayPane->Selection().size(), 2u);

    QLineEdit* memo = ClickRowValue(holidayPage->PropList(), holidayPage->Row(holiday_page::kMemo));
    ASSERT_NE(memo, nullptr);
    // Ctrl+A selects whatever the editor holds, so the typed memo replaces it and is not added to
    // it.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral("closed"));
    QTest::keyClick(memo, Qt::Key_Return);
    CExButton* save = holidayPage->ToolBar().GetButton(2);
    ASSERT_TRUE(save && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(Idle(holidayPane));

    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttHoliday WHERE Memo = 'closed'")), 2);
    QStringList logs;
    // The loop ends on a negative result or when no row is left. Ordering by rowid gives the
    // entries in the order they were written, Spring before Summer.
    for (int rc = db.Query(QStringLiteral("SELECT LogContent FROM Log ORDER BY rowid"), {}); rc >= 0 && db.HasData();
         rc = db.MoveNext())
        logs << db.GetField(0).toString();
    const QString changed = LangText(0, 3, 110);
    const QStringList expected{QString(changed).replace(QStringLiteral("%s"), QStringLiteral("Spring")),
                               QString(changed).replace(QStringLiteral("%s"), QStringLiteral("Summer"))};
    // The lists are joined into one string each, so a mismatch in number, order or text shows up
    // in a single readable message.
    EXPECT_EQ(logs.mid(logged).join(u'|').toStdString(), expected.join(u'|').toStdString());
    const QString done = LangText(1, CAtDockHolidayProp::kSection, 12);
    const QString unchanged = LangText(1, CAtDockHolidayProp::kSection, 13);
    for (const char* name : {"Spring", "Summer"}) {
        // Summer already had this memo and is still reported as done and not as unchanged. This
        // differs from the day rules, where an equal record is skipped.
        EXPECT_TRUE(Reported(QString(done).replace(QStringLiteral("%s"), QLatin1String(name)))) << name;
        EXPECT_FALSE(Reported(QString(unchanged).replace(QStringLiteral("%s"), QLatin1String(name)))) << name;
    }
    EXPECT_EQ(holidayPage->IsModified(), 0);
}

TEST_F(RuleSitesTest, HolidayDatesKeepTheirOrderAndOverlapsAreRefused)
{
    AddHoliday(1, "Spring", "2026-04-06 00:00:00", "2026-04-07 00:00:00");
    AddHoliday(2, "Summer", "2026-08-03 00:00:00", "2026-08-04 00:00:00");
    ASSERT_TRUE(OpenHolidays());
    using namespace holiday_page;
    Select(holidayPane, {"Summer"});
    auto* start = static_cast<CPropDateTime*>(holidayPage->Row(kStart));
    auto* end = static_cast<CPropDateTime*>(holidayPage->Row(kEnd));
    // Summer runs from 3 to 4 August. A start on 10 August would lie after the end, so the page
    // moves the end to the same day and marks both rows as modified.
    EditRow(*holidayPage, start, PropVariant::Date(QDateTime(QDate(2026, 8, 10), QTime(0, 0))));
    EXPECT_EQ(end->GetDate().date(), QDate(2026, 8, 10)) << "the end follows a later start";
    EXPECT_EQ(holidayPage->ModifiedMask(), (1u << kStart) | (1u << kEnd));
    // The same coupling the other way: an end on 1 April lies before the start of 10 August, so
    // the start moves back to 1 April.
    EditRow(*holidayPage, end, PropVariant::Date(QDateTime(QDate(2026, 4, 1), QTime(0, 0))));
    EXPECT_EQ(start->GetDate().date(), QDate(2026, 4, 1)) << "the start follows an earlier end";

    // 04-01..04-01 does not touch Spring; an end on 04-30 encloses it.
    EditRow(*holidayPage, end, PropVariant::Date(QDateTime(QDate(2026, 4, 30), QTime(0, 0))));
    commtest::BoxAnswer box(0);
    holidayPage->OnSave();
    // The worker is awaited before the box is read, so the test holds whether the overlap is
    // refused at once or during the save.
    ASSERT_TRUE(Idle(holidayPane));
    EXPECT_EQ(box.Text(), HarbixGetErrorMessage(-3502, HolidayError::Overlap));
    // Summer still begins on 3 August in the table, and the page keeps its edit so that the dates
    // can be corrected.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttHoliday WHERE HolidayStart LIKE '2026-08-03%'")), 1);
    EXPECT_EQ(holidayPage->IsModified(), 1);
}

} // namespace
