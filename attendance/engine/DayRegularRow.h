#pragma once

#include "attendance/engine/DayRegular.h"

#include <QStringList>
#include <QVariantList>

class CDataBase;

// The columns of AttDayRegular after RegularID, in the table's order, and a rule's values for them.
const QStringList& DayRegularColumns();
QVariantList DayRegularValues(const CDayRegular& rule);
// Fills a rule from the current row of a query over AttDayRegular.
void ReadDayRegular(CDataBase& db, CDayRegular& rule);
