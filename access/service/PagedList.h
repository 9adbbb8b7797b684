#pragma once

// Paged lists: count first, hand a header record (id -1 with the page shown and the page count),
// then the rows of the page.

#include "access/service/ServiceTypes.h"
#include "core/Paging.h"

#include <QString>
#include <QVariantList>
#include <functional>

class CDataBase;

// One paged list. `countSql` yields the row count in a column named TotalNum; `rowsSql` (without
// LIMIT) the ordered rows; both take `params`. `header` fills the header record, `row` the record
// from the current row. Row loops end with -53 when the stop flag holds exactly 1.
struct PagedQuery {
    QString countSql;
    QString rowsSql;
    QVariantList params;
};

template <class Record>
struct PagedRecord {
    std::function<void(Record&, const QueryPage&)> header;
    std::function<void(CDataBase&, Record&)> row;
};

int ListPagedRows(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
                  const std::function<int(const QueryPage&)>& onHeader, const std::function<int(CDataBase&)>& onRow);

template <class Record>
int ListPaged(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
              const PagedRecord<Record>& fill, RecordCallback<Record> callback, void* context)
{
    Record record;
    return ListPagedRows(
        db, query, page, pageSize, stop,
        [&](const QueryPage& span) {
            fill.header(record, span);
            return callback(context, record);
        },
        [&](CDataBase& current) {
            fill.row(current, record);
            return callback(context, record);
        });
}
