#pragma once

// The week schedule site's page: the name above a grid of the 7 days by the start and end of
// their three segments. Several schedules are edited at once: times that differ show mixed and
// Save writes the changed ones into each. A segment never ends before it starts; a day's times
// can be copied to the day before, the day after (around the week) or to every day.

#include "access/config/schedule/ScheduleFields.h"
#include "access/personnel/frame/GridPageBase.h"
#include "access/personnel/frame/PropertyPage.h"
#include "controller/ControllerData.h"

class CAcDockWeekPane;

class CAcDockWeekProp : public PropertyPage<CWeekData, uint64_t, GridPage<CExListCtrl>> {
public:
    static constexpr unsigned kPageSection = 0xD0000006;
    static constexpr unsigned kHelpTopic = 62;
    static constexpr unsigned kLogAdded = 9;
    static constexpr unsigned kLogChanged = 10;
    static constexpr int kNameRow = 1;
    static constexpr int kFirstTimeRow = 2;     // property id of time i: 2 + i

    CAcDockWeekProp();

    int InitPropList() override;
    void ShowRecords(const CWeekData& shown, uint64_t mixed, int count) override;
    CWeekData PageValues() const override;
    bool CheckBeforeSave(const CWeekData& values) override;
    void PrepareWrite(const CWeekData& stored, CWeekData& written, int count) const override;
    record_frame::SaveKind PlanSave(const CWeekData& stored, const CWeekData& written, int count) const override;
    QString SkippedName(const CWeekData& stored, const CWeekData& edited) const override;
    int WriteRecord(std::atomic<int>* stop, CWeekData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    void OnSave() override;

    // The segment order rule after an edit of a time.
    void OnGridEndEdit(int row, int column) override;
    // Copies the times that do not show mixed values; no segment order check.
    void CopyRow(int from, int to) override;
    bool MenuAllowed() const override;

    CProperty* NameRow() const { return m_name; }
    // A cell's time as stored (hour + minute * 256; 0xFFFF when it holds no time).
    quint16 CellTime(int day, int column) const;

private:
    CAcDockWeekPane* WeekPane() const;
    bool BuiltInShown() const;

    CProperty* m_name = nullptr;
    ScheduleSave<CWeekData> m_save{&CWeekData::WeekName, kNameRow};
};
