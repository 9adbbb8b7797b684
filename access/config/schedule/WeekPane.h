#pragma once

// The week schedule site's list pane: week schedules under one root, special ones (an id of 1000
// or more) with their own image. Weeks 0 and 1 are built in: neither renamed, edited nor deleted.

#include "access/config/schedule/SchedulePane.h"
#include "controller/ControllerData.h"

class CAcDockWeekPane : public SchedulePane<CWeekData> {
public:
    static constexpr unsigned kSection = 0xD0000005;
    static constexpr unsigned kMenuSection = 0xD0001772;
    static constexpr unsigned kHelpTopic = 61;
    static constexpr int kImage = 6;
    static constexpr int kSpecialImage = 25;

    CAcDockWeekPane();
    ~CAcDockWeekPane() override { EndWorker(); }

    static bool IsBuiltIn(int weekId) { return weekId == 0 || weekId == 1; }

    QString ItemText(const CWeekData& w) const override { return w.WeekName; }
    int IdOf(const CWeekData& w) const override { return w.WeekID; }
    CWeekData MakeRecord(int id, const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CWeekData& w) override;
};
