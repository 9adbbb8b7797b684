#pragma once

// The alarm site's page: the alarm points of the controllers selected in the alarm pane and how
// they drive the outputs, in one transposed grid of 31 rows by 15 columns (AlarmRules.h). Several
// controllers are edited at once: the first one's values are shown, cells that differ are mixed,
// rows and columns beyond what every selected type has are disabled, and a save writes only the
// edited cells into every selected controller.

#include "access/config/alarm/AlarmRules.h"
#include "access/personnel/frame/GridPageBase.h"
#include "controller/ControllerData.h"

#include <array>

class CAcDockAlarmPane;

class CAcDockAlarmProp : public GridPage<CExListCtrl> {
    Q_OBJECT
public:
    static constexpr unsigned kGridSection = 0xD000000A;
    static constexpr unsigned kHelpTopic = alarm_grid::kPageHelpTopic;

    CAcDockAlarmProp();
    ~CAcDockAlarmProp() override;

    int InitPropList() override;
    CAcDockAlarmPane* AlarmPane() const;

    // Shows the pane's selection: 1 hidden (nothing selected), 0 shown.
    int ChangeItem();
    using CDockPropPane::ChangeItem;
    int ShownCount() const { return m_count; }
    const CAlarmData& Stored() const { return m_stored; }
    bool CellMixed(int row, int column) const { return m_mixed[size_t(row)][size_t(column)]; }

    // The mode cell decides whether the delay cell of its output can be edited.
    void OnGridEndEdit(int row, int column) override;
    void OnSave() override;

    // The edit record: the stored record with the value of every modified cell, and those cells.
    CAlarmData EditRecord(std::vector<alarm_grid::Cell>* modified) const;

protected:
    void ShowSelection() override { ChangeItem(); }

private:
    void BuildGrid();
    // A cell's value as the grid holds it, from a record value.
    void LoadCell(int row, int column, const QVariant& value, bool mixed);

    CAlarmData m_stored;
    int m_count = 0;
    std::array<std::array<bool, alarm_grid::kColumns>, alarm_grid::kRows> m_mixed{};
};
