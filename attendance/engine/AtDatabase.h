#pragma once

#include "core/db/DataBase.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <atomic>
#include <cstdint>

// The caller's stop flag is set (any value but 0); it is written by another thread.
inline bool StopFlagSet(const int* flag)
{
    return flag && std::atomic_ref<int>(*const_cast<int*>(flag)).load(std::memory_order_relaxed) != 0;
}

// Opens "Property2.mdb" with the program's database kind.
int OpenAttendanceDb(CDataBase& db);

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

// The first integer of the current row (counts), or the query's error.
int QueryCount(CDataBase& db, const QString& sql, const QVariantList& params);

// A transaction that rolls back unless committed.
class TransactionScope {
public:
    explicit TransactionScope(CDataBase& db) : m_db(db) {}
    ~TransactionScope()
    {
        if (m_open)
            m_db.TransRollback();
    }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    int Begin()
    {
        const int rc = m_db.TransBegin();
        m_open = rc >= 0;
        return rc;
    }
    // 0, or the commit's error (the scope then rolls back).
    int Commit()
    {
        const int rc = m_db.TransCommit();
        if (rc >= 0)
            m_open = false;
        return rc;
    }

private:
    CDataBase& m_db;
    bool m_open = false;
};

// Opens the database on `db` and runs `body(db)` in one transaction, committed when the body
// succeeds and rolled back otherwise. The body's result, or the error of the open, begin or commit.
template <class Body>
int InTransaction(CDataBase& db, Body body)
{
    TransactionScope transaction(db);
    int rc = OpenAttendanceDb(db);
    if (rc < 0 || (rc = transaction.Begin()) < 0 || (rc = body(db)) < 0)
        return rc;
    const int committed = transaction.Commit();
    return committed < 0 ? committed : rc;
}

// In one transaction: `clashCode` when `countClashes` finds a row, else the result of `write`.
int WriteUnlessClash(const QString& countClashes, const QVariantList& clashParams, int clashCode, const QString& write,
                     const QVariantList& writeParams);

// Sets the Selected mark of `table` on the rows whose `keyColumn` is in `ids` and clears it on every
// other row, in one transaction, with one statement per group of at most kMarkGroupSize ids.
// `extraCondition` (may be empty) narrows the rows marked; its values come in `extraParams`.
inline constexpr int kMarkGroupSize = 20;
int MarkSelected(CDataBase& db, const QString& table, const QString& keyColumn, const QVector<int>& ids,
                 const QString& extraCondition = {}, const QVariantList& extraParams = {});
// The groups MarkSelected uses, in order: every id exactly once.
QVector<QVector<int>> MarkGroups(const QVector<int>& ids);
