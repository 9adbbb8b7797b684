#include "access/service/PagedList.h"

#include "access/service/ServiceStop.h"
#include "core/db/DataBase.h"

PageSpan PageOf(int total, int pageSize, int asked)
{
    if (total <= 0)
        return {};
    const int pages = pageSize <= 0 ? 1 : int((qint64(total) + pageSize - 1) / pageSize);
    int page = asked;
    if (page == 0)
        page = 1;
    else if (page < 0 || page > pages)
        page = pages;
    return {pages, page};
}

int ListPagedRows(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
                  const std::function<int(const PageSpan&)>& onHeader, const std::function<int(CDataBase&)>& onRow)
{
    int result = db.Query(query.countSql, query.params);
    if (result < 0)
        return result;
    const int total = db.GetField(QStringLiteral("TotalNum")).toInt();
    const PageSpan span = PageOf(total, pageSize, page);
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
