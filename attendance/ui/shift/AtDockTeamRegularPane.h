#pragma once

// The employee pane of the shift-plan site: the paged employee tree, and what the three panes
// of the editor share: the mode (plan or pattern), the busy state, the selected employees (filled
// by the calendar page) and each employee's cached month.

#include "attendance/ui/AtSites.h"
#include "attendance/ui/shift/AtEmployeeTreePane.h"
#include "attendance/ui/shift/ShiftRules.h"

#include <map>

class CAtDockTeamRegularPropCal;

class CAtDockTeamRegularPane : public CAtEmployeeTreePane, public IAtBusyPane {
    Q_OBJECT
public:
    static constexpr unsigned kCmdPlanMode = 32810;
    static constexpr unsigned kCmdPatternMode = 32812;
    static constexpr unsigned kHelpTopic = 181;
    static constexpr unsigned kMenuSection = 0xD0011775u;

    CAtDockTeamRegularPane();
    ~CAtDockTeamRegularPane() override;

    // The calendar page is this pane's page: the tree's -450 and -451 and the mode switches go there.
    void SetPeer(IAcSitePane* peer) override;
    CAtDockTeamRegularPropCal* Calendar() const { return m_calendar; }

    shift_plan::Mode Mode() const { return m_mode; }
    void SetPlanMode();
    void SetPatternMode();

    int BusyState() const override { return m_busy; }
    // The site's first loads (this pane's and the pattern pane's) run while the busy state is 4:
    // leaving the site then stops and waits for them.
    int FirstLoadPending() const override { return m_busy == shift_plan::kFirstLoads ? 1 : 0; }
    void ResetBusyState() override { m_busy = shift_plan::kIdle; }
    void SetBusyState(int state) { m_busy = state; }

    // The cached month of an employee (every day -1 until loaded).
    PlanDays CachedMonth(int employeeId) const;
    void SetCachedMonth(int employeeId, const PlanDays& days) { m_cache[employeeId] = days; }

protected:
    WorkerBody MakeListWorker() override;

private:
    shift_plan::Mode m_mode = shift_plan::Mode::Plan;
    int m_busy = shift_plan::kFirstLoads;
    std::map<int, PlanDays> m_cache;
    CAtDockTeamRegularPropCal* m_calendar = nullptr;
};
