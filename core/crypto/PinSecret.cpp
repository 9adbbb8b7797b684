/*
 * Turns a PIN into two column values, a sealed text that can be opened again and a hash that can
 * be searched, and brings stored hashes back in line with the key in use. Storing, lookup and
 * refresh all hash through one helper under one derived key, so their results compare equal for
 * the same PIN. The refresh opens each sealed text first and hashes what comes out.
 */
#include "core/crypto/PinSecret.h"

#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QPair>

namespace {

// Changing this text changes the derived key, so stored hashes stop matching until RefreshPinKeys
// has run.
const QByteArray kLookupPurpose = QByteArrayLiteral("Korvel PIN lookup key 1");

QString KeyedHash(const QString& pin, const QByteArray& key)
{
    // An empty key must not reach the HMAC, which would still give a plausible hash; callers take
    // the empty result as failure.
    if (pin.isEmpty() || key.isEmpty())
        return {};
    return QString::fromLatin1(QMessageAuthenticationCode::hash(pin.toUtf8(), key, QCryptographicHash::Sha256).toHex());
}

} // namespace

QString PinLookupKey(const QString& pin)
{
    return pin.isEmpty() ? QString() : KeyedHash(pin, DerivedInstallationKey(kLookupPurpose));
}

StoredPin StorePin(const QString& pin)
{
    // Empty but not null: the columns hold '' for no PIN.
    if (pin.isEmpty())
        return {QStringLiteral(""), QStringLiteral("")};
    return {ProtectSecret(pin), PinLookupKey(pin)};
}

QString ReadPin(const QString& stored)
{
    QString clear;
    return stored.isEmpty() || !UnprotectSecret(stored, &clear) ? QString() : clear;
}

int RefreshPinKeys(CDataBase& db, PinKeyRefresh* result)
{
    PinKeyRefresh counts;
    int rc = db.Query(QStringLiteral("SELECT EmployeeID, Password, PinKey FROM Employee "
                                     "WHERE COALESCE(Password, '') <> '' OR COALESCE(PinKey, '') <> ''"));
    if (rc < 0)
        return rc;
    QList<QPair<int, QString>> changes;
    // Derived at the first readable PIN and reused, so a table without one needs no key.
    QByteArray key;
    for (; rc >= 0 && db.HasData(); rc = db.MoveNext()) {
        const QString stored = db.GetField(1).toString();
        const QString pin = ReadPin(stored);
        if (!stored.isEmpty() && pin.isEmpty()) {
            ++counts.unreadable;  // sealed under another key: its hash is left as it came
            continue;
        }
        if (!pin.isEmpty() && key.isEmpty())
            key = DerivedInstallationKey(kLookupPurpose);
        const QString wanted = pin.isEmpty() ? QStringLiteral("") : KeyedHash(pin, key);
        if (!pin.isEmpty() && wanted.isEmpty())
            return DbError::Failed;  // no installation key: nothing can be matched
        // GetField gives a NULL PinKey as empty text, so a row without a PIN is not rewritten for
        // it.
        if (wanted != db.GetField(2).toString())
            changes.append({db.GetField(0).toInt(), wanted});
    }
    if (rc < 0)
        return rc;
    // Written only after the read loop, so a missing key returns before any row has changed.
    for (const auto& [employeeId, pinKey] : changes) {
        if (rc = db.Excute(QStringLiteral("UPDATE Employee SET PinKey = ? WHERE EmployeeID = ?"), {pinKey, employeeId});
            rc < 0)
            return rc;
    }
    counts.updated = int(changes.size());
    if (result)
        *result = counts;
    return 0;
}
