/*
 * Provides a column whose right edge is a drag grip and which passes site commands on to its
 * frame. CDockTrack runs the drag; this class tells it where the grip is and where the bar may go,
 * and AcceptTrack turns the final bar position into m_width. The frame then reads that width in
 * RecalcLayout and places the pane, so Create must have supplied the frame for a drag to change
 * the layout.
 */
#include "ui/frame/LeftPane.h"

#include "ui/frame/DockFrameWnd.h"
#include "ui/FrameworkMessages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr unsigned kSiteCommandLast = kSiteCommandBase + 0xFF;

}  // namespace

CLeftPane::CLeftPane() : CDockTrack(kTrackCaption, 0) {}

CLeftPane::~CLeftPane() = default;

int CLeftPane::Create(CDockFrameWnd* frame, const QString& title, int thinBorder)
{
    m_frame = frame;
    m_thinBorder = thinBorder;
    setParent(frame ? frame->Client() : nullptr);
    setWindowTitle(title);
    SetControlId(this, kWindowId);
    const int b = BorderWidth();
    // Keeps the content off the border and the grip: with the thin border the margins are 1, 1, 5,
    // 1, otherwise 2, 2, 6, 2.
    setContentsMargins(b, b, b + kLeftPaneGripWidth, b);
    // Moves must arrive with no button pressed, or the cursor would not change over the grip.
    setMouseTracking(true);
    hide();
    return 1;
}

void CLeftPane::ChangeSite(unsigned command)
{
    // The switch may replace this pane (a site of another tab).
    const QPointer<CLeftPane> self(this);
    m_changingSite = true;
    OnCmdMsg(command);
    if (self)
        m_changingSite = false;
}

int CLeftPane::OnCmdMsg(unsigned id)
{
    if (id >= kSiteCommandBase && id <= kSiteCommandLast) {
        CCommandTarget* owner = m_frame ? static_cast<CCommandTarget*>(m_frame) : FindCommandOwner(this);
        if (owner && owner->OnCmdMsg(id))
            return 1;
    }
    // Reached for other commands, and also when the owner did not handle a site command.
    return OwnCommand(id);
}

QRect CLeftPane::FrameClientOnScreen() const
{
    const QWidget* client = m_frame ? m_frame->Client() : parentWidget();
    if (!client)
        return {};
    return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
}

int CLeftPane::NcHitTest(QPoint local) const
{
    return LeftPaneGripHit(local.x(), width(), FrameClientOnScreen().width()) ? HTCAPTION : HTCLIENT;
}

int CLeftPane::OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second)
{
    const QRect window(mapToGlobal(QPoint(0, 0)), size());
    // right() is inclusive: a pane over columns 0 to 199 has its grip at 196 to 199.
    const QRect grip(window.right() - kLeftPaneGripWidth + 1, window.top(), kLeftPaneGripWidth, window.height());
    const int offset = mapToGlobal(client).x() - m_startPoint.x();
    drag = ToDockRect(LeftPaneDragRect(grip, offset, FrameClientOnScreen()));
    second = {};
    return 1;
}

void CLeftPane::AcceptTrack()
{
    if (m_dragRect.IsEmpty())
        return;
    const QRect drag = ToQRect(m_dragRect);
    const QRect window(mapToGlobal(QPoint(0, 0)), size());
    // Stored before OnAcceptTrack and RecalcLayout, so that both find the new width through
    // GetWidth.
    m_width = LeftPaneWidthAfterDrag(m_width, drag.right(), window.right());
    OnAcceptTrack(drag);
    if (m_frame)
        m_frame->RecalcLayout(true);
}

void CLeftPane::OnAcceptTrack(const QRect&) {}

void CLeftPane::mouseMoveEvent(QMouseEvent* e)
{
    // While a drag runs the cursor is left as it is.
    if (!IsTracking())
        setCursor(NcHitTest(e->position().toPoint()) == HTCAPTION ? Qt::SplitHCursor : Qt::ArrowCursor);
    CDockTrack::mouseMoveEvent(e);
}

void CLeftPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect body = rect().adjusted(0, 0, -kLeftPaneGripWidth, 0);
    p.fillRect(QRect(body.right() + 1, 0, kLeftPaneGripWidth, height()), pal.color(QPalette::Button));
    if (m_thinBorder) {
        p.setPen(pal.color(QPalette::Dark));
        // drawRect with a one-pixel pen covers one column and one row more than its size, hence
        // the -1.
        p.drawRect(body.adjusted(0, 0, -1, -1));
        return;
    }
    // Sunken double edge: shadow and highlight outside, dark shadow and face inside.
    const QRect outer = body.adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(outer.topLeft(), outer.topRight());
    p.drawLine(outer.topLeft(), outer.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(outer.bottomLeft(), outer.bottomRight());
    p.drawLine(outer.topRight(), outer.bottomRight());
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(inner.topLeft(), inner.topRight());
    p.drawLine(inner.topLeft(), inner.bottomLeft());
    p.setPen(pal.color(QPalette::Button));
    p.drawLine(inner.bottomLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomRight());
}

#include "moc_LeftPane.cpp"
