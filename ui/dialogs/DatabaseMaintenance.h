#pragma once

#include "core/HarbixApi.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The commands of the database maintenance dialogs, without windows. Each command opens its own
// connection to the system database, works in one transaction where it changes rows, and writes
// its operator-log entry after success.

// A kind of record that Clear records deletes: its table, the column compared with the range,
// and the label text (1, 15, labelId) that names it in the dialog and in the log.
struct HARBIX_API RecordKind {
    QString table;
    QString timeColumn;
    unsigned labelId = 0;
};

// What the access and the attendance variants of the dialog differ in.
struct HARBIX_API MaintenanceVariant {
    QStringList clearStatements;    // run in order by Clear, in one transaction
    QList<RecordKind> recordKinds;  // selection bit i is recordKinds[i]
};
HARBIX_API const MaintenanceVariant& AccessMaintenance();
HARBIX_API const MaintenanceVariant& AttendanceMaintenance();

// The dated backup folder under the chosen one: "<chosen>/YYYY-MM-DD/".
HARBIX_API QString BackupFolderPath(const QString& chosen, const QDate& today);

// Replaces `target` by a copy of the database `source`, keeping the old file until the complete
// copy has taken its name: the copy is written to target + "1" with SQLite's backup, the old
// target is renamed to target + "2", the copy to target, then the "2" file is deleted. Renames
// never overwrite: a left-over "2" file makes it fail with the target unchanged. The "1" copy
// is written through a temporary file and is on the disk before it is renamed. 1 or 0; on 0,
// *why (when given) says what failed, in the operator's language or the system's words.
HARBIX_API int ReplaceFileByCopy(const QString& target, const QString& source, QString* why = nullptr);

// Copies the live system database into the folder (which must exist) as "Property2.mdb" and logs
// it. 1 or 0, with *why as ReplaceFileByCopy gives it.
HARBIX_API int BackupDatabaseTo(const QString& folder, QString* why = nullptr);

// Replaces the content of the live system database by the database file `source` and logs it.
// The content is first copied beside the live file and marked there (every controller for a full
// download and every face terminal, whichever workspace imports); then the marked copy
// replaces the live content in one transaction (SQLite's backup into the live file: other
// connections never see a half-copied file). 0 or an error code; on failure the old content stays.
// A damaged live file (cut short, not a database, emptied) is replaced all the same: it is emptied
// through SQLite and then takes the content, and the marks are stamped above any stamp it can
// have handed out.
HARBIX_API int ImportDatabase(const QString& source);

// After an import: the notice naming the key file that the imported database's sealed passwords
// and PINs need, when this installation's key cannot open them; empty when it can.
HARBIX_API QString ImportedSecretsNotice();

// Runs the variant's clear statements in one transaction, keeping the built-in rows; no row of
// another table is left naming a removed record. 0 or the
// error code of the first failure (everything rolled back).
HARBIX_API int ClearDatabase(const MaintenanceVariant& variant);

// The range of Clear records: everything, or start to end with the seconds taken as 00 and 59.
struct HARBIX_API RecordRange {
    bool all = true;
    QDateTime start;
    QDateTime end;
};
HARBIX_API QString RangeStartText(const QDateTime& start);  // "YYYY-MM-DD HH:MM:00"
HARBIX_API QString RangeEndText(const QDateTime& end);      // "YYYY-MM-DD HH:MM:59"

// Deletes the records of the selected kinds (bit i = recordKinds[i]) in one transaction.
// 0 or the error code of the first failure (everything rolled back).
HARBIX_API int ClearRecords(const MaintenanceVariant& variant, unsigned kinds, const RecordRange& range);
// The operator-log text of a successful Clear records.
HARBIX_API QString ClearRecordsLogText(const MaintenanceVariant& variant, unsigned kinds, const RecordRange& range);

// What a plug-in's database maintenance hook hands back to the shell: 1 when the database file
// was replaced (the shell restarts), else 2 when records were deleted (it reloads), else 0.
HARBIX_API int ManageDatabaseResult(bool databaseReplaced, bool recordsCleared);
