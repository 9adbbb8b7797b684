#include "DataBaseTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/db/DbDate.h"
#include "tests/support/FileFaults.h"
#include "tests/support/HangLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRows = 100;

// Counts to the bound limit slowly enough that only the stop flag ends a huge one.
const QString kSlowCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) SELECT COUNT(*) FROM c");

class DataBase : public TempProgramFolder {
protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        ASSERT_EQ(OpenSystem(db), 0);
        ASSERT_EQ(db.Excute("CREATE TABLE Item (ID INTEGER PRIMARY KEY, Name TEXT, Note TEXT)"), 0);
        ASSERT_EQ(db.TransBegin(), 0);
        for (int id = 1; id <= kRows; ++id)
            ASSERT_EQ(db.Excute("INSERT INTO Item (ID, Name, Note) VALUES (?, ?, ?)",
                                {id, QStringLiteral("Name %1").arg(id), id % 2 ? QVariant() : QVariant("even")}),
                      0);
        ASSERT_EQ(db.TransCommit(), 0);
    }

    CDataBase db;
};

// While it lives, every new SQLite connection has the function statement_started(), which gives 1
// and marks that a statement calling it is running; a test thread waits for that mark.
class StatementStartMark {
public:
    StatementStartMark()
    {
        Started() = false;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Install));
    }
    ~StatementStartMark() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Install)); }
    StatementStartMark(const StatementStartMark&) = delete;
    StatementStartMark& operator=(const StatementStartMark&) = delete;

    // True once the mark was set; false when the time ran out first.
    bool WaitForStart(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!Started() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Started();
    }

private:
    static std::atomic<bool>& Started()
    {
        static std::atomic<bool> started{false};
        return started;
    }
    static int Install(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        return sqlite3_create_function(db, "statement_started", 0, SQLITE_UTF8, nullptr, &Mark, nullptr, nullptr);
    }
    static void Mark(sqlite3_context* context, int, sqlite3_value**)
    {
        Started() = true;
        sqlite3_result_int(context, 1);
    }
};

int CountItems(CDataBase& db)
{
    if (db.Query("SELECT COUNT(*) AS TotalNum FROM Item", 0, 1) < 0)
        return -1;
    return db.GetField("TotalNum").toInt();
}

} // namespace

TEST_F(TempProgramFolder, OpenCreatesTheOneSystemFileWithItsFolder)
{
    CDataBase first;
    ASSERT_EQ(first.Open("property2.mdb", 1, DbKind::SystemFile), 0);
    EXPECT_TRUE(QFileInfo::exists(Path("Database/Property2.mdb")));
    EXPECT_FALSE(QFileInfo::exists(Path("Database/property2.mdb")));
    for (const QString& file : QDir(Path("Database")).entryList(QDir::Files))  // no half-made leftovers
        EXPECT_TRUE(file.startsWith("Property2.mdb") && !file.contains(".new")) << file.toStdString();
    ASSERT_EQ(first.Excute("CREATE TABLE Marker (ID INTEGER)"), 0);

    CDataBase second;
    ASSERT_EQ(second.Open("PROPERTY2.MDB", 0, DbKind::SystemFile), 0);
    EXPECT_EQ(second.Query("SELECT COUNT(*) FROM Marker"), 0);
    ASSERT_EQ(second.Query("PRAGMA foreign_keys"), 0);
    EXPECT_EQ(second.GetField(0).toInt(), 1);
    EXPECT_EQ(DatabaseFilePath("property2.mdb"), Path("Database/Property2.mdb"));
}

// The POSIX locks this process holds on a file, from the kernel's table (device and inode of
// the file; /proc/locks names them as major:minor:inode).
static int LocksHeldOn(const QString& path)
{
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0)
        return -1;
    const QString inode = QStringLiteral(":%1 ").arg(qulonglong(info.st_ino));
    const QString pid = QStringLiteral(" %1 ").arg(::getpid());
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    int held = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line);
        held += text.contains(QLatin1String("POSIX")) && text.contains(pid) && text.contains(inode) ? 1 : 0;
    }
    return held;
}

// Opening a connection looks at the file first; that look must not drop the locks the open
// connections of other threads hold on it (another program would then write under them).
TEST_F(TempProgramFolder, OpeningAConnectionKeepsTheLocksOfTheOpenOnes)
{
    CDataBase first;
    ASSERT_EQ(first.Open("Property2.mdb", 1, DbKind::SystemFile), 0);
    ASSERT_EQ(first.Excute("CREATE TABLE Marker (ID INTEGER)"), 0);
    ASSERT_EQ(first.TransBegin(), 0);
    ASSERT_EQ(first.Excute("INSERT INTO Marker VALUES (1)"), 0);
    const QString file = Path("Database/Property2.mdb");
    const int held = LocksHeldOn(file);
    ASSERT_GT(held, 0) << "a connection in a write transaction holds locks on the file";
    {
        CDataBase second;
        ASSERT_EQ(second.Open("Property2.mdb", 1, DbKind::SystemFile), 0);
    }
    EXPECT_EQ(LocksHeldOn(file), held);
    EXPECT_EQ(first.TransCommit(), 0);
}

// A file of this version made before a table came to the schema gets it at the next open.
TEST_F(TempProgramFolder, AFileWithoutATableAddedSinceGetsItAtOpen)
{
    {
        CDataBase made;
        ASSERT_EQ(OpenSystem(made), 0);
        ASSERT_EQ(made.Excute("DROP TABLE UploadedRecord"), 0);
        ASSERT_EQ(made.Excute("DROP TABLE UploadHeld"), 0);
    }
    CDataBase db;
    ASSERT_EQ(OpenSystem(db), 0);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM UploadedRecord"), 0);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM UploadHeld"), 0);
}

TEST_F(TempProgramFolder, OpenRefusesUnknownKindsBadNamesAndForeignFiles)
{
    QDir().mkpath(Path("Database"));
    QFile foreign(Path("Database/Other.mdb"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(2048, 'x'));
    foreign.close();

    struct Case { const char* file; int kind; int expected; };
    const Case cases[] = {
        {"Property2.mdb", 3, DbError::OpenFailed},
        {"Property2.mdb", -1, DbError::OpenFailed},
        {"../Property2.mdb", DbKind::SystemFile, DbError::OpenFailed},
        {"", DbKind::SystemFile, DbError::OpenFailed},
        {"Other.mdb", DbKind::SystemFile, DbError::OpenFailed},
        {"/nonexistent/book.xls", DbKind::Workbook, DbError::OpenFailed},
    };
    for (const auto& c : cases) {
        CDataBase db;
        EXPECT_EQ(db.Open(c.file, 1, c.kind), c.expected) << c.file << " kind " << c.kind;
        EXPECT_EQ(db.Query("SELECT 1"), DbError::Failed) << c.file;
        EXPECT_EQ(db.HasData(1), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(Path("Property2.mdb")));
}

TEST_F(DataBase, NullFieldIsAnEmptyStringWhileAnUnknownColumnIsInvalid)
{
    ASSERT_EQ(db.Query("SELECT ID, Name, Note FROM Item WHERE ID = ?", {1}), 0);
    ASSERT_EQ(db.HasData(1), 1);

    const QVariant nullNote = db.GetField("Note");
    EXPECT_TRUE(nullNote.isValid());
    EXPECT_EQ(nullNote.typeId(), QMetaType::QString);
    EXPECT_TRUE(nullNote.toString().isEmpty());
    EXPECT_EQ(db.IsNullField("Note"), 1);
    EXPECT_EQ(db.IsNullField(2), 1);

    EXPECT_FALSE(db.GetField("Missing").isValid());
    EXPECT_EQ(db.IsNullField("Missing"), 1);
    EXPECT_FALSE(db.GetField(3).isValid());
    EXPECT_FALSE(db.GetField(-1).isValid());

    EXPECT_EQ(db.GetField("name").toString(), "Name 1");  // names are matched without regard to case
    EXPECT_EQ(db.GetField(0).toInt(), 1);
    EXPECT_EQ(db.IsNullField("Name"), 0);
    EXPECT_EQ(db.GetColumnCounts(), 3);
}

TEST_F(DataBase, HasDataOnEmptyAndExhaustedResults)
{
    ASSERT_EQ(db.Query("SELECT * FROM Item WHERE ID > ?", {kRows}), 0);
    EXPECT_EQ(db.HasData(1), 0);
    EXPECT_EQ(db.HasData(0), 0);
    EXPECT_EQ(db.MoveFirst(), 0);
    EXPECT_EQ(db.MoveNext(), DbError::Failed);
    EXPECT_FALSE(db.GetField("ID").isValid());
    EXPECT_EQ(db.IsNullField("ID"), 1);

    ASSERT_EQ(db.Query("SELECT * FROM Item WHERE ID >= ? ORDER BY ID", {kRows - 1}), 0);
    EXPECT_EQ(db.HasData(0), 1);
    int seen = 0;
    for (; db.HasData(1); ++seen)
        ASSERT_EQ(db.MoveNext(), 0);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(db.HasData(1), 0);
    EXPECT_EQ(db.HasData(0), 1);
    EXPECT_FALSE(db.GetField("ID").isValid());
    EXPECT_EQ(db.MoveNext(), DbError::Failed);  // already past the last row

    EXPECT_EQ(db.MoveFirst(), 1);  // a forward-only result runs again
    EXPECT_EQ(db.GetField("ID").toInt(), kRows - 1);
}

TEST_F(DataBase, GotoPageMovesPageTimesSizeRowsOn)
{
    struct Case { int page, size, expectedId, result; };
    const Case cases[] = {
        {0, 10, 1, 0}, {2, 20, 41, 0}, {4, 25, -1, 0}, {1, kRows - 1, kRows, 0}, {0, 0, 1, 0},
    };
    for (int cursor : {0, 3}) {
        for (const auto& c : cases) {
            ASSERT_EQ(db.Query("SELECT ID FROM Item ORDER BY ID", cursor, 1), 0);
            EXPECT_EQ(db.GotoPage(c.page, c.size), c.result) << c.page << "x" << c.size;
            if (c.expectedId < 0)
                EXPECT_EQ(db.HasData(1), 0) << c.page << "x" << c.size;
            else
                EXPECT_EQ(db.GetField("ID").toInt(), c.expectedId) << c.page << "x" << c.size;
        }
        ASSERT_EQ(db.Query("SELECT ID FROM Item ORDER BY ID", cursor, 1), 0);
        ASSERT_EQ(db.GotoPage(kRows, 1), 0);
        EXPECT_EQ(db.HasData(1), 0);
        EXPECT_EQ(db.GotoPage(1, 1), DbError::Failed) << "a move on from past the end";
    }
    ASSERT_EQ(db.Query("SELECT ID FROM Item ORDER BY ID", 0, 1), 0);
    ASSERT_EQ(db.GotoPage(1, 10), 0);
    EXPECT_EQ(db.GotoPage(-1, 5), DbError::Failed);  // a forward-only result cannot go back
}

TEST_F(DataBase, GetCountNeedsAScrollableCursor)
{
    ASSERT_EQ(db.Query("SELECT ID FROM Item ORDER BY ID", 0, 1), 0);
    EXPECT_EQ(db.GetCount(), -1);

    ASSERT_EQ(db.Query("SELECT ID FROM Item ORDER BY ID", 3, 1), 0);
    ASSERT_EQ(db.GotoPage(1, 5), 0);
    EXPECT_EQ(db.GetCount(), kRows);
    EXPECT_EQ(db.GetField("ID").toInt(), 6);  // counting keeps the current row
    ASSERT_EQ(db.GotoPage(-1, 2), 0);
    EXPECT_EQ(db.GetField("ID").toInt(), 4);
    EXPECT_EQ(db.MoveFirst(), 1);
    EXPECT_EQ(db.GetField("ID").toInt(), 1);

    CDataBase closed;
    EXPECT_EQ(closed.GetCount(), 0);
    EXPECT_EQ(closed.GetColumnCounts(), 0);
}

TEST_F(DataBase, BoundParametersCarryQuotesAndAnyScriptUnchanged)
{
    const QStringList names = {
        QStringLiteral("O'Brien'); DROP TABLE Item; --"), QStringLiteral("Zoë \"Ζωή\" 李小龍 ‽"), QStringLiteral("?"),
        QStringLiteral("")};
    int id = 1000;
    for (const auto& name : names)
        ASSERT_EQ(db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {++id, name}), 0) << name.toStdString();
    for (const auto& name : names) {
        ASSERT_EQ(db.Query("SELECT ID FROM Item WHERE Name = ?", {name}), 0);
        ASSERT_EQ(db.HasData(1), 1) << name.toStdString();
        ASSERT_EQ(db.Query("SELECT Name FROM Item WHERE ID = ?", {db.GetField("ID")}), 0);
        EXPECT_EQ(db.GetField("Name").toString(), name);
    }
    EXPECT_EQ(CountItems(db), kRows + int(names.size()));

    // Dates and times are stored in the database's one text form.
    const QDateTime when(QDate(2024, 2, 29), QTime(7, 5, 9));
    ASSERT_EQ(db.Excute("UPDATE Item SET Note = ? WHERE ID = ?", {when, 1}), 0);
    ASSERT_EQ(db.Excute("UPDATE Item SET Note = ? WHERE ID = ?", {when.date(), 2}), 0);
    ASSERT_EQ(db.Query("SELECT Note FROM Item WHERE ID IN (1, 2) ORDER BY ID", 0, 1), 0);
    EXPECT_EQ(db.GetField(0).toString(), "2024-02-29 07:05:09");
    ASSERT_EQ(db.MoveNext(), 0);
    EXPECT_EQ(db.GetField(0).toString(), "2024-02-29 00:00:00");

    EXPECT_EQ(db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {1}), DbError::Failed);  // a value short
    EXPECT_EQ(db.Query("SELECT * FROM Item WHERE ID = ?"), DbError::Failed);
    EXPECT_EQ(db.Excute("INSERT INTO Nowhere VALUES (1)"), DbError::Failed);
    EXPECT_EQ(db.Query("SELEKT 1"), DbError::Failed);
    EXPECT_EQ(db.HasData(0), 0);
    EXPECT_EQ(CountItems(db), kRows + int(names.size()));  // still usable after failures
}

TEST_F(DataBase, RepeatedStatementsStoreWhatExcuteStoresAndSurviveFailures)
{
    ASSERT_EQ(db.Excute("CREATE TABLE Value (ID INTEGER PRIMARY KEY, V)"), 0);
    const QString one = QStringLiteral("INSERT INTO Value (ID, V) VALUES (?, ?)");
    const QString two = QStringLiteral("INSERT INTO Value (ID, V) VALUES (?, ?), (?, ?)");
    // Two texts taking turns, each kept prepared: the values of one run never leak into the next.
    const QVariantList values{42, QVariant(QMetaType::fromType<int>()), QStringLiteral("O'Brien \"Ζωή\" ?"), 2.5,
                              QByteArray("\0\1", 2), qint64(1) << 40, true};
    int id = 0;
    for (const QVariant& value : values) {
        const QVariantList rows{++id, value, 100 + id, value};
        ASSERT_EQ(db.ExcuteRepeated(one, std::span(rows.constData(), 2)), 0) << id;
        ASSERT_EQ(db.ExcuteRepeated(two, QVariantList{200 + id, value, 300 + id, value}), 0) << id;
        ASSERT_EQ(db.Excute("INSERT INTO Value (ID, V) VALUES (?, ?)", {400 + id, value}), 0);
    }
    ASSERT_EQ(db.Query("SELECT a.V IS b.V AND a.V IS c.V AND a.V IS d.V AND typeof(a.V) = typeof(d.V) FROM Value a "
                       "JOIN Value b ON b.ID = a.ID + 200 JOIN Value c ON c.ID = a.ID + 300 "
                       "JOIN Value d ON d.ID = a.ID + 400 WHERE a.ID < 100 ORDER BY a.ID"),
              0);
    for (int row = 1; row <= id; ++row, db.MoveNext())
        EXPECT_EQ(db.GetField(0).toInt(), 1) << values[row - 1].toString().toStdString();

    const QVariantList taken{1, 7};
    EXPECT_EQ(db.ExcuteRepeated(one, taken), DbError::Failed) << "a key already stored";
    EXPECT_EQ(db.ExcuteRepeated(QStringLiteral("INSERT INTO Nowhere VALUES (?)"), taken), DbError::Failed);
    const QVariantList fresh{50, 7};
    EXPECT_EQ(db.ExcuteRepeated(one, fresh), 0) << "usable after failures";
    ASSERT_EQ(db.Query("SELECT V FROM Value WHERE ID = 50"), 0);
    EXPECT_EQ(db.GetField(0).toInt(), 7);

    std::atomic<int> stop = 1;
    CDataBase stopped(&stop);
    ASSERT_EQ(OpenSystem(stopped), 0);
    const QVariantList next{51, 7};
    EXPECT_EQ(stopped.ExcuteRepeated(one, next), DbError::Stopped);
    stop = 0;
    EXPECT_EQ(stopped.ExcuteRepeated(one, next), 0);
}

TEST_F(DataBase, ColumnOfATableInAJoinByQualifiedName)
{
    ASSERT_EQ(db.Excute("CREATE TABLE Part (ID INTEGER PRIMARY KEY, ItemID INTEGER REFERENCES Item(ID))"), 0);
    ASSERT_EQ(db.Excute("INSERT INTO Part (ID, ItemID) VALUES (?, ?)", {500, 7}), 0);
    ASSERT_EQ(db.Query("SELECT i.ID, p.ID, i.Name FROM Part p JOIN Item i ON i.ID = p.ItemID"), 0);
    EXPECT_EQ(db.GetField("Item.ID").toInt(), 7);
    EXPECT_EQ(db.GetField("Part.ID").toInt(), 500);
    EXPECT_EQ(db.GetField("Item.Name").toString(), "Name 7");
    EXPECT_FALSE(db.GetField("Other.ID").isValid());
    // Foreign keys are enforced on every connection.
    EXPECT_EQ(db.Excute("INSERT INTO Part (ID, ItemID) VALUES (?, ?)", {501, 9999}), DbError::Failed);
}

TEST_F(DataBase, SecondQueryReleasesTheFirstResult)
{
    ASSERT_EQ(db.Query("SELECT ID FROM Item ORDER BY ID", 0, 1), 0);
    ASSERT_EQ(db.MoveNext(), 0);  // a result still being read keeps the data as it was when it began
    CDataBase other;
    ASSERT_EQ(OpenSystem(other), 0);
    EXPECT_EQ(other.Excute("DELETE FROM Item WHERE ID = ?", {1}), 0);  // readers never block a writer

    ASSERT_EQ(db.Query("SELECT COUNT(*) AS TotalNum, 42 AS Answer FROM Item"), 0);
    EXPECT_EQ(db.GetField("Answer").toInt(), 42);
    EXPECT_FALSE(db.GetField("ID").isValid());
    EXPECT_EQ(db.GetField("TotalNum").toInt(), kRows - 1);  // the first result no longer holds the old view
}

// Work on a connection of its own, on a thread of its own (a connection belongs to the thread that
// opened it).
std::future<int> Elsewhere(std::atomic<int>* flag, std::function<int(CDataBase&)> work)
{
    return std::async(std::launch::async, [flag, work = std::move(work)] {
        CDataBase db(flag);
        const int rc = db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        return rc < 0 ? rc : work(db);
    });
}

const QString kRename = QStringLiteral("UPDATE Item SET Name = ? WHERE ID = ?");

// Two writers take turns: whatever the second one runs waits while the first one's transaction is
// open, and lands when it commits.
TEST_F(DataBase, AWriterWaitsForAnotherWritersTurn)
{
    struct Case {
        const char* name;
        std::function<int(CDataBase&)> write;
    };
    const Case cases[] = {
        {"a statement", [](CDataBase& w) { return w.Excute(kRename, {"waited", 2}); }},
        {"a transaction that reads first",
         [](CDataBase& w) {
             int rc = w.TransBegin();
             if (rc >= 0 && (rc = w.Query("SELECT Name FROM Item WHERE ID = ?", {2})) >= 0)
                 rc = w.Excute(kRename, {w.GetField(0).toString() + " waited", 2});
             return rc < 0 ? rc : w.TransCommit();
         }},
        {"a write beside its own open result",
         [](CDataBase& w) {
             int rc = w.Query("SELECT ID FROM Item ORDER BY ID");
             if (rc >= 0)
                 rc = w.Excute(kRename, {"waited", 2});
             int rows = 0;
             for (; rc >= 0 && w.HasData(); rc = w.MoveNext())
                 ++rows;
             return rc < 0 ? rc : rows == kRows ? 0 : -1;  // the result still gives every row
         }},
        {"a row change that a move stores",
         [](CDataBase& w) {
             int rc = w.Query("SELECT ID, Name FROM Item WHERE ID IN (?, ?) ORDER BY ID", {2, 3}, 0, 3);
             if (rc >= 0)
                 rc = w.UpdateField("Name", "waited");
             if (rc >= 0)
                 rc = w.MoveNext();
             return rc < 0 ? rc : w.GetField("ID").toInt() == 3 ? 0 : -1;  // the move went on
         }},
        {"a repeated statement",
         [](CDataBase& w) {
             const QVariant values[] = {QStringLiteral("waited"), 2};
             return w.ExcuteRepeated(kRename, values);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(db.Excute(kRename, {"Name 2", 2}), 0);
        ASSERT_EQ(db.TransBegin(), 0);
        ASSERT_EQ(db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {9001, "held"}), 0);
        std::atomic<int> flag = 0;
        auto waiting = Elsewhere(&flag, c.write);
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "it waits its turn";
        ASSERT_EQ(db.TransCommit(), 0);
        EXPECT_EQ(waiting.get(), 0);
        EXPECT_EQ(CountItems(db), kRows + 1);
        ASSERT_EQ(db.Query("SELECT Name FROM Item WHERE ID = ?", {2}), 0);
        EXPECT_TRUE(db.GetField(0).toString().endsWith("waited")) << db.GetField(0).toString().toStdString();
        ASSERT_EQ(db.Excute("DELETE FROM Item WHERE ID = ?", {9001}), 0);
    }
}

// A writer that commits and begins again at once, transaction after transaction, lets one that
// waits have its turn at its next begin: the one waiting lands after the transaction it met.
TEST_F(DataBase, AWriterThatBeginsAgainAtOnceLetsTheOneWaitingIn)
{
    std::atomic<bool> waiterDone = false;
    std::atomic<int> commits = 0;
    auto holder = Elsewhere(nullptr, [&](CDataBase& w) {
        for (int n = 0; !waiterDone && n < 200; ++n) {
            int rc = w.TransBegin();
            if (rc >= 0)
                rc = w.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {10000 + n, "holder"});
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (rc < 0 || (rc = w.TransCommit()) < 0)
                return rc;
            ++commits;
        }
        return 0;
    });
    while (commits < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Counted by the waiter itself around its write, so that a loaded machine's late start of its
    // thread, or a late look after it, does not count the holder's transactions of that time.
    std::atomic<int> atStart = 0, atEnd = 0;
    auto waiter = Elsewhere(nullptr, [&](CDataBase& w) {
        atStart = commits.load();
        const int rc = w.Excute(kRename, {"waited", 2});
        atEnd = commits.load();
        return rc;
    });
    EXPECT_EQ(waiter.get(), 0);
    const int during = atEnd - atStart;
    waiterDone = true;
    EXPECT_EQ(holder.get(), 0);
    EXPECT_LE(during, 3) << "the waiting writer had to wait for " << during << " of the holder's transactions";
}

// Writers that pass the lock on without letting the one waiting in (as another program's may) are
// not a holder that never lets go: the waiting writer's bound counts from their last commit, and it
// writes once they are done, however long they went on.
TEST_F(DataBase, AWaitForALockPassedOnBetweenWritersOutlastsTheBound)
{
    constexpr int kTransactions = 25;
    constexpr auto kHeld = std::chrono::milliseconds(300);   // 25 of them: well past the bound
    std::atomic<int> commits = 0;
    auto holder = Elsewhere(nullptr, [&](CDataBase& w) {
        for (int n = 0; n < kTransactions; ++n) {
            int rc = w.Excute("BEGIN IMMEDIATE");   // no turn given to the one waiting
            if (rc >= 0)
                rc = w.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {20000 + n, "holder"});
            std::this_thread::sleep_for(kHeld);
            if (rc < 0 || (rc = w.TransCommit()) < 0)
                return rc;
            ++commits;
        }
        return 0;
    });
    while (commits < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto waiter = Elsewhere(nullptr, [&](CDataBase& w) { return w.Excute(kRename, {"waited", 2}); });
    EXPECT_EQ(waiter.get(), 0) << "the wait ended while the lock was being passed on";
    EXPECT_EQ(holder.get(), 0);
}

// A holder that never lets go: the wait ends with the lock error after the bound (with a stop flag;
// a failure without one), and at once with -53 when the stop flag is set.
TEST_F(DataBase, AWaitForALockEndsAfterTheBoundOrAtTheStop)
{
    ASSERT_EQ(db.TransBegin(), 0);
    ASSERT_EQ(db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {9001, "held"}), 0);

    std::atomic<int> flag = 0;
    auto stopped = Elsewhere(&flag, [](CDataBase& w) { return w.Excute(kRename, {"x", 2}); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    const auto set = std::chrono::steady_clock::now();
    flag = 1;
    EXPECT_EQ(stopped.get(), DbError::Stopped);
    EXPECT_LT(MsSince(set), DbLock::WaitMs / 2) << "the stop ends the wait, not the bound";
    auto beginStopped = Elsewhere(&flag, [](CDataBase& w) { return w.TransBegin(); });
    EXPECT_EQ(beginStopped.get(), DbError::Stopped) << "a stop before the begin's wait";

    std::atomic<int> clear = 0;
    const auto start = std::chrono::steady_clock::now();
    auto withFlag = Elsewhere(&clear, [](CDataBase& w) { return w.Excute(kRename, {"x", 2}); });
    auto withoutFlag = Elsewhere(nullptr, [](CDataBase& w) { return w.Excute(kRename, {"x", 2}); });
    auto begin = Elsewhere(&clear, [](CDataBase& w) { return w.TransBegin(); });
    EXPECT_EQ(withFlag.get(), DbError::LockConflict);
    EXPECT_EQ(withoutFlag.get(), DbError::Failed);
    EXPECT_EQ(begin.get(), DbError::TransactionFailed);
    EXPECT_GE(MsSince(start), DbLock::WaitMs - 50);
    EXPECT_LT(MsSince(start), DbLock::WaitMs + 3000);
    EXPECT_EQ(CountItems(db), kRows + 1) << "the holder's transaction is whole";
    ASSERT_EQ(db.TransRollback(), 0);

    ASSERT_EQ(db.TransBegin(), 0);
    ASSERT_EQ(db.Excute("DELETE FROM Item"), 0);
    ASSERT_EQ(db.TransRollback(), 0);
    EXPECT_EQ(CountItems(db), kRows);
    EXPECT_EQ(db.TransCommit(), DbError::Failed);  // a failed commit is reported, not swallowed
    EXPECT_EQ(db.TransRollback(), DbError::Failed);
}

// A failure that others follow (the rollback after a commit the disk refused, after a begin another
// program's lock kept out) is told with the cause of the first, made for real: a disk too full for
// the log (a file size limit), another connection's write lock.
TEST_F(DataBase, TheTextOfAFailureNamesTheFirstCause)
{
    ASSERT_EQ(db.Excute("CREATE TABLE Blob (Data BLOB)"), 0);
    struct Case {
        const char* first;
        const char* later;
        bool locked;                         // another connection holds the write lock meanwhile
        std::function<int(CDataBase&)> fail; // the first failure, then the later one: the code of the first
        const char* cause;                   // words of the cause in the text of that code
    };
    const Case cases[] = {
        {"a commit the disk refuses", "the rollback after it", false,
         [](CDataBase& w) {
             EXPECT_EQ(w.TransBegin(), 0);
             EXPECT_EQ(w.Excute("INSERT INTO Blob (Data) VALUES (randomblob(1000000))"), 0);
             int rc = 0;
             {
                 const FileSizeLimit full(64 * 1024);
                 rc = w.TransCommit();
                 w.TransRollback();
             }
             return rc;
         },
         "is full"},
        {"a begin another connection's lock keeps out", "a rollback with nothing begun", true,
         [](CDataBase& w) {
             const int rc = w.TransBegin();
             w.TransRollback();
             return rc;
         },
         "in use by another program or operation. Try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        if (c.locked) {
            ASSERT_EQ(db.TransBegin(), 0);
        }
        std::future<QString> text = std::async(std::launch::async, [&c] {
            CDataBase w;
            EXPECT_EQ(w.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
            const int rc = c.fail(w);
            EXPECT_LT(rc, 0);
            return HarbixGetErrorMessage(rc);
        });
        const QString shown = text.get();
        EXPECT_TRUE(shown.contains(QLatin1String(c.cause))) << c.later << ": " << shown.toStdString();
        if (c.locked) {
            ASSERT_EQ(db.TransRollback(), 0);
        }
    }
}

// Where the file cannot be kept in write-ahead mode, a writer's commit waits for readers: a reader
// that holds its read for ever does not hold the writer for ever.
TEST_F(DataBase, ACommitThatWaitsForAReaderEndsAfterTheBound)
{
    db.Close();
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(DatabaseFilePath("Property2.mdb").toUtf8().constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "PRAGMA journal_mode=DELETE; BEGIN; SELECT COUNT(*) FROM Item", nullptr, nullptr, nullptr),
              SQLITE_OK);

    std::atomic<int> flag = 0;
    CDataBase writer(&flag);
    ASSERT_EQ(OpenSystem(writer), 0);
    ASSERT_EQ(writer.Query("PRAGMA journal_mode"), 0);
    ASSERT_EQ(writer.GetField(0).toString(), "delete") << "the reader kept the file from write-ahead mode";
    ASSERT_EQ(writer.TransBegin(), 0);
    ASSERT_EQ(writer.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {9001, "new"}), 0);

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        flag = 1;
    });
    EXPECT_EQ(writer.TransCommit(), DbError::Stopped);
    stopper.join();
    flag = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(writer.TransCommit(), DbError::LockConflict);
    EXPECT_GE(MsSince(start), DbLock::WaitMs - 50);
    EXPECT_LT(MsSince(start), DbLock::WaitMs + 3000);

    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(writer.TransCommit(), 0) << "the write lands once the reader lets go";
    sqlite3_close(reader);
    EXPECT_EQ(CountItems(writer), kRows + 1);
}

TEST_F(DataBase, StopFlagOfOneStopsStatementsOtherValuesDoNot)
{
    for (int value : {0, 2}) {
        std::atomic<int> flag = value;
        CDataBase guarded(&flag);
        ASSERT_EQ(OpenSystem(guarded), 0);
        ASSERT_EQ(guarded.Query(kSlowCount, {200000}), 0) << value;
        EXPECT_EQ(guarded.GetField(0).toInt(), 200000);
        EXPECT_EQ(guarded.Excute("UPDATE Item SET Note = ? WHERE ID = ?", {"kept", 1}), 0) << value;
    }

    std::atomic<int> preset = 1;
    CDataBase stopped(&preset);
    ASSERT_EQ(OpenSystem(stopped), 0);
    EXPECT_EQ(stopped.Query("SELECT 1"), DbError::Stopped);
    EXPECT_EQ(stopped.HasData(1), 0);
    EXPECT_EQ(stopped.Excute("DELETE FROM Item"), DbError::Stopped);
    EXPECT_EQ(CountItems(db), kRows);
    preset = 0;
    EXPECT_EQ(stopped.Query("SELECT COUNT(*) FROM Item"), 0);
    EXPECT_EQ(stopped.GetField(0).toInt(), kRows);
}

TEST_F(DataBase, StopFlagSetByAnotherThreadInterruptsARunningQuery)
{
    StatementStartMark mark;
    std::atomic<int> flag = 0;
    CDataBase guarded(&flag);
    ASSERT_EQ(OpenSystem(guarded), 0);
    bool sawRunning = false;
    std::thread stopper([&] {
        // The flag goes up only once SQLite is inside the statement, so the stop that is tested is
        // the one of a running query, not the look at the flag before it starts.
        sawRunning = mark.WaitForStart(korvtest::kHang);
        flag.store(1);
    });
    // Without the stop this would count for hours.
    const int rc = guarded.Query(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT statement_started() UNION ALL "
                                                "SELECT x + 1 FROM c WHERE x < ?) SELECT COUNT(*) FROM c"),
                                 {qlonglong(1) << 40});
    stopper.join();
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(rc, DbError::Stopped);
    EXPECT_EQ(guarded.HasData(1), 0);

    flag.store(0);
    ASSERT_EQ(guarded.Query(kSlowCount, {10}), 0);  // usable again once the flag is cleared
    EXPECT_EQ(guarded.GetField(0).toInt(), 10);
}

TEST_F(DataBase, CopiesShareTheConnectionAndItsResult)
{
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            sink->append(text);
    });
    {
        CDataBase copy(db);
        ASSERT_EQ(db.TransBegin(), 0);
        ASSERT_EQ(db.Excute("DELETE FROM Item WHERE ID = ?", {1}), 0);
        EXPECT_EQ(CountItems(copy), kRows - 1);  // inside the same transaction
        EXPECT_EQ(db.GetField("TotalNum").toInt(), kRows - 1);  // and the same result
        ASSERT_EQ(copy.TransRollback(), 0);

        CDataBase assigned;
        assigned = copy;
        db = CDataBase();  // the first holder lets go; the connection lives on in its copies
        EXPECT_EQ(CountItems(assigned), kRows);
        ASSERT_EQ(copy.Query("SELECT ID FROM Item"), 0);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(DataBase, RowChangesAreStoredAsTheyShow)
{
    ASSERT_EQ(db.Query("SELECT ID, Name FROM Item WHERE ID = ?", {4}, 0, 1), 0);
    EXPECT_EQ(db.UpdateField("Name", "read only"), DbError::Failed);
    ASSERT_EQ(db.Query("SELECT ID, Name, 1 AS One FROM Item WHERE ID = ?", {4}, 0, 3), 0);
    EXPECT_EQ(db.UpdateField("Missing", 1), DbError::Failed);
    EXPECT_EQ(db.UpdateField("One", 2), DbError::Failed) << "not a column of a table";

    for (const QString& statement : PersonTable())
        ASSERT_EQ(db.Excute(statement), 0);
    CDataBase changing;
    ASSERT_EQ(OpenSystem(changing), 0);
    ExpectRowChangesStoredAsTheyShow(changing, db);
}

TEST(DbDate, TextFormRoundTrips)
{
    struct Case { QDateTime time; const char* text; };
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), "2024-02-29 23:59:59"},
        {QDateTime(QDate(1753, 1, 1), QTime(0, 0, 0)), "1753-01-01 00:00:00"},
        {QDateTime(QDate(9999, 12, 31), QTime(1, 2, 3)), "9999-12-31 01:02:03"},
        {QDateTime(QDate(2000, 7, 4), QTime(8, 9, 0)), "2000-07-04 08:09:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DbDateText(c.time), c.text);
        EXPECT_EQ(ParseDbDate(c.text), c.time) << c.text;
    }
    EXPECT_EQ(DbDateText(QDate(2001, 3, 4)), "2001-03-04 00:00:00");
    EXPECT_EQ(ParseDbDate("2001-03-04"), QDateTime(QDate(2001, 3, 4), QTime(0, 0)));
    for (const char* bad : {"", "2001-02-29 00:00:00", "2001-3-4", "2001-03-04 24:00:00", "04.03.2001", "2001-03-04T10:00:00"})
        EXPECT_FALSE(ParseDbDate(bad).isValid()) << bad;
    EXPECT_TRUE(DbDateText(QDateTime()).isEmpty());
}

// Every operation opens a connection of its own and lets it go: the last one to close folds the
// write-ahead log back into the file and, meanwhile, holds the file to itself. A read that starts
// then met that as a lock conflict ("in use by another operation") with no other operation
// holding anything.
TEST_F(DataBase, AReadNeverMeetsAConnectionClosingAsALockConflict)
{
    db.Close();
    std::atomic<bool> done = false;
    std::atomic<int> failures = 0;
    std::atomic<int> reads = 0;
    std::atomic<int> firstFailure = 0;
    auto reader = [&] {
        std::atomic<int> flag = 0;
        while (!done) {
            CDataBase connection(&flag);
            int rc = OpenSystem(connection);
            if (rc == 0)
                rc = connection.Query("SELECT COUNT(*) FROM Item");
            if (rc == 0 && connection.GetField(0).toInt() != kRows)
                rc = DbError::Failed;
            if (rc != 0 && failures++ == 0)
                firstFailure = rc;
            ++reads;
        }
    };
    auto writer = [&] {
        std::atomic<int> flag = 0;
        for (int i = 0; !done; ++i) {
            CDataBase connection(&flag);
            if (OpenSystem(connection) == 0)
                connection.Excute("UPDATE Item SET Note = ? WHERE ID = ?", {QString::number(i), 1});
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(reader);
    threads.emplace_back(writer);
    // A second of reads, and at least a count of them: a slow machine makes fewer in a second.
    constexpr int kReads = 150;
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now - start >= std::chrono::seconds(60)
            || (now - start >= std::chrono::seconds(1) && reads.load() >= kReads);
    };
    while (!enough())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GE(reads.load(), kReads);
    EXPECT_EQ(failures.load(), 0) << "of " << reads.load() << " reads; the first gave " << firstFailure.load();
}
