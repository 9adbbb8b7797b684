// The shift-plan site on a fixture database with the real engine: the employee pane's paging
// and filter, the plan calendar (a multi-valued day, a save that writes only what differs, a day
// set back), the month navigation's question, the pattern mode with 31 days and the selection
// change that drops its positions. Renders build/test-output/shift-plan-calendar.png and
// shift-pattern-calendar.png.

// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/ui/shift/AtDockTeamRegularPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPaneDay.h"
#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"
#include "attendance/ui/tests/AtSiteTestSupport.h"

#include "access/personnel/frame/PageSizeSetting.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/panes/DockReportPane.h"
#include "ui/propgrid/PropKinds.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "tests/support/HelpTopicHost.h"
#include "tests/support/WidgetTestSupport.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

using namespace sitetest;
using namespace shift_plan;

namespace {

const QDate kShiftSiteToday(2026, 4, 14);
const QString kPageSizeContainer = QStringLiteral("AtTeamRegularEdit");

void StorePageSize(int value)
{
    record_frame::PageSizeSetting{kPageSizeContainer, CAtEmployeeTreePane::kPageSizeCap}.write(value);
}

class ShiftSiteTest : public AtSiteTest {
protected:
    ShiftSiteTest() : AtSiteTest(kShiftSiteToday) {}
    void SetUp() override
    {
        AtSiteTest::SetUp();
        ASSERT_TRUE(m_profileDir.isValid());
        g_property.Initialize(m_profileDir.filePath(QStringLiteral("profile.xml")));
        StorePageSize(200);
        const char* names[] = {"Ann", "Ben", "Cid", "Dan", "Eve"};
        for (int i = 0; i < 5; ++i)
            Run(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (?, ?)"),
                {i + 1, QString::fromLatin1(names[i])});
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (10, 'Early'), (20, 'Late')"));
        // Ann and Ben share day 1 and differ on day 5.
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, D1, D5) VALUES "
                           "(1, '2026-04-01 00:00:00', 10, 10), (2, '2026-04-01 00:00:00', 10, 20)"));
    }
    void TearDown() override
    {
        g_property.Uninitialize();
        AtSiteTest::TearDown();
    }
    int Day(int employee, int day)
    {
        EXPECT_GE(db.Query(QStringLiteral("SELECT D%1 FROM AttShift WHERE EmployeeID = ?").arg(day), {employee}), 0);
        return db.HasData() ? db.GetField(0).toInt() : -99;
    }

    bool OpenSite()
    {
        subsystem.ChangeSite(14);
        CAcSite* site = AccessSite();
        if (!site)
            return false;
        employees = dynamic_cast<CAtDockTeamRegularPane*>(site->Pane(CAtSiteTeamRegular::kEmployeePane));
        pattern = dynamic_cast<CAtDockTeamRegularPaneDay*>(site->Pane(CAtSiteTeamRegular::kPatternPane));
        page = dynamic_cast<CAtDockTeamRegularPropCal*>(site->Pane(CAtSiteTeamRegular::kCalendarPane));
        if (!employees || !pattern || !page || !Idle())
            return false;
        // Every test stores employees: the first page of them is listed, or the report says why not.
        if (!commtest::WaitUntil([this] { return employees->Root() && employees->Root()->childCount() > 0; })) {
            ADD_FAILURE() << "no employee is listed; the report says: " << ReportText();
            return false;
        }
        return Idle();
    }
    std::string ReportText() const
    {
        const std::vector<QString> report = ReportTexts();
        return QStringList(report.begin(), report.end()).join(QLatin1String(" | ")).toStdString();
    }
    // Every worker of the site has ended and was collected.
    // Loads of some thousand rows: the bound only ends a hang (a sanitized build under load is slow).
    bool Idle()
    {
        const bool idle = commtest::WaitUntil(
            [this] { return !employees->WorkerRunning() && !pattern->WorkerRunning() && !page->WorkerRunning(); });
        QApplication::processEvents();
        return idle;
    }
    QTreeWidgetItem* EmployeeItem(const QString& name) const
    {
        QTreeWidgetItem* root = employees->Root();
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                return root->child(i);
        return nullptr;
    }
    // Selects the named employees (none: the root) and waits for the calendar.
    void Select(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            // The employee's row, once the list has it; the report tells why when it never comes.
            const bool listed = commtest::WaitUntil(
                [&] { return EmployeeItem(QString::fromLatin1(name)) != nullptr; });
            ASSERT_TRUE(listed) << name << " is not listed; the report says: " << ReportText();
        }
        MarkEmployees(*employees, names);
        ASSERT_TRUE(Idle());
    }
    void PickRule(const QString& name)
    {
        QTreeWidgetItem* root = pattern->Root();
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->text(0) != name)
                continue;
            pattern->Tree().SelectOneItem(root->child(i));
            pattern->OnTreeNotify(&pattern->Tree(), CMultiTree::kSelChanged);
        }
        ASSERT_EQ(pattern->Rule().name, name);
    }
    bool SaveEnabled() { return page->IsCommandEnabled(CAtDockTeamRegularPropCal::kCmdSave); }
    bool SiteEnabled() const { return employees->Tree().isEnabled() && page->Calendar().isEnabled(); }
    // Pixels of a calendar cell that differ from the cell's background, in a rendered picture.
    int InkIn(const QImage& shot, int day) const
    {
        QRect cell;
        if (!page->Calendar().GetItemRect(day, cell))
            return -1;
        cell.translate(page->Calendar().viewport()->mapTo(frame.get(), QPoint(0, 0)));
        cell.adjust(2, 2, -2, -2);
        const QColor background = shot.pixelColor(cell.bottomRight());
        int ink = 0;
        for (int y = cell.top(); y < cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.right(); ++x)
                ink += shot.pixelColor(x, y) != background ? 1 : 0;
        return ink;
    }

    QTemporaryDir m_profileDir;
    CAtDockTeamRegularPane* employees = nullptr;
    CAtDockTeamRegularPaneDay* pattern = nullptr;
    CAtDockTeamRegularPropCal* page = nullptr;
};

TEST_F(ShiftSiteTest, ThePanesAndTheCalendarAskForTheirTopics)
{
    ASSERT_TRUE(OpenSite());
    CMultiTree& people = employees->Tree();
    people.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    CMultiTree& rules = pattern->Tree();
    const QPoint rule = rules.visualItemRect(pattern->Root()).center();
    QRect day;
    ASSERT_TRUE(page->Calendar().GetItemRect(14, day));
    ExpectHelpTopics(frame->topics, {
        {"left on an employee", people.viewport(), people.visualItemRect(EmployeeItem("Ann")).center(), Qt::LeftButton,
         {181}},
        {"right on the employee list's scroll bar", people.verticalScrollBar(), QPoint(5, 30), Qt::RightButton, {181}},
        {"left on the rule tree", rules.viewport(), rule, Qt::LeftButton, {188}},
        {"middle on the rule tree", rules.viewport(), rule, Qt::MiddleButton, {}},
        {"right on the pattern pane's tool bar", &pattern->Bar(), QPoint(pattern->Bar().width() - 3, 3),
         Qt::RightButton, {182}},
        {"left on a day of the calendar", page->Calendar().viewport(), day.center(), Qt::LeftButton, {189}},
    });
}

// The site in the program's window on a 1280 x 800 screen, as it first opens: the pattern pane's
// rows and the bands show their texts whole at the default font, in plan mode and, chosen from the
// employee list's menu, in pattern mode; the calendar shows its whole week beside them.
// Renders shift-pattern-pane-plan.png and shift-pattern-pane-pattern.png.
// The rule list picks one rule: a Ctrl+click or a Shift+click on another keeps the rule clicked
// alone, and that rule is the one the calendar puts on the days.
TEST_F(ShiftSiteTest, TheRuleListKeepsOneRulePicked)
{
    ASSERT_TRUE(OpenSite());
    CMultiTree& rules = pattern->Tree();
    const auto clickRule = [&](const char* name, Qt::KeyboardModifiers modifiers) {
        QTreeWidgetItem* root = pattern->Root();
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == QLatin1String(name))
                item = root->child(i);
        ASSERT_NE(item, nullptr) << name;
        const QRect rect = rules.visualItemRect(item);
        QTest::mouseClick(rules.viewport(), Qt::LeftButton, modifiers, QPoint(rect.left() + 24, rect.center().y()));
        QApplication::processEvents();
    };
    struct Step {
        const char* rule;
        Qt::KeyboardModifiers modifiers;
        const char* picked;
    };
    const Step steps[] = {
        {"Early", Qt::NoModifier, "Early"},
        {"Late", Qt::ControlModifier, "Late"},
        {"Early", Qt::ShiftModifier, "Early"},
        {"Early", Qt::ControlModifier, ""},   // the rule taken away: none picked
    };
    for (const Step& step : steps) {
        clickRule(step.rule, step.modifiers);
        EXPECT_EQ(pattern->Rule().name, QLatin1String(step.picked)) << step.rule;
        EXPECT_EQ(rules.GetSelectedCount(), *step.picked ? 1 : 0) << step.rule;
    }
}

TEST_F(ShiftSiteTest, ThePatternPaneShowsItsTextsWhole)
{
    frame->resize(1280, 760);
    ASSERT_TRUE(OpenSite());
    const auto expectWhole = [this](const char* picture) {
        SaveWidgetPicture(*pattern, picture);  // the grab paints every row
        CPropList& grid = *pattern->Grid();
        for (uint32_t id = CAtDockTeamRegularPaneDay::kUnit; id <= CAtDockTeamRegularPaneDay::kName; ++id) {
            const CProperty* row = grid.FindItemByData(id);
            ASSERT_NE(row, nullptr) << id;
            EXPECT_FALSE(row->IsNameTruncated()) << picture << ": " << row->GetName().toStdString();
            EXPECT_FALSE(row->IsValueTruncated()) << picture << ": " << row->GetName().toStdString() << " = "
                                                  << row->FormatProperty().toStdString();
        }
        const QFontMetrics bold(UiBoldFont());
        for (unsigned band : {33u, 34u})
            EXPECT_LT(bold.horizontalAdvance(LangText(1, 0xD0010003, band)), pattern->width() - 8) << band;
        CExCalendar& calendar = page->Calendar();
        EXPECT_GE(calendar.viewport()->width(), 7 * calendar.Model().CellWidth()) << picture << ": the whole week";
    };
    expectWhole("shift-pattern-pane-plan.png");

    // Pattern mode, from the menu of a right click on the employee chosen.
    CMultiTree& people = employees->Tree();
    const QRect ann = people.visualItemRect(EmployeeItem(QStringLiteral("Ann")));
    const QPoint at(ann.left() + 24, ann.center().y());
    QTest::mouseClick(people.viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(Idle());
    QTest::mouseClick(people.viewport(), Qt::RightButton, {}, at);
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (action->data().toUInt() == CAtDockTeamRegularPane::kCmdPatternMode)
                    menu->setActiveAction(action);  // as the pointer over the item
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, at, people.viewport()->mapToGlobal(at));
    QApplication::sendEvent(people.viewport(), &menuAsked);  // as the window system follows the click
    ASSERT_TRUE(Idle());
    ASSERT_EQ(employees->Mode(), Mode::Pattern);
    expectWhole("shift-pattern-pane-pattern.png");
}

TEST_F(ShiftSiteTest, PlanModeShowsAMultiDayAndSavesOnlyWhereAnEmployeeDiffers)
{
    ASSERT_TRUE(OpenSite());
    EXPECT_EQ(employees->Root()->childCount(), 5);
    EXPECT_EQ(pattern->Root()->childCount(), 2);
    EXPECT_EQ(page->Calendar().Model().GetShownMonth(), QDate(2026, 4, 1));
    Select({"Ann", "Ben"});
    EXPECT_EQ(employees->SelectedCount(), 2);
    CExCalendar& calendar = page->Calendar();
    EXPECT_EQ(calendar.GetItemText(1), QStringLiteral("Early"));
    EXPECT_TRUE(calendar.ItemIsMultiValue(5));
    EXPECT_FALSE(calendar.ItemIsMultiValue(1));
    EXPECT_TRUE(SiteEnabled());

    frame->resize(1700, 850);
    const QImage shot = Render(QStringLiteral("shift-plan-calendar.png"));
    EXPECT_GT(InkIn(shot, 5), InkIn(shot, 6)) << "the multi day shows its placeholder beside an empty day";

    // Late on day 5: only Ann's rule differs, only hers is written.
    // A click on the day's cell.
    PickRule(QStringLiteral("Late"));
    QRect cell;
    ASSERT_TRUE(calendar.GetItemRect(5, cell));
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(calendar.GetItemText(5), QStringLiteral("Late"));
    EXPECT_EQ(page->DayMask(), 1u << 5);
    EXPECT_TRUE(SaveEnabled());
    Run(QStringLiteral("UPDATE AttShift SET D20 = 10 WHERE EmployeeID = 2"));  // a value the save must keep
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Day(1, 5), 20);
    EXPECT_EQ(Day(2, 5), 20);
    EXPECT_EQ(Day(2, 20), 10);
    EXPECT_EQ(page->DayMask(), 0u);
    EXPECT_FALSE(SaveEnabled());
    const std::vector<QString> lines = ReportTexts();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], LangText(1, shift_plan::kTexts, kSaving));
    EXPECT_EQ(lines[lines.size() - 2], Fmt(LangText(1, shift_plan::kTexts, kDaySaved), QStringLiteral("Ann"), 5));
    EXPECT_EQ(lines.back(), LangText(1, shift_plan::kTexts, kSaved));

    // A day set back to its rule is no longer changed, and save goes off again.
    page->OnDay(CalendarMonthModel::kNotifyChosen, 1);
    EXPECT_EQ(page->DayMask(), 1u << 1);
    EXPECT_TRUE(SaveEnabled());
    PickRule(QStringLiteral("Early"));
    page->OnDay(CalendarMonthModel::kNotifyChosen, 1);
    EXPECT_EQ(page->DayMask(), 0u);
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(ShiftSiteTest, MovingAMonthWithChangesAsksFirst)
{
    ASSERT_TRUE(OpenSite());
    Select({"Cid"});
    PickRule(QStringLiteral("Early"));
    page->OnDay(CalendarMonthModel::kNotifyChosen, 3);
    {
        commtest::BoxAnswer cancel(2);
        page->ShowNextMonth();
        EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    }
    EXPECT_EQ(page->Calendar().Model().GetShownMonth(), QDate(2026, 4, 1));
    EXPECT_EQ(page->Calendar().GetItemText(3), QStringLiteral("Early"));
    EXPECT_TRUE(page->IsModified());
    {
        commtest::BoxAnswer discard(1);
        page->ShowNextMonth();
        EXPECT_EQ(discard.Seen(), 1);
    }
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page->Calendar().Model().GetShownMonth(), QDate(2026, 5, 1));
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Day(3, 3), -99) << "nothing was written";

    // Reloading the employees with changes asks the same question; Cancel keeps the list.
    page->OnDay(CalendarMonthModel::kNotifyChosen, 4);
    {
        commtest::BoxAnswer cancel(2);
        employees->OnCmdMsg(RecordPaneBase::kCmdPagedRefresh);
        EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    }
    EXPECT_FALSE(employees->WorkerRunning());
    EXPECT_EQ(employees->SelectedCount(), 1);
    EXPECT_NE(EmployeeItem(QStringLiteral("Cid")), nullptr);
    // So does reloading the day rules; the rule picked stays.
    {
        commtest::BoxAnswer cancel(2);
        pattern->OnCmdMsg(CAtDockTeamRegularPaneDay::kCmdReload);
        EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
    }
    EXPECT_FALSE(pattern->WorkerRunning());
    EXPECT_EQ(pattern->Rule().name, QStringLiteral("Early"));
    EXPECT_TRUE(page->IsModified());
}

TEST_F(ShiftSiteTest, PatternModeShows31DaysAndASelectionChangeDropsItsPositions)
{
    ASSERT_TRUE(OpenSite());
    employees->OnCmdMsg(CAtDockTeamRegularPane::kCmdPatternMode);
    EXPECT_EQ(employees->Mode(), Mode::Pattern);
    EXPECT_TRUE(pattern->RowOf(CAtDockTeamRegularPaneDay::kUnit)->IsEnabled());
    // Months as the unit: the length becomes 1 and the calendar shows 31 numbered days.
    CProperty* unit = pattern->RowOf(CAtDockTeamRegularPaneDay::kUnit);
    unit->SetCurOptionItemData(0);
    unit->SetValue(PropVariant::Bstr(LangText(1, shift_plan::kTexts, kUnitMonths)));
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, unit);
    EXPECT_EQ(pattern->Type().DayCycle, 0);
    EXPECT_EQ(pattern->Type().CycleLength, 1);
    EXPECT_TRUE(page->Calendar().GetToggle31Day());
    EXPECT_EQ(page->Pattern().size(), 31);
    // A start after the end moves the end to it; an end before the start moves the start.
    auto* start = static_cast<CPropDateTime*>(pattern->RowOf(CAtDockTeamRegularPaneDay::kStart));
    auto* end = static_cast<CPropDateTime*>(pattern->RowOf(CAtDockTeamRegularPaneDay::kEnd));
    start->SetDate(QDateTime(QDate(2026, 5, 3), QTime()));
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, start);
    EXPECT_EQ(pattern->Type().End.date(), QDate(2026, 5, 3));
    EXPECT_EQ(end->GetDate().date(), QDate(2026, 5, 3));
    end->SetDate(QDateTime(QDate(2026, 4, 2), QTime()));
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, end);
    EXPECT_EQ(pattern->Type().Start.date(), QDate(2026, 4, 2));
    EXPECT_EQ(start->GetDate().date(), QDate(2026, 4, 2));
    start->SetDate(QDateTime(QDate(2026, 4, 1), QTime()));
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, start);
    end->SetDate(QDateTime(QDate(2026, 4, 30), QTime()));
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, end);
    // Days again keep the length; months set it to 1.
    unit->SetCurOptionItemData(1);
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, unit);
    pattern->RowOf(CAtDockTeamRegularPaneDay::kLength)->SetValue(PropVariant::I4(5));
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, pattern->RowOf(CAtDockTeamRegularPaneDay::kLength));
    EXPECT_EQ(pattern->Type().CycleLength, 5);
    EXPECT_FALSE(page->Calendar().GetToggle31Day());
    unit->SetCurOptionItemData(0);
    pattern->OnPropertyModified(CAtDockTeamRegularPaneDay::kGridId, unit);
    EXPECT_EQ(pattern->Type().CycleLength, 1);
    EXPECT_TRUE(page->Calendar().GetToggle31Day());

    Select({"Ann", "Dan"});
    PickRule(QStringLiteral("Late"));
    page->OnDay(CalendarMonthModel::kNotifyChosen, 31);
    EXPECT_EQ(page->Pattern().value(31).RegularID, 20);
    EXPECT_EQ(page->Calendar().GetItemText(31), QStringLiteral("Late"));
    frame->resize(1700, 850);
    const QImage shot = Render(QStringLiteral("shift-pattern-calendar.png"));
    EXPECT_EQ(page->Calendar().Model().ShownDayCount(), 31);
    EXPECT_GT(InkIn(shot, 31), InkIn(shot, 30)) << "April's 31st shows its position's rule";

    // Another selection: the question, then the positions are gone.
    {
        commtest::BoxAnswer discard(1);
        Select({"Eve"});
        EXPECT_EQ(discard.Seen(), 1);
    }
    EXPECT_EQ(page->Pattern().value(31).RegularID, -1);
    EXPECT_EQ(page->Calendar().GetItemText(31), QString());

    // Back to plan mode with nobody selected: no load, the site stays enabled.
    Select({});
    employees->OnCmdMsg(CAtDockTeamRegularPane::kCmdPlanMode);
    EXPECT_EQ(employees->Mode(), Mode::Plan);
    EXPECT_FALSE(page->WorkerRunning());
    EXPECT_TRUE(SiteEnabled());
    EXPECT_FALSE(page->Calendar().GetToggle31Day());
    EXPECT_FALSE(pattern->RowOf(CAtDockTeamRegularPaneDay::kUnit)->IsEnabled());
}

TEST_F(ShiftSiteTest, AStoppedSaveKeepsItsMarks)
{
    Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 100 UNION ALL SELECT id + 1 FROM n WHERE id < 2099) "
                       "INSERT INTO Employee (EmployeeID, EmployeeName) SELECT id, 'Staff ' || id FROM n"));
    StorePageSize(0);
    ASSERT_TRUE(OpenSite());
    employees->Tree().SelectAll(true);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(employees->SelectedCount(), 2005);
    PickRule(QStringLiteral("Late"));
    page->OnDay(CalendarMonthModel::kNotifyChosen, 9);
    page->OnSave();
    EXPECT_TRUE(page->IsCommandEnabled(CAtDockTeamRegularPropCal::kCmdStop));
    {
        commtest::BoxAnswer stop(0);
        page->OnCmdMsg(CAtDockTeamRegularPropCal::kCmdStop);
        EXPECT_EQ(stop.Text(), LangText(1, 2, 51));
    }
    ASSERT_TRUE(Idle());
    EXPECT_EQ(ReportTexts().back(), LangText(1, 2, 50));
    EXPECT_TRUE(page->IsModified());
    EXPECT_LT(Count(QStringLiteral("SELECT count(*) FROM AttShift WHERE D9 = 20")), 2005);
    EXPECT_TRUE(SiteEnabled());
}

// Every Stop button of the site holds its worker at the gate while the question is up: no rule,
// employee or day goes by until OK, which ends the operation with the stopped line.
TEST_F(ShiftSiteTest, EveryStopQuestionHoldsItsWorkerUntilItIsAnswered)
{
    Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 100 UNION ALL SELECT id + 1 FROM n WHERE id < 2099) "
                       "INSERT INTO Employee (EmployeeID, EmployeeName) SELECT id, 'Staff ' || id FROM n"));
    Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 100 UNION ALL SELECT id + 1 FROM n WHERE id < 30099) "
                       "INSERT INTO AttDayRegular (RegularID, RegularName) SELECT id, 'Rule ' || id FROM n"));
    StorePageSize(0);
    ASSERT_TRUE(OpenSite());
    struct Case {
        const char* name;
        std::function<void()> start;
        std::function<CPaneBarBase&()> bar;
        unsigned stop;
        std::function<WorkerSlot&()> slot;
    };
    const Case cases[] = {
        {"the plan load", [&] {
             employees->Tree().SelectAll(true);
             employees->OnTreeNotify(&employees->Tree(), CMultiTree::kSelChanged);
         },
         [&]() -> CPaneBarBase& { return page->PageBar(); }, CAtDockTeamRegularPropCal::kCmdStop,
         [&]() -> WorkerSlot& { return page->Slot(); }},
        {"the plan save", [&] {
             PickRule(QStringLiteral("Late"));
             page->OnDay(CalendarMonthModel::kNotifyChosen, 9);
             ASSERT_TRUE(frame_input::ClickButton(page->PageBar(), CAtDockTeamRegularPropCal::kCmdSave));
         },
         [&]() -> CPaneBarBase& { return page->PageBar(); }, CAtDockTeamRegularPropCal::kCmdStop,
         [&]() -> WorkerSlot& { return page->Slot(); }},
        {"the rule list", [&] {
             // The stopped save's days stay changed: the reload asks about them first (No drops them).
             commtest::BoxAnswer drop(1);
             ASSERT_TRUE(frame_input::ClickButton(pattern->Bar(), CAtDockTeamRegularPaneDay::kCmdReload));
             EXPECT_EQ(drop.Text(), LangText(1, 2, 20));
         },
         [&]() -> CPaneBarBase& { return pattern->Bar(); }, CAtDockTeamRegularPaneDay::kCmdStopRules,
         [&]() -> WorkerSlot& { return pattern->Slot(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Idle());
        c.start();
        ASSERT_TRUE(c.slot().busy()) << "the operation runs";
        // Answered once the worker waits at its gate; one that never gets there fails at the
        // answer's hang limit.
        bool held = false;
        commtest::BoxAnswer answer(0, [&] { return held = c.slot().worker().WaitingAtGate(); });
        ASSERT_TRUE(frame_input::ClickButton(c.bar(), c.stop));
        EXPECT_EQ(answer.Text(), LangText(1, 2, 51));
        EXPECT_TRUE(held) << "the worker waits at its gate while the question is up";
        ASSERT_TRUE(Idle());
        EXPECT_EQ(ReportTexts().back(), LangText(1, 2, 50));
    }
}

// Leaving the site while the rule list's first load still runs (the employees' is over) stops it
// and waits, without a word.
TEST_F(ShiftSiteTest, LeavingDuringTheFirstLoadsStopsThemWithoutAWord)
{
    Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 100 UNION ALL SELECT id + 1 FROM n WHERE id < 60099) "
                       "INSERT INTO AttDayRegular (RegularID, RegularName) SELECT id, 'Rule ' || id FROM n"));
    subsystem.ChangeSite(14);
    CAcSite* site = AccessSite();
    ASSERT_NE(site, nullptr);
    employees = dynamic_cast<CAtDockTeamRegularPane*>(site->Pane(CAtSiteTeamRegular::kEmployeePane));
    pattern = dynamic_cast<CAtDockTeamRegularPaneDay*>(site->Pane(CAtSiteTeamRegular::kPatternPane));
    ASSERT_TRUE(employees && pattern);
    ASSERT_TRUE(commtest::WaitUntil([&] { return !employees->WorkerRunning(); }));
    ASSERT_TRUE(pattern->WorkerRunning()) << "the rule list still loads";
    ASSERT_EQ(employees->BusyState(), kFirstLoads);
    commtest::BoxAnswer refused(0);
    EXPECT_EQ(site->OnSwitching(), 1);
    EXPECT_EQ(refused.Seen(), 0);
    EXPECT_FALSE(pattern->WorkerRunning());
    EXPECT_LT(pattern->Root()->childCount(), 60000);
}

TEST_F(ShiftSiteTest, EmployeePaging)
{
    StorePageSize(2);
    ASSERT_TRUE(OpenSite());
    EXPECT_EQ(employees->PageSize(), 2);
    EXPECT_EQ(employees->CurrentPage(), 1);
    EXPECT_EQ(employees->TotalPages(), 3);
    auto* bar = dynamic_cast<CExPaneToolBar*>(&employees->Bar());
    ASSERT_NE(bar, nullptr);
    auto* box = qobject_cast<QLineEdit*>(bar->GetCtrlByID(RecordPaneBase::kCmdPageBox));
    ASSERT_NE(box, nullptr);

    struct Case {
        const char* name;
        unsigned command;
        const char* box;
        int page;
        int firstShown;  // the employee id of the first item
    };
    const Case cases[] = {
        {"last page (-1)", RecordPaneBase::kCmdLastPage, nullptr, 3, 5},
        {"first page (0)", RecordPaneBase::kCmdFirstPage, nullptr, 1, 1},
        {"a number past the end", RecordPaneBase::kCmdGoPage, "9", 3, 5},
        {"a number past the largest page number", RecordPaneBase::kCmdGoPage, "99999999999", 3, 5},
        {"an empty box", RecordPaneBase::kCmdGoPage, "", 1, 1},
        {"the next page", RecordPaneBase::kCmdNextPage, nullptr, 2, 3},
        {"a typed page", RecordPaneBase::kCmdGoPage, "2", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.box) {  // typed over what the box shows
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, QString::fromLatin1(c.box));
        }
        employees->OnCmdMsg(c.command);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(employees->CurrentPage(), c.page);
        ASSERT_GT(employees->Root()->childCount(), 0);
        EXPECT_EQ(employees->RecordOf(employees->Root()->child(0))->EmployeeID, c.firstShown);
    }
    employees->OnCmdMsg(RecordPaneBase::kCmdLastPage);
    ASSERT_TRUE(Idle());
    CCmdUI next(RecordPaneBase::kCmdNextPage);
    employees->OnUpdateCmdMsg(next);
    EXPECT_EQ(next.Enabled(), 0) << "no next page on the last one";

    // No match: page 0 of 0 and the root alone.
    CEmployeeFilter none;
    none.Name = QStringLiteral("nobody");
    EXPECT_TRUE(employees->TakeFilter(none, 1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(employees->CurrentPage(), 0);
    EXPECT_EQ(employees->TotalPages(), 0);
    EXPECT_EQ(employees->Root()->childCount(), 0);
}

TEST_F(ShiftSiteTest, StoredPageSizeIsBounded)
{
    struct Case {
        int stored;
        int size;
    };
    for (const Case& c : {Case{70000, 65535}, Case{65535, 65535}, Case{65534, 65534}, Case{0, 0}, Case{-3, 0}}) {
        StorePageSize(c.stored);
        EXPECT_EQ(CAtDockTeamRegularPane().PageSize(), c.size) << c.stored;
    }
    // 0 lists every employee on one page.
    StorePageSize(0);
    ASSERT_TRUE(OpenSite());
    EXPECT_EQ(employees->Root()->childCount(), 5);
    EXPECT_EQ(employees->TotalPages(), 1);
}

} // namespace
