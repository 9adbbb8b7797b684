#include "core/OperatorLog.h"

#include "core/ErrorMessage.h"
#include "core/StandardError.h"
#include "core/TextConvert.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"

namespace {

// The first 255 characters, never half of a surrogate pair.
QString LogText(const QString& text)
{
    return LeftWhole(text, kLogTextMaxLength);
}

// The caller goes on, but an entry is not lost without a word.
void ReportNotStored(const QString& text, int code)
{
    ReportOnStandardError(QStringLiteral("the operator log entry \"%1\" was not stored: %2")
                              .arg(LogText(text), HarbixGetErrorMessage(code)));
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
    if (rc < 0)
        ReportNotStored(text, rc);
}

void InsertLogs(const QStringList& texts)
{
    if (g_user.m_nUserID == 0 || texts.isEmpty())
        return;
    CDataBase db;
    const int opened = db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType());
    int rc = opened;
    if (rc >= 0)
        rc = db.TransBegin();
    for (qsizetype i = 0; rc >= 0 && i < texts.size(); ++i)
        rc = InsertLog(db, texts[i]);
    if (rc >= 0)
        rc = db.TransCommit();
    if (rc >= 0)
        return;
    // One entry refused takes none of the others with it: each is written on its own.
    db.TransRollback();
    for (const QString& text : texts) {
        const int one = opened >= 0 ? InsertLog(db, text) : opened;
        if (one < 0)
            ReportNotStored(text, one);
    }
}

int InsertLog(CDataBase& db, const QString& text)
{
    const int userId = g_user.m_nUserID;
    if (userId == 0)
        return 0;
    return db.Excute(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (?, %1, ?)").arg(db.NowExpression()),
                     {userId, LogText(text)});
}
