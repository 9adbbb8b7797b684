/*
 * Carries the database frame that the service's operations run in: opening the database, walking
 * rows, and running steps in a transaction. InTransaction stores one operation as a whole, while
 * InBatch isolates each item in a savepoint within a shared transaction. Negative results mean
 * failure throughout and travel up unchanged.
 */
#include "access/service/DataService.h"

#include "access/service/RecordIds.h"
#include "access/service/ServiceStop.h"
#include "core/VersionControl.h"
#include "access/service/Transaction.h"
#include "core/db/DataBase.h"

CDataService::CDataService(std::atomic<int>* stopFlag, ServiceFlavour flavour) : m_stop(stopFlag), m_flavour(flavour) {}

int CDataService::GetID(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi,
                        int fillGaps)
{
    return AllocateId(id, db, table, column, lo, hi, fillGaps != 0);
}

int CDataService::GetGapIDNoDel(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi,
                                quint8 mark)
{
    return AllocateIdNoDel(id, db, table, column, lo, hi, mark);
}

int OpenServiceDatabase(CDataBase& db)
{
    return db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType());
}

int CDataService::OpenDatabase(CDataBase& db)
{
    return OpenServiceDatabase(db);
}

bool CDataService::Stopped() const
{
    return StopRequested(m_stop);
}

int CDataService::InBatch(int count, const std::function<bool()>& goOn,
                          const std::function<int(CDataBase&, int)>& step, std::vector<int>& results) const
{
    results.clear();
    const auto failAll = [&](int error) {
        // Fills one entry per requested item, so the caller finds the error at every index though
        // no step ran.
        results.assign(size_t(count), error);
        return error;
    };
    CDataBase db;
    int result = OpenDatabase(db);
    if (result < 0)
        return failAll(result);
    Transaction transaction(db);
    if ((result = transaction.Begun()) < 0)
        return failAll(result);
    for (int i = 0; i < count; ++i) {
        // The first item runs without asking, so a batch with a count above 0 gets at least one
        // item tried.
        if (i > 0 && !goOn())
            break;
        int r = db.Excute(QStringLiteral("SAVEPOINT batch_item"));
        if (r >= 0) {
            r = step(db, i);
            // A failed step skips the release, and a failed release counts as the item's failure;
            // both are undone below.
            if (const int released = r < 0 ? r : db.Excute(QStringLiteral("RELEASE SAVEPOINT batch_item")); released < 0) {
                r = released;
                db.Excute(QStringLiteral("ROLLBACK TO SAVEPOINT batch_item"));
                // ROLLBACK TO undoes the changes but leaves the savepoint open, so it has to be
                // released as well.
                db.Excute(QStringLiteral("RELEASE SAVEPOINT batch_item"));
            }
        }
        results.push_back(r);
    }
    if ((result = transaction.Commit()) < 0)
        results.assign(results.size(), result);
    // Failures of single items show in results only: with the second of three refused, the batch
    // still returns 0.
    return result < 0 ? result : 0;
}

int CDataService::ForEachRow(CDataBase& db, const QString& sql, const QVariantList& params,
                             const std::function<int()>& row) const
{
    // A query without rows skips the loop and returns the query's own result.
    int result = db.Query(sql, params);
    while (result >= 0 && db.HasData()) {
        if (Stopped())
            return ServiceError::Stopped;
        if ((result = row()) < 0)
            return result;
        result = db.MoveNext();
    }
    return result;
}

int CDataService::InTransaction(const std::function<int(CDataBase&)>& steps) const
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // Declared after db, so it is destroyed first, while the connection it works on still exists.
    Transaction transaction(db);
    if ((result = transaction.Begun()) < 0)
        return result;
    if ((result = steps(db)) < 0)
        return result;
    const int committed = transaction.Commit();
    // A positive result of the steps reaches the caller only once the commit has succeeded.
    return committed < 0 ? committed : result;
}
