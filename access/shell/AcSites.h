#pragma once

// The access sites as one family. Each site is described by data (its panes with ids and titles
// in creation order, its default docking as a series of steps, its switching guard, which panes
// it disables and loads first, its help page) and built by one site class, CAcSite; the named
// classes below only pick their description.

#include "access/monitor/map/MapSiteEvents.h"
#include "ui/dock/DockSiteBase.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class IAcSitePane;

// How a site decides whether it may be left.
enum class SwitchGuard {
    ListAndPage,     // stop a first load silently, refuse a later operation, then ask the page
    WorkerOnly,      // the same on the worker, without asking the page
    EmailPage,       // save-or-discard question on the page, then as WorkerOnly
    RunningRefuses,  // a running operation must be stopped by the operator first
    MapSave,         // the map window's save question
};

// The worker state a guard reads.
struct WorkState {
    bool running = false;
    int stop = 0;
    bool firstLoad = false;
};

enum class GuardStep {
    Allow,         // leave now
    Refuse,        // tell the operator an operation runs, stay
    StopAndWait,   // set the stop flag, wait for the worker, then leave (or ask the page)
    WaitThenAllow, // the operator stopped it already: wait for it, then leave
    AskPage,       // no worker: the page decides
};

// The step the worker part of a guard takes.
GuardStep WorkerGuard(SwitchGuard guard, const WorkState& state);

struct AcText {
    int type = 1;
    unsigned mainId = 0;
    unsigned stringId = 0;
    bool empty = false;  // no title
};

struct AcPaneSpec {
    unsigned id;
    QString className;
    AcText title;
};

// One call of the default docking: pane docks next to the area of into (or that area's parent;
// no area when into is 0), taking ratio of it.
struct AcDockStep {
    unsigned pane;
    unsigned into;
    bool intoParent;
    double ratio;
    int orientation;  // 1 side by side, 0 one above the other
    int before;
    int relayout;
};

struct AcSiteSpec {
    int site = -1;
    QString className;
    std::vector<AcPaneSpec> panes;  // in creation order
    std::vector<AcDockStep> dock;
    std::vector<AcDockStep> resetDock;  // the docking of ResetLayout when it differs
    // A pane that joins another's tab group at position 1 after the docking (0: none).
    unsigned groupPane = 0;
    unsigned groupInto = 0;
    // A pane docked alone into a floating site of this size (0: none). The window lies over the
    // place of floatOver, a pane the operator can do without while it shows, and never over the
    // panes whose content he must see.
    unsigned floatPane = 0;
    QSize floatSize;
    unsigned floatOver = 0;

    SwitchGuard guard = SwitchGuard::WorkerOnly;
    unsigned guardPane = 0;  // whose worker the guard reads
    std::vector<unsigned> moreWorkers;  // panes whose workers also keep the site busy
    unsigned pagePane = 0;   // the page the guard asks (0: none)
    bool pageEndsEditFirst = true;  // the page's editing ends before it is asked
    std::vector<unsigned> disableOrder;
    unsigned firstLoadPane = 0;  // 0: nothing loads when the site opens
    unsigned selectFirstPane = 0;  // a list whose first item is selected when the site opens

    unsigned reportPane = 0;
    unsigned helpPane = 0;
    unsigned printList = 0;
    // A result list whose rows name snapshots: the pane that shows them and the column (0: none).
    unsigned snapshotPane = 0;
    int snapshotColumn = 0;
    int helpTopic = 0;
    unsigned helpSection = 0xD0000005u;  // the texts (0, section, topic) naming the help pages

    // Monitoring: the video adapter starts, a playback window is made, the last map opens in
    // mapPane, cameraPane shows channel 0.
    bool video = false;
    bool playback = false;
    unsigned mapPane = 0;
    unsigned cameraPane = 0;
    bool showsChannelZero = false;
    bool cameraViewNoMenu = false;  // the camera view shows no pop-up menu
    unsigned paneAfterPlayback = 0;  // a pane made after the playback window, the others before it
};

// Builders of the common site shapes. Configuration sites: list 1, page 2, report 3, help 4; the
// default docking L1 puts the page right, help and list beside it and the report below. Query
// sites: result list 1, form 2, help 3.
std::vector<AcDockStep> LayoutL1();
AcSiteSpec ListPageSite(int site, const char* cls, int help, const char* page, AcText pageTitle, const char* list,
                        AcText listTitle, std::vector<AcDockStep> dock, SwitchGuard guard = SwitchGuard::ListAndPage);
// A site with a single working pane (id 1) besides the report and help panes.
AcSiteSpec WorkSite(int site, const char* cls, int help, const char* work, AcText title, std::vector<AcDockStep> dock);
AcSiteSpec QueryFormSite(int site, const char* cls, const char* form, AcText formTitle, int help, double formRatio);
inline constexpr unsigned kQueryFormPane = 2;

// The description of a site number; nullptr for sites that are not access site classes.
const AcSiteSpec* AcSiteSpecOf(int site);
const std::vector<AcSiteSpec>& AcSiteSpecs();

class CAcSite : public CDockSiteBase, public IMapSiteEvents {
public:
    // The child id of the playback window of the monitoring sites.
    static constexpr int kPlaybackWindowId = 8;

    explicit CAcSite(const AcSiteSpec& spec);
    ~CAcSite() override;

    void DisableForOp(int disable) override;
    int OnSwitching() override;
    // A pane's -450: whether the selection it shows may change (nonzero refuses). Nothing the
    // access sites hold refuses it.
    virtual int OnPaneSelChanging() { return 0; }
    void ResetLayout() override;
    void DockAllPane();
    // Docks by the site's own steps; the panes then fit their content.
    void DockByDefault(const std::vector<AcDockStep>& steps);
    // Also shows the default floating window once the pane it lies over has its place.
    void RelayoutArea() override;
    // Another plug-in hosting the site names its help pages in its own section, and may title a
    // pane from its own texts (before the site's window is made).
    void SetHelpSection(unsigned section) { m_spec.helpSection = section; }
    void SetPaneTitle(unsigned id, const AcText& title);

    const AcSiteSpec& Spec() const { return m_spec; }
    CDockPane* Pane(unsigned id) const;
    IAcSitePane* SitePane(unsigned id) const;
    QWidget* PlaybackWindow() const { return m_playback; }

    // Camera messages of the map panes: a channel (bit 31: select it in the camera list), a
    // caption, the camera settings changed. 0.
    int OnCameraChannel(unsigned channel) override;
    int OnCameraCaption(const QString& caption) override;
    int OnCameraSettingsChanged() override;

protected:
    int OnCreate() override;

protected:
    // Whether the guard pane or another worker pane runs a worker; the wait for all of them.
    bool AnyWorkerRunning() const;
    void WaitWorkers();
    void Dock(const std::vector<AcDockStep>& steps);

private:
    void CreatePanes();
    void CreatePane(size_t index);
    void OpenLastMap();
    void ShowDefaultFloat();

    AcSiteSpec m_spec;
    std::vector<std::unique_ptr<CDockPane>> m_panes;
    QWidget* m_playback = nullptr;
    // The default layout's floating window until it is placed and shown.
    QPointer<CDockSiteFloat> m_defaultFloat;
    bool m_defaultFloatDue = false;
};

// The site of a site number: an access site class, or nullptr.
std::unique_ptr<CAcSite> CreateAcSite(int site);

// The profile's last floor map (-1 none).
int LastMapId();

#define ACCESS_SITE_CLASS(name)          \
    class name : public CAcSite {        \
    public:                              \
        name();                          \
    };

ACCESS_SITE_CLASS(CAcSiteWeekSchedule)
ACCESS_SITE_CLASS(CAcSiteHolidaySchedule)
ACCESS_SITE_CLASS(CAcSiteController)
ACCESS_SITE_CLASS(CAcSiteAlarm)
ACCESS_SITE_CLASS(CAcSiteGate)
ACCESS_SITE_CLASS(CAcSiteEmployees)
ACCESS_SITE_CLASS(CAcSiteCard)
ACCESS_SITE_CLASS(CAcSiteDepartment)
ACCESS_SITE_CLASS(CAcSiteEmployee)
ACCESS_SITE_CLASS(CAcSiteDownload)
ACCESS_SITE_CLASS(CAcSiteEventUpload)
ACCESS_SITE_CLASS(CAcSiteAlarmUpload)
ACCESS_SITE_CLASS(CAcSiteAPGroup)
ACCESS_SITE_CLASS(CAcSiteLift)
ACCESS_SITE_CLASS(CAcSiteMirovDevice)
ACCESS_SITE_CLASS(CAcSiteFace)
ACCESS_SITE_CLASS(CAcSiteFingerprintReader)
ACCESS_SITE_CLASS(CAcSiteFingerprint)
ACCESS_SITE_CLASS(CAcSiteEmail)
ACCESS_SITE_CLASS(CAcSiteMapEdit)
ACCESS_SITE_CLASS(CAcSiteMoniter)
ACCESS_SITE_CLASS(CAcSiteCCTV)
ACCESS_SITE_CLASS(CAcSiteListMonitor)
ACCESS_SITE_CLASS(CAcSiteQueryCtrl)
ACCESS_SITE_CLASS(CAcSiteQueryDoor)
ACCESS_SITE_CLASS(CAcSiteQueryEmployee)
ACCESS_SITE_CLASS(CAcSiteQueryCard)
ACCESS_SITE_CLASS(CAcSiteQueryEvent)
ACCESS_SITE_CLASS(CAcSiteQueryAlarm)
ACCESS_SITE_CLASS(CAcSiteQueryRTEvent)
ACCESS_SITE_CLASS(CAcSiteQueryRTAlarm)
ACCESS_SITE_CLASS(CAcSiteQueryLog)
ACCESS_SITE_CLASS(CAcSiteQueryEmpPassDoor)
ACCESS_SITE_CLASS(CAcSiteQueryDooePassEmp)

#undef ACCESS_SITE_CLASS
