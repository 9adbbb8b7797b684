#pragma once

#include "core/HarbixApi.h"

#include <QSqlDatabase>
#include <QStringList>

// The system database's tables, keys, defaults and seed rows, kept in one place.
//
// Conventions every statement of the system relies on:
//  - dates and times are text 'YYYY-MM-DD HH:MM:SS', zero-padded;
//  - 32-bit columns hold the signed form of the value (a word with bit 31 set is negative);
//  - name columns compare without regard to case through the UNOCASE collation, which
//    InstallSqliteExtensions puts on the connection before any statement runs;
//  - the operator table is "User" (SQLite also accepts [User]).

// Creates every table on an empty database inside one transaction and fills the seed rows.
// Turns on reference checks for the connection first (EnableReferenceRules).
// 0; -3001 when a statement fails (rolled back: nothing is left half-created);
// -3005 when the transaction cannot begin.
HARBIX_API int CreateSchema(QSqlDatabase& db);

// Makes the tables that came to the schema after its version and that an older file lacks (SQLite
// only). The number made, or -3001 when the file cannot be read.
HARBIX_API int AddMissingTables(QSqlDatabase& db);

// Makes the indexes of the schema that a file made before them lacks (SQLite only; other engines
// are left alone), and drops the older indexes that a made one replaces. An index whose table or
// columns the file does not have is left out. The number made, or -3001 when the file cannot be
// read.
HARBIX_API int AddMissingIndexes(QSqlDatabase& db);

// Gives an older file the change stamps of the tables whose ModifyFlag the downloads clear: the
// sequence table, the ModifyStamp columns (0 in the rows there are) and the triggers that stamp
// every insert and update, all in one transaction (SQLite only). The number of statements run,
// 0 when nothing lacks, or -3001/-3005 (nothing changed).
HARBIX_API int AddMissingStamps(QSqlDatabase& db);

// The names of the tables that CreateSchema makes, in creation order.
HARBIX_API QStringList SchemaTableNames();

// Turns on foreign-key enforcement for one SQLite connection (other engines enforce them always).
// Every connection to the system database needs it: the cascading deletes of the schema (a controller's doors and readers, a group's
// rights, an employee's dependent rows) run only where it is on. 0, or -3001.
HARBIX_API int EnableReferenceRules(QSqlDatabase& db);
