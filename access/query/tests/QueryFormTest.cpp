/*
 * Checks the building blocks beneath the record queries: keeping a date range ordered, turning a
 * statement's parts into SQL, and turning a stored time into display text. The first two tests
 * work on plain values and need no database. The last one binds every case into a one-column
 * SELECT on a connection from the fixture, so the text under test comes from a query result.
 */
#include "access/query/QueryForm.h"
#include "access/query/tests/QueryTestSupport.h"

#include <gtest/gtest.h>

TEST(QueryForm, DateRangeStaysOrdered)
{
    const QDateTime today(QDate(2026, 3, 2), QTime(0, 0));
    const QDateTime todayEnd(QDate(2026, 3, 2), QTime(23, 59, 59));
    const QDateTime tomorrow = today.addDays(1);

    // The flag picks the end that stays: with true, the start is kept and the end moves up to it;
    // with false, the end is kept and the start moves down.
    QDateTime from = tomorrow, to = todayEnd;
    KeepRangeOrdered(from, to, true);
    EXPECT_EQ(to, tomorrow);

    from = today;
    to = today.addDays(-1);
    KeepRangeOrdered(from, to, false);
    EXPECT_EQ(from, today.addDays(-1));

    from = today;
    to = todayEnd;
    KeepRangeOrdered(from, to, true);
    EXPECT_EQ(from, today);
    EXPECT_EQ(to, todayEnd);
}

TEST(QueryForm, CountAndPageShareTablesAndConditions)
{
    QueryStatement statement;
    statement.tables = "T";
    statement.columns = "A";
    statement.order = "A";
    statement.conditions.AddText("Name", "", false); // empty: no filter
    statement.conditions.AddChosen("Dept", 0);       // 0: no filter
    statement.conditions.AddChosen("Dept", 7);
    statement.conditions.AddText("Name", "x'y", true);
    const PagedQuery paged = statement.Paged();
    EXPECT_EQ(paged.countSql, "SELECT count(*) AS TotalNum FROM T WHERE (Dept = ?) AND (Name LIKE ? ESCAPE '\\')");
    EXPECT_EQ(paged.rowsSql, "SELECT A FROM T WHERE (Dept = ?) AND (Name LIKE ? ESCAPE '\\') ORDER BY A");
    // Values follow the order of the conditions' placeholders. The quote in x'y needs no escaping
    // because it is bound and never enters the SQL text.
    EXPECT_EQ(paged.params, (QVariantList{7, "%x'y%"}));
}

using StoredTimeTest = query_test::QueryDatabase;

TEST_F(StoredTimeTest, StoredTimesShowInTheirOwnFormOrNotAtAll)
{
    const std::pair<QVariant, const char*> cases[] = {
        {"2026-03-29 02:30:00", "2026-03-29 02:30:00"}, // a clock time that some zones skip
        {" 2026-03-02 08:00:05 ", "2026-03-02 08:00:05"},
        {"2026-03-02", "2026-03-02 00:00:00"},
        {"2026-02-30 08:00:00", ""},
        {"2026-03-02 24:00:00", ""},
        {"2026-03-02T08:00:00", ""},
        {"2026-03-02 08:00", ""},
        {"yesterday", ""},
        {QVariant(), ""},
    };
    for (const auto& [stored, shown] : cases) {
        CDataBase conn = Fresh();
        ASSERT_EQ(conn.Query("SELECT ? AS Stored", {stored}), 0);
        EXPECT_EQ(StoredTimeText(conn, "Stored"), shown) << stored.toString().toStdString();
    }
}
