/*
 * Loads and saves one row of settings, with a process-wide copy behind it. A read that succeeds
 * refreshes the copy; a read that fails or finds no row is answered from it. A save writes the row
 * first and then replaces the copy, so a failed write does not reach later readers. The password
 * is protected on its way to the row and opened again on the way back.
 */
#include "attendance/engine/CareSettings.h"

#include "access/service/DataService.h"
#include "attendance/engine/AtDatabase.h"
#include "core/crypto/DataProtection.h"

#include <mutex>

namespace {

// The process-wide copy, read and written whole under its lock.
class CareSettingsCopy {
public:
    static CareSettingsCopy& Instance()
    {
        static CareSettingsCopy copy;
        return copy;
    }
    // Returns a copy made under the lock, so callers never hold a reference into the shared state.
    CCareSettings Get() const
    {
        std::lock_guard lock(m_lock);
        return m_settings;
    }
    void Set(const CCareSettings& settings)
    {
        std::lock_guard lock(m_lock);
        m_settings = settings;
    }

private:
    mutable std::mutex m_lock;
    CCareSettings m_settings;
};

// The columns hold no NULL: an unset text is stored empty.
QString Text(const QString& text)
{
    // The test is isNull and not isEmpty: only a null QString needs replacing, since an empty one
    // is already non-null text.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

void ResetCareSettingsCopy()
{
    CareSettingsCopy::Instance().Set(CCareSettings());
}

int CareSettingsGet(CCareSettings& settings)
{
    CDataBase db;
    int rc = OpenServiceDatabase(db);
    if (rc < 0) {
        settings = CareSettingsCopy::Instance().Get();
        return rc;
    }
    rc = db.Query(QStringLiteral("SELECT Server, Port, Account, Password, EnableCare, ArriveTime, CareMail1, CareMail2, "
                                 "CareMail3 FROM SMTPServer WHERE SmtpID = 1"),
                  QVariantList{});
    if (rc < 0) {
        settings = CareSettingsCopy::Instance().Get();
        return rc;
    }
    if (!db.HasData()) {
        settings = CareSettingsCopy::Instance().Get();
        return 0;
    }
    // Filled apart and assigned once complete, so settings and the copy are replaced whole.
    CCareSettings read;
    read.Server = FieldText(db, "Server");
    read.Port = FieldU16(db, "Port");
    read.Account = FieldText(db, "Account");
    // A stored value that cannot be opened (damaged, or sealed under another installation's key)
    // reads as no password: the operator enters it again.
    if (!UnprotectSecret(FieldText(db, "Password"), &read.Password))
        read.Password.clear();
    read.EnableCare = FieldU8(db, "EnableCare");
    read.ArriveTime = FieldU16(db, "ArriveTime");
    read.CareMail1 = FieldText(db, "CareMail1");
    read.CareMail2 = FieldText(db, "CareMail2");
    read.CareMail3 = FieldText(db, "CareMail3");
    settings = read;
    CareSettingsCopy::Instance().Set(read);
    return 0;
}

int CareSettingsSave(CCareSettings& settings)
{
    // Protected before the database is opened. An empty password skips ProtectSecret and is stored
    // as empty text; an empty result for a non-empty password counts as a failure.
    const QString stored = settings.Password.isEmpty() ? QString() : ProtectSecret(settings.Password);
    if (!settings.Password.isEmpty() && stored.isEmpty())
        return DbError::Failed;
    CDataBase db;
    int rc = OpenServiceDatabase(db);
    if (rc < 0)
        return rc;
    rc = db.Excute(QStringLiteral("UPDATE SMTPServer SET Server = ?, Port = ?, Account = ?, Password = ?, EnableCare = ?, "
                                  "ArriveTime = ?, CareMail1 = ?, CareMail2 = ?, CareMail3 = ? WHERE SmtpID = 1"),
                   {Text(settings.Server), uint(settings.Port), Text(settings.Account), Text(stored),
                    uint(settings.EnableCare), uint(settings.ArriveTime), Text(settings.CareMail1),
                    Text(settings.CareMail2), Text(settings.CareMail3)});
    if (rc < 0)
        return rc;
    // Reached only when the update returned no error; otherwise the copy keeps its earlier values.
    CareSettingsCopy::Instance().Set(settings);
    return 0;
}
