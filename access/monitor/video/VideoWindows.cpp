/*
 * Shows camera video in Qt windows: a split screen of panes, an event pop-up and a playback
 * pop-up, which all keep the newest image and paint it over black. A window passes itself as a
 * surface to the adapter from GetVideoManage, and the frames come back through ShowFrame. In the
 * split screen the pane index equals the channel number, while control ids run one higher. Layout,
 * zoom and rotation are decided by the model, and Arrange then copies its rectangles onto the
 * panes. Streams are stopped in the destructors, because the adapter was given pointers to these
 * windows.
 */
#include "access/monitor/video/VideoWindows.h"

#include "access/monitor/video/VideoManage.h"
#include "core/Language.h"
#include "ui/UiServices.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ---- frames ----

CVideoFrameWindow::CVideoFrameWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // The paint handlers fill the whole window themselves, so Qt need not erase it first, which
    // would show as flicker between frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVideoFrameWindow::ShowFrame(const QImage& frame)
{
    m_frame = frame;
    // Limited to the video area, so a new frame does not redraw a pane's caption strip. Frames
    // that arrive before the next paint are skipped, as only the newest is kept.
    update(VideoArea());
}

void CVideoFrameWindow::ClearFrame()
{
    m_frame = QImage();
    update(VideoArea());
}

void CVideoFrameWindow::PaintVideo(QPainter& p)
{
    const QRect area = VideoArea();
    p.fillRect(area, Qt::black);
    if (m_frame.isNull())
        return;
    // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the outer edge:
    // an area 352 wide at left 0 has right() 351 and passes 352.
    const PaneRect placed = FitVideoRect(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
    p.drawImage(ToQRect(placed), m_frame);
}

void CVideoFrameWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintVideo(p);
}

int VideoChannelRange(CVideoManage* adapter)
{
    return std::min(adapter->GetChannelCount(), kVideoPanes);
}

// ---- one pane ----

CVideoSurface::CVideoSurface(QWidget* parent, int controlId) : CVideoFrameWindow(parent), m_id(controlId)
{
    setGeometry(0, 0, 352, 288);
    show();
}

void CVideoSurface::SetPaneInfo(int first, int second)
{
    m_info = {first, second};
}

void CVideoSurface::SetCaption(const QString& caption)
{
    m_caption = caption;
    update(0, 0, width(), kCaptionHeight);
}

QRect CVideoSurface::VideoArea() const
{
    // A pane of 352 x 288 leaves 352 x 270 for the picture, and SurfaceSize reports that smaller
    // area too.
    return rect().adjusted(0, kCaptionHeight, 0, 0);
}

void CVideoSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(0, 0, width(), kCaptionHeight, QColor(0x28, 0x28, 0x28));
    if (!m_caption.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(UiBoldFont());
        p.drawText(QRect(2, 2, width() - 4, kCaptionHeight - 2), Qt::AlignLeft | Qt::AlignTop, m_caption);
    }
    // Draws with the painter already open; calling the base paintEvent would start a second
    // painter on the same widget, which Qt does not allow.
    PaintVideo(p);
}

void CVideoSurface::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit selectPane(m_id, 0);
    else if (e->button() == Qt::RightButton)
        emit selectPane(m_id, 1);
}

void CVideoSurface::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers the first press of a double click through mousePressEvent, so selectPane has
    // already gone out before zoomPane.
    if (e->button() == Qt::LeftButton)
        emit zoomPane(m_id);
}

// ---- the split screen ----

QtRotationTimer::QtRotationTimer(std::function<void()> tick)
{
    // No receiver object is given, so the connection lasts as long as m_timer, and whatever tick
    // captures must live at least as long.
    QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
}

bool QtRotationTimer::Start(int intervalMs)
{
    m_timer.start(intervalMs);
    return m_timer.isActive();
}

void QtRotationTimer::Stop()
{
    m_timer.stop();
}

// m_timer is declared before m_model, so the timer exists when the model is built on it and
// outlives it. Only the default timer is wired to OnRotateTick here; a timer passed in needs its
// owner to make that call.
CVideoBackground::CVideoBackground(QWidget* parent, std::unique_ptr<IRotationTimer> timer)
    : QWidget(parent),
      m_timer(timer ? std::move(timer) : std::make_unique<QtRotationTimer>([this] { OnRotateTick(); })),
      m_model(*m_timer)
{
    for (int i = 0; i < kVideoPanes; ++i) {
        auto* pane = new CVideoSurface(this, i + 1);
        connect(pane, &CVideoSurface::selectPane, this, &CVideoBackground::OnSelect);
        connect(pane, &CVideoSurface::zoomPane, this, &CVideoBackground::OnZoom);
        m_panes[size_t(i)] = pane;
    }
}

CVideoBackground::~CVideoBackground()
{
    // This body runs before QWidget deletes the child panes, so the streams are stopped while
    // their surfaces still exist.
    CVideoManage* adapter = GetVideoManage();
    const int range = VideoChannelRange(adapter);
    for (int i = 0; i < range; ++i)
        adapter->StopPaneLive(i);
}

void CVideoBackground::Arrange()
{
    // Painting is held back while up to 36 panes move, so the wall changes in one step.
    setUpdatesEnabled(false);
    const auto placed = m_model.Arrange(width(), height());
    for (int i = 0; i < kVideoPanes; ++i) {
        CVideoSurface* pane = m_panes[size_t(i)];
        // A null rectangle marks a pane the current layout leaves out. It is only hidden; its
        // stream is not stopped here.
        if (placed[size_t(i)].isNull()) {
            pane->hide();
        } else {
            pane->setGeometry(placed[size_t(i)]);
            pane->show();
        }
    }
    m_highlight = m_model.Highlight(width(), height());
    setUpdatesEnabled(true);
    update();
}

void CVideoBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xA0, 0xA0, 0xA0));
    if (!m_model.Zoomed() && !m_highlight.isNull()) {
        p.setPen(QColor(0x00, 0xFF, 0x00));
        // A one-pixel pen draws the right and bottom lines just outside the given size, so a 100 x
        // 80 highlight is drawn as 99 x 79 to stay within its own pixels.
        p.drawRect(m_highlight.adjusted(0, 0, -1, -1));
    }
}

void CVideoBackground::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Arrange();
}

int CVideoBackground::SetSplitMode(int mode)
{
    const int previous = m_model.SetSplitMode(mode);
    if (previous >= 0)
        Arrange();
    return previous;
}

int CVideoBackground::StartRotate(int seconds)
{
    const int result = m_model.StartRotate(seconds);
    Arrange();
    return result;
}

void CVideoBackground::StopRotate()
{
    m_model.StopRotate();
}

void CVideoBackground::OnRotateTick()
{
    m_model.Tick();
    Arrange();
}

void CVideoBackground::OnSelect(int controlId, int button)
{
    m_model.Select(controlId - 1);
    // The old rectangle is kept so that the repaint also erases the former green frame.
    const QRect old = m_highlight;
    m_highlight = m_model.Highlight(width(), height());
    update(old.isNull() ? m_highlight : old.united(m_highlight));
    if (button == 1)
        emit paneSelected(controlId - 1);
}

void CVideoBackground::OnZoom(int controlId)
{
    // ToggleZoom takes no pane, so the double-clicked one has to be selected first.
    m_model.Select(controlId - 1);
    m_model.ToggleZoom();
    Arrange();
}

int CVideoBackground::ShowChannel(int channel)
{
    CVideoManage* adapter = GetVideoManage();
    if (channel < 0 || channel >= VideoChannelRange(adapter))
        return -1;
    CVideoSurface* pane = m_panes[size_t(channel)];
    pane->SetPaneInfo(-1, -1);
    pane->SetCaption(adapter->GetChannelName(channel));
    adapter->StartPaneLive(channel, pane);
    return 0;
}

int CVideoBackground::SetPaneInfo(int channel, int first, int second, const QString& extra)
{
    if (channel < 0 || channel >= kVideoPanes)
        return -1;
    CVideoSurface* pane = m_panes[size_t(channel)];
    pane->SetPaneInfo(first, second);
    // A pane whose camera the recorder no longer has keeps its link; its caption names the link only.
    CVideoManage* adapter = GetVideoManage();
    // With the camera "Lobby" and the extra text "Door 3" the caption reads "Lobby | Door 3"; for
    // a channel outside the adapter's range it is "Door 3" alone.
    QStringList caption;
    if (channel < VideoChannelRange(adapter))
        caption << adapter->GetChannelName(channel);
    if (!extra.isEmpty())
        caption << extra;
    pane->SetCaption(caption.join(QStringLiteral(" | ")));
    return 0;
}

// ---- pop-ups ----

namespace {

constexpr Qt::WindowFlags kPopupFlags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
constexpr int kPopupWidth = 408;
constexpr int kPopupHeight = 320;

} // namespace

CVideoPopWnd::CVideoPopWnd(QWidget* owner, int number) : CVideoFrameWindow(owner, kPopupFlags), m_number(number)
{
    resize(kPopupWidth, kPopupHeight);
}

CVideoPopWnd::~CVideoPopWnd()
{
    StopShown(false);
}

// A channel of -1 means nothing is shown, so closing and then destroying the window stops the
// stream once. m_channel is reset before the signal, so a slot that asks Channel() gets -1 and
// takes the old channel from the argument. The destructor passes false to send no signal from a
// dying window.
void CVideoPopWnd::StopShown(bool notify)
{
    if (m_channel < 0)
        return;
    const int shown = m_channel;
    GetVideoManage()->StopPaneLive(shown);
    m_channel = -1;
    ClearFrame();
    if (notify)
        emit popupClosed(m_number, shown);
}

void CVideoPopWnd::ShowChannel(int channel)
{
    // Has to run before m_channel takes the new value, since it stops the channel stored there.
    // Showing the same channel again therefore also stops it, reports it closed and starts it
    // anew.
    StopShown(true);
    GetVideoManage()->StartPaneLive(channel, this);
    show();
    m_channel = channel;
}

void CVideoPopWnd::closeEvent(QCloseEvent* e)
{
    StopShown(true);
    // Accepted, the window is only hidden; a refused close would also refuse the program's end.
    e->accept();
}

void CVideoPopWnd::contextMenuEvent(QContextMenuEvent*)
{
    emit selectChannel(m_channel);
}

CVideoPlayback::CVideoPlayback(QWidget* owner) : CVideoFrameWindow(owner, kPopupFlags)
{
    setGeometry(100, 100, kPopupWidth, kPopupHeight);
}

CVideoPlayback::~CVideoPlayback()
{
    // No member records whether a recording runs, so closing and destruction both make this call,
    // and a window closed earlier makes it twice.
    GetVideoManage()->StopPlayBack();
}

void CVideoPlayback::Play(const QString& snapshotName)
{
    show();
    GetVideoManage()->PlayBack(snapshotName, this);
}

void CVideoPlayback::SetCaption(const QString& name)
{
    QString caption = LangText(1, 0xD000001Au, 30, QStringLiteral("Playback"));
    if (!name.isEmpty())
        caption += QStringLiteral(" - ") + name;
    setWindowTitle(caption);
}

void CVideoPlayback::closeEvent(QCloseEvent* e)
{
    GetVideoManage()->StopPlayBack();
    e->accept();  // only hidden, as the pop-ups
}

#include "moc_VideoWindows.cpp"
