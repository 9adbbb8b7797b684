/*
 * Tells whether a database file was committed to by keeping a read-only SQLite connection per path
 * and reading its data_version. SQLite changes that value on a connection only when another
 * connection commits, so the watching connections must never write. WatchedFile gives the path of
 * an open database and CommittedStateOf turns it into a state. The connections live in one
 * process-wide table, used under its lock.
 */
#include "access/service/CommittedState.h"

#include "core/db/DataBase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace {

// A null handle marks an entry not opened yet; device and inode tell which file the handle was
// opened on.
struct Watch {
    sqlite3* handle = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    quint64 number = 0;
};

// Open for the life of the process: a state is only compared with one of the same watch, and a
// watch closed and opened again would count from its start.
struct Watches {
    std::mutex lock;
    std::map<QString, Watch> byFile;
    quint64 opened = 0;

    ~Watches()
    {
        for (auto& [file, watch] : byFile)
            sqlite3_close_v2(watch.handle);
    }
};

Watches& AllWatches()
{
    static Watches watches;
    return watches;
}

std::optional<qint64> DataVersion(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<qint64> version;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

} // namespace

QString WatchedFile(CDataBase& db)
{
    if (db.Query(QStringLiteral("PRAGMA database_list")) < 0)
        return {};
    // Read to its end, so that the statement holds nothing that a later one of the connection needs.
    QString file;
    int r = 0;
    for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
        if (db.GetField(QStringLiteral("name")).toString() == QLatin1String("main"))
            file = db.GetField(QStringLiteral("file")).toString();
    }
    // An error part way through the list discards a name already found.
    return r < 0 ? QString() : file;
}

std::optional<CommittedState> CommittedStateOf(const QString& file)
{
    if (file.isEmpty())
        return std::nullopt;
    // Taken before the open: if the file is replaced in between, the older inode is recorded and
    // the next call opens the watch again.
    struct stat found {};
    const QByteArray path = file.toUtf8();
    if (::stat(path.constData(), &found) != 0)
        return std::nullopt;
    Watches& watches = AllWatches();
    std::lock_guard hold(watches.lock);
    Watch& watch = watches.byFile[file];
    // A connection goes on reading the file it opened, even after another took its path, so it
    // would miss every commit to the new one.
    if (watch.handle != nullptr && (watch.device != found.st_dev || watch.inode != found.st_ino)) {
        sqlite3_close_v2(watch.handle);
        watch = Watch();
    }
    if (watch.handle == nullptr) {
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr)
            != SQLITE_OK) {
            // SQLite can hand back a handle from a failed open too, and it must be closed.
            sqlite3_close_v2(handle);
            watches.byFile.erase(file);
            return std::nullopt;
        }
        sqlite3_busy_timeout(handle, 100);
        // Numbers are not reused, so equal versions of two connections never match: {1, 5} differs
        // from {2, 5}.
        watch = Watch{handle, found.st_dev, found.st_ino, ++watches.opened};
    }
    const std::optional<qint64> version = DataVersion(watch.handle);
    if (!version)
        return std::nullopt;
    return CommittedState{watch.number, *version};
}
