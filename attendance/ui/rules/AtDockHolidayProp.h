#pragma once

// The attendance holiday page: one selected holiday is edited whole; with several only their
// memo, written to each. The first day and the last day keep their order as they are edited.

#include "access/personnel/frame/PropertyPage.h"
#include "attendance/engine/DayRegular.h"

#include <array>

class CPropDateTime;

namespace holiday_page {
enum PropId : int { kGroup = 0, kName = 1, kStart = 2, kEnd = 3, kMemo = 4 };
const record_frame::FieldTable<CHoliday>& Fields();
} // namespace holiday_page

class CAtDockHolidayProp : public PropertyPage<CHoliday> {
public:
    static constexpr unsigned kSection = 0xD001000D;

    CAtDockHolidayProp();

    void ShowRecords(const CHoliday& shown, uint32_t mixed, int count) override;
    CHoliday PageValues() const override;
    bool CheckBeforeSave(const CHoliday& values) override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    int WriteRecord(std::atomic<int>* stop, CHoliday& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    // Every selected holiday is written and logged, also one whose values the edit leaves as they are.
    record_frame::SaveKind PlanSave(const CHoliday& stored, const CHoliday& written, int count) const override;

    CProperty* Row(int id) const { return m_rows[size_t(id)]; }

private:
    CPropDateTime* DateRow(int id) const;

    std::array<CProperty*, 5> m_rows{};
};
