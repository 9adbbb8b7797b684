#pragma once

#include "access/service/Transaction.h"
#include "core/db/DataBase.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <cstdint>

// Fields of the current row. Byte and word columns read as unsigned 8- and 16-bit values.
inline int FieldInt(CDataBase& db, const char* name)
{
    return db.GetField(QLatin1String(name)).toInt();
}
inline uint8_t FieldU8(CDataBase& db, const char* name)
{
    return uint8_t(db.GetField(QLatin1String(name)).toLongLong());
}
inline uint16_t FieldU16(CDataBase& db, const char* name)
{
    return uint16_t(db.GetField(QLatin1String(name)).toLongLong());
}
inline QString FieldText(CDataBase& db, const char* name)
{
    return db.GetField(QLatin1String(name)).toString();
}
QDateTime FieldTime(CDataBase& db, const char* name);

struct CLeave1;
// Fills a leave from the current row of a query over AttLeave.
void ReadLeave(CDataBase& db, CLeave1& leave);

// The first integer of the current row (counts), or the query's error.
int QueryCount(CDataBase& db, const QString& sql, const QVariantList& params);

// Sets the Selected mark of `table` on the rows whose `keyColumn` is in `ids` and clears it on
// every other row, in one transaction on the caller's open connection, with one statement per
// group of at most kMarkGroupSize ids. `extraCondition` (may be empty) narrows the rows marked;
// its values come in `extraParams`.
inline constexpr int kMarkGroupSize = 20;
int MarkSelected(CDataBase& db, const QString& table, const QString& keyColumn, const QVector<int>& ids,
                 const QString& extraCondition = {}, const QVariantList& extraParams = {});
// The groups MarkSelected uses, in order: every id exactly once.
QVector<QVector<int>> MarkGroups(const QVector<int>& ids);

// "column IN (the ids)" with the ids as one bound value (IdListValue): any number of ids, nothing
// written, so that lists of several employees may run side by side.
QString IdListCondition(const QString& column);
QVariant IdListValue(const QVector<int>& ids);
