/*
 * Runs a mouse drag as a small state machine. A press that the hit test and the track flags allow
 * starts tracking, each move asks the subclass for a new rectangle in screen coordinates, and a
 * release or a cancel ends it. Both endings pass through StopTracking, which clears the state and
 * the feedback before it calls AcceptTrack, and calls that only for an accepted drag. The splitter
 * bar builds on this: it moves along one axis within its area, and on acceptance turns the last
 * rectangle into a split ratio and has its site lay out again.
 */
#include "ui/dock/DockTrack.h"

#include "ui/dock/DockArea.h"
#include "ui/dock/DockSite.h"
#include "ui/MouseCaptureWatch.h"
#include "ui/ScreenPlacement.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

CDockTrack::CDockTrack(unsigned long trackFlags, int startFromWindow, QWidget* parent, Qt::WindowFlags f)
    : QWidget(parent, f), m_trackFlags(trackFlags), m_startFromWindow(startFromWindow),
      m_captureWatch(std::make_unique<MouseCaptureWatch>(this, [this] { CancelTracking(); }))
{
}

CDockTrack::~CDockTrack()
{
    // The bands are created without a parent, so Qt does not delete them with this widget. A band
    // that was never needed is a null pointer here, which delete accepts.
    delete m_band.data();
    delete m_secondBand.data();
}

DockRect CDockTrack::ScreenRect() const
{
    // mapToGlobal also serves child widgets, whose geometry is relative to the parent. Right and
    // bottom are exclusive: a widget at x 100 and 50 wide gives left 100 and right 150.
    return ToDockRect(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

DockRect CDockTrack::KeptOnScreen(const DockRect& r) const
{
    return ToDockRect(KeepFrameOnItsScreen(ToQRect(r), this));
}

int CDockTrack::NcHitTest(QPoint) const
{
    return HTCLIENT;
}

void CDockTrack::DrawDragRect(const DockRect* newRect, const DockRect*, const DockRect* newSecond, const DockRect*)
{
    // A band is made on first use and afterwards only hidden, so the next drag reuses it.
    auto show = [](QPointer<QRubberBand>& band, const DockRect* r) {
        if (!r || r->IsEmpty()) {
            if (band)
                band->hide();
            return;
        }
        if (!band) {
            band = new QRubberBand(QRubberBand::Rectangle);
            // The band lies under the pointer during a drag and must not take the mouse input. The
            // window flag is set before the first show because changing it on a visible widget
            // hides it.
            band->setAttribute(Qt::WA_TransparentForMouseEvents);
            band->setWindowFlag(Qt::WindowTransparentForInput);
        }
        band->setGeometry(ToQRect(*r));
        band->show();
    };
    show(m_band, newRect);
    show(m_secondBand, newSecond);
}

void CDockTrack::TrackPress(QPoint local)
{
    if (m_tracking)
        return;
    // Client presses are settled here by kTrackClient alone; other hits go through the virtual
    // OnNcLButtonDown, where a subclass can handle its own frame parts first.
    const int hit = NcHitTest(local);
    if (hit == HTCLIENT) {
        if (m_trackFlags & kTrackClient) {
            m_fromCaption = 0;
            StartTracking(local);
        }
        return;
    }
    OnNcLButtonDown(hit, local);
}

void CDockTrack::OnNcLButtonDown(int hit, QPoint local)
{
    if (!(m_trackFlags & kTrackCaption) || (hit != HTCAPTION && hit < kTabHitBase))
        return;
    m_fromCaption = hit == HTCAPTION;
    StartTracking(local);
}

void CDockTrack::StartTracking(QPoint client)
{
    if (m_tracking)
        return;
    // The mouse comes here until the release, also when the press went to another window (a tab
    // hand-over shows this tracker in place of the pane that was pressed).
    if (isVisible())
        grabMouse();
    setFocus();
    // Kept in screen coordinates, so the distance dragged stays right even if this window moves
    // meanwhile.
    m_startPoint = mapToGlobal(client);
    m_tracking = 1;
    m_captureWatch->Start();
    // Without m_startFromWindow the rectangle starts empty, and nothing is shown until a move
    // yields a valid one.
    m_dragRect = m_startFromWindow ? ScreenRect() : DockRect{};
    m_secondRect = {};
    DrawDragRect(&m_dragRect, nullptr, nullptr, nullptr);
}

void CDockTrack::TrackMove(QPoint local)
{
    // One move uses up the flag, whether or not a drag is running.
    if (m_skipNextMove) {
        m_skipNextMove = 0;
        return;
    }
    if (!m_tracking)
        return;
    // The subclass starts from the last rectangle, but the second one starts empty, so leaving it
    // unfilled removes the second band.
    DockRect drag = m_dragRect;
    DockRect second;
    // When the subclass refuses a point, the last valid rectangle stays on show and is the one a
    // release accepts.
    if (OnCalcDragRect(local, drag, second) && (drag != m_dragRect || second != m_secondRect)) {
        DrawDragRect(&drag, &m_dragRect, &second, &m_secondRect);
        m_dragRect = drag;
        m_secondRect = second;
    }
}

void CDockTrack::TrackRelease()
{
    if (m_tracking)
        StopTracking(1);
}

void CDockTrack::CancelTracking()
{
    if (m_tracking)
        StopTracking(0);
}

void CDockTrack::OnCancelMode()
{
    CancelTracking();
}

void CDockTrack::StopTracking(int accept)
{
    // Cleared first, so a cancel arriving while the mouse is released or the drop is carried out
    // finds no drag and does nothing. m_dragRect and m_secondRect keep their values because
    // AcceptTrack reads them.
    m_tracking = 0;
    m_captureWatch->Stop();
    // Another widget may have taken the grab by now, and its grab must be left alone.
    if (mouseGrabber() == this)
        releaseMouse();
    DrawDragRect(nullptr, &m_dragRect, nullptr, &m_secondRect);
    if (accept)
        AcceptTrack();
}

bool CDockTrack::event(QEvent* e)
{
    if (e->type() == QEvent::WindowBlocked)
        OnCancelMode();
    return QWidget::event(e);
}

void CDockTrack::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        TrackPress(e->position().toPoint());
        if (m_tracking)
            return;
    }
    QWidget::mousePressEvent(e);
}

void CDockTrack::mouseMoveEvent(QMouseEvent* e)
{
    // The release went where this window could not see it.
    if (m_tracking && !(e->buttons() & Qt::LeftButton))
        CancelTracking();
    if (m_tracking || m_skipNextMove) {
        TrackMove(e->position().toPoint());
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void CDockTrack::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_tracking && e->button() == Qt::LeftButton) {
        TrackRelease();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// ---- splitter bar ----------------------------------------------------------------------------

CDockSlider::CDockSlider(QWidget* parent) : CDockTrack(kTrackClient, 1, parent)
{
    // paintEvent fills the whole bar, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CDockSlider::Create(QWidget* parent, CDockArea* area)
{
    if (parent != parentWidget())
        setParent(parent);
    m_area = area;
    setGeometry(0, 0, 0, 0);
    // Needed after setParent, which hides a widget. The bar has no size until a layout places it.
    show();
    return 1;
}

DockRect CDockSlider::CalcSize()
{
    // With fewer than two effective children there is nothing to divide, and the children's
    // rectangles stay as they are.
    if (!m_area || !m_area->effFirst || !m_area->effSecond)
        return m_area ? m_area->rect : DockRect{};
    const SplitResult r = SplitAreaRect(m_area->rect, m_area->orientation, m_area->ratio);
    m_area->effFirst->rect = r.first;
    m_area->effSecond->rect = r.second;
    // A child without effective children has no split of its own, so its ratio holds its share of
    // this area: at 0.3 the first gets 0.3 and the second 0.7. A child that is itself split keeps
    // its own ratio.
    if (!m_area->effFirst->effFirst)
        m_area->effFirst->ratio = m_area->ratio;
    if (!m_area->effSecond->effFirst)
        m_area->effSecond->ratio = 1.0 - m_area->ratio;
    return m_area->rect;
}

void CDockSlider::enterEvent(QEnterEvent*)
{
    // A non-zero orientation means the children lie side by side and the bar travels in x; zero
    // means it travels in y.
    setCursor(m_area && m_area->orientation ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void CDockSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
}

// Replaces the rubber bands with a child of the parent, which Qt deletes along with that parent.
// The rectangle comes in screen coordinates and is mapped back; the second one is not used.
void CDockSlider::DrawDragRect(const DockRect* newRect, const DockRect*, const DockRect*, const DockRect*)
{
    // The dragged bar is shown solid over the parent.
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (!newRect || newRect->IsEmpty()) {
        if (m_bar)
            m_bar->hide();
        return;
    }
    if (!m_bar) {
        m_bar = new QWidget(parent);
        m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_bar->setAutoFillBackground(true);
        QPalette pal = m_bar->palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        m_bar->setPalette(pal);
    }
    const QPoint topLeft = parent->mapFromGlobal(QPoint(newRect->left, newRect->top));
    m_bar->setGeometry(topLeft.x(), topLeft.y(), newRect->Width(), newRect->Height());
    m_bar->show();
    // Puts the bar above its siblings, which would otherwise cover it while it is dragged across
    // them.
    m_bar->raise();
}

int CDockSlider::OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second)
{
    Q_UNUSED(second);
    if (!m_area)
        return 0;
    QWidget* parent = parentWidget();
    const QPoint origin = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    // The area's rectangle is relative to the parent, so it is shifted to the screen to match the
    // bar and the mouse.
    const DockRect area = m_area->rect.Offset(origin.x(), origin.y());
    const DockRect self = ScreenRect();
    // The whole distance since the press, not since the last move; the slider itself stays put
    // during the drag. Pressed at x 203 and now at 253, a bar at 200 goes to 250 unless the clamp
    // shortens that.
    const QPoint offset = mapToGlobal(client) - m_startPoint;
    const int delta = ClampSliderOffset(self, area, m_area->orientation,
                                        m_area->orientation ? offset.x() : offset.y());
    if (delta == 0)
        return 0;
    drag = m_area->orientation ? self.Offset(delta, 0) : self.Offset(0, delta);
    return 1;
}

void CDockSlider::AcceptTrack()
{
    if (!m_area || m_dragRect.IsEmpty())
        return;
    QWidget* parent = parentWidget();
    const QPoint origin = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    // Back to the parent's coordinates, in which the area's rectangle is kept.
    const DockRect dragged = m_dragRect.Offset(-origin.x(), -origin.y());
    const double ratio = RatioFromSliderDrop(dragged, m_area->rect, m_area->orientation);
    // A negative result means no usable ratio, and the old one stays; the layout below runs in
    // both cases.
    if (ratio >= 0)
        m_area->ratio = ratio;
    if (auto* site = dynamic_cast<CDockSite*>(parent))
        site->RelayoutArea();
}
