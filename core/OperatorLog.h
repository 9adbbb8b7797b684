#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>

inline constexpr int kLogTextMaxLength = 255;

// Writes one row of table Log for the logged-in operator (g_user): his id, the current date and
// time and the text cut to 255 characters, on a connection of its own. Nothing is written while
// nobody is logged in (id 0). A failure is reported on standard error with the entry and its
// cause; callers go on. Safe on worker threads.
// The integer is not used.
HARBIX_API void InsertLog(const QString& text, int reserved = 0);

// The same rows for many entries, in order, on one connection in one transaction (a walk over
// many records logs each of them without a connection each). Nothing is written while nobody is
// logged in; a failure is reported as above, and callers go on.
HARBIX_API void InsertLogs(const QStringList& texts);

class CDataBase;
// The same row on the caller's open connection (inside its transaction, when it has one), for
// work that holds the database's write lock while it logs; 0, the database error, or 0 with
// nothing written while nobody is logged in.
HARBIX_API int InsertLog(CDataBase& db, const QString& text);
