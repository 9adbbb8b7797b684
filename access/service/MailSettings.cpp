/*
 * Loads and saves the single row of mail settings and keeps a copy in memory, so that a caller
 * still gets settings when the database cannot be read. A load that finds the row and a committed
 * save replace the copy; a failed one leaves it as it was. The password is sealed on its way into
 * the table and opened on its way out, so the copy holds it unsealed.
 */
#include "access/service/MailSettings.h"

#include "access/service/DataService.h"
#include "access/service/Transaction.h"
#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"

#include <mutex>

namespace {

// Guards g_copy, which is copied whole in and out under the lock; no reference to it leaves this
// file.
std::mutex g_copyLock;
CMailSettings g_copy;

void SetCopy(const CMailSettings& settings)
{
    std::lock_guard lock(g_copyLock);
    g_copy = settings;
}

// The columns hold no NULL: an unset text is stored empty.
QString Text(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

} // namespace

CMailSettings MailSettingsCopy()
{
    std::lock_guard lock(g_copyLock);
    return g_copy;
}

void ResetMailSettingsCopy()
{
    SetCopy(CMailSettings());
}

int MailSettingsGet(CMailSettings& settings)
{
    CDataBase db;
    int r = OpenServiceDatabase(db);
    if (r < 0) {
        settings = MailSettingsCopy();
        return r;
    }
    if ((r = db.Query(QStringLiteral("SELECT EnableEvent, EnableAlarm, Server, Port, Account, Password, NotifyMail1, "
                                     "NotifyMail2, NotifyMail3 FROM SMTPServer WHERE SmtpID = 1"),
                      QVariantList{}))
        < 0) {
        settings = MailSettingsCopy();
        return r;
    }
    if (!db.HasData()) {
        settings = MailSettingsCopy();
        return 0;
    }
    // Filled apart from `settings`, so that the caller's record and the copy change together once
    // every column is read.
    CMailSettings read;
    read.EnableEvent = quint8(db.GetField(0).toUInt());
    read.EnableAlarm = quint8(db.GetField(1).toUInt());
    read.Server = db.GetField(2).toString();
    read.Port = quint16(db.GetField(3).toUInt());
    read.Account = db.GetField(4).toString();
    // A clear value of an older database is read as it is; one that cannot be opened (damaged,
    // or sealed under another installation's key) reads as no password.
    if (!UnprotectSecret(db.GetField(5).toString(), &read.Password))
        read.Password.clear();
    read.NotifyMail1 = db.GetField(6).toString();
    read.NotifyMail2 = db.GetField(7).toString();
    read.NotifyMail3 = db.GetField(8).toString();
    settings = read;
    SetCopy(read);
    return 0;
}

int CMailSettings::MailSettingsSave()
{
    // An empty password is stored as empty text without sealing. An empty result for a password
    // that is not empty can therefore only mean that sealing failed, and the save ends before the
    // database is opened.
    const QString sealed = Password.isEmpty() ? QStringLiteral("") : ProtectSecret(Password);
    if (!Password.isEmpty() && sealed.isEmpty())
        return DbError::Failed;
    CDataBase db;
    int r = OpenServiceDatabase(db);
    if (r < 0)
        return r;
    Transaction transaction(db);
    if ((r = transaction.Begun()) < 0)
        return r;
    if ((r = db.Query(QStringLiteral("SELECT SmtpID FROM SMTPServer WHERE SmtpID = 1"), QVariantList{})) < 0)
        return r;
    // Inserts just the key; the UPDATE below then fills the columns for a new and an existing row
    // alike.
    if (!db.HasData() && (r = db.Excute(QStringLiteral("INSERT INTO SMTPServer (SmtpID) VALUES (1)"))) < 0)
        return r;
    if ((r = db.Excute(QStringLiteral("UPDATE SMTPServer SET EnableEvent = ?, EnableAlarm = ?, Server = ?, Port = ?, "
                                      "Account = ?, Password = ?, NotifyMail1 = ?, NotifyMail2 = ?, NotifyMail3 = ? "
                                      "WHERE SmtpID = 1"),
                       {uint(EnableEvent), uint(EnableAlarm), Text(Server), uint(Port), Text(Account), sealed,
                        Text(NotifyMail1), Text(NotifyMail2), Text(NotifyMail3)}))
        < 0)
        return r;
    if ((r = transaction.Commit()) < 0)
        return r;
    // Comes after the commit, so that the copy never shows settings the table did not take.
    SetCopy(*this);
    return 0;
}
