#pragma once

// Runs a query's page on a connection of the test and keeps what it handed.

#include "access/query/QueryForm.h"
#include "access/service/tests/ServiceTestSupport.h"

namespace query_test {

// Rows and page as the sink saw them.
struct CollectingSink : QuerySink {
    QueryPageInfo info;
    QList<QStringList> rows;
    void OnPage(const QueryPageInfo& found) override { info = found; }
    void OnRow(const QStringList& cells) override { rows << cells; }

    QStringList Column(int column) const
    {
        QStringList values;
        for (const QStringList& row : rows)
            values << row.value(column);
        return values;
    }
};

// One page of the statement; the run must succeed, and the count must agree with the rows
// when everything fits on the page.
inline CollectingSink RunPage(const QueryStatement& statement, const QueryRowCells& cells, int page = 0,
                              int pageSize = 500)
{
    CollectingSink sink;
    CDataBase conn = access_test::FreshConnection();
    EXPECT_EQ(RunQueryPage(conn, statement, cells, page, pageSize, nullptr, sink), 0);
    if (pageSize <= 0 || sink.info.total <= pageSize) {
        EXPECT_EQ(sink.info.total, sink.rows.size());
    }
    return sink;
}

// A fresh database with the departments "Sales" (10) and "Works" (11).
class QueryDatabase : public access_test::ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        if (!HasFatalFailure())
            Exec("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (10, 'Sales'), (11, 'Works')");
    }
};

} // namespace query_test
