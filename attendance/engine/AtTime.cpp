/*
 * Turns days and date-times into the database text of the first or last second of their day or
 * minute.
 */
#include "attendance/engine/AtTime.h"

#include "core/db/DbDate.h"

QString DayStartText(const QDate& day)
{
    return DbDateText(day);
}

QString DayEndText(const QDate& day)
{
    return day.isValid() ? DbDateText(QDateTime(day, QTime(23, 59, 59))) : QString();
}

QString MinuteStartText(const QDateTime& time)
{
    return time.isValid() ? DbDateText(QDateTime(time.date(), QTime(time.time().hour(), time.time().minute(), 0)))
                          : QString();
}

QString MinuteEndText(const QDateTime& time)
{
    // 08:15:42 gives 08:15:59; an invalid time gives a null text.
    return time.isValid() ? DbDateText(QDateTime(time.date(), QTime(time.time().hour(), time.time().minute(), 59)))
                          : QString();
}
