#include "core/OperatorLog.h"

#include "core/ErrorMessage.h"
#include "core/StandardError.h"
#include "core/TextConvert.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QDateTime>

namespace {

// The first 255 characters, never half of a surrogate pair.
QString LogText(const QString& text)
{
    return LeftWhole(text, kLogTextMaxLength);
}

} // namespace

void InsertLog(const QString& text, int)
{
    if (g_user.m_nUserID == 0)
        return;
    CDataBase db;
    int rc = db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType());
    if (rc >= 0)
        rc = InsertLog(db, text);
    // The caller goes on, but the entry is not lost without a word.
    if (rc < 0)
        ReportOnStandardError(QStringLiteral("the operator log entry \"%1\" was not stored: %2")
                                  .arg(LogText(text), HarbixGetErrorMessage(rc)));
}

int InsertLog(CDataBase& db, const QString& text)
{
    const int userId = g_user.m_nUserID;
    if (userId == 0)
        return 0;
    return db.Excute(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (?, ?, ?)"),
                     {userId, DbDateText(QDateTime::currentDateTime()), LogText(text)});
}
