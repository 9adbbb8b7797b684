/*
 * Lists, creates and deletes the groups through the service, and prepares the page's readers grid
 * before the first listing. MakeListWorker puts ListReaders in front of the base class's worker,
 * which runs only if the readers are in place. m_loadedLists records the two preparing steps
 * separately, so a step that failed is tried again by the next listing and a finished one is not
 * repeated.
 */
#include "access/config/antipassback/APGroupPane.h"

#include "access/config/antipassback/APGroupPage.h"
#include "access/config/antipassback/APGroupSave.h"
#include "access/config/schedule/ConfigPaneSpec.h"
#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr unsigned kGroupLogRemoved = 137;
// "Loading the readers" of the access-group pane opens the readers' list.
constexpr TextRef kReadersLoading{1, 0xD000000D, 22};
const TextIds kReaderListIds{.section = apgroup::kSection, .done = 23, .anyFailed = 24};
constexpr unsigned kGridFailedText = 25;

int CollectReader(void* context, CReaderData& reader)
{
    static_cast<std::vector<CReaderData>*>(context)->push_back(reader);
    return 0;
}

RecordPaneSpec APGroupPaneSpec()
{
    return ConfigPaneSpec(apgroup::kSection, CAcDockAPGroupPane::kMenuSection, CAcDockAPGroupPane::kHelpTopic,
                          CAcDockAPGroupPane::kGroupImage, kGroupLogRemoved, "Add APGroup", {}, "Delete APGroup",
                          DownloadSetupForm::RemoveWithSeparator);
}

} // namespace

CAcDockAPGroupPane::CAcDockAPGroupPane() : RecordPane(APGroupPaneSpec()) {}

// Only the name is set. The id keeps the record's default, which IsNew and the save take as not
// yet stored.
CAPGroupData CAcDockAPGroupPane::NewRecord(const QString& name) const
{
    CAPGroupData g;
    g.APGroupName = name;
    return g;
}

// Page number and size are ignored: one call lists all groups. The const_cast is needed because
// the service's callback context is a plain void pointer.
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

// The stop flag is fetched while the worker is being made and handed on by pointer.
RecordPaneBase::WorkerBody CAcDockAPGroupPane::MakeListWorker()
{
    WorkerBody groups = RecordPane::MakeListWorker();
    std::atomic<int>* stop = Slot().stopFlag();
    return [this, groups, stop](StatusSink& sink) {
        if (ListReaders(stop, sink))
            groups(sink);
    };
}

bool CAcDockAPGroupPane::ListReaders(std::atomic<int>* stop, StatusSink& sink)
{
    auto* page = dynamic_cast<CAcDockAPGroupProp*>(Page());
    // Without a page there is no grid to fill, and the groups are listed all the same.
    if (page == nullptr)
        return true;
    sink.toTop();
    if (!(m_loadedLists & kReadersListed)) {
        const int r = runListStep(kReadersLoading, kReaderListIds, sink, [&] {
            std::vector<CReaderData> readers;
            const int listed = CAcServer(stop).APReaderList(&CollectReader, &readers);
            // The rows and the bit change together on the user-interface thread, and only after a
            // good read.
            if (listed >= 0)
                RunOnUiThread(this, [&] {
                    page->SetReaderRows(readers);
                    m_loadedLists |= kReadersListed;
                });
            return listed;
        });
        if (r < 0)
            return false;
    }
    // If only the layout fails, kReadersListed stays set and the next listing repeats just this
    // step.
    if (!(m_loadedLists & kGridLaidOut)) {
        int r = 0;
        RunOnUiThread(this, [&] {
            r = page->LayOutGrid();
            if (r >= 0)
                m_loadedLists |= kGridLaidOut;
        });
        // `r` was written on the user-interface thread; reading it here relies on RunOnUiThread
        // having waited for the call.
        if (r < 0) {
            sink.line({{}, {}, r, kRed});
            sink.line({{1, apgroup::kSection, kGridFailedText}, {}, 0, kRed});
            return false;
        }
    }
    return true;
}
