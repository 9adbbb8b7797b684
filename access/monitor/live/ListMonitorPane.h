#pragma once

// The control pane of the list-monitor site: a check-box tree of every controller, the start and
// stop of monitoring on the checked ones, and the monitor engine whose states the door icon grid
// draws. A floor map loaded here only gives the cameras of doors.

#include "access/monitor/live/DetachedMap.h"
#include "access/monitor/live/MonitorEngine.h"
#include "access/service/AccessRecords.h"
#include "access/shell/AcSitePane.h"
#include "ui/panes/ListPaneShell.h"

#include <QHash>
#include <memory>
#include <vector>

class CAcDockCtrlIcon;
class CMapElement2;
class QTreeWidgetItem;

// Check boxes of a tree: a checked or cleared item passes its state to every descendant, then
// each ancestor is checked exactly when one of its children is.
void PropagateCheck(QTreeWidgetItem* item);
// Every item checked, or each inverted; the root ends checked when any item is.
void CheckAllItems(QTreeWidgetItem* root);
void InvertItemChecks(QTreeWidgetItem* root);

// Finds the panes of the site a monitor pane works with.
struct MonitorSitePanes {
    CAcDockCtrlIcon* grid = nullptr;
    class CAcDockEventList* events = nullptr;
    class CAcDockAlarmList* alarms = nullptr;
    class CDockPhoto* photo = nullptr;
    IAcSitePane* cameraView = nullptr;
    static MonitorSitePanes Of(CDockPane* pane);
    // The engine's lists and photo pane, and where the lists' clicks go.
    void Link(MonitorEngine& engine) const;
};

class CAcDockListMonitorPane : public CListPaneShell, public IAcSitePane {
    Q_OBJECT
public:
    static constexpr unsigned kCmdMonitor = 19;
    static constexpr unsigned kCmdClearEvents = 23;
    static constexpr unsigned kCmdClearAlarms = 24;
    // Its context menu takes the alarm pane's texts.
    static constexpr unsigned kMenuSection = 0xD0001775;

    CAcDockListMonitorPane();
    ~CAcDockListMonitorPane() override;

    // The tree of controllers is loaded on a worker.
    void LoadDevices();
    // The Refresh command: the tree again unless the site vetoes, also while monitoring.
    void Refresh();
    // The floor map whose door cameras pop up (-1: ask for one) while monitoring does not run: 1
    // loaded, 0 nothing changed, or an error.
    int LoadMapId(int mapId);
    const DetachedMap& FloorMap() const { return m_map; }
    void SetMapQuestions(IMapQuestions* questions) { m_map.SetQuestions(questions); }
    // Starts monitoring the checked controllers; false when nothing started.
    bool StartMonitoring();
    // Stops monitoring (the operator was asked); the door icon grid empties either way.
    void StopMonitoring(bool confirmed);
    MonitorEngine& Engine() { return m_engine; }
    QTreeWidgetItem* Root() const { return m_root; }
    // Links the site's grid, lists and photo pane (done at the first load).
    void LinkSite(const MonitorSitePanes& panes);
    int OnCmdMsg(unsigned id) override;

    // The site's view.
    void StartFirstLoad() override { LoadDevices(); }
    int WorkerRunning() const override { return Slot().busy() || m_engine.Running() ? 1 : 0; }
    // The first load of the tree is stopped quietly when the site is left.
    int StopValue() const override;
    void SetStop(int value) override;
    void WaitWorker() override;
    int FirstLoadPending() const override { return Slot().firstLoad() && Slot().busy() ? 1 : 0; }
    void OnPaneCreated() override;
    void LoadMap(int mapId) override { LoadMapId(mapId); }
    // The site's default layout: the pane widens until the longest controller name shows whole.
    void FitToContent() override { FitWidthToItems(); }

protected:
    // The site does not lock this pane's bar while its worker runs: a Stop answered OK locked it,
    // so it is unlocked once the worker has gone.
    void OnWorkerDeleted() override;
    // The pane asks for no help topic.
    unsigned HelpTopic() const override { return 0; }
    int ContextHelpTopic(const QWidget&, const QEvent&) const override { return kNoHelpTopic; }
    int ToolTipSection() const override { return 0xD0000002; }
    unsigned MenuSection() const override { return kMenuSection; }
    void AddToolButtons(CPaneToolBar& bar) override;
    void FillMenu(QMenu& menu) const override;

private:
    void AddDevice(const CMonitorDevice& device);
    void OnItemChanged(QTreeWidgetItem* item);
    void OnMonitorCommand();
    void ReportLine(const QString& text, uint32_t colour);

    MonitorEngine m_engine;
    QTreeWidgetItem* m_root = nullptr;
    QHash<QTreeWidgetItem*, CMonitorDevice> m_devices;
    CAcDockCtrlIcon* m_grid = nullptr;
    bool m_linked = false;
    bool m_propagating = false;
    // The loaded floor map (cameras of doors only).
    DetachedMap m_map;
};
