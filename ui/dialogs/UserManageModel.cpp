/*
 * Holds the operators in memory under keys of its own and writes edits and deletions to the User
 * table. Load fills the list, AddNew appends operators that have ID -1 until they are stored, and
 * Analyse sums up a selection. Save and Delete both ask Analyse what the selection permits before
 * they touch the database, and change the list entry of a stored operator only after its database
 * write succeeded. Saving the logged-in operator also replaces g_user.
 */
#include "ui/dialogs/UserManageModel.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "core/db/RecordId.h"
#include "ui/dialogs/DlgMessage.h"

#include <QRegularExpression>

#include <limits>

namespace {

const QString kUserDatabase = QStringLiteral("Property2.mdb");

// A column name cannot be bound as a parameter and is put into the SQL text, so it is limited to a
// plain identifier: "Right2" passes, "2Right" and "Right 2" do not. Load makes this check and Save
// relies on it, so Load has to come first.
bool IsIdentifier(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return identifier.match(name).hasMatch();
}

// Accepts groups of four upper-case hexadecimal digits: "00410042" matches, "0041004" does not. An
// empty text, being no group at all, matches too.
bool IsLegacyCredential(const QString& stored)
{
    static const QRegularExpression legacy(QStringLiteral("^([0-9A-F]{4})*$"));
    return legacy.match(stored).hasMatch();
}

RightWords WordsOf(const CUser& user)
{
    RightWords words{0, 0, 0};
    user.GetAllRight(words.data());
    return words;
}

} // namespace

// Takes the bits set in `changed` from `granted` and the others from `own`. With own 1100, changed
// 0110 and granted 0010, 1000 is kept and 0010 added, giving 1010. Granted bits outside `changed`
// have no effect.
QString MergeRights(const QString& own, const RightWords& changed, const RightWords& granted)
{
    CUser user;
    user.m_strRight = own;
    RightWords words = WordsOf(user);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (words[i] & ~changed[i]) | (granted[i] & changed[i]);
    return CUser::FormatRight(words.data());
}

UserManageModel::UserManageModel(int loggedInId, const QString& rightField, QVector<int> rightTable)
    : m_loggedInId(loggedInId), m_rightField(rightField), m_rightTable(std::move(rightTable))
{
}

// Replaces the list with the table's operators. After a failure the list is empty, as it is
// cleared before anything can go wrong.
int UserManageModel::Load()
{
    m_users.clear();
    if (!IsIdentifier(m_rightField))
        return DbError::Failed;
    CDataBase db;
    int rc = db.Open(kUserDatabase, 1, GetDBType());
    if (rc >= 0)
        rc = db.Query(QStringLiteral("SELECT UserID, UserName, UserPassword, %1 AS Rights FROM \"User\" ORDER BY UserID")
                          .arg(m_rightField),
                      0, 1);
    if (rc < 0)
        return rc;
    // Ends normally when no record is left, or with a negative `rc` when moving on fails; the test
    // after the loop tells the two apart.
    for (; rc >= 0 && db.HasData(); rc = db.MoveNext()) {
        CUser user;
        user.m_nUserID = db.GetField(QStringLiteral("UserID")).toInt();
        user.m_strUserName = db.GetField(QStringLiteral("UserName")).toString();
        user.m_strPassword = db.GetField(QStringLiteral("UserPassword")).toString();
        user.m_strRight = db.GetField(QStringLiteral("Rights")).toString();
        // The counter is not reset by a reload, so a key from an earlier list does not come to
        // mean another operator.
        m_users.emplace(m_nextKey++, user);
    }
    if (rc < 0)
        m_users.clear();  // a list cut short is not shown as the whole one
    return rc < 0 ? rc : 0;
}

QList<int> UserManageModel::Keys() const
{
    QList<int> keys;
    for (const auto& entry : m_users)
        keys << entry.first;
    return keys;
}

// Gives null for an unknown key. The pointer is valid only while the entry exists: Forget, Delete
// and Load can end it.
const CUser* UserManageModel::User(int key) const
{
    const auto it = m_users.find(key);
    return it == m_users.end() ? nullptr : &it->second;
}

// Adds the operator in memory only. ID -1 marks him as not stored, which makes Save insert him and
// lets Delete drop him without the database.
int UserManageModel::AddNew(const QString& name)
{
    CUser user;
    user.m_nUserID = -1;
    user.m_strUserName = name;
    user.m_strPassword.clear();
    user.m_strRight = QString(CUser::kRightDigits, u'0');
    m_users.emplace(m_nextKey, user);
    return m_nextKey++;
}

// Drops the list entry alone; a stored record stays in the table.
void UserManageModel::Forget(int key) { m_users.erase(key); }

// Takes the first known operator as the reference: `granted` holds his rights, and `mixed` marks
// the entries where a later operator differs. If the first has a right and the second lacks it,
// both flags are true for that entry. Unknown keys are skipped and not counted.
UserManageModel::Selection UserManageModel::Analyse(const QList<int>& keys) const
{
    Selection s;
    s.mixed.fill(false, m_rightTable.size());
    s.granted.fill(false, m_rightTable.size());
    const CUser* reference = nullptr;
    for (int key : keys) {
        const CUser* user = User(key);
        if (user == nullptr)
            continue;
        ++s.count;
        s.hasBuiltIn = s.hasBuiltIn || user->m_nUserID == kBuiltInUserId;
        // The test for a positive ID keeps a new operator's -1 from matching when nobody is logged
        // in under a real ID.
        s.hasLoggedIn = s.hasLoggedIn || (user->m_nUserID == m_loggedInId && m_loggedInId > 0);
        if (reference == nullptr) {
            reference = user;
            for (int i = 0; i < m_rightTable.size(); ++i)
                s.granted[i] = user->HasRight(m_rightTable[i]) != 0;
            continue;
        }
        for (int i = 0; i < m_rightTable.size(); ++i)
            s.mixed[i] = s.mixed[i] || (user->HasRight(m_rightTable[i]) != 0) != s.granted[i];
    }
    // `reference` is set whenever the count is 1, so the order of the two tests avoids reading
    // through null.
    s.singleNew = s.count == 1 && reference->m_nUserID == -1;
    return s;
}

// Cuts the edit down to what the selection permits, checks all fields, and only then writes the
// operators one by one. There is no transaction around the loop: after an error, operators already
// written stay written, and `userChanged` reports them.
UserManageModel::SaveResult UserManageModel::Save(const QList<int>& keys, const Edit& requested)
{
    SaveResult result;
    const Selection selection = Analyse(keys);
    Edit edit = requested;
    if (!selection.NameEditable()) {
        edit.nameModified = false;
        edit.passwordModified = false;
    }
    // With no bits marked as changed, MergeRights returns the rights as they were.
    if (!selection.RightsEditable())
        edit.changed = {0, 0, 0};
    if (selection.count == 0)
        return result;

    CDataBase db;
    if (result.rc = db.Open(kUserDatabase, 1, GetDBType()); result.rc < 0)
        return result;
    // Field errors are collected in a mask, not returned at once, so an empty name and differing
    // passwords are reported together.
    if (edit.nameModified) {
        if (edit.name.isEmpty()) {
            result.fieldMask |= kUserFieldEmptyName;
        } else {
            result.rc = db.Query(QStringLiteral("SELECT UserID FROM \"User\" WHERE UserName = ?"), {edit.name}, 0, 1);
            if (result.rc < 0)
                return result;
            if (db.HasData())
                result.fieldMask |= kUserFieldNameUsed;
        }
    }
    QString newCredential;
    if (edit.passwordModified) {
        if (edit.password != edit.confirm)
            result.fieldMask |= kUserFieldPasswordsDiffer;
        else
            newCredential = CUser::HashPassword(edit.password);
    }
    if (result.fieldMask != 0) {
        result.rc = kErrInvalidFields;
        return result;
    }

    const QString setRights = QStringLiteral("UPDATE \"User\" SET %1 = ? WHERE UserID = ?").arg(m_rightField);
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        auto it = m_users.find(keys[i]);
        if (it == m_users.end())
            continue;
        // A working copy, so the list entry keeps its old state if a database step below fails.
        CUser saved = it->second;
        if (saved.m_nUserID != -1) {
            // The edit goes over what is stored now: another program may have changed the name,
            // the password or other rights since the dialog read the operators.
            result.rc = db.Query(QStringLiteral("SELECT UserName, UserPassword, %1 FROM \"User\" WHERE UserID = ?")
                                     .arg(m_rightField),
                                 {saved.m_nUserID});
            if (result.rc < 0)
                return result;
            if (db.HasData()) {
                saved.m_strUserName = db.GetField(0).toString();
                saved.m_strPassword = db.GetField(1).toString();
                saved.m_strRight = db.GetField(2).toString();
            }
        }
        // Taken after the fresh read and before the rename, because decoding the legacy password
        // and the log entry need the name as stored.
        const QString previousName = saved.m_strUserName;
        saved.m_strRight = MergeRights(saved.m_strRight, edit.changed, edit.granted);
        if (selection.count == 1) {
            if (edit.nameModified)
                saved.m_strUserName = edit.name;
            // A new password replaces the credential outright, so the conversion below is needed
            // only for a rename without one.
            if (edit.passwordModified) {
                saved.m_strPassword = newCredential;
            } else if (edit.nameModified && IsLegacyCredential(saved.m_strPassword)) {
                // The legacy form is keyed by the name: keep the password valid under the new one.
                QString password = saved.m_strPassword;
                CUser::PasswordDecode(password, previousName);
                saved.m_strPassword = CUser::HashPassword(password);
            }
        }
        // The merged rights wait in the list until this operator is saved alone; `userChanged` is
        // not set for him.
        if (saved.m_nUserID == -1 && selection.count > 1) {
            it->second = saved;  // not stored yet: only a single new operator is inserted
            continue;
        }
        if (saved.m_nUserID == -1) {
            int id = 0;
            result.rc = GetID(id, &db, QStringLiteral("[User]"), QStringLiteral("UserID"), 1,
                              std::numeric_limits<int>::max());
            if (result.rc >= 0)
                result.rc = db.Excute(
                    QStringLiteral("INSERT INTO \"User\" (UserID, UserName, UserPassword, %1) VALUES (?, ?, ?, ?)")
                        .arg(m_rightField),
                    {id, saved.m_strUserName, saved.m_strPassword, saved.m_strRight});
            if (result.rc < 0)
                return result;
            // Set only after the insert succeeded; from then on, saving this operator updates his
            // record instead of inserting another.
            saved.m_nUserID = id;
            InsertLog(FormatLangText(0, 3, 4, {saved.m_strUserName}));
        } else {
            // With several operators selected, the rights column alone is written, which leaves
            // their names and passwords untouched.
            if (selection.count == 1)
                result.rc = db.Excute(
                    QStringLiteral("UPDATE \"User\" SET UserName = ?, UserPassword = ?, %1 = ? WHERE UserID = ?")
                        .arg(m_rightField),
                    {saved.m_strUserName, saved.m_strPassword, saved.m_strRight, saved.m_nUserID});
            else
                result.rc = db.Excute(setRights, {saved.m_strRight, saved.m_nUserID});
            if (result.rc < 0)
                return result;
            InsertLog(FormatLangText(0, 3, 5, {saved.m_strUserName, previousName}));
            if (saved.m_nUserID == m_loggedInId && m_loggedInId > 0) {
                g_user = saved;
                result.ownRecordSaved = true;
            }
        }
        result.userChanged = true;
        it->second = saved;
    }
    result.rc = 0;
    return result;
}

// Refuses the whole selection before deleting anything if it may not be deleted. Otherwise it
// works from the last key to the first, so keys 1, 2, 3 give `deleted` as 3, 2, 1. After an error,
// `deleted` still names those already gone, so the caller can bring its view in line.
int UserManageModel::Delete(const QList<int>& keys, QList<int>& deleted)
{
    deleted.clear();
    if (!Analyse(keys).CanDelete())
        return DbError::Failed;
    CDataBase db;
    int rc = 0;
    bool opened = false;
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const auto it = m_users.find(keys[i]);
        if (it == m_users.end())
            continue;
        const CUser user = it->second;
        if (user.m_nUserID > 0) {
            // Opened at the first stored operator, so a selection of unsaved ones needs no
            // database.
            if (!opened) {
                if (rc = db.Open(kUserDatabase, 1, GetDBType()); rc < 0)
                    return rc;
                opened = true;
            }
            // One transaction per operator: his log entries lose their reference and his record
            // goes, or neither happens. The log entries themselves are kept.
            if (rc = db.TransBegin(); rc < 0)
                return rc;
            rc = db.Excute(QStringLiteral("UPDATE Log SET UserID = NULL WHERE UserID = ?"), {user.m_nUserID});
            if (rc >= 0)
                rc = db.Excute(QStringLiteral("DELETE FROM \"User\" WHERE UserID = ?"), {user.m_nUserID});
            if (rc >= 0)
                rc = db.TransCommit();
            // Reached by a failed commit too. Operators deleted in earlier rounds are already
            // committed and stay deleted.
            if (rc < 0) {
                db.TransRollback();
                return rc;
            }
            InsertLog(FormatLangText(0, 3, 3, {user.m_strUserName}));
        }
        // Stored operators get here after the commit, unsaved ones directly.
        m_users.erase(it);
        deleted << keys[i];
    }
    return 0;
}
