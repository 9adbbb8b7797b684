// The server kind against a throw-away PostgreSQL cluster on a socket in a temporary folder.
// Skipped where no PostgreSQL server programs can be run.
#include "tests/support/ChildProcess.h"
#include "core/db/DataBase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kSocketPort = 5432;  // names the socket file in our own folder; no TCP port is opened
constexpr int kStartTimeoutMs = 120000;

QString ServerProgram(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QString candidate = versions.filePath(version + QStringLiteral("/bin/") + name);
        if (QFile::exists(candidate))
            return candidate;
    }
    return {};
}

class Cluster {
public:
    bool start(QString& why)
    {
        if (!m_dir.isValid() || ServerProgram("initdb").isEmpty() || ServerProgram("pg_ctl").isEmpty()) {
            why = "no PostgreSQL server programs";
            return false;
        }
        // The server refuses to run as root: run it as the postgres account then.
        if (::geteuid() == 0)
            m_prefix = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther);
        const QString data = m_dir.filePath("data");
        if (!run("initdb", {"-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--no-sync"}, why))
            return false;
        const QString options = QStringLiteral("-k %1 -c listen_addresses= -p %2 -c fsync=off")
                                    .arg(m_dir.path())
                                    .arg(kSocketPort);
        if (!run("pg_ctl", {"-D", data, "-w", "-t", "60", "-l", m_dir.filePath("log"), "-o", options, "start"}, why))
            return false;
        m_started = true;
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "korvel-test-admin");
        admin.setHostName(m_dir.path());
        admin.setPort(kSocketPort);
        admin.setUserName("postgres");
        admin.setDatabaseName("postgres");
        bool ok = admin.open() && QSqlQuery(admin).exec("CREATE DATABASE \"Tamrit2\"");
        if (!ok)
            why = admin.lastError().text();
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase("korvel-test-admin");
        return ok;
    }

    void stop()
    {
        QString ignored;
        if (m_started)
            run("pg_ctl", {"-D", m_dir.filePath("data"), "-m", "immediate", "stop"}, ignored);
        m_started = false;
    }

    QString server() const { return QStringLiteral("%1,%2").arg(m_dir.path()).arg(kSocketPort); }

private:
    bool run(const char* program, const QStringList& args, QString& why)
    {
        QStringList command = m_prefix;
        command << ServerProgram(program) << args;
        testsupport::ChildOptions options;
        options.timeoutMs = kStartTimeoutMs;
        const testsupport::ChildRun run = testsupport::RunChild(command.takeFirst(), command, options);
        if (!run.Succeeded()) {
            why = QStringLiteral("%1 failed (%2): %3").arg(program, run.why, QString::fromLocal8Bit(run.errors));
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir{QDir::tempPath() + "/korvel-pg-XXXXXX"};
    QStringList m_prefix;
    bool m_started = false;
};

class ServerDataBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
            s_skip = "no PostgreSQL driver";
            return;
        }
        s_cluster = std::make_unique<Cluster>();
        if (!s_cluster->start(s_skip))
            return;
        CDataBase::SetMSSQLAuth(1, s_cluster->server(), "postgres", "");
        CDataBase db;
        if (db.Open("Property2.mdb", 1, DbKind::Server) < 0
            || db.Excute("CREATE TABLE Item (ID INTEGER PRIMARY KEY, Name TEXT)") < 0
            || db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?), (?, ?)", {1, "one", 2, "two"}) < 0)
            s_skip = "cannot prepare the test database";
    }

    static void TearDownTestSuite()
    {
        if (s_cluster)
            s_cluster->stop();
        s_cluster.reset();
        CDataBase::SetMSSQLAuth(1, "(local)", "sa", "");
    }

    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
    }

    static int Open(CDataBase& db) { return db.Open("ignored", 0, DbKind::Server); }

    static inline std::unique_ptr<Cluster> s_cluster;
    static inline QString s_skip;
};

} // namespace

TEST_F(ServerDataBase, OpensTheNamedDatabaseWithoutLockWaits)
{
    CDataBase db;
    ASSERT_EQ(Open(db), 0);
    ASSERT_EQ(db.Query("SELECT current_database() AS Name, current_setting('lock_timeout') AS Wait"), 0);
    EXPECT_EQ(db.GetField("Name").toString(), "Tamrit2");
    EXPECT_EQ(db.GetField("Wait").toString(), "1ms");

    const QString name = QStringLiteral("D'Artagnan 李 Ζωή");
    ASSERT_EQ(db.Excute("INSERT INTO Item (ID, Name) VALUES (?, ?)", {10, name}), 0);
    ASSERT_EQ(db.Query("SELECT ID, Name FROM Item WHERE Name = ?", {name}), 0);
    EXPECT_EQ(db.GetField("ID").toInt(), 10);
    ASSERT_EQ(db.Excute("DELETE FROM Item WHERE ID = ?", {10}), 0);

    CDataBase::SetMSSQLAuth(1, "/nonexistent,1", "postgres", "");
    CDataBase unreachable;
    EXPECT_EQ(Open(unreachable), DbError::OpenFailed);
    CDataBase::SetMSSQLAuth(1, s_cluster->server(), "postgres", "");
}

TEST_F(ServerDataBase, RowLockConflictIsLockWithAStopFlagAndFailureWithout)
{
    CDataBase holder;
    ASSERT_EQ(Open(holder), 0);
    ASSERT_EQ(holder.TransBegin(), 0);
    ASSERT_EQ(holder.Excute("UPDATE Item SET Name = ? WHERE ID = ?", {"held", 1}), 0);

    std::atomic<int> flag = 0;
    CDataBase asynchronous(&flag);
    CDataBase synchronous;
    ASSERT_EQ(Open(asynchronous), 0);
    ASSERT_EQ(Open(synchronous), 0);
    EXPECT_EQ(asynchronous.Excute("UPDATE Item SET Name = ? WHERE ID = ?", {"x", 1}), DbError::LockConflict);
    EXPECT_EQ(synchronous.Excute("UPDATE Item SET Name = ? WHERE ID = ?", {"x", 1}), DbError::Failed);
    EXPECT_EQ(synchronous.Excute("UPDATE Item SET Name = ? WHERE ID = ?", {"free", 2}), 0);  // other rows are free
    ASSERT_EQ(holder.TransRollback(), 0);
    EXPECT_EQ(asynchronous.Excute("UPDATE Item SET Name = ? WHERE ID = ?", {"x", 1}), 0);

    flag = 1;
    EXPECT_EQ(asynchronous.Query("SELECT 1"), DbError::Stopped);
}
