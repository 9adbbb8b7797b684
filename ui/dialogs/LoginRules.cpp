/*
 * Checks operators' credentials against the User table and keeps g_user in step with it. LogIn
 * fills g_user's name, password and ID from the table. ChangePassword tests the old password
 * against that copy in g_user, not against the table, so g_user must already hold the logged-in
 * operator. PrepareLogin merely puts a name and expert mode in place beforehand. Refusals return
 * before g_user is written, so a failed attempt leaves the current operator as he was.
 */
#include "ui/dialogs/LoginRules.h"

#include "core/OperatorLog.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"

namespace {

const QString kLoginDatabase = QStringLiteral("Property2.mdb");
const QString kVersionContainer = QStringLiteral("Version");

// Leaves `result` at 0, which keeps the dialog open.
LoginAnswer Refuse(DlgMessage message, LoginField focus = LoginField::None)
{
    LoginAnswer a;
    a.message = std::move(message);
    a.focus = focus;
    return a;
}

// An empty credential has no leading dollar sign either, so it counts as not salted and LogIn
// replaces it.
bool IsSaltedCredential(const QString& stored) { return stored.startsWith(u'$'); }

} // namespace

// For example, O'Brien is looked up as OBrien.
QString LoginLookupName(const QString& typed)
{
    QString name = typed;
    name.remove(u'\'');
    name.remove(u'"');
    return name;
}

void PrepareLogin()
{
    // Set first, so that this name stands when the profile is missing or holds no "LastUser".
    g_user.m_strUserName = QStringLiteral("Administrator");
    CUiProfile* profile = UiProfile();
    // The container is made when missing; a new one holds neither value.
    if (profile == nullptr || !profile->FindContainer(kVersionContainer, 1))
        return;
    QString lastUser;
    if (profile->GetProperty(QStringLiteral("LastUser"), lastUser))
        g_user.m_strUserName = lastUser;
    int expert = 0;
    if (profile->GetProperty(QStringLiteral("ExpertMode"), expert))
        GetVersionControl()->m_bExpertMode = expert != 0 ? 1 : 0;
}

// Checks name, record and password in that order, then upgrades an old credential, and at last
// updates g_user, expert mode and the profile.
LoginAnswer LogIn(const QString& typedName, const QString& password, bool expertMode)
{
    if (typedName.isEmpty())
        return Refuse(DlgMessage::Text(0, 0, 25, MB_ICONERROR), LoginField::Name);
    const QString name = LoginLookupName(typedName);

    CDataBase db;
    if (int rc = db.Open(kLoginDatabase, 1, GetDBType()); rc < 0)
        return Refuse(DlgMessage::Error(rc));
    if (int rc = db.Query(QStringLiteral("SELECT UserID, UserName, UserPassword FROM \"User\" WHERE UserName = ?"),
                          {name}, 0, 1);
        rc < 0)
        return Refuse(DlgMessage::Error(rc));
    if (!db.HasData())
        return Refuse(DlgMessage::Text(0, 0, 26, MB_ICONERROR), LoginField::Name);

    // The stored spelling is used from here on, since the typed name may differ in letter case and
    // the legacy credential is keyed by the name.
    const int userId = db.GetField(QStringLiteral("UserID")).toInt();
    const QString storedName = db.GetField(QStringLiteral("UserName")).toString();
    QString credential = db.GetField(QStringLiteral("UserPassword")).toString();
    if (!CUser::CheckPassword(password, credential, storedName))
        return Refuse(DlgMessage::Text(0, 0, 27, MB_ICONERROR), LoginField::Password);

    // The plain password is known and just verified here, so this is the moment to salt it. A
    // failed update does not stop the login: `credential` keeps its old form and the next login
    // tries again.
    if (!IsSaltedCredential(credential)) {
        const QString salted = CUser::HashPassword(password);
        if (db.Excute(QStringLiteral("UPDATE \"User\" SET UserPassword = ? WHERE UserID = ?"), {salted, userId}) >= 0)
            credential = salted;
    }
    db.Close();

    CVersionControl* settings = GetVersionControl();
    g_user.m_strUserName = storedName;
    CUiProfile* profile = UiProfile();
    LoginAnswer answer;
    // Compares with the ID of the operator logged in so far, so g_user.m_nUserID must not be
    // overwritten before this test.
    if (userId == g_user.m_nUserID) {
        // The credential may just have been salted, so the copy is refreshed even for the same
        // operator.
        g_user.m_strPassword = credential;
        const bool wasExpert = settings->m_bExpertMode != 0;
        answer.result = IDCANCEL;
        if (expertMode != wasExpert) {
            settings->m_bExpertMode = expertMode ? 1 : 0;
            if (profile && profile->FindContainer(kVersionContainer, 1))
                profile->SetProperty(QStringLiteral("ExpertMode"), expertMode ? 1 : 0);
            answer.result = IDOK;
        }
        return answer;
    }
    g_user.m_strPassword = credential;
    settings->m_bExpertMode = expertMode ? 1 : 0;
    // The login succeeds even if the profile is missing; the two values are then not remembered.
    if (profile && profile->FindContainer(kVersionContainer, 1)) {
        profile->SetProperty(QStringLiteral("ExpertMode"), expertMode ? 1 : 0);
        profile->SetProperty(QStringLiteral("LastUser"), storedName);
    }
    g_user.m_nUserID = userId;
    InsertLog(LangText(0, 3, 0));
    answer.result = IDOK;
    return answer;
}

ChangePwdAnswer ChangePassword(const QString& oldPassword, const QString& newPassword, const QString& repeated,
                               bool emptyConfirmed)
{
    ChangePwdAnswer answer;
    if (!CUser::CheckPassword(oldPassword, g_user.m_strPassword, g_user.m_strUserName)) {
        answer.message = DlgMessage::Text(0, 0, 27, MB_ICONERROR);
        answer.focus = LoginField::OldPassword;
        return answer;
    }
    // Taken as typed, as the login and User Management take it: a blank at either end is part of
    // the password (trimmed here, it would lock out the operator who typed it).
    const QString& password = newPassword;
    if (password != repeated) {
        answer.message = DlgMessage::Text(1, 1, 4, MB_ICONERROR);
        answer.focus = LoginField::NewPassword;
        return answer;
    }
    // The first call with an empty password ends here with a question. The second call, with
    // emptyConfirmed set, runs through the checks above again before it stores.
    if (password.isEmpty() && !emptyConfirmed) {
        answer.askEmpty = true;
        answer.message = DlgMessage::Text(1, 1, 5, MB_OKCANCEL | MB_ICONWARNING);
        answer.focus = LoginField::NewPassword;
        return answer;
    }
    CDataBase db;
    int rc = db.Open(kLoginDatabase, 1, GetDBType());
    const QString credential = CUser::HashPassword(password);
    if (rc >= 0)
        rc = db.Excute(QStringLiteral("UPDATE \"User\" SET UserPassword = ? WHERE UserID = ?"),
                       {credential, g_user.m_nUserID});
    // Catches a failed open as well as a failed update, as `rc` carries either.
    if (rc < 0) {
        answer.message = DlgMessage::Error(rc);
        return answer;
    }
    // Changed only after the update succeeded; otherwise the next check of the old password would
    // test against one that the table does not hold.
    g_user.m_strPassword = credential;
    InsertLog(LangText(0, 3, 2));
    answer.result = IDOK;
    return answer;
}
