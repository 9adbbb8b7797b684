#include "core/db/DbSchema.h"

// Filled by the schema work; until then the database is created empty.
int CreateSchema(QSqlDatabase&)
{
    return 0;
}

QStringList SchemaTableNames()
{
    return {};
}
