/*
 * Moves the shift-plan editor between plan and pattern mode: a switch first asks the calendar page
 * whether its edits may be left, then changes the mode, then tells the page. The page arrives
 * through SetPeer; without it a switch changes only the state held here. The busy state starts as
 * the first loads, and neither the list worker nor a mode switch overwrites that value, so
 * FirstLoadPending stays true until the state is set or reset from outside.
 */
#include "attendance/ui/shift/AtDockTeamRegularPane.h"

#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"

using namespace shift_plan;

namespace {

AtEmployeePaneSpec PaneSpec()
{
    AtEmployeePaneSpec spec;
    spec.container = QStringLiteral("AtTeamRegularEdit");
    spec.helpTopic = CAtDockTeamRegularPane::kHelpTopic;
    spec.menuSection = CAtDockTeamRegularPane::kMenuSection;
    spec.menu = {{0, ""},
                 {CAtDockTeamRegularPane::kCmdPlanMode, "Find TeamRegular "},
                 {CAtDockTeamRegularPane::kCmdPatternMode, "Add TeamRegular "}};
    return spec;
}

} // namespace

CAtDockTeamRegularPane::CAtDockTeamRegularPane() : CAtEmployeeTreePane(PaneSpec())
{
    AddCommand(kCmdPlanMode, [this] { SetPlanMode(); });
    // Each command is enabled only in the other mode, so the current mode cannot be chosen again
    // from the menu.
    AddUpdate(kCmdPlanMode, [this](CCmdUI& ui) { ui.Enable(m_mode == Mode::Pattern ? 1 : 0); });
    AddCommand(kCmdPatternMode, [this] { SetPatternMode(); });
    AddUpdate(kCmdPatternMode, [this](CCmdUI& ui) { ui.Enable(m_mode == Mode::Plan ? 1 : 0); });
}

CAtDockTeamRegularPane::~CAtDockTeamRegularPane() = default;

void CAtDockTeamRegularPane::SetPeer(IAcSitePane* peer)
{
    // A peer of another type leaves the calendar pointer as it was, but the base class is still
    // given every peer.
    if (auto* calendar = dynamic_cast<CAtDockTeamRegularPropCal*>(peer))
        m_calendar = calendar;
    CAtEmployeeTreePane::SetPeer(peer);
}

RecordPaneBase::WorkerBody CAtDockTeamRegularPane::MakeListWorker()
{
    if (m_busy != kFirstLoads)
        m_busy = kLoadingEmployees;
    return CAtEmployeeTreePane::MakeListWorker();
}

void CAtDockTeamRegularPane::SetPlanMode()
{
    // The calendar's changes are saved or dropped before its cells are rebuilt.
    if (m_calendar && m_calendar->AskLeave() != 0)
        return;
    m_mode = Mode::Plan;
    // The page's plan load disables the site once its worker starts.
    if (SelectedCount() > 0 && m_busy != kFirstLoads)
        m_busy = kCalendarWork;
    // Told last, so that the page finds the new mode and busy state already set when it reads them
    // back.
    if (m_calendar)
        m_calendar->OnModeSwitched();
}

void CAtDockTeamRegularPane::SetPatternMode()
{
    // A nonzero answer keeps the present mode and leaves the page untouched.
    if (m_calendar && m_calendar->AskLeave() != 0)
        return;
    m_mode = Mode::Pattern;
    if (m_calendar)
        m_calendar->OnModeSwitched();
}

PlanDays CAtDockTeamRegularPane::CachedMonth(int employeeId) const
{
    const auto it = m_cache.find(employeeId);
    if (it != m_cache.end())
        return it->second;
    // A lookup that misses does not add an entry to the cache.
    PlanDays none;
    none.fill(-1);
    return none;
}

#include "moc_AtDockTeamRegularPane.cpp"
