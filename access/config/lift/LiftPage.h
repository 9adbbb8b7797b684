#pragma once

// The lift site's page: for the one employee selected in the lift pane, a grid with a row per
// lift controller and a column per floor, each cell allowing or denying the floor. A save writes
// the edited rows (LiftSave.h). With no employee or several selected the grid is hidden.

#include "access/config/lift/FloorMask.h"
#include "access/config/lift/LiftPane.h"
#include "access/personnel/frame/GridPageBase.h"

#include <set>

class CAcDockLiftProp : public GridPage<CExListCtrlBig>, public ILiftFloorGrid {
    Q_OBJECT
public:
    static constexpr unsigned kSection = CAcDockLiftPane::kLiftSection;
    static constexpr unsigned kMenuSection = 0xD0001783;
    static constexpr unsigned kHelpTopic = 282;
    static constexpr unsigned kCellHelpTopic = 283;
    static constexpr unsigned kCmdAllLevelEnable = 32831;
    static constexpr unsigned kCmdAllLevelDisable = 32876;
    static constexpr int kNameColumn = 0;

    CAcDockLiftProp();
    ~CAcDockLiftProp() override;

    int InitPropList() override;
    CAcDockLiftPane* LiftPane() const { return static_cast<CAcDockLiftPane*>(Pane()); }

    // ILiftFloorGrid, from the pane's first worker.
    void SetLiftControllers(const std::vector<CControllerData>& controllers) override;
    int BuildFloorGrid() override;

    // Shows the pane's selection: 1 hidden (none or several), -1 the floors could not be read,
    // 0 one employee shown.
    int ChangeItem();
    using CDockPropPane::ChangeItem;
    int ShownCount() const { return m_shownCount; }
    const CEmployeeData& Stored() const { return m_stored; }
    // The rows for which the employee has a stored row.
    const std::set<int>& StoredRows() const { return m_storedRows; }
    // The floors a row shows now.
    FloorMask RowFloors(int row) const;

    bool GridCommandEnabled(unsigned command) const override;
    void OnGridCommand(unsigned command) override;
    void OnSave() override;

protected:
    void ShowSelection() override { ChangeItem(); }

private:
    void LoadRow(int row, const FloorMask& floors);
    void SetFloor(int row, int floor, bool allowed);

    CEmployeeData m_stored;
    int m_shownCount = 0;
    std::set<int> m_storedRows;
};
