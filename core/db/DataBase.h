#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <span>

class QSqlError;

// Result codes of the database layer.
namespace DbError {
constexpr int Stopped = -53;             // stopped through the caller's stop flag
constexpr int Failed = -3001;            // the database refused the statement or the operation
constexpr int NoDriver = -3002;          // the database driver is missing
constexpr int OpenFailed = -3004;        // missing, damaged or locked file, wrong login, unknown kind
constexpr int TransactionFailed = -3005; // a transaction could not be begun
constexpr int LockConflict = -3006;      // another connection holds the rows or the table
} // namespace DbError

// Database kinds given to CDataBase::Open.
namespace DbKind {
constexpr int SystemFile = 0;  // the SQLite system database in Database/ of the program folder
constexpr int Workbook = 1;    // an .xls workbook, read only, every cell as text, no header row
constexpr int Server = 2;      // a PostgreSQL server, database "Tamrit2"
} // namespace DbKind

// Waits for a lock held by another connection.
namespace DbLock {
// How long a statement that meets another connection's lock waits for its turn before it fails
// with the lock error, counted from the last commit of a writer of this process (the lock is then
// being passed on, not held). Long enough for any one transaction of the program (a batch of an
// upload, a save, a commit of the count), short enough that a holder that never lets go is reported.
constexpr int WaitMs = 5000;
} // namespace DbLock

// The full path of a database file of kind 0: the program folder's Database/ plus the name.
// "Property2.mdb" is matched without regard to case, so every spelling names the one file.
HARBIX_API QString DatabaseFilePath(const QString& fileName);

// One database connection with one current result.
//
// Callers create a fresh object per operation and per thread, Open it, run statements and let it
// go. Copies share the connection and its result. Values always go in as bound parameters ('?'
// placeholders, in order); the statement text holds only names chosen by the code.
//
// With a stop flag, a running statement or row fetch ends with -53 as soon as another thread sets
// the flag to 1 (only 1 stops); the flag is atomic, so the setting and the reading thread need no
// lock between them. On a server the statement is cancelled by the server's cancel request, within
// about 100 ms of the flag.
//
// Two writers take turns: a statement that meets another connection's lock waits for it, at most
// DbLock::WaitMs, and then fails with -3006 (with a stop flag) or -3001 (without); the stop flag
// ends the wait at once with -53. TransBegin takes the write lock at once, where waiting for it is
// possible, after letting a writer of this process that waits have its turn first (a writer that
// commits and begins again would take the lock back before the one waiting looks); a write after reads of the same transaction could not wait (the reads would be stale by
// then). A write that meets the lock while this object's own result still holds a read lets the
// result read its remaining rows first, so that the write can wait.
//
// Kind 0 is SQLite, which has no database password: the use-password flag of Open is accepted and
// ignored (the password stays a setting, see DatabasePassword()). A missing file is created with
// CreateSchema; an empty, cut or foreign file is refused and left as it is. Every failure is
// recorded with its file and cause (DbFault.h), which the error texts name. The file is kept in write-ahead mode: committed changes may sit in
// "Property2.mdb-wal" while connections are open, so copy the database with SQLite's backup means
// (or with every connection closed), never the main file alone. For kind 2 the stop flag is looked
// at before each statement and while it runs; the server's lock time-out is the same bound.
class HARBIX_API CDataBase {
public:
    explicit CDataBase(std::atomic<int>* stopFlag = nullptr);
    CDataBase(const CDataBase& other);
    CDataBase& operator=(const CDataBase& other);
    ~CDataBase();

    int Open(const QString& fileName, int usePassword, int kind);
    void Close();
    // 1 when the open database can only be read (a read-only file): every change is refused.
    int IsReadOnly() const;
    // An expression for a statement: the database's current local date and time in the stored
    // text form (a server's clock, not this computer's).
    QString NowExpression() const;

    // Runs a statement that returns rows and stands on its first row; the previous result is
    // released first. Cursor type 0 is forward-only (GetCount gives -1); any other type may move
    // back and counts its rows. Lock type 1 is read only; other lock types allow UpdateField/Update.
    // Pass values as Query(sql, {a, b}); the form with cursor and lock type has no defaults, so
    // that Query(sql, {id}) always binds id and never reads it as a cursor type.
    // Dates and times are bound in the database text form (DbDate.h).
    int Query(const QString& sql);
    int Query(const QString& sql, int cursorType, int lockType);
    int Query(const QString& sql, const QVariantList& params, int cursorType = 0, int lockType = 1);
    // Runs a statement without rows (insert, update, delete, schema); 0 or an error code.
    int Excute(const QString& sql);
    int Excute(const QString& sql, const QVariantList& params);
    // The same for a statement run many times with new values (bulk writes): it is prepared at its
    // first run and kept, by its text, until the connection closes, so that a run costs only its
    // values. Dates and times must come as text here.
    int ExcuteRepeated(const QString& sql, std::span<const QVariant> params);

    // Moves page × pageSize rows on from the current row.
    int GotoPage(int page, int pageSize);
    // current != 0: 1 when there is a current row; current == 0: 1 when the result has any row.
    int HasData(int current = 1);
    // 1 when the field of the current row is NULL or cannot be read.
    int IsNullField(const QString& name);
    int IsNullField(int column);
    // The field of the current row: NULL gives an empty string, an unknown column or a missing row
    // an invalid QVariant. "Table.Column" picks the column of that table in a join.
    QVariant GetField(const QString& name);
    QVariant GetField(int column);
    int MoveNext();
    // 0 on an empty result; otherwise back to the first row (a forward-only result runs again) and 1.
    int MoveFirst();
    long GetCount();
    int GetColumnCounts();
    // Changes a field of the current row of an updatable result (lock type other than 1): GetField
    // shows the new value at once; Update stores the changed fields of the row, an UPDATE through the
    // primary key of its table (the key columns must be in the result). A move (MoveNext, MoveFirst,
    // GotoPage) stores what Update has not stored yet and does not move when that fails; a new Query
    // or Close drops it.
    int UpdateField(const QString& name, const QVariant& value);
    int Update();

    // Begins a transaction that writes: it waits for (and then holds) the write lock.
    int TransBegin();
    // Begins a transaction that only reads: every read of it sees the state committed when its first
    // read ran; it takes no write lock.
    int ReadTransBegin();
    // 0, or -3006/-3001 when the commit failed; the transaction then stays open until rolled back
    // or until the connection closes (which rolls it back).
    int TransCommit();
    int TransRollback();

    // Settings of kind 2, shared by every object: c_bAuSQL non-zero logs in with c_strUser and
    // c_strPassword, 0 uses the server's trust of the local system user. c_strServer is a host name,
    // "host,port", or "(local)" for the local server's socket.
    static int c_bAuSQL;
    static QString c_strServer;
    static QString c_strUser;
    static QString c_strPassword;
    static void SetMSSQLAuth(int sqlAuthentication, const QString& server, const QString& user,
                             const QString& password);

    // The password of the system database file, a setting ("Database/Password") with the default
    // that the existing files carry. SQLite files have none, so kind 0 does not use it.
    static QString DatabasePassword();

protected:
    int InitConnection();
    int GetProviderErr();

private:
    struct Shared;

    int OpenSystemFile(const QString& fileName);
    int OpenWorkbook(const QString& path);
    int OpenServer();
    int QueryWorkbook(const QString& sql, int cursorType);
    // Runs a statement without keeping rows. honourStop: a set stop flag ends it with -53;
    // lockAware: a lock conflict gives -3006 instead of -3001.
    int RunStatement(const QString& sql, const QVariantList& params, bool honourStop, bool lockAware);
    int BeginTransaction(const QString& sqliteStatement, const QString& serverStatement);
    // A lock met while this object's result holds a read (a write cannot wait beside it, a commit
    // cannot end it): the result reads its remaining rows and lets the read go, so that the
    // statement can be run again. False when there is no such read.
    bool ReleaseResultRead(const QSqlError& error);
    // Stores the changes of the current row that Update has not stored, before a move.
    int StoreRowChanges();
    int Failure(const QSqlError& error, bool lockAware);
    // Records the fault behind code (DbFault.h) and returns code.
    int RecordFailure(int code, const QSqlError& error);
    bool StopRequested() const;

    std::shared_ptr<Shared> m_shared;
    std::atomic<int>* m_stop = nullptr;
};
