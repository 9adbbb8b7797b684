#pragma once

// The day rule page: edits every day rule selected in the list at once over a DayRuleEditModel
// (shared values shown, differing ones blank, only what the operator changed written to each
// rule) and saves on the list pane's worker.

#include "access/personnel/frame/PropertyPage.h"
#include "attendance/ui/rules/DayRuleEditModel.h"

#include <array>

class CAtDockDayRegularPane;

class CAtDockDayRegularProp : public PropertyPage<CDayRegular> {
public:
    static constexpr unsigned kSection = 0xD0010001;
    static constexpr unsigned kSkippedChecksQuestion = 115;

    CAtDockDayRegularProp();

    void ShowRecords(const CDayRegular& shown, uint32_t mixed, int count) override;
    CDayRegular PageValues() const override { return m_model.Working(); }
    void OnSave() override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void PrepareWrite(const CDayRegular& stored, CDayRegular& written, int count) const override;
    int WriteRecord(std::atomic<int>* stop, CDayRegular& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;

    const DayRuleEditModel& Model() const { return m_model; }
    CProperty* Row(int id) const { return m_rows[size_t(id)]; }
    CProperty* GroupRow(day_rule::Group group) const { return m_groups[size_t(group)]; }

private:
    CAtDockDayRegularPane* DayPane() const;
    void CreateRows();
    // Shows, enables and sets the editors of every row as the model says.
    void ApplyStates();
    void ShowValue(int id, bool mixed);
    int RowValue(int id) const;

    DayRuleEditModel m_model;
    std::array<CProperty*, day_rule::kPropCount> m_rows{};
    std::array<CProperty*, 2> m_groups{};
    // What the save started with, read by its worker.
    CDayRegular m_saving;
    DayRuleEditModel::Checks m_savingChecks;
};
