#pragma once

#include "core/HarbixApi.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>

// The rules of the month calendars: one month as a grid of day cells (seven columns, Sunday
// first), day values with their originals and marks, the selectable days and the scrolling of the
// grid. Days are 1-based; a day outside 1..31 is ignored by every accessor.
//
// One model serves both calendars: the single-value calendar (one text per day, cells 50 high)
// and the multi-value calendar (text, subscriber and memo per day, cells 70 high), which differ in
// a few rules named where they apply.
class HARBIX_API CalendarMonthModel {
public:
    enum class Variant { Single, Multi };

    // State bits of one day value.
    static constexpr uint32_t kExists = 1;        // the day exists in the shown month
    static constexpr uint32_t kBeyondMonth = 2;   // 31-day mode: a day past the month's end
    static constexpr uint32_t kShowsMulti = 4;    // shows the placeholder for several values
    static constexpr uint32_t kLoadedMulti = 8;   // was loaded as several values
    static constexpr uint32_t kModified = 16;

    static constexpr int kMaxDay = 31;
    static constexpr int kValueCount = 3;  // text, subscriber, memo
    enum Value { Text = 0, Subscriber = 1, Memo = 2 };

    // Geometry in client pixels.
    static constexpr int kCellWidth = 70;  // the least width of a day; CellWidth() may be more
    static constexpr int kTitleHeight = 20;
    static constexpr int kDayTop = 40;  // below the title and weekday bars
    static constexpr int kMarginX = 2;
    static constexpr int kMarginY = 5;

    // Notification codes sent to the owner.
    static constexpr int kNotifyChosen = 1;
    static constexpr int kNotifyRightClick = 2;

    enum class Key { Enter, Left, Right, Up, Down };
    enum class Scroll { LineBack, PageBack, LineForward, PageForward, Track, Other };

    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    explicit CalendarMonthModel(Variant variant = Variant::Single, QDate today = QDate::currentDate());

    Variant GetVariant() const { return m_variant; }
    int CellHeight() const { return m_variant == Variant::Multi ? 70 : 50; }

    // Month and mode. Both rewrite every day's state, dropping all marks.
    void SetNewDate(QDate date);
    QDate NextMonth();
    QDate PrevMonth();
    void Toggle31Day(bool on);
    bool GetToggle31Day() const { return m_mode31; }
    QDate GetShownMonth() const { return m_month; }
    int GetDaysInMonth() const { return m_daysInMonth; }
    int GetFirstDayColumn() const { return m_firstColumn; }
    int GetRowCount() const { return m_rowCount; }
    int ShownDayCount() const { return m_mode31 ? kMaxDay : m_daysInMonth; }

    // Range: the public fields, then SetRange or Toggle31Day works out the bounds.
    QDate m_rangeStart{1899, 12, 31};
    QDate m_rangeEnd{2199, 12, 31};
    int m_rangeDayCount = 0;
    void SetRange(QDate start, QDate end, int dayCount);
    void ApplyRange() { SetRange(m_rangeStart, m_rangeEnd, m_rangeDayCount); }
    int GetLowerBound() const { return m_lowerBound; }
    int GetCountBound() const { return m_countBound; }
    int GetEndBound() const { return m_endBound; }
    bool IsSelectable(int day) const { return m_lowerBound < day && day < m_countBound; }
    bool IsOutsideRange(int day) const { return day <= m_lowerBound || day >= m_endBound; }

    int GetSelItem() const { return m_selected; }
    void SetSelItem(int day) { m_selected = day; }

    // Day values; `value` is Text, Subscriber or Memo.
    void SetItemText(int day, const QString& text, bool asOriginal, int value = Text);
    QString GetItemText(int day, int value = Text) const;
    QString GetOriginalText(int day, int value = Text) const;
    void SetItemData(int day, uint32_t data, bool asOriginal);
    uint32_t GetItemData(int day) const;
    void SetItemMultiValue(int day, int value = Text);
    bool ItemIsMultiValue(int day, int value = Text) const;
    uint32_t GetState(int day, int value = Text) const;
    bool IsModified(int day, int value = Text) const { return (GetState(day, value) & kModified) != 0; }
    void SetTruncated(int day, int value, bool truncated);
    bool IsTruncated(int day, int value = Text) const;
    void CommitAll();
    void ResetAll();

    // Geometry. HitTest may give a day below 1 or above the shown count for cells outside the
    // month; callers check it. 0 above the day area or beside the grid.
    int HitTest(int x, int y) const;
    bool GetItemRect(int day, Rect& rect) const;
    Rect CellRect(int day) const;  // without the visibility checks
    int GridRow(int day) const { return (m_firstColumn + day - 1) / 7; }
    int GridColumn(int day) const { return (m_firstColumn + day - 1) % 7; }

    // Scrolling for a client area of the given size.
    int GetFirstVisibleColumn() const { return m_firstColumn0; }
    int GetFirstVisibleRow() const { return m_firstRow; }
    int VisibleColumns(int clientWidth) const;
    // The width of a day cell: kCellWidth, or what the calendar's weekday names need.
    int CellWidth() const { return m_cellWidth; }
    void SetCellWidth(int width) { m_cellWidth = std::max(width, kCellWidth); }
    int VisibleRows(int clientHeight) const;
    int HorizontalMax(int clientWidth) const { return 7 - VisibleColumns(clientWidth); }
    int VerticalMax(int clientHeight) const { return m_rowCount - VisibleRows(clientHeight) + 1; }
    void OnSize(int clientWidth, int clientHeight);
    void ScrollForVisible(int day, bool horizontal, int clientWidth, int clientHeight);
    void OnScroll(bool vertical, Scroll code, int trackPosition, int clientWidth, int clientHeight);

    // A key with a day selected; returns the notification to send (0 for none).
    int OnKey(Key key, bool disabled, int clientWidth, int clientHeight);
    // A button-down at a day: returns the notification to send (0 for none).
    int OnButtonDown(int day, bool right, bool disabled);

private:
    struct DayValue {
        QString text;
        QString original;
        uint32_t state = kExists;
        bool truncated = false;
    };
    struct DayRecord {
        std::array<DayValue, kValueCount> values;
        uint32_t data = 0;
        uint32_t originalData = 0;
    };

    static bool ValidDay(int day) { return day >= 1 && day <= kMaxDay; }
    static bool ValidValue(int value) { return value >= 0 && value < kValueCount; }
    void RewriteStates();
    void ClampSelection();
    bool WhollyVisible(int day, int clientWidth, int clientHeight) const;
    void ScrollAxis(int day, bool horizontal, bool clamp, int clientWidth, int clientHeight);

    Variant m_variant;
    QDate m_month;
    std::array<DayRecord, kMaxDay> m_days;
    bool m_mode31 = false;
    int m_firstColumn = 0;  // weekday of the 1st, 0 = Sunday
    int m_daysInMonth = 0;
    int m_rowCount = 0;
    int m_selected = 0;
    int m_lowerBound = 0;
    int m_countBound = 0;
    int m_endBound = 0;
    int m_firstColumn0 = 0;  // first visible column
    int m_cellWidth = kCellWidth;
    int m_firstRow = 0;      // first visible row
};
