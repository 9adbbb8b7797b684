#include "core/db/DbBackup.h"

#include "core/db/DataBase.h"
#include "core/db/DbFault.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace {

// A reader of a write-ahead-log database waits only while another connection recovers the log.
constexpr int kSourceBusyMs = 2000;

const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

class Connection {
public:
    Connection() = default;
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(const QString& path, int flags)
    {
        return sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) == SQLITE_OK;
    }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

int CodeOf(int sqliteResult)
{
    switch (sqliteResult & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
        return 0;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError::LockConflict;
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
        return DbError::OpenFailed;
    default:
        return DbError::Failed;
    }
}

// Records what failed on the connection (the file it holds, the engine's cause) and returns code.
int Fault(int code, sqlite3* db, const QString& path)
{
    const int extended = db ? sqlite3_extended_errcode(db) : 0;
    const DbCause cause = db ? SqliteFaultCause(extended, sqlite3_system_errno(db)) : DbCause::None;
    RecordDbFault({code, cause, path, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString()});
    return code;
}

// Copies every page of the source's main database into the target's in one step: one read
// transaction on the source, one write transaction on the target. A failure is laid at the side
// whose connection reports one (a full disk at the target, a damaged source).
int BackupAll(sqlite3* target, const QString& targetPath, sqlite3* source, const QString& sourcePath)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (backup == nullptr)
        return Fault(CodeOf(sqlite3_errcode(target)), target, targetPath);
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    const int rc = step == SQLITE_DONE ? CodeOf(finish) : CodeOf(step);
    if (rc == 0)
        return 0;
    const bool sourceFailed = sqlite3_errcode(source) != SQLITE_OK && sqlite3_errcode(target) == SQLITE_OK;
    return sourceFailed ? Fault(rc, source, sourcePath) : Fault(rc, target, targetPath);
}

// A copy onto its own source would delete it (a new target replaces the file) or copy pages onto
// themselves under two locks.
bool SameFile(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

int OpenSource(Connection& source, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return Fault(DbError::OpenFailed, nullptr, path);
    QString detail;
    if (const DbCause cause = DatabaseFileCause(path, &detail); cause != DbCause::None) {
        RecordDbFault({DbError::OpenFailed, cause, path, detail});
        return DbError::OpenFailed;
    }
    if (!source.Open(path, SQLITE_OPEN_READWRITE))
        return Fault(DbError::OpenFailed, source.get(), path);
    sqlite3_busy_timeout(source.get(), kSourceBusyMs);
    return 0;
}

} // namespace

int CopyDatabaseFile(const QString& source, const QString& target)
{
    if (SameFile(source, target))
        return DbError::Failed;
    Connection from;
    if (int rc = OpenSource(from, source); rc < 0)
        return rc;
    if (!RemoveDatabaseFile(target))
        return DbError::Failed;
    int rc = 0;
    {
        Connection to;
        if (!to.Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            rc = Fault(DbError::OpenFailed, to.get(), target);
        else
            rc = BackupAll(to.get(), target, from.get(), source);
    }
    if (rc < 0)
        RemoveDatabaseFile(target);
    return rc;
}

namespace {

int Restore(const QString& source, const QString& target, bool resetFirst)
{
    if (SameFile(source, target))
        return DbError::Failed;
    Connection from;
    if (int rc = OpenSource(from, source); rc < 0)
        return rc;
    Connection to;
    if (!QFileInfo(target).isFile() || !to.Open(target, SQLITE_OPEN_READWRITE))
        return Fault(DbError::OpenFailed, to.get(), target);
    sqlite3_busy_timeout(to.get(), DbLock::WaitMs);  // another writer's turn comes first
    if (resetFirst) {
        // SQLite's own way to empty a damaged file: a VACUUM under the reset option.
        int reset = sqlite3_db_config(to.get(), SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
        if (reset == SQLITE_OK)
            reset = sqlite3_exec(to.get(), "VACUUM", nullptr, nullptr, nullptr);
        sqlite3_db_config(to.get(), SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
        if (reset != SQLITE_OK)
            return Fault(CodeOf(reset), to.get(), target);
    }
    return BackupAll(to.get(), target, from.get(), source);
}

} // namespace

int RestoreDatabaseFile(const QString& source, const QString& target) { return Restore(source, target, false); }

int RestoreOverDamagedFile(const QString& source, const QString& target) { return Restore(source, target, true); }

qint64 LargestReadableValue(const QString& path, const QStringList& queries)
{
    Connection db;
    if (!QFileInfo(path).isFile() || !db.Open(path, SQLITE_OPEN_READONLY))
        return 0;
    qint64 largest = 0;
    for (const QString& sql : queries) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            largest = std::max<qint64>(largest, sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
    }
    return largest;
}

bool RemoveDatabaseFile(const QString& path)
{
    bool removed = !QFileInfo::exists(path) || QFile::remove(path);
    for (const char* suffix : kCompanionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        removed = (!QFileInfo::exists(companion) || QFile::remove(companion)) && removed;
    }
    return removed;
}
