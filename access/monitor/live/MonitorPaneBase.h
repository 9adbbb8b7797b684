#pragma once

// What the map and video monitor panes share: the monitor engine on the points of a floor map,
// its commands (start and stop, options, the sounds, clearing the lists), the site's panes it
// fills and the site's view of the running monitor.

#include "access/monitor/live/MonitorEngine.h"
#include "access/monitor/map/DoorCommandRunner.h"
#include "access/shell/AcSitePane.h"
#include "ui/dock/DockPane.h"
#include "ui/frame/CommandTarget.h"

#include <QDateTime>
#include <QPoint>
#include <functional>
#include <vector>

class CExPaneToolBar;
class CMapElement2;
class CVideoPlayback;

class CAcMonitorPaneBase : public CDockPane, public CCommandTarget, public IAcSitePane {
    Q_OBJECT
public:
    enum : unsigned {
        kCmdMonitor = 19,
        kCmdOptions = 20,
        kCmdEventSound = 21,
        kCmdAlarmSound = 22,
        kCmdClearEvents = 23,
        kCmdClearAlarms = 24,
        kCmdOpenMap = 17,
        kCmdEditMap = 18,
        kMapEditSite = 30,
        // The rights that open the map editor and the other monitoring sites.
        kRightMapEdit = 18,
        kRightMonitorSites = 19,
    };

    // The picture of a command of the monitor tool bars in the skin (x, y); a command the map
    // editor has too shows the editor's picture.
    static QPoint CommandPicture(unsigned command);

    MonitorEngine& Engine() { return m_engine; }
    // Opens a floor map (-1: the operator picks one) while monitoring does not run, and empties
    // the engine's element maps (they fill again at the start): 1 loaded, 0 nothing changed, or
    // an error.
    int OpenMap(int mapId);
    void LoadMap(int mapId) override { OpenMap(mapId); }
    // The door the door commands run on.
    const DoorTarget& CommandTarget() const { return m_target; }
    // The camera the playback commands play (-1 none): the one of the last menu.
    int PlaybackCamera() const { return m_camera; }
    // The door menus' commands, run beside the window; what fails goes to the report pane.
    const DoorCommandRunner& DoorCommandsRunning() const { return m_doorCommands; }
    // The clock playback counts back from (tests set one).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Starts monitoring every controller with a point among the pane's map elements; false when
    // there is none or the thread cannot start (a report line says which).
    bool StartMonitoring();
    // Stops monitoring when the operator confirmed.
    void StopMonitoring(bool confirmed);

    int WorkerRunning() const override { return m_engine.Running() ? 1 : 0; }
    int StopValue() const override { return m_engine.Stopping() ? 1 : 0; }
    void SetStop(int value) override;
    void WaitWorker() override { m_engine.WaitEnded(); }

protected:
    explicit CAcMonitorPaneBase(MonitorVariant variant);

    // Loads a floor map into the pane: 1 loaded, 0 nothing changed, or an error.
    virtual int LoadMapId(int mapId) = 0;
    // The floor map's elements whose controllers are monitored.
    virtual std::vector<CMapElement2*> MonitoredElements() const = 0;
    // Empties the engine's element maps (another map was loaded; monitoring is not running).
    void ForgetElements();
    // Links the site's lists and photo pane once; the site's camera view (or null).
    IAcSitePane* LinkSite();
    void ReportLine(const QString& text, uint32_t colour);
    // The tool bar: a button per command (0 a separator; checked ones show their state).
    struct BarButton {
        unsigned command;
        bool check = false;
    };
    CExPaneToolBar* BuildToolBar(std::initializer_list<BarButton> buttons);
    // More buttons at the end of the tool bar.
    void AddBarButtons(std::initializer_list<BarButton> buttons);
    // A command that asks the program's frame to open a site, enabled while the operator holds
    // the right.
    void AddSiteCommand(unsigned command, int site, int right);
    // The site's playback window, or null.
    CVideoPlayback* PlaybackWindow() const;
    // Lays the tool bar across the top of the client area; the area below it.
    QRect PlaceToolBar();

    MonitorEngine m_engine;
    CExPaneToolBar* m_bar = nullptr;
    // The door the door commands run on (none: every door's commands only).
    DoorTarget m_target;
    int m_camera = -1;

private:
    bool m_linked = false;
    IAcSitePane* m_cameraView = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    DoorCommandRunner m_doorCommands{[this](const QString& line) { ReportLine(line, kColourRed); }};
};
