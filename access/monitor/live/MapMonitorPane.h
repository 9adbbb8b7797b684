#pragma once

// The main pane of the map-monitor site: one floor map in monitoring mode, the monitor engine on
// every controller that owns a point of it, its states drawn on the map's elements, the map's
// zoom and label commands, door commands on the element under the mouse, and the recent access
// window of a door.

#include "access/monitor/live/LiveRecordModel.h"
#include "access/monitor/live/MonitorPaneBase.h"
#include "access/monitor/map/DoorCommands.h"
#include "access/monitor/map/MapBlinkTimer.h"
#include "ui/bars/MenuModel.h"

#include <memory>

class CExPaneToolBar;
class CMapWnd;

class QTableView;

// The last five access events of a door, newest first: the event list's first ten columns.
struct RecentAccessRow {
    QStringList texts; // type, card, name, code, time, controller, door, reader, snapshot
};
int ReadRecentAccess(int ctrlId, int door, std::vector<RecentAccessRow>& rows);

// A tool window with the recent access list, which fills it; closing it only hides it.
class CRecentAccess : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 5;
    explicit CRecentAccess(QWidget* owner);
    // Fills the list for a door: 0 or the database error.
    int Fill(int ctrlId, int door);
    LiveRecordModel& Model() { return *m_model; }
    QTableView& View() { return *m_view; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Esc closes it, as a tool window's close box does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    LiveRecordModel* m_model;
    QTableView* m_view;
};

class CAcDockMonitorPane : public CAcMonitorPaneBase {
    Q_OBJECT
public:
    enum : unsigned {
        kCmdCctv = 26,
        kCmdFit = 10,
        kCmdZoomIn = 11,
        kCmdZoomOut = 12,
        kCmdZoomTool = 13,
        kCmdLabels = 16,
        kCmdRecentAccess = 32893,
        kCmdShowCamera = 32895,
        kCctvSite = 32,
    };

    explicit CAcDockMonitorPane(std::unique_ptr<IMapBlinkTimer> blinkTimer = nullptr);
    ~CAcDockMonitorPane() override;

    CMapWnd& Map() { return *m_map; }
    CRecentAccess& RecentAccess();
    // The door commands' target: the element under the mouse.
    void SetCommandTarget(DoorTarget target) { m_target = target; }
    // The menu of the element under the mouse (null: none): a door's commands, recent access and
    // playback of its camera; a camera's pop-up and playback; else every door's commands. The
    // element's door and camera become the commands' target.
    CMenuModel PrepareMenu(const CMapElement2* element);
    // The menu of a pop-up's camera: its door's commands when a door of the map has the camera,
    // else every door's, then playback. The door and camera become the commands' target.
    CMenuModel PreparePopupMenu(int camera);
    // Shows the recent access of the target door.
    void ShowRecentAccess(QPoint screen);

    void OnPaneCreated() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    int LoadMapId(int mapId) override;
    std::vector<CMapElement2*> MonitoredElements() const override;

private:
    // Shows a map element's camera in a pop-up titled after the element, and clears the hover mark.
    void ShowCamera(int camera, const QString& elementName);
    void ShowMenu(QPoint viewportPoint);
    void RunMenu(CMenuModel model, QPoint screen);

    CMapWnd* m_map;
    CRecentAccess* m_recent = nullptr;
    // The name of the camera element of the last menu (its Show camera).
    QString m_cameraName;
};
