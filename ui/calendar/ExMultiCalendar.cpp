/*
 * Lays out, paints and hit-tests the stacked value lines inside a day cell. ValueRect supplies the
 * same rectangles to painting and to the tip search, so a tip matches the line on screen.
 * PaintDayValues stores in the model whether each line was cut, and TipValueAt reads those flags
 * later, so its answer depends on the last painting.
 */
#include "ui/calendar/ExMultiCalendar.h"

#include <QPainter>

namespace {
using M = CalendarMonthModel;
}

CExMultiCalendar::CExMultiCalendar(QWidget* parent) : CalendarWidgetBase(CalendarMonthModel::Variant::Multi, parent)
{
    m_retrackTipOnSet = false;  // a tip that is up keeps the text it showed
}

void CExMultiCalendar::SetItemMultiValueSubscriber(int day)
{
    m_model.SetItemMultiValue(day, M::Subscriber);
    UpdateCell(day);
}

void CExMultiCalendar::SetItemMultiValueMemo(int day)
{
    m_model.SetItemMultiValue(day, M::Memo);
    UpdateCell(day);
}

QRect CExMultiCalendar::ValueRect(int day, int value) const
{
    QRect cell;
    if (!GetItemRect(day, cell) || value < 0 || value >= M::kValueCount)
        return {};
    const int height = TextHeight();
    // Lines are stacked upwards from the bottom margin: with a text height of 15, value 2 ends at
    // the margin, value 1 ends 15 above it and value 0 ends 30 above it.
    const int bottom = cell.top() + m_model.CellHeight() - (M::kValueCount - 1 - value) * height - M::kMarginY;
    // QRect built from two points includes both corners, hence the - 1 on the right and bottom.
    return QRect(QPoint(cell.left() + M::kMarginX, bottom - height),
                 QPoint(cell.left() + m_model.CellWidth() - M::kMarginX - 1, bottom - 1));
}

int CExMultiCalendar::TipValueAt(int day, QPoint point) const
{
    for (int value = 0; value < M::kValueCount; ++value)
        if (m_model.IsTruncated(day, value) && ValueRect(day, value).contains(point))
            return value;
    return -1;
}

void CExMultiCalendar::PaintDayValues(QPainter& painter, int day, const QRect&, const QColor&, const QFont&)
{
    // The lines keep their own colour, so they stay readable on days that cannot be chosen.
    for (int value = 0; value < M::kValueCount; ++value) {
        const bool multi = m_model.ItemIsMultiValue(day, value);
        painter.setFont(m_markModified && m_model.IsModified(day, value) ? BoldFont() : NormalFont());
        painter.setPen(palette().color(multi ? QPalette::Disabled : QPalette::Active, QPalette::Text));
        const bool cut =
            DrawLine(painter, ValueRect(day, value), multi ? PlaceholderText() : m_model.GetItemText(day, value));
        m_model.SetTruncated(day, value, cut);
    }
}

#include "moc_ExMultiCalendar.cpp"
