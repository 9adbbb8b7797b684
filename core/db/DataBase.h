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
// lock between them. A lock conflict then gives -3006; without a
// flag the same conflict gives -3001. Lock conflicts surface at once; only a read that holds
// nothing waits out a connection that is closing or recovering the log (at most a few seconds).
//
// Kind 0 is SQLite, which has no database password: the use-password flag of Open is accepted and
// ignored (the password stays a setting, see DatabasePassword()). A missing file is created with
// CreateSchema; an empty, cut or foreign file is refused and left as it is. Every failure is
// recorded with its file and cause (DbFault.h), which the error texts name. The file is kept in write-ahead mode: committed changes may sit in
// "Property2.mdb-wal" while connections are open, so copy the database with SQLite's backup means
// (or with every connection closed), never the main file alone. For kind 2 the stop flag is looked
// at before each statement; the server's own lock time-out keeps statements from waiting.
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
    // Change a field of the current row and store it: an UPDATE of that row through the primary key
    // of its table (the key columns must be in the result). The result keeps showing the old values.
    int UpdateField(const QString& name, const QVariant& value);
    int Update();

    int TransBegin();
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
    int Failure(const QSqlError& error, bool lockAware);
    // Records the fault behind code (DbFault.h) and returns code.
    int RecordFailure(int code, const QSqlError& error);
    bool StopRequested() const;

    std::shared_ptr<Shared> m_shared;
    std::atomic<int>* m_stop = nullptr;
};
