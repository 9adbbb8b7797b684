/*
 * Checks the case folding that InstallSqliteExtensions adds to SQLite, and CompareNoCase, whose
 * order it has to share. The comparison is first tried directly on UTF-16 text. The database tests
 * then reach the folding through SQL, by the UNOCASE collation and the LIKE operator, each on a
 * fresh in-memory database. The last test ties both sides together: it sorts the same names once
 * with CompareNoCase and once with ORDER BY, and wants the same order of ids.
 */
#include "core/db/SqliteExtensions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

int Compare(const QString& a, const QString& b)
{
    const int r = CompareNoCase(reinterpret_cast<const char16_t*>(a.utf16()), int(a.size()),
                                reinterpret_cast<const char16_t*>(b.utf16()), int(b.size()));
    // Only the sign of the result counts, so it is cut down to -1, 0 or 1, which the table can
    // compare exactly.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

struct SqliteFixture : ::testing::Test {
    sqlite3* db = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(InstallSqliteExtensions(db), 0);
    }
    void TearDown() override { sqlite3_close(db); }
    // Returns the first column of the first row, or -1 when there is no row. After a failed
    // prepare stmt stays null, which step rejects and finalize ignores. The statement is finalized
    // here because sqlite3_close refuses to close while one is open.
    int Scalar(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        int value = -1;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }
};

} // namespace

TEST(CompareNoCase, IgnoresCaseInEveryScript)
{
    struct Case { const char16_t* a; const char16_t* b; int expected; };
    const Case cases[] = {
        {u"administrator", u"ADMINISTRATOR", 0},
        {u"Zoë Müller", u"ZOË MÜLLER", 0},
        {u"Ωμέγα", u"ΩΜΈΓΑ", 0},
        {u"Иван", u"иван", 0},
        {u"abc", u"abd", -1},
        {u"b", u"A", 1},
        {u"", u"a", -1},
        {u"Müller", u"Muller", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compare(QString::fromUtf16(c.a), QString::fromUtf16(c.b)), c.expected)
            << QString::fromUtf16(c.a).toStdString() << " vs " << QString::fromUtf16(c.b).toStdString();
}

TEST_F(SqliteFixture, CollationMakesUniqueNamesCaseInsensitive)
{
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE T (Name TEXT COLLATE UNOCASE UNIQUE)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO T VALUES ('Jürgen')", nullptr, nullptr, nullptr), SQLITE_OK);
    // UNIQUE compares with the column's collation, so this is a duplicate. SQLite's own NOCASE
    // folds ASCII letters only and would keep ü and Ü apart.
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO T VALUES ('JÜRGEN')", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T WHERE Name = 'jÜrgen'"), 1);
}

TEST_F(SqliteFixture, LikeMatchesWithoutRegardToCase)
{
    // A pattern must cover the whole value, so 'élodie' without % misses 'Élodie Durand'. The NULL
    // case ends in IS NULL because sqlite3_column_int reads NULL as 0, the same as no match.
    struct Case { const char* sql; int expected; };
    const Case cases[] = {
        {"SELECT 'Großmann' LIKE '%GROẞ%'", 1},  // capital sharp s folds to ß
        {"SELECT 'Élodie Durand' LIKE '%élodie%'", 1},
        {"SELECT 'Élodie Durand' LIKE 'élodie'", 0},
        {"SELECT 'abc' LIKE 'a_c'", 1},
        {"SELECT 'a%c' LIKE 'a!%c' ESCAPE '!'", 1},
        {"SELECT 'abc' LIKE 'a!%c' ESCAPE '!'", 0},
        {"SELECT NULL LIKE 'a' IS NULL", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scalar(c.sql), c.expected) << c.sql;
}

TEST_F(SqliteFixture, NamesStoredAsUtf8SortAsTheirUtf16Comparison)
{
    // ASCII alone, ASCII against other scripts at the first difference or after an equal start,
    // prefixes, letters around the ASCII case gap ('[', '_', '`'), equal but for case (the id decides).
    const QStringList names = {"ann",    "Ann",   "Änne", "anna",   "B",      "a%b_",   "Zoe",  "zoe1",
                               "éclair", "Eclair", "ΣΑΣ",  "σας",    "",       "a",      "A[",   "a_",
                               "a`",     "aB",     "Müller", "MULLER", "Muller", "Иван",  "иванов", "z",    "Zß"};
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT COLLATE UNOCASE)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO T (Id, Name) VALUES (?, ?)", -1, &insert, nullptr), SQLITE_OK);
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray utf8 = names[i].toUtf8();
        sqlite3_bind_int(insert, 1, i);
        // utf8 is gone after each pass, so SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    QList<int> expected(names.size());
    std::iota(expected.begin(), expected.end(), 0);
    // The ids start in ascending order and a stable sort keeps them so among equal names, which
    // matches the Id after Name in the query: "ann" (0) stays before "Ann" (1), "MULLER" (19)
    // before "Muller" (20).
    std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) { return Compare(names[x], names[y]) < 0; });
    QList<int> sorted;
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Id FROM T ORDER BY Name, Id", -1, &select, nullptr), SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW)
        sorted << sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T WHERE Name = 'ANNE' OR Name = 'ANN'"), 2) << "Ann and ann, not Änne";
}
