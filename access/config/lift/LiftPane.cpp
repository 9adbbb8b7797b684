/*
 * Lists the employees a page at a time and copies lift rights between them, with the server calls
 * made on the pane's worker. Each list run first passes through Prepare, which fetches the lift
 * controllers and has the page build its grid; flags in m_prepared let later runs skip the steps
 * already done. Copy only remembers an employee's ID, and Paste hands that ID to a PasteWalk,
 * which asks the server to copy the stored rows for one target after another. Pane and page state
 * changed by Prepare is touched on the user-interface thread, while the rest of the run stays on
 * the worker.
 */
#include "access/config/lift/LiftPane.h"

#include "access/personnel/employee/EmployeeFilterDialog.h"
#include "access/service/AcServer.h"

using namespace record_frame;

namespace {

constexpr int kPageSizeCap = 10000;

RecordPaneSpec LiftPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = CAcDockLiftPane::kSection;
    spec.menuSection = CAcDockLiftPane::kMenuSection;
    spec.toolTipSection = 10;
    spec.helpTopic = CAcDockLiftPane::kHelpTopic;
    spec.rootText = {1, CAcDockLiftPane::kSection, 1};
    spec.recordImage = CAcDockLiftPane::kEmployeeImage;
    spec.newRecordText = {-1, 0, 0};
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {CAcDockLiftPane::kCmdCopy, "Copy Lift Rights"},
                 {CAcDockLiftPane::kCmdPaste, "Paste Lift Rights"},
                 {0, ""},
                 {kCmdDownloadSetup, "Download Setup"}};
    spec.leadingButtons = {{CAcDockLiftPane::kCmdFilter, CAcDockLiftPane::kFilterPicture}};
    spec.paged = true;
    // The employee pane's container: both panes share their page size.
    spec.pageSize = {QStringLiteral("AcEmployeeEdit"), kPageSizeCap, kPageSizeCap};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RemoveWithSeparator;
    spec.deleteCommand = false;
    return spec;
}

constexpr unsigned S = CAcDockLiftPane::kLiftSection;
const TextIds kControllerListIds{.section = S, .begin = 22, .done = 23, .anyFailed = 24};
const TextIds kPasteIds{.section = S, .begin = 17, .done = 18, .anyFailed = 19, .itemDone = 21, .itemFailed = 20,
                        .logChanged = CAcDockLiftPane::kLogLiftChanged};

// Paste: the selection from its last employee to its first; the source keeps his floors.
class PasteWalk : public CommandWalkTarget {
public:
    // Copies the selected records while the walk is being made, before the worker starts, so the
    // run needs neither the tree nor a selection that may change meanwhile.
    PasteWalk(CAcDockLiftPane& pane, int source) : m_pane(pane), m_source(source), m_stop(pane.Slot().stopFlag())
    {
        for (QTreeWidgetItem* item : pane.Selection())
            if (const CEmployeeData* e = pane.RecordOf(item))
                m_targets.push_back(*e);
    }
    int count() const override { return int(m_targets.size()); }
    QString name(int index) const override { return Target(index).EmployeeName; }
    int run(int index) override
    {
        // The source counts as done without a server call; after() then reports him with a line of
        // his own.
        if (Target(index).EmployeeID == m_source)
            return 0;
        CAcServer server(m_stop);
        return server.LiftCopy(m_source, Target(index).EmployeeID);
    }
    bool after(int index, int result, StatusSink& sink) override
    {
        // One employee: the page shows his floors again.
        if (result >= 0 && count() == 1)
            m_pane.ReselectPageFromWorker();
        // False leaves the line to the walk, which writes text 21 for a copied employee; true
        // means the line was written here, so the source gets text 16 instead.
        if (Target(index).EmployeeID != m_source)
            return false;
        sink.line({{1, S, 16}, Target(index).EmployeeName, 0, kGreen});
        return true;
    }

private:
    // Turns the walk's order round: with three targets, index 0 reads m_targets[2] and index 2
    // reads m_targets[0].
    const CEmployeeData& Target(int index) const { return m_targets[m_targets.size() - 1 - size_t(index)]; }

    CAcDockLiftPane& m_pane;
    int m_source;
    std::atomic<int>* m_stop;
    std::vector<CEmployeeData> m_targets;
};

} // namespace

CAcDockLiftPane::CAcDockLiftPane() : RecordPane(LiftPaneSpec())
{
    AddCommand(kCmdFilter, [this] { OnFilter(); });
    AddUpdate(kCmdFilter, [](CCmdUI& ui) { ui.Enable(1); });
    AddCommand(kCmdCopy, [this] { OnCopyLiftRights(); });
    AddUpdate(kCmdCopy, [this](CCmdUI& ui) { ui.Enable(CopyEnabled() ? 1 : 0); });
    AddCommand(kCmdPaste, [this] { OnPasteLiftRights(); });
    AddUpdate(kCmdPaste, [this](CCmdUI& ui) { ui.Enable(PasteEnabled() ? 1 : 0); });
}

// A row with EmployeeID -1 is no employee but the page header: its DepartmentID carries the
// current page and its EmployeesID the total. False marks an ordinary row.
bool CAcDockLiftPane::PageHeader(const CEmployeeData& row, int& current, int& total) const
{
    if (row.EmployeeID != -1)
        return false;
    current = row.DepartmentID;
    total = row.EmployeesID;
    return true;
}

int CAcDockLiftPane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    CAcServer server(stop);
    return server.EmployeeList(page, pageSize, &ForwardRow<CEmployeeData>, const_cast<RowFn*>(&row), &m_listFilter);
}

// Each step has its own flag, so when the grid fails after the controllers were loaded, the next
// run repeats the grid step alone.
bool CAcDockLiftPane::Prepare(std::atomic<int>* stop, StatusSink& sink)
{
    if (!(m_prepared & kControllersLoaded)) {
        std::vector<CControllerData> controllers;
        RecordPane<CControllerData>::RowFn collect = [&controllers](const CControllerData& c) {
            controllers.push_back(c);
            return 0;
        };
        const int r = runListWalk(kControllerListIds, sink, [&] {
            CAcServer server(stop);
            return server.LiftList(&ForwardRow<CControllerData>, &collect);
        });
        if (r < 0)
            return false;
        // The lambda moves from a local taken by reference, so this call must not return before
        // the lambda has run. The same holds for r in the grid step below.
        RunOnUiThread(this, [this, &controllers] {
            m_liftControllers = std::move(controllers);
            if (auto* grid = dynamic_cast<ILiftFloorGrid*>(Page()))
                grid->SetLiftControllers(m_liftControllers);
            m_prepared |= kControllersLoaded;
        });
    }
    if (!(m_prepared & kGridBuilt)) {
        int r = 0;
        RunOnUiThread(this, [this, &r] {
            // A page that is no ILiftFloorGrid leaves r at 0, and the step then counts as done.
            if (auto* grid = dynamic_cast<ILiftFloorGrid*>(Page()))
                r = grid->BuildFloorGrid();
            if (r >= 0)
                m_prepared |= kGridBuilt;
        });
        // On an error such as -51 the flag stays clear and the employees are not listed; the next
        // list run tries the grid again.
        if (r < 0) {
            sink.line({{}, {}, r, kRed});
            sink.line({{1, kLiftSection, 25}, {}, 0, kRed});
            return false;
        }
    }
    return true;
}

RecordPaneBase::WorkerBody CAcDockLiftPane::MakeListWorker()
{
    // The running list reads this copy, so a filter taken while it runs cannot change its criteria
    // halfway.
    m_listFilter = m_filter;
    WorkerBody list = RecordPane::MakeListWorker();
    std::atomic<int>* stop = Slot().stopFlag();
    return [this, list, stop](StatusSink& sink) {
        if (Prepare(stop, sink))
            list(sink);
    };
}

void CAcDockLiftPane::OnFilter()
{
    EmployeeFilterOffer offer;
    offer.state = false;
    CAcDlgEmpFilter dialog(this, m_filter, offer);
    if (dialog.exec() == QDialog::Accepted)
        TakeFilter(dialog.Filter(), dialog.ModifiedMask());
}

bool CAcDockLiftPane::TakeFilter(const CEmployeeFilter& filter, quint32 modifiedMask)
{
    // An empty mask means the dialog changed nothing: the filter and the current page stay as they
    // are.
    if (modifiedMask == 0)
        return false;
    m_filter = filter;
    GoToPage(0);
    return true;
}

bool CAcDockLiftPane::PageHasEdits() const
{
    return Page() && Page()->IsModified() != 0;
}

bool CAcDockLiftPane::CopyEnabled() const
{
    // Unsaved edits block Copy because a paste passes only employee IDs to the server, so floors
    // changed on the page but not saved would not be carried over.
    return m_selectedCount == 1 && !PageHasEdits();
}

bool CAcDockLiftPane::PasteEnabled() const
{
    return m_copySource != -1 && m_selectedCount > 0 && !PageHasEdits();
}

void CAcDockLiftPane::OnCopyLiftRights()
{
    if (!CopyEnabled() || Selection().empty())
        return;
    // If the item has no record, the earlier source stays.
    if (const CEmployeeData* e = RecordOf(Selection().front()))
        m_copySource = e->EmployeeID;
}

void CAcDockLiftPane::OnPasteLiftRights()
{
    if (!PasteEnabled())
        return;
    const TextIds ids = kPasteIds;
    // The worker's lambda shares ownership of the walk, which therefore outlives this method. The
    // walk holds the source ID by value, so a later Copy does not affect a running paste.
    auto walk = std::make_shared<PasteWalk>(*this, m_copySource);
    std::atomic<int>* stop = Slot().stopFlag();
    StartSinkWorker([walk, ids, stop](StatusSink& sink) { runCommandWalk(ids, *stop, sink, *walk); });
}
