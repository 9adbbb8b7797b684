#pragma once

// The pattern pane of the shift-plan site: the rotating pattern's definition (unit, start, end,
// length) over the list of day rules, in which the operator picks the rule the calendar puts on
// the days clicked. The rule list loads on the pane's worker with the employee pane's stop flag.

#include "attendance/engine/DayRegular.h"
#include "attendance/ui/AtBandedPane.h"
#include "attendance/ui/AtRecordTree.h"
#include "attendance/ui/shift/ShiftRules.h"


class CAtDockTeamRegularPane;
class CAtDockTeamRegularPropCal;
class CPropDateTime;

class CAtDockTeamRegularPaneDay : public CAtBandedPane {
    Q_OBJECT
public:
    static constexpr unsigned kCmdReload = 7;
    static constexpr unsigned kCmdStopRules = 8;
    static constexpr unsigned kHelpTopic = 182;
    static constexpr unsigned kTreeHelpTopic = 188;
    static constexpr int kGridId = 2;
    // Rows of the definition (their data words).
    enum Row : uint32_t { kUnit = 1, kStart = 2, kEnd = 3, kLength = 4, kName = 5 };

    CAtDockTeamRegularPaneDay();
    ~CAtDockTeamRegularPaneDay() override;

    void SetPeer(IAcSitePane* peer) override;
    void StartFirstLoad() override;
    int WorkerRunning() const override { return Slot().busy() ? 1 : 0; }
    int StopValue() const override;
    void SetStop(int value) override;
    void WaitWorker() override { Slot().waitForEnd(); }
    int FirstLoadPending() const override { return Slot().firstLoad() ? 1 : 0; }

    void DisableForOp(int op) override;
    int OnTreeNotify(CMultiTree* tree, int code) override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnContextHelp(uint32_t data) override;
    unsigned HelpTopic() const override { return kHelpTopic; }

    // Reloads the rule list (7) unless the calendar keeps its changes.
    void Reload();
    // Stop (8): asks, then sets the employee pane's stop flag.
    void OnStopRules();

    const CTeamRegularType& Type() const { return m_type; }
    const shift_plan::CurrentRule& Rule() const { return m_rule; }
    // The mode's caption in the name row; rows 1 to 4 are enabled in pattern mode only.
    void ShowMode(shift_plan::Mode mode);
    CProperty* RowOf(Row row) const;
    QTreeWidgetItem* Root() const { return m_rules.Root(); }
    const CDayRegular* RuleOf(QTreeWidgetItem* item) const;

protected:
    void AddToolButtons(CPaneToolBar& bar) override;
    int ToolTipSection() const override { return int(shift_plan::kTexts); }
    unsigned MenuSection() const override { return 0; }
    void FillMenu(QMenu&) const override {}
    bool CanStop() const override;
    int GridHeight() const override;
    QString GridBandText() const override;
    QString TreeBandText() const override;
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

private:
    void Build();
    void LoadRules();
    std::atomic<int>* SharedStop();

    CTeamRegularType m_type;
    shift_plan::CurrentRule m_rule;
    AtRecordTree<CDayRegular> m_rules;
    CAtDockTeamRegularPane* m_employees = nullptr;
    CAtDockTeamRegularPropCal* m_page = nullptr;
};
