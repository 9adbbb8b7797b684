/*
 * Holds access sites as data records and runs them all through one class that interprets its
 * record. The records come from three builders (configuration, monitoring, query), are assembled
 * once on first use, and are then found by site number or class name. A site makes its pane
 * objects from the record, then creates their windows, introduces the panes to each other, applies
 * a saved or default layout and starts the first load, in that order. Leaving a site runs the
 * other way: the state of its workers passes through a guard rule, which allows, refuses, waits or
 * turns to the page. Pane ids link the parts of a record, have meaning only inside that record,
 * and are 0 where a role is unfilled.
 */
#include "access/shell/AcSites.h"

#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/MapStore.h"
#include "access/monitor/video/VideoWindows.h"
#include "access/query/panes/RealTimeResult.h"
#include "access/shell/AcSitePane.h"
#include "access/shell/AcVideo.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/dock/DockArea.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr unsigned kBusyBoxStyle = MB_ICONWARNING;                   // 48
constexpr unsigned kSaveBoxStyle = MB_SAVECHANGES | MB_ICONWARNING;  // 55
constexpr unsigned kNotSavedBoxStyle = MB_OKCANCEL | MB_ICONERROR;   // 17

// The site's constructor compares a pane's class name with these three and builds such panes
// directly; other names go to MakeAcPane.
const QString kHelpPane = QStringLiteral("CDockWebPane");
const QString kReportPane = QStringLiteral("CDockReportPane");
const QString kResultList = QStringLiteral("CDockQueryResult");

constexpr AcText kHelpTitle{1, 5, 0, false};
constexpr AcText kReportTitle{1, 3, 0, false};
constexpr AcText kNoTitle{1, 0, 0, true};

constexpr AcText T(unsigned mainId, unsigned stringId = 0)
{
    return AcText{1, mainId, stringId, false};
}

// ---- configuration and personnel sites ----

// Pane ids of these sites.
constexpr unsigned kList = 1;
// Present only in sites with two working panes. A site with one working pane keeps it under kList,
// so guard and first load find it there in both cases.
constexpr unsigned kPage = 2;
constexpr unsigned kReport = 3;
constexpr unsigned kHelp = 4;

} // namespace

// Layouts shared by several sites.
std::vector<AcDockStep> LayoutL1()
{
    // Order matters, because a step docks into the area of a pane placed by an earlier step: the
    // page has to come first here. The report's step sets the parent flag, so it is docked into
    // the area enclosing the page and not into the page's own.
    return {{kPage, 0, false, 0.25, 1, 0, 0},
            {kHelp, kPage, false, 0.3, 1, 0, 0},
            {kList, kPage, false, 0.35, 1, 1, 0},
            {kReport, kPage, true, 0.25, 0, 0, 1}};
}

namespace {

// Differs from LayoutL1 in where the report goes: into the help's area, so the help must be docked
// before it. The two ratios are the list's and the report's shares.
std::vector<AcDockStep> LayoutL2(double listRatio, double reportRatio)
{
    return {{kPage, 0, false, 0.25, 1, 0, 0},
            {kHelp, kPage, false, 0.3, 0, 0, 0},
            {kList, kPage, false, listRatio, 1, 1, 0},
            {kReport, kHelp, false, reportRatio, 1, 1, 1}};
}

// For sites without a page. Dock uses the pane of each step without testing it, so a layout may
// name only ids that the site's record lists.
std::vector<AcDockStep> LayoutL3()
{
    return {{kList, 0, false, 0.25, 1, 0, 0}, {kHelp, kList, false, 0.4, 1, 0, 0}, {kReport, kHelp, false, 0.45, 0, 0, 1}};
}

// Joins the parts common to configuration and personnel sites to one or two working panes. The
// order of the panes is also the order in which their windows are created, and the reverse of the
// order in which they are destroyed.
AcSiteSpec ConfigSite(int site, const char* cls, int help, std::vector<AcPaneSpec> work, std::vector<AcDockStep> dock,
                      SwitchGuard guard)
{
    AcSiteSpec s;
    s.site = site;
    s.className = QLatin1String(cls);
    s.panes = {{kHelp, kHelpPane, kHelpTitle}, {kReport, kReportPane, kReportTitle}};
    // Two working panes mean a page and its list, one means a lone pane under kList. The page id
    // and the disabling order below both follow from this.
    const bool withPage = work.size() == 2;
    for (AcPaneSpec& pane : work)
        s.panes.push_back(std::move(pane));
    s.dock = std::move(dock);
    s.guard = guard;
    // The list's worker is the one that OnSwitching checks, stops and waits for.
    s.guardPane = kList;
    s.pagePane = withPage ? kPage : 0;
    s.disableOrder = withPage ? std::vector<unsigned>{kPage, kList} : std::vector<unsigned>{kList};
    s.firstLoadPane = kList;
    s.reportPane = kReport;
    s.helpPane = kHelp;
    s.helpTopic = help;
    return s;
}

} // namespace

// The page is passed ahead of the list on purpose: CreatePane introduces the two when it handles
// the page, which must happen before the list's window is built.
AcSiteSpec ListPageSite(int site, const char* cls, int help, const char* page, AcText pageTitle, const char* list,
                        AcText listTitle, std::vector<AcDockStep> dock, SwitchGuard guard)
{
    return ConfigSite(site, cls, help,
                      {{kPage, QLatin1String(page), pageTitle}, {kList, QLatin1String(list), listTitle}}, std::move(dock),
                      guard);
}

// With no page to ask for consent, only a running worker can hold the operator here, hence the
// WorkerOnly guard.
AcSiteSpec WorkSite(int site, const char* cls, int help, const char* work, AcText title, std::vector<AcDockStep> dock)
{
    return ConfigSite(site, cls, help, {{kList, QLatin1String(work), title}}, std::move(dock), SwitchGuard::WorkerOnly);
}

namespace {

std::vector<AcSiteSpec> ConfigSites()
{
    using G = SwitchGuard;
    // Lookups return the first match, so site numbers and class names must be unique across all
    // three builders. A new row also needs its class in ACCESS_SITES, or CreateAcSite returns
    // nullptr for its number.
    std::vector<AcSiteSpec> sites = {
        ListPageSite(5, "CAcSiteWeekSchedule", 60, "CAcDockWeekProp", T(0xD0000006), "CAcDockWeekPane", T(0xD0000005),
                     {{kPage, 0, false, 0.25, 1, 0, 0},
                      {kList, kPage, false, 0.35, 1, 1, 0},
                      {kHelp, kPage, false, 0.5, 0, 0, 0},
                      {kReport, kList, false, 0.5, 0, 0, 1}}),
        ListPageSite(6, "CAcSiteHolidaySchedule", 70, "CAcDockHolidayProp", T(0xD0000008), "CAcDockHolidayPane",
                     T(0xD0000007),
                     {{kPage, 0, false, 0.25, 1, 0, 0},
                      {kHelp, kPage, false, 0.42, 1, 0, 0},
                      {kList, kPage, false, 0.4, 1, 1, 0},
                      {kReport, kHelp, false, 0.4, 0, 0, 1}}),
        ListPageSite(8, "CAcSiteController", 1080, "CAcDockCtrlProp", T(0xD0000003), "CAcDockCtrlPane", T(0xD0000002),
                     LayoutL1()),
        ListPageSite(9, "CAcSiteAlarm", 100, "CAcDockAlarmProp", T(0xD0000003), "CAcDockAlarmPane", T(0xD0000002),
                     LayoutL2(0.2, 0.35)),
        ListPageSite(10, "CAcSiteGate", 120, "CAcDockGateProp", T(0xD000000C), "CAcDockGatePane", T(0xD000000B),
                     LayoutL1()),
        ListPageSite(12, "CAcSiteEmployees", 140, "CAcDockEmployeesProp", T(0xD000000E), "CAcDockEmployeesPane",
                     T(0xD000000D), LayoutL2(0.25, 0.45)),
        WorkSite(13, "CAcSiteCard", 1160, "CAcDockCardPane", T(0xD0000011), LayoutL3()),
        ListPageSite(14, "CAcSiteDepartment", 1180, "CAcDockDepartmentProp", T(0xD0000010), "CAcDockDepartmentPane",
                     T(0xD000000F), LayoutL1()),
        ListPageSite(15, "CAcSiteEmployee", 1190, "CAcDockEmployeeProp", T(0xD0000015), "CAcDockEmployeePane",
                     T(0xD0000014), LayoutL1()),
        WorkSite(17, "CAcSiteDownload", 220, "CAcDockDownloadPane", T(0xD0000002),
                 {{kHelp, 0, false, 0.25, 1, 1, 0}, {kList, kHelp, false, 0.75, 1, 1, 0}, {kReport, kList, false, 0.65, 1, 0, 1}}),
        ListPageSite(18, "CAcSiteEventUpload", 1230, "CAcDockEventUploadProp", T(0xD0000018), "CAcDockEventUploadPane",
                     T(0xD0000002), LayoutL2(0.2, 0.45), G::WorkerOnly),
        ListPageSite(19, "CAcSiteAlarmUpload", 240, "CAcDockAlarmUploadProp", T(0xD0000019), "CAcDockAlarmUploadPane",
                     T(0xD0000002), LayoutL2(0.25, 0.45), G::WorkerOnly),
        ListPageSite(20, "CAcSiteAPGroup", 150, "CAcDockAPGroupProp", T(0xD0000031), "CAcDockAPGroupPane", T(0xD0000030),
                     LayoutL2(0.25, 0.45)),
        ListPageSite(21, "CAcSiteLift", 280, "CAcDockLiftProp", T(0xD0000015), "CAcDockLiftPane", T(0xD0000014),
                     LayoutL1()),
        ListPageSite(22, "CAcSiteMirovDevice", 1288, "CAcDockMirovDevProp", T(0xD0000003), "CAcDockMirovDevPane",
                     T(0xD0000035), LayoutL1()),
        WorkSite(23, "CAcSiteFace", 1288, "CAcDockFacePane", T(0xD0000036, 10), LayoutL3()),
        ListPageSite(24, "CAcSiteFingerprintReader", 1288, "CAcDockFingerprintReaderProp", T(0xD0000003),
                     "CAcDockFingerprintReaderPane", T(0xD0000037), LayoutL1()),
        WorkSite(25, "CAcSiteFingerprint", 1288, "CAcDockFingerprintPane", T(0xD0000000, 26), LayoutL3()),
    };
    // The e-mail page is the site's working pane (id 1) and holds the worker itself.
    AcSiteSpec email = WorkSite(26, "CAcSiteEmail", 1288, "CAcDockEmailProp", T(0xD0000038),
                                {{kList, 0, false, 0.25, 1, 0, 1},
                                 {kHelp, kList, false, 0.3, 1, 0, 1},
                                 {kReport, kList, true, 0.25, 0, 0, 1}});
    // Replaces the WorkerOnly guard set by WorkSite, so that OnSwitching offers to save a changed
    // page before it looks at the worker.
    email.guard = G::EmailPage;
    // Page and guarded pane are the same here. CreatePane tests for that equality, so the pane is
    // not made its own peer.
    email.pagePane = kList;
    sites.push_back(std::move(email));
    return sites;
}

// ---- monitoring sites ----

std::vector<AcSiteSpec> MonitorSites()
{
    // These five panes keep the same ids in the three monitoring sites built below, which lets the
    // loop at the end set the report and help ids for all of them. The map editor numbers its
    // panes differently.
    const AcPaneSpec help{7, kHelpPane, kHelpTitle};
    const AcPaneSpec report{6, kReportPane, kReportTitle};
    const AcPaneSpec photo{4, QStringLiteral("CDockPhoto"), T(0xD000001A, 6)};
    const AcPaneSpec events{3, QStringLiteral("CAcDockEventList"), T(0xD000001A, 7)};
    const AcPaneSpec alarms{2, QStringLiteral("CAcDockAlarmList"), T(0xD000001A, 8)};

    AcSiteSpec mapEdit;
    mapEdit.site = 30;
    mapEdit.className = QStringLiteral("CAcSiteMapEdit");
    // Ids 1 to 4 are local to this site, and its help is 4, not 7. OnCameraChannel and
    // OnCameraSettingsChanged address the camera list as pane 2 of site 30 directly, so neither
    // number can change here alone.
    mapEdit.panes = {{4, kHelpPane, kHelpTitle},
                     {3, QStringLiteral("CAcDockMapVideo"), T(0xD000001A, 1)},
                     {2, QStringLiteral("CAcDockMapVList"), T(0xD000001A, 2)},
                     {1, QStringLiteral("CAcDockMapPane"), kNoTitle}};
    mapEdit.dock = {{1, 0, false, 0.75, 1, 0, 0},
                    {4, 1, false, 0.28, 1, 0, 0},
                    {2, 4, false, 0.75, 0, 1, 0},
                    {3, 2, false, 0.5805, 0, 1, 1}};
    // Leaving is decided by SaveModified of pane 1 alone; OnSwitching returns its answer before
    // any worker state is read.
    mapEdit.guard = SwitchGuard::MapSave;
    mapEdit.guardPane = 1;
    mapEdit.helpPane = 4;
    mapEdit.helpTopic = 250;
    mapEdit.video = true;
    mapEdit.mapPane = 1;
    mapEdit.cameraPane = 3;
    mapEdit.cameraViewNoMenu = true;
    mapEdit.selectFirstPane = 2;

    AcSiteSpec monitor;
    monitor.site = 31;
    monitor.className = QStringLiteral("CAcSiteMoniter");
    monitor.panes = {help, report, {5, QStringLiteral("CAcDockMapVideo"), T(0xD000001A, 1)}, photo, events, alarms,
                     {1, QStringLiteral("CAcDockMonitorPane"), kNoTitle}};
    // Panes 2 and 7 have no step: pane 2 joins the group of pane 3, and pane 7 floats. Both are
    // placed by Dock after these steps have run.
    monitor.dock = {{1, 0, false, 0.75, 1, 0, 0},
                    {6, 1, false, 0.28, 1, 0, 0},
                    {4, 6, false, 0.75, 0, 1, 0},
                    {5, 4, false, 0.5, 0, 1, 0},
                    {3, 1, false, 0.28, 0, 0, 1}};
    // Pane 2 is put into the area of pane 3, so pane 3 must already be docked by a step. Pane 3 is
    // then made the active one of the group.
    monitor.groupPane = 2;
    monitor.groupInto = 3;
    monitor.floatPane = 7;
    monitor.floatSize = QSize(400, 180);
    monitor.floatOver = 4; // the photo pane: the report must show what monitoring says
    monitor.mapPane = 1;
    monitor.cameraPane = 5;
    monitor.showsChannelZero = true;

    AcSiteSpec cctv;
    cctv.site = 32;
    cctv.className = QStringLiteral("CAcSiteCCTV");
    // No camera pane is named for this site, so channel and caption calls end without effect and
    // the playback window is not handed to a view.
    cctv.panes = {help, report, photo, events, alarms, {1, QStringLiteral("CAcDockVideo"), kNoTitle}};
    cctv.dock = {{1, 0, false, 0.75, 1, 0, 0},
                 {7, 1, false, 0.28, 1, 0, 0},
                 {6, 7, false, 0.75, 0, 1, 0},
                 {4, 6, false, 0.5, 0, 1, 0},
                 {3, 1, false, 0.28, 0, 0, 1}};
    cctv.groupPane = 2;
    cctv.groupInto = 3;
    cctv.mapPane = 1;

    AcSiteSpec list;
    list.site = 33;
    list.className = QStringLiteral("CAcSiteListMonitor");
    list.panes = {help,   report, photo, events, alarms, {1, QStringLiteral("CAcDockCtrlIcon"), T(0xD000001B, 57)},
                  {5, QStringLiteral("CAcDockListMonitorPane"), T(0xD0000002)}};
    // The controllers' tree keeps a fifth of the width beside the lists and widens to its longest
    // name once loaded; the photo, report and help column takes a quarter of the site.
    list.dock = {{5, 0, false, 0.25, 1, 0, 0},
                 {3, 5, false, 0.8, 1, 0, 0},
                 {4, 0, false, 0.25, 1, 0, 0},
                 {6, 4, false, 0.5, 0, 0, 0},
                 {7, 6, false, 0.5, 0, 0, 0},
                 {1, 3, false, 0.5, 0, 1, 0},
                 {2, 3, false, 0.45, 1, 0, 1}};
    // Holds back the window of pane 5 until the playback window exists, wherever the pane stands
    // in the list above.
    list.paneAfterPlayback = 5;
    // Set before the common loop below, which falls back to pane 1 only where no guard pane has
    // been chosen.
    list.guardPane = 5;
    list.firstLoadPane = 5;
    list.mapPane = 5;

    // Pointers are used so that the loop changes the records themselves; a list of the records
    // would hold copies.
    for (AcSiteSpec* s : {&monitor, &cctv, &list}) {
        s->guard = SwitchGuard::RunningRefuses;
        if (!s->guardPane)
            s->guardPane = 1;
        s->reportPane = 6;
        s->helpPane = 7;
        s->helpTopic = 260;
        s->video = true;
        s->playback = true;
    }
    return {mapEdit, monitor, cctv, list};
}

// ---- query sites ----

std::vector<AcSiteSpec> QuerySites()
{
    struct Row {
        int site;
        const char* cls;
        const char* form;
        int help;
        double formRatio;
        bool live;
        int snapshotColumn = 0;
    };
    // The form's share of the site: a fifth holds short values; a quarter shows dates and long
    // no-filter options ("Any number", "All departments") whole in a maximised window on a
    // 1280 x 800 screen.
    constexpr double kNarrow = 0.2;
    constexpr double kWide = 0.25;
    const Row rows[] = {
        {41, "CAcSiteQueryCtrl", "CAcDockQueryCtrl", 1272, kWide, false},
        {42, "CAcSiteQueryDoor", "CAcDockQueryDoor", 273, kNarrow, false},
        {43, "CAcSiteQueryEmployee", "CAcDockQueryEmployee", 1274, kWide, false},
        {44, "CAcSiteQueryCard", "CAcDockQueryCard", 1275, kNarrow, false},
        {45, "CAcSiteQueryEvent", "CAcDockQueryEvent", 1276, kWide, false},
        {46, "CAcSiteQueryAlarm", "CAcDockQueryAlarm", 277, kWide, false},
        {47, "CAcSiteQueryRTEvent", "CAcDockQueryRTEvent", 278, kWide, true, 9},
        {48, "CAcSiteQueryRTAlarm", "CAcDockQueryRTAlarm", 279, kWide, true, 5},
        {49, "CAcSiteQueryLog", "CAcDockQueryLog", 1280, kWide, false},
        {50, "CAcSiteQueryEmpPassDoor", "CAcDockQueryEmpPassDoor", 1274, kNarrow, false},
        {51, "CAcSiteQueryDooePassEmp", "CAcDockQueryDoorPassEmp", 1274, kNarrow, false},
    };
    constexpr unsigned kSnapshot = 4;
    std::vector<AcSiteSpec> sites;
    for (const Row& r : rows) {
        // The title's string id is the site number less 40: site 41 takes string 1 and site 51
        // takes string 11. A query site numbered 40 or below would break this.
        AcSiteSpec s = QueryFormSite(r.site, r.cls, r.form, T(0xD000001D, unsigned(r.site - 40)), r.help, r.formRatio);
        // Index 1 is the result pane in the list that QueryFormSite builds. Only its class
        // changes; its id stays, so the dock steps, the disabling order and the print list still
        // refer to it.
        if (r.live) {
            // The real-time sites list their rows in the real-time result pane.
            s.panes[1].className = QStringLiteral("CAcDockQueryRTResult");
            s.panes.push_back({kSnapshot, QStringLiteral("CAcDockSnapshot"), T(0xD000001A, 3)});
            // A floating pane needs no dock step, so the layout from QueryFormSite serves the
            // real-time sites unchanged.
            s.floatPane = kSnapshot;
            s.floatSize = QSize(342, 300);
            // At the result list's bottom right: the help keeps its bar and text, and the list
            // its first columns and rows.
            s.floatOver = s.printList;
            s.snapshotPane = kSnapshot;
            // Handed to the result pane together with the snapshot pane once both windows exist: 9
            // for the event site, 5 for the alarm site.
            s.snapshotColumn = r.snapshotColumn;
        }
        sites.push_back(std::move(s));
    }
    return sites;
}

// A text marked empty gives an empty title without asking the string table, as for the map and
// result panes.
QString TextOf(const AcText& text)
{
    if (text.empty)
        return {};
    QString s;
    UiGetString(text.type, text.mainId, text.stringId, s);
    return s;
}

} // namespace

// The result pane is docked first, the form into its area and the help into the form's. The result
// pane must stay second in the pane list, because QuerySites replaces the class at that index for
// real-time sites.
AcSiteSpec QueryFormSite(int site, const char* cls, const char* form, AcText formTitle, int help, double formRatio)
{
    constexpr unsigned kResult = 1;
    constexpr unsigned kForm = kQueryFormPane;
    constexpr unsigned kQueryHelp = 3;
    AcSiteSpec s;
    s.site = site;
    s.className = QLatin1String(cls);
    s.panes = {{kQueryHelp, kHelpPane, kHelpTitle}, {kResult, kResultList, kNoTitle}, {kForm, QLatin1String(form), formTitle}};
    s.dock = {{kResult, 0, false, 0.75, 1, 1, 0}, {kForm, kResult, false, formRatio, 1, 1, 0}, {kQueryHelp, kForm, false, 0.5, 0, 0, 1}};
    s.guard = SwitchGuard::RunningRefuses;
    // The query's worker is expected in the form, not in the result list that it fills.
    s.guardPane = kForm;
    s.disableOrder = {kForm, kResult};
    s.helpPane = kQueryHelp;
    s.printList = kResult;
    s.helpTopic = help;
    return s;
}

// Turns a guard and a snapshot of the worker state into a step, without touching any pane;
// OnSwitching carries the step out. Being free of side effects, it can be tested with plain
// values.
GuardStep WorkerGuard(SwitchGuard guard, const WorkState& state)
{
    // A later operation has to be stopped by the operator first, while a first load may be ended
    // for him. Running with stop 0 and no first load gives true; with stop 1, or during a first
    // load, it gives false.
    const bool operatorMustStop = !state.firstLoad && state.stop != 1;
    switch (guard) {
    case SwitchGuard::ListAndPage:
        if (!state.running)
            return GuardStep::AskPage;
        return operatorMustStop ? GuardStep::Refuse : GuardStep::StopAndWait;
    // Same as above while a worker runs; when idle there is no page to ask, so leaving is allowed
    // at once.
    case SwitchGuard::WorkerOnly:
    case SwitchGuard::EmailPage:
        if (!state.running)
            return GuardStep::Allow;
        return operatorMustStop ? GuardStep::Refuse : GuardStep::StopAndWait;
    // The first load gets no exception here: while it runs with stop 0 the switch is refused. Once
    // stop is 1, the worker is only waited for.
    case SwitchGuard::RunningRefuses:
        if (!state.running)
            return GuardStep::Allow;
        return state.stop == 1 ? GuardStep::WaitThenAllow : GuardStep::Refuse;
    // OnSwitching settles this guard itself before calling here, so the case matters only to other
    // callers.
    case SwitchGuard::MapSave:
        return GuardStep::AskPage;
    }
    return GuardStep::Allow;
}

// Built on the first call and never changed afterwards, so references and pointers into the table
// stay valid for the life of the program.
const std::vector<AcSiteSpec>& AcSiteSpecs()
{
    static const std::vector<AcSiteSpec> specs = [] {
        std::vector<AcSiteSpec> all = ConfigSites();
        // The parts are copied out of the initializer list because its elements are const; moving
        // from the loop's own copy is then possible.
        for (std::vector<AcSiteSpec> part : {MonitorSites(), QuerySites()})
            for (AcSiteSpec& s : part)
                all.push_back(std::move(s));
        return all;
    }();
    return specs;
}

// Returns nullptr for a number that no record has; CreateAcSite relies on this.
const AcSiteSpec* AcSiteSpecOf(int site)
{
    const auto& specs = AcSiteSpecs();
    const auto it = std::find_if(specs.begin(), specs.end(), [site](const AcSiteSpec& s) { return s.site == site; });
    return it == specs.end() ? nullptr : &*it;
}

int LastMapId()
{
    return ReadLastMapId();
}

// ---- the site ----

CAcSite::CAcSite(const AcSiteSpec& spec) : m_spec(spec)
{
    // Exactly one object is added per record entry, so m_panes[i] always belongs to
    // m_spec.panes[i]. Pane and CreatePane depend on the two lists staying parallel. No window is
    // created yet.
    for (const AcPaneSpec& p : m_spec.panes) {
        if (p.className == kHelpPane)
            m_panes.push_back(std::make_unique<CDockWebPane>());
        else if (p.className == kReportPane)
            m_panes.push_back(std::make_unique<CDockReportPane>());
        else if (p.className == kResultList)
            m_panes.push_back(std::make_unique<CDockQueryResult>());
        else
            m_panes.push_back(MakeAcPane(p.className));
    }
}

CAcSite::~CAcSite()
{
    // Every worker ends before any pane goes: a worker may still be calling its pane, the page
    // of its list or the site. All are asked to stop first, so they wind down together.
    for (const auto& pane : m_panes)
        if (IAcSitePane* sitePane = SitePaneOf(pane.get()))
            sitePane->SetStop(1);
    // Waiting may deliver events, and these can start a worker after the first pass. The default
    // EndWorkers therefore sets the stop flag again before it waits.
    for (const auto& pane : m_panes)
        if (IAcSitePane* sitePane = SitePaneOf(pane.get()))
            sitePane->EndWorkers();
    // Panes go in reverse order of their construction.
    while (!m_panes.empty())
        m_panes.pop_back();
}

// Changes this site's own copy of the record, not the shared table. The title is read when the
// pane's window is created, so a later call does not alter a window already shown.
void CAcSite::SetPaneTitle(unsigned id, const AcText& title)
{
    for (AcPaneSpec& pane : m_spec.panes)
        if (pane.id == id)
            pane.title = title;
}

// Gives nullptr for an id that the record lacks, including the 0 of an unfilled role.
CDockPane* CAcSite::Pane(unsigned id) const
{
    for (size_t i = 0; i < m_spec.panes.size(); ++i)
        if (m_spec.panes[i].id == id)
            return m_panes[i].get();
    return nullptr;
}

// Because 0 yields nullptr, callers can pass an optional role of the record straight in and test
// only the result.
IAcSitePane* CAcSite::SitePane(unsigned id) const
{
    return id ? SitePaneOf(Pane(id)) : nullptr;
}

// Creates the windows in record order, except for one pane that may need the playback window and
// so comes last. The links between panes are made in between, when both ends exist.
void CAcSite::CreatePanes()
{
    const auto afterPlayback = [this](size_t i) {
        return m_spec.paneAfterPlayback != 0 && m_spec.panes[i].id == m_spec.paneAfterPlayback;
    };
    for (size_t i = 0; i < m_spec.panes.size(); ++i)
        if (!afterPlayback(i))
            CreatePane(i);
    // The cast fails for a plain result list and for a site without one, so only the real-time
    // sites make this link.
    if (auto* realTime = dynamic_cast<CAcDockQueryRTResult*>(Pane(m_spec.printList)))
        realTime->SetSnapshotPane(SitePane(m_spec.snapshotPane), m_spec.snapshotColumn);
    auto* view = dynamic_cast<CAcDockMapVideo*>(Pane(m_spec.cameraPane));
    if (view)
        view->SetNoMenu(m_spec.cameraViewNoMenu);
    // The window stays hidden until it is needed. It is given to the camera view only where the
    // site has one, which leaves out the CCTV and list monitoring sites.
    if (m_spec.playback) {
        auto* playback = new CVideoPlayback(this);
        m_playback = playback;
        m_playback->setProperty("controlId", kPlaybackWindowId);
        m_playback->hide();
        if (view)
            view->SetPlaybackWindow(playback);
    }
    for (size_t i = 0; i < m_spec.panes.size(); ++i)
        if (afterPlayback(i))
            CreatePane(i);
}

// The help and report panes are recognised by their type and created through their own Create. The
// remaining panes also get their result list beforehand and OnPaneCreated afterwards.
void CAcSite::CreatePane(size_t i)
{
    const AcPaneSpec& p = m_spec.panes[i];
    CDockPane* pane = m_panes[i].get();
    const QString title = TextOf(p.title);
    if (auto* web = dynamic_cast<CDockWebPane*>(pane)) {
        web->Create(this, title, p.id, 1);
    } else if (auto* report = dynamic_cast<CDockReportPane*>(pane)) {
        report->Create(this, title, p.id, 1);
    } else {
        IAcSitePane* sitePane = SitePaneOf(pane);
        // Done before Create, since a form may use its result pane while its window is built. The
        // id test keeps a result pane from being handed to itself.
        if (sitePane && m_spec.printList && p.id != m_spec.printList)
            sitePane->SetResultPane(dynamic_cast<CDockQueryResult*>(Pane(m_spec.printList)));
        pane->Create(this, title, p.id, 1);
        if (auto* result = dynamic_cast<CDockQueryResult*>(pane))
            result->OnCreate();
        if (sitePane)
            sitePane->OnPaneCreated();
    }
    // The list pane learns its page and the page its list pane before the list's window exists.
    if (p.id == m_spec.pagePane && m_spec.pagePane != m_spec.guardPane) {
        // Reached once, while the page is being created. The list has no window yet, but its
        // object exists since the constructor, so the lookup already works.
        IAcSitePane* page = SitePane(m_spec.pagePane);
        IAcSitePane* list = SitePane(m_spec.guardPane);
        if (page && list) {
            list->SetPeer(page);
            page->SetPeer(list);
        }
    }
}

int CAcSite::OnCreate()
{
    // Comes before the panes, so that those showing video find the manager initialised when their
    // windows are created.
    if (m_spec.video)
        GetVideoManage()->Init();
    CreatePanes();
    if (m_spec.reportPane)
        SetReportPane(dynamic_cast<CDockReportPane*>(Pane(m_spec.reportPane)));
    auto* help = dynamic_cast<CDockWebPane*>(Pane(m_spec.helpPane));
    SetHelpWebPane(help);
    if (m_spec.printList)
        SetPrintList(dynamic_cast<CDockQueryResult*>(Pane(m_spec.printList)));
    if (help)
        help->EnableToolBar(1);
    // The default layout is used only when no saved one can be loaded. First load, selection, help
    // and map all follow, so they work on panes that already have their place.
    if (!LoadLayout())
        DockAllPane();
    if (IAcSitePane* first = SitePane(m_spec.firstLoadPane))
        first->StartFirstLoad();
    if (IAcSitePane* list = SitePane(m_spec.selectFirstPane))
        list->SelectFirstItem();
    if (help) {
        QString folder;
        g_language.GetLanguageDirectory(g_language.GetCurrentLanguage(), folder);
        QString page;
        UiGetString(0, m_spec.helpSection, unsigned(m_spec.helpTopic), page);
        // A topic without a string leaves the help pane as it is, instead of navigating to the
        // bare language folder.
        if (!page.isEmpty())
            help->Navigate(folder + page, 4);
    }
    OpenLastMap();
    if (m_spec.showsChannelZero)
        if (IAcSitePane* camera = SitePane(m_spec.cameraPane))
            camera->ShowChannel(0);
    return 1;
}

// The value -1 means that no map is remembered. Any other number, 0 included, is passed to the map
// pane.
void CAcSite::OpenLastMap()
{
    if (!m_spec.mapPane)
        return;
    const int map = LastMapId();
    if (map != -1)
        if (IAcSitePane* pane = SitePane(m_spec.mapPane))
            pane->LoadMap(map);
}

void CAcSite::DockAllPane()
{
    DockByDefault(m_spec.dock);
}

// FitToContent is called only on this path. A layout loaded by OnCreate keeps the widths it was
// saved with.
void CAcSite::DockByDefault(const std::vector<AcDockStep>& steps)
{
    Dock(steps);
    for (const AcPaneSpec& p : m_spec.panes)
        if (IAcSitePane* pane = SitePane(p.id))
            pane->FitToContent();
}

void CAcSite::Dock(const std::vector<AcDockStep>& steps)
{
    for (const AcDockStep& step : steps) {
        CDockPane* pane = Pane(step.pane);
        CDockArea* area = nullptr;
        // A null area means docking at the site itself. That is the case for steps with into 0,
        // and also when the target pane has no area or its area has no parent.
        if (step.into) {
            area = Pane(step.into)->Area();
            if (step.intoParent && area)
                area = area->parent;
        }
        pane->DockToSite(this, area, step.ratio, step.orientation, step.before, step.relayout);
    }
    if (m_spec.groupPane) {
        CDockPane* group = Pane(m_spec.groupInto);
        group->DockPane(Pane(m_spec.groupPane), 1, 0);
        group->ActivePane();
    }
    // Runs after the docked panes are in place, because the float is positioned over one of them.
    // If no float site can be created, the pane is left undocked.
    if (m_spec.floatPane) {
        if (CDockSiteFloat* floating = CreateFloatSite()) {
            Pane(m_spec.floatPane)->DockToSite(floating, nullptr, 1, 1, 1, 1);
            m_defaultFloat = floating;
            // Placed once the frame has laid the site out at its size.
            m_defaultFloatDue = false;
            // A zero timer fires when control is back in the event loop. Passing the site as
            // context cancels the call if the site is destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_defaultFloatDue = true;
                ShowDefaultFloat();
            });
        }
    }
}

// Called from the timer and from every relayout, and acts once. It needs a waiting float and a
// timer that has fired, so relayouts during docking do not place the float against unfinished
// areas.
void CAcSite::ShowDefaultFloat()
{
    if (!m_defaultFloat || !m_defaultFloatDue)
        return;
    CDockPane* over = Pane(m_spec.floatOver);
    const DockRect place = over && over->Area() && isVisible() ? AreaScreenRect(over->Area()) : DockRect{};
    // The float stays remembered here, so a site that is still hidden or not laid out gets another
    // try at its next relayout.
    if (place.IsEmpty())
        return;  // shown when the site is laid out
    const DockRect r = PlaceFloatOver(place, m_spec.floatSize.width(), m_spec.floatSize.height());
    m_defaultFloat->PlaceOnScreen(ToQRect(r));
    m_defaultFloat->show();
    // Forgetting the float ends the waiting; later relayouts leave it where the operator has moved
    // it.
    m_defaultFloat = nullptr;
    m_defaultFloatDue = false;
}

// The base class goes first, so that the float is placed by the new area rectangles and not the
// old ones.
void CAcSite::RelayoutArea()
{
    CDockSiteBase::RelayoutArea();
    ShowDefaultFloat();
}

// Panes are detached before the steps run, since the steps assume an empty site. A record without
// its own reset steps returns to its default layout.
void CAcSite::ResetLayout()
{
    DetachAllPane();
    DockByDefault(m_spec.resetDock.empty() ? m_spec.dock : m_spec.resetDock);
}

bool CAcSite::AnyWorkerRunning() const
{
    if (IAcSitePane* guard = SitePane(m_spec.guardPane); guard && guard->WorkerRunning())
        return true;
    for (unsigned id : m_spec.moreWorkers)
        if (IAcSitePane* pane = SitePane(id); pane && pane->WorkerRunning())
            return true;
    return false;
}

// Covers the same panes as AnyWorkerRunning, so no worker counted there is still running when this
// returns.
void CAcSite::WaitWorkers()
{
    if (IAcSitePane* guard = SitePane(m_spec.guardPane))
        guard->WaitWorker();
    for (unsigned id : m_spec.moreWorkers)
        if (IAcSitePane* pane = SitePane(id))
            pane->WaitWorker();
}

void CAcSite::DisableForOp(int disable)
{
    for (unsigned id : m_spec.disableOrder)
        if (CDockPane* pane = Pane(id))
            pane->DisableForOp(disable);
}

// Returns 1 when the site may be left and 0 when the operator has to stay. Questions and waits
// happen inside the call, so a pane's state can change between two reads of it.
int CAcSite::OnSwitching()
{
    IAcSitePane* worker = SitePane(m_spec.guardPane);
    IAcSitePane* page = SitePane(m_spec.pagePane);
    if (m_spec.guard == SwitchGuard::MapSave)
        return worker ? worker->SaveModified() : 1;
    if (m_spec.guard == SwitchGuard::EmailPage && page && page->IsModified()) {
        const int answer = ExMessageBox(LangText(1, 2, 20), kSaveBoxStyle);
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDYES) {
            page->Save();
            // The save may run in a worker, so whether the page is still modified is known only
            // after the wait. If it is, Cancel keeps the operator here and OK leaves with the
            // changes unsaved.
            page->WaitWorker();
            if (page->IsModified() && ExMessageBox(LangText(1, 2, 21), kNotSavedBoxStyle) == IDCANCEL)
                return 0;
        }
        // Reached after No, after a save, and after OK to an unsaved page. Clearing the mark keeps
        // the same question from coming up again.
        page->ClearModify();
    }
    if (!worker)
        return 1;
    // Taken before anything is stopped. The first-load value is needed again after the wait, when
    // the pane itself may already report that the load has ended.
    const WorkState state{AnyWorkerRunning(), worker->StopValue(), worker->FirstLoadPending() != 0};
    switch (WorkerGuard(m_spec.guard, state)) {
    case GuardStep::Allow:
        return 1;
    case GuardStep::Refuse:
        ExMessageBox(LangText(1, 2, 52), kBusyBoxStyle);
        return 0;
    case GuardStep::WaitThenAllow:
        WaitWorkers();
        return 1;
    case GuardStep::StopAndWait:
        // A first load is stopped silently and the page is not asked; a stopped later
        // operation is waited for and then the page decides.
        worker->SetStop(1);
        WaitWorkers();
        // Both values count: a load pending before the stop, or one still pending after the wait,
        // skips the page. A later operation under ListAndPage, stopped with stop 1, goes on to
        // AskLeave.
        if (m_spec.guard != SwitchGuard::ListAndPage || state.firstLoad || worker->FirstLoadPending())
            return 1;
        break;
    case GuardStep::AskPage:
        break;
    }
    if (!page)
        return 1;
    // An open edit is ended first, so that AskLeave judges the page with the edited value settled.
    if (m_spec.pageEndsEditFirst)
        page->CancelMode();
    // The two conventions are opposite: AskLeave answers 0 for consent, and this method answers 1.
    return page->AskLeave() == 0 ? 1 : 0;
}

int CAcSite::OnCameraChannel(unsigned channel)
{
    IAcSitePane* camera = SitePane(m_spec.cameraPane);
    if (!camera)
        return 0;
    // Only the map editor has a camera list to select in.
    if ((channel & kCameraSelectBit) && m_spec.site == 30) {
        // The select bit is only a marker, so it is masked off and the list receives the plain
        // channel number. The view itself is not called on this path.
        if (IAcSitePane* list = SitePane(2))
            list->SelectChannel(int(channel & ~kCameraSelectBit));
        return 0;
    }
    camera->ShowChannel(int(channel));
    return 0;
}

int CAcSite::OnCameraCaption(const QString& caption)
{
    if (IAcSitePane* camera = SitePane(m_spec.cameraPane))
        camera->SetCaption(caption);
    return 0;
}

// Acts only in the map editor. The list goes back to channel 0 before the view is reset, and the
// map is read again last.
int CAcSite::OnCameraSettingsChanged()
{
    IAcSitePane* camera = SitePane(m_spec.cameraPane);
    if (!camera || m_spec.site != 30)
        return 0;
    if (IAcSitePane* list = SitePane(2))
        list->SelectChannel(0);
    camera->ResetVideo();
    if (IAcSitePane* map = SitePane(m_spec.mapPane))
        map->ReloadMap();
    return 0;
}

// ---- named classes and the factory ----

namespace {

// The name must be in the table, as the search result is used without a test. The constructors
// generated below pass their own class names.
const AcSiteSpec& SpecOfClass(const char* className)
{
    const auto& specs = AcSiteSpecs();
    return *std::find_if(specs.begin(), specs.end(),
                         [className](const AcSiteSpec& s) { return s.className == QLatin1String(className); });
}

} // namespace

// One list feeds both the constructors and the factory. Each name is turned into a string and
// compared with className in the records, so the spelling has to agree letter for letter, as in
// CAcSiteMoniter and CAcSiteQueryDooePassEmp.
#define ACCESS_SITES(X)                                                                                                \
    X(CAcSiteWeekSchedule) X(CAcSiteHolidaySchedule) X(CAcSiteController) X(CAcSiteAlarm) X(CAcSiteGate)               \
    X(CAcSiteEmployees) X(CAcSiteCard) X(CAcSiteDepartment) X(CAcSiteEmployee) X(CAcSiteDownload)                     \
    X(CAcSiteEventUpload) X(CAcSiteAlarmUpload) X(CAcSiteAPGroup) X(CAcSiteLift) X(CAcSiteMirovDevice) X(CAcSiteFace) \
    X(CAcSiteFingerprintReader) X(CAcSiteFingerprint) X(CAcSiteEmail) X(CAcSiteMapEdit) X(CAcSiteMoniter)            \
    X(CAcSiteCCTV) X(CAcSiteListMonitor) X(CAcSiteQueryCtrl) X(CAcSiteQueryDoor) X(CAcSiteQueryEmployee)              \
    X(CAcSiteQueryCard) X(CAcSiteQueryEvent) X(CAcSiteQueryAlarm) X(CAcSiteQueryRTEvent) X(CAcSiteQueryRTAlarm)       \
    X(CAcSiteQueryLog) X(CAcSiteQueryEmpPassDoor) X(CAcSiteQueryDooePassEmp)

#define ACCESS_SITE_CTOR(name) \
    name::name() : CAcSite(SpecOfClass(#name)) {}
ACCESS_SITES(ACCESS_SITE_CTOR)
#undef ACCESS_SITE_CTOR

std::unique_ptr<CAcSite> CreateAcSite(int site)
{
    // The number leads to a record and its class name to a constructor: 31 gives "CAcSiteMoniter"
    // and so a CAcSiteMoniter object, which finds the same record again by name. Unknown numbers
    // give nullptr.
    const AcSiteSpec* spec = AcSiteSpecOf(site);
    if (!spec)
        return nullptr;
// Expands to one test per listed class, tried in turn, because a type cannot be chosen from a
// string at run time.
#define ACCESS_SITE_MAKE(name)                       \
    if (spec->className == QLatin1String(#name)) \
        return std::make_unique<name>();
    ACCESS_SITES(ACCESS_SITE_MAKE)
#undef ACCESS_SITE_MAKE
    return nullptr;
}
