#pragma once

#include "ui/calendar/ExCalendar.h"

// One month of taller day cells with three values per day: a text (with the day's data word), a
// subscriber and a memo, each with its own original, marks and tool tip.
class HARBIX_API CExMultiCalendar : public CalendarWidgetBase {
    Q_OBJECT
public:
    explicit CExMultiCalendar(QWidget* parent = nullptr);

    void SetItemSubscriber(int day, const QString& text, bool asOriginal) { SetValue(day, text, asOriginal, 1); }
    QString GetItemSubscriber(int day) const { return m_model.GetItemText(day, CalendarMonthModel::Subscriber); }
    void SetItemMultiValueSubscriber(int day);
    bool ItemIsMultiValueSubscriber(int day) const
    {
        return m_model.ItemIsMultiValue(day, CalendarMonthModel::Subscriber);
    }
    void SetItemMemo(int day, const QString& text, bool asOriginal) { SetValue(day, text, asOriginal, 2); }
    QString GetItemMemo(int day) const { return m_model.GetItemText(day, CalendarMonthModel::Memo); }
    void SetItemMultiValueMemo(int day);
    bool ItemIsMultiValueMemo(int day) const { return m_model.ItemIsMultiValue(day, CalendarMonthModel::Memo); }

protected:
    void PaintDayValues(QPainter& painter, int day, const QRect& cell, const QColor& labelColor,
                        const QFont& labelFont) override;
    int TipValueAt(int day, QPoint point) const override;
    QRect ValueRect(int day, int value) const override;
};
