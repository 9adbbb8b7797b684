/*
 * Shows the live picture of one camera channel and offers playback and door commands for it.
 * ShowChannel stops the old channel, logs in to the new one and starts it on the surface, taking
 * the linked door from the map window. m_channel is -1 while nothing is shown, and it decides what
 * must be stopped and what the context menu offers. Playback goes to a separate window through the
 * camera_view functions, which do nothing without a window or a channel.
 */
#include "access/monitor/map/DockMapVideo.h"

#include "access/config/dialogs/DlgSelTime.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoWindows.h"
#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <memory>

namespace camera_view {

CMenuModel Menu(bool hasChannel, bool hasDoor)
{
    CMenuModel menu;
    if (hasDoor) {
        DoorCommands::AddDoorItems(menu);
        // The count is tested, here and below, so that the menu never starts with a separator when
        // the groups before it added nothing.
        if (menu.Count() > 0)
            menu.AddSeparator();
    }
    DoorCommands::AddAllDoorItems(menu);
    if (hasChannel) {
        if (menu.Count() > 0)
            menu.AddSeparator();
        AddPlaybackItems(menu);
    }
    return menu;
}

void AddPlaybackItems(CMenuModel& menu)
{
    menu.AddCommand(kPlayback, LangText(2, DoorCommands::kMenuTexts, kPlayback));
    menu.AddCommand(kPlaybackByTime, LangText(2, DoorCommands::kMenuTexts, kPlaybackByTime));
}

void PlayBack(CVideoPlayback* window, int channel, const QDateTime& start)
{
    // An invalid start time is refused here as well, which covers the result of the time dialog.
    if (!window || channel < 0 || !start.isValid())
        return;
    window->SetCaption(GetVideoManage()->GetChannelName(channel));
    window->Play(RecorderSnapshotName(start, 0, channel));
}

void PlayBackByTime(CVideoPlayback* window, int channel, QWidget* parent)
{
    // Tested before the dialog opens, so that the operator is not asked for a time that could not
    // be used.
    if (!window || channel < 0)
        return;
    CDlgSelTime dialog(parent);
    if (dialog.exec() == IDOK)
        PlayBack(window, channel, dialog.m_result);
}

} // namespace camera_view

namespace {

constexpr int kSurfaceId = 1;
constexpr unsigned kVideoHelpTopic = 254;
constexpr unsigned kViewTexts = 0xD000001Au;
constexpr unsigned kTextCamera = 1;

constexpr unsigned kDoorCommandsOfView[] = {DoorCommands::kKeepOpen,     DoorCommands::kKeepClosed,
                                           DoorCommands::kEndKeep,      DoorCommands::kOpen,
                                           DoorCommands::kKeepAllOpen,  DoorCommands::kKeepAllClosed,
                                           DoorCommands::kEndAllKeep,   DoorCommands::kOpenAll};

} // namespace

CAcDockMapVideo::CAcDockMapVideo()
    : m_surface(new CVideoSurfaceOrg(this, kSurfaceId)), m_clock([] { return QDateTime::currentDateTime(); }),
      m_doorCommands([this](const QString& line) {
          // The report pane is looked up for each line, so the pane may be without a home site
          // when it is built; the target is then null.
          ReportText(HomeSite() ? HomeSite()->ReportPane() : nullptr, line, kReportFailure);
      })
{
    // The one-door commands need a linked door: the runner refuses them without one.
    for (unsigned command : kDoorCommandsOfView)
        AddCommand(command, [this, command] { m_doorCommands.Run(command, m_door); });
    AddCommand(camera_view::kPlayback, [this] { PlayBack(); });
    AddCommand(camera_view::kPlaybackByTime, [this] { PlayBackByTime(); });
}

CAcDockMapVideo::~CAcDockMapVideo()
{
    // The adapter was given m_surface to draw on, so the live picture is stopped while the pane
    // still exists.
    if (m_channel != -1)
        GetVideoManage()->StopLive(m_channel);
}

void CAcDockMapVideo::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    m_surface->setGeometry(ClientRect());
}

int CAcDockMapVideo::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    return IsPanePress(e) && IsWithin(&target, m_surface) ? int(kVideoHelpTopic) : kNoHelpTopic;
}

// Only resets what the pane shows; stopping the live picture is left to the caller. The door name
// is cleared before SetCaption, which would otherwise append it.
void CAcDockMapVideo::DropChannel()
{
    m_channel = -1;
    m_surface->ClearFrame();
    m_surface->update();
    m_doorName.clear();
    SetCaption(QString());
}

void CAcDockMapVideo::ShowChannel(int channel)
{
    // Asking for the current channel again neither restarts the picture nor reads the door link
    // anew.
    if (channel == m_channel)
        return;
    // Cleared first, so a camera without a door does not keep the door of the camera before it.
    m_door = {};
    m_doorName.clear();
    if (m_map) {
        const auto& doors = m_map->CameraDoors();
        if (const auto it = doors.find(channel); it != doors.end() && it->second) {
            m_door = {it->second->CtrlId(), it->second->Ordinal()};
            m_doorName = it->second->Name();
        }
    }
    CVideoManage* video = GetVideoManage();
    if (m_channel != -1)
        video->StopLive(m_channel);
    if (!video->Login(channel)) {
        // Nothing was started for the new channel, so there is nothing to stop; the old one has
        // been stopped already.
        DropChannel();
        return;
    }
    m_channel = channel;
    if (video->StartLive(m_surface, channel)) {
        SetCaption(video->GetChannelName(channel));
        return;
    }
    DropChannel();
    // DropChannel has set m_channel to -1 by now, so the channel to stop comes from the parameter.
    video->StopLive(channel);
}

void CAcDockMapVideo::StopChannel()
{
    if (m_channel != -1)
        GetVideoManage()->StopLive(m_channel);
    m_door = {};
    DropChannel();
}

void CAcDockMapVideo::ResetVideo()
{
    CVideoManage* video = GetVideoManage();
    if (m_channel != -1)
        video->StopLive(m_channel);
    m_channel = -1;
    m_door = {};
    m_doorName.clear();
    // The name of channel 0 is shown before the login and stays even if that fails. The door name
    // has to be cleared before this call.
    SetCaption(video->GetChannelName(0));
    // Channel 0 is current once it is logged in to, even when its picture does not start.
    if (video->Login(0)) {
        m_channel = 0;
        video->StartLive(m_surface, 0);
    }
}

// Joins up to three parts: a channel Gate 1 with a door Lobby gives the camera text followed by "
// - Gate 1 | Lobby". An empty part is left out together with its separator.
void CAcDockMapVideo::SetCaption(const QString& name)
{
    QString caption = LangText(1, kViewTexts, kTextCamera);
    if (!name.isEmpty())
        caption += QStringLiteral(" - ") + name;
    if (!m_doorName.isEmpty())
        caption += QStringLiteral(" | ") + m_doorName;
    setWindowTitle(caption);
    update();
}

CMenuModel CAcDockMapVideo::ContextMenu() const
{
    // The door belongs to the channel shown.
    CMenuModel menu = camera_view::Menu(m_channel != -1, m_channel != -1 && m_door.IsSet());
    HarbixChangeMenu(&menu, DoorCommands::kMenuTexts, 0, 0);
    return menu;
}

void CAcDockMapVideo::contextMenuEvent(QContextMenuEvent* e)
{
    if (m_noMenu)
        return;
    CMenuModel model = ContextMenu();
    if (model.Count() == 0)
        return;
    std::unique_ptr<QMenu> menu(BuildQMenu(model, QString(), this));
    AttachPopupMenu(menu.get());
    menu->exec(e->globalPos());
}

void CAcDockMapVideo::PlayBackFrom(const QDateTime& start)
{
    camera_view::PlayBack(m_playback, m_channel, start);
}

void CAcDockMapVideo::PlayBack()
{
    // The start lies kPlaybackLeadSeconds before the present; with a lead of 30, a call at
    // 12:00:00 would play from 11:59:30. The present comes from m_clock, which the constructor
    // sets to the system time.
    PlayBackFrom(m_clock().addSecs(-camera_view::kPlaybackLeadSeconds));
}

void CAcDockMapVideo::PlayBackByTime()
{
    camera_view::PlayBackByTime(m_playback, m_channel, this);
}

#include "moc_DockMapVideo.cpp"
