#include "access/config/antipassback/APGroupPane.h"

#include "access/config/antipassback/APGroupSave.h"
#include "access/config/schedule/ConfigPaneSpec.h"
#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr unsigned kGroupLogRemoved = 137;

RecordPaneSpec APGroupPaneSpec()
{
    return ConfigPaneSpec(apgroup::kSection, CAcDockAPGroupPane::kMenuSection, CAcDockAPGroupPane::kHelpTopic,
                          CAcDockAPGroupPane::kGroupImage, kGroupLogRemoved, "Add APGroup", {}, "Delete APGroup",
                          DownloadSetupForm::RemoveWithSeparator);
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
