#pragma once

#include "core/HarbixApi.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The one text form of dates and times in the database: 'YYYY-MM-DD HH:MM:SS', zero padded, so
// that text order is time order and every statement compares them the same way.
HARBIX_API QString DbDateText(const QDateTime& time);
// A date alone is stored at midnight: 'YYYY-MM-DD 00:00:00'.
HARBIX_API QString DbDateText(const QDate& date);
// Reads 'YYYY-MM-DD HH:MM:SS' or 'YYYY-MM-DD' (midnight); anything else gives an invalid QDateTime.
HARBIX_API QDateTime ParseDbDate(const QString& text);
// The number written by the digits at [from, from + count) of a date text; -1 when one of them is
// not a digit. The text must reach that far.
HARBIX_API int DbDateDigits(const QString& text, int from, int count);
