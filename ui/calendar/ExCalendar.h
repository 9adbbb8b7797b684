#pragma once

#include "core/HarbixApi.h"
#include "ui/calendar/CalendarMonthModel.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QRect>

class QPainter;
class CInplaceToolTip;

// What the two month calendars share: the scrolled, self-drawn month grid with its title and
// weekday bars, selection by mouse and keyboard, cursor and tool tips for cut texts. The rules
// live in CalendarMonthModel; the calendars add how a day's values are painted.
class HARBIX_API CalendarWidgetBase : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Draw a modified day's number bold and followed by " *".
    bool m_markModified = true;

    CalendarMonthModel& Model() { return m_model; }
    const CalendarMonthModel& Model() const { return m_model; }

    void SetNewDate(QDate date);
    QDate NextMonth();
    QDate PrevMonth();
    void Toggle31Day(bool on);
    bool GetToggle31Day() const { return m_model.GetToggle31Day(); }
    int GetSelItem() const { return m_model.GetSelItem(); }
    void SetSelItem(int day);
    void SetRange(QDate start, QDate end, int dayCount);
    void SetItemData(int day, uint32_t data, bool asOriginal) { m_model.SetItemData(day, data, asOriginal); }
    uint32_t GetItemData(int day) const { return m_model.GetItemData(day); }
    void SetItemText(int day, const QString& text, bool asOriginal) { SetValue(day, text, asOriginal, 0); }
    QString GetItemText(int day) const { return m_model.GetItemText(day); }
    void SetItemMultiValue(int day);
    bool ItemIsMultiValue(int day) const { return m_model.ItemIsMultiValue(day); }
    void CommitAll();
    void ResetAll();
    // Day under a viewport point (see CalendarMonthModel::HitTest).
    int OnHitTest(QPoint point) const { return m_model.HitTest(point.x(), point.y()); }
    bool GetItemRect(int day, QRect& rect) const;
    // The in-place tip that shows a cut day text over the cell.
    const CInplaceToolTip& ToolTip() const { return *m_toolTip; }

signals:
    // code: CalendarMonthModel::kNotifyChosen (click or Enter) or kNotifyRightClick.
    void DayNotify(int code, int day);

protected:
    CalendarWidgetBase(CalendarMonthModel::Variant variant, QWidget* parent);

    void SetValue(int day, const QString& text, bool asOriginal, int value);
    QFont NormalFont() const;
    QFont BoldFont() const;
    static QString PlaceholderText();
    int TextHeight() const;
    // Draws the values of one day inside `cell`; sets the values' truncated marks.
    virtual void PaintDayValues(QPainter& painter, int day, const QRect& cell, const QColor& labelColor,
                                const QFont& labelFont) = 0;
    // The day value whose cut text is under a viewport point, or -1.
    virtual int TipValueAt(int day, QPoint point) const = 0;
    // Where the value's text of a day is drawn, in viewport coordinates.
    virtual QRect ValueRect(int day, int value) const = 0;
    // Draws a text in its rectangle, cut with an ellipsis; returns whether it was cut.
    bool DrawLine(QPainter& painter, const QRect& rect, const QString& text) const;
    void UpdateCell(int day);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    CalendarMonthModel m_model;
    // Setting the value whose tip is up tracks the tip again with the new text.
    bool m_retrackTipOnSet = true;

private:
    void SyncScrollBars();
    void ScrollBarMoved(bool vertical, int value);
    void HideTip();
    void TrackTip(int day, int value);

    bool m_syncing = false;
    bool m_tipHoldsMouse = false;  // the calendar holds the mouse while a tip shows
    int m_tipDay = -1;
    int m_tipValue = -1;
    CInplaceToolTip* m_toolTip = nullptr;  // owned by the viewport
};

// One month of day cells with one text and one data word per day.
class HARBIX_API CExCalendar : public CalendarWidgetBase {
    Q_OBJECT
public:
    explicit CExCalendar(QWidget* parent = nullptr);

protected:
    void PaintDayValues(QPainter& painter, int day, const QRect& cell, const QColor& labelColor,
                        const QFont& labelFont) override;
    int TipValueAt(int day, QPoint point) const override;
    QRect ValueRect(int day, int value) const override;
};
