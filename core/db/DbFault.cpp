#include "core/db/DbFault.h"

#include "core/Language.h"
#include "core/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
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

DbCause DatabaseFileCause(const QString& path, QString* detail)
{
    QFile file(path);
    if (!file.exists())
        return DbCause::None;
    if (!file.open(QIODevice::ReadOnly)) {
        if (detail)
            *detail = file.errorString();
        return DbCause::Unreadable;
    }
    const qint64 size = file.size();
    if (size == 0)
        return DbCause::EmptyFile;
    const QByteArray header = file.read(kHeaderBytes);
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
