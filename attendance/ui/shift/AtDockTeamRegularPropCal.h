#pragma once

// The calendar page of the shift-plan site: one month of day cells on which the operator puts
// the rule picked in the pattern pane. In plan mode it shows and saves the stored plans of the
// selected employees; in pattern mode the positions of a rotating pattern, which a save applies
// to every selected employee over the pattern's range. Loads and saves run on the page's own
// worker; the day cells change on the user-interface thread only.

#include "access/personnel/frame/PropertyPageBase.h"
#include "access/personnel/frame/WorkerSinks.h"
#include "attendance/ui/shift/ShiftRules.h"
#include "attendance/ui/shift/ShiftWalks.h"
#include "ui/panes/WorkerSlot.h"

class CAtDockTeamRegularPane;
class CAtDockTeamRegularPaneDay;
class CExCalendar;
class CPaneToolBar;

class CAtDockTeamRegularPropCal : public PropertyPageBase {
    Q_OBJECT
public:
    static constexpr unsigned kCmdPrevMonth = 3;
    static constexpr unsigned kCmdNextMonth = 4;
    static constexpr unsigned kCmdSave = 5;
    static constexpr unsigned kCmdStop = 6;
    static constexpr unsigned kHelpTopic = 189;
    static constexpr int kCalendarId = 2;

    CAtDockTeamRegularPropCal();
    ~CAtDockTeamRegularPropCal() override;

    // The site links the employee pane and the pattern pane.
    void SetPeer(IAcSitePane* peer) override;
    void OnPaneCreated() override { Build(); }
    CAtDockTeamRegularPane* Employees() const { return m_employees; }

    // The page's worker, as the site sees it.
    int WorkerRunning() const override { return m_slot.busy() ? 1 : 0; }
    int StopValue() const override { return m_slot.worker().StopValue(); }
    void SetStop(int value) override { m_slot.worker().SetStop(value); }
    void WaitWorker() override { m_slot.waitForEnd(); }
    // Its worker calls the employee pane too: it ends while that pane is whole.
    void EndWorkers() override
    {
        m_slot.endNow();
        PropertyPageBase::EndWorkers();
    }
    WorkerSlot& Slot() { return m_slot; }
    CPaneToolBar& PageBar() const { return *m_bar; }

    void DisableForOp(int op) override;
    // A whole week of days side by side.
    int LeastWidth() const override;
    void OnSave() override;
    int ChangeItem(CMultiTree* tree, QTreeWidgetItem* item) override;

    // Notifications of the other two panes: the mode was switched (3), the pattern changed (4).
    void OnModeSwitched();
    void OnPatternChanged();
    // A click on a day: left (1) or right (2).
    void OnDay(int code, int day);
    // Month navigation (3, 4), asking first in plan mode when there are changes.
    void ShowPreviousMonth() { Navigate(false); }
    void ShowNextMonth() { Navigate(true); }
    // The Stop command (6).
    void OnStop();

    CExCalendar& Calendar() { return *m_calendar; }
    const TeamPattern& Pattern() const { return m_pattern; }
    uint32_t DayMask() const { return uint32_t(m_modifiedMask); }
    // The update pass of the page's tool bar.
    void UpdateBar();
    bool IsCommandEnabled(unsigned command);

protected:
    void resizeEvent(QResizeEvent* e) override;

    // The hand-shake's steps that differ from a grid page.
    void SaveAndWait() override;
    void DiscardEdits() override;
    bool EndEdit() override { return true; }
    void ShowSelection() override;

private:
    void Build();
    void Layout();
    shift_plan::Mode Mode() const;
    CTeamRegularType PatternType() const;
    // Day cells 1..31 (31-day display) or of the shown month: empty, no rule, as originals.
    void ClearCells();
    void RedrawPattern();
    void StartPlanLoad();
    void ApplyPlanLoad(const shift_plan::PlanLoad& load, const std::vector<shift_plan::PlanEmployee>& employees);
    std::vector<shift_plan::PlanEmployee> SelectedEmployees() const;
    void StoreCaches(const std::vector<shift_plan::PlanEmployee>& employees, const std::vector<PlanDays>& caches);
    void EndSave(const shift_plan::WalkEnd& end, const std::vector<shift_plan::PlanEmployee>& employees);
    void SetCalendarWork();
    // Runs body on the page's worker with a sink of the site's report pane.
    int StartPageWorker(std::function<void(record_frame::StatusSink&)> body);
    void Navigate(bool next);

    CAtDockTeamRegularPane* m_employees = nullptr;
    CAtDockTeamRegularPaneDay* m_patternPane = nullptr;
    CExCalendar* m_calendar = nullptr;
    CPaneToolBar* m_bar = nullptr;
    TeamPattern m_pattern;
    WorkerSlot m_slot;
};
