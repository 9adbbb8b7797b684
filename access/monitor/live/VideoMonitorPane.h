#pragma once

// The main pane of the CCTV site: the split screen of live camera pictures under a tool bar, the
// monitor engine on the controllers of a floor map (their events pop up cameras, take snapshots
// and fill the lists; no states are drawn), paging and rotation of the wall, and a full-screen
// host for it.

#include "access/monitor/live/MonitorPaneBase.h"
#include "access/monitor/live/DetachedMap.h"
#include "access/monitor/map/DoorCommands.h"

#include <QWidget>
#include <memory>
#include <vector>

class CExPaneToolBar;
class CMaskEdit;
class CUiProfile;
class CVideoBackground;

// The wall's first picture after paging by a page of n panes: backward below 0 wraps to the last
// whole page, forward beyond picture 35 wraps to 0.
int PagedFirstPicture(int first, int perPage, bool forward);
// The rotation interval typed into the tool bar: 1..360000 seconds (empty or 0 gives 1).
int RotationSeconds(const QString& typed);

// The wall's settings of the profile container "MnVideo".
struct VideoWallSettings {
    int currentPic = 0;
    int splitMode = 6;
    int rotateSeconds = 5;
    bool rotate = false;
};
VideoWallSettings LoadVideoWallSettings(CUiProfile* profile);

// The borderless window that holds the wall in full screen; Escape and closing bring it back.
class CContainWnd : public QWidget {
    Q_OBJECT
public:
    explicit CContainWnd(QWidget* owner);

signals:
    void leaveFullScreen();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

class CAcDockVideo : public CAcMonitorPaneBase {
    Q_OBJECT
public:
    enum : unsigned {
        kCmdMapMonitor = 5,
        kMapMonitorSite = 31,
        kCmdFullScreen = 100,
        kCmdFirstSplit = 101,
        kCmdLastSplit = 108,
        kCmdPrevPage = 110,
        kCmdNextPage = 111,
        kCmdRotate = 112,
        kIntervalEdit = 113,
    };

    CAcDockVideo();
    ~CAcDockVideo() override;

    CVideoBackground& Wall() { return *m_wall; }
    // The floor map whose points are monitored; wall pane n is linked to the door of camera n.
    const DetachedMap& FloorMap() const { return m_map; }
    void SetMapQuestions(IMapQuestions* questions) { m_map.SetQuestions(questions); }
    // A map made by the caller: its elements (names and cameras).
    void SetMapElements(std::vector<std::unique_ptr<CMapElement2>> elements);
    IMapOwner& MapOwner() { return m_map.Owner(); }
    // Full screen (WM_USER+419 1) and back (0).
    void SetFullScreen(bool on);
    bool FullScreen() const { return m_fullScreen; }
    CContainWnd* Container() const { return m_container; }
    void Page(bool forward);
    void ToggleRotation();
    CMaskEdit* IntervalEdit() const { return m_interval; }
    // The menu of a wall pane: its linked door's commands (when it has one), then those of every
    // door, then playback of its camera. The door becomes the commands' target.
    void PrepareWallMenu(int pane, class CMenuModel& menu);

    void OnPaneCreated() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    int LoadMapId(int mapId) override;
    std::vector<CMapElement2*> MonitoredElements() const override;

private:
    void PlaceWall();
    // Links each wall pane to the door of its camera on the map.
    void LinkWallPanes();
    // The wall pane that shows a camera (-1 none).
    int WallPaneOf(int camera) const;

    CMaskEdit* m_interval = nullptr;
    CVideoBackground* m_wall;
    CContainWnd* m_container = nullptr;
    bool m_fullScreen = false;
    DetachedMap m_map;
};
