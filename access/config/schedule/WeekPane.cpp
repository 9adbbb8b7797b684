/*
 * Supplies the shared schedule pane with week records: every list or delete call makes its own
 * CAcServer on the caller's stop flag, and new records are built from an id and a name alone.
 */
#include "access/config/schedule/WeekPane.h"

#include "access/config/schedule/ConfigPaneSpec.h"
#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr unsigned kWeekLogRemoved = 11;

RecordPaneSpec WeekPaneSpec()
{
    return ConfigPaneSpec(CAcDockWeekPane::kSection, CAcDockWeekPane::kMenuSection, CAcDockWeekPane::kHelpTopic,
                          CAcDockWeekPane::kImage, kWeekLogRemoved, "Add Week Schedule",
                          {{SchedulePane<CWeekData>::kCmdAddSpecial, "Add Special Week Schedule"}},
                          "Delete Week Schedule", DownloadSetupForm::RemoveWithSeparator);
}

} // namespace

CAcDockWeekPane::CAcDockWeekPane() : SchedulePane(WeekPaneSpec(), kSpecialImage, {1, kSection, 36}) {}

CWeekData CAcDockWeekPane::MakeRecord(int id, const QString& name) const
{
    // The times are left as CWeekData's own initialisation sets them.
    CWeekData w;
    w.WeekID = id;
    w.WeekName = name;
    return w;
}

int CAcDockWeekPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CAcServer server(stop);
    // The callback travels as an untyped context pointer for ForwardRow, hence the const_cast;
    // page and page size are not used.
    return server.WeekScheduleList(&ForwardRow<CWeekData>, const_cast<RowFn*>(&row), 1);
}

int CAcDockWeekPane::DeleteRecord(std::atomic<int>* stop, const CWeekData& w)
{
    CAcServer server(stop);
    return server.WeekScheduleDel(w.WeekID);
}
