/*
 * Connects a tool bar and an editing map window to one set of command ids. Bar buttons and context
 * menu items end up in the handlers registered by AddCommands, nearly all of which call straight
 * into the map window, while update handlers read its state back to enable or check the items. In
 * the other direction the map window signals its status text to the bar, and its camera requests
 * go through Events() to the site. The link to the camera list is made in OnPaneCreated, because
 * it needs the home site.
 */
#include "access/monitor/map/DockMapPane.h"

#include "access/monitor/map/DockMapVList.h"
#include "access/monitor/map/MapSiteEvents.h"
#include "access/monitor/map/SiteOpener.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/ListPaneShell.h"

#include <QMenu>
#include <QMouseEvent>
#include <memory>

using namespace map_pane;

namespace {

constexpr int kBarId = 1;
constexpr int kMapId = 2;
constexpr unsigned kHelpOnBar = 252;
constexpr unsigned kHelpElsewhere = 251;
constexpr int kMonitorSite = 31;
constexpr int kCctvSite = 32;

// The bar's buttons in order: the picture's x in row 0 of the skin, the command, whether it
// checks; command 0 is a separator.
struct Button {
    int x;
    unsigned command;
    int check;
};
constexpr Button kButtons[] = {
    {865, kOpenMonitor, 0}, {1164, kOpenCctv, 0}, {0, 0, 0},
    {773, kRename, 0},      {888, kOpen, 0},      {474, kSave, 0},     {0, 0, 0},
    {635, kChoosePicture, 0}, {658, kRemovePicture, 0}, {0, 0, 0},
    {681, kActualSize, 1},  {704, kZoomIn, 0},    {727, kZoomOut, 0},  {750, kZoomTool, 1}, {0, 0, 0},
    {796, kEditPoints, 0},  {819, kDeletePoint, 0}, {0, 0, 0},
    {842, kLabels, 1},      {0, 0, 0},
};

// Open and save have ids of their own here, apart from the bar's; AddCommands gives both ids of a
// pair the same handler.
constexpr unsigned kMenuItems[] = {kNewMap, kOpenMenu, kSaveMenu, kSaveAs, kDeleteMap};

} // namespace

CAcDockMapPane::CAcDockMapPane() : m_bar(new CExPaneToolBar(this)), m_map(new CMapWnd(CMapWnd::Mode::Editing, this))
{
    m_bar->SetToolTipSection(int(kToolTips));
    m_bar->SetOwner(this);
    // This rectangle is only a starting size; Relayout later gives the bar the pane's width and
    // the height the bar itself reports.
    m_bar->Create(this, QRect(0, 0, 600, 24), kBarId);
    for (const Button& b : kButtons) {
        if (b.command)
            m_bar->AddButton(b.x, 0, b.command, b.check);
        else
            m_bar->AddSeparator();
    }
    SetControlId(m_map, kMapId);
    m_map->SetQuestions(&MapDialogQuestions());
    // Without this policy Qt would not emit customContextMenuRequested, and the connection below
    // would never fire.
    m_map->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_map, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ShowMenu(m_map->mapToGlobal(at)); });
    connect(m_map, &CMapWnd::statusTextChanged, m_bar, &CExPaneToolBar::UpdateInfo);
    connect(m_map, &CMapWnd::cameraRequested, this, [this](int channel) { OnCameraRequested(channel); });
    // The connection above delivers only later changes, so the present text is handed over once by
    // hand.
    m_bar->UpdateInfo(m_map->StatusText());
    AddCommands();
}

CAcDockMapPane::~CAcDockMapPane() = default;

void CAcDockMapPane::AddCommands()
{
    AddSiteOpenCommand(*this, *this, kOpenMonitor, kMonitorSite, kRightMonitor);
    AddSiteOpenCommand(*this, *this, kOpenCctv, kCctvSite, kRightMonitor);

    AddCommand(kRename, [this] { m_map->RenameMap(); });
    for (unsigned open : {kOpen, kOpenMenu})
        AddCommand(open, [this] { m_map->LoadMap(-1); });
    for (unsigned save : {kSave, kSaveMenu}) {
        AddCommand(save, [this] { Save(); });
        // Save tests the same condition itself, because it can also be called without going
        // through this command.
        AddUpdate(save, [this](CCmdUI& ui) { ui.Enable(m_map->IsChanged()); });
    }
    AddCommand(kChoosePicture, [this] { m_map->ChooseBackground(); });
    AddCommand(kRemovePicture, [this] { m_map->RemoveBackground(); });
    AddUpdate(kRemovePicture, [this](CCmdUI& ui) { ui.Enable(m_map->HasPicture()); });
    AddCommand(kActualSize, [this] { m_map->ToggleActualSize(); });
    AddUpdate(kActualSize, [this](CCmdUI& ui) { ui.SetCheck(m_map->Viewport().ActualSize()); });
    AddCommand(kZoomIn, [this] { m_map->ZoomIn(); });
    AddUpdate(kZoomIn, [this](CCmdUI& ui) { ui.Enable(m_map->Viewport().Zoom() < kMapZoomLimit); });
    AddCommand(kZoomOut, [this] { m_map->ZoomOut(); });
    AddUpdate(kZoomOut, [this](CCmdUI& ui) { ui.Enable(m_map->Viewport().Zoom() > kZoomOutFloor); });
    AddCommand(kZoomTool, [this] { m_map->ToggleZoomTool(); });
    AddUpdate(kZoomTool, [this](CCmdUI& ui) { ui.SetCheck(m_map->ZoomTool()); });
    AddCommand(kEditPoints, [this] { m_map->EditPoints(); });
    AddCommand(kDeletePoint, [this] { m_map->DeleteSelected(); });
    AddCommand(kLabels, [this] { m_map->SetLabelsShown(!m_map->LabelsShown()); });
    AddUpdate(kLabels, [this](CCmdUI& ui) { ui.SetCheck(m_map->LabelsShown()); });

    AddCommand(kNewMap, [this] { m_map->NewMap(true); });
    AddCommand(kSaveAs, [this] { m_map->SaveMapAs(); });
    AddCommand(kDeleteMap, [this] { m_map->DeleteMap(); });
    // A map id of -1 means there is no stored map to delete; ReloadMap reads the value the same
    // way.
    AddUpdate(kDeleteMap, [this](CCmdUI& ui) { ui.Enable(m_map->MapId() != -1); });
}

IMapSiteEvents* CAcDockMapPane::Events() const
{
    // A receiver set by SetSiteEvents wins over the home site. The result is null when there is no
    // site or the site does not implement the interface, so callers must test it.
    return m_events ? m_events : dynamic_cast<IMapSiteEvents*>(HomeSite());
}

void CAcDockMapPane::Save()
{
    // The changed mark goes only after SaveMap reports success, so a failed save leaves the save
    // commands enabled.
    if (m_map->IsChanged() && m_map->SaveMap(m_map->MapId()))
        m_map->SetChanged(false);
}

void CAcDockMapPane::OnCameraRequested(int channel)
{
    if (IMapSiteEvents* events = Events())
        events->OnCameraChannel(unsigned(channel) | kCameraSelectBit);
}

CMenuModel CAcDockMapPane::ContextMenu() const
{
    CMenuModel menu;
    for (unsigned command : kMenuItems)
        menu.AddCommand(command, QString::number(command));
    HarbixChangeMenu(&menu, kMenuTexts, 0, 0);
    return menu;
}

void CAcDockMapPane::ShowMenu(QPoint at)
{
    CMenuModel model = ContextMenu();
    std::unique_ptr<QMenu> menu(BuildQMenu(model, QString(), this));
    AttachPopupMenu(menu.get());
    // exec blocks until the menu closes, so the attaching has to come first and the menu can be
    // destroyed on return.
    menu->exec(at);
}

void CAcDockMapPane::Relayout()
{
    const QRect client = ClientRect();
    // The bar's height depends on the width it gets, so it is laid out first and the map takes the
    // rest. With a client height of 300 and a bar of 24 the map gets 276; with a client height of
    // 20 it gets 0 instead of -4.
    const int barHeight = m_bar->Relayout(client.width());
    m_bar->setGeometry(client.left(), client.top(), client.width(), barHeight);
    m_map->setGeometry(client.left(), client.top() + barHeight, client.width(), std::max(0, client.height() - barHeight));
}

void CAcDockMapPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    Relayout();
}

int CAcDockMapPane::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    if (!IsPanePress(e))
        return kNoHelpTopic;
    return int(IsWithin(&target, m_bar) ? kHelpOnBar : kHelpElsewhere);
}

void CAcDockMapPane::OnPaneCreated()
{
    // The site's camera list is where elements are linked to cameras.
    if (CDockSiteBase* site = HomeSite())
        if (auto* cameras = site->findChild<CAcDockMapVList*>()) {
            // Both directions are needed: the map finds channels through the list, and the list
            // finds the elements behind its link items through the map. A list that is not yet a
            // child of the site at this point stays unconnected.
            m_map->SetCameraList(cameras);
            cameras->SetMapWindow(m_map);
        }
    Relayout();
}

void CAcDockMapPane::LoadMap(int mapId)
{
    m_map->LoadMap(mapId);
}

void CAcDockMapPane::ReloadMap()
{
    if (m_map->MapId() == -1)
        m_map->NewMap(true);
    else
        m_map->LoadMap(m_map->MapId());
}

int CAcDockMapPane::SaveModified()
{
    return m_map->SaveModified() ? 1 : 0;
}

#include "moc_DockMapPane.cpp"
