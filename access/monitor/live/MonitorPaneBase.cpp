/*
 * Connects the commands, tool bar and site of a monitor pane to its engine. A start links the
 * site's panes, registers the map's elements with the engine and hands over the targets derived
 * from them; a stop goes through the engine's question, which holds the monitor thread until the
 * operator has answered. The engine's element indexes hold plain pointers into the loaded map, so
 * a map is opened just while nothing runs, and the indexes are cleared after each load.
 */
#include "access/monitor/live/MonitorPaneBase.h"

#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/live/VideoMonitorPane.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/SiteOpener.h"
#include "access/monitor/video/VideoWindows.h"
#include "access/shell/AcSites.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/skin/SkinLayout.h"

namespace {

constexpr unsigned kPaneBaseTexts = 0xD000001A;
constexpr unsigned kStopBoxStyle = MB_OKCANCEL | MB_ICONWARNING;

} // namespace

// The pane passes itself to the engine as owner of the camera pop-ups and the confirmation dialog.
// The handlers read members such as the camera and the target door when a command runs, not when
// it is registered here.
CAcMonitorPaneBase::CAcMonitorPaneBase(MonitorVariant variant) : m_engine(variant, this)
{
    m_engine.SetReport([this](const QString& text, uint32_t colour) { ReportLine(text, colour); });
    // One command both starts and stops. AskStop takes the question and the handling of its answer
    // as two functions, so that StopMonitoring has acted before the held thread goes on.
    AddCommand(kCmdMonitor, [this] {
        if (m_engine.Running())
            m_engine.AskStop([] { return ExMessageBox(LangText(1, 2, 51), kStopBoxStyle) == IDOK; },
                             [this](bool confirmed) { StopMonitoring(confirmed); });
        else
            StartMonitoring();
    });
    AddUpdate(kCmdMonitor, [this](CCmdUI& ui) {
        // After Stop the runner exists until its thread has ended. For that time the button is
        // disabled but still checked, which keeps a second start or question from being issued.
        ui.Enable(!m_engine.Stopping());
        ui.SetCheck(m_engine.Running() ? 1 : 0);
    });
    AddCommand(kCmdOpenMap, [this] { OpenMap(-1); });
    AddUpdate(kCmdOpenMap, [this](CCmdUI& ui) { ui.Enable(!m_engine.Running()); });
    // The dialog edits the engine's own options in place, so after OK they are already in force
    // and just need saving.
    AddCommand(kCmdOptions, [this] {
        CAcDlgMonitorOption dialog(m_engine.Options(), this);
        if (dialog.exec() == IDOK)
            m_engine.SaveOptions();
    });
    // A reference into the engine's core, so a toggle changes the settings the core holds. The
    // handlers must not outlive the engine.
    MonitorSettings& settings = m_engine.Core().Settings();
    AddCommand(kCmdEventSound, [&settings] { settings.eventSound = !settings.eventSound; });
    AddUpdate(kCmdEventSound, [&settings](CCmdUI& ui) { ui.SetCheck(settings.eventSound ? 1 : 0); });
    AddCommand(kCmdAlarmSound, [&settings] { settings.alarmSound = !settings.alarmSound; });
    AddUpdate(kCmdAlarmSound, [&settings](CCmdUI& ui) { ui.SetCheck(settings.alarmSound ? 1 : 0); });
    // The engine has no lists until SetLists is called, hence the null checks here and below.
    AddCommand(kCmdClearEvents, [this] {
        if (m_engine.EventList())
            m_engine.EventList()->Clear();
    });
    AddCommand(kCmdClearAlarms, [this] {
        if (m_engine.AlarmList())
            m_engine.AlarmList()->Clear();
    });
    // Playback begins kPlaybackLeadSeconds before the pane clock's present time, to show what led
    // up to this moment.
    AddCommand(camera_view::kPlayback, [this] {
        camera_view::PlayBack(PlaybackWindow(), m_camera, m_clock().addSecs(-camera_view::kPlaybackLeadSeconds));
    });
    AddCommand(camera_view::kPlaybackByTime, [this] { camera_view::PlayBackByTime(PlaybackWindow(), m_camera, this); });
    // The door menus' commands, on the door under the mouse or every door.
    for (unsigned id : {DoorCommands::kOpen, DoorCommands::kKeepOpen, DoorCommands::kKeepClosed, DoorCommands::kEndKeep,
                        DoorCommands::kOpenAll, DoorCommands::kKeepAllOpen, DoorCommands::kKeepAllClosed,
                        DoorCommands::kEndAllKeep})
        AddCommand(id, [this, id] { m_doorCommands.Run(id, m_target); });
}

// Returns 0 without loading while monitoring runs. The menu state disables the command too, but
// other callers depend on this check.
int CAcMonitorPaneBase::OpenMap(int mapId)
{
    // The engine's maps point into the map's elements.
    if (m_engine.Running())
        return 0;
    const int result = LoadMapId(mapId);
    // Whatever the load returned, the indexes are emptied, as their pointers may refer to elements
    // of the previous map. StartMonitoring registers the new ones.
    ForgetElements();
    return result;
}

void CAcMonitorPaneBase::AddSiteCommand(unsigned command, int site, int right)
{
    AddSiteOpenCommand(*this, *this, command, site, right);
}

// Null when the pane is in no site, when the site is not a CAcSite, or when its playback window is
// of another class.
CVideoPlayback* CAcMonitorPaneBase::PlaybackWindow() const
{
    auto* site = dynamic_cast<CAcSite*>(HomeSite());
    return site ? qobject_cast<CVideoPlayback*>(site->PlaybackWindow()) : nullptr;
}

// Gives the picture position that AddBarButtons passes on for a command. The fixed x values are
// multiples of 23 apart: 681, 704, 727 and 750 are neighbours.
QPoint CAcMonitorPaneBase::CommandPicture(unsigned command)
{
    constexpr int kRow2 = skin::kPaneButtonRow2Y;
    // Commands the map editor has too show its pictures (row 0).
    switch (command) {
    case CAcDockVideo::kCmdMapMonitor: return {865, 0};
    case CAcDockMonitorPane::kCmdFit: return {681, 0};
    case CAcDockMonitorPane::kCmdZoomIn: return {704, 0};
    case CAcDockMonitorPane::kCmdZoomOut: return {727, 0};
    case CAcDockMonitorPane::kCmdZoomTool: return {750, 0};
    case CAcDockMonitorPane::kCmdLabels: return {842, 0};
    case kCmdOpenMap: return {888, 0};
    case CAcDockMonitorPane::kCmdCctv: return {1164, 0};
    case CAcDockVideo::kCmdPrevPage: return {405, 0};
    case CAcDockVideo::kCmdNextPage: return {428, 0};
    case kCmdEditMap: return {skin::kEditMapButtonX, kRow2};
    case kCmdMonitor: return {skin::kMonitorButtonX, kRow2};
    case kCmdOptions: return {skin::kMonitorOptionsButtonX, kRow2};
    case kCmdEventSound: return {skin::kEventSoundButtonX, kRow2};
    case kCmdAlarmSound: return {skin::kAlarmSoundButtonX, kRow2};
    case kCmdClearEvents: return {skin::kClearEventsButtonX, kRow2};
    case kCmdClearAlarms: return {skin::kClearAlarmsButtonX, kRow2};
    case CAcDockVideo::kCmdFullScreen: return {skin::kFullScreenButtonX, kRow2};
    case CAcDockVideo::kCmdRotate: return {skin::kRotateButtonX, kRow2};
    default: break;
    }
    // Split commands need consecutive ids: the third one takes the picture two button widths right
    // of the first. An unlisted command falls back to the first picture of row 0.
    if (command >= CAcDockVideo::kCmdFirstSplit && command <= CAcDockVideo::kCmdLastSplit)
        return {skin::kFirstSplitButtonX + int(command - CAcDockVideo::kCmdFirstSplit) * skin::kPaneButtonWidth, kRow2};
    return {skin::kPaneButtonFirstX, 0};
}

CExPaneToolBar* CAcMonitorPaneBase::BuildToolBar(std::initializer_list<BarButton> buttons)
{
    m_bar = new CExPaneToolBar(this);
    m_bar->SetToolTipSection(int(kPaneBaseTexts));
    m_bar->SetOwner(this);
    // The oversized rectangle is a placeholder; PlaceToolBar sets the geometry from the client
    // area.
    m_bar->Create(this, QRect(0, 0, 65535, 65535), 1);
    AddBarButtons(buttons);
    m_bar->show();
    return m_bar;
}

// Needs the bar made by BuildToolBar. Command 0 stands for a separator, so it cannot serve as a
// button's id.
void CAcMonitorPaneBase::AddBarButtons(std::initializer_list<BarButton> buttons)
{
    for (const BarButton& b : buttons) {
        if (b.command == 0) {
            m_bar->AddSeparator();
            continue;
        }
        const QPoint picture = CommandPicture(b.command);
        m_bar->AddButton(picture.x(), picture.y(), b.command, b.check ? 1 : 0);
    }
}

// Returns the area left for the pane's content, or the whole client area when there is no bar.
QRect CAcMonitorPaneBase::PlaceToolBar()
{
    QRect client = ClientRect();
    if (m_bar) {
        // The height depends on the width, so it is asked for again at each layout.
        const int height = m_bar->Relayout(client.width());
        m_bar->setGeometry(client.left(), client.top(), client.width(), height);
        // setTop leaves the bottom edge in place: with a client 300 high and a bar of 26, 274
        // remain.
        client.setTop(client.top() + height);
    }
    return client;
}

// Looks up the site's panes on the first call and keeps what it found, so that call must wait
// until the pane is in its site. The result can be null.
IAcSitePane* CAcMonitorPaneBase::LinkSite()
{
    if (!m_linked) {
        // Set before linking, so a call arriving during Link does not link again.
        m_linked = true;
        const MonitorSitePanes panes = MonitorSitePanes::Of(this);
        m_cameraView = panes.cameraView;
        panes.Link(m_engine);
    }
    return m_cameraView;
}

void CAcMonitorPaneBase::ReportLine(const QString& text, uint32_t colour)
{
    CDockSiteBase* site = HomeSite();
    ReportText(site ? site->ReportPane() : nullptr, text, ColorRef(colour));
}

// Returns false after an orange line when the map yields no targets, or a red one when the engine
// cannot start.
bool CAcMonitorPaneBase::StartMonitoring()
{
    LinkSite();
    CDockSiteBase* site = HomeSite();
    SendReportLine(site ? site->ReportPane() : nullptr, nullptr, kReportNormal);   // back to the top, no line
    const std::vector<CMapElement2*> elements = MonitoredElements();
    // Clears the pointers of an earlier start before registering, so that elements since removed
    // from the map drop out.
    ForgetElements();
    m_engine.StateElements().Register(elements);
    m_engine.CameraElements().Register(elements);
    // Targets are derived from the registered elements, so this must follow Register.
    std::vector<MonitorTarget> targets = m_engine.StateElements().Targets();
    if (targets.empty()) {
        ReportLine(LangText(1, kPaneBaseTexts, 10), kColourOrange);
        return false;
    }
    if (!m_engine.Start(std::move(targets))) {
        ReportLine(LangText(0, 0, 7), kColourRed);
        return false;
    }
    return true;
}

void CAcMonitorPaneBase::ForgetElements()
{
    m_engine.StateElements().Clear();
    m_engine.CameraElements().Clear();
}

// Called for either answer. Stop just asks the thread to end, so Running() can remain true after
// this returns.
void CAcMonitorPaneBase::StopMonitoring(bool confirmed)
{
    if (confirmed)
        m_engine.Stop();
}

// Stops without a question when the value is 1; other values do nothing.
void CAcMonitorPaneBase::SetStop(int value)
{
    if (value == 1)
        m_engine.Stop();
}

#include "moc_MonitorPaneBase.cpp"
