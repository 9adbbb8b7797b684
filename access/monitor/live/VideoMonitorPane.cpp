/*
 * Builds a pane around one wall widget and turns tool bar commands, stored settings and a loaded
 * map into calls on it. The constructor registers the handlers, which read the wall's model when
 * they run, so the split, paging and rotate buttons follow its rotation state without flags of
 * their own. OnPaneCreated then builds the bar and applies the stored settings. A camera and its
 * wall pane share one number, which is how map doors, pop-ups and menus find each other. For full
 * screen the wall itself moves into another window and back.
 */
#include "access/monitor/live/VideoMonitorPane.h"

#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/ListMonitorPane.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoWindows.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/panes/ListPaneShell.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <algorithm>

namespace {

constexpr unsigned kVideoPaneTexts = 0xD000001A;
constexpr int kLastPicture = 35;
constexpr int kMaxRotateSeconds = 360000;
constexpr int kIntervalWidth = 55;

} // namespace

// Rounds to page borders first, so a start inside a page also lands on one: with n = 4, picture 5
// goes forward to 8 and back to 0. Forward from 32 gives 36, beyond 35, hence 0; back from 0 gives
// 4 * (35 / 4) = 32. The check on n also keeps the division from meeting zero.
int PagedFirstPicture(int first, int n, bool forward)
{
    if (n <= 0 || n >= kVideoPanes)
        return first;
    if (forward) {
        const int next = (first / n + 1) * n;
        return next > kLastPicture ? 0 : next;
    }
    const int previous = (first / n - 1) * n;
    return previous < 0 ? n * (kLastPicture / n) : previous;
}

int RotationSeconds(const QString& typed)
{
    bool ok = false;
    // Parsed as 64 bits so that a number too large for an int still parses and is clamped:
    // "3000000000" gives 360000, while "abc" gives 1.
    const qlonglong value = typed.trimmed().toLongLong(&ok);
    if (!ok)
        return 1;
    return int(std::clamp<qlonglong>(value, 1, kMaxRotateSeconds));
}

VideoWallSettings LoadVideoWallSettings(CUiProfile* profile)
{
    VideoWallSettings s;
    if (!profile || profile->FindContainer(QStringLiteral("MnVideo"), 0) <= 0)
        return s;
    int value = 0;
    // A property that is not found leaves the default of its field, since value is copied only
    // after a successful read.
    if (profile->GetProperty(QStringLiteral("CurrentPic"), value) > 0)
        s.currentPic = std::clamp(value, 0, kLastPicture);
    if (profile->GetProperty(QStringLiteral("SplitMode"), value) > 0)
        s.splitMode = value;
    if (profile->GetProperty(QStringLiteral("RotateScrInterval"), value) > 0)
        s.rotateSeconds = std::clamp(value, 1, kMaxRotateSeconds);
    if (profile->GetProperty(QStringLiteral("IsRotateScr"), value) > 0)
        s.rotate = value != 0;
    return s;
}

CContainWnd::CContainWnd(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void CContainWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        emit leaveFullScreen();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CContainWnd::closeEvent(QCloseEvent* e)
{
    // The window must outlive the close request because the wall is its child at that moment; the
    // slot behind the signal moves the wall out and merely hides the window.
    e->ignore();
    emit leaveFullScreen();
}

CAcDockVideo::CAcDockVideo() : CAcMonitorPaneBase(MonitorVariant::Video), m_wall(new CVideoBackground(this))
{
    // A pop-up takes the caption of the wall pane that shows its camera; closed, the camera shows
    // on the wall again.
    m_engine.SetPopupTitle([this](int camera, const QString&) {
        const int pane = WallPaneOf(camera);
        if (pane < 0)
            return GetVideoManage()->GetChannelName(camera);
        m_wall->Pane(pane)->update();
        return m_wall->Pane(pane)->Caption();
    });
    // WallPaneOf gives -1 for a camera number outside the wall, and such a camera has no pane to
    // resume in.
    m_engine.SetPopupClosed([this](int camera) {
        const int pane = WallPaneOf(camera);
        if (pane >= 0)
            GetVideoManage()->StartPaneLive(camera, m_wall->Pane(pane));
    });

    AddSiteCommand(kCmdEditMap, kMapEditSite, kRightMapEdit);
    AddSiteCommand(kCmdMapMonitor, kMapMonitorSite, kRightMonitorSites);
    AddCommand(kCmdFullScreen, [this] { SetFullScreen(!m_fullScreen); });
    AddCommandRange(kCmdFirstSplit, kCmdLastSplit, [this](unsigned id) {
        m_wall->SetSplitMode(int(id - kCmdFirstSplit));
    });
    // The mode is the distance from the first split command, so command 103 stands for mode 2.
    // Changing it is barred while the wall rotates.
    AddUpdateRange(kCmdFirstSplit, kCmdLastSplit, [this](CCmdUI& ui) {
        ui.Enable(m_wall->Model().RotationState() == Rotation::Off);
        ui.SetCheck(m_wall->Model().Mode() == int(ui.Id() - kCmdFirstSplit) ? 1 : 0);
    });
    const auto pageable = [this] {
        return m_wall->Model().PerPage() < kVideoPanes && m_wall->Model().RotationState() == Rotation::Off;
    };
    AddCommand(kCmdPrevPage, [this] { Page(false); });
    AddCommand(kCmdNextPage, [this] { Page(true); });
    AddUpdate(kCmdPrevPage, [pageable](CCmdUI& ui) { ui.Enable(pageable()); });
    AddUpdate(kCmdNextPage, [pageable](CCmdUI& ui) { ui.Enable(pageable()); });
    AddCommand(kCmdRotate, [this] { ToggleRotation(); });
    // Unlike paging, this stays enabled during rotation, as the same button stops it.
    AddUpdate(kCmdRotate, [this](CCmdUI& ui) {
        ui.Enable(m_wall->Model().PerPage() < kVideoPanes);
        ui.SetCheck(m_wall->Model().RotationState() != Rotation::Off ? 1 : 0);
    });
    AddUpdate(kIntervalEdit, [this](CCmdUI& ui) { ui.Enable(m_wall->Model().RotationState() == Rotation::Off); });
    connect(m_wall, &CVideoBackground::paneSelected, this, [this](int index) {
        CMenuModel model;
        // Sets the target door and camera as well as filling the menu, so it has to run before the
        // chosen command is sent on.
        PrepareWallMenu(index, model);
        if (model.Count() == 0)
            return;
        std::unique_ptr<QMenu> menu(BuildQMenu(model, QString(), this));
        if (QAction* chosen = menu->exec(QCursor::pos()))
            OnCmdMsg(chosen->data().toUInt());
    });
}

void CAcDockVideo::PrepareWallMenu(int pane, CMenuModel& menu)
{
    // Cleared before the range check, so that a pane outside the wall leaves no door or camera of
    // an earlier menu as the target.
    m_target = {};
    m_camera = -1;
    if (pane < 0 || pane >= kVideoPanes)
        return;
    const auto [ctrlId, door] = m_wall->Pane(pane)->PaneInfo();
    if (ctrlId != -1)
        m_target = {ctrlId, door};
    // Wall pane n shows camera n (playback needs it). A linked door's commands come before every
    // door's, whether or not its camera exists.
    const bool hasCamera = pane < VideoChannelRange(GetVideoManage());
    if (hasCamera)
        m_camera = pane;
    menu = camera_view::Menu(hasCamera, m_target.IsSet());
}

CAcDockVideo::~CAcDockVideo()
{
    // The container and the wall still exist here: Qt deletes child widgets later, in the base
    // class destructor.
    if (m_fullScreen)
        SetFullScreen(false);
}

void CAcDockVideo::OnPaneCreated()
{
    BuildToolBar({{kCmdEditMap}, {kCmdMapMonitor}, {0}, {kCmdOpenMap}, {kCmdMonitor, true}, {kCmdOptions}, {0}, {kCmdFullScreen}, {0}, {kCmdFirstSplit, true},
                  {kCmdFirstSplit + 1, true}, {kCmdFirstSplit + 2, true}, {kCmdFirstSplit + 3, true},
                  {kCmdFirstSplit + 4, true}, {kCmdFirstSplit + 5, true}, {kCmdFirstSplit + 6, true},
                  {kCmdLastSplit, true}, {0}, {kCmdPrevPage}, {kCmdNextPage}, {0}, {kCmdRotate, true}});
    // Buttons and fields line up in the order they are added, so the interval field is made
    // between the two groups to stand right after the rotate button.
    m_interval = m_bar->AddEdit(kIntervalWidth, kIntervalEdit, 1, 0);
    AddBarButtons({{0}, {kCmdEventSound, true}, {kCmdAlarmSound, true}, {0}, {kCmdClearEvents}, {kCmdClearAlarms}});
    m_engine.LoadOptions();

    const VideoWallSettings wall = LoadVideoWallSettings(UiProfile());
    m_wall->SetSplitMode(wall.splitMode);
    m_wall->Model().Select(wall.currentPic);
    m_interval->SetWindowText(QString::number(wall.rotateSeconds));
    const int channels = VideoChannelRange(GetVideoManage());
    for (int channel = 0; channel < channels; ++channel)
        m_wall->ShowChannel(channel);
    // Rotation starts last, once the split mode, the first picture and the channels are set.
    if (wall.rotate)
        m_wall->StartRotate(wall.rotateSeconds);
    PlaceWall();
}

void CAcDockVideo::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    PlaceWall();
}

void CAcDockVideo::PlaceWall()
{
    const QRect below = PlaceToolBar();
    // In full screen the wall's coordinates are those of the container, so a resize of the pane
    // moves the tool bar alone.
    if (!m_fullScreen)
        m_wall->setGeometry(below);
}

void CAcDockVideo::SetFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    if (on) {
        if (!m_container) {
            // Created at the first switch and kept hidden between uses; the pane is its parent and
            // deletes it.
            m_container = new CContainWnd(this);
            connect(m_container, &CContainWnd::leaveFullScreen, this, [this] { SetFullScreen(false); });
        }
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                               : QRect(0, 0, 1024, 768);
        m_container->setGeometry(screen);
        m_container->show();
        m_wall->hide();
        // Qt hides a widget whose parent changes, so the wall needs an explicit show() once it has
        // its new place. The same holds on the way back.
        m_wall->setParent(m_container);
        m_wall->setGeometry(0, 0, screen.width(), screen.height());
        m_wall->show();
        m_fullScreen = true;
        m_container->activateWindow();
        m_container->setFocus();
        return;
    }
    m_container->hide();
    m_wall->hide();
    m_wall->setParent(this);
    // Must be cleared before PlaceWall, which would otherwise leave the wall at its full-screen
    // size.
    m_fullScreen = false;
    PlaceWall();
    m_wall->show();
}

void CAcDockVideo::Page(bool forward)
{
    const VideoWallModel& model = m_wall->Model();
    if (model.PerPage() >= kVideoPanes || model.RotationState() != Rotation::Off)
        return;
    m_wall->Model().Select(PagedFirstPicture(model.PageFirst(), model.PerPage(), forward));
    m_wall->SetSplitMode(model.Mode()); // lays the new page out
}

void CAcDockVideo::ToggleRotation()
{
    if (m_wall->Model().RotationState() != Rotation::Off) {
        m_wall->StopRotate();
        return;
    }
    const int seconds = RotationSeconds(m_interval ? m_interval->GetWindowText() : QString());
    // Writes back the number really used, so that an empty or out-of-range entry does not stay in
    // the field.
    if (m_interval)
        m_interval->SetWindowText(QString::number(seconds));
    m_wall->StartRotate(seconds);
}

int CAcDockVideo::WallPaneOf(int camera) const
{
    // Wall pane i shows channel i.
    return camera >= 0 && camera < kVideoPanes ? camera : -1;
}

int CAcDockVideo::LoadMapId(int mapId)
{
    const int result = m_map.Load(mapId);
    // A result of 0 leaves the panes linked as they were.
    if (result != 0)
        LinkWallPanes();
    return result;
}

void CAcDockVideo::SetMapElements(std::vector<std::unique_ptr<CMapElement2>> elements)
{
    m_map.SetElements(std::move(elements));
    LinkWallPanes();
}

void CAcDockVideo::LinkWallPanes()
{
    // Visits every pane, those without a door too, so that no link of the previous map survives.
    for (int pane = 0; pane < kVideoPanes; ++pane) {
        const CMapElement2* door = m_map.CameraDoor(pane);
        if (door)
            m_wall->SetPaneInfo(pane, door->CtrlId(), door->Ordinal(), door->Name());
        else
            m_wall->SetPaneInfo(pane, -1, -1, QString());
    }
}

std::vector<CMapElement2*> CAcDockVideo::MonitoredElements() const
{
    return m_map.Elements();
}

#include "moc_VideoMonitorPane.cpp"
