#include "access/config/antipassback/APGroupPane.h"

#include "access/config/antipassback/APGroupSave.h"
#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr unsigned kLogRemoved = 137;

RecordPaneSpec APGroupPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = apgroup::kSection;
    spec.menuSection = CAcDockAPGroupPane::kMenuSection;
    spec.helpTopic = CAcDockAPGroupPane::kHelpTopic;
    spec.rootText = {1, apgroup::kSection, 1};
    spec.recordImage = CAcDockAPGroupPane::kGroupImage;
    spec.newRecordText = {1, apgroup::kSection, 2};
    spec.logRemoved = kLogRemoved;
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {RecordPaneBase::kCmdAdd, "Add APGroup"},
                 {RecordPaneBase::kCmdDelete, "Delete APGroup"},
                 {0, ""},
                 {RecordPaneBase::kCmdDownloadSetup, "Download Setup"}};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RemoveWithSeparator;
    return spec;
}

} // namespace

CAcDockAPGroupPane::CAcDockAPGroupPane() : RecordPane(APGroupPaneSpec()) {}

CAPGroupData CAcDockAPGroupPane::NewRecord(const QString& name) const
{
    CAPGroupData g;
    g.APGroupName = name;
    return g;
}

int CAcDockAPGroupPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CAcServer server(stop);
    return server.APGroupList(&ForwardRow<CAPGroupData>, const_cast<RowFn*>(&row));
}

int CAcDockAPGroupPane::DeleteRecord(std::atomic<int>* stop, const CAPGroupData& g)
{
    // The group goes with its member rows, so that its readers are free for other groups.
    CAcServer server(stop);
    return server.APGroupDel(g.APGroupID);
}
