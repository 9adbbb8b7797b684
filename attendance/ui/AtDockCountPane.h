#pragma once

// The count pane: a date range in a two-row grid and a tree of departments under the list pane
// shell's tool bar (reload, stop). Count Result counts the chosen departments, Count Result All
// every employee, on the pane's worker; the progress reaches the site's report pane as lines.

#include "access/shell/AcSitePane.h"
#include "access/service/AccessRecords.h"
#include "attendance/ui/AtBandedPane.h"
#include "attendance/ui/AtRecordTree.h"
#include "attendance/ui/CountRules.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/propgrid/PropList.h"

#include <QDate>
#include <QVector>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class CPropDateTime;

class CAtDockCountPane : public CAtBandedPane {
    Q_OBJECT
public:
    static constexpr unsigned kCmdReload = 7;
    static constexpr unsigned kCmdStop = 8;
    static constexpr unsigned kCmdCount = 32807;
    static constexpr unsigned kCmdCountAll = 32846;
    static constexpr unsigned kHelpTopic = 272;
    static constexpr unsigned kMenuSection = 0xD0011779u;
    static constexpr int kGridId = 2;

    CAtDockCountPane();
    ~CAtDockCountPane() override;

    // The site's first load: builds the controls, then lists the departments.
    void StartFirstLoad() override;
    int WorkerRunning() const override { return Slot().busy() ? 1 : 0; }
    int StopValue() const override { return Slot().worker().StopValue(); }
    void SetStop(int value) override { Slot().worker().SetStop(value); }
    void WaitWorker() override { Slot().waitForEnd(); }
    int FirstLoadPending() const override { return Slot().firstLoad() ? 1 : 0; }

    void DisableForOp(int disable) override;
    int OnTreeNotify(CMultiTree* tree, int code) override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnContextHelp(uint32_t data) override;
    unsigned HelpTopic() const override { return kHelpTopic; }

    // Reloads the department tree (command 7).
    void LoadDepartments();
    // Counts the chosen departments (32807) or every employee (32846), after the confirmation.
    void Count(bool all);

    count_pane::DateRange Range() const { return m_range; }
    void SetRange(const count_pane::DateRange& range);
    const std::deque<QTreeWidgetItem*>& Chosen() const { return m_chosen; }
    QTreeWidgetItem* Root() const { return m_departments.Root(); }
    const CDepartmentData* DepartmentOf(QTreeWidgetItem* item) const;

protected:
    void AddToolButtons(CPaneToolBar& bar) override;
    int ToolTipSection() const override { return int(count_pane::kTexts); }
    void FillMenu(QMenu& menu) const override;
    unsigned MenuSection() const override { return kMenuSection; }
    bool CanStop() const override { return Slot().canStop(); }
    int GridHeight() const override { return 2 * RowHeight(); }
    QString GridBandText() const override;
    QString TreeBandText() const override;

private:
    void Build();
    void RebuildChosen();
    // Each run starts by bringing the report back to its newest line.
    void ReportToTop();
    // A report line from the worker: it goes on once the line is shown, so that none is still on
    // its way while the worker waits at its gate.
    void SendLine(const count_pane::ReportLine& line);

    AtRecordTree<CDepartmentData> m_departments;
    std::deque<QTreeWidgetItem*> m_chosen;
    CPropDateTime* m_startRow = nullptr;
    CPropDateTime* m_endRow = nullptr;
    count_pane::DateRange m_range;
};
