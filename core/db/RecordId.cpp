#include "core/db/RecordId.h"

#include "core/db/DataBase.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// A table or column name written into the statement: a plain identifier, bare, bracketed or quoted.
bool IsPlainName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\[\w+\]|"\w+"|\w+)$)"));
    return pattern.match(name).hasMatch();
}

bool KeyInUse(CDataBase* db, const QString& table, const QString& key, int id)
{
    const QString sql = QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ?").arg(table, key);
    return db->Query(sql, {id}, 0, 1) < 0 || db->HasData(1);
}

} // namespace

int GetID(int& id, CDataBase* db, const QString& table, const QString& keyColumn, int lowest, int highest)
{
    if (!db || !IsPlainName(table) || !IsPlainName(keyColumn))
        return DbError::Failed;
    const QString bounds = QStringLiteral("SELECT MIN(%2) AS MinVal, MAX(%2) AS MaxVal FROM %1").arg(table, keyColumn);
    const int rc = db->Query(bounds, {}, 0, 1);
    if (rc < 0)
        return rc;
    id = lowest;
    if (!db->HasData(1) || db->IsNullField(QStringLiteral("MinVal")))
        return 0;
    const qint64 minVal = db->GetField(QStringLiteral("MinVal")).toLongLong();
    const qint64 maxVal = db->GetField(QStringLiteral("MaxVal")).toLongLong();

    if (maxVal < highest) {
        // Keys below the range (other owners of the table) must not pull the id below it.
        id = int(std::max<qint64>(maxVal + 1, lowest));
        return 0;
    }
    if (minVal > lowest)
        return 0;
    // Keys below the range say nothing about the lowest id: look it up.
    if (minVal < lowest && !KeyInUse(db, table, keyColumn, lowest))
        return 0;

    // The first key of the range whose successor is free.
    const QString gap = QStringLiteral("SELECT MIN(t1.%2) AS GapVal FROM %1 t1 WHERE t1.%2 BETWEEN ? AND ? "
                                       "AND NOT EXISTS (SELECT 1 FROM %1 t2 WHERE t2.%2 = t1.%2 + 1)")
                            .arg(table, keyColumn);
    if (db->Query(gap, {lowest, highest}, 0, 1) < 0 || !db->HasData(1) || db->IsNullField(QStringLiteral("GapVal")))
        return kErrIdRangeFull;
    bool ok = false;
    const qint64 found = db->GetField(QStringLiteral("GapVal")).toLongLong(&ok);
    if (!ok || found >= highest)
        return kErrIdRangeFull;
    id = int(found + 1);
    return 0;
}
