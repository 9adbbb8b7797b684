/*
 * Builds and runs a private PostgreSQL server by calling its command-line programs as child
 * processes, then points the database layer at it. Start checks for the driver and the programs,
 * creates the data folder, starts the server and adds the database over a short-lived admin
 * connection. The temporary folder holds the data, the log and the socket, so its path also serves
 * as the host name for clients. Stop acts only after the server has come up.
 */
#include "tests/support/PgTestCluster.h"

#include "core/db/DataBase.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <unistd.h>

namespace {

constexpr int kSocketPort = 5432;  // names the socket file in our own folder; no TCP port is opened
// Longer than the 60 seconds pg_ctl is told to wait, so a slow start ends with its own error text
// before the child process is cut off.
constexpr int kStartTimeoutMs = 120000;

QString ServerProgram(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    // Reversed name order tries 16 before 15; a version folder without the program is passed over.
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QString candidate = versions.filePath(version + QStringLiteral("/bin/") + name);
        if (QFile::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace

bool PgTestCluster::Start(QString& why)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        why = QStringLiteral("no PostgreSQL driver");
        return false;
    }
    if (!m_dir.isValid() || ServerProgram(QStringLiteral("initdb")).isEmpty()
        || ServerProgram(QStringLiteral("pg_ctl")).isEmpty()) {
        why = QStringLiteral("no PostgreSQL server programs");
        return false;
    }
    // The server refuses to run as root: run it as the postgres account then.
    if (::geteuid() == 0)
        m_prefix = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
    // When run as root, the folder belongs to root while the postgres account has to create the
    // data, log and socket in it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!Run("initdb", {"-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--no-sync"}, why))
        return false;
    const QString options =
        QStringLiteral("-k %1 -c listen_addresses= -p %2 -c fsync=off").arg(m_dir.path()).arg(kSocketPort);
    if (!Run("pg_ctl", {"-D", data, "-w", "-t", "60", "-l", m_dir.filePath(QStringLiteral("log")), "-o", options, "start"},
             why))
        return false;
    // Set before the database is created, so that Stop still ends the server when that step fails.
    m_started = true;
    const QString name = QStringLiteral("korvel-test-admin");
    bool ok = false;
    {
        // The handle and its query must be gone before removeDatabase, hence the inner scope.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(m_dir.path());
        admin.setPort(kSocketPort);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        ok = admin.open() && QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE \"Tamrit2\""));
        if (!ok)
            why = admin.lastError().text();
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void PgTestCluster::Stop()
{
    QString ignored;
    // Immediate mode skips the orderly shutdown; the data is thrown away with the folder.
    if (m_started)
        Run("pg_ctl", {"-D", m_dir.filePath(QStringLiteral("data")), "-m", "immediate", "stop"}, ignored);
    m_started = false;
}

QString PgTestCluster::Server() const
{
    return QStringLiteral("%1,%2").arg(m_dir.path()).arg(kSocketPort);
}

bool PgTestCluster::Run(const char* program, const QStringList& args, QString& why)
{
    // The first element becomes the program: runuser when the prefix is set, otherwise the server
    // program itself.
    QStringList command = m_prefix;
    command << ServerProgram(QString::fromLatin1(program)) << args;
    testsupport::ChildOptions options;
    options.timeoutMs = kStartTimeoutMs;
    const testsupport::ChildRun run = testsupport::RunChild(command.takeFirst(), command, options);
    if (!run.Succeeded()) {
        why = QStringLiteral("%1 failed (%2): %3").arg(QString::fromLatin1(program), run.why, QString::fromLocal8Bit(run.errors));
        return false;
    }
    return true;
}

PgServerSetting::PgServerSetting(const PgTestCluster& cluster)
{
    CDataBase::SetMSSQLAuth(1, cluster.Server(), QStringLiteral("postgres"), QString());
}

PgServerSetting::~PgServerSetting()
{
    // Puts back fixed values, not those found at construction, so nested settings would not
    // restore the outer one.
    CDataBase::SetMSSQLAuth(1, QStringLiteral("(local)"), QStringLiteral("sa"), QString());
}
