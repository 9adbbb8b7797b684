/*
 * Checks how GetID picks a free integer key for a table within a range. The fixture opens a
 * database in a temporary program folder and adds table T; a case fills T with its keys and
 * compares both the result code and the id. GetID continues above the highest key and turns to
 * lower free keys once the top of the range is taken.
 */
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"
#include "core/db/RecordId.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

class RecordIdTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it, while the folder still exists.
    CDataBase db;

    void SetUp() override
    {
        SetProgramFolder(dir.path());
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("CREATE TABLE T (K INTEGER PRIMARY KEY, Name TEXT)")), 0);
    }
    void TearDown() override { SetProgramFolder(QString()); }

    // Replaces all rows, so a case does not see the keys of the one before.
    void Fill(const std::vector<int>& keys)
    {
        ASSERT_EQ(db.Excute(QStringLiteral("DELETE FROM T")), 0);
        for (int k : keys)
            ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO T (K) VALUES (?)"), {k}), 0);
    }
};

std::vector<int> Span(int from, int to)
{
    std::vector<int> keys;
    for (int k = from; k <= to; ++k)
        keys.push_back(k);
    return keys;
}

TEST_F(RecordIdTest, AllocatesFromEmptyGappedAndFullRanges)
{
    struct Case { const char* what; std::vector<int> keys; int low, high; int result, id; };
    // With 1, 2, 3 and 10 in the range 1 to 10 the top is taken and so is 1, the lowest; 3 is the
    // first key whose successor is free, which gives 4. With 2 to 10 taken, the lowest itself is
    // free and wins.
    const Case cases[] = {
        {"empty", {}, 1, 0x7FFFFFFF, 0, 1},
        {"empty, range from 100", {}, 100, 200, 0, 100},
        {"packed", {1, 2, 3}, 1, 0x7FFFFFFF, 0, 4},
        {"gap below the maximum stays unused", {1, 2, 5}, 1, 0x7FFFFFFF, 0, 6},
        {"top reached: first key with a free successor", {1, 2, 3, 10}, 1, 10, 0, 4},
        {"top reached, lowest free", Span(2, 10), 1, 10, 0, 1},
        {"top of the range allocated", Span(1, 9), 1, 10, 0, 10},
        {"full (the id is left at the lowest)", Span(1, 10), 1, 10, kErrIdRangeFull, 1},
        {"full, keys beyond the range", Span(1, 12), 1, 10, kErrIdRangeFull, 1},
        {"keys below the range only", {1, 2}, 100, 200, 0, 100},
        {"keys below the range, lowest taken", {1, 5, 6, 200}, 5, 200, 0, 7},
        {"keys below the range, lowest free", {1, 200}, 5, 200, 0, 5},
    };
    for (const auto& c : cases) {
        Fill(c.keys);
        // A value outside the tested ranges, so an id that was not set can be recognised.
        int id = -7;
        EXPECT_EQ(GetID(id, &db, QStringLiteral("T"), QStringLiteral("K"), c.low, c.high), c.result) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
    }
}

TEST_F(RecordIdTest, FirstQueryErrorsAndUnsafeNamesAreRefused)
{
    int id = -7;
    EXPECT_EQ(GetID(id, &db, QStringLiteral("Missing"), QStringLiteral("K"), 1, 10), DbError::Failed);
    EXPECT_EQ(id, -7) << "not set when the first query fails";
    // Names cannot be bound as parameters, so unfit ones are refused. Fill below would fail if T
    // had been dropped.
    EXPECT_EQ(GetID(id, &db, QStringLiteral("T; DROP TABLE T"), QStringLiteral("K"), 1, 10), DbError::Failed);
    EXPECT_EQ(GetID(id, &db, QStringLiteral("T"), QStringLiteral("K) FROM T --"), 1, 10), DbError::Failed);
    EXPECT_EQ(GetID(id, nullptr, QStringLiteral("T"), QStringLiteral("K"), 1, 10), DbError::Failed);
    Fill({1});
    for (const char* table : {"[T]", "\"T\""}) {
        id = -7;
        EXPECT_EQ(GetID(id, &db, QString::fromLatin1(table), QStringLiteral("K"), 1, 10), 0) << table;
        EXPECT_EQ(id, 2) << table;
    }
}

} // namespace
