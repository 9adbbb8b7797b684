/*
 * Builds the map monitor's pane around one map widget and shows a door's latest access events in a
 * small tool window. A right click is turned into the element under the mouse, and preparing the
 * menu stores that element's door and camera as members; the command handlers read them later, so
 * a menu has to be prepared before its commands run. Recent access goes from a database query into
 * row texts, then into a list model behind a table view. The toolbar is built when the pane is
 * created, and the map fills the rectangle left beside it.
 */
#include "access/monitor/live/MapMonitorPane.h"

#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/MapWnd.h"
#include "access/service/DataService.h"
#include "access/service/ServiceCards.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/ScreenPlacement.h"
#include "ui/TextFit.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

constexpr unsigned kMapPaneTexts = 0xD000001A;
constexpr unsigned kMapEventTexts = 0xD0000018;

} // namespace

// ---- recent access ----

int ReadRecentAccess(int ctrlId, int door, std::vector<RecentAccessRow>& rows)
{
    // Emptied before the database is opened, so a caller that reuses its vector never sees another
    // door's rows after a failure.
    rows.clear();
    CDataBase db;
    int r = OpenServiceDatabase(db);
    if (r < 0)
        return r;
    // Types 0, 2 and 5 carry a reader ordinal, so the joined reader must match it. Type 4 carries
    // the door's ordinal and would come back once for each reader of the door; the condition on
    // Ordinal * ReaderNum keeps one of them, so door 1 with two readers keeps reader 2. The left
    // join on Employee keeps events that have no known owner. The limit of 5 goes with
    // CRecentAccess::kRows, so change both together.
    r = db.Query(QStringLiteral(
                     "SELECT r.EventType, r.CardLow, r.CardHigh, e.EmployeeName, e.Code, r.AriseTime, c.CtrlName, "
                     "d.DoorName, rd.ReaderName, r.Snapshot FROM EventRecordRT r "
                     "LEFT JOIN Employee e ON r.EmployeeID = e.EmployeeID "
                     "LEFT JOIN Controller c ON r.CtrlID = c.CtrlID "
                     "JOIN Door d ON d.CtrlID = r.CtrlID "
                     "LEFT JOIN Reader rd ON rd.DoorID = d.DoorID "
                     "WHERE d.CtrlID = ? AND d.Ordinal = ? AND ("
                     "(r.EventType IN (0, 2, 5) AND rd.Ordinal = r.Ordinal) OR "
                     "(r.EventType = 4 AND d.Ordinal = r.Ordinal AND rd.Ordinal = d.Ordinal * d.ReaderNum AND r.State <> 0)) "
                     "ORDER BY r.AriseTime DESC LIMIT 5"),
                 {ctrlId, door});
    if (r < 0)
        return r;
    const int cardFormat = GetVersionControl()->m_nCardFormat;
    // A failed step to the next row ends the loop through r, which carries the error to the return
    // below.
    for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
        const auto text = [&db](int column) { return db.IsNullField(column) ? QString() : db.GetField(column).toString(); };
        const int type = db.GetField(0).toInt();
        // Other types leave the card column blank. CardFromWords takes the high word first, while
        // the query selects the low word first, hence columns 2 and then 1.
        const QString card = type == 0 || type == 1 || type == 6
                                 ? CardDisplayText(quint64(CardFromWords(db.GetField(2).toUInt(), db.GetField(1).toUInt())),
                                                   cardFormat)
                                 : QString();
        // The order must follow the event list's columns from 1 on, since the model fills them by
        // position. The type's text has the id type + 10, so type 4 reads text 14. Its reader is
        // left blank because the joined reader served only to reduce the result to one row.
        rows.push_back({{LangText(1, kMapEventTexts, unsigned(type + 10)), card, text(3), text(4), text(5), text(6), text(7),
                         type == 4 ? QString() : text(8), text(9)}});
    }
    // Any success code becomes 0. After an error part way through, the rows read so far stay in
    // the vector.
    return r < 0 ? r : 0;
}

// The model holds at most kRows rows, and its titles stop before the photo column. Model and view
// are children of the window, so they are deleted with it.
CRecentAccess::CRecentAccess(QWidget* owner)
    : QWidget(owner, Qt::Tool), m_model(new LiveRecordModel(EventListTitles().mid(0, EventColumn::kPhoto), this, kRows)),
      m_view(new QTableView(this))
{
    setWindowTitle(LangText(1, kMapPaneTexts, 31));
    setGeometry(200, 200, 740, 200);
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    // The event list's titles and widths, the snapshot column hidden.
    std::vector<int> widths = EventListWidths();
    // Cut at the same column as the titles, so widths and columns stay in step.
    widths.resize(EventColumn::kPhoto);
    SetLiveListWidths(m_view, widths, EventColumn::kTime);
    m_view->setColumnHidden(EventColumn::kSnapshot, true);
}

int CRecentAccess::Fill(int ctrlId, int door)
{
    // Also restarts the numbering; without it a second fill would go on from the last door's
    // numbers, and a full list would take no rows.
    m_model->Clear();
    std::vector<RecentAccessRow> rows;
    const int r = ReadRecentAccess(ctrlId, door, rows);
    // In the query's order: the newest first, numbered 1; a column grows to show its rows whole.
    for (const RecentAccessRow& row : rows)
        m_model->AppendRow(row.texts, QColor());
    for (int row = 0; row < m_model->Count(); ++row)
        for (int column = 0; column < m_model->columnCount(); ++column)
            WidenColumnToText(m_view, column, m_model->Text(row, column));
    // On an error the list may hold part of the rows, so the caller has to check the result before
    // showing it.
    return r;
}

void CRecentAccess::closeEvent(QCloseEvent* e)
{
    // Accepted, the window is only hidden; a refused close would also refuse the program's end.
    e->accept();
}

void CRecentAccess::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_view->setGeometry(rect());
}

void CRecentAccess::keyPressEvent(QKeyEvent* e)
{
    // Esc with a modifier, like any other key, goes on to the base class.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- the pane ----

CAcDockMonitorPane::CAcDockMonitorPane(std::unique_ptr<IMapBlinkTimer> blinkTimer)
    : CAcMonitorPaneBase(MonitorVariant::Map), m_map(new CMapWnd(CMapWnd::Mode::Monitoring, this, std::move(blinkTimer)))
{
    m_map->SetQuestions(&MapDialogQuestions());
    // With this policy Qt emits customContextMenuRequested instead of handling the context menu
    // itself.
    m_map->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_map, &QWidget::customContextMenuRequested, this, &CAcDockMonitorPane::ShowMenu);
    connect(m_map, &CMapWnd::cameraRequested, this, [this](int channel, const QString&) {
        if (IAcSitePane* camera = LinkSite())
            camera->ShowChannel(channel);
    });
    AddSiteCommand(kCmdEditMap, kMapEditSite, kRightMapEdit);
    AddSiteCommand(kCmdCctv, kCctvSite, kRightMonitorSites);
    // The members are read when the command runs, so it shows the camera of the last menu
    // prepared.
    AddCommand(kCmdShowCamera, [this] { ShowCamera(m_camera, m_cameraName); });
    // The signal's handler asks the map for the hovered element, which may be null by then. An
    // element without a camera passes -1, which ShowCamera ignores.
    connect(m_map, &CMapWnd::elementDoubleClicked, this, [this] {
        if (const CMapElement2* element = m_map->Hover())
            ShowCamera(element->VideoId(), element->Name());
    });
    // A camera that pops up leaves the camera view.
    m_engine.SetPopupOpening([this](int camera) {
        // The cast gives null when there is no linked site or it is another kind of pane. A view
        // showing a different channel goes on undisturbed.
        auto* view = dynamic_cast<CAcDockMapVideo*>(LinkSite());
        if (view && view->Channel() == camera)
            view->StopChannel();
    });
    connect(&m_engine, &MonitorEngine::popupMenuRequested, this,
            [this](int camera) { RunMenu(PreparePopupMenu(camera), QCursor::pos()); });
    AddCommand(kCmdFit, [this] { m_map->ToggleActualSize(); });
    AddCommand(kCmdZoomIn, [this] { m_map->ZoomIn(); });
    AddCommand(kCmdZoomOut, [this] { m_map->ZoomOut(); });
    AddCommand(kCmdZoomTool, [this] { m_map->ToggleZoomTool(); });
    // At the zoom limit the tool is disabled, though it still shows whether it is switched on.
    AddUpdate(kCmdZoomTool, [this](CCmdUI& ui) {
        ui.Enable(m_map->Viewport().Zoom() < kMapZoomLimit);
        ui.SetCheck(m_map->ZoomTool() ? 1 : 0);
    });
    AddUpdate(kCmdFit, [this](CCmdUI& ui) { ui.SetCheck(m_map->Viewport().ActualSize() ? 1 : 0); });
    AddCommand(kCmdLabels, [this] { m_map->SetLabelsShown(!m_map->LabelsShown()); });
    AddUpdate(kCmdLabels, [this](CCmdUI& ui) { ui.SetCheck(m_map->LabelsShown() ? 1 : 0); });
}

CAcDockMonitorPane::~CAcDockMonitorPane() = default;

void CAcDockMonitorPane::OnPaneCreated()
{
    BuildToolBar({{kCmdEditMap}, {kCmdCctv}, {0}, {kCmdOpenMap}, {kCmdMonitor, true}, {kCmdOptions}, {0}, {kCmdFit, true}, {kCmdZoomIn}, {kCmdZoomOut},
                  {kCmdZoomTool, true}, {0}, {kCmdEventSound, true}, {kCmdAlarmSound, true}, {kCmdLabels, true}, {0},
                  {kCmdClearEvents}, {kCmdClearAlarms}});
    m_engine.LoadOptions();
    // The map's name, mode, zoom and size at the bar's right end.
    connect(m_map, &CMapWnd::statusTextChanged, m_bar, &CExPaneToolBar::UpdateInfo);
    // Set once by hand, because the signal reports only changes made after the connection.
    m_bar->UpdateInfo(m_map->StatusText());
    m_map->setGeometry(PlaceToolBar());
    // The site's camera view finds the door of a camera on this map.
    if (auto* view = dynamic_cast<CAcDockMapVideo*>(MonitorSitePanes::Of(this).cameraView))
        view->SetMapWindow(m_map);
}

void CAcDockMonitorPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    m_map->setGeometry(PlaceToolBar());
}

CRecentAccess& CAcDockMonitorPane::RecentAccess()
{
    // Created on first use and owned by the pane; m_recent stays null until then. Closing hides
    // the window, so later calls reuse it.
    if (!m_recent)
        m_recent = new CRecentAccess(this);
    return *m_recent;
}

void CAcDockMonitorPane::ShowRecentAccess(QPoint screen)
{
    if (!m_target.IsSet())
        return;
    // A read that failed is said in red; its list is not shown as that of a door without access.
    if (const int r = RecentAccess().Fill(m_target.ctrlId, m_target.ordinal); r < 0) {
        // The window may still be open from another door. The call to RecentAccess() above has
        // made sure that m_recent exists.
        m_recent->hide();
        ReportLine(m_recent->windowTitle() + QStringLiteral(" - ") + HarbixGetErrorMessage(r), kColourRed);
        return;
    }
    // Moved before it is shown, so it does not appear in its old place first.
    MoveWindowOnScreen(m_recent, screen);
    m_recent->show();
    m_recent->raise();
    // It takes the keys as a window shown does, so Esc closes it at once.
    m_recent->activateWindow();
    m_recent->View().setFocus();
}

void CAcDockMonitorPane::ShowCamera(int camera, const QString& elementName)
{
    if (camera == -1)
        return;
    m_engine.ShowCamera(camera, elementName);
    m_map->ClearHover();
}

CMenuModel CAcDockMonitorPane::PrepareMenu(const CMapElement2* element)
{
    // Cleared first, so that a command chosen from this menu cannot act on the door or camera of
    // an earlier one.
    m_target = {};
    m_camera = -1;
    m_cameraName.clear();
    CMenuModel model;
    if (element && element->Type() == kElemDoor) {
        m_target = {element->CtrlId(), element->Ordinal()};
        m_camera = element->VideoId();
        DoorCommands::AddDoorItems(model);
        model.AddCommand(kCmdRecentAccess, LangText(2, DoorCommands::kMenuTexts, kCmdRecentAccess));
        // A door without a camera gets no playback items.
        if (m_camera != -1) {
            model.AddSeparator();
            camera_view::AddPlaybackItems(model);
        }
    } else if (element && element->Type() == kElemCamera) {
        // A camera element's own ordinal is its channel, whereas a door names its channel through
        // VideoId().
        m_camera = element->Ordinal();
        m_cameraName = element->Name();
        model.AddCommand(kCmdShowCamera, LangText(2, DoorCommands::kMenuTexts, kCmdShowCamera));
        camera_view::AddPlaybackItems(model);
    } else {
        DoorCommands::AddAllDoorItems(model);
    }
    return model;
}

CMenuModel CAcDockMonitorPane::PreparePopupMenu(int camera)
{
    m_target = {};
    m_camera = camera;
    const auto door = m_map->CameraDoors().find(camera);
    // An entry may exist with a null door or a door tied to no controller (-1). Both count as no
    // door and leave the target unset.
    const bool hasDoor = door != m_map->CameraDoors().end() && door->second && door->second->CtrlId() != -1;
    if (hasDoor)
        m_target = {door->second->CtrlId(), door->second->Ordinal()};
    return camera_view::Menu(true, hasDoor);
}

void CAcDockMonitorPane::ShowMenu(QPoint viewportPoint)
{
    RunMenu(PrepareMenu(m_map->ElementFromPoint(viewportPoint, m_map->GetMapRect())), m_map->mapToGlobal(viewportPoint));
}

void CAcDockMonitorPane::RunMenu(CMenuModel model, QPoint screen)
{
    if (model.Count() == 0)
        return;
    // The menu is a child of the pane, but the unique_ptr deletes it on return, so menus do not
    // pile up until the pane goes.
    std::unique_ptr<QMenu> menu(BuildQMenu(model, QString(), this));
    if (QAction* chosen = menu->exec(screen)) {
        const unsigned id = chosen->data().toUInt();
        // Handled here because it needs the menu's screen position, which OnCmdMsg does not carry.
        if (id == kCmdRecentAccess)
            ShowRecentAccess(screen);
        else
            OnCmdMsg(id);
    }
}

int CAcDockMonitorPane::LoadMapId(int mapId)
{
    return m_map->LoadMap(mapId) ? 1 : 0;
}

std::vector<CMapElement2*> CAcDockMonitorPane::MonitoredElements() const
{
    // Elements of every type are passed on; the pointers are the map's own, and the vector does
    // not own them.
    std::vector<CMapElement2*> elements;
    for (int i = 0; i < m_map->ElementCount(); ++i)
        elements.push_back(m_map->Element(i));
    return elements;
}

#include "moc_MapMonitorPane.cpp"
