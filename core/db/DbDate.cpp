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

QDateTime ParseDbDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() == kDateTimeForm.size())
        return QDateTime::fromString(trimmed, kDateTimeForm);
    if (trimmed.size() == kDateForm.size()) {
        const QDate date = QDate::fromString(trimmed, kDateForm);
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    }
    return {};
}
