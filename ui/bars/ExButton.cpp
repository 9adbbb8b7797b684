/*
 * Turns mouse, leave and enabled-change events into three pieces of state, hover, left button down
 * and checked, from which painting picks the picture row. A press starts the capture watch and a
 * release inside the button ends in a command to the owner. When the watch reports that the mouse
 * is lost, the press is dropped without a command. Handlers change the state first and then ask
 * for a repaint, so painting only reads it.
 */
#include "ui/bars/ExButton.h"

#include "ui/MouseCaptureWatch.h"
#include "ui/bars/BarLayout.h"
#include "ui/frame/CommandTarget.h"
#include "ui/skin/SkinDraw.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

CExButton::CExButton(QWidget* parent)
    : QWidget(parent), m_captureWatch(std::make_unique<MouseCaptureWatch>(this, [this] { LoseMouse(); }))
{
    // Without tracking, Qt sends moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CExButton::~CExButton() = default;

bool CExButton::Create(QWidget* parent, const QRect& rect, unsigned id, bool checkButton, bool visible, bool enabled)
{
    setParent(parent);
    m_checkButton = checkButton;
    SetControlId(this, id);
    // A placement given earlier through SetAppearance is kept; only an empty one is filled from
    // rect.
    if (m_placement.isNull())
        m_placement = rect;
    setGeometry(rect);
    setEnabled(enabled);
    setVisible(visible);
    return true;
}

void CExButton::SetCheck(int state)
{
    if (m_checked == state)
        return;
    m_checked = state;
    update();
}

void CExButton::SetAppearance(int x, int y, int width, int height, int imageX, int imageY, bool reposition)
{
    m_placement = QRect(x, y, width, height);
    m_imageX = imageX;
    m_imageY = imageY;
    if (reposition) {
        setGeometry(m_placement);
        update();
    }
}

int CExButton::StateIndex() const
{
    return ExButtonStateIndex(isEnabled(), m_hover != 0, m_leftDown, m_checked != 0);
}

// Clearing the tracking flag makes the next move start the watch and the hover again. During a
// press carried outside, each such move sets the hover and drops it again in the same handler.
void CExButton::OnMouseLeave()
{
    // A press carried outside still holds the mouse until its release.
    if (!m_leftDown)
        m_captureWatch->Stop();
    m_tracking = 0;
    m_hover = 0;
    update();
}

void CExButton::LoseMouse()
{
    // The flag must fall first, because OnMouseLeave stops the watch only when no press is held.
    m_leftDown = false;
    OnMouseLeave();
}

void CExButton::OnMouseHover()
{
    m_hover = 1;
    update();
}

void CExButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int state = StateIndex();
    // Rows are as high as the button: with a height of 32, an image y of 64 and state 2, the
    // source starts at y = 128.
    if (DrawSkin(p, rect(), QRect(m_imageX, m_imageY + h * state, w, h)))
        return;
    // Plain look while no skin is loaded: a flat face that shows hot, pressed and checked.
    const QPalette& pal = palette();
    QColor face = pal.color(QPalette::Button);
    if (state == 1 || state == 5)
        face = face.lighter(112);
    else if (state == 2 || state == 4 || state == 6)
        face = face.darker(115);
    p.fillRect(rect(), face);
    if (state != 0 && state != 3) {
        p.setPen(pal.color(QPalette::Mid));
        // Qt draws an outline one pixel beyond the rectangle's width and height, so it is shrunk
        // to stay visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(state == 3 ? pal.color(QPalette::Disabled, QPalette::ButtonText) : pal.color(QPalette::ButtonText));
    const QRect glyph = rect().adjusted(w / 3, h / 3, -w / 3, -h / 3);
    p.drawRect(glyph);
}

void CExButton::mouseMoveEvent(QMouseEvent* e)
{
    // The release went where this button could not see it.
    if (m_leftDown && !(e->buttons() & Qt::LeftButton))
        m_leftDown = false;
    if (!m_tracking) {
        m_tracking = 1;
        m_captureWatch->Start();
        OnMouseHover();
    }
    const bool inside = rect().contains(e->position().toPoint());
    if (!inside && m_hover)
        OnMouseLeave();
    else if (inside && !m_hover)
        OnMouseHover();
    QWidget::mouseMoveEvent(e);
}

void CExButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_tracking = 1;
        m_captureWatch->Start();
        if (rect().contains(e->position().toPoint()))
            m_hover = 1;
        setFocus(Qt::MouseFocusReason);
        update();
    }
    QWidget::mousePressEvent(e);
}

void CExButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    // Only a press that kept the mouse ends in a click.
    const bool pressed = m_leftDown;
    // Cleared before OnMouseLeave can run, so that a release outside also stops the watch.
    m_leftDown = false;
    const bool over = pressed && m_hover && rect().contains(e->position().toPoint());
    if (!over) {
        OnMouseLeave();
        return;
    }
    // The check changes before the command goes out, so a handler that asks for it reads the new
    // state. Any value other than 1 turns into 1.
    if (m_checkButton)
        m_checked = m_checked == 1 ? 0 : 1;
    update();
    SendCommandToOwner(this, ControlId(this));
}

void CExButton::leaveEvent(QEvent* e)
{
    if (!m_leftDown)
        OnMouseLeave();
    QWidget::leaveEvent(e);
}

void CExButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::EnabledChange)
        return;
    // A button enabled under a resting pointer becomes hot at once instead of waiting for a move.
    // Tracking stays off, so the next move still starts the watch.
    if (isEnabled() && isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))) {
        OnMouseHover();
    } else if (!isEnabled()) {
        LoseMouse();
        return;
    }
    update();
}

#include "moc_ExButton.cpp"
