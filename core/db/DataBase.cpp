#include "core/db/DataBase.h"

#include "core/ProgramFolder.h"
#include "core/db/DbDate.h"
#include "core/db/DbFault.h"
#include "core/db/DbSchema.h"
#include "core/db/SqlResultSet.h"
#include "core/db/SqliteExtensions.h"
#include "core/db/StatementGuard.h"
#include "core/db/XlsWorkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString kSystemFileName = QStringLiteral("Property2.mdb");
const QString kDatabaseFolder = QStringLiteral("Database/");
const QString kServerDatabase = QStringLiteral("Tamrit2");
const QString kLocalServer = QStringLiteral("(local)");
const QString kPasswordKey = QStringLiteral("Database/Password");
const QString kDefaultDatabasePassword = QStringLiteral("PirelKwDoth493");
const QString kWorkbookCountColumn = QStringLiteral("Expr1000");

constexpr int kServerConnectTimeoutS = 10;
constexpr int kApplicationId = 0x4B52564C;   // marks files this program created ("KRVL")

// SQLite primary result codes and PostgreSQL states that the codes of this layer depend on.
constexpr int kSqliteBusy = SQLITE_BUSY;
constexpr int kSqliteLocked = SQLITE_LOCKED;
constexpr int kSqliteInterrupt = SQLITE_INTERRUPT;
const QString kPgLockNotAvailable = QStringLiteral("55P03");
const QString kPgDeadlock = QStringLiteral("40P01");
const QString kPgQueryCanceled = QStringLiteral("57014");

std::atomic<int> g_connectionCounter{0};
std::mutex g_createLock;

// SQLite keeps a count of the memory it holds under one lock of the whole process, taken at every
// allocation: connections working side by side (the workers of the attendance count) would wait
// for each other there. Nothing reads that count. It can only be turned off before SQLite starts,
// so it is done as the library loads.
[[maybe_unused]] const bool g_sqliteMemoryCountOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

QString NewConnectionName()
{
    return QStringLiteral("korvel-db-%1").arg(++g_connectionCounter);
}

int SqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : 0;
}

bool IsLockConflict(const QSqlError& error)
{
    const int code = SqliteCode(error);
    return code == kSqliteBusy || code == kSqliteLocked || error.nativeErrorCode() == kPgLockNotAvailable
           || error.nativeErrorCode() == kPgDeadlock;
}

bool IsInterrupted(const QSqlError& error)
{
    return SqliteCode(error) == kSqliteInterrupt || error.nativeErrorCode() == kPgQueryCanceled;
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    return qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.data()) : nullptr;
}

PGconn* ServerHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const bool server = qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
    return server ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
}

// Every SQLite connection: the case-insensitive text rules, enforced foreign keys, and a bounded
// wait for locks held by another connection. The file is kept in write-ahead mode, so that a
// connection still reading a result never blocks another one's commit; only two writers take
// turns. Switching needs the file to itself, so a failure there is left for a later open.
// Temporary tables (the order a report lists its employees in, for one) and sorts are kept in
// memory: they are filled and dropped on every run, and a temporary file costs writes for nothing.
int PrepareSqlite(const QSqlDatabase& db, dbstatement::LockWait& wait)
{
    sqlite3* handle = SqliteHandle(db);
    if (!handle || InstallSqliteExtensions(handle) < 0)
        return DbError::OpenFailed;
    if (sqlite3_exec(handle, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return DbError::OpenFailed;
    // Not waited for: where another connection holds the file, a later open switches.
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    wait.since = std::chrono::steady_clock::now();
    if (sqlite3_busy_handler(handle, dbstatement::WaitForLock, &wait) != SQLITE_OK)
        return DbError::OpenFailed;
    sqlite3_exec(handle, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    return 0;
}

// The cause of the latest failure of an SQLite connection.
DbCause SqliteCause(sqlite3* handle, int extendedCode)
{
    return SqliteFaultCause(extendedCode, handle ? sqlite3_system_errno(handle) : 0);
}

int FaultOf(int code, DbCause cause, const QString& file, const QString& detail = {})
{
    RecordDbFault({code, cause, file, detail});
    return code;
}

// A new system database is built under a temporary name and renamed into place, so that no other
// connection ever sees a half-made file. A failure is recorded against the file it was to become.
int CreateSystemFile(const QString& path)
{
    std::lock_guard lock(g_createLock);
    if (QFileInfo::exists(path))
        return 0;
    if (const QString folder = QFileInfo(path).absolutePath(); !QDir().mkpath(folder))
        return FaultOf(DbError::OpenFailed, DbCause::Other, path,
                       QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    const QString temporary = QStringLiteral("%1.new-%2-%3").arg(path).arg(::getpid()).arg(++g_connectionCounter);
    const QString name = NewConnectionName();
    int rc = 0;
    DbCause cause = DbCause::None;
    QString detail;
    dbstatement::LockWait wait;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temporary);
        rc = db.open() ? PrepareSqlite(db, wait) : DbError::OpenFailed;
        if (rc == 0) {
            QSqlQuery mark(db);
            rc = mark.exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId)) ? 0 : DbError::OpenFailed;
        }
        if (rc == 0)
            rc = CreateSchema(db) < 0 ? DbError::OpenFailed : 0;
        if (rc < 0) {
            sqlite3* handle = SqliteHandle(db);
            cause = handle ? SqliteCause(handle, sqlite3_extended_errcode(handle)) : DbCause::Other;
            detail = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (rc == 0 && !QFile::rename(temporary, path) && !QFileInfo::exists(path)) {
        rc = DbError::OpenFailed;
        cause = DbCause::ReadOnlyFolder;
    }
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(temporary + QLatin1String(suffix));
    return rc < 0 ? FaultOf(rc, cause, path, detail) : 0;
}

// Dates and times go into the database in its one text form, whatever the driver would make of them.
QVariant BindValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(DbDateText(value.toDateTime()));
    case QMetaType::QDate:
        return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(DbDateText(value.toDate()));
    case QMetaType::QTime:
        return value.isNull() ? QVariant(QMetaType(QMetaType::QString))
                              : QVariant(value.toTime().toString(QStringLiteral("HH:mm:ss")));
    default:
        return value;
    }
}

QVariantList BindValues(const QVariantList& params)
{
    QVariantList values;
    values.reserve(params.size());
    for (const QVariant& value : params)
        values << BindValue(value);
    return values;
}

// Binds a value as the driver would: integers, reals, bytes, text (anything else as its text); a
// null value, string or byte array as NULL.
void BindSqlite(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (value.isNull()) {
        sqlite3_bind_null(statement, position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:  // the common case, read without a conversion
        sqlite3_bind_int(statement, position, *static_cast<const int*>(value.constData()));
        return;
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(statement, position, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(statement, position, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isNull())
            sqlite3_bind_null(statement, position);
        else
            sqlite3_bind_blob(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString text = value.toString();
        if (text.isNull())
            sqlite3_bind_null(statement, position);
        else
            sqlite3_bind_text16(statement, position, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        return;
    }
    }
}

// The latest failure of an SQLite connection in the form the driver reports it.
QSqlError SqliteError(sqlite3* handle)
{
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(handle)));
}

} // namespace

struct CDataBase::Shared {
    QString connection;  // Qt connection name; empty until the first Open of a database kind
    QString driver;
    QString source;      // the file (or server) of the last Open, as faults name it
    int kind = -1;
    bool open = false;
    bool readOnly = false;
    XlsWorkbook workbook;
    std::unique_ptr<ResultSet> result;
    int lockType = 1;
    // The fields of the current row given by UpdateField, by column, and whether Update stored them.
    struct RowChange {
        QVariant value;
        bool stored = false;
    };
    QMap<int, RowChange> rowChanges;
    QSqlError lastError;
    DbFault firstFailure;  // the first failure since the last transaction began (code 0: none)
    dbstatement::LockWait lockWait;  // the busy handler's, while the connection is open
    // The statements of ExcuteRepeated, each prepared once by its text: SQLite's own (its values
    // bound directly, at a fraction of what binding through the driver costs), a server's through
    // the driver.
    QHash<QString, sqlite3_stmt*> repeatedSqlite;
    std::map<QString, QSqlQuery> repeated;

    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { removeConnection(); }

    QSqlDatabase db() const { return connection.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(connection, false); }
    sqlite3* sqlite() const { return kind == DbKind::SystemFile ? SqliteHandle(db()) : nullptr; }
    PGconn* server() const { return kind == DbKind::Server ? ServerHandle(db()) : nullptr; }

    dbstatement::StatementGuard guard(std::atomic<int>* stop, bool honourStop)
    {
        return dbstatement::StatementGuard(sqlite(), &lockWait, server(), stop, honourStop);
    }

    bool hasUnstoredChanges() const
    {
        return std::any_of(rowChanges.cbegin(), rowChanges.cend(), [](const RowChange& c) { return !c.stored; });
    }

    void dropResult()
    {
        result.reset();
        rowChanges.clear();
    }

    void dropRepeated()
    {
        for (sqlite3_stmt* statement : std::as_const(repeatedSqlite))
            sqlite3_finalize(statement);  // before the connection closes, which they would keep open
        repeatedSqlite.clear();
        repeated.clear();
    }

    void close()
    {
        dropResult();
        dropRepeated();
        workbook.close();
        if (!connection.isEmpty())
            db().close();
        open = false;
        readOnly = false;
    }

    void removeConnection()
    {
        close();
        if (!connection.isEmpty())
            QSqlDatabase::removeDatabase(connection);
        connection.clear();
        driver.clear();
    }
};

int CDataBase::c_bAuSQL = 1;
QString CDataBase::c_strServer = kLocalServer;
QString CDataBase::c_strUser = QStringLiteral("sa");
QString CDataBase::c_strPassword;

QString DatabaseFilePath(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == QStringLiteral(".")
        || fileName == QStringLiteral(".."))
        return {};
    const QString name = fileName.compare(kSystemFileName, Qt::CaseInsensitive) == 0 ? kSystemFileName : fileName;
    return ProgramFolder() + kDatabaseFolder + name;
}

CDataBase::CDataBase(std::atomic<int>* stopFlag) : m_shared(std::make_shared<Shared>()), m_stop(stopFlag) {}

CDataBase::CDataBase(const CDataBase& other) = default;

CDataBase& CDataBase::operator=(const CDataBase& other) = default;

CDataBase::~CDataBase() = default;

void CDataBase::SetMSSQLAuth(int sqlAuthentication, const QString& server, const QString& user,
                             const QString& password)
{
    c_bAuSQL = sqlAuthentication;
    c_strServer = server;
    if (sqlAuthentication) {
        c_strUser = user;
        c_strPassword = password;
    }
}

QString CDataBase::DatabasePassword()
{
    return QSettings().value(kPasswordKey, kDefaultDatabasePassword).toString();
}

bool CDataBase::StopRequested() const
{
    return m_stop && m_stop->load(std::memory_order_relaxed) == 1;
}

int CDataBase::Failure(const QSqlError& error, bool lockAware)
{
    m_shared->lastError = error;
    int code = DbError::Failed;
    if (StopRequested() && (IsInterrupted(error) || IsLockConflict(error)))
        code = DbError::Stopped;  // the statement, or its wait for a lock, was ended by the flag
    else if (lockAware && IsLockConflict(error))
        code = DbError::LockConflict;
    return RecordFailure(code, error);
}

int CDataBase::RecordFailure(int code, const QSqlError& error)
{
    const Shared& s = *m_shared;
    bool ok = false;
    const int extended = error.nativeErrorCode().toInt(&ok);
    const DbCause cause = s.kind == DbKind::SystemFile ? SqliteCause(s.sqlite(), ok ? extended : 0)
                                                       : (error.isValid() ? DbCause::Other : DbCause::None);
    const DbFault fault{code, cause, s.source, error.databaseText().isEmpty() ? error.text() : error.databaseText()};
    if (m_shared->firstFailure.code == 0)
        m_shared->firstFailure = fault;
    RecordDbFault(fault);
    return code;
}

QString CDataBase::NowExpression() const
{
    if (m_shared->kind == DbKind::Server)
        return QStringLiteral("to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')");
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')");
}

int CDataBase::IsReadOnly() const
{
    return m_shared->open && m_shared->readOnly ? 1 : 0;
}

int CDataBase::GetProviderErr()
{
    bool ok = false;
    const int code = m_shared->lastError.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

int CDataBase::InitConnection()
{
    Shared& s = *m_shared;
    const QString driver = s.kind == DbKind::Server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!s.connection.isEmpty() && s.driver == driver)
        return 0;
    s.removeConnection();
    if (!QSqlDatabase::isDriverAvailable(driver))
        return DbError::NoDriver;
    s.connection = NewConnectionName();
    s.driver = driver;
    QSqlDatabase::addDatabase(driver, s.connection);
    return 0;
}

int CDataBase::Open(const QString& fileName, int usePassword, int kind)
{
    Q_UNUSED(usePassword);  // SQLite files carry no password; a server takes its login from the settings
    m_shared->close();
    m_shared->kind = kind;
    m_shared->lastError = {};
    switch (kind) {
    case DbKind::SystemFile:
        m_shared->source = DatabaseFilePath(fileName);
        return OpenSystemFile(fileName);
    case DbKind::Workbook:
        m_shared->source = fileName;
        return OpenWorkbook(fileName);
    case DbKind::Server:
        m_shared->source = QStringLiteral("%1 (%2)").arg(kServerDatabase, c_strServer);
        return OpenServer();
    default:
        return FaultOf(DbError::OpenFailed, DbCause::None, QString());
    }
}

int CDataBase::OpenSystemFile(const QString& fileName)
{
    const QString path = DatabaseFilePath(fileName);
    if (path.isEmpty())
        return FaultOf(DbError::OpenFailed, DbCause::None, fileName);
    // A file that is empty, cut or no database at all is left exactly as it is.
    QString detail;
    if (const DbCause cause = DatabaseFileCause(path, &detail); cause != DbCause::None)
        return FaultOf(DbError::OpenFailed, cause, path, detail);
    if (int rc = CreateSystemFile(path); rc < 0)
        return rc;
    if (int rc = InitConnection(); rc < 0)
        return FaultOf(rc, DbCause::None, path);
    QSqlDatabase db = m_shared->db();
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open()) {
        m_shared->lastError = db.lastError();
        return RecordFailure(DbError::OpenFailed, db.lastError());
    }
    if (PrepareSqlite(db, m_shared->lockWait) < 0) {
        db.close();
        return FaultOf(DbError::OpenFailed, DbCause::None, path);
    }
    // SQLite reads the file only when asked to: a first read here finds a file it cannot use (no
    // database, a folder that refuses the log files, a disk too full for them) at the open. A lock
    // held elsewhere is no fault of the file; the statements that meet it report it.
    sqlite3* handle = SqliteHandle(db);
    const int probe = sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (probe != SQLITE_OK && (probe & 0xFF) != SQLITE_BUSY && (probe & 0xFF) != SQLITE_LOCKED) {
        const int extended = sqlite3_extended_errcode(handle);
        const DbCause cause = SqliteCause(handle, extended);
        const QString engine = QString::fromUtf8(sqlite3_errmsg(handle));
        db.close();
        return FaultOf(DbError::OpenFailed, cause, path, engine);
    }
    m_shared->readOnly = sqlite3_db_readonly(handle, "main") == 1;
    // Tables, indexes and change stamps added to the schema reach older files here. Without an
    // index queries are slower, never wrong; without a table or a stamp column the statements that
    // use it fail and say so. A failure (a file another connection is writing, one opened
    // read-only) is left for a later open.
    AddMissingTables(db);
    AddMissingIndexes(db);
    AddMissingStamps(db);
    m_shared->open = true;
    return 0;
}

int CDataBase::OpenWorkbook(const QString& path)
{
    m_shared->workbook.setStop(nullptr);   // an open is not stopped, as on the other kinds
    if (!m_shared->workbook.open(path))
        return FaultOf(DbError::OpenFailed, DbCause::None, path);
    m_shared->workbook.setStop(m_stop);
    m_shared->open = true;
    return 0;
}

int CDataBase::OpenServer()
{
    if (int rc = InitConnection(); rc < 0)
        return rc;
    QSqlDatabase db = m_shared->db();
    db.setDatabaseName(kServerDatabase);
    QString host = c_strServer.trimmed();
    if (host.compare(kLocalServer, Qt::CaseInsensitive) == 0)
        host.clear();  // the local server through its socket
    if (const qsizetype comma = host.indexOf(u','); comma >= 0) {
        db.setPort(host.mid(comma + 1).trimmed().toInt());
        host = host.left(comma).trimmed();
    }
    db.setHostName(host);
    db.setUserName(c_bAuSQL ? c_strUser : QString());
    db.setPassword(c_bAuSQL ? c_strPassword : QString());
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kServerConnectTimeoutS));
    if (!db.open()) {
        m_shared->lastError = db.lastError();
        return RecordFailure(DbError::OpenFailed, db.lastError());
    }
    m_shared->open = true;
    // A statement that meets a lock waits as long as on the system file, never for ever (0 would).
    return RunStatement(QStringLiteral("SET lock_timeout = '%1ms'").arg(DbLock::WaitMs), {}, false, false);
}

void CDataBase::Close()
{
    m_shared->close();
}

int CDataBase::RunStatement(const QString& sql, const QVariantList& params, bool honourStop, bool lockAware)
{
    Shared& s = *m_shared;
    if (!s.open || s.kind == DbKind::Workbook)
        return FaultOf(DbError::Failed, DbCause::None, s.source);
    if (honourStop && StopRequested())
        return DbError::Stopped;
    const QVariantList values = BindValues(params);
    const dbstatement::StatementGuard guard = s.guard(m_stop, honourStop);
    QSqlQuery query(s.db());
    if (ExecuteStatement(query, sql, values))
        return 0;
    if (!ReleaseResultRead(query.lastError()))
        return Failure(query.lastError(), lockAware);
    query = QSqlQuery(s.db());
    return ExecuteStatement(query, sql, values) ? 0 : Failure(query.lastError(), lockAware);
}

bool CDataBase::ReleaseResultRead(const QSqlError& error)
{
    Shared& s = *m_shared;
    sqlite3* handle = s.sqlite();
    if (!handle || !s.result || !IsLockConflict(error))
        return false;
    std::unique_ptr<ResultSet> kept = s.result->detach();
    if (!kept)
        return false;
    s.result = std::move(kept);
    return true;
}

int CDataBase::Excute(const QString& sql)
{
    return Excute(sql, {});
}

int CDataBase::Excute(const QString& sql, const QVariantList& params)
{
    return RunStatement(sql, params, true, m_stop != nullptr);
}

int CDataBase::ExcuteRepeated(const QString& sql, std::span<const QVariant> params)
{
    Shared& s = *m_shared;
    if (!s.open || s.kind == DbKind::Workbook)
        return FaultOf(DbError::Failed, DbCause::None, s.source);
    if (StopRequested())
        return DbError::Stopped;
    sqlite3* handle = s.sqlite();
    if (!handle) {
        auto [at, added] = s.repeated.try_emplace(sql, s.db());
        QSqlQuery& query = at->second;
        if (added && !query.prepare(sql)) {
            const QSqlError error = query.lastError();
            s.repeated.erase(at);
            return Failure(error, m_stop != nullptr);
        }
        for (size_t i = 0; i < params.size(); ++i)
            query.bindValue(int(i), params[i]);
        const dbstatement::StatementGuard guard = s.guard(m_stop, true);
        return query.exec() ? 0 : Failure(query.lastError(), m_stop != nullptr);
    }
    sqlite3_stmt*& statement = s.repeatedSqlite[sql];
    if (!statement
        && sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * sizeof(char16_t)), &statement, nullptr) != SQLITE_OK) {
        s.repeatedSqlite.remove(sql);
        return Failure(SqliteError(handle), m_stop != nullptr);
    }
    const dbstatement::StatementGuard guard = s.guard(m_stop, true);
    for (size_t i = 0; i < params.size(); ++i)
        BindSqlite(statement, int(i) + 1, params[i]);
    QSqlError error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int stepped = sqlite3_step(statement);
        error = stepped == SQLITE_DONE || stepped == SQLITE_ROW ? QSqlError() : SqliteError(handle);
        sqlite3_reset(statement);
        if (!error.isValid() || attempt > 0 || !ReleaseResultRead(error))
            break;
    }
    sqlite3_clear_bindings(statement);
    return error.isValid() ? Failure(error, m_stop != nullptr) : 0;
}

int CDataBase::Query(const QString& sql)
{
    return Query(sql, QVariantList(), 0, 1);
}

int CDataBase::Query(const QString& sql, int cursorType, int lockType)
{
    return Query(sql, QVariantList(), cursorType, lockType);
}

int CDataBase::Query(const QString& sql, const QVariantList& params, int cursorType, int lockType)
{
    Shared& s = *m_shared;
    s.dropResult();
    if (!s.open)
        return FaultOf(DbError::Failed, DbCause::None, s.source);
    if (StopRequested())
        return DbError::Stopped;
    if (s.kind == DbKind::Workbook)
        return QueryWorkbook(sql, cursorType);
    QSqlQuery query(s.db());
    // A server tells the tables of a result's columns only for a result that can move back, and
    // Update needs them.
    query.setForwardOnly(cursorType == 0 && (lockType == 1 || s.kind != DbKind::Server));
    auto result = std::make_unique<SqlResultSet>(std::move(query), sql, BindValues(params), cursorType == 0);
    const dbstatement::StatementGuard guard = s.guard(m_stop, true);
    if (!result->run())
        return Failure(result->error(), m_stop != nullptr);
    s.result = std::move(result);
    s.lockType = lockType;
    return 0;
}

int CDataBase::QueryWorkbook(const QString& sql, int cursorType)
{
    const auto statement = ParseXlsStatement(sql);
    if (!statement)
        return DbError::Failed;
    QVector<QVector<QVariant>> rows;
    int columns = 0;
    if (!m_shared->workbook.read(statement->range, rows, columns))
        return m_shared->workbook.stopped() ? DbError::Stopped : DbError::Failed;
    const bool forwardOnly = cursorType == 0;
    if (statement->count) {
        m_shared->result = std::make_unique<TableResultSet>(
            QStringList{kWorkbookCountColumn}, QVector<QVector<QVariant>>{{QVariant(qlonglong(rows.size()))}},
            forwardOnly);
        return 0;
    }
    QStringList names;
    for (int c = 1; c <= columns; ++c)
        names << QStringLiteral("F%1").arg(c);  // the names a workbook without header row gives
    m_shared->result = std::make_unique<TableResultSet>(names, std::move(rows), forwardOnly);
    m_shared->lockType = 1;
    return 0;
}

int CDataBase::GotoPage(int page, int pageSize)
{
    ResultSet* r = m_shared->result.get();
    const qint64 rows = qint64(page) * pageSize;
    if (rows == 0)
        return 0;
    if (!r || rows > INT_MAX || rows < INT_MIN || (rows > 0 && r->pastEnd()))
        return DbError::Failed;
    if (const int stored = StoreRowChanges(); stored < 0)
        return stored;
    r = m_shared->result.get();  // the store may have let the result read its rows into memory
    const dbstatement::StatementGuard guard = m_shared->guard(m_stop, true);
    if (!r->skip(int(rows)))
        return Failure(r->error(), false);
    return 0;
}

int CDataBase::HasData(int current)
{
    const ResultSet* r = m_shared->result.get();
    if (!r)
        return 0;
    return (current ? r->atRow() : !r->empty()) ? 1 : 0;
}

int CDataBase::IsNullField(const QString& name)
{
    const ResultSet* r = m_shared->result.get();
    return r ? IsNullField(r->columnOf(name)) : 1;
}

int CDataBase::IsNullField(int column)
{
    const ResultSet* r = m_shared->result.get();
    if (r && r->atRow())
        if (const auto changed = m_shared->rowChanges.constFind(column); changed != m_shared->rowChanges.cend())
            return changed->value.isNull() ? 1 : 0;
    return !r || r->isNull(column) ? 1 : 0;
}

QVariant CDataBase::GetField(const QString& name)
{
    const ResultSet* r = m_shared->result.get();
    return r ? GetField(r->columnOf(name)) : QVariant();
}

QVariant CDataBase::GetField(int column)
{
    const ResultSet* r = m_shared->result.get();
    if (!r || !r->atRow() || column < 0 || column >= r->columnCount())
        return {};
    if (const auto changed = m_shared->rowChanges.constFind(column); changed != m_shared->rowChanges.cend())
        return changed->value.isNull() ? QVariant(QStringLiteral("")) : changed->value;
    if (r->isNull(column))
        return QVariant(QStringLiteral(""));
    return r->value(column);
}

int CDataBase::MoveNext()
{
    ResultSet* r = m_shared->result.get();
    if (!r || r->pastEnd())
        return DbError::Failed;
    if (const int stored = StoreRowChanges(); stored < 0)
        return stored;
    r = m_shared->result.get();  // the store may have let the result read its rows into memory
    const dbstatement::StatementGuard guard = m_shared->guard(m_stop, true);
    if (!r->next() && r->error().isValid())
        return Failure(r->error(), true);
    return 0;
}

int CDataBase::MoveFirst()
{
    ResultSet* r = m_shared->result.get();
    if (!r || r->empty())
        return 0;
    if (const int stored = StoreRowChanges(); stored < 0)
        return stored;
    r = m_shared->result.get();  // the store may have let the result read its rows into memory
    const dbstatement::StatementGuard guard = m_shared->guard(m_stop, true);
    if (!r->rewind())
        return Failure(r->error(), true);
    return r->empty() ? 0 : 1;
}

long CDataBase::GetCount()
{
    ResultSet* r = m_shared->result.get();
    return r ? r->count() : 0;
}

int CDataBase::GetColumnCounts()
{
    const ResultSet* r = m_shared->result.get();
    return r ? r->columnCount() : 0;
}

int CDataBase::UpdateField(const QString& name, const QVariant& value)
{
    Shared& s = *m_shared;
    const ResultSet* r = s.result.get();
    if (!r || !r->atRow() || s.lockType == 1 || s.kind == DbKind::Workbook)
        return DbError::Failed;  // no row, or a read-only result
    const int column = r->columnOf(name);
    if (column < 0 || r->tableOf(column).isEmpty())
        return DbError::Failed;  // not a column of a table
    s.rowChanges[column] = {value, false};
    return 0;
}

int CDataBase::Update()
{
    Shared& s = *m_shared;
    const ResultSet* r = s.result.get();
    if (!s.hasUnstoredChanges())
        return 0;
    if (!r || !r->atRow())
        return DbError::Failed;
    QString table;
    for (auto it = s.rowChanges.cbegin(); it != s.rowChanges.cend() && table.isEmpty(); ++it)
        if (!it->stored)
            table = r->tableOf(it.key());
    QSqlDatabase db = s.db();
    QSqlDriver* driver = db.driver();
    const QSqlIndex key = db.primaryIndex(driver->escapeIdentifier(table, QSqlDriver::TableName));
    if (key.isEmpty())
        return DbError::Failed;
    QStringList assignments;
    QStringList conditions;
    QVariantList values;
    for (auto it = s.rowChanges.cbegin(); it != s.rowChanges.cend(); ++it) {
        if (it->stored)
            continue;
        if (r->tableOf(it.key()).compare(table, Qt::CaseInsensitive) != 0)
            return DbError::Failed;  // one row of one table at a time
        assignments << driver->escapeIdentifier(r->originOf(it.key()), QSqlDriver::FieldName) + QStringLiteral(" = ?");
        values << it->value;
    }
    for (int k = 0; k < key.count(); ++k) {
        int found = -1;
        for (int c = 0; c < r->columnCount() && found < 0; ++c)
            if (r->tableOf(c).compare(table, Qt::CaseInsensitive) == 0
                && r->originOf(c).compare(key.fieldName(k), Qt::CaseInsensitive) == 0)
                found = c;
        if (found < 0)
            return DbError::Failed;  // the row cannot be found again without its key
        conditions << driver->escapeIdentifier(key.fieldName(k), QSqlDriver::FieldName) + QStringLiteral(" = ?");
        // A key stored changed names the row by its new value.
        const auto changed = s.rowChanges.constFind(found);
        values << (changed != s.rowChanges.cend() && changed->stored ? changed->value : r->value(found));
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(driver->escapeIdentifier(table, QSqlDriver::TableName), assignments.join(u", "),
                                 conditions.join(QStringLiteral(" AND ")));
    // The columns stored now: the statement may let the result read its rows into memory.
    QList<int> storing;
    for (auto it = s.rowChanges.cbegin(); it != s.rowChanges.cend(); ++it)
        if (r->tableOf(it.key()).compare(table, Qt::CaseInsensitive) == 0)
            storing << it.key();
    const int rc = RunStatement(sql, values, true, true);
    if (rc < 0)
        return rc;
    for (int column : std::as_const(storing))
        s.rowChanges[column].stored = true;
    return 0;
}

int CDataBase::StoreRowChanges()
{
    if (m_shared->hasUnstoredChanges())
        if (const int rc = Update(); rc < 0)
            return rc;
    m_shared->rowChanges.clear();
    return 0;
}

int CDataBase::TransBegin()
{
    if (m_shared->kind == DbKind::SystemFile)
        dbstatement::LetWaitingWritersIn();
    return BeginTransaction(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("BEGIN"));
}

int CDataBase::ReadTransBegin()
{
    return BeginTransaction(QStringLiteral("BEGIN"),
                            QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
}

int CDataBase::BeginTransaction(const QString& sqliteStatement, const QString& serverStatement)
{
    m_shared->firstFailure = {};
    const int rc = RunStatement(m_shared->kind == DbKind::Server ? serverStatement : sqliteStatement, {}, false, false);
    if (rc >= 0)
        return 0;
    if (rc == DbError::Stopped)
        return rc;  // the wait for the write lock was ended by the stop flag
    DbFault fault = LastDbFault(rc);
    fault.code = DbError::TransactionFailed;
    m_shared->firstFailure = fault;
    RecordDbFault(fault);
    return DbError::TransactionFailed;
}

int CDataBase::TransCommit()
{
    const int rc = RunStatement(QStringLiteral("COMMIT"), {}, false, true);
    if (rc >= 0 && m_shared->kind == DbKind::SystemFile)
        dbstatement::NoteWriteEnded();
    return rc;
}

int CDataBase::TransRollback()
{
    // A rollback follows a failure (a refused statement, a commit the disk refused): when it fails
    // too, that first failure stays the one its code names, so the operator hears the first cause.
    const DbFault before = m_shared->firstFailure;
    const int rc = RunStatement(QStringLiteral("ROLLBACK"), {}, false, true);
    if (rc < 0 && before.code != 0)
        RecordDbFault(before);
    return rc;
}
