/*
 * Helpers for reading dates and counts from query results and for selecting rows by integer id. Id
 * lists travel two ways: IdListCondition and IdListValue pass the whole list as one JSON text
 * parameter, while MarkSelected binds one parameter per id, in groups cut by MarkGroups. Negative
 * codes from the database calls are handed back unchanged.
 */
#include "attendance/engine/AtDatabase.h"

#include "core/VersionControl.h"
#include "core/db/DbDate.h"

#include <QStringList>
#include <algorithm>

QDateTime FieldTime(CDataBase& db, const char* name)
{
    return ParseDbDate(FieldText(db, name));
}

// A result without rows counts as 0, so test for a negative value before using the count.
int QueryCount(CDataBase& db, const QString& sql, const QVariantList& params)
{
    const int rc = db.Query(sql, params);
    if (rc < 0)
        return rc;
    return db.HasData() ? db.GetField(0).toInt() : 0;
}

QVector<QVector<int>> MarkGroups(const QVector<int>& ids)
{
    QVector<QVector<int>> groups;
    for (qsizetype at = 0; at < ids.size(); at += kMarkGroupSize)
        groups << ids.mid(at, std::min<qsizetype>(kMarkGroupSize, ids.size() - at));
    return groups;
}

// The single placeholder takes IdListValue's text, however many ids there are.
QString IdListCondition(const QString& column)
{
    if (GetDBType() == DbKind::Server)
        return QStringLiteral("%1 IN (SELECT CAST(value AS integer) FROM json_array_elements_text(CAST(? AS json)))")
            .arg(column);
    return QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(column);
}

QVariant IdListValue(const QVector<int>& ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (int id : ids)
        texts << QString::number(id);
    // Ids 3 and 7 give [3,7]; no ids give [], which matches no row.
    return QStringLiteral("[%1]").arg(texts.join(QLatin1Char(',')));
}

int MarkSelected(CDataBase& db, const QString& table, const QString& keyColumn, const QVector<int>& ids,
                 const QString& extraCondition, const QVariantList& extraParams)
{
    Transaction transaction(db);
    int rc = transaction.Begun();
    // Clearing happens once, before the groups, so their marks add up; empty ids just clear the
    // table.
    if (rc < 0 || (rc = db.Excute(QStringLiteral("UPDATE %1 SET Selected = 0 WHERE Selected <> 0").arg(table))) < 0)
        return rc;
    // The parentheses keep an OR in the extra condition from bypassing the id list.
    const QString narrower = extraCondition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(extraCondition);
    for (const QVector<int>& group : MarkGroups(ids)) {
        QStringList marks;
        QVariantList params;
        for (int id : group) {
            marks << QStringLiteral("?");
            params << id;
        }
        // Placeholders bind by position, so these values must follow the ids.
        params << extraParams;
        rc = db.Excute(QStringLiteral("UPDATE %1 SET Selected = 1 WHERE %2 IN (%3)%4")
                           .arg(table, keyColumn, marks.join(QLatin1Char(',')), narrower),
                       params);
        if (rc < 0)
            return rc;
    }
    return transaction.Commit();
}
