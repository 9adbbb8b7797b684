#pragma once

#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

// A program folder of its own for each test, so that every test gets a fresh system database.
class TempProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = ProgramFolder();
        SetProgramFolder(m_dir.path());
    }
    void TearDown() override { SetProgramFolder(m_previous); }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }

    static int OpenSystem(CDataBase& db) { return db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

inline int64_t MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The table the row-change checks work on, the same on every kind of database.
inline const QStringList& PersonTable()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE Person (PersonID INTEGER PRIMARY KEY, Name TEXT CHECK (Name <> 'refused'), "
                       "Note TEXT)"),
        QStringLiteral("INSERT INTO Person (PersonID, Name, Note) VALUES (1, 'P1', 'n1'), (2, 'P2', 'n2'), "
                       "(3, 'P3', 'n3'), (4, 'P4', 'n4')"),
    };
    return statements;
}

// UpdateField shows the new value at once; Update stores it; a move stores what Update has not
// and stays on the row when the store is refused. `other` reads what was stored.
inline void ExpectRowChangesStoredAsTheyShow(CDataBase& db, CDataBase& other)
{
    ASSERT_EQ(db.Query(QStringLiteral("SELECT PersonID, Name AS Label, Note FROM Person ORDER BY PersonID"), {}, 0, 3), 0);
    ASSERT_EQ(db.UpdateField(QStringLiteral("Label"), QStringLiteral("first")), 0);
    ASSERT_EQ(db.UpdateField(QStringLiteral("Note"), QVariant()), 0);
    EXPECT_EQ(db.GetField(QStringLiteral("Label")).toString(), QStringLiteral("first")) << "shown at once";
    EXPECT_EQ(db.IsNullField(QStringLiteral("Note")), 1);
    ASSERT_EQ(db.MoveNext(), 0) << "the move stores the row it leaves";
    EXPECT_EQ(db.GetField(QStringLiteral("Label")).toString(), QStringLiteral("P2"));

    ASSERT_EQ(db.UpdateField(QStringLiteral("Label"), QStringLiteral("second")), 0);
    ASSERT_EQ(db.Update(), 0);
    EXPECT_EQ(db.GetField(QStringLiteral("Label")).toString(), QStringLiteral("second")) << "stored, still shown";
    ASSERT_EQ(db.UpdateField(QStringLiteral("Note"), QStringLiteral("again")), 0);
    ASSERT_EQ(db.GotoPage(1, 1), 0) << "a page move stores as well";
    EXPECT_EQ(db.GetField(QStringLiteral("PersonID")).toInt(), 3);

    ASSERT_EQ(db.UpdateField(QStringLiteral("Label"), QStringLiteral("refused")), 0);
    EXPECT_EQ(db.MoveNext(), DbError::Failed) << "a refused store is reported by the move";
    EXPECT_EQ(db.GetField(QStringLiteral("PersonID")).toInt(), 3) << "and the row stays";
    EXPECT_EQ(db.GetField(QStringLiteral("Label")).toString(), QStringLiteral("refused"));
    ASSERT_EQ(db.UpdateField(QStringLiteral("Label"), QStringLiteral("third")), 0);
    ASSERT_EQ(db.MoveFirst(), 1);
    EXPECT_EQ(db.GetField(QStringLiteral("Label")).toString(), QStringLiteral("first")) << "read again from the start";

    ASSERT_EQ(db.UpdateField(QStringLiteral("Label"), QStringLiteral("dropped")), 0);
    ASSERT_EQ(db.Query(QStringLiteral("SELECT 1")), 0);  // a new result drops what was not stored

    ASSERT_EQ(other.Query(QStringLiteral("SELECT Name, Note FROM Person ORDER BY PersonID")), 0);
    const QStringList expected[] = {{"first", ""}, {"second", "again"}, {"third", "n3"}, {"P4", "n4"}};
    for (const QStringList& row : expected) {
        ASSERT_EQ(other.HasData(), 1);
        EXPECT_EQ(other.GetField(0).toString(), row[0]);
        EXPECT_EQ(other.GetField(1).toString(), row[1]);
        other.MoveNext();
    }
}
