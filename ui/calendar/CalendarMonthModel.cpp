/*
 * Keeps the state of one calendar page: the month and its grid, the texts and flags of each day,
 * the selection, the allowed range and the scroll position. It draws nothing; the caller passes in
 * the client size and mouse position and gets back rectangles, day numbers or a notification code.
 * Changing the month or the 31-day mode recomputes the grid first, then the day states, the
 * selection and the range bounds, because each later step relies on the earlier ones. Each value
 * has a current and an original text, between which CommitAll and ResetAll copy.
 */
#include "ui/calendar/CalendarMonthModel.h"

#include <algorithm>

namespace {

// With every date reduced to the first, months can be compared by plain date comparison.
QDate FirstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

} // namespace

CalendarMonthModel::CalendarMonthModel(Variant variant, QDate today) : m_variant(variant)
{
    SetNewDate(today);
}

void CalendarMonthModel::SetNewDate(QDate date)
{
    // An invalid date leaves the page as it was.
    if (!date.isValid())
        return;
    m_month = FirstOfMonth(date);
    m_daysInMonth = m_month.daysInMonth();
    // The modulo turns Sunday into column 0: a month starting on Wednesday begins in column 3.
    m_firstColumn = m_month.dayOfWeek() % 7;  // Qt counts Monday 1 .. Sunday 7
    // Rounds up to whole weeks: first column 6 with 31 days gives (6 + 31 + 6) / 7 = 6 rows, first
    // column 0 with 28 days gives 4.
    m_rowCount = (m_firstColumn + ShownDayCount() + 6) / 7;
    RewriteStates();
    ClampSelection();
    ApplyRange();
}

QDate CalendarMonthModel::NextMonth()
{
    // From the first of a month, 31 days always end in the next one: 1 January gives 1 February,
    // and 1 February gives 3 or 4 March.
    SetNewDate(m_month.addDays(31));
    return m_month;
}

QDate CalendarMonthModel::PrevMonth()
{
    SetNewDate(m_month.addDays(-2));
    return m_month;
}

void CalendarMonthModel::Toggle31Day(bool on)
{
    m_mode31 = on;
    m_rowCount = (m_firstColumn + ShownDayCount() + 6) / 7;
    RewriteStates();
    ClampSelection();
    ApplyRange();
}

// Assigns the whole state, so modified and multi-value flags are lost whenever the month or the
// mode changes. Texts, originals and data stay in their slots and must be filled anew for another
// month.
void CalendarMonthModel::RewriteStates()
{
    for (int day = 1; day <= kMaxDay; ++day) {
        const uint32_t state = day <= m_daysInMonth ? kExists : (m_mode31 ? kBeyondMonth : 0);
        for (DayValue& value : m_days[size_t(day - 1)].values)
            value.state = state;
    }
}

// Only ever lowers the selection: day 31 becomes 30 in a 30-day month, while 0, no selection,
// stays 0.
void CalendarMonthModel::ClampSelection()
{
    m_selected = std::min(m_selected, ShownDayCount());
}

// Works out the bounds of the range on the shown page. Each bound lies one day outside the days it
// encloses. For 10 March to 20 April, the March page gets lower bound 9 and end bound 32, the
// April page 0 and 21. The count bound follows from dayCount but never exceeds the end bound.
void CalendarMonthModel::SetRange(QDate start, QDate end, int dayCount)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    m_rangeDayCount = dayCount;
    // Zeroed before the checks, so an invalid range or a page outside it does not keep the bounds
    // of the previous call.
    m_lowerBound = m_countBound = m_endBound = 0;
    if (!start.isValid() || !end.isValid() || !m_month.isValid())
        return;
    const QDate startMonth = FirstOfMonth(start);
    const QDate endMonth = FirstOfMonth(end);
    if (m_month < startMonth || m_month > endMonth)
        return;
    m_lowerBound = m_month == startMonth ? start.day() - 1 : 0;
    m_endBound = m_month == endMonth ? end.day() + 1 : 32;

    // In this mode each month counts as 31 days, so the end of the count cannot come from real
    // dates. The multi-value calendar ignores dayCount here.
    if (m_mode31) {
        if (m_variant == Variant::Multi) {
            m_countBound = std::min(m_endBound, 32);
            return;
        }
        // Numbers the last day in pages of 31, with the start month as page 0. Starting on day 10
        // with 30 days, last is 39: page 1, bound 39 - 31 + 1 = 9, so day 8 is the last. If last
        // is exactly 31, page 0 stays open to its end and page 1 gets bound 1, which admits no
        // day.
        const int last = start.day() + dayCount - 1;
        const int lastPage = last / 31;
        const int page = 12 * (m_month.year() - start.year()) + m_month.month() - start.month();
        if (lastPage == page)
            m_countBound = std::min(last - 31 * lastPage + 1, m_endBound);
        else if (lastPage < page)
            m_countBound = 0;
        else
            m_countBound = std::min(m_endBound, 32);
        return;
    }
    // In real months the count includes the start day: 30 days from 10 March end on 8 April, which
    // gives the April page a bound of 9 unless the end bound is lower.
    const QDate lastDay = start.addDays(qint64(dayCount) - 1);
    const QDate lastMonth = FirstOfMonth(lastDay);
    if (lastMonth == m_month)
        m_countBound = std::min(lastDay.day() + 1, m_endBound);
    else if (lastMonth < m_month)
        m_countBound = 0;
    else if (m_variant == Variant::Multi)
        m_countBound = std::min(m_daysInMonth + 1, m_endBound);
    else
        m_countBound = std::min(m_endBound, 32);
}

// Stores a text and settles the modified flag. As original, the text becomes the new baseline.
// Otherwise a value loaded as multi-value counts as modified even if the text equals the original,
// since the original does not describe what was loaded; a plain value that returns to its original
// text loses the flag.
void CalendarMonthModel::SetItemText(int day, const QString& text, bool asOriginal, int value)
{
    if (!ValidDay(day) || !ValidValue(value))
        return;
    DayValue& v = m_days[size_t(day - 1)].values[size_t(value)];
    v.text = text;
    if (asOriginal) {
        v.original = text;
        v.state &= ~kModified;
    } else if (m_variant == Variant::Single && (v.state & (kShowsMulti | kLoadedMulti)) != 0) {
        v.state |= kLoadedMulti | kModified;
    } else if ((v.state & kLoadedMulti) != 0 || text != v.original) {
        v.state |= kModified;
    } else {
        v.state &= ~kModified;
    }
    // A text is now shown instead of the multi-value mark. kLoadedMulti survives, so that ResetAll
    // can bring the mark back.
    v.state &= ~kShowsMulti;
}

QString CalendarMonthModel::GetItemText(int day, int value) const
{
    return ValidDay(day) && ValidValue(value) ? m_days[size_t(day - 1)].values[size_t(value)].text : QString();
}

QString CalendarMonthModel::GetOriginalText(int day, int value) const
{
    return ValidDay(day) && ValidValue(value) ? m_days[size_t(day - 1)].values[size_t(value)].original : QString();
}

void CalendarMonthModel::SetItemData(int day, uint32_t data, bool asOriginal)
{
    if (!ValidDay(day))
        return;
    // Data is kept once per day and does not touch the modified flag; only the texts do.
    m_days[size_t(day - 1)].data = data;
    if (asOriginal)
        m_days[size_t(day - 1)].originalData = data;
}

uint32_t CalendarMonthModel::GetItemData(int day) const
{
    return ValidDay(day) ? m_days[size_t(day - 1)].data : 0;
}

void CalendarMonthModel::SetItemMultiValue(int day, int value)
{
    if (ValidDay(day) && ValidValue(value))
        m_days[size_t(day - 1)].values[size_t(value)].state |= kShowsMulti | kLoadedMulti;
}

bool CalendarMonthModel::ItemIsMultiValue(int day, int value) const
{
    return (GetState(day, value) & kShowsMulti) != 0;
}

uint32_t CalendarMonthModel::GetState(int day, int value) const
{
    return ValidDay(day) && ValidValue(value) ? m_days[size_t(day - 1)].values[size_t(value)].state : 0;
}

void CalendarMonthModel::SetTruncated(int day, int value, bool truncated)
{
    if (ValidDay(day) && ValidValue(value))
        m_days[size_t(day - 1)].values[size_t(value)].truncated = truncated;
}

bool CalendarMonthModel::IsTruncated(int day, int value) const
{
    return ValidDay(day) && ValidValue(value) && m_days[size_t(day - 1)].values[size_t(value)].truncated;
}

void CalendarMonthModel::CommitAll()
{
    // The single-value calendar accepts modified days only; the multi-value one every value.
    const bool every = m_variant == Variant::Multi;
    for (DayRecord& day : m_days) {
        for (size_t i = 0; i < day.values.size(); ++i) {
            DayValue& v = day.values[i];
            if (!every && (v.state & kModified) == 0)
                continue;
            // A value still showing the multi-value mark has no single text to accept, so its
            // original is left alone and only the flags fall.
            if ((v.state & kShowsMulti) != 0) {
                v.state &= ~(kShowsMulti | kLoadedMulti);
            } else {
                v.original = v.text;
                // The data belongs to the whole day, so it is accepted together with the Text
                // value only, not once per value.
                if (i == Text)
                    day.originalData = day.data;
            }
            v.state &= ~kModified;
        }
    }
}

void CalendarMonthModel::ResetAll()
{
    for (DayRecord& day : m_days) {
        for (size_t i = 0; i < day.values.size(); ++i) {
            DayValue& v = day.values[i];
            // Values loaded as multi-value return to the mark rather than to a text; the others
            // get back their original text and, with the Text value, the day's data.
            if ((v.state & kLoadedMulti) != 0) {
                v.state |= kShowsMulti | kLoadedMulti;
            } else {
                v.text = v.original;
                if (i == Text)
                    day.data = day.originalData;
            }
            v.state &= ~kModified;
        }
    }
}

int CalendarMonthModel::HitTest(int x, int y) const
{
    // Negative x has to be refused here, since integer division rounds toward zero and would put
    // it in the first column.
    if (x < 0 || y < kDayTop)
        return 0;
    const int column = x / m_cellWidth + m_firstColumn0;
    if (column >= 7)
        return 0;
    const int row = (y - kDayTop) / CellHeight() + m_firstRow;
    // Not limited to real days. With the month starting in column 3, column 0 of the first row
    // gives -2, and cells after the month give numbers past its end, so callers must check the
    // result.
    return row * 7 + column - m_firstColumn + 1;
}

// The inverse of HitTest, relative to the scroll position, so cells scrolled off to the left or
// top get coordinates before the grid. right and bottom are the first pixels outside.
CalendarMonthModel::Rect CalendarMonthModel::CellRect(int day) const
{
    Rect r;
    r.left = (GridColumn(day) - m_firstColumn0) * m_cellWidth;
    r.top = (GridRow(day) - m_firstRow) * CellHeight() + kDayTop;
    r.right = r.left + m_cellWidth;
    r.bottom = r.top + CellHeight();
    return r;
}

bool CalendarMonthModel::GetItemRect(int day, Rect& rect) const
{
    if (day < 1 || day > ShownDayCount())
        return false;
    rect = CellRect(day);
    // Only cells hidden to the left or top are reported as invisible; the client size is not known
    // here. rect is filled in that case too.
    return rect.right > 0 && rect.bottom > kDayTop;
}

int CalendarMonthModel::VisibleColumns(int clientWidth) const
{
    return std::clamp(clientWidth / m_cellWidth, 1, 7);
}

int CalendarMonthModel::VisibleRows(int clientHeight) const
{
    return std::clamp(clientHeight / CellHeight(), 1, std::max(1, m_rowCount + 1));
}

void CalendarMonthModel::OnSize(int clientWidth, int clientHeight)
{
    // A larger window shows more cells and so lowers the scroll limit. The inner max keeps the
    // upper bound from going below 0, as std::clamp requires ordered bounds.
    m_firstColumn0 = std::clamp(m_firstColumn0, 0, std::max(0, HorizontalMax(clientWidth)));
    m_firstRow = std::clamp(m_firstRow, 0, std::max(0, VerticalMax(clientHeight)));
}

bool CalendarMonthModel::WhollyVisible(int day, int clientWidth, int clientHeight) const
{
    const Rect r = CellRect(day);
    return r.left >= 0 && r.top >= kDayTop && r.right <= clientWidth && r.bottom <= clientHeight;
}

// Moves one axis as little as needed. A cell before the window becomes the first one shown, any
// other the last: column 6 with three visible columns gives 6 - 3 + 1 = 4, so columns 4 to 6 show.
void CalendarMonthModel::ScrollAxis(int day, bool horizontal, bool clamp, int clientWidth, int clientHeight)
{
    if (horizontal) {
        const int column = GridColumn(day);
        if (column < m_firstColumn0) {
            m_firstColumn0 = column;
        } else {
            m_firstColumn0 = column - VisibleColumns(clientWidth) + 1;
            if (clamp)
                m_firstColumn0 = std::clamp(m_firstColumn0, 0, std::max(0, HorizontalMax(clientWidth)));
        }
    } else {
        const int row = GridRow(day);
        if (row < m_firstRow) {
            m_firstRow = row;
        } else {
            m_firstRow = row - VisibleRows(clientHeight) + 1;
            if (clamp)
                m_firstRow = std::clamp(m_firstRow, 0, std::max(0, VerticalMax(clientHeight)));
        }
    }
}

void CalendarMonthModel::ScrollForVisible(int day, bool horizontal, int clientWidth, int clientHeight)
{
    if (day < 1 || day > ShownDayCount() || WhollyVisible(day, clientWidth, clientHeight))
        return;
    // The axis of the key press goes first; the other one moves only if the cell is still not
    // wholly visible.
    ScrollAxis(day, horizontal, true, clientWidth, clientHeight);
    if (!WhollyVisible(day, clientWidth, clientHeight))
        ScrollAxis(day, !horizontal, false, clientWidth, clientHeight);
}

void CalendarMonthModel::OnScroll(bool vertical, Scroll code, int trackPosition, int clientWidth, int clientHeight)
{
    int& position = vertical ? m_firstRow : m_firstColumn0;
    // The highest position a forward step may reach: 5 rows in a client 3 cells high give 5 - 3 +
    // 1 = 3. Page steps move by one cell, just like line steps.
    const int limit = vertical ? m_rowCount - clientHeight / CellHeight() + 1 : 7 - clientWidth / m_cellWidth;
    switch (code) {
    case Scroll::LineBack:
    case Scroll::PageBack:
        if (position > 0)
            --position;
        break;
    case Scroll::LineForward:
    case Scroll::PageForward:
        if (position < limit)
            ++position;
        break;
    case Scroll::Track:
        position = std::max(0, trackPosition);
        break;
    case Scroll::Other:
        break;
    }
}

// Only Enter yields a notification. Arrow keys return 0 even when the selection has moved, so the
// caller must compare the selection itself. Without a valid selection, keys do nothing.
int CalendarMonthModel::OnKey(Key key, bool disabled, int clientWidth, int clientHeight)
{
    const int count = ShownDayCount();
    if (m_selected < 1 || m_selected > count)
        return 0;
    switch (key) {
    case Key::Enter:
        if (disabled)
            return 0;
        ScrollForVisible(m_selected, false, clientWidth, clientHeight);
        return kNotifyChosen;
    case Key::Left:
    case Key::Right: {
        const int target = m_selected + (key == Key::Left ? -1 : 1);
        if (target < 1 || target > count) {
            ScrollForVisible(m_selected, true, clientWidth, clientHeight);
            break;
        }
        // A target that may not be selected is still scrolled into view, but the selection stays
        // where it is.
        if (IsSelectable(target))
            m_selected = target;
        ScrollForVisible(target, true, clientWidth, clientHeight);
        break;
    }
    case Key::Up:
    case Key::Down: {
        const int row = GridRow(m_selected);
        const int target = m_selected + (key == Key::Up ? -7 : 7);
        // Leaving the grid upwards or downwards does not change the month; the selected day is
        // merely scrolled back into view.
        const bool edge = key == Key::Up ? row == 0 : row == m_rowCount - 1;
        if (edge || target < 1 || target > count) {
            ScrollForVisible(m_selected, false, clientWidth, clientHeight);
            break;
        }
        if (IsSelectable(target))
            m_selected = target;
        ScrollForVisible(target, false, clientWidth, clientHeight);
        break;
    }
    }
    return 0;
}

int CalendarMonthModel::OnButtonDown(int day, bool right, bool disabled)
{
    if (!IsSelectable(day))
        return 0;
    // Set before the disabled check: a disabled calendar still moves its selection but reports no
    // click.
    m_selected = day;
    if (disabled)
        return 0;
    return right ? kNotifyRightClick : kNotifyChosen;
}
