/*
 * Lists the controllers in a check-box tree and runs the monitor engine on the checked ones.
 * LoadDevices fills the tree from a worker thread that hands each controller to the UI thread;
 * StartMonitoring turns the checked items into grid rows and engine targets. The panes of the site
 * are linked once, before the first load or start, so that the engine can reach the lists, the
 * photo pane and the grid. Two activities can run side by side, the tree's worker and the engine,
 * and the stop and wait methods deal with both. m_propagating marks check changes made by the code
 * itself.
 */
#include "access/monitor/live/ListMonitorPane.h"

#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/DockPhoto.h"
#include "access/monitor/live/MonitorPaneBase.h"
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/monitor/map/MapElement.h"
#include "access/personnel/frame/StatusLine.h"
#include "access/service/AcServer.h"
#include "access/shell/AcSites.h"
#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgMessage.h"
#include "ui/ExMessageBox.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "core/ErrorMessage.h"

#include <QMenu>
#include <QTreeWidgetItem>

namespace {

constexpr unsigned kListPaneTexts = 0xD0000002;
constexpr unsigned kMonitorTexts = 0xD000001A;
constexpr int kControllerImage = 9;
constexpr int kLastSitePane = 16;

Qt::CheckState CheckOf(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

void CheckTree(QTreeWidgetItem* item, Qt::CheckState state)
{
    item->setCheckState(0, state);
    for (int i = 0; i < item->childCount(); ++i)
        CheckTree(item->child(i), state);
}

} // namespace

// Passes the item's state down first, then settles the ancestors from the nearest upwards, since
// each level is judged by children that must be final already. With children A checked and B
// cleared, clearing A clears the parent, while clearing B again leaves it checked. The writes
// raise itemChanged, so a listener has to ignore changes made from here.
void PropagateCheck(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const Qt::CheckState state = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i)
        CheckTree(item->child(i), state);
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool any = false;
        for (int i = 0; i < parent->childCount() && !any; ++i)
            any = parent->child(i)->checkState(0) == Qt::Checked;
        parent->setCheckState(0, CheckOf(any));
    }
}

void CheckAllItems(QTreeWidgetItem* root)
{
    if (root)
        CheckTree(root, Qt::Checked);
}

// Inverts only the root's direct children, which is where AddDevice puts the controllers. With two
// of three checked, one ends checked and the root stays checked; with all three checked,
// everything ends cleared.
void InvertItemChecks(QTreeWidgetItem* root)
{
    if (!root)
        return;
    bool any = false;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        const bool on = item->checkState(0) != Qt::Checked;
        item->setCheckState(0, CheckOf(on));
        any = any || on;
    }
    // In the pane's tree, OnItemChanged has already brought the root to this value after the last
    // child, so nothing changes here and nothing is passed down to the children.
    root->setCheckState(0, CheckOf(any));
}

// Tries the site's pane ids 1 to 16 and sorts the panes by their type, leaving out the asking
// pane. Whatever the site lacks stays null, and without a site the whole result is null. The
// camera pane is recognised by its id in the site's specification, and only when it is none of the
// types tested before.
MonitorSitePanes MonitorSitePanes::Of(CDockPane* pane)
{
    MonitorSitePanes found;
    auto* site = dynamic_cast<CAcSite*>(pane ? pane->HomeSite() : nullptr);
    if (!site)
        return found;
    for (unsigned id = 1; id <= kLastSitePane; ++id) {
        CDockPane* p = site->Pane(id);
        if (!p || p == pane)
            continue;
        if (auto* grid = dynamic_cast<CAcDockCtrlIcon*>(p))
            found.grid = grid;
        else if (auto* events = dynamic_cast<CAcDockEventList*>(p))
            found.events = events;
        else if (auto* alarms = dynamic_cast<CAcDockAlarmList*>(p))
            found.alarms = alarms;
        else if (auto* photo = dynamic_cast<CDockPhoto*>(p))
            found.photo = photo;
        else if (id == site->Spec().cameraPane)
            found.cameraView = SitePaneOf(p);
    }
    return found;
}

// The engine is given null for a list or photo pane the site lacks. The lists get no snapshot
// viewer here, so their clicks can lead to the camera view only.
void MonitorSitePanes::Link(MonitorEngine& engine) const
{
    engine.SetLists(events, alarms);
    engine.SetPhoto(photo);
    if (events) {
        events->SetPhotoPane(photo);
        events->SetTargets(cameraView, nullptr);
    }
    if (alarms)
        alarms->SetTargets(cameraView, nullptr);
}

CAcDockListMonitorPane::CAcDockListMonitorPane() : m_engine(MonitorVariant::List, this)
{
    AddCommand(kCmdRefresh, [this] { Refresh(); });
    AddUpdate(kCmdRefresh, [this](CCmdUI& ui) { ui.Enable(!Slot().busy()); });
    AddCommand(kCmdMonitor, [this] { OnMonitorCommand(); });
    AddUpdate(kCmdMonitor, [this](CCmdUI& ui) {
        ui.Enable(!Slot().busy() && !m_engine.Stopping());
        ui.SetCheck(m_engine.Running() ? 1 : 0);
    });
    AddCommand(kCmdStop, [this] { OnStop(); });
    AddUpdate(kCmdStop, [this](CCmdUI& ui) { ui.Enable(Slot().canStop()); });
    AddCommand(kCmdClearEvents, [this] {
        if (m_engine.EventList())
            m_engine.EventList()->Clear();
    });
    AddCommand(kCmdClearAlarms, [this] {
        if (m_engine.AlarmList())
            m_engine.AlarmList()->Clear();
    });
    // The grid is emptied here, when the engine reports its end, and not when the stop is asked
    // for. The bar is touched only once the shell is built, as the engine exists from construction
    // on.
    connect(&m_engine, &MonitorEngine::ended, this, [this](int) {
        if (m_grid)
            m_grid->RemoveAllControllers();
        if (IsBuilt())
            Bar().RunIdleUpdate();
    });
    m_engine.SetReport([this](const QString& text, uint32_t colour) { ReportLine(text, colour); });
}

CAcDockListMonitorPane::~CAcDockListMonitorPane()
{
    // The tree's worker adds items through the pane: it is ended while its calls are served.
    EndWorker();
}

// Answers 1 while the engine is stopping or the first tree load runs, whatever the worker's own
// stop value is; otherwise that value counts.
int CAcDockListMonitorPane::StopValue() const
{
    if (m_engine.Stopping() || (Slot().busy() && Slot().firstLoad()))
        return 1;
    return Worker().StopValue();
}

int CAcDockListMonitorPane::OnCmdMsg(unsigned id)
{
    // Select All and Invert work on the check boxes here, not on the selection; while monitoring
    // too, for the next start.
    if (id == kCmdSelectAll || id == kCmdSelectInvert) {
        (id == kCmdSelectAll ? CheckAllItems : InvertItemChecks)(m_root);
        // The root may still be null before the first load; both functions accept that. 1 tells
        // the caller that the command was handled.
        return 1;
    }
    return CListPaneShell::OnCmdMsg(id);
}

void CAcDockListMonitorPane::OnPaneCreated()
{
    BuildShell();
    Tree().setHeaderHidden(true);
    Tree().SetAskBeforeChanging(false);
    connect(&Tree(), &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    m_engine.LoadOptions();
}

void CAcDockListMonitorPane::AddToolButtons(CPaneToolBar& bar)
{
    // The monitor commands show the pictures the other monitor panes show for them.
    const auto add = [&bar](int position, unsigned command, int check) {
        const QPoint picture = CAcMonitorPaneBase::CommandPicture(command);
        bar.AddButton(position, picture.x(), picture.y(), command, check);
    };
    bar.AddButton(0, 451, 0, kCmdRefresh, 0);
    add(1, kCmdMonitor, 1);
    bar.AddSeparator(1);
    bar.AddButton(2, kStopPicture, 0, kCmdStop, 0);
    bar.AddSeparator(2);
    add(3, kCmdClearEvents, 0);
    add(4, kCmdClearAlarms, 0);
}

void CAcDockListMonitorPane::FillMenu(QMenu& menu) const
{
    menu.addAction(LangText(2, MenuSection(), kCmdSelectAll))->setData(kCmdSelectAll);
    menu.addAction(LangText(2, MenuSection(), kCmdSelectInvert))->setData(kCmdSelectInvert);
}

void CAcDockListMonitorPane::LinkSite(const MonitorSitePanes& panes)
{
    m_linked = true;
    m_grid = panes.grid;
    panes.Link(m_engine);
    // The finder looks at m_grid on each call, and finds no element when the site has no grid.
    m_engine.StateElements().SetFinder([this](int ctrlId, int ordinal, int type) -> CMapElement2* {
        return m_grid ? m_grid->FindElement(ctrlId, ordinal, type) : nullptr;
    });
}

void CAcDockListMonitorPane::ReportLine(const QString& text, uint32_t colour)
{
    ReportText(Report(), text, ColorRef(colour));
}

void CAcDockListMonitorPane::Refresh()
{
    if (Slot().busy())
        return;
    // The site may veto; monitoring goes on with what it started on, the grid keeps its rows.
    auto* site = dynamic_cast<CAcSite*>(HomeSite());
    if (site && site->OnPaneSelChanging() != 0)
        return;
    LoadDevices();
}

// Rebuilds the tree with an unchecked root and starts the worker that fills it. The links come
// first, so the panes are known before any controller arrives.
void CAcDockListMonitorPane::LoadDevices()
{
    if (!m_linked)
        LinkSite(MonitorSitePanes::Of(this));
    if (!IsBuilt())
        BuildShell();
    // Held while the root is set up, so that its first check state does not run through
    // OnItemChanged.
    m_propagating = true;
    Tree().clear();
    // The keys are pointers to the tree's items, which clear() has just deleted, so the map must
    // be emptied together with the tree.
    m_devices.clear();
    m_root = new QTreeWidgetItem(&Tree(), {LangText(1, kListPaneTexts, 1)});
    m_root->setFlags(m_root->flags() | Qt::ItemIsUserCheckable);
    m_root->setCheckState(0, Qt::Unchecked);
    m_root->setExpanded(true);
    m_propagating = false;
    // Runs on the worker thread: the tree may be changed only through RunOnUiThread. The server
    // and the callback share one stop flag, so a stop reaches both.
    StartWorker([this] {
        CDockReportPane* report = Report();
        SendReportLine(report, nullptr, kReportNormal);
        ReportText(report, LangText(1, kListPaneTexts, 7), kReportNormal);
        std::atomic<int>* stop = Slot().stopFlag();
        CAcServer server(stop);
        struct Context {
            CAcDockListMonitorPane* pane;
            std::atomic<int>* stop;
        } context{this, stop};
        const int r = server.MonitorDeviceList(
            [](void* c, CMonitorDevice& device) -> int {
                auto* context = static_cast<Context*>(c);
                // While the Stop question is up no further device is added; OK ends the list here.
                if (record_frame::StopAsked(*context->stop))
                    return ServiceError::Stopped;
                auto* pane = context->pane;
                // The device is captured by value, so the queued call does not depend on the
                // reference the callback was given.
                RunOnUiThread(pane, [pane, device] { pane->AddDevice(device); });
                return 0;
            },
            &context);
        // A negative result gives two lines, the error's own text and a closing one; -53 has a
        // closing text of its own.
        if (r < 0) {
            ReportText(report, HarbixGetErrorMessage(r), kReportFailure);
            ReportText(report, r == -53 ? LangText(1, 2, 50) : LangText(1, kListPaneTexts, 9), kReportFailure);
        } else {
            ReportText(report, LangText(1, kListPaneTexts, 8), kReportNormal);
        }
    });
}

void CAcDockListMonitorPane::OnWorkerDeleted()
{
    Bar().DisableForOp(0, 0);
    Bar().RunIdleUpdate();
}

// Each new controller starts checked and checks the root with it. A list that yields no controller
// therefore leaves the root unchecked, and StartMonitoring refuses to start.
void CAcDockListMonitorPane::AddDevice(const CMonitorDevice& device)
{
    m_propagating = true;
    auto* item = new QTreeWidgetItem(m_root, {device.CtrlName});
    item->setIcon(0, PaneImage(kControllerImage));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    m_root->setCheckState(0, Qt::Checked);
    m_devices.insert(item, device);
    m_propagating = false;
}

// Setting check states raises itemChanged again; the flag makes those nested calls return at once,
// so only the first change is propagated.
void CAcDockListMonitorPane::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_propagating)
        return;
    m_propagating = true;
    PropagateCheck(item);
    m_propagating = false;
}

int CAcDockListMonitorPane::LoadMapId(int mapId)
{
    // The engine's camera map points into the map's elements.
    if (m_engine.Running())
        return 0;
    const int result = m_map.Load(mapId);
    // The camera map is emptied whatever Load returned; StartMonitoring registers the elements of
    // the map afresh.
    m_engine.CameraElements().Clear();
    return result;
}

// Only the value 1 stops a running engine, while the tree's worker is given every value.
void CAcDockListMonitorPane::SetStop(int value)
{
    if (m_engine.Running() && value == 1)
        m_engine.Stop();
    Worker().SetStop(value);
}

// A first load is told to stop before the wait; a later refresh is waited for to its end. The
// engine comes last, and SetStop(1) is what ends it, as this method only waits.
void CAcDockListMonitorPane::WaitWorker()
{
    if (Slot().busy()) {
        if (Slot().firstLoad())
            Worker().SetStop(1);
        Slot().waitForEnd();
    }
    m_engine.WaitEnded();
}

// One command both starts and stops. While the engine runs, it gets the question to put and the
// handler for the answer, and StopMonitoring acts only on OK.
void CAcDockListMonitorPane::OnMonitorCommand()
{
    if (m_engine.Running()) {
        m_engine.AskStop([] { return ExMessageBox(LangText(1, 2, 51), MB_OKCANCEL | MB_ICONWARNING) == IDOK; },
                         [this](bool confirmed) { StopMonitoring(confirmed); });
        return;
    }
    StartMonitoring();
}

// Builds the grid rows and the engine's targets in one pass, so both hold the same controllers in
// the same order. With three checked and one of them deleted meanwhile, two rows and two targets
// result.
bool CAcDockListMonitorPane::StartMonitoring()
{
    if (!m_linked)
        LinkSite(MonitorSitePanes::Of(this));
    CDockReportPane* report = Report();
    SendReportLine(report, nullptr, kReportNormal);
    // The root is checked exactly when some controller is, so this one test covers an empty tree
    // and a tree with nothing checked.
    if (!m_root || m_root->checkState(0) != Qt::Checked) {
        ReportText(report, LangText(1, kMonitorTexts, 10), kReportItemFailed);
        return false;
    }
    // The grid rows of the checked controllers, in tree order; the camera elements of the map.
    std::vector<MonitorTarget> targets;
    if (m_grid)
        m_grid->RemoveAllControllers();
    for (int i = 0; i < m_root->childCount(); ++i) {
        QTreeWidgetItem* item = m_root->child(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const CMonitorDevice& device = m_devices[item];
        // A controller deleted since the tree was listed is skipped, its grid row too.
        MonitorContext row;
        // The context is read only to learn whether the controller still exists; just the result 0
        // skips it, an error does not.
        if (ReadMonitorContext(device.CtrlID, row) == 0)
            continue;
        if (m_grid)
            m_grid->AddController(device);
        MonitorTarget t;
        t.ctrlId = device.CtrlID;
        targets.push_back(t);
    }
    // Cleared before registering, so a repeated start does not keep elements of an earlier run.
    m_engine.CameraElements().Clear();
    m_engine.CameraElements().Register(m_map.Elements());
    if (!m_engine.Start(std::move(targets))) {
        ReportText(report, LangText(0, 0, 7), kReportFailure);
        return false;
    }
    return true;
}

void CAcDockListMonitorPane::StopMonitoring(bool confirmed)
{
    // Cancel goes on monitoring with the grid as it is; the grid empties once the thread ends.
    if (confirmed)
        m_engine.Stop();
}

#include "moc_ListMonitorPane.cpp"
