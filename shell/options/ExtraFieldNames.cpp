/*
 * Reads and updates the extra-field captions in the system database, opening it anew for each call
 * and passing negative database codes back to the caller.
 */
#include "shell/options/ExtraFieldNames.h"

#include "core/db/DataBase.h"

namespace {
const QString kFieldNamesDatabase = QStringLiteral("Property2.mdb");
}

int ReadExtraFieldNames(std::array<QString, 4>& names)
{
    CDataBase db;
    int rc = db.Open(kFieldNamesDatabase, 1, DbKind::SystemFile);
    if (rc < 0)
        return rc;
    rc = db.Query(QStringLiteral("SELECT ExtID, ExtInfoName FROM EmpExtInfo"), 0, 1);
    if (rc < 0)
        return rc;
    // A failing MoveNext ends the loop and its code is returned; names read up to then have
    // already replaced the defaults.
    for (; rc >= 0 && db.HasData(); rc = db.MoveNext()) {
        const int id = db.GetField(QStringLiteral("ExtID")).toInt();
        if (id < 0 || id > 3 || db.IsNullField(QStringLiteral("ExtInfoName")))
            continue;
        const QString name = db.GetField(QStringLiteral("ExtInfoName")).toString().trimmed();
        if (!name.isEmpty())
            names[std::size_t(id)] = name;
    }
    return rc < 0 ? rc : 0;
}

int WriteExtraFieldNames(const std::array<QString, 4>& names, uint32_t changedMask)
{
    CDataBase db;
    int rc = db.Open(kFieldNamesDatabase, 1, DbKind::SystemFile);
    if (rc < 0)
        return rc;
    for (int n = 0; n < 4; ++n) {
        // A mask of 5 (bits 0 and 2) updates ExtID 0 and 2 and skips the others.
        if ((changedMask & (1u << n)) == 0)
            continue;
        rc = db.Excute(QStringLiteral("UPDATE EmpExtInfo SET ExtInfoName = ? WHERE ExtID = ?"),
                       {names[std::size_t(n)], n});
        if (rc < 0)
            return rc;
    }
    return 0;
}
