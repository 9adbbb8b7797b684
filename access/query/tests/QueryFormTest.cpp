#include "access/query/QueryForm.h"

#include <gtest/gtest.h>

TEST(QueryForm, TypedCardNumbers)
{
    struct Case {
        const char* text;
        int cardFormat;
        int result;
        quint64 card;
    };
    const Case cases[] = {
        {"", 0, 0, kNoCard},
        {"  ", 1, 0, kNoCard},
        {"4500321", 0, 0, 4500321},
        {"4500321", 1, 0, 45 * 65536 + 321},
        {"65535", 1, 0, 65535},
        {"4565535", 1, 0, 45 * 65536 + 65535},
        {"4565536", 1, QueryError::CardNumberTooLarge, kNoCard}, // would become another card
        {"4599999", 1, QueryError::CardNumberTooLarge, kNoCard},
        {"4599999", 2, 0, 4599999},
        {"12a", 0, QueryError::CardNotNumber, kNoCard},
        {"12345678901234", 0, QueryError::CardNotNumber, kNoCard},
    };
    for (const Case& c : cases) {
        quint64 card = 0;
        EXPECT_EQ(ParseTypedCard(c.text, c.cardFormat, card), c.result) << c.text << " " << c.cardFormat;
        EXPECT_EQ(card, c.card) << c.text << " " << c.cardFormat;
    }
}

TEST(QueryForm, CardRowAndCardCellTexts)
{
    const std::pair<const char*, const char*> clamps[] = {
        {"", ""}, {" 0 ", "1"}, {"42", "42"}, {"1099511627775", "1099511627774"},
        {"1099511627774", "1099511627774"}, {"99999999999999999999999", "1099511627774"},
    };
    for (const auto& [typed, shown] : clamps)
        EXPECT_EQ(ClampCardText(typed), shown) << typed;

    EXPECT_EQ(QueryCardText(45 * 65536 + 321, 1), "045 00321");
    EXPECT_EQ(QueryCardText(45 * 65536 + 321, 0), "2949441");
    EXPECT_EQ(CardOf(1, 5), (quint64(1) << 32) + 5);
}

TEST(QueryForm, DateRangeStaysOrdered)
{
    const QDateTime today(QDate(2026, 3, 2), QTime(0, 0));
    const QDateTime todayEnd(QDate(2026, 3, 2), QTime(23, 59, 59));
    const QDateTime tomorrow = today.addDays(1);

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
    EXPECT_EQ(paged.params, (QVariantList{7, "%x'y%"}));
}
