/*
 * Lists the controllers in a tree and runs downloads or uploads for them on the pane's worker,
 * with uploaded records shown on a separate page. A selection change stores the chosen items;
 * RunSelected empties the page, copies the chosen controllers and starts a worker body made for
 * the pane's kind. Uploaded rows go from that body through row sinks to the user-interface thread,
 * where the page numbers and appends them. SetPeer links pane and page, and each works without the
 * other. The table at the end makes the panes available by class name.
 */
#include "access/transfer/TransferPanes.h"

#include "access/personnel/frame/DownloadWalk.h"
#include "access/transfer/TransferWalks.h"
#include "access/transfer/UploadRows.h"
#include "access/service/AcServer.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>

using namespace record_frame;

// Each call makes a new service, so panes built with the default argument do not share one.
std::shared_ptr<ITransferService> AccessTransferService()
{
    return std::make_shared<TransferServiceOf<CAcServer>>();
}

// ---- the controller tree pane ----

ControllerTreePane::ControllerTreePane(TransferKind kind, std::shared_ptr<ITransferService> service)
    : RecordPane(SpecOf(TransferKindOf(kind))), m_kind(TransferKindOf(kind)), m_service(std::move(service))
{
    AddTransferCommands();
}

// Done in this destructor because ListRecords and m_service belong to this class and are gone by
// the time the base is destroyed.
ControllerTreePane::~ControllerTreePane()
{
    // The worker may still be calling the pane.
    EndWorker();
}

// Static because its result is an argument of the base constructor, when m_kind is not yet set.
RecordPaneSpec ControllerTreePane::SpecOf(const TransferKindSpec& kind)
{
    RecordPaneSpec spec;
    spec.section = kControllerListSection;
    spec.menuSection = kind.menuSection;
    spec.toolTipSection = int(kControllerListSection);
    spec.helpTopic = kind.paneHelp;
    spec.rootText = {1, kControllerListSection, 1};
    spec.recordImage = kControllerImage;
    spec.newRecordText = {-1, 0, 0};
    spec.menu = kind.menu;
    return spec;
}

void ControllerTreePane::AddTransferCommands()
{
    AddCommand(kCmdRunSelected, [this] { RunSelected(); });
    AddUpdate(kCmdRunSelected, [this](CCmdUI& ui) { ui.Enable(m_selectedCount > 0 ? 1 : 0); });
    // The upload kinds end here, with the run of the selection as their only command from this
    // method. The two below work without a selection and so stay enabled.
    if (m_kind.kind != TransferKind::Download)
        return;
    AddCommand(kCmdSmartDownload, [this] { RunSmartDownload(); });
    AddUpdate(kCmdSmartDownload, [](CCmdUI& ui) { ui.Enable(1); });
    AddCommand(kCmdAllDownload, [this] { RunAllDownload(); });
    AddUpdate(kCmdAllDownload, [](CCmdUI& ui) { ui.Enable(1); });
}

int ControllerTreePane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    // Page and page size are ignored: the service is asked for the whole list at once. The row
    // function travels as an untyped pointer, hence the cast, and ForwardRow receives it with each
    // controller.
    return m_service->CtrlList(stop, &ForwardRow<CControllerData>, const_cast<RowFn*>(&row));
}

int ControllerTreePane::OnTreeNotify(CMultiTree*, int code)
{
    if (code != kNotifySelChanged)
        return 0;
    // The cursor is pushed only after the early return above, so each push meets its restore
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rebuilt from the visible items, which gives tree order and leaves out selected items that
    // are hidden, as well as those without a controller record.
    std::deque<QTreeWidgetItem*> selection;
    for (QTreeWidgetItem* item : Tree().VisibleItems())
        if (Tree().IsSelected(item) && HasRecord(item))
            selection.push_back(item);
    SetSelection(std::move(selection));
    if (m_resultPage)
        m_resultPage->SetSelectedCount(m_selectedCount);
    QApplication::restoreOverrideCursor();
    return 0;
}

void ControllerTreePane::SetPeer(IAcSitePane* peer)
{
    // A peer of another type, or none, gives null, and the uses of m_resultPage allow for that.
    m_resultPage = dynamic_cast<CAcDockUploadPage*>(peer);
}

// Copies by value, so a run keeps the controllers as they were at its start, whatever happens to
// the tree later.
std::vector<CControllerData> ControllerTreePane::SelectedControllers() const
{
    std::vector<CControllerData> controllers;
    for (QTreeWidgetItem* item : m_selection)
        if (const CControllerData* c = RecordOf(item))
            controllers.push_back(*c);
    return controllers;
}

int ControllerTreePane::RunSelected()
{
    // Tested before the page is emptied, so a command given during a run leaves that run's rows in
    // place.
    if (Slot().busy())
        return -1;
    // The page is emptied before the worker can add a row.
    if (m_resultPage)
        m_resultPage->ClearRows();
    return StartSinkWorker(MakeRunWorker());
}

// Collects on the user-interface thread what the body will need. The shared pointers keep the
// service and the controller list alive as long as the body; the stop flag belongs to the pane's
// slot, which the destructor's EndWorker keeps valid for the run.
RecordPaneBase::WorkerBody ControllerTreePane::MakeRunWorker()
{
    auto controllers = std::make_shared<std::vector<CControllerData>>(SelectedControllers());
    std::shared_ptr<ITransferService> service = m_service;
    std::atomic<int>* stop = Slot().stopFlag();
    const TransferKind kind = m_kind.kind;
    if (kind == TransferKind::Download)
        return [service, controllers, stop](StatusSink& sink) { runSetupDownloads(*service, *stop, sink, *controllers); };
    // Guarded, because a batch can be delivered after the page is gone; its rows are then dropped.
    QPointer<CAcDockUploadPage> page = m_resultPage;
    return [this, service, controllers, stop, kind, page](StatusSink& sink) {
        // The rows reach the page in batches, as values, on the user-interface thread.
        RowSink<CEventRecordData> events(this, [page](std::vector<CEventRecordData>&& batch) {
            if (page)
                page->AppendEvents(std::move(batch));
        });
        RowSink<CAlarmRecordData> alarms(this, [page](std::vector<CAlarmRecordData>&& batch) {
            if (page)
                page->AppendAlarms(std::move(batch));
        });
        // These callbacks and the sink below refer to locals of this body, so runUploads must not
        // keep them after it returns.
        UploadedRows rows{[&](const CEventRecordData& r) { events.add(r); },
                          [&](const CAlarmRecordData& r) { alarms.add(r); }};
        // Each controller's rows are shown before its closing line.
        struct Flushing : StatusSink {
            StatusSink& inner;
            std::function<void()> flush;
            Flushing(StatusSink& s, std::function<void()> f) : inner(s), flush(std::move(f)) {}
            void toTop() override { inner.toTop(); }
            void line(const StatusLine& l) override
            {
                // Rows still collected in either sink are sent first. Without this the last
                // partial batch of a controller could appear after the line that closes it. The
                // other two calls pass straight through.
                flush();
                inner.line(l);
            }
            void operatorLog(const TextRef& t, const QString& n) override { inner.operatorLog(t, n); }
        } flushing(sink, [&] {
            events.flush();
            alarms.flush();
        });
        runUploads(*service, kind, *stop, flushing, *controllers, rows);
    };
}

int ControllerTreePane::RunSmartDownload()
{
    // The run holds its own share of the service, so the worker never reads m_service.
    std::shared_ptr<ITransferService> service = m_service;
    return StartDownloadRun(*this, kSmartDownloadTexts, [service](std::atomic<int>* stop, const DownloadProgress& progress) {
        return service->SmartDownload(stop, &ForwardDownloadProgress, const_cast<DownloadProgress*>(&progress));
    });
}

// Differs from RunSmartDownload only in its texts and in the service call; the selection plays no
// part in either.
int ControllerTreePane::RunAllDownload()
{
    std::shared_ptr<ITransferService> service = m_service;
    return StartDownloadRun(*this, kAllDownloadTexts, [service](std::atomic<int>* stop, const DownloadProgress& progress) {
        return service->AllDownload(stop, &ForwardDownloadProgress, const_cast<DownloadProgress*>(&progress));
    });
}

// ---- the upload page ----

CAcDockUploadPage::CAcDockUploadPage(TransferKind kind) : m_kind(kind) {}

CAcDockUploadPage::~CAcDockUploadPage() = default;

void CAcDockUploadPage::SetPeer(IAcSitePane* peer)
{
    m_pane = dynamic_cast<ControllerTreePane*>(peer);
}

void CAcDockUploadPage::OnPaneCreated()
{
    // A repeated call keeps the list and its rows instead of laying a second one over it.
    if (m_list)
        return;
    m_list = new CExListCtrl(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFont(UiFont());
    int column = 0;
    for (const UploadColumn& c : UploadColumns(m_kind))
        m_list->InsertColumn(column++, RecordPaneBase::TextOf(c.title), c.width);
    // No layout manages the list: it is placed here and again in resizeEvent.
    m_list->setGeometry(ClientRect());
    m_list->show();
}

// Zero enables and any other value disables. The background role changes along with the list, so
// the area around it matches.
void CAcDockUploadPage::DisableForOp(int disable)
{
    m_enabled = disable == 0;
    if (m_list)
        m_list->setEnabled(m_enabled);
    setBackgroundRole(m_enabled ? QPalette::Base : QPalette::Button);
    update();
}

void CAcDockUploadPage::ClearRows()
{
    // The number is reset even when there is no list yet, so the next record is 1 in either case.
    m_rowCounter = 0;
    if (m_list)
        m_list->DeleteAllItems();
}

int CAcDockUploadPage::RowCount() const
{
    return m_list ? m_list->GetItemCount() : 0;
}

// Appends at the end. The first text makes the row and the others fill its cells; without a list
// the texts are dropped.
void CAcDockUploadPage::AppendRow(const QStringList& texts)
{
    if (!m_list)
        return;
    const int row = m_list->InsertItem(m_list->GetItemCount(), texts.value(0));
    for (int column = 1; column < texts.size(); ++column)
        m_list->SetItemText(row, column, texts[column]);
    // The columns grow to the records uploaded (times, names, alarm results).
    for (int column = 0; column < texts.size(); ++column)
        WidenColumnToText(m_list, column, texts[column]);
}

// Numbering runs on across batches: after ClearRows, a batch of 50 takes 1 to 50 and a following
// one of 20 takes 51 to 70. The number is counted even if there is no list to show the row.
void CAcDockUploadPage::AppendEvents(std::vector<CEventRecordData>&& records)
{
    for (const CEventRecordData& r : records)
        AppendRow(EventRowTexts(++m_rowCounter, r));
}

// Uses the same counter as AppendEvents.
void CAcDockUploadPage::AppendAlarms(std::vector<CAlarmRecordData>&& records)
{
    for (const CAlarmRecordData& r : records)
        AppendRow(AlarmRowTexts(++m_rowCounter, r));
}

void CAcDockUploadPage::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    // A resize can come before OnPaneCreated has made the list.
    if (m_list)
        m_list->setGeometry(ClientRect());
}

int CAcDockUploadPage::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e) ? int(TransferKindOf(m_kind).pageHelp) : kNoHelpTopic;
}

// ---- the sites' panes by class name ----

namespace {

// Ties a class name to a function that makes a new pane on each call. Pane must be constructible
// without arguments, so a controller pane made this way gets the default service.
template <class Pane>
AcPaneRegistration Register(const char* className)
{
    return AcPaneRegistration(className, [] { return std::unique_ptr<CDockPane>(std::make_unique<Pane>()); });
}

// Built during static initialisation, so the names are registered without a call from elsewhere.
// Each string must match the name by which a site asks for its pane; the compiler does not check
// it against the class.
const AcPaneRegistration kPanes[] = {
    Register<CAcDockDownloadPane>("CAcDockDownloadPane"),
    Register<CAcDockEventUploadPane>("CAcDockEventUploadPane"),
    Register<CAcDockEventUploadProp>("CAcDockEventUploadProp"),
    Register<CAcDockAlarmUploadPane>("CAcDockAlarmUploadPane"),
    Register<CAcDockAlarmUploadProp>("CAcDockAlarmUploadProp"),
};

} // namespace
