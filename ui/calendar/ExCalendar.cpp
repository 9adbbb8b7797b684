/*
 * Draws a month grid on a scroll area's viewport and turns mouse, key, wheel and scroll bar input
 * into calls on CalendarMonthModel, which holds the values, selection and scroll position. A
 * change goes to the model first, then the scroll bars are synced where the scrolling may have
 * moved, and the cell or the whole viewport is repainted from the model. Painting also records in
 * the model which texts were cut, and mouse moves read those marks to decide whether a tip is due.
 * CExCalendar supplies the drawing, place and tip test of its one text per day.
 */
#include "ui/calendar/ExCalendar.h"

#include "ui/MouseButtons.h"
#include "ui/TextFit.h"
#include "ui/propgrid/InplaceControls.h"

#include "core/Language.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

using M = CalendarMonthModel;

// Qt reports wheel turns in eighths of a degree, so a usual 15 degree notch arrives as 120.
constexpr int kCalendarWheelStep = 120;
constexpr QRgb kOutsideRangeFill = 0xF5F5F5;

// The right and bottom edges lie one past the cell, while this QRect constructor takes the last
// pixel inside. Left 70 and right 140 become pixels 70 to 139, which is a width of 70.
QRect ToQRect(const M::Rect& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void DrawBar(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    // A raised 3-D frame with a face-coloured inside.
    painter.fillRect(rect, palette.color(QPalette::Button));
    // The light edges come first, so the shadow lines drawn after them own the top right and
    // bottom left corners. The shadow pen stays set, so callers choose their own before drawing
    // text.
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(palette.color(QPalette::Shadow));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

CalendarWidgetBase::CalendarWidgetBase(CalendarMonthModel::Variant variant, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(variant)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, moves arrive only while a button is held, and neither the hand cursor nor
    // the tips would follow a plain hover.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so Qt need not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_toolTip = new CInplaceToolTip(viewport());
    if (const QFont* font = g_language.GetFont()) {
        setFont(*font);
        m_toolTip->SetTipFont(font);
    }
    // A day is as wide as the longest weekday name of the language needs.
    QStringList weekdays;
    for (unsigned d = 0; d < 7; ++d)
        weekdays << LangText(0, 0, 5000u + d);
    // SetCellWidth never goes below kCellWidth, so short weekday names leave the width at 70. The
    // names are the same texts, 5000 to 5006 from Sunday on, that paintEvent puts in the weekday
    // bars.
    m_model.SetCellWidth(FitWidth(M::kCellWidth, QFontMetrics(NormalFont()), weekdays, 2 * M::kMarginX + 1));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { ScrollBarMoved(false, v); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { ScrollBarMoved(true, v); });
    SyncScrollBars();
}

QFont CalendarWidgetBase::NormalFont() const
{
    const QFont* font = g_language.GetFont();
    return font != nullptr ? *font : this->font();
}

QFont CalendarWidgetBase::BoldFont() const
{
    if (const QFont* font = g_language.GetBoldFont())
        return *font;
    // A copy is made bold, so the widget's own font stays as it was.
    QFont bold = this->font();
    bold.setBold(true);
    return bold;
}

QString CalendarWidgetBase::PlaceholderText()
{
    return LangText(0, 0, 6, QStringLiteral("Multi-Value"));
}

int CalendarWidgetBase::TextHeight() const
{
    return QFontMetrics(NormalFont()).height();
}

void CalendarWidgetBase::SetNewDate(QDate date)
{
    m_model.SetNewDate(date);
    // Months differ in their number of rows, so the model reworks its scrolling for the new month
    // before the bars copy the range and position from it.
    m_model.OnSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
    viewport()->update();
}

QDate CalendarWidgetBase::NextMonth()
{
    // Counted from the 1st, 31 days reach the next month without skipping it: 1 January gives 1
    // February, and 1 February gives 3 or 4 March.
    SetNewDate(m_model.GetShownMonth().addDays(31));
    return m_model.GetShownMonth();
}

QDate CalendarWidgetBase::PrevMonth()
{
    // Two days back from the 1st is inside the previous month, for example 30 April from 1 May.
    SetNewDate(m_model.GetShownMonth().addDays(-2));
    return m_model.GetShownMonth();
}

void CalendarWidgetBase::Toggle31Day(bool on)
{
    m_model.Toggle31Day(on);
    m_model.OnSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
    viewport()->update();
}

void CalendarWidgetBase::SetSelItem(int day)
{
    // The old day is kept so that its selection frame is painted away as well. No DayNotify is
    // sent for a selection set by code.
    const int old = m_model.GetSelItem();
    m_model.SetSelItem(day);
    UpdateCell(old);
    UpdateCell(day);
}

void CalendarWidgetBase::SetRange(QDate start, QDate end, int dayCount)
{
    m_model.SetRange(start, end, dayCount);
    viewport()->update();
}

void CalendarWidgetBase::SetValue(int day, const QString& text, bool asOriginal, int value)
{
    m_model.SetItemText(day, text, asOriginal, value);
    UpdateCell(day);
    // TrackTip reads the text from the model, so this has to follow SetItemText.
    if (m_retrackTipOnSet && m_tipDay == day && m_tipValue == value)
        TrackTip(day, value);
}

void CalendarWidgetBase::SetItemMultiValue(int day)
{
    m_model.SetItemMultiValue(day);
    UpdateCell(day);
}

void CalendarWidgetBase::CommitAll()
{
    m_model.CommitAll();
    viewport()->update();
}

void CalendarWidgetBase::ResetAll()
{
    m_model.ResetAll();
    viewport()->update();
}

bool CalendarWidgetBase::GetItemRect(int day, QRect& rect) const
{
    M::Rect r;
    if (!m_model.GetItemRect(day, r))
        return false;
    rect = ToQRect(r);
    return true;
}

// Takes any day number: where GetItemRect yields no rectangle, nothing is repainted.
void CalendarWidgetBase::UpdateCell(int day)
{
    QRect rect;
    if (GetItemRect(day, rect))
        viewport()->update(rect);
}

void CalendarWidgetBase::SyncScrollBars()
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    // setRange and setValue emit valueChanged at once. Without this flag ScrollBarMoved would
    // write a half-synced position back into the model, for example when a smaller range cuts the
    // old value down.
    m_syncing = true;
    // A page of the scroll bars is one row or column, as a line is.
    horizontalScrollBar()->setPageStep(1);
    verticalScrollBar()->setPageStep(1);
    // The range has to be set before the value, because a scroll bar clamps its value to the range
    // it has. With 5 of the 7 columns visible the range is 0 to 2.
    horizontalScrollBar()->setRange(0, std::max(0, m_model.HorizontalMax(w)));
    horizontalScrollBar()->setValue(m_model.GetFirstVisibleColumn());
    verticalScrollBar()->setRange(0, std::max(0, m_model.VerticalMax(h)));
    verticalScrollBar()->setValue(m_model.GetFirstVisibleRow());
    m_syncing = false;
}

void CalendarWidgetBase::ScrollBarMoved(bool vertical, int value)
{
    if (m_syncing)
        return;
    m_model.OnScroll(vertical, M::Scroll::Track, value, viewport()->width(), viewport()->height());
    viewport()->update();
}

void CalendarWidgetBase::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_model.OnSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

bool CalendarWidgetBase::DrawLine(QPainter& painter, const QRect& rect, const QString& text) const
{
    const QFontMetrics metrics(painter.font());
    // Measured with the painter's current font, so the caller sets that font first. A text exactly
    // as wide as the rectangle is not cut.
    const bool cut = metrics.horizontalAdvance(text) > rect.width();
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     cut ? metrics.elidedText(text, Qt::ElideRight, rect.width()) : text);
    return cut;
}

void CalendarWidgetBase::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());  // the backing store buffers the paint
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    const int firstColumn = m_model.GetFirstVisibleColumn();
    const int firstRow = m_model.GetFirstVisibleRow();
    const int cellHeight = m_model.CellHeight();
    const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);

    painter.fillRect(viewport()->rect(), enabled ? pal.color(QPalette::Base) : pal.color(QPalette::Button));
    painter.setFont(NormalFont());

    // The bars cover just the columns from the first visible one on: scrolled by 2 columns of 70,
    // the title is 5 * 70 = 350 wide.
    const QRect title(0, 0, (7 - firstColumn) * m_model.CellWidth(), M::kTitleHeight);
    DrawBar(painter, title, pal);
    painter.setPen(enabled ? pal.color(QPalette::ButtonText) : grey);
    const QDate month = m_model.GetShownMonth();
    painter.drawText(title.adjusted(M::kMarginX, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 - %2").arg(month.year()).arg(month.month()));
    for (int c = firstColumn; c < 7; ++c) {
        const QRect bar((c - firstColumn) * m_model.CellWidth(), M::kTitleHeight, m_model.CellWidth(), M::kDayTop - M::kTitleHeight);
        DrawBar(painter, bar, pal);
        painter.setPen(enabled ? pal.color(QPalette::ButtonText) : grey);
        painter.drawText(bar.adjusted(M::kMarginX, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         LangText(0, 0, 5000u + unsigned(c)));
    }

    const int rows = m_model.GetRowCount() - firstRow;
    const int gridRight = (7 - firstColumn) * m_model.CellWidth();
    painter.setPen(pal.color(QPalette::Midlight));
    // Each line takes the last pixel row of its cells: with cells 50 high the first is at y = 40 -
    // 1 + 50 = 89, the end of the row that starts at 40.
    for (int k = 1; k <= rows; ++k)
        painter.drawLine(0, M::kDayTop - 1 + cellHeight * k, gridRight - 1, M::kDayTop - 1 + cellHeight * k);
    for (int j = 0; j < 7 - firstColumn; ++j)
        painter.drawLine(m_model.CellWidth() - 1 + m_model.CellWidth() * j, M::kDayTop, m_model.CellWidth() - 1 + m_model.CellWidth() * j,
                         M::kDayTop - 1 + cellHeight * rows);

    for (int day = 1; day <= m_model.ShownDayCount(); ++day) {
        QRect cell;
        // A cell scrolled above the day area would be painted over the title and weekday bars.
        if (!GetItemRect(day, cell) || cell.top() < M::kDayTop)
            continue;
        const QRect inner = cell.adjusted(0, 0, -1, -1);  // the grid lines stay
        QColor label = grey;
        if (enabled) {
            // Shading and label colour use different upper bounds. With bounds 4, 20 and 25
            // (lower, count, end), day 3 is shaded and grey, day 22 is grey but unshaded, and day
            // 10 is unshaded in the normal colour.
            if (m_model.IsOutsideRange(day))
                painter.fillRect(inner, QColor(kOutsideRangeFill));
            label = m_model.IsSelectable(day) ? pal.color(QPalette::Text) : grey;
        }
        // Looks at the Text value alone, the default of IsModified.
        const bool bold = m_markModified && m_model.IsModified(day);
        const QFont labelFont = bold ? BoldFont() : NormalFont();
        painter.setFont(labelFont);
        painter.setPen(label);
        painter.drawText(cell.left() + M::kMarginX, cell.top() + M::kMarginY, m_model.CellWidth(), TextHeight(),
                         Qt::AlignLeft | Qt::AlignTop,
                         bold ? QStringLiteral("%1 *").arg(day) : QString::number(day));
        PaintDayValues(painter, day, cell, label, labelFont);
        // Painted after the values so that it dims them too, and before the selection frame, which
        // stays clear.
        if ((m_model.GetState(day) & M::kBeyondMonth) != 0)
            painter.fillRect(inner, QBrush(QColor(255, 255, 255, 200), Qt::Dense4Pattern));  // dimmed
        if (enabled && day == m_model.GetSelItem()) {
            painter.setPen(QPen(hasFocus() ? QColor(255, 0, 0) : pal.color(QPalette::Shadow), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // A one pixel pen draws a rectangle one pixel wider and higher than its size, so the
            // frame is shrunk by one to keep off the grid lines.
            painter.drawRect(inner.adjusted(0, 0, -1, -1));
        }
    }
}

void CalendarWidgetBase::mousePressEvent(QMouseEvent* event)
{
    HideTip();
    if (!IsControlButton(event->button()))
        return;
    setFocus(Qt::MouseFocusReason);
    // Taken before OnButtonDown, which may move the selection; both cells are then repainted. The
    // notification carries the day selected after the press.
    const int old = m_model.GetSelItem();
    const int day = OnHitTest(event->position().toPoint());
    const int code = m_model.OnButtonDown(day, event->button() == Qt::RightButton, !isEnabled());
    if (old != m_model.GetSelItem()) {
        UpdateCell(old);
        UpdateCell(m_model.GetSelItem());
    }
    if (code != 0)
        emit DayNotify(code, m_model.GetSelItem());
}

void CalendarWidgetBase::HideTip()
{
    m_toolTip->Deactivate();
    m_tipDay = -1;
    m_tipValue = -1;
    if (m_tipHoldsMouse) {
        // Cleared before the release, so that a nested call finds no grab left to give up. The
        // mouse is released only if the viewport still holds it.
        m_tipHoldsMouse = false;
        if (QWidget::mouseGrabber() == viewport())
            viewport()->releaseMouse();
    }
}

void CalendarWidgetBase::TrackTip(int day, int value)
{
    const QString text = m_model.ItemIsMultiValue(day, value) ? PlaceholderText() : m_model.GetItemText(day, value);
    const QRect rect = ValueRect(day, value);
    m_toolTip->SetTextMargin(M::kMarginX);
    // The tip is placed on the screen rectangle where the value's text is drawn, with the same
    // left margin, so the full text lies over the cut one.
    m_toolTip->Track(QRect(viewport()->mapToGlobal(rect.topLeft()), rect.size()), text);
    m_tipDay = day;
    m_tipValue = value;
    // Moves off the text come back here while the mouse is over the tip or has left the calendar.
    if (m_toolTip->isVisible()) {
        if (QWidget::mouseGrabber() != viewport())
            viewport()->grabMouse();
        m_tipHoldsMouse = true;
    }
}

void CalendarWidgetBase::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // While the viewport holds the mouse, moves from outside it arrive here too. They count as day
    // 0, which ends a showing tip and with it the grab.
    int day = viewport()->rect().contains(point) ? OnHitTest(point) : 0;
    viewport()->setCursor(m_model.IsSelectable(day) && isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_tipDay >= 0) {
        if (m_tipDay == day && TipValueAt(day, point) == m_tipValue)
            return;  // the tip stays while the cursor stays on its day (on its line, with several)
        HideTip();
    }
    // HitTest can return days outside the month, and these have no value to show.
    if (day < 1 || day > M::kMaxDay)
        return;
    const int value = TipValueAt(day, point);
    if (value >= 0)
        TrackTip(day, value);
}

void CalendarWidgetBase::leaveEvent(QEvent* event)
{
    // The tip coming up under the mouse is a leave too; while it shows, moves come here anyway.
    if (!m_tipHoldsMouse)
        HideTip();
    QAbstractScrollArea::leaveEvent(event);
}

void CalendarWidgetBase::keyPressEvent(QKeyEvent* event)
{
    M::Key key;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = M::Key::Enter; break;
    case Qt::Key_Left: key = M::Key::Left; break;
    case Qt::Key_Right: key = M::Key::Right; break;
    case Qt::Key_Up: key = M::Key::Up; break;
    case Qt::Key_Down: key = M::Key::Down; break;
    default:
        // Not the calendar's: the scroll area would scroll by pages of its own.
        event->ignore();
        return;
    }
    const int old = m_model.GetSelItem();
    const int code = m_model.OnKey(key, !isEnabled(), viewport()->width(), viewport()->height());
    // The key may have moved the selection and scrolled the model to it, so the bars follow and
    // the whole grid is repainted.
    SyncScrollBars();
    viewport()->update();
    if (code != 0)
        emit DayNotify(code, old);
    event->accept();
}

void CalendarWidgetBase::wheelEvent(QWheelEvent* event)
{
    // Each full notch scrolls one row, and a positive delta goes back: 240 gives two steps back,
    // -120 one step forward.
    const int steps = event->angleDelta().y() / kCalendarWheelStep;
    for (int i = 0; i < std::abs(steps); ++i)
        m_model.OnScroll(true, steps > 0 ? M::Scroll::LineBack : M::Scroll::LineForward, 0, viewport()->width(),
                         viewport()->height());
    SyncScrollBars();
    viewport()->update();
    event->accept();
}

void CalendarWidgetBase::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The selection frame is red with the focus and shadow coloured without it, so its cell is
    // repainted on both focus changes.
    UpdateCell(m_model.GetSelItem());
}

void CalendarWidgetBase::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    UpdateCell(m_model.GetSelItem());
}

void CalendarWidgetBase::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Background, bar texts, day labels, range shading and the selection frame all depend on the
    // enabled state.
    if (event->type() == QEvent::EnabledChange)
        viewport()->update();
}

// --- CExCalendar ---

CExCalendar::CExCalendar(QWidget* parent) : CalendarWidgetBase(CalendarMonthModel::Variant::Single, parent) {}

QRect CExCalendar::ValueRect(int day, int) const
{
    QRect cell;
    if (!GetItemRect(day, cell))
        return {};
    // The text sits on the cell's bottom margin. For a cell at top 40, 50 high, with a text height
    // of 16, bottom is 85 and the text takes rows 69 to 84. A day without a cell rectangle gives
    // an empty one.
    const int bottom = cell.top() + m_model.CellHeight() - M::kMarginY;
    return QRect(QPoint(cell.left() + M::kMarginX, bottom - TextHeight()),
                 QPoint(cell.left() + m_model.CellWidth() - M::kMarginX - 1, bottom - 1));
}

int CExCalendar::TipValueAt(int day, QPoint) const
{
    // The point is not looked at, so the tip shows from anywhere in the day's cell, not just over
    // the text.
    return m_model.IsTruncated(day, M::Text) ? int(M::Text) : -1;
}

void CExCalendar::PaintDayValues(QPainter& painter, int day, const QRect&, const QColor& labelColor,
                                 const QFont& labelFont)
{
    const bool multi = m_model.ItemIsMultiValue(day);
    // The label font is bold for a marked day, and the cut is measured with it, so the same text
    // may be cut when modified and fit otherwise.
    painter.setFont(labelFont);
    painter.setPen(multi ? palette().color(QPalette::Button).darker(130) : labelColor);
    const bool cut = DrawLine(painter, ValueRect(day, M::Text), multi ? PlaceholderText() : m_model.GetItemText(day));
    // TipValueAt reads this mark, so whether a day offers a tip follows from its latest painting.
    m_model.SetTruncated(day, M::Text, cut);
}

#include "moc_ExCalendar.cpp"
