/*
 * A push button that can turn into an arrow button with its own painting and mouse handling;
 * without the drop-down flag, events go to QPushButton. In drop-down mode, m_hover and m_leftDown
 * drive the drawing, and the capture watch runs while the pointer is inside or a press is held.
 * When the watch reports the mouse lost, LoseMouse cancels the press without sending a command.
 */
#include "ui/bars/DropDownButton.h"

#include "ui/MouseCaptureWatch.h"
#include "ui/frame/CommandTarget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

QPolygon DropDownArrow(const QRect& button)
{
    // The arrow grows with the button's height. A 25 by 25 button at the origin gives s = 8, a tip
    // at (11, 17) and upper corners at (3, 8) and (20, 8).
    const int s = ((button.height() - 15) >> 1) + 3;
    const int cx = button.left() + button.width() / 2;
    const int cy = button.top() + button.height() / 2;
    return QPolygon({QPoint(cx - 1, cy + s / 2 + 1), QPoint(cx - 1 - s, cy + s / 2 - s), QPoint(cx + s, cy + s / 2 - s)});
}

CDropDownButton::CDropDownButton(QWidget* parent)
    : QPushButton(parent), m_captureWatch(std::make_unique<MouseCaptureWatch>(this, [this] { LoseMouse(); }))
{
}

CDropDownButton::~CDropDownButton() = default;

bool CDropDownButton::Create(const QString& text, QWidget* parent, const QRect& rect, unsigned id, bool dropDown)
{
    setParent(parent);
    setText(text);
    setGeometry(rect);
    SetControlId(this, id);
    m_dropDown = dropDown;
    // Hovering is detected from move events, which arrive without a pressed button only when
    // tracking is on.
    setMouseTracking(dropDown);
    show();
    return true;
}

void CDropDownButton::OnMouseLeave()
{
    // A press carried outside still holds the mouse until its release.
    if (!m_leftDown)
        m_captureWatch->Stop();
    m_hover = 0;
    update();
}

void CDropDownButton::OnMouseHover()
{
    m_captureWatch->Start();
    m_hover = 1;
    update();
}

void CDropDownButton::LoseMouse()
{
    // Cleared first, because OnMouseLeave keeps the watch running while a press is held.
    m_leftDown = false;
    OnMouseLeave();
}

void CDropDownButton::paintEvent(QPaintEvent* e)
{
    if (!m_dropDown) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect();
    // A press dragged outside is drawn raised again, though it is still held.
    const bool pressed = m_hover && m_leftDown;
    if (pressed)
        option.state |= QStyle::State_Sunken;
    if (m_hover)
        option.state |= QStyle::State_MouseOver;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawPolygon(DropDownArrow(rect().translated(pressed ? 1 : 0, pressed ? 1 : 0)));
}

void CDropDownButton::mousePressEvent(QMouseEvent* e)
{
    if (!m_dropDown) {
        QPushButton::mousePressEvent(e);
        return;
    }
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_captureWatch->Start();
    }
    update();
}

void CDropDownButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dropDown) {
        QPushButton::mouseMoveEvent(e);
        return;
    }
    // The release went where this button could not see it.
    if (m_leftDown && !(e->buttons() & Qt::LeftButton)) {
        // The press is dropped without a command, and before the inside test, so that a leave
        // found there can stop the watch.
        m_leftDown = false;
        update();
    }
    const bool inside = rect().contains(e->position().toPoint());
    if (inside && !m_hover)
        OnMouseHover();
    else if (!inside && m_hover)
        OnMouseLeave();
}

void CDropDownButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_dropDown) {
        QPushButton::mouseReleaseEvent(e);
        return;
    }
    // Only a press that kept the mouse sends the command.
    if (e->button() != Qt::LeftButton || !m_leftDown)
        return;
    // Clearing the press first lets OnMouseLeave stop the watch. A release outside ends the hover,
    // but the command below is still sent.
    m_leftDown = false;
    if (!rect().contains(e->position().toPoint()))
        OnMouseLeave();
    update();
    const unsigned id = ControlId(this);
    emit commandSent(id);
    SendCommandToOwner(this, id);
}

void CDropDownButton::leaveEvent(QEvent* e)
{
    // During a press, mouseMoveEvent tracks leaving and re-entering instead.
    if (m_dropDown && !m_leftDown)
        OnMouseLeave();
    QPushButton::leaveEvent(e);
}

#include "moc_DropDownButton.cpp"
