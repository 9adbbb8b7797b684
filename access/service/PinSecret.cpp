/*
 * Turns a PIN into two stored texts: a protected one that can be read back, and an HMAC-SHA256
 * digest that is equal for equal PINs, so a PIN can be looked up without reading the others. The
 * digest's key is made on first need, stored protected in the profile and then cached for the life
 * of the process.
 */
#include "access/service/PinSecret.h"

#include "core/PropertiesManager.h"
#include "core/crypto/DataProtection.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <mutex>

namespace {

// The hash key of this installation: random, kept protected in the profile ("System", "PinKey").
QByteArray HashKey()
{
    static std::mutex lock;
    // Held over loading and creating, so two threads cannot each make a key and overwrite the
    // other's.
    const std::lock_guard guard(lock);
    static QByteArray cached;
    if (!cached.isEmpty())
        return cached;
    QString stored, clear;
    if (g_property.FindContainer(QStringLiteral("System"), 1) && g_property.GetProperty(QStringLiteral("PinKey"), stored)
        && UnprotectSecret(stored, &clear) && !clear.isEmpty()) {
        cached = QByteArray::fromBase64(clear.toLatin1());
        return cached;
    }
    QByteArray fresh(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(fresh.data()), fresh.size() / 4);
    const QString sealed = ProtectSecret(QString::fromLatin1(fresh.toBase64()));
    // With no protected form, nothing is stored or cached: PinLookupKey returns a null string and
    // the next call tries again.
    if (sealed.isEmpty())
        return {};
    g_property.FindContainer(QStringLiteral("System"), 1);
    g_property.SetProperty(QStringLiteral("PinKey"), sealed);
    g_property.Flush();
    cached = fresh;
    return cached;
}

} // namespace

QString PinLookupKey(const QString& pin)
{
    const QByteArray key = HashKey();
    if (pin.isEmpty() || key.isEmpty())
        return {};
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(pin.toUtf8(), key, QCryptographicHash::Sha256).toHex());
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
