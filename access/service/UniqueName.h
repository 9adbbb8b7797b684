#pragma once

// The name check of the named records (departments, access groups, anti-passback groups).

#include <QString>
#include <QtGlobal>

class CDataBase;

// A row of `table` other than `ownId` whose `nameColumn` equals `name` (as the column's collation
// compares): sets InvalidField::DuplicateName in `errorFlags` and gives -3502. 0 when the name is
// free, or the database error. The names are identifiers chosen by the code.
int CheckNameFree(CDataBase& db, const char* table, const char* idColumn, const char* nameColumn, const QString& name,
                  int ownId, quint32& errorFlags);
