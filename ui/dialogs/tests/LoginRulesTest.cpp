// The login and the password change: what they look up, store, log and answer.
#include "DialogTestSupport.h"

#include "ui/FrameworkMessages.h"
#include "ui/dialogs/LoginRules.h"

namespace {

// Drives PrepareLogin, LogIn and ChangePassword with two operators, one holding a legacy
// credential and one an empty one, and checks the answers together with what the calls leave
// behind: the User and Log tables, the global g_user and the profile's "Version" container. State
// carries over from call to call. A successful LogIn fills g_user, and later calls are judged
// against it, so a test that wants a full login again first resets g_user to CUser().
class LoginTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Legacy takes the name as well as the password, so both must belong to the row written
        // here.
        AddUser(7, QStringLiteral("Jürgen"), Legacy(QStringLiteral("Secret 1"), QStringLiteral("Jürgen")));
        AddUser(8, QStringLiteral("ONeil"), QString());
    }
    QString Credential(int id) { return Scalar(QStringLiteral("SELECT UserPassword FROM \"User\" WHERE UserID = ?"), {id}).toString(); }
};

TEST_F(LoginTest, RefusalsSayWhyAndKeepNobodyLoggedIn)
{
    struct Case {
        const char* name;
        const char* password;
        unsigned textId;
        LoginField focus;
    };
    const Case cases[] = {
        {"", "Secret 1", 25, LoginField::Name},             // no name typed
        {"Nobody", "Secret 1", 26, LoginField::Name},       // unknown operator
        {"jürgen", "secret 1", 27, LoginField::Password},   // letter case of a password matters
        {"Jürgen", "Secret 1 ", 27, LoginField::Password},  // compared as typed, untrimmed
        {"ONeil", "x", 27, LoginField::Password},           // an empty credential takes only ""
    };
    for (const Case& c : cases) {
        // The names hold "ü" as UTF-8 bytes; read as Latin-1 they would match no operator, and the
        // password cases would fail with text 26.
        const LoginAnswer a = LogIn(QString::fromUtf8(c.name), QString::fromUtf8(c.password), false);
        EXPECT_EQ(a.result, 0) << c.name;
        EXPECT_TRUE(a.message.IsText(0, 0, c.textId)) << c.name << " got " << a.message.stringId;
        EXPECT_EQ(a.message.boxType, MB_ICONERROR);
        EXPECT_EQ(a.focus, c.focus) << c.name;
    }
    // g_user is not reset between the cases, so a single wrongly accepted login would still show
    // here.
    EXPECT_EQ(g_user.m_nUserID, 0);
    EXPECT_EQ(Count(QStringLiteral("Log")), 0);
    EXPECT_FALSE(m_profile.HasContainer(QStringLiteral("Version")));
}

TEST_F(LoginTest, RightPasswordLogsInUpgradesTheLegacyCredentialAndRemembersTheUser)
{
    // The typed "Ü" differs from the stored "ü", so a lookup that folds only ASCII letters would
    // miss the row.
    const LoginAnswer a = LogIn(QStringLiteral("JÜRGEN"), QStringLiteral("Secret 1"), true);
    ASSERT_EQ(a.result, IDOK);
    EXPECT_EQ(g_user.m_nUserID, 7);
    EXPECT_EQ(g_user.m_strUserName, QStringLiteral("Jürgen")) << "the name as stored";
    const QString stored = Credential(7);
    EXPECT_TRUE(stored.startsWith(u'$')) << "salted form after the login";
    EXPECT_EQ(g_user.m_strPassword, stored);
    // The salted text cannot be compared with a fixed string, so CheckPassword has to confirm it.
    EXPECT_EQ(CUser::CheckPassword(QStringLiteral("Secret 1"), stored, QStringLiteral("Jürgen")), 1);
    EXPECT_EQ(GetVersionControl()->m_bExpertMode, 1);
    const auto version = m_profile.Container(QStringLiteral("Version"));
    EXPECT_EQ(version.value(QStringLiteral("LastUser")), QStringLiteral("Jürgen"));
    EXPECT_EQ(version.value(QStringLiteral("ExpertMode")), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("Log"), QStringLiteral("UserID = 7")), 1) << "logged with the new operator's id";

    // The next login checks against the salted credential.
    g_user = CUser();
    EXPECT_EQ(LogIn(QStringLiteral("jürgen"), QStringLiteral("Secret 1"), false).result, IDOK);
    // Operator 7 is logged in by now, so this also shows that the password is checked for the same
    // operator: the right one with expert mode unchanged would give IDCANCEL, not 0.
    EXPECT_EQ(LogIn(QStringLiteral("Jürgen"), QStringLiteral("Secret 2"), false).result, 0);
}

TEST_F(LoginTest, NameIsLookedUpWithoutQuotesAndAnEmptyCredentialTakesTheEmptyPassword)
{
    // Dropping both quote characters from O'Ne"il leaves ONeil, which is operator 8.
    ASSERT_EQ(LogIn(QStringLiteral("O'Ne\"il"), QString(), false).result, IDOK);
    EXPECT_EQ(g_user.m_nUserID, 8);
    EXPECT_TRUE(Credential(8).startsWith(u'$'));
}

TEST_F(LoginTest, StartUpOffersTheLastOperatorAndHisExpertMode)
{
    PrepareLogin();
    EXPECT_EQ(g_user.m_strUserName, QStringLiteral("Administrator")) << "a fresh profile";
    EXPECT_TRUE(m_profile.HasContainer(QStringLiteral("Version"))) << "made when missing";
    ASSERT_EQ(LogIn(QStringLiteral("oneil"), QString(), false).result, IDOK);
    // Both globals are set to values that differ from the last login, so the name and mode
    // expected below can only come from the profile.
    g_user = CUser();
    GetVersionControl()->m_bExpertMode = 1;
    PrepareLogin();
    EXPECT_EQ(g_user.m_strUserName, QStringLiteral("ONeil"));
    EXPECT_EQ(GetVersionControl()->m_bExpertMode, 0);
}

TEST_F(LoginTest, SameOperatorAgainAnswersOkOnlyWhenExpertModeChanged)
{
    ASSERT_EQ(LogIn(QStringLiteral("ONeil"), QString(), false).result, IDOK);
    m_profile.FindContainer(QStringLiteral("Version"), 1);
    // A marker: if a later login wrote LastUser again, "ONeil" would replace it. FindContainer has
    // to come first, as SetProperty writes into the container it selected.
    m_profile.SetProperty(QStringLiteral("LastUser"), QStringLiteral("someone else"));
    const int logRows = Count(QStringLiteral("Log"));

    // The password is right, but neither operator nor expert mode changes, so there is nothing to
    // apply and the answer is IDCANCEL.
    EXPECT_EQ(LogIn(QStringLiteral("oneil"), QString(), false).result, IDCANCEL);
    EXPECT_EQ(LogIn(QStringLiteral("oneil"), QString(), true).result, IDOK);
    EXPECT_EQ(GetVersionControl()->m_bExpertMode, 1);
    const auto version = m_profile.Container(QStringLiteral("Version"));
    EXPECT_EQ(version.value(QStringLiteral("ExpertMode")), QStringLiteral("1"));
    EXPECT_EQ(version.value(QStringLiteral("LastUser")), QStringLiteral("someone else")) << "not written again";
    EXPECT_EQ(Count(QStringLiteral("Log")), logRows) << "no log row for the same operator";
}

TEST_F(LoginTest, PasswordChangeChecksTheOldOneAndStoresTheTrimmedNewOne)
{
    ASSERT_EQ(LogIn(QStringLiteral("ONeil"), QString(), false).result, IDOK);
    // The two new entries match, so only the old password, which is empty for ONeil, can cause
    // this refusal.
    ChangePwdAnswer a = ChangePassword(QStringLiteral("wrong"), QStringLiteral("abc"), QStringLiteral("abc"), false);
    EXPECT_TRUE(a.message.IsText(0, 0, 27));
    EXPECT_EQ(a.focus, LoginField::OldPassword);
    a = ChangePassword(QString(), QStringLiteral("abc"), QStringLiteral("abd"), false);
    EXPECT_TRUE(a.message.IsText(1, 1, 4));
    EXPECT_EQ(a.focus, LoginField::NewPassword);
    EXPECT_EQ(a.result, 0);

    a = ChangePassword(QString(), QStringLiteral("  new pw "), QStringLiteral("new pw"), false);
    EXPECT_TRUE(a.message.IsText(1, 1, 4)) << "the blanks are part of the password";
    a = ChangePassword(QString(), QStringLiteral("  new pw "), QStringLiteral("  new pw "), false);
    ASSERT_EQ(a.result, IDOK);
    EXPECT_EQ(g_user.m_strPassword, Credential(8));
    EXPECT_EQ(CUser::CheckPassword(QStringLiteral("  new pw "), Credential(8), QStringLiteral("ONeil")), 1);
    EXPECT_EQ(CUser::CheckPassword(QStringLiteral("new pw"), Credential(8), QStringLiteral("ONeil")), 0);
    // One row is from the login and one from the successful change; the three refused changes add
    // none.
    EXPECT_EQ(Count(QStringLiteral("Log"), QStringLiteral("UserID = 8")), 2);
}

TEST_F(LoginTest, AnEmptyNewPasswordIsStoredOnlyOnceConfirmed)
{
    ASSERT_EQ(LogIn(QStringLiteral("Jürgen"), QStringLiteral("Secret 1"), false).result, IDOK);
    const QString before = Credential(7);
    // The last argument says whether the empty password was confirmed. With false the call only
    // returns the question, and the caller repeats it with true.
    ChangePwdAnswer a = ChangePassword(QStringLiteral("Secret 1"), QString(), QString(), false);
    EXPECT_TRUE(a.askEmpty);
    EXPECT_TRUE(a.message.IsText(1, 1, 5));
    EXPECT_EQ(a.message.boxType, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(Credential(7), before);
    a = ChangePassword(QStringLiteral("Secret 1"), QString(), QString(), true);
    ASSERT_EQ(a.result, IDOK);
    EXPECT_EQ(CUser::CheckPassword(QString(), Credential(7), QStringLiteral("Jürgen")), 1);
    EXPECT_TRUE(Credential(7).startsWith(u'$'));
}

} // namespace
