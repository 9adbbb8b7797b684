/*
 * Turns clicks on day cells into plan or pattern edits and moves them to and from the selected
 * employees through one worker slot. In plan mode the cells themselves hold the values that a save
 * reads; in pattern mode each click also goes into m_pattern, keyed by position, and the cells are
 * redrawn from that map. Loads and saves copy their inputs on the user-interface thread, run their
 * walk on the worker and come back through RunOnUiThread to touch the cells and the cached months.
 * The slot takes one job at a time, so loads, saves and month changes do nothing more while it is
 * busy.
 */
#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"

#include "attendance/ui/AtToday.h"
#include "attendance/ui/shift/AtDockTeamRegularPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPaneDay.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>
#include <QScrollBar>

using namespace shift_plan;

namespace {

constexpr int kPrevPicture = 405;
constexpr int kNextPicture = 428;
constexpr int kSavePicture = 474;
constexpr int kStopPicture = 497;
constexpr int kBarHeight = 25;
constexpr unsigned kOverwriteQuestion = 22;
constexpr unsigned kOverwriteBoxStyle = MB_YESNOCANCEL | MB_ICONQUESTION;  // 0x23
const QDate kRangeStart(1899, 12, 31);
const QDate kRangeEnd(2199, 12, 31);

record_frame::PropertyPageSpec CalendarPageSpec()
{
    record_frame::PropertyPageSpec spec;
    spec.helpTopic = CAtDockTeamRegularPropCal::kHelpTopic;
    spec.saveQuestionStyle = record_frame::kSaveChangesQuestion;
    return spec;
}

// Held is never returned here: OnSave puts it in when the question yields no answer at all, while
// an unexpected button code becomes Other.
Answer AnswerOf(int button)
{
    switch (button) {
    case IDYES: return Answer::Yes;
    case IDNO: return Answer::No;
    case IDCANCEL: return Answer::Cancel;
    default: return Answer::Other;
    }
}

} // namespace

CAtDockTeamRegularPropCal::CAtDockTeamRegularPropCal() : PropertyPageBase(CalendarPageSpec())
{
    AddCommand(kCmdPrevMonth, [this] { ShowPreviousMonth(); });
    AddCommand(kCmdNextMonth, [this] { ShowNextMonth(); });
    AddCommand(kCmdSave, [this] { OnSave(); });
    AddCommand(kCmdStop, [this] { OnStop(); });
    // The calendar exists only after Build, so both month updates test the pointer first and leave
    // their buttons disabled until then.
    AddUpdate(kCmdPrevMonth, [this](CCmdUI& ui) { ui.Enable(m_calendar && CanShowPreviousMonth(m_calendar->Model().GetShownMonth())); });
    AddUpdate(kCmdNextMonth, [this](CCmdUI& ui) { ui.Enable(m_calendar && CanShowNextMonth(m_calendar->Model().GetShownMonth())); });
    AddUpdate(kCmdSave, [this](CCmdUI& ui) { ui.Enable(IsModified()); });
    // The page has no first load of its own: its first plan load or save is stopped as any later one.
    AddUpdate(kCmdStop, [this](CCmdUI& ui) {
        // Stop needs a running worker that has not yet been asked to stop, and the busy state that
        // SetCalendarWork sets for this page's jobs.
        ui.Enable(m_slot.busy() && !m_slot.stopAsked() && m_employees && m_employees->BusyState() == kCalendarWork
                      ? 1
                      : 0);
    });
    record_frame::JoinSite(m_slot, *this);
    // The slot's busy state feeds the update of Stop, so the bar is refreshed again when the slot
    // reports its worker collected.
    m_slot.setCollected([this] { UpdateBar(); });
}

CAtDockTeamRegularPropCal::~CAtDockTeamRegularPropCal()
{
    // Worker bodies capture this as a bare pointer, so none may outlive the page.
    m_slot.endNow();
}

// The pattern pane is kept here alone; any other peer, the employee pane included, is also handed
// on to the base.
void CAtDockTeamRegularPropCal::SetPeer(IAcSitePane* peer)
{
    Build();
    if (auto* pattern = dynamic_cast<CAtDockTeamRegularPaneDay*>(peer)) {
        m_patternPane = pattern;
        return;
    }
    if (auto* employees = dynamic_cast<CAtDockTeamRegularPane*>(peer))
        m_employees = employees;
    PropertyPageBase::SetPeer(peer);
}

// A set m_calendar marks the page as built, so the repeated calls from SetPeer, OnPaneCreated,
// OnModeSwitched and ShowSelection do nothing. The bar is created before the calendar: Layout and
// DisableForOp test only m_calendar and then use m_bar as well.
void CAtDockTeamRegularPropCal::Build()
{
    if (m_calendar)
        return;
    OnCreate();
    // The page shows its own tool bar and the calendar in place of the grid.
    if (m_toolBar)
        m_toolBar->hide();
    if (m_propList)
        m_propList->hide();
    m_bar = new CPaneToolBar(this);
    m_bar->SetToolTipSection(int(kTexts));
    m_bar->SetOwner(this);
    m_bar->Create(this, QRect(), kToolBarId);
    m_bar->AddButton(0, kPrevPicture, 0, kCmdPrevMonth, 0);
    m_bar->AddButton(1, kNextPicture, 0, kCmdNextMonth, 0);
    m_bar->AddSeparator(1);
    m_bar->AddButton(2, kSavePicture, 0, kCmdSave, 0);
    m_bar->AddButton(3, kStopPicture, 0, kCmdStop, 0);
    m_bar->show();
    m_calendar = new CExCalendar(this);
    m_calendar->SetNewDate(AtToday());
    // Every day from the first to the last month that the page may show can be clicked.
    m_calendar->SetRange(kRangeStart, kRangeEnd, int(kRangeStart.daysTo(kRangeEnd)) + 1);
    SetControlId(m_calendar, kCalendarId);
    connect(m_calendar, &CalendarWidgetBase::DayNotify, this, [this](int code, int day) { OnDay(code, day); });
    m_calendar->show();
    Layout();
    UpdateBar();
}

void CAtDockTeamRegularPropCal::Layout()
{
    if (!m_calendar)
        return;
    const QRect area = contentsRect();
    // A page lower than the bar gives it all the height: at 18 pixels the bar gets 18 and the
    // calendar 0, at 200 they get 25 and 175.
    const int bar = std::min(kBarHeight, std::max(0, area.height()));
    m_bar->setGeometry(area.left(), area.top(), area.width(), bar);
    m_calendar->setGeometry(area.left(), area.top() + bar, area.width(), std::max(0, area.height() - bar));
}

// Adds to the seven cells whatever surrounds them: the calendar's frame on both sides, a visible
// scroll bar and the page's own margins. With cells of 40, a frame of 1, no scroll bar and margins
// of 4 in total this gives 280 + 2 + 0 + 4 = 286.
int CAtDockTeamRegularPropCal::LeastWidth() const
{
    if (!m_calendar)
        return 0;
    const QScrollBar* bar = m_calendar->verticalScrollBar();
    const int scrollBar = bar && bar->isVisible() ? bar->width() : 0;
    return 7 * m_calendar->Model().CellWidth() + 2 * m_calendar->frameWidth() + scrollBar + width() - contentsRect().width();
}

void CAtDockTeamRegularPropCal::resizeEvent(QResizeEvent* e)
{
    PropertyPageBase::resizeEvent(e);
    Layout();
}

void CAtDockTeamRegularPropCal::UpdateBar()
{
    if (m_bar)
        m_bar->RunIdleUpdate();
}

// Runs the registered update handlers on a temporary CCmdUI, so the answer rests on the same
// conditions as the buttons.
bool CAtDockTeamRegularPropCal::IsCommandEnabled(unsigned command)
{
    CCmdUI ui(command);
    OnUpdateCmdMsg(ui);
    return ui.Enabled() != 0;
}

// Within the class the name Mode means this method, which is why the enumeration is written
// shift_plan::Mode in the bodies. Without an employee pane the page counts as being in plan mode.
Mode CAtDockTeamRegularPropCal::Mode() const
{
    return m_employees ? m_employees->Mode() : shift_plan::Mode::Plan;
}

CTeamRegularType CAtDockTeamRegularPropCal::PatternType() const
{
    return m_patternPane ? m_patternPane->Type() : DefaultPattern(AtToday());
}

// Any op other than 0 locks the cells; the bar is given Stop as its exception only when the work
// is the calendar's own.
void CAtDockTeamRegularPropCal::DisableForOp(int op)
{
    if (!m_calendar)
        return;
    m_calendar->setEnabled(op == 0);
    m_bar->DisableForOp(op == kCalendarWork ? kCmdStop : 0, op != 0 ? 1 : 0);
    UpdateBar();
}

// ---- the day cells ----

void CAtDockTeamRegularPropCal::ClearCells()
{
    // Setting the display again drops every mark of the days.
    m_calendar->Toggle31Day(m_calendar->GetToggle31Day());
    const int days = m_calendar->Model().ShownDayCount();
    // The last argument true stores the empty state as the cell's original, so a cleared day does
    // not count as a change. The value -1 means no rule; it is stored as unsigned and cast back to
    // int in OnSave.
    for (int day = 1; day <= days; ++day) {
        m_calendar->SetItemText(day, QString(), true);
        m_calendar->SetItemData(day, uint32_t(-1), true);
    }
}

void CAtDockTeamRegularPropCal::RedrawPattern()
{
    ClearCells();
    const CTeamRegularType type = PatternType();
    // PatternDays leaves out days that have no position in the pattern; those keep the empty state
    // ClearCells has just given them.
    for (const DayValue& value :
         PatternDays(type, m_pattern, m_calendar->Model().GetShownMonth(), m_calendar->GetToggle31Day())) {
        m_calendar->SetItemText(value.day, value.text, false);
        m_calendar->SetItemData(value.day, uint32_t(value.data), false);
    }
    UpdateBar();
}

// Chooses the value by the kind of click, writes it to the cell as an edit rather than an
// original, and then brings the pattern and the day mask into line. A left click with no rule
// picked yields no value and changes nothing.
void CAtDockTeamRegularPropCal::OnDay(int code, int day)
{
    if (day < 1 || day > 31)
        return;
    const shift_plan::Mode mode = Mode();
    const CurrentRule rule = m_patternPane ? m_patternPane->Rule() : CurrentRule{};
    std::optional<DayValue> value;
    if (code == CalendarMonthModel::kNotifyChosen)
        value = LeftClickValue(day, rule);
    else if (code == CalendarMonthModel::kNotifyRightClick)
        value = RightClickValue(day, mode, m_calendar->GetItemText(day));
    if (!value)
        return;
    m_calendar->SetItemText(day, value->text, false);
    m_calendar->SetItemData(day, uint32_t(value->data), false);
    if (mode == shift_plan::Mode::Pattern) {
        const int p = PositionOfDay(PatternType(), m_calendar->Model().GetShownMonth(), day);
        // An entry without a rule is stored with an empty name, so the single space that
        // RightClickValue may put in a cell does not get into m_pattern.
        m_pattern.insert(p, CTeamRegular{value->data, -1, value->data == -1 ? QString() : value->text});
    }
    // The model decides whether the day still counts as modified, so its bit can be cleared here
    // as well as set: day 5 alone gives the mask 0x20.
    m_modifiedMask = FollowModified(uint32_t(m_modifiedMask), day, m_calendar->Model().IsModified(day));
    UpdateCommandUI();
    UpdateBar();
}

// ---- mode, pattern and selection ----

void CAtDockTeamRegularPropCal::OnModeSwitched()
{
    Build();
    m_pattern.clear();
    // Neither mode takes over values from the other: pattern mode starts with empty positions,
    // plan mode loads the shown month of the selected employees.
    const shift_plan::Mode mode = Mode();
    if (m_patternPane)
        m_patternPane->ShowMode(mode);
    if (mode == shift_plan::Mode::Pattern) {
        const CTeamRegularType type = PatternType();
        m_pattern = EmptyPattern(type);
        m_calendar->Toggle31Day(Shows31Days(mode, type));
        RedrawPattern();
        return;
    }
    m_calendar->Toggle31Day(false);
    StartPlanLoad();
}

// Positions have a meaning only for the definition they were made for, so a changed one starts
// from an empty pattern and drops the rules already placed. The display is toggled first because
// RedrawPattern reads it.
void CAtDockTeamRegularPropCal::OnPatternChanged()
{
    const CTeamRegularType type = PatternType();
    m_calendar->Toggle31Day(Shows31Days(Mode(), type));
    m_pattern = EmptyPattern(type);
    RedrawPattern();
}

// Both arguments are ignored: the employee pane's current selection is taken over as a whole.
// ShowSelection relies on this, since SelectedEmployees later walks the stored selection.
int CAtDockTeamRegularPropCal::ChangeItem(CMultiTree*, QTreeWidgetItem*)
{
    if (!m_employees)
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_employees->SetSelection(m_employees->SelectedRecordItems());
    QApplication::restoreOverrideCursor();
    return 1;
}

void CAtDockTeamRegularPropCal::ShowSelection()
{
    Build();
    ChangeItem(nullptr, nullptr);
    // An empty map is enough for the redraw below, as PatternDays reads a missing position as no
    // rule with no name.
    m_pattern.clear();
    const shift_plan::Mode mode = Mode();
    const CTeamRegularType type = PatternType();
    if (!m_employees || m_employees->SelectedCount() == 0) {
        m_calendar->Toggle31Day(Shows31Days(mode, type));
        ClearCells();
        UpdateBar();
        return;
    }
    if (mode == shift_plan::Mode::Pattern) {
        m_calendar->Toggle31Day(Shows31Days(mode, type));
        RedrawPattern();
        return;
    }
    m_calendar->Toggle31Day(false);
    StartPlanLoad();
}

void CAtDockTeamRegularPropCal::DiscardEdits()
{
    ClearModify();
    m_pattern.clear();
}

// OnSave only starts the worker, so the wait is what keeps the caller from going on before the
// save has ended.
void CAtDockTeamRegularPropCal::SaveAndWait()
{
    OnSave();
    m_slot.waitForEnd();
}

// ---- workers ----

std::vector<PlanEmployee> CAtDockTeamRegularPropCal::SelectedEmployees() const
{
    std::vector<PlanEmployee> employees;
    if (!m_employees)
        return employees;
    // Items for which RecordOf gives no employee are skipped, so the result can be shorter than
    // the selection.
    for (QTreeWidgetItem* item : m_employees->Selection())
        if (const CEmployeeData* e = m_employees->RecordOf(item))
            employees.push_back({e->EmployeeID, e->EmployeeName, m_employees->CachedMonth(e->EmployeeID)});
    return employees;
}

// The two lists are matched by index, so the employees must be the same copy the walk was given. A
// walk that ended early updates only the front: 5 employees with 3 caches store the first 3.
void CAtDockTeamRegularPropCal::StoreCaches(const std::vector<PlanEmployee>& employees, const std::vector<PlanDays>& caches)
{
    if (!m_employees)
        return;
    for (size_t i = 0; i < employees.size() && i < caches.size(); ++i)
        m_employees->SetCachedMonth(employees[i].id, caches[i]);
}

// The first-loads state takes precedence and is left in place, even when this page starts a job
// during it.
void CAtDockTeamRegularPropCal::SetCalendarWork()
{
    if (m_employees && m_employees->BusyState() != kFirstLoads)
        m_employees->SetBusyState(kCalendarWork);
}

int CAtDockTeamRegularPropCal::StartPageWorker(std::function<void(record_frame::StatusSink&)> body)
{
    const int started = record_frame::StartSiteWorker(m_slot, *this, std::move(body));
    UpdateBar();
    return started;
}

void CAtDockTeamRegularPropCal::StartPlanLoad()
{
    ClearCells();
    const std::vector<PlanEmployee> employees = SelectedEmployees();
    // The cells are already cleared at this point, so with nobody selected or a worker still
    // running the month stays blank.
    if (employees.empty() || m_slot.busy()) {
        UpdateBar();
        return;
    }
    SetCalendarWork();
    const QDate month = m_calendar->Model().GetShownMonth();
    std::atomic<int>* stop = m_slot.stopFlag();
    StartPageWorker([this, employees, month, stop](record_frame::StatusSink& sink) {
        const PlanLoad load = RunPlanLoad(employees, month, stop, sink);
        // The lambda refers to load on the worker's stack, so RunOnUiThread must not return before
        // the lambda is finished with it.
        RunOnUiThread(this, [&] { ApplyPlanLoad(load, employees); });
    });
}

void CAtDockTeamRegularPropCal::ApplyPlanLoad(const PlanLoad& load, const std::vector<PlanEmployee>& employees)
{
    // After a failed load the cells stay as StartPlanLoad cleared them and the cached months are
    // not touched.
    if (load.error < 0)
        return;
    StoreCaches(employees, load.caches);
    for (int day = 1; day <= 31; ++day) {
        const CTeamRegularCalendar& entry = load.calendar[size_t(day - 1)];
        // Where the selected employees' rules differ on a day, the cell shows no name and is
        // marked as multi-valued instead of showing one employee's rule.
        if (entry.Differs) {
            m_calendar->SetItemText(day, QString(), true);
            m_calendar->SetItemMultiValue(day);
        } else {
            m_calendar->SetItemText(day, entry.RegularName, true);
            m_calendar->SetItemData(day, uint32_t(entry.RegularID), true);
        }
    }
}

void CAtDockTeamRegularPropCal::OnSave()
{
    if (!m_calendar || m_slot.busy())
        return;
    const std::vector<PlanEmployee> employees = SelectedEmployees();
    std::atomic<int>* stop = m_slot.stopFlag();
    SetCalendarWork();
    if (Mode() == shift_plan::Mode::Plan) {
        PlanDays values;
        uint32_t modifiedDays = 0;
        for (int day = 1; day <= 31; ++day) {
            values[size_t(day - 1)] = int(m_calendar->GetItemData(day));
            // The mask is built afresh from the model rather than taken from m_modifiedMask; a
            // change on day 3 alone gives 0x8.
            modifiedDays = FollowModified(modifiedDays, day, m_calendar->Model().IsModified(day));
        }
        const QDate month = m_calendar->Model().GetShownMonth();
        StartPageWorker([this, employees, month, values, modifiedDays, stop](record_frame::StatusSink& sink) {
            const WalkEnd end = RunPlanSave(employees, month, values, modifiedDays, stop, sink);
            RunOnUiThread(this, [&] { EndSave(end, employees); });
        });
        return;
    }
    const CTeamRegularType type = PatternType();
    // The walk works on copies because m_pattern belongs to the user-interface thread and may be
    // cleared or replaced there.
    const TeamPattern pattern = m_pattern;
    StartPageWorker([this, employees, type, pattern, stop](record_frame::StatusSink& sink) {
        const WalkEnd end = RunPatternSave(employees, type, pattern, stop, sink, [this] {
            // Never on top of the Stop question; stopped there, the walk ends as stopped.
            return askOnUiThread<Answer>(
                       this, [] { return AnswerOf(ExMessageBox(LangText(1, 2, kOverwriteQuestion), kOverwriteBoxStyle)); })
                .value_or(Answer::Held);
        });
        RunOnUiThread(this, [&] { EndSave(end, employees); });
    });
}

// The caches are stored even when the walk did not finish, so that they keep what it returned. The
// change marks are cleared only after a complete save; otherwise the edits remain and can be saved
// again.
void CAtDockTeamRegularPropCal::EndSave(const WalkEnd& end, const std::vector<PlanEmployee>& employees)
{
    StoreCaches(employees, end.caches);
    if (!end.done)
        return;
    ClearModify();
    // Clearing the page's state is not enough: the cells must take their present values as
    // originals too, or the next save would collect the same days as modified.
    m_calendar->CommitAll();
    UpdateBar();
}

void CAtDockTeamRegularPropCal::OnStop()
{
    m_slot.askStop([] { return ExMessageBox(LangText(1, 2, 51), MB_OKCANCEL | MB_ICONWARNING) == IDOK; });
    UpdateBar();
}

void CAtDockTeamRegularPropCal::Navigate(bool next)
{
    if (!m_calendar || m_slot.busy())
        return;
    const QDate shown = m_calendar->Model().GetShownMonth();
    if (next ? !CanShowNextMonth(shown) : !CanShowPreviousMonth(shown))
        return;
    const shift_plan::Mode mode = Mode();
    // Only plan mode asks, because the load that follows overwrites the cells holding the edits.
    // Pattern edits are kept by position in m_pattern and survive the change of month. A result
    // other than 0 keeps the month shown.
    if (mode == shift_plan::Mode::Plan && IsModified() && OnSelChanging() != 0)
        return;
    if (next)
        m_calendar->NextMonth();
    else
        m_calendar->PrevMonth();
    if (mode == shift_plan::Mode::Pattern) {
        // No worker runs for the pattern's display: the busy state stays as it is.
        m_calendar->Toggle31Day(Shows31Days(mode, PatternType()));
        RedrawPattern();
        return;
    }
    StartPlanLoad();
}

#include "moc_AtDockTeamRegularPropCal.cpp"
