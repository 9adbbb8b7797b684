#pragma once

#include "core/HarbixApi.h"
#include "core/User.h"

#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <map>

// Rights as three 32-bit words (right n is bit 31 - n % 32 of word n / 32).
using RightWords = std::array<uint32_t, 3>;

// The rights text after an edit of several operators at once: rights in `changed` take their bit
// from `granted`, every other right keeps the operator's own value.
HARBIX_API QString MergeRights(const QString& own, const RightWords& changed, const RightWords& granted);

// Field bits of the user management's -3502 report.
inline constexpr uint32_t kUserFieldEmptyName = 0x800;
inline constexpr uint32_t kUserFieldPasswordsDiffer = 0x1000;
inline constexpr uint32_t kUserFieldNameUsed = 0x2000;

// The built-in administrator, whom the user management neither edits nor deletes.
inline constexpr int kBuiltInUserId = 1;

// The rules of the user management, without windows: the operators of table [User] with the
// rights column of one subsystem, what a selection of them allows, and saving and deleting.
// Operators are known by a key that stays valid while they are listed (new ones included).
class HARBIX_API UserManageModel {
public:
    // rightTable: the right numbers (0..79) the subsystem shows, in display order.
    UserManageModel(int loggedInId, const QString& rightField, QVector<int> rightTable);

    // Reads every operator. 0, or an error code (also for a rights column name that is not a
    // plain identifier).
    int Load();

    QList<int> Keys() const;
    const CUser* User(int key) const;
    const QVector<int>& RightTable() const { return m_rightTable; }

    // A new, unsaved operator (id -1) with that name, no password and no rights; its key.
    int AddNew(const QString& name);
    void Forget(int key);

    // What a selection (keys in tree order; the first is the reference operator) shows and allows.
    struct Selection {
        int count = 0;
        bool hasBuiltIn = false;  // the administrator (id 1) is selected
        bool hasLoggedIn = false;
        bool singleNew = false;   // exactly one operator, not yet stored
        QVector<bool> mixed;      // per right table entry: the selected operators differ
        QVector<bool> granted;    // per right table entry: the reference operator has it
        bool NameEditable() const { return count == 1 && !hasBuiltIn; }
        bool RightsEditable() const { return count > 0 && !hasBuiltIn; }
        bool CanDelete() const { return count > 0 && !hasBuiltIn && !hasLoggedIn; }
    };
    Selection Analyse(const QList<int>& keys) const;

    // The edits of the grid: which rows were changed and their values.
    struct Edit {
        bool nameModified = false;
        QString name;
        bool passwordModified = false;  // the password or the confirmation row
        QString password;
        QString confirm;
        RightWords changed{0, 0, 0};  // rights whose row was changed
        RightWords granted{0, 0, 0};  // rights whose row says granted
    };
    struct SaveResult {
        int rc = 0;               // 0, -3502 (see fieldMask) or the failing statement's code
        uint32_t fieldMask = 0;
        bool ownRecordSaved = false;  // the logged-in operator's record was stored (g_user updated)
        bool userChanged = false;     // an operator was added or changed
    };
    // Stores the edits for every selected operator, from the last to the first. Edits the
    // selection does not allow (see Selection) are ignored. The first failing statement ends the
    // loop; operators stored before it stay stored.
    SaveResult Save(const QList<int>& keys, const Edit& edit);

    // Deletes the selected operators, each in a transaction of its own that also sets the UserID
    // of his log rows to NULL (the rows keep their text). From the last to the first; the first
    // failure ends it. Refused as a whole (-3001, nothing deleted) when the selection may not be
    // deleted. Unsaved operators are just forgotten. `deleted` gets the keys that are gone.
    int Delete(const QList<int>& keys, QList<int>& deleted);

private:
    int m_loggedInId;
    QString m_rightField;
    QVector<int> m_rightTable;
    std::map<int, CUser> m_users;
    int m_nextKey = 1;
};
