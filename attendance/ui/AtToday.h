#pragma once

// The day the attendance panes take their default date ranges from: the clock's, or the one a test
// or a benchmark sets.

#include <QDate>
#include <functional>

QDate AtToday();
// An empty function gives the clock back.
void SetAtToday(std::function<QDate()> today);
