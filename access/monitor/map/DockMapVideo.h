#pragma once

// The camera view of the floor-map sites: the live video of one channel, captioned with the
// channel and, on a monitored map, the door linked to that channel; its menu offers the door
// commands and playback of the channel's recordings. The stream is bound once when the channel
// is shown; moving or repainting the view does not restart it.

#include "access/monitor/map/DoorCommandRunner.h"
#include "access/shell/AcSitePane.h"
#include "ui/bars/MenuModel.h"
#include "ui/dock/DockPane.h"
#include "ui/frame/CommandTarget.h"

#include <QDateTime>
#include <functional>

class CMapWnd;
class CVideoPlayback;
class CVideoSurfaceOrg;

namespace camera_view {

inline constexpr unsigned kPlayback = 32889;
inline constexpr unsigned kPlaybackByTime = 32891;
// Playback starts this long before now.
inline constexpr int kPlaybackLeadSeconds = 120;

// The view's menu: the door commands first when a door is linked, the all-doors commands, and
// playback while a channel is shown.
CMenuModel Menu(bool hasChannel, bool hasDoor);
// The two playback items.
void AddPlaybackItems(CMenuModel& menu);
// Plays a channel's recording from a moment in the playback window; nothing without a window, a
// channel or a valid moment.
void PlayBack(CVideoPlayback* window, int channel, const QDateTime& start);
// The same from a moment the operator picks with the time picker.
void PlayBackByTime(CVideoPlayback* window, int channel, QWidget* parent);

} // namespace camera_view

class CAcDockMapVideo : public CDockPane, public CCommandTarget, public IAcSitePane {
    Q_OBJECT
public:
    CAcDockMapVideo();
    ~CAcDockMapVideo() override;

    // The map monitor's window, whose camera doors link channels to doors; none in the editor.
    void SetMapWindow(CMapWnd* window) { m_map = window; }
    // Where playback is shown; none in the editor (playback then does nothing).
    void SetPlaybackWindow(CVideoPlayback* window) { m_playback = window; }
    // The clock of playback (tests set one).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Without a menu the view shows none (the editor's view: door commands have no place there).
    void SetNoMenu(bool noMenu) { m_noMenu = noMenu; }

    void ShowChannel(int channel) override;
    // Stops the live video and shows no camera.
    void StopChannel();
    void ResetVideo() override;
    void SetCaption(const QString& name) override;

    int Channel() const { return m_channel; }
    const DoorTarget& Door() const { return m_door; }
    // The menu's door commands, run beside the window; what fails goes to the site's report pane.
    const DoorCommandRunner& DoorCommandsRunning() const { return m_doorCommands; }
    const QString& DoorName() const { return m_doorName; }
    CVideoSurfaceOrg& Surface() { return *m_surface; }
    CMenuModel ContextMenu() const;
    // Plays the channel back from a moment (now less two minutes for the plain command).
    void PlayBack();
    void PlayBackFrom(const QDateTime& start);
    void PlayBackByTime();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // A press of any button on the picture asks for its help topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

private:
    // Without a channel: the surface goes blank and the caption names no camera.
    void DropChannel();

    CVideoPlayback* m_playback = nullptr;
    CVideoSurfaceOrg* m_surface;
    DoorTarget m_door;
    QString m_doorName;
    CMapWnd* m_map = nullptr;
    int m_channel = -1;
    bool m_noMenu = false;
    std::function<QDateTime()> m_clock;
    DoorCommandRunner m_doorCommands;
};
