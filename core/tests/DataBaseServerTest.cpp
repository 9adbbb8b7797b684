// The server kind against a throw-away PostgreSQL cluster on a socket in a temporary folder.
// Skipped where no PostgreSQL server programs can be run.
#include "DataBaseTestSupport.h"

#include "tests/support/PgTestCluster.h"

#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

class ServerDataBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_cluster = std::make_unique<PgTestCluster>();
        if (!s_cluster->Start(s_skip))
            return;
        s_setting = std::make_unique<PgServerSetting>(*s_cluster);
        CDataBase db;
        if (db.Open("Property2.mdb", 1, DbKind::Server) < 0
            || db.Excute("CREATE TABLE Item (ID INTEGER PRIMARY KEY, Name TEXT)") < 0
            || db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?), (?, ?)", {1, "one", 2, "two"}) < 0)
            s_skip = "cannot prepare the test database";
        for (const QString& statement : PersonTable())
            if (db.Excute(statement) < 0)
                s_skip = "cannot prepare the test database";
    }

    static void TearDownTestSuite()
    {
        s_setting.reset();
        s_cluster.reset();
    }

    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
    }

    static int Open(CDataBase& db) { return db.Open("ignored", 0, DbKind::Server); }

    static constexpr int64_t kCutShortMs = 5000;  // a sixth of the 30 s statements below

    static inline std::unique_ptr<PgTestCluster> s_cluster;
    static inline std::unique_ptr<PgServerSetting> s_setting;
    static inline QString s_skip;
};

// Another connection holding row 1 of Item in an open transaction.
class RowHolder {
public:
    explicit RowHolder(CDataBase& db) : m_db(db)
    {
        EXPECT_EQ(m_db.TransBegin(), 0);
        EXPECT_EQ(m_db.Excute("UPDATE Item SET Name = ? WHERE ID = ?", {"held", 1}), 0);
    }
    ~RowHolder() { m_db.TransRollback(); }

private:
    CDataBase& m_db;
};

// A statement on a connection of its own, on a thread of its own (a connection belongs to the
// thread that opened it).
std::future<int> ExcuteElsewhere(std::atomic<int>* flag, const QString& sql, const QVariantList& params)
{
    return std::async(std::launch::async, [flag, sql, params] {
        CDataBase db(flag);
        const int rc = db.Open("ignored", 0, DbKind::Server);
        return rc < 0 ? rc : db.Excute(sql, params);
    });
}

} // namespace

TEST_F(ServerDataBase, OpensTheNamedDatabaseWithTheLockWaitOfTheSystemFile)
{
    CDataBase db;
    ASSERT_EQ(Open(db), 0);
    ASSERT_EQ(db.Query("SELECT current_database() AS Name, setting AS Wait, unit AS Unit FROM pg_settings "
                       "WHERE name = 'lock_timeout'"),
              0);
    EXPECT_EQ(db.GetField("Name").toString(), "Tamrit2");
    EXPECT_EQ(db.GetField("Wait").toInt(), DbLock::WaitMs);
    EXPECT_EQ(db.GetField("Unit").toString(), "ms");

    const QString name = QStringLiteral("D'Artagnan 李 Ζωή");
    ASSERT_EQ(db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {10, name}), 0);
    ASSERT_EQ(db.Query("SELECT ID, Name FROM Item WHERE Name = ?", {name}), 0);
    EXPECT_EQ(db.GetField("ID").toInt(), 10);
    ASSERT_EQ(db.Excute("DELETE FROM Item WHERE ID = ?", {10}), 0);

    CDataBase::SetMSSQLAuth(1, "/nonexistent,1", "postgres", "");
    CDataBase unreachable;
    EXPECT_EQ(Open(unreachable), DbError::OpenFailed);
    CDataBase::SetMSSQLAuth(1, s_cluster->Server(), "postgres", "");
}

// A writer that meets a row another connection holds waits for it: the write lands once the other
// lets go, a stop ends the wait, and a holder that never lets go is reported after the bound.
TEST_F(ServerDataBase, AWriterWaitsForAHeldRowWithinTheBound)
{
    CDataBase holder;
    ASSERT_EQ(Open(holder), 0);
    std::atomic<int> flag = 0;
    CDataBase plain;
    ASSERT_EQ(Open(plain), 0);
    const QString update = QStringLiteral("UPDATE Item SET Name = ? WHERE ID = ?");

    ASSERT_EQ(holder.TransBegin(), 0);
    ASSERT_EQ(holder.Excute(update, {"held", 1}), 0);
    auto waiting = ExcuteElsewhere(&flag, update, {"waited", 1});
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "it waits its turn";
    ASSERT_EQ(holder.TransCommit(), 0);
    EXPECT_EQ(waiting.get(), 0);
    ASSERT_EQ(plain.Query("SELECT Name FROM Item WHERE ID = 1"), 0);
    EXPECT_EQ(plain.GetField(0).toString(), "waited");

    {
        RowHolder held(holder);
        auto stopped = ExcuteElsewhere(&flag, update, {"x", 1});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto set = std::chrono::steady_clock::now();
        flag = 1;
        EXPECT_EQ(stopped.get(), DbError::Stopped);
        EXPECT_LT(MsSince(set), DbLock::WaitMs / 2) << "the cancel request ends the wait, not the bound";
        flag = 0;

        const auto start = std::chrono::steady_clock::now();
        auto reported = ExcuteElsewhere(&flag, update, {"x", 1});
        EXPECT_EQ(plain.Excute(update, {"x", 1}), DbError::Failed);
        EXPECT_EQ(reported.get(), DbError::LockConflict);
        EXPECT_GE(MsSince(start), DbLock::WaitMs - 100);
        EXPECT_EQ(plain.Excute(update, {"free", 2}), 0) << "other rows are free";
    }
}

// How soon the cancel lands is measured by build/bench/server_stop_bench; here a statement of
// 30 s ends long before its time.
TEST_F(ServerDataBase, TheStopFlagCancelsARunningStatement)
{
    std::atomic<int> flag = 0;
    CDataBase db(&flag);
    ASSERT_EQ(Open(db), 0);
    for (const bool query : {true, false}) {
        flag = 0;
        std::chrono::steady_clock::time_point set;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            set = std::chrono::steady_clock::now();
            flag = 1;
        });
        const int rc = query ? db.Query("SELECT pg_sleep(30)") : db.Excute("SELECT pg_sleep(30)");
        const int64_t after = MsSince(set);
        stopper.join();
        EXPECT_EQ(rc, DbError::Stopped) << query;
        EXPECT_LT(after, kCutShortMs) << query;
    }
    flag = 0;
    ASSERT_EQ(db.Query("SELECT COUNT(*) FROM Item"), 0) << "the connection stays usable";
    EXPECT_EQ(db.GetField(0).toInt(), 2);
    flag = 1;
    EXPECT_EQ(db.Query("SELECT 1"), DbError::Stopped);
}

TEST_F(ServerDataBase, RowChangesAreStoredAsTheyShow)
{
    CDataBase db;
    CDataBase other;
    ASSERT_EQ(Open(db), 0);
    ASSERT_EQ(Open(other), 0);
    ExpectRowChangesStoredAsTheyShow(db, other);
}
