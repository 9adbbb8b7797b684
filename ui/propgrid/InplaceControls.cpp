/*
 * Shows a cell's full text in a pop-up tip and edits a date so that a value the picker cannot hold
 * stays on screen as typed. The tip hands its mouse input to its owner. The date editor has two
 * states, told apart by m_diverged. While it is false, QDateTimeEdit works the keys, m_typing
 * records them alongside, and a difference between the two leads to Diverge. While it is true, the
 * line edit shows the text of m_typing and the keys change that text, until TakeTypedText turns it
 * into a date or DropTypedText gives it up; dateTime() keeps the last value held meanwhile.
 */
#include "ui/propgrid/InplaceControls.h"

#include "ui/ScreenPlacement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

CInplaceToolTip::CInplaceToolTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), m_owner(owner)
{
    // The tip must take neither activation nor focus, or an editor open in the owner would lose it
    // as the tip appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Moves without a pressed button must arrive too, so that event() can pass them to the owner.
    setMouseTracking(true);
}

QFont CInplaceToolTip::TipFont() const
{
    return m_hasFont ? m_font : QApplication::font();
}

// The font is copied, so the pointer need only live for the call; null goes back to the
// application font. A tip already up keeps its size until Track gets another rectangle or text.
void CInplaceToolTip::SetTipFont(const QFont* font)
{
    m_hasFont = font != nullptr;
    if (font != nullptr)
        m_font = *font;
}

void CInplaceToolTip::Track(const QRect& rect, const QString& text)
{
    // This also holds after Hide(): a tip dismissed by a click stays away while the same cell is
    // tracked again.
    if (rect == m_lastRect && text == m_text)
        return;
    m_lastRect = rect;
    m_text = text;
    const QFontMetrics metrics(TipFont());
    int width = 0;
    int height = 0;
    // A single line keeps the cell's height and takes the width it needs: a text of 80 pixels with
    // a margin of 10 gives a tip 100 wide.
    if (!text.contains(u'\n')) {
        width = metrics.horizontalAdvance(text) + 2 * m_margin;
        height = rect.height();
    } else {
        // The height of 12 is no limit, since the measured rectangle grows downwards with the
        // wrapped lines; the width is what wraps them.
        const QRect measured = metrics.boundingRect(QRect(0, 0, kWrapWidth, 12), Qt::TextWordWrap, text);
        width = measured.width() + 2 * m_margin;
        height = measured.height() + 2 * m_margin;
    }
    QRect tip(rect.left(), rect.top(), width, height);
    // In a right-to-left owner the right edges meet, so a long text extends to the left of the
    // cell.
    if (m_owner != nullptr && m_owner->layoutDirection() == Qt::RightToLeft)
        tip.moveRight(rect.right());
    // Reached by wrapped text alone, as a single line already has the cell's height. The tip is
    // stretched to cover the whole cell.
    if (tip.height() < rect.height()) {
        tip.setTop(rect.top());
        tip.setBottom(rect.bottom());
    }
    // The screen is looked up from the tip's top left pixel, not from its whole area, which may
    // reach over onto the next screen.
    tip = KeepFrameOnScreen(tip, AvailableScreenGeometry(QRect(tip.topLeft(), QSize(1, 1)), m_owner));
    setGeometry(tip);
    show();
    raise();
    // A new text of the same size changes no geometry, and show() does nothing on a visible tip,
    // so this is what draws it.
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
    // The one-pixel pen draws the right and bottom edges one pixel past the rectangle, outside the
    // widget without this adjustment.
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
    case QEvent::Wheel: {
        // The wheel turns what lies under the tip.
        Hide();
        auto* wheel = static_cast<QWheelEvent*>(e);
        if (m_owner != nullptr) {
            // The position is worked out anew from the global one, because the event's own
            // position counts from the tip's corner.
            QWheelEvent forwarded(m_owner->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted(), wheel->source());
            QApplication::sendEvent(m_owner, &forwarded);
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // A mere move leaves the tip up but still reaches the owner, which can follow the pointer
        // through the tip.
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

// Keys that enter nothing by themselves. Pressing one neither ends the state after Ctrl+A nor
// counts as another key in the typing record.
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
    // Clicks in the text go to the child line edit and not to this widget, so eventFilter has to
    // watch it.
    lineEdit()->installEventFilter(this);
    // The arrows, the wheel and the calendar choose a value: every field holds what it shows.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // During a key, keyPressEvent compares the typed digits with the picker's text afterwards.
        // Recording the value here would overwrite those digits before the comparison.
        if (m_inKey)
            return;
        m_diverged = false;
        m_typing.Shown(ValueText());
        ShowRefusal(false);
    });
}

// Formatted from the value itself, so it is right even while the line edit holds typed text.
QString CInplaceDateTime::ValueText() const
{
    return textFromDateTime(dateTime());
}

void CInplaceDateTime::StartTyping()
{
    m_replacing = false;
    // The picker's own text must be back in the line edit before text() is recorded below.
    if (m_diverged) {
        m_diverged = false;
        HideTypedText();
    }
    std::vector<int> widths;
    // The digits each field takes, in display order: year, month, day gives 4, 2, 2.
    for (int i = 0; i < sectionCount(); ++i)
        widths.push_back(sectionAt(i) == YearSection ? 4 : 2);
    m_typing.SetWidths(std::move(widths));
    m_typing.Shown(text());
    ShowRefusal(false);
    setSelectedSection(sectionAt(0));
}

QString CInplaceDateTime::ShownText() const
{
    return lineEdit()->text();
}

void CInplaceDateTime::ShowRefusedText(const QString& typed)
{
    StartTyping();
    // With another number of fields the text cannot be matched to the sections; the picker then
    // stays as StartTyping left it, showing its own value.
    if (DateFieldTyping::Fields(typed).size() != size_t(sectionCount()))
        return;
    m_typing.Shown(typed);
    Diverge(0);
    m_typing.SelectOn(0);
    ShowTypedText();
}

bool CInplaceDateTime::TakeTypedValue()
{
    // The operator is finishing here, so the typed text is tried even if its current field is not
    // full.
    if (m_diverged)
        return TakeTypedText(false);
    const bool wasInKey = m_inKey;
    m_inKey = true;   // the fix-up of a last field is no choice of the picker's
    interpretText();
    m_inKey = wasInKey;
    // Interpreting may have changed a number to one the picker can hold. The record still has what
    // was typed, so the difference shows, and the value is refused instead of silently altered.
    if (m_typing.Differs(text())) {
        Diverge(m_typing.TypedField() >= 0 ? m_typing.TypedField() : currentSectionIndex());
        return false;
    }
    ShowRefusal(false);
    return true;
}

void CInplaceDateTime::Diverge(int field)
{
    m_typing.StartOn(field);
    m_diverged = true;
    ShowRefusal(true);
    ShowTypedText();
}

// Tries to turn the typed text into the picker's value. On false nothing has changed and the text
// stays up in red. With whenFieldDone, as after each key, a field still being typed is not tried
// yet, so half a number is not taken for a whole one.
bool CInplaceDateTime::TakeTypedText(bool whenFieldDone)
{
    if (whenFieldDone && !m_typing.FieldDone())
        return false;
    std::vector<DateFieldTyping::Part> parts;
    for (int i = 0; i < sectionCount(); ++i) {
        switch (sectionAt(i)) {
        case YearSection: parts.push_back(DateFieldTyping::Part::Year); break;
        case MonthSection: parts.push_back(DateFieldTyping::Part::Month); break;
        case DaySection: parts.push_back(DateFieldTyping::Part::Day); break;
        case HourSection: parts.push_back(DateFieldTyping::Part::Hour); break;
        case MinuteSection: parts.push_back(DateFieldTyping::Part::Minute); break;
        case SecondSection: parts.push_back(DateFieldTyping::Part::Second); break;
        default: return false;   // a field this picker does not show as a number
        }
    }
    QDateTime date;
    // The range is checked first because setDateTime would move a date outside it to the nearest
    // limit, which is not what was typed.
    if (!m_typing.TypedDate(parts, dateTime(), date) || date < minimumDateTime() || date > maximumDateTime())
        return false;
    const int field = m_typing.CurrentField();
    // The typed state ends before setDateTime, so that owners told of the change already find the
    // picker showing its own text.
    m_diverged = false;
    HideTypedText();
    setDateTime(date);   // a date typed is a date given: the owners hear of it
    // Done here as well as in the dateTimeChanged handler, since a date equal to the held one
    // sends no signal.
    m_typing.Shown(ValueText());
    ShowRefusal(false);
    setSelectedSection(sectionAt(field));
    return true;
}

// The picker's value was not touched while the text differed, so going back to it needs no
// setDateTime and owners are told nothing.
void CInplaceDateTime::DropTypedText()
{
    if (!m_diverged)
        return;
    const int field = m_typing.CurrentField();
    m_diverged = false;
    HideTypedText();
    m_typing.Shown(ValueText());
    ShowRefusal(false);
    setSelectedSection(sectionAt(field));
}

void CInplaceDateTime::ShowTypedText()
{
    QLineEdit* line = lineEdit();
    const QString typed = m_typing.TypedText(ValueText());
    // The picker itself never reads this text: it keeps its own value until the typed text reads
    // as a date. Its checks would make the text into one it can hold.
    const QSignalBlocker block(line);
    if (line->text() != typed) {
        const QValidator* check = line->validator();
        line->setValidator(nullptr);
        line->setText(typed);
        line->setValidator(check);
    }
    const std::vector<DateFieldTyping::Field> fields = DateFieldTyping::Fields(typed);
    const int field = m_typing.CurrentField();
    if (field >= 0 && size_t(field) < fields.size()) {
        const DateFieldTyping::Field& f = fields[size_t(field)];
        // A fresh field is shown selected, as the next digit replaces it; in a field already begun
        // the cursor stands behind its last digit.
        if (m_typing.FreshField())
            line->setSelection(f.start, f.length);
        else
            line->setCursorPosition(f.start + f.length);
    }
}

void CInplaceDateTime::HideTypedText()
{
    // Swapping the text is no edit, so the picker must not hear of it.
    const QSignalBlocker block(lineEdit());
    lineEdit()->setText(ValueText());
}

bool CInplaceDateTime::event(QEvent* e)
{
    // Events the picker answers by reading its text (leaving it, stepping, showing it again) see
    // its own text, then the typed one is shown again.
    bool readsText = false;
    switch (e->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LocaleChange:
    case QEvent::Timer:
        readsText = m_diverged;
        break;
    default:
        break;
    }
    if (readsText)
        HideTypedText();
    const bool result = QDateTimeEdit::event(e);
    // m_diverged is asked again because the event itself may have ended the typed state, for
    // example by a digit that completed a date; the picker's own text then stays.
    if (readsText && m_diverged)
        ShowTypedText();
    return result;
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

// The normal colours come from the application's palette for this widget, not from the editor's
// own, which may already be red. Other roles of the editor's palette are kept.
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
    // A refusal goes before the greyed look, so a refused text is red even when the check box is
    // cleared.
    shown.setColor(QPalette::Text, m_refused  ? QColor(Qt::red)
                                   : m_noDate ? normal.color(QPalette::Disabled, QPalette::Text)
                                              : normal.color(QPalette::Text));
    shown.setColor(QPalette::HighlightedText, m_refused ? QColor(Qt::red) : normal.color(QPalette::HighlightedText));
    setPalette(shown);
}

void CInplaceDateTime::SelectField(int field)
{
    // Callers may step past either end: with three fields, Right on field 2 asks for 3 and stays
    // on 2, and Left on field 0 asks for -1 and stays on 0.
    field = std::clamp(field, 0, std::max(0, sectionCount() - 1));
    if (m_diverged) {
        m_typing.SelectOn(field);
        ShowTypedText();
        return;
    }
    m_typing.OtherKey();
    setSelectedSection(sectionAt(field));
}

// QDateTimeEdit has no public call that opens its calendar, so a click on its arrow is sent
// instead. Nothing happens for a read-only picker or a style without an arrow.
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
    // Put back only if it was off before, so a setting made elsewhere survives.
    if (propagating)
        setAttribute(Qt::WA_NoMousePropagation, false);
}

bool CInplaceDateTime::eventFilter(QObject* watched, QEvent* e)
{
    // A click in the text selects the field under it, as a press on a field of the platform's
    // picker does.
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // The filter runs before the line edit has handled the release. The zero timer waits until
        // the cursor and selection are final.
        QTimer::singleShot(0, this, [self = QPointer<CInplaceDateTime>(this)] {
            // While the picker shows its own text, a selection already there, such as one made by
            // dragging, is left alone.
            if (self && (self->m_diverged || !self->lineEdit()->hasSelectedText()))
                self->SelectField(DateFieldTyping::FieldAt(self->lineEdit()->text(), self->lineEdit()->cursorPosition()));
        });
    }
    return QDateTimeEdit::eventFilter(watched, e);
}

void CInplaceDateTime::keyPressEvent(QKeyEvent* e)
{
    // This local hides the picker's text(), hence this->text() further down.
    const QString text = e->text();
    // Without the keypad flag, digits and arrows of the keypad pass the modifier tests like the
    // others.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->matches(QKeySequence::SelectAll)) {
        // The whole value shows taken; what is typed next replaces it field by field, as a value
        // typed into the picker just opened.
        StartTyping();
        lineEdit()->selectAll();
        m_replacing = true;
        e->accept();
        return;
    }
    // The first real key after Ctrl+A goes to the first field; otherwise it would act on the whole
    // selected text.
    if (m_replacing && !IsModifierKey(e->key())) {
        m_replacing = false;
        setSelectedSection(sectionAt(0));
    }
    if ((e->key() == Qt::Key_F4 && mods == Qt::NoModifier) || (e->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
        if (calendarPopup()) {
            // The typed text goes first, so that the calendar opens on the value the picker really
            // holds.
            DropTypedText();
            DropCalendar();
            e->accept();
            return;
        }
    }
    if (m_diverged) {
        TypeInTypedText(e);
        return;
    }
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && mods == Qt::NoModifier) {
        SelectField(currentSectionIndex() + (e->key() == Qt::Key_Right ? 1 : -1));
        e->accept();
        return;
    }
    // Shift is allowed because some keyboard layouts need it for digits or separators; with Ctrl
    // or Alt the key is a command.
    const bool typed = text.size() == 1 && !(mods & ~Qt::ShiftModifier);
    const int field = currentSectionIndex();
    if (typed && DateFieldTyping::IsSeparator(text[0])) {
        const int next = m_typing.Separator(field, sectionCount());
        if (next >= 0)
            setSelectedSection(sectionAt(next));
        e->accept();
        return;
    }
    // Read before the picker handles the key, as is field above: the digit replaces the selection,
    // and a full field may move the picker on to the next one.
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
    // For 29 typed as the day of a February in a common year, the picker cannot show the 29, so
    // the texts differ and the typed one takes over.
    if (m_typing.Differs(this->text()))
        Diverge(field);
}

void CInplaceDateTime::TypeInTypedText(QKeyEvent* e)
{
    const QString text = e->text();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool typed = text.size() == 1 && !(mods & ~Qt::ShiftModifier);
    // Accepted up front: a key that ends at the bare return below changes nothing, yet does not
    // travel on to the parent.
    e->accept();
    if (IsStepKey(e->key())) {
        // The arrows step the picker's own value.
        DropTypedText();
        QDateTimeEdit::keyPressEvent(e);
        return;
    }
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && mods == Qt::NoModifier) {
        SelectField(m_typing.CurrentField() + (e->key() == Qt::Key_Right ? 1 : -1));
        return;
    }
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        m_typing.EraseOn();
    else if (typed && text[0].isDigit())
        m_typing.TypeOn(text[0]);
    else if (typed && DateFieldTyping::IsSeparator(text[0]))
        m_typing.SeparatorOn();
    else
        return;   // the picker takes digits only
    TakeTypedText(true);
}
