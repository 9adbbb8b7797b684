#include "core/db/DbDate.h"

namespace {
const QString kDateTimeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateForm = QStringLiteral("yyyy-MM-dd");
} // namespace

QString DbDateText(const QDateTime& time)
{
    return time.isValid() ? time.toString(kDateTimeForm) : QString();
}

QString DbDateText(const QDate& date)
{
    return date.isValid() ? date.toString(kDateForm) + QStringLiteral(" 00:00:00") : QString();
}

int DbDateDigits(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QDateTime ParseDbDate(const QString& text)
{
    // Read by position: the format parser of QDateTime makes several local times per text, and
    // each asks the system for its time zone (which checks the zone file), a cost that a page of
    // rows pays hundreds of times.
    const QString trimmed = text.trimmed();
    if (trimmed.size() != kDateTimeForm.size() && trimmed.size() != kDateForm.size())
        return {};
    const int year = DbDateDigits(trimmed, 0, 4);
    const int month = DbDateDigits(trimmed, 5, 2);
    const int day = DbDateDigits(trimmed, 8, 2);
    if (year < 0 || month < 0 || day < 0 || trimmed.at(4) != u'-' || trimmed.at(7) != u'-')
        return {};
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    if (trimmed.size() == kDateForm.size())
        return QDateTime(date, QTime(0, 0));
    const int hour = DbDateDigits(trimmed, 11, 2);
    const int minute = DbDateDigits(trimmed, 14, 2);
    const int second = DbDateDigits(trimmed, 17, 2);
    if (hour < 0 || minute < 0 || second < 0 || trimmed.at(10) != u' ' || trimmed.at(13) != u':'
        || trimmed.at(16) != u':')
        return {};
    const QTime time(hour, minute, second);
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}
