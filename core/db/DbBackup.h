#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>

// Copies between SQLite database files with SQLite's online backup, never with a file copy: a
// live database keeps committed changes in its write-ahead log ("-wal") beside the main file, and
// other connections may write while the copy runs. Paths are full file paths.
//
// Results: 0; DbError::OpenFailed when a file cannot be opened or the source is no database;
// DbError::LockConflict when another connection holds the write lock of the target for longer
// than the database's wait for a lock (DbLock::WaitMs);
// DbError::Failed when the copy fails otherwise, or when source and target are the same file.

// Writes one consistent state of `source` (every change committed before the copy began, none
// that was half done) into the new file `target`. A file already at `target` is replaced.
HARBIX_API int CopyDatabaseFile(const QString& source, const QString& target);

// Replaces the whole content of the database `target`, which other connections may have open,
// by the content of `source`, in one transaction of the target: on failure the target keeps its
// old content, and readers see either the old or the new content, never a mixture.
HARBIX_API int RestoreDatabaseFile(const QString& source, const QString& target);

// As RestoreDatabaseFile, for a target that is damaged (cut short, its header overwritten, empty):
// the target is first reset to an empty database through SQLite, under its locks and with its
// write-ahead log kept in order, then the source's content is written into it.
HARBIX_API int RestoreOverDamagedFile(const QString& source, const QString& target);

// What a damaged database still gives: each query (one integer) runs on its own, read-only, and
// the largest answer of those that work is returned; 0 when none does.
HARBIX_API qint64 LargestReadableValue(const QString& path, const QStringList& queries);

// Removes a database file together with its journal, write-ahead log and shared-memory files.
// True when none of them is left.
HARBIX_API bool RemoveDatabaseFile(const QString& path);
