/*
 * Finds a free record id by asking the table for its lowest and highest id in a range and, when
 * needed, for its first gap. The public functions all end in Allocate and differ in whether gaps
 * are filled and whether marked rows count as free. Nothing is reserved: until the caller inserts
 * its row, a second call gives the same id.
 */
#include "access/service/RecordIds.h"

#include "access/service/ServiceTypes.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"

#include <QRegularExpression>

namespace {

bool IsIdentifier(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// Rows that take part in the search: all, or those whose mark is not the free mark.
struct RowFilter {
    bool hasMark = false;
    quint8 mark = 0;

    // Each use of this condition in a statement adds one placeholder and needs its own Bind call,
    // in the same order.
    QString Sql(const QString& alias) const
    {
        return hasMark ? QStringLiteral(" AND %1.ModifyFlag <> ?").arg(alias) : QString();
    }
    void Bind(QVariantList& params) const
    {
        if (hasMark)
            params << int(mark);
    }
};

int Allocate(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi, bool fillGaps,
             const RowFilter& filter)
{
    // Table and column names cannot be bound as values and go into the SQL text, so they must be
    // plain identifiers.
    if (!IsIdentifier(table) || !IsIdentifier(column) || lo > hi)
        return DbError::Failed;

    QVariantList params{lo, hi};
    filter.Bind(params);
    int result = db.Query(QStringLiteral("SELECT MIN(t.%2) AS MinVal, MAX(t.%2) AS MaxVal FROM %1 t "
                                         "WHERE t.%2 BETWEEN ? AND ?%3")
                              .arg(table, column, filter.Sql(QStringLiteral("t"))),
                          params);
    if (result < 0)
        return result;
    if (db.IsNullField(QStringLiteral("MinVal")) || db.GetField(QStringLiteral("MinVal")).toLongLong() != lo) {
        id = lo;
        return 0;
    }
    const qint64 max = db.GetField(QStringLiteral("MaxVal")).toLongLong();
    // Without gap filling, gaps are searched only once the highest id has reached hi.
    if (!fillGaps && max < hi) {
        id = int(max + 1);
        return 0;
    }

    // The lowest id in the range whose successor is free anywhere in the table.
    params = QVariantList{lo, hi};
    // Bound twice because the statement holds the condition twice, for t and for u.
    filter.Bind(params);
    filter.Bind(params);
    result = db.Query(QStringLiteral("SELECT MIN(t.%2) AS GapVal FROM %1 t WHERE t.%2 BETWEEN ? AND ?%3 "
                                     "AND NOT EXISTS (SELECT 1 FROM %1 u WHERE u.%2 = t.%2 + 1%4)")
                          .arg(table, column, filter.Sql(QStringLiteral("t")), filter.Sql(QStringLiteral("u"))),
                      params);
    if (result < 0)
        return result;
    if (!db.IsNullField(QStringLiteral("GapVal"))) {
        // With ids 0, 1 and 3 in use, 1 is the lowest without a successor, so the new id is 2. If
        // that lowest one is hi itself, the range has no gap.
        const qint64 v = db.GetField(QStringLiteral("GapVal")).toLongLong();
        if (v >= hi)
            return ServiceError::IdRangeFull;
        id = int(v + 1);
        return 0;
    }
    if (max < hi) {
        id = int(max + 1);
        return 0;
    }
    return ServiceError::IdRangeFull;
}

} // namespace

IdRange IdRanges::Controller()
{
    return {"Controller", "CtrlID", 1, GetVersionControl()->m_nMaxCtrlID, false};
}

int AllocateId(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi, bool fillGaps)
{
    return Allocate(id, db, table, column, lo, hi, fillGaps, {});
}

// The id may still belong to a row that carries the mark; the caller has to deal with that row
// before inserting.
int AllocateIdNoDel(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi, quint8 mark)
{
    return Allocate(id, db, table, column, lo, hi, true, {true, mark});
}

int AllocateId(int& id, CDataBase& db, const IdRange& range)
{
    return AllocateId(id, db, QString::fromLatin1(range.table), QString::fromLatin1(range.column), range.lo, range.hi,
                      range.fillsGaps);
}
