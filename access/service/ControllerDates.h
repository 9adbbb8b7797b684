#pragma once

// The dates and times controllers hold. They carry a year in two digits, 2000 to 2099 (their
// clock, a card's validity end), and a card's validity end to the hour: a date outside them would
// reach the controller as another one.

#include <QDateTime>

namespace controller_dates {

// The first and the last validity end a controller holds: 2000-01-01 00:00, 2099-12-31 23:00.
QDateTime FirstValidity();
QDateTime LastValidity();
// Whether a card's validity end (taken to the hour) is one controllers hold.
bool HoldsValidity(const QDateTime& validity);
// The validity end a controller is given for a stored one: itself to the hour when it holds it,
// else the nearest one it holds (the first for an earlier date or one that is no date: the card has
// expired; the last for a later date).
QDateTime ValidityFor(const QDateTime& validity);
// Whether a clock of this year can be set on a controller.
bool HoldsYear(int year);

} // namespace controller_dates
