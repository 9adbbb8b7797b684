#pragma once

#include "core/HarbixApi.h"

#include <QSqlDatabase>
#include <QStringList>

// The system database's tables, keys, defaults and seed rows, kept in one place.
// Creates every table on an empty database inside one transaction: 0, or -3001 when a statement
// fails (nothing is left half-created).
HARBIX_API int CreateSchema(QSqlDatabase& db);

// The names of the tables that CreateSchema makes, in creation order.
HARBIX_API QStringList SchemaTableNames();
