#pragma once

// What the map and video monitor panes share: the monitor engine on the points of a floor map,
// its commands (start and stop, options, the sounds, clearing the lists), the site's panes it
// fills and the site's view of the running monitor.

#include "access/monitor/live/MonitorEngine.h"
#include "access/shell/AcSitePane.h"
#include "ui/dock/DockPane.h"
#include "ui/frame/CommandTarget.h"

#include <vector>

class CExPaneToolBar;
class CMapElement2;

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
    };

    MonitorEngine& Engine() { return m_engine; }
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

    // The floor map's elements whose controllers are monitored.
    virtual std::vector<CMapElement2*> MonitoredElements() const = 0;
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
    // Lays the tool bar across the top of the client area; the area below it.
    QRect PlaceToolBar();

    MonitorEngine m_engine;
    CExPaneToolBar* m_bar = nullptr;

private:
    bool m_linked = false;
    int m_nextPicture = 0;
    IAcSitePane* m_cameraView = nullptr;
};
