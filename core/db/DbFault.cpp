#include "core/db/DbFault.h"

#include "core/Language.h"
#include "core/TextFormat.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace {

// The cause texts: type 0, this main id, the cause's number as string id.
constexpr uint32_t kCauseTextMainId = 4;

const QByteArray kSqliteHeader("SQLite format 3\0", 16);
constexpr int kHeaderBytes = 100;
constexpr int kPageSizeOffset = 16;
constexpr int kChangeCounterOffset = 24;
constexpr int kPageCountOffset = 28;
constexpr int kValidForOffset = 92;
constexpr int kMinPageSize = 512;
constexpr int kMaxPageSize = 65536;

std::mutex g_lastFaultLock;
DbFault g_lastFault;
thread_local DbFault t_lastFault;

quint32 BigEndian(const QByteArray& bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[offset + i]);
    return value;
}

// The texts of the causes, as the language file holds them.
QString CauseFallback(DbCause cause)
{
    switch (cause) {
    case DbCause::ReadOnlyFile: return QStringLiteral("The file %s is read-only: nothing can be changed in it.");
    case DbCause::ReadOnlyFolder: return QStringLiteral("The folder of %s allows no changes.");
    case DbCause::DiskFull: return QStringLiteral("The disk that holds %s is full.");
    case DbCause::NotADatabase: return QStringLiteral("The file %s is not a database.");
    case DbCause::Damaged: return QStringLiteral("The database file %s is damaged.");
    case DbCause::EmptyFile: return QStringLiteral("The database file %s is empty.");
    case DbCause::Unreadable: return QStringLiteral("The file %s cannot be read: %s");
    case DbCause::Other: return QStringLiteral("%s: %s");
    case DbCause::InUse: return QStringLiteral("The database %s is in use by another program or operation. Try again later.");
    case DbCause::None: break;
    }
    return {};
}

} // namespace

DbCause SqliteFaultCause(int extendedCode, int systemError)
{
    const int primary = extendedCode & 0xFF;
    if (extendedCode == SQLITE_READONLY_DIRECTORY || extendedCode == SQLITE_READONLY_CANTINIT || systemError == EROFS)
        return DbCause::ReadOnlyFolder;
    if (primary == SQLITE_READONLY)
        return DbCause::ReadOnlyFile;
    if (primary == SQLITE_FULL || extendedCode == SQLITE_IOERR_SHMSIZE || systemError == ENOSPC
        || systemError == EDQUOT || systemError == EFBIG)
        return DbCause::DiskFull;
    if (primary == SQLITE_NOTADB)
        return DbCause::NotADatabase;
    if (primary == SQLITE_CORRUPT || extendedCode == SQLITE_IOERR_SHORT_READ)
        return DbCause::Damaged;
    if (primary == SQLITE_CANTOPEN && (systemError == EACCES || systemError == EPERM))
        return DbCause::Unreadable;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DbCause::InUse;
    if (primary == SQLITE_INTERRUPT || primary == SQLITE_OK)
        return DbCause::None;  // the code's own text says it all
    return DbCause::Other;
}

namespace {

// The first bytes and the size of a database file, read through SQLite's own handle of it. A file
// descriptor of our own would drop, when closed, every lock this process holds on the file (POSIX
// record locks belong to the process), under the connections of other threads; SQLite keeps its
// descriptor open while any of its connections holds a lock there.
class HeaderReader {
public:
    ~HeaderReader() { sqlite3_close_v2(m_db); }

    bool Open(const QString& path, QString* detail)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) == SQLITE_OK
            && m_file != nullptr && m_file->pMethods != nullptr)
            return true;
        if (detail)
            *detail = QString::fromLocal8Bit(strerror(m_db ? sqlite3_system_errno(m_db) : ENOMEM));
        return false;
    }
    qint64 Size() const
    {
        sqlite3_int64 size = -1;
        return m_file->pMethods->xFileSize(m_file, &size) == SQLITE_OK ? qint64(size) : -1;
    }
    // Up to `bytes` from the start; fewer where the file is shorter.
    QByteArray Read(int bytes, qint64 size) const
    {
        QByteArray data(int(std::min<qint64>(bytes, std::max<qint64>(size, 0))), '\0');
        if (!data.isEmpty() && m_file->pMethods->xRead(m_file, data.data(), int(data.size()), 0) != SQLITE_OK)
            return {};
        return data;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_file* m_file = nullptr;
};

} // namespace

DbCause DatabaseFileCause(const QString& path, QString* detail)
{
    if (!QFileInfo::exists(path))
        return DbCause::None;
    HeaderReader file;
    if (!file.Open(path, detail))
        return DbCause::Unreadable;
    const qint64 size = file.Size();
    if (size == 0)
        return DbCause::EmptyFile;
    const QByteArray header = file.Read(kHeaderBytes, size);
    if (!header.startsWith(kSqliteHeader))
        return DbCause::NotADatabase;
    if (header.size() < kHeaderBytes)
        return DbCause::Damaged;
    quint32 pageSize = BigEndian(header, kPageSizeOffset, 2);
    if (pageSize == 1)
        pageSize = kMaxPageSize;
    if (pageSize < kMinPageSize || pageSize > kMaxPageSize || (pageSize & (pageSize - 1)) != 0)
        return DbCause::Damaged;
    // The page count of the header holds when it was written with the change counter it carries.
    // While a write-ahead log lies beside the file, the log may still hold pages the file lacks.
    const quint32 pages = BigEndian(header, kPageCountOffset, 4);
    const bool countValid = pages != 0
                            && BigEndian(header, kChangeCounterOffset, 4) == BigEndian(header, kValidForOffset, 4);
    if (countValid && !QFileInfo::exists(path + QStringLiteral("-wal")) && size < qint64(pages) * pageSize)
        return DbCause::Damaged;
    return DbCause::None;
}

void RecordDbFault(const DbFault& fault)
{
    t_lastFault = fault;
    std::lock_guard lock(g_lastFaultLock);
    g_lastFault = fault;
}

DbFault LastDbFault(int code)
{
    if (t_lastFault.code == code)
        return t_lastFault;
    std::lock_guard lock(g_lastFaultLock);
    return g_lastFault.code == code ? g_lastFault : DbFault();
}

QString DbFaultText(const DbFault& fault)
{
    if (fault.cause == DbCause::None || ((fault.cause == DbCause::Other || fault.cause == DbCause::Unreadable)
                                         && fault.detail.isEmpty()))
        return {};
    QString format;
    if (!g_language.GetString(0, kCauseTextMainId, uint32_t(fault.cause), format))
        format = CauseFallback(fault.cause);
    const QString file = QDir::toNativeSeparators(fault.file);
    return Fmt(format, file, fault.detail);
}
