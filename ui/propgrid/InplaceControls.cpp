#include "ui/propgrid/InplaceControls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QTimer>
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
    QScreen* screen = QGuiApplication::screenAt(tip.topLeft());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : tip;
    if (tip.width() > work.width()) {
        tip.setLeft(work.left());
        tip.setRight(work.right());
    } else if (tip.right() > work.right()) {
        tip.moveRight(work.right());
    } else if (tip.left() < work.left()) {
        tip.moveLeft(work.left());
    }
    if (tip.height() > work.height()) {
        tip.setTop(work.top());
        tip.setBottom(work.bottom());
    } else if (tip.bottom() > work.bottom()) {
        tip.moveBottom(work.bottom());
    } else if (tip.top() < work.top()) {
        tip.moveTop(work.top());
    }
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

bool IsStepKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

CInplaceDateTime::CInplaceDateTime(QWidget* parent) : QDateTimeEdit(parent)
{
    setFrame(false);
    lineEdit()->installEventFilter(this);
    // The arrows, the wheel and the calendar choose a value: every field holds what it shows.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_inKey)
            m_typing.Shown(text());
        ShowRefusal(m_typing.Differs(text()));
    });
}

void CInplaceDateTime::StartTyping()
{
    m_typing.Shown(text());
    ShowRefusal(false);
    setSelectedSection(sectionAt(0));
}

bool CInplaceDateTime::TakeTypedValue()
{
    const bool wasInKey = m_inKey;
    m_inKey = true;   // the fix-up of a last field is no choice of the picker's
    interpretText();
    m_inKey = wasInKey;
    ShowRefusal(m_typing.Differs(text()));
    return !m_refused;
}

void CInplaceDateTime::ShowRefusal(bool refused)
{
    if (refused == m_refused)
        return;
    m_refused = refused;
    UpdateTextColour();
}

void CInplaceDateTime::ShowNoDate(bool noDate)
{
    if (noDate == m_noDate)
        return;
    m_noDate = noDate;
    UpdateTextColour();
}

void ShowTextRefused(QWidget* editor, bool refused)
{
    // Red whether the text is selected or not: the editor taking the focus back selects it.
    const QPalette normal = QApplication::palette(editor);
    QPalette shown = editor->palette();
    shown.setColor(QPalette::Text, refused ? QColor(Qt::red) : normal.color(QPalette::Text));
    shown.setColor(QPalette::HighlightedText, refused ? QColor(Qt::red) : normal.color(QPalette::HighlightedText));
    editor->setPalette(shown);
}

void CInplaceDateTime::UpdateTextColour()
{
    const QPalette normal = QApplication::palette(this);
    QPalette shown = palette();
    shown.setColor(QPalette::Text, m_refused  ? QColor(Qt::red)
                                   : m_noDate ? normal.color(QPalette::Disabled, QPalette::Text)
                                              : normal.color(QPalette::Text));
    setPalette(shown);
}

void CInplaceDateTime::SelectField(int field)
{
    m_typing.OtherKey();
    setSelectedSection(sectionAt(std::clamp(field, 0, std::max(0, sectionCount() - 1))));
}

void CInplaceDateTime::DropCalendar()
{
    if (!calendarPopup() || isReadOnly())
        return;
    // The picker opens its calendar on a press on its arrow.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    if (arrow.isEmpty())
        return;
    const QPointF at = arrow.center();
    // The press is the picker's own: should it leave it, it must not reach the window below.
    const bool propagating = !testAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_NoMousePropagation);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(this, &release);
    if (propagating)
        setAttribute(Qt::WA_NoMousePropagation, false);
}

bool CInplaceDateTime::eventFilter(QObject* watched, QEvent* e)
{
    // A click in the text selects the field under it, as a press on a field of the platform's
    // picker does.
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        QTimer::singleShot(0, this, [self = QPointer<CInplaceDateTime>(this)] {
            if (self && !self->lineEdit()->hasSelectedText())
                self->SelectField(DateFieldTyping::FieldAt(self->text(), self->lineEdit()->cursorPosition()));
        });
    }
    return QDateTimeEdit::eventFilter(watched, e);
}

void CInplaceDateTime::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_F4 && mods == Qt::NoModifier) || (e->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
        if (calendarPopup()) {
            DropCalendar();
            e->accept();
            return;
        }
    }
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && mods == Qt::NoModifier) {
        SelectField(currentSectionIndex() + (e->key() == Qt::Key_Right ? 1 : -1));
        e->accept();
        return;
    }
    const bool typed = text.size() == 1 && !(mods & ~Qt::ShiftModifier);
    const int field = currentSectionIndex();
    if (typed && DateFieldTyping::IsSeparator(text[0])) {
        const int next = m_typing.Separator(field, sectionCount());
        if (next >= 0)
            setSelectedSection(sectionAt(next));
        e->accept();
        return;
    }
    const bool fresh = lineEdit()->hasSelectedText();
    m_inKey = true;
    QDateTimeEdit::keyPressEvent(e);
    m_inKey = false;
    if (typed && text[0].isDigit())
        m_typing.Digit(field, text[0], fresh, currentSectionIndex());
    else if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        m_typing.Erased(field, this->text());
    else if (IsStepKey(e->key()))
        m_typing.Shown(this->text());   // the field holds the number the picker stepped to
    else if (!IsModifierKey(e->key()))
        m_typing.OtherKey();
    ShowRefusal(m_typing.Differs(this->text()));
}
