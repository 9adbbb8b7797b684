#include "core/db/DbBackup.h"

#include "core/db/DataBase.h"

#include <QFile>
#include <QFileInfo>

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

// Copies every page of the source's main database into the target's in one step: one read
// transaction on the source, one write transaction on the target.
int BackupAll(sqlite3* target, sqlite3* source)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (backup == nullptr)
        return CodeOf(sqlite3_errcode(target));
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    return step == SQLITE_DONE ? CodeOf(finish) : CodeOf(step);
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
    if (!QFileInfo(path).isFile() || !source.Open(path, SQLITE_OPEN_READWRITE))
        return DbError::OpenFailed;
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
            rc = DbError::OpenFailed;
        else
            rc = BackupAll(to.get(), from.get());
    }
    if (rc < 0)
        RemoveDatabaseFile(target);
    return rc;
}

int RestoreDatabaseFile(const QString& source, const QString& target)
{
    if (SameFile(source, target))
        return DbError::Failed;
    Connection from;
    if (int rc = OpenSource(from, source); rc < 0)
        return rc;
    Connection to;
    if (!QFileInfo(target).isFile() || !to.Open(target, SQLITE_OPEN_READWRITE))
        return DbError::OpenFailed;
    sqlite3_busy_timeout(to.get(), 0);  // another writer is reported, not waited for
    return BackupAll(to.get(), from.get());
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
