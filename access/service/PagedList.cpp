#include "access/service/PagedList.h"

#include "access/service/ServiceStop.h"
#include "core/db/DataBase.h"

int ListPagedRows(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
                  const std::function<int(const QueryPage&)>& onHeader, const std::function<int(CDataBase&)>& onRow)
{
    int result = db.Query(query.countSql, query.params);
    if (result < 0)
        return result;
    const int total = db.GetField(QStringLiteral("TotalNum")).toInt();
    const QueryPage span = PageOf(total, pageSize, page);
    result = onHeader(span);
    if (result < 0 || span.pages == 0)
        return result < 0 ? result : 0;

    QString sql = query.rowsSql;
    QVariantList params = query.params;
    if (pageSize > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        params << pageSize << qint64(span.page - 1) * pageSize;
    }
    result = db.Query(sql, params);
    while (result >= 0 && db.HasData()) {
        if (StopRequested(stop))
            return ServiceError::Stopped;
        result = onRow(db);
        if (result < 0)
            return result;
        result = db.MoveNext();
    }
    return result;
}
