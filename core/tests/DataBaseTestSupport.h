#pragma once

#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QFile>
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

// Damages the last page of a table's rows in the system database, as a bad disk sector would:
// the rows on its earlier pages still read, and the read that moves onto that page fails. Every
// connection must be closed; the table must fill more than one page.
inline void DamageLastRowsPage(const QString& table)
{
    qint64 pageSize = 0;
    quint32 page = 0;
    {
        CDataBase db;
        ASSERT_GE(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        ASSERT_GE(db.Query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), 0);  // every page in the file
        ASSERT_GE(db.Query(QStringLiteral("PRAGMA page_size")), 0);
        pageSize = db.GetField(0).toLongLong();
        ASSERT_GE(db.Query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}),
                  0);
        page = db.GetField(0).toUInt();
    }
    QFile file(DatabaseFilePath(QStringLiteral("Property2.mdb")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    constexpr char kInteriorPage = 0x05, kLeafPage = 0x0D;
    int depth = 0;
    for (;;) {
        ASSERT_GT(page, 0u);
        const qint64 header = (qint64(page) - 1) * pageSize + (page == 1 ? 100 : 0);
        ASSERT_TRUE(file.seek(header));
        const QByteArray bytes = file.read(12);
        ASSERT_EQ(bytes.size(), 12);
        if (bytes[0] == kLeafPage)
            break;
        ASSERT_EQ(bytes[0], kInteriorPage) << "page " << page;
        page = quint32(quint8(bytes[8])) << 24 | quint32(quint8(bytes[9])) << 16 | quint32(quint8(bytes[10])) << 8
               | quint8(bytes[11]);  // the right-most child: the last rows
        ++depth;
    }
    ASSERT_GT(depth, 0) << "the table fits one page: no earlier rows would read";
    ASSERT_TRUE(file.seek((qint64(page) - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(1, char(0xFF))), 1);  // no page type
}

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
