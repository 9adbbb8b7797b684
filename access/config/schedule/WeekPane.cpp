#include "access/config/schedule/WeekPane.h"

#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr unsigned kLogRemoved = 11;

RecordPaneSpec WeekPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = CAcDockWeekPane::kSection;
    spec.menuSection = CAcDockWeekPane::kMenuSection;
    spec.helpTopic = CAcDockWeekPane::kHelpTopic;
    spec.rootText = {1, CAcDockWeekPane::kSection, 1};
    spec.recordImage = CAcDockWeekPane::kImage;
    spec.newRecordText = {1, CAcDockWeekPane::kSection, 2};
    spec.logRemoved = kLogRemoved;
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {RecordPaneBase::kCmdAdd, "Add Week Schedule"},
                 {SchedulePane<CWeekData>::kCmdAddSpecial, "Add Special Week Schedule"},
                 {RecordPaneBase::kCmdDelete, "Delete Week Schedule"},
                 {0, ""},
                 {RecordPaneBase::kCmdDownloadSetup, "Download Setup"}};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RemoveWithSeparator;
    return spec;
}

} // namespace

CAcDockWeekPane::CAcDockWeekPane() : SchedulePane(WeekPaneSpec(), kSpecialImage, {1, kSection, 36}) {}

CWeekData CAcDockWeekPane::MakeRecord(int id, const QString& name) const
{
    CWeekData w;
    w.WeekID = id;
    w.WeekName = name;
    return w;
}

int CAcDockWeekPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CAcServer server(stop);
    return server.WeekScheduleList(&ForwardRow<CWeekData>, const_cast<RowFn*>(&row), 1);
}

int CAcDockWeekPane::DeleteRecord(std::atomic<int>* stop, const CWeekData& w)
{
    CAcServer server(stop);
    return server.WeekScheduleDel(w.WeekID);
}
