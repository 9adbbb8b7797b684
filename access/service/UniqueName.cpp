/*
 * Searches for another row with the same name and keeps a taken name apart from a database error
 * in the result.
 */
#include "access/service/UniqueName.h"

#include "access/service/ServiceTypes.h"
#include "core/db/DataBase.h"

int CheckNameFree(CDataBase& db, const char* table, const char* idColumn, const char* nameColumn, const QString& name,
                  int ownId, quint32& errorFlags)
{
    const int r = db.Query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %1 <> ?")
                               .arg(QLatin1String(idColumn), QLatin1String(table), QLatin1String(nameColumn)),
                           {name, ownId});
    if (r < 0)
        return r;
    if (!db.HasData())
        return 0;
    // Added with OR, so flags set by earlier checks stay.
    errorFlags |= InvalidField::DuplicateName;
    return ServiceError::InvalidFields;
}
