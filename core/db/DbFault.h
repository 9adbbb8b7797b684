#pragma once

#include "core/HarbixApi.h"

#include <QString>

// Why a database operation failed, beyond its code: the file concerned and the cause as far as
// the database engine and the file system tell it. The database layer records every failure;
// the error texts (HarbixGetErrorMessage) add the cause after the text of the code.

enum class DbCause {
    None,            // nothing known beyond the code
    ReadOnlyFile,    // the file may be read but not changed
    ReadOnlyFolder,  // the folder (or file system) allows no new files beside the database
    DiskFull,
    NotADatabase,
    Damaged,
    EmptyFile,
    Unreadable,      // the file cannot be opened; detail holds the system's words
    Other,           // detail holds the engine's words
    InUse,           // another connection (another program) holds the file
};

struct DbFault {
    int code = 0;  // the layer's result code (DbError)
    DbCause cause = DbCause::None;
    QString file;  // the database file, or the server
    QString detail;
};

// The cause of an SQLite failure from its extended result code and the system error number of
// the connection (sqlite3_system_errno).
HARBIX_API DbCause SqliteFaultCause(int extendedCode, int systemError);

// What looking at a database file tells before it is opened: an empty file, one that is not a
// database, or one shorter than its header says (cut). None for a file that looks whole or does
// not exist; Unreadable (detail set) when it cannot be read.
HARBIX_API DbCause DatabaseFileCause(const QString& path, QString* detail = nullptr);

// Keeps the fault as the latest of this thread and of the process.
HARBIX_API void RecordDbFault(const DbFault& fault);
// The latest fault with this code: the calling thread's own, else the latest of any thread (the
// code is often turned into text on another thread than the one that failed). A fault with
// code 0 when none is known.
HARBIX_API DbFault LastDbFault(int code);

// The line that names the file and the cause in the current language; empty when the fault
// tells nothing beyond its code.
HARBIX_API QString DbFaultText(const DbFault& fault);
