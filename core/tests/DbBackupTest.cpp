// Copies of a live database through SQLite's backup: consistent while another connection writes,
// and a restore that either replaces the whole content or leaves it alone.
#include "DataBaseTestSupport.h"

#include "core/db/DbBackup.h"
#include "core/db/SqliteExtensions.h"
#include "tests/support/HangLimit.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

class DbBackupTest : public TempProgramFolder {
protected:
    QString Live() const { return DatabaseFilePath(QStringLiteral("Property2.mdb")); }

    // Runs a query on a file outside the program folder and gives its first row's columns.
    static QVariantList Row(const QString& path, const QString& sql)
    {
        // The list stays empty when the file does not open or the query gives no row. value(0) on
        // it is then an invalid QVariant, so a caller's comparison fails instead of reading out of
        // range.
        QVariantList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-test"));
            db.setDatabaseName(path);
            if (db.open()) {
                // The name columns' collation, which the integrity check needs for their indexes.
                const QVariant handle = db.driver()->handle();
                // The driver's QVariant holds a sqlite3*, and data() points at that stored
                // pointer. Hence the cast to a pointer to a pointer and the dereference, while
                // handle is still alive.
                InstallSqliteExtensions(*static_cast<sqlite3* const*>(handle.data()));
                QSqlQuery q(sql, db);
                if (q.next()) {
                    for (int i = 0; i < q.record().count(); ++i)
                        values << q.value(i);
                }
                db.close();
            }
        }
        // Qt wants no QSqlDatabase or QSqlQuery left on a connection that is removed. The inner
        // block has destroyed both by now, and the name is free for the next call.
        QSqlDatabase::removeDatabase(QStringLiteral("backup-test"));
        return values;
    }
};

TEST_F(DbBackupTest, CopyWhileAnotherConnectionWritesHoldsEveryRowCommittedBeforeIt)
{
    CDataBase setup;
    ASSERT_EQ(OpenSystem(setup), 0);
    std::atomic<int> committed{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        CDataBase db;
        // If the open fails, committed stays 0. The wait below then runs to its deadline and the
        // check for 300 rows reports it.
        if (OpenSystem(db) < 0)
            return;
        // UserID counts up from 1 and moves on only after its insert succeeded, so the committed
        // rows are 1, 2, 3 ... without a gap.
        for (int i = 1; !stop.load(); ++i) {
            // Each row its own transaction; a rare busy moment is retried with the same number.
            while (db.Excute(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) "
                                            "VALUES (?, '2024-05-09 08:00:00', ?)"),
                             {i, QStringLiteral("row %1").arg(i)})
                   < 0) {
                if (stop.load())
                    return;
            }
            // Stored after the insert has returned, so for a moment the table can hold one row
            // more than the counter says.
            committed.store(i);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + korvtest::kHang;
    while (committed.load() < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // before is read ahead of the copy and after behind it, which brackets the number of rows the
    // copy may hold.
    const int before = committed.load();
    const QString copy = Path(QStringLiteral("copy.mdb"));
    const int rc = CopyDatabaseFile(Live(), copy);
    const int after = committed.load();
    // The writer is stopped and joined before the first ASSERT. A failing ASSERT returns from the
    // test, and destroying a thread that is still joinable ends the process.
    stop.store(true);
    writer.join();
    ASSERT_EQ(rc, 0);
    ASSERT_GE(before, 300) << "the writer did not get going";

    EXPECT_EQ(Row(copy, QStringLiteral("PRAGMA integrity_check")).value(0).toString(), QStringLiteral("ok"));
    const QVariantList rows = Row(copy, QStringLiteral("SELECT COUNT(*), MIN(UserID), MAX(UserID) FROM Log"));
    ASSERT_EQ(rows.size(), 3);
    // With one row per number, MIN 1 and MAX equal to COUNT mean that nothing is missing in
    // between: rows 1, 2, 4 would give a count of 3 but a maximum of 4.
    const int count = rows[0].toInt();
    EXPECT_EQ(rows[1].toInt(), 1);
    EXPECT_EQ(rows[2].toInt(), count) << "a gapless prefix of the writer's rows";
    EXPECT_GE(count, before) << "every row committed before the copy began";
    // The extra 1 is the row committed but not yet counted. With before 300 and after 340, the
    // copy may hold 300 to 341 rows.
    EXPECT_LE(count, after + 1);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(copy + QLatin1String(suffix))) << suffix;
}

TEST_F(DbBackupTest, RestoreReplacesTheContentSeenByOpenConnectionsOrLeavesItWhole)
{
    CDataBase db;
    ASSERT_EQ(OpenSystem(db), 0);
    ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')")), 0);
    const QString saved = Path(QStringLiteral("saved.mdb"));
    ASSERT_EQ(CopyDatabaseFile(Live(), saved), 0);
    // The saved file says 'Sales' and the live one 'Stores' from here on, so the name of
    // department 2 tells which content is in place.
    ASSERT_EQ(db.Excute(QStringLiteral("UPDATE Department SET DepartmentName = 'Stores'")), 0);

    // Another connection holds the write lock for longer than a lock is waited for: reported,
    // nothing changed.
    CDataBase writer;
    ASSERT_EQ(OpenSystem(writer), 0);
    ASSERT_EQ(writer.TransBegin(), 0);
    ASSERT_EQ(writer.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (3, 'Lab')")), 0);
    // The lock's owner lives on this same thread and cannot let go during the call, so the restore
    // has to give up by itself.
    EXPECT_EQ(RestoreDatabaseFile(saved, Live()), DbError::LockConflict);
    // The rollback frees the lock and takes row 3 away again, so the thread below can insert the
    // same DepartmentID.
    ASSERT_EQ(writer.TransRollback(), 0);
    ASSERT_EQ(db.Query(QStringLiteral("SELECT DepartmentName FROM Department WHERE DepartmentID = 2")), 0);
    EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("Stores"));

    // A write that ends within the wait: the restore takes its turn after it.
    std::promise<void> holding;
    std::thread other([&] {
        CDataBase w;
        if (OpenSystem(w) == 0 && w.TransBegin() == 0) {
            w.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (3, 'Lab')"));
            // Signalled with the transaction still open, so the restore starts against a held
            // lock. The else branch signals too; otherwise a failed open would leave the test
            // waiting forever.
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            w.TransCommit();
        } else {
            holding.set_value();
        }
    });
    holding.get_future().wait();
    EXPECT_EQ(RestoreDatabaseFile(saved, Live()), 0);
    other.join();
    ASSERT_EQ(db.Query(QStringLiteral("SELECT COUNT(*) FROM Department WHERE DepartmentID = 3")), 0);
    // The saved copy has no row 3. Finding one would mean that the insert was committed after the
    // restore.
    EXPECT_EQ(db.GetField(0).toInt(), 0) << "the restore came after the other write";

    ASSERT_EQ(RestoreDatabaseFile(saved, Live()), 0);
    ASSERT_EQ(db.Query(QStringLiteral("SELECT DepartmentName FROM Department WHERE DepartmentID = 2")), 0);
    EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("Sales")) << "an open connection sees the restored content";

    EXPECT_EQ(RestoreDatabaseFile(Path(QStringLiteral("missing.mdb")), Live()), DbError::OpenFailed);
}

TEST_F(DbBackupTest, AFileIsNeverCopiedOntoItself)
{
    CDataBase db;
    ASSERT_EQ(OpenSystem(db), 0);
    ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')")), 0);
    // The text differs from Live(), but the ".." leads back to the same file, so comparing the two
    // strings would not notice it.
    const QString sameFile = Path(QStringLiteral("Database/../Database/Property2.mdb"));
    EXPECT_EQ(CopyDatabaseFile(Live(), sameFile), DbError::Failed);
    EXPECT_EQ(RestoreDatabaseFile(sameFile, Live()), DbError::Failed);
    EXPECT_TRUE(QFileInfo::exists(Live()));
    // Both refused calls must leave the content alone too, not just the file's name in the folder.
    ASSERT_EQ(db.Query(QStringLiteral("SELECT DepartmentName FROM Department WHERE DepartmentID = 2")), 0);
    EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("Sales"));
}

} // namespace
