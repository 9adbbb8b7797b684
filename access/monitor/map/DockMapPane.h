#pragma once

// The map editor pane: a tool bar over an editing map window. Its commands create, open, save and
// delete maps, set the picture, zoom, place points with the point editor and show the labels;
// its menu holds the map commands. The status line of the map window is the bar's information
// text, and a press on a linked element selects its camera in the site's camera list.

#include "access/monitor/map/MapWnd.h"
#include "access/shell/AcSitePane.h"
#include "ui/bars/MenuModel.h"
#include "ui/dock/DockPane.h"
#include "ui/frame/CommandTarget.h"

class CExPaneToolBar;
class IMapSiteEvents;

namespace map_pane {

// Tool bar commands.
inline constexpr unsigned kOpenMonitor = 5;
inline constexpr unsigned kRename = 6;
inline constexpr unsigned kSave = 7;
inline constexpr unsigned kChoosePicture = 8;
inline constexpr unsigned kRemovePicture = 9;
inline constexpr unsigned kActualSize = 10;
inline constexpr unsigned kZoomIn = 11;
inline constexpr unsigned kZoomOut = 12;
inline constexpr unsigned kZoomTool = 13;
inline constexpr unsigned kEditPoints = 14;
inline constexpr unsigned kDeletePoint = 15;
inline constexpr unsigned kLabels = 16;
inline constexpr unsigned kOpen = 17;
inline constexpr unsigned kOpenCctv = 26;
// Menu commands.
inline constexpr unsigned kNewMap = 32846;
inline constexpr unsigned kOpenMenu = 32847;
inline constexpr unsigned kSaveMenu = 32848;
inline constexpr unsigned kSaveAs = 32849;
inline constexpr unsigned kDeleteMap = 32850;
inline constexpr unsigned kMenuTexts = 0xD000177Fu;
inline constexpr unsigned kToolTips = 0xD000001Au;
// The right that opens the monitoring sites.
inline constexpr int kRightMonitor = 19;
// The smallest zoom the bar zooms out to.
inline constexpr double kZoomOutFloor = 0.1;

} // namespace map_pane

class CAcDockMapPane : public CDockPane, public CCommandTarget, public IAcSitePane {
    Q_OBJECT
public:
    CAcDockMapPane();
    ~CAcDockMapPane() override;

    CMapWnd& Map() { return *m_map; }
    CExPaneToolBar& Bar() { return *m_bar; }
    // Where camera requests go (nullptr: the home site).
    void SetSiteEvents(IMapSiteEvents* events) { m_events = events; }
    CMenuModel ContextMenu() const;

    // IAcSitePane
    void OnPaneCreated() override;
    void LoadMap(int mapId) override;
    void ReloadMap() override;
    int SaveModified() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Any button pressed anywhere in the pane, caption and scroll bars included, asks for help:
    // the tool bar's topic on the tool bar, the map's elsewhere.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

private:
    void AddCommands();
    void Save() override;
    void ShowMenu(QPoint at);
    void Relayout();
    void OnCameraRequested(int channel);
    IMapSiteEvents* Events() const;

    CExPaneToolBar* m_bar;
    CMapWnd* m_map;
    IMapSiteEvents* m_events = nullptr;
};
