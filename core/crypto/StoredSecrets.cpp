/*
 * Counts the sealed values that fail to open under the current key and words the message about
 * them. The count walks a fixed table of columns, lets the database pick out values by their
 * prefix and tries to open each one. Its result can go straight to the notice, which treats a
 * negative database error like zero.
 */
#include "core/crypto/StoredSecrets.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct SealedColumn {
    const char* table;
    const char* column;
};

// Every column that holds a sealed value.
constexpr SealedColumn kSealedColumns[] = {
    {"Employee", "Password"},
    {"BioDevice", "BioPassWord"},
    {"SMTPServer", "Password"},
};

// Must stay equal to the prefix ProtectSecret writes; it holds no % or _, so LIKE takes it
// literally.
constexpr char kSealedPrefix[] = "$enc1$";

} // namespace

int CountUnreadableSecrets(CDataBase& db)
{
    int unreadable = 0;
    for (const SealedColumn& sealed : kSealedColumns) {
        // Names chosen here, never from outside.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE ?")
                                .arg(QLatin1String(sealed.column), QLatin1String(sealed.table));
        // Clear-text values lack the prefix and are not fetched. Query drops any result the caller
        // still had open on this connection.
        int rc = db.Query(sql, {QLatin1String(kSealedPrefix) + QLatin1Char('%')});
        for (; rc >= 0 && db.HasData(); rc = db.MoveNext()) {
            if (!UnprotectSecret(db.GetField(0).toString(), nullptr))
                ++unreadable;
        }
        // An error gives up the partial count, so a result of 0 or more covers every listed
        // column.
        if (rc < 0)
            return rc;
    }
    return unreadable;
}

QString UnreadableSecretsNotice(int unreadable)
{
    if (unreadable <= 0)
        return {};
    const QString keyFile = DataProtectionKeyFile();
    return Fmt(LangText(0, 4, 20,
                        QStringLiteral("%d stored passwords or PINs of the database cannot be read with the key of "
                                       "this installation: they were sealed with the key of the installation the "
                                       "database comes from. Copy that installation's key file (%s, from its "
                                       "program folder) to %s, then start the program again.")),
               unreadable, QFileInfo(keyFile).fileName(), QDir::toNativeSeparators(keyFile));
}
