// The user management's rules: rights merge, saving, deleting, and the protected administrator.
#include "DialogTestSupport.h"

#include "ui/dialogs/UserManageModel.h"

namespace {

// Checks UserManageModel against the database with three operators: the administrator (1), Ann (2)
// and Bob (3), who is logged in. Load reads the operators into the model under keys of its own,
// Analyse tells what a selection of keys shows and allows, and Save and Delete write the result
// and log it. Rights travel in two forms, as bit words in an Edit and as text in the AcRight
// column, and the helpers here build both from plain right numbers. Results are mostly read back
// from the tables, so that the model cannot vouch for itself.
RightWords Rights(std::initializer_list<int> numbers)
{
    RightWords words{0, 0, 0};
    for (int n : numbers)
        CUser::SetRight(words.data(), n, 1);
    return words;
}

QString RightsText(std::initializer_list<int> numbers) { return CUser::FormatRight(Rights(numbers).data()); }

TEST(MergeRights, ChangedRightsTakeTheGrantedBitOthersKeepTheirOwn)
{
    struct Case {
        std::initializer_list<int> own, changed, granted, expected;
    };
    // The rule per bit is (own and not changed) or (granted and changed). In the fourth case 0, 64
    // and 70 are all changed but only 70 is granted, so 0 and 64 go and 70 comes.
    const Case cases[] = {
        {{}, {5}, {5}, {5}},                    // granted
        {{5, 9}, {5}, {}, {9}},                 // cleared, 9 untouched
        {{1, 79}, {}, {0, 2}, {1, 79}},         // granted bits of unchanged rights are ignored
        {{0, 64}, {0, 64, 70}, {70}, {70}},     // several words
        {{3}, {3, 4}, {3, 4}, {3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeRights(RightsText(c.own), Rights(c.changed), Rights(c.granted)), RightsText(c.expected));
}

class UserManageTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Ann and Bob share only right 7, so selecting both leaves 5 and 9 mixed.
        AddUser(2, QStringLiteral("Ann"), QString(), RightsText({5, 7}));
        AddUser(3, QStringLiteral("Bob"), QString(), RightsText({7, 9}));
        // Bob is set as the operator directly, without LogIn, so the Log table holds no login row
        // when a test counts entries.
        g_user.m_nUserID = 3;
        g_user.m_strUserName = QStringLiteral("Bob");
    }
    // The model of the access rights column showing rights 5, 7 and 9.
    std::unique_ptr<UserManageModel> Load()
    {
        auto model = std::make_unique<UserManageModel>(3, QStringLiteral("AcRight"), QVector<int>{5, 7, 9});
        // ASSERT_EQ returns without a value and would not compile in a function that returns the
        // model, so EXPECT_EQ is used.
        EXPECT_EQ(model->Load(), 0);
        return model;
    }
    // Finds the model's key for a database id by scanning the keys. Analyse, Save and Delete take
    // keys, since a new operator has a key before it has an id; 0 means that no operator matched.
    int KeyOf(const UserManageModel& model, int id)
    {
        for (int key : model.Keys())
            if (model.User(key)->m_nUserID == id)
                return key;
        return 0;
    }
    QString StoredRights(int id) { return Scalar(QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = ?"), {id}).toString(); }
};

TEST_F(UserManageTest, ASelectionShowsMixedRightsAndWhatItAllows)
{
    auto model = Load();
    const int admin = KeyOf(*model, 1), ann = KeyOf(*model, 2), bob = KeyOf(*model, 3);
    UserManageModel::Selection s = model->Analyse({ann, bob});
    // The positions follow the list given to the model, 5, 7 and 9: only Ann has 5, both have 7,
    // only Bob has 9.
    EXPECT_EQ(s.mixed, (QVector<bool>{true, false, true}));
    EXPECT_EQ(s.granted, (QVector<bool>{true, true, false})) << "the first selected is the reference";
    EXPECT_FALSE(s.NameEditable());
    EXPECT_TRUE(s.RightsEditable());
    EXPECT_FALSE(s.CanDelete()) << "the logged-in operator is among them";
    EXPECT_TRUE(model->Analyse({ann}).CanDelete());
    // One administrator in the selection is enough to lock the rights and the deletion for all of
    // it.
    s = model->Analyse({ann, admin});
    EXPECT_FALSE(s.RightsEditable());
    EXPECT_FALSE(s.CanDelete());
    EXPECT_FALSE(model->Analyse({admin}).NameEditable());
}

TEST_F(UserManageTest, EditingSeveralOperatorsStoresOnlyTheChangedRights)
{
    auto model = Load();
    UserManageModel::Edit edit;
    // Only right 5 is marked as changed, so Ann, who has it, stays at 5 and 7, while Bob goes from
    // 7 and 9 to 5, 7 and 9.
    edit.changed = Rights({5});
    edit.granted = Rights({5});
    const auto result = model->Save({KeyOf(*model, 2), KeyOf(*model, 3)}, edit);
    ASSERT_EQ(result.rc, 0);
    EXPECT_EQ(StoredRights(2), RightsText({5, 7}));
    EXPECT_EQ(StoredRights(3), RightsText({5, 7, 9}));
    EXPECT_TRUE(result.ownRecordSaved) << "Bob is logged in";
    EXPECT_EQ(g_user.m_strRight, RightsText({5, 7, 9}));
    // Both entries carry Bob's id, as the log names the operator who made the edit, not the one
    // edited.
    EXPECT_EQ(Count(QStringLiteral("Log"), QStringLiteral("UserID = 3")), 2) << "one entry per operator";
}

// The edit goes over what is stored now: a password, a name or a right another program stored
// after the dialog read the operators is kept.
TEST_F(UserManageTest, AnEditGoesOverWhatAnotherProgramStoredMeanwhile)
{
    struct Case {
        const char* name;
        QList<int> ids;          // the operators edited
        QString otherSql;        // what the other program stores
        QString checkSql;
        QVariant kept;
    };
    const Case cases[] = {
        {"a new password, one operator", {2}, QStringLiteral("UPDATE \"User\" SET UserPassword = 'new-hash' WHERE UserID = 2"),
         QStringLiteral("SELECT UserPassword FROM \"User\" WHERE UserID = 2"), QStringLiteral("new-hash")},
        {"a new name, one operator", {2}, QStringLiteral("UPDATE \"User\" SET UserName = 'Anne' WHERE UserID = 2"),
         QStringLiteral("SELECT UserName FROM \"User\" WHERE UserID = 2"), QStringLiteral("Anne")},
        {"another right, two operators", {2, 3}, QStringLiteral("UPDATE \"User\" SET AcRight = ? WHERE UserID = 3"),
         QStringLiteral("SELECT AcRight FROM \"User\" WHERE UserID = 3"), RightsText({5, 9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the same two rows, because the previous one changed them.
        Exec(QStringLiteral("UPDATE \"User\" SET UserName = 'Ann', UserPassword = '', AcRight = ? WHERE UserID = 2"),
             {RightsText({5, 7})});
        Exec(QStringLiteral("UPDATE \"User\" SET AcRight = ? WHERE UserID = 3"), {RightsText({7, 9})});
        // The model has to be loaded before the other program's statement runs; otherwise it would
        // already know the new value and the test would prove nothing.
        auto model = Load();
        if (c.otherSql.contains(u'?'))
            Exec(c.otherSql, {c.kept});
        else
            Exec(c.otherSql);
        UserManageModel::Edit edit;
        edit.changed = Rights({5});
        edit.granted = Rights({5});
        QList<int> keys;
        for (int id : c.ids)
            keys.push_back(KeyOf(*model, id));
        ASSERT_EQ(model->Save(keys, edit).rc, 0);
        // In the rights case Bob's row went from 7 and 9 to 5 and 9 in the meantime. Granting 5
        // over that gives 5 and 9; granting it over the rights read earlier would bring 7 back.
        EXPECT_EQ(Scalar(c.checkSql), c.kept);
        CUser ann;
        ann.m_strRight = StoredRights(2);
        EXPECT_TRUE(ann.HasRight(5)) << "the edit is stored";
    }
}

TEST_F(UserManageTest, ANewOperatorIsStoredWithTheNextIdAndASaltedEmptyPassword)
{
    auto model = Load();
    const int key = model->AddNew(QStringLiteral("New User"));
    EXPECT_TRUE(model->Analyse({key}).singleNew);
    UserManageModel::Edit edit;
    edit.nameModified = edit.passwordModified = true;
    edit.name = QStringLiteral("New User");
    // All three rights are marked as changed and none as granted, so the new operator ends up with
    // no rights.
    edit.changed = Rights({5, 7, 9});
    const auto result = model->Save({key}, edit);
    ASSERT_EQ(result.rc, 0);
    // Save writes the id it assigned back into the model, where the operator keeps the same key.
    EXPECT_EQ(model->User(key)->m_nUserID, 4);
    const QString stored = Scalar(QStringLiteral("SELECT UserPassword FROM \"User\" WHERE UserID = 4")).toString();
    EXPECT_TRUE(stored.startsWith(u'$'));
    EXPECT_EQ(CUser::CheckPassword(QString(), stored, QStringLiteral("New User")), 1);
    EXPECT_EQ(StoredRights(4), RightsText({}));
}

TEST_F(UserManageTest, FieldErrorsAreReportedTogetherAndStoreNothing)
{
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
        uint32_t mask;
    };
    const Case cases[] = {
        {"", "a", "a", kUserFieldEmptyName},
        {"ANN", "a", "a", kUserFieldNameUsed},  // letter case ignored
        {"Cid", "a", "A", kUserFieldPasswordsDiffer},
        {"", "a", "b", kUserFieldEmptyName | kUserFieldPasswordsDiffer},
    };
    // One model serves all the cases, so a refused Save must leave it fit for the next.
    auto model = Load();
    const int bob = KeyOf(*model, 3);
    for (const Case& c : cases) {
        UserManageModel::Edit edit;
        edit.nameModified = edit.passwordModified = true;
        edit.name = QString::fromUtf8(c.name);
        edit.password = QString::fromUtf8(c.password);
        edit.confirm = QString::fromUtf8(c.confirm);
        const auto result = model->Save({bob}, edit);
        // The code is the same for every field error; only the mask tells which fields are wrong,
        // and its bits add up when several are.
        EXPECT_EQ(result.rc, -3502) << c.name;
        EXPECT_EQ(result.fieldMask, c.mask) << c.name;
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UserName FROM \"User\" WHERE UserID = 3")).toString(), QStringLiteral("Bob"));
    EXPECT_EQ(Count(QStringLiteral("Log")), 0);
}

TEST_F(UserManageTest, RenamingAnOperatorWithALegacyCredentialKeepsHisPassword)
{
    Exec(QStringLiteral("UPDATE \"User\" SET UserPassword = ? WHERE UserID = 2"), {Legacy(QStringLiteral("pw"), QStringLiteral("Ann"))});
    auto model = Load();
    UserManageModel::Edit edit;
    edit.nameModified = true;
    edit.name = QStringLiteral("Anna");
    ASSERT_EQ(model->Save({KeyOf(*model, 2)}, edit).rc, 0);
    const QString stored = Scalar(QStringLiteral("SELECT UserPassword FROM \"User\" WHERE UserID = 2")).toString();
    // The legacy credential was made with the name Ann, but a login now finds the row as Anna, so
    // the old password has to pass under the new name although none was typed in this edit.
    EXPECT_EQ(CUser::CheckPassword(QStringLiteral("pw"), stored, QStringLiteral("Anna")), 1);
    EXPECT_EQ(LastLogText(), FormatLangText(0, 3, 5, {QStringLiteral("Anna"), QStringLiteral("Ann")}));
}

TEST_F(UserManageTest, DeletingKeepsTheLogTextAndClearsItsOperator)
{
    Exec(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (2, '2024-05-09 08:00:00', 'opened door 3')"));
    auto model = Load();
    QList<int> deleted;
    ASSERT_EQ(model->Delete({KeyOf(*model, 2)}, deleted), 0);
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("\"User\""), QStringLiteral("UserID = 2")), 0);
    EXPECT_EQ(Count(QStringLiteral("Log"), QStringLiteral("UserID IS NULL AND LogContent = 'opened door 3'")), 1);
    // The deletion itself is logged under Bob, with Ann's name in the text, as her row is gone.
    EXPECT_EQ(Count(QStringLiteral("Log"), QStringLiteral("UserID = 3 AND LogContent = ?"),
                    {FormatLangText(0, 3, 3, {QStringLiteral("Ann")})}),
              1);
}

TEST_F(UserManageTest, TheAdministratorAndTheLoggedInOperatorAreProtected)
{
    auto model = Load();
    const int admin = KeyOf(*model, 1), ann = KeyOf(*model, 2), bob = KeyOf(*model, 3);
    QList<int> deleted;
    // Ann alone could be deleted, so the mixed lists show that one protected operator, whether
    // first or last, stops the whole deletion.
    for (const QList<int>& keys : {QList<int>{admin}, QList<int>{ann, admin}, QList<int>{bob}, QList<int>{bob, ann}}) {
        EXPECT_LT(model->Delete(keys, deleted), 0);
        EXPECT_TRUE(deleted.isEmpty());
    }
    EXPECT_EQ(Count(QStringLiteral("\"User\"")), 3);

    const QString adminRights = StoredRights(1);
    UserManageModel::Edit edit;
    edit.nameModified = edit.passwordModified = true;
    edit.name = QStringLiteral("Root");
    edit.password = edit.confirm = QStringLiteral("x");
    edit.changed = Rights({5});
    ASSERT_EQ(model->Save({admin, ann}, edit).rc, 0);
    ASSERT_EQ(model->Save({admin}, edit).rc, 0);
    EXPECT_EQ(StoredRights(1), adminRights);
    // The edit would clear right 5, as it is changed but not granted. Ann still has it, so with
    // the administrator in the selection nobody's rights are written, even though Save returns 0.
    EXPECT_EQ(StoredRights(2), RightsText({5, 7}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UserName FROM \"User\" WHERE UserID = 1")).toString(), QStringLiteral("Administrator"));
}

TEST_F(UserManageTest, ARightsColumnThatIsNoPlainNameIsRefused)
{
    // A column name cannot be bound as an SQL parameter, so it has to be a plain name before it
    // may become part of a statement.
    UserManageModel model(3, QStringLiteral("AcRight FROM \"User\"; --"), {5});
    EXPECT_LT(model.Load(), 0);
    EXPECT_TRUE(model.Keys().isEmpty());
}

// A list of operators that cannot be read to its end is a failure, not the operators read so far.
TEST_F(UserManageTest, AListReadOnlyInPartIsRefused)
{
    // Thirty names of over 900 characters spread the table over several pages, so damage to the
    // last one leaves earlier rows readable.
    for (int id = 10; id < 40; ++id)
        AddUser(id, QStringLiteral("Operator %1 %2").arg(id).arg(QString(900, u'x')), QString());
    m_db.Close();
    DamageLastRowsPage(QStringLiteral("User"));
    UserManageModel model(3, QStringLiteral("AcRight"), {5});
    EXPECT_LT(model.Load(), 0);
    // The rows read before the damage must not remain as if they were the full list.
    EXPECT_TRUE(model.Keys().isEmpty());
    ASSERT_EQ(Open(m_db), 0);
}

} // namespace
