/*
 * Gives today's date from one replaceable source, and from the system clock while that source is
 * empty.
 */
#include "attendance/ui/AtToday.h"

namespace {

std::function<QDate()>& TodaySource()
{
    static std::function<QDate()> today;
    return today;
}

} // namespace

QDate AtToday()
{
    return TodaySource() ? TodaySource()() : QDate::currentDate();
}

void SetAtToday(std::function<QDate()> today)
{
    TodaySource() = std::move(today);
}
