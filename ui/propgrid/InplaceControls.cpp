#include "ui/propgrid/InplaceControls.h"

#include "ui/ScreenPlacement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

CInplaceToolTip::CInplaceToolTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), m_owner(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

QFont CInplaceToolTip::TipFont() const
{
    return m_hasFont ? m_font : QApplication::font();
}

void CInplaceToolTip::SetTipFont(const QFont* font)
{
    m_hasFont = font != nullptr;
    if (font != nullptr)
        m_font = *font;
}

void CInplaceToolTip::Track(const QRect& rect, const QString& text)
{
    if (rect == m_lastRect && text == m_text)
        return;
    m_lastRect = rect;
    m_text = text;
    const QFontMetrics metrics(TipFont());
    int width = 0;
    int height = 0;
    if (!text.contains(u'\n')) {
        width = metrics.horizontalAdvance(text) + 2 * m_margin;
        height = rect.height();
    } else {
        const QRect measured = metrics.boundingRect(QRect(0, 0, kWrapWidth, 12), Qt::TextWordWrap, text);
        width = measured.width() + 2 * m_margin;
        height = measured.height() + 2 * m_margin;
    }
    QRect tip(rect.left(), rect.top(), width, height);
    if (m_owner != nullptr && m_owner->layoutDirection() == Qt::RightToLeft)
        tip.moveRight(rect.right());
    if (tip.height() < rect.height()) {
        tip.setTop(rect.top());
        tip.setBottom(rect.bottom());
    }
    tip = KeepFrameOnScreen(tip, AvailableScreenGeometry(QRect(tip.topLeft(), QSize(1, 1)), m_owner));
    setGeometry(tip);
    show();
    raise();
    repaint();
}

void CInplaceToolTip::Hide()
{
    hide();
}

void CInplaceToolTip::Deactivate()
{
    m_text.clear();
    m_lastRect = QRect();
    hide();
}

void CInplaceToolTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette palette = QToolTip::palette();
    painter.fillRect(rect(), palette.color(QPalette::ToolTipBase));
    painter.setPen(palette.color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(TipFont());
    if (!m_text.contains(u'\n')) {
        painter.drawText(rect().adjusted(m_margin, 0, -m_margin, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_text);
    } else {
        QRect area = rect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
        if (area.height() < m_lastRect.height())
            area.setTop(area.top() + (m_lastRect.height() - area.height()) / 2);
        painter.drawText(area, Qt::TextWordWrap, m_text);
    }
}

bool CInplaceToolTip::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (e->type() != QEvent::MouseMove)
            Hide();
        if (m_owner != nullptr) {
            const QPointF local = m_owner->mapFromGlobal(mouse->globalPosition());
            QMouseEvent forwarded(e->type(), local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                  mouse->modifiers());
            QApplication::sendEvent(m_owner, &forwarded);
        }
        return true;
    }
    default:
        return QWidget::event(e);
    }
}

namespace {

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

CInplaceDateTime::CInplaceDateTime(QWidget* parent) : QDateTimeEdit(parent)
{
    setFrame(false);
}

void CInplaceDateTime::StartTyping()
{
    m_typing = {};
    setSelectedSection(sectionAt(0));
}

void CInplaceDateTime::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    const bool typed = text.size() == 1 && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (!typed) {
        // Shift on its way to a ':' leaves the typing as it was.
        if (!IsModifierKey(e->key()))
            m_typing.OtherKey();
        QDateTimeEdit::keyPressEvent(e);
        return;
    }
    const int field = currentSectionIndex();
    if (DateFieldTyping::IsSeparator(text[0])) {
        const int next = m_typing.Separator(field, sectionCount());
        if (next >= 0)
            setSelectedSection(sectionAt(next));
        e->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(e);
    if (text[0].isDigit())
        m_typing.Digit(field, currentSectionIndex());
    else
        m_typing.OtherKey();
}
