// The e-mail site as the operator uses it, offscreen, over a fresh database: the settings'
// round trip, a read that fails, and the test mail through the sender account to a scripted SMTP
// server on loopback. Renders build/test-output/email-page.png.
#include "access/config/alarm/tests/ConfigSiteTest.h"

#include "access/config/email/EmailPage.h"
#include "access/config/email/TestMail.h"
#include "access/config/email/tests/SmtpFake.h"

#include "tests/support/WidgetTestSupport.h"

#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

namespace {

using record_frame::kGreen;
using record_frame::kRed;
using Row = CAcDockEmailProp::PropId;

// The site number, given both to CreateAcSite and to Create.
constexpr int kEmailSite = 26;

using Line = ReportedLine;

// A sender that writes down what it was asked to send.
class RecordingSender : public IMailSender {
public:
    // Answers kMailSent without opening a link. Both vectors grow by one on each call, so equal
    // indexes belong to the same mail.
    int Send(const MailAccount& account, const MailMessage& message, const std::atomic<int>*, QString*) override
    {
        accounts.push_back(account);
        messages.push_back(message);
        return kMailSent;
    }
    std::vector<MailAccount> accounts;
    std::vector<MailMessage> messages;
};

// Opens the e-mail site over the base fixture's database and drives its page as an operator would.
// The page belongs to the site, so the pointer to it is good only between Open and Close; a test
// may go through that pair several times to make a new page read what is stored.
class EmailPageTest : public ConfigSiteTest {
protected:
    void SetUp() override
    {
        ConfigSiteTest::SetUp();
        // The key lies in the test's own directory and stays the same through every Close and
        // Open, so a password saved by one page can be opened by the next.
        SetDataProtectionKeyFile(m_dir.filePath(QStringLiteral("datakey.bin")));
    }
    void TearDown() override
    {
        // The page goes first, while the key file and the base fixture's set-up are still in
        // place.
        Close();
        SetDataProtectionKeyFile(QString());
        ConfigSiteTest::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void Open()
    {
        site = CreateAcSite(kEmailSite);
        ASSERT_TRUE(site);
        site->resize(900, 600);
        ASSERT_EQ(site->Create(nullptr, kEmailSite), 1);
        page = dynamic_cast<CAcDockEmailProp*>(site->Pane(1));
        ASSERT_TRUE(page);
    }
    void Close()
    {
        // Some tests end with a row still modified; the edits are dropped before the site is
        // destroyed.
        if (page)
            page->ClearModify();
        if (site)
            site->DestroySite();
        site.reset();
        // With both pointers empty a second Close does nothing, so TearDown may follow a test that
        // closed the site itself.
        page = nullptr;
    }
    // OnSave and OnSendTest hand their work to the page's worker; what they store or report may be
    // checked only after this returned true.
    bool Idle() { return commtest::WaitUntil([this] { return !page->Slot().busy(); }); }
    QString Value(uint32_t id) const { return page->Row(id)->GetValue().ToString(); }
    void Type(uint32_t id, const QString& text) { commtest::TypeInRow(page->PropList(), page->Row(id), text); }
    // Takes the steps of picking an option one by one: the shown text, the option's data, the
    // modified flag, and then the notice to the page, which must find the first three in place.
    void Choose(uint32_t id, uint32_t data)
    {
        CProperty* row = page->Row(id);
        row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
        row->SetCurOptionItemData(data);
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    std::vector<Line> Lines() const { return ReportedLines(*site); }
    static QString Stored(const char* column)
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0
            || db.Query(QStringLiteral("SELECT %1 FROM SMTPServer WHERE SmtpID = 1").arg(QLatin1String(column)), {}) < 0
            || !db.HasData())
            return QStringLiteral("<none>");
        return db.GetField(0).toString();
    }
    // The first recipient saved, and the sender account of the profile pointing at the fake.
    void SaveRecipient(const QString& address)
    {
        // The other fields keep the defaults of a fresh CMailSettings.
        CMailSettings settings;
        settings.NotifyMail1 = address;
        ASSERT_EQ(settings.MailSettingsSave(), 0);
    }
    // Needs an open page, since the sender maker is set on it; a page opened later needs another
    // call. Without a login the password stays empty too, and the mail may go over a link in
    // clear; with one the real sender insists on TLS.
    void SetSenderAccount(quint16 port, const QString& login = QString())
    {
        MailAccount account;
        account.host = QStringLiteral("127.0.0.1");
        account.login = login;
        account.password = login.isEmpty() ? QString() : QStringLiteral("s3cret-mail");
        account.sender = QStringLiteral("korvel@example.org");
        ASSERT_TRUE(test_mail::WriteSenderAccount(g_property, account));
        // The account's port is fixed at 25; the test reaches its fake through the page's sender.
        page->SetSenderMaker([port] {
            struct ToPort : IMailSender {
                // Shorter time-outs than the defaults, 2 s to connect and 5 s in all, so that a
                // fake that does not answer fails the test soon.
                explicit ToPort(quint16 p) : port(p), real(MakeSmtpMailSender({2000, 5000})) {}
                int Send(const MailAccount& a, const MailMessage& m, const std::atomic<int>* s, QString* e) override
                {
                    // The account arrives const with port 25; only the copy's port is changed, and
                    // everything else runs through the real SMTP sender.
                    MailAccount moved = a;
                    moved.port = port;
                    return real->Send(moved, m, s, e);
                }
                quint16 port;
                std::unique_ptr<IMailSender> real;
            };
            return std::make_unique<ToPort>(port);
        });
    }

    std::unique_ptr<CAcSite> site;
    CAcDockEmailProp* page = nullptr;
};

TEST_F(EmailPageTest, AFreshDatabaseShowsTheDefaultsAndASaveCreatesTheRowWithTheProtectedPassword)
{
    Open();
    ASSERT_TRUE(page->SettingsRead());
    // Text 4 is shown for a switch stored as 0; text 5 appears further down, once the alarm switch
    // was saved as 1.
    EXPECT_EQ(Value(Row::kEnableEvent), LangText(0, 0, 4));
    EXPECT_EQ(Value(Row::kEnableAlarm), LangText(0, 0, 4));
    EXPECT_EQ(Value(Row::kPort), QStringLiteral("25"));
    for (uint32_t id : {Row::kServer, Row::kAccount, Row::kPassword, Row::kNotify1, Row::kNotify2, Row::kNotify3})
        EXPECT_TRUE(Value(id).isEmpty()) << id;
    EXPECT_TRUE(page->Row(Row::kPassword)->IsPassword());
    EXPECT_FALSE(page->SaveEnabled());

    Choose(Row::kEnableAlarm, 1);
    // The apostrophe would end a quoted SQL text, so finding the name whole in the table shows
    // that it was not pasted into the statement unescaped.
    Type(Row::kServer, QStringLiteral("mail.o'neil.example"));
    Type(Row::kAccount, QStringLiteral("alarms"));
    // One character more than the row takes: 51 are typed and 50 remain.
    Type(Row::kPassword, QString(51, QLatin1Char('p')));
    Type(Row::kNotify1, QStringLiteral("guard@example.org"));
    EXPECT_EQ(Value(Row::kPassword).size(), 50);
    EXPECT_TRUE(page->SaveEnabled());
    // A recipient that is typed but not yet saved does not count: Send Test stays off until the
    // save has cleared the modified state.
    EXPECT_FALSE(page->SendTestEnabled());
    page->OnSave();
    ASSERT_TRUE(Idle());

    EXPECT_FALSE(page->IsModified());
    EXPECT_TRUE(page->SendTestEnabled());
    EXPECT_EQ(Lines().back().text, LangText(1, 0xD0000038, 51));
    EXPECT_EQ(Lines().back().colour, kGreen);
    EXPECT_EQ(Stored("Server"), QStringLiteral("mail.o'neil.example"));
    EXPECT_EQ(Stored("EnableAlarm"), QStringLiteral("1"));
    EXPECT_EQ(Stored("EnableEvent"), QStringLiteral("0"));
    // The prefix shows the sealed form, and no run of four typed characters may be left in it.
    EXPECT_TRUE(Stored("Password").startsWith(QStringLiteral("$enc1$")));
    EXPECT_FALSE(Stored("Password").contains(QStringLiteral("pppp")));

    // A new page has to take its values from the database. Getting all 50 characters of the
    // password back shows that the sealed form can be opened again.
    Close();
    Open();
    EXPECT_EQ(Value(Row::kEnableAlarm), LangText(0, 0, 5));
    EXPECT_EQ(Value(Row::kPassword), QString(50, QLatin1Char('p')));
    EXPECT_EQ(Value(Row::kNotify1), QStringLiteral("guard@example.org"));
    const QImage picture = SaveAndGrabPicture(*site, "email-page.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, *site, page->PropList()));
    // The password appears in no report line.
    for (const Line& line : Lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("pppp"))) << line.text.toStdString();
}

// A Save writes the operator's edit over what is stored now: a field another program (or the care
// page, which shares the server and account) stored after the page read the row is kept.
using SaveOverStoredTest = EmailPageTest;

// The page reads the row, another connection changes one column, and then the operator edits a
// different one. In the first case the page has read an empty server, "mail.elsewhere.example" is
// stored behind its back, and a save of the first recipient must not write the empty server over
// it.
TEST_F(SaveOverStoredTest, TheOperatorsEditGoesOverWhatAnotherProgramStoredMeanwhile)
{
    struct Case {
        const char* storedColumn;   // what the other program stores
        uint32_t storedRow;
        QString storedValue;
        uint32_t edited;            // the row the operator types in
        const char* editedColumn;
        QString typed;
    };
    // Each case pairs two different columns, so the outside change and the edit never meet in one
    // field.
    const Case cases[] = {
        {"Server", Row::kServer, QStringLiteral("mail.elsewhere.example"), Row::kNotify1, "NotifyMail1", QStringLiteral("desk@example.org")},
        {"NotifyMail2", Row::kNotify2, QStringLiteral("night@example.org"), Row::kServer, "Server", QStringLiteral("mail.example.org")},
        {"Port", Row::kPort, QStringLiteral("587"), Row::kAccount, "Account", QStringLiteral("alarms")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedColumn);
        // Puts a known row in place before the page opens, so that the cases do not build on each
        // other's edits.
        SaveRecipient(QStringLiteral("guard@example.org"));
        Open();
        ASSERT_TRUE(page->SettingsRead());
        {
            CDataBase other;
            ASSERT_EQ(other.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
            // A placeholder can stand for a value but not for a column name, so the name is put
            // into the text and the value is bound.
            ASSERT_GE(other.Excute(QStringLiteral("UPDATE SMTPServer SET %1 = ? WHERE SmtpID = 1").arg(QLatin1String(c.storedColumn)),
                                   {c.storedValue}),
                      0);
        }
        Type(c.edited, c.typed);
        page->OnSave();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Lines().back().colour, kGreen);
        EXPECT_EQ(Stored(c.editedColumn), c.typed);
        EXPECT_EQ(Stored(c.storedColumn), c.storedValue) << "the other program's value is kept";
        // The row was not touched on the page, so the new value can only have come from the stored
        // row taken in by the save.
        EXPECT_EQ(Value(c.storedRow), c.storedValue) << "the page shows what was written";
        EXPECT_FALSE(page->IsModified());
        Close();
    }
}

TEST_F(EmailPageTest, SettingsThatCannotBeReadAreReportedAndSaveStaysOff)
{
    SaveRecipient(QStringLiteral("guard@example.org"));
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        // With the table renamed the database still opens, and only the reading of the settings
        // fails.
        ASSERT_GE(db.Excute(QStringLiteral("ALTER TABLE SMTPServer RENAME TO SMTPServerAway")), 0);
    }
    Open();
    EXPECT_FALSE(page->SettingsRead());
    ASSERT_FALSE(Lines().empty());
    // Only the start of the line is compared, as the error's own words follow the dashes.
    EXPECT_TRUE(Lines().back().text.startsWith(LangText(1, 0xD0000038, 59) + QStringLiteral("----")));
    EXPECT_EQ(Lines().back().colour, kRed);
    // Typing still marks the page as modified; it is the failed read that keeps Save off.
    Type(Row::kServer, QStringLiteral("mail.example.org"));
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(page->SaveEnabled());
    // Called directly, past the disabled command: OnSave has to refuse by itself and leave the
    // worker idle.
    page->OnSave();
    EXPECT_FALSE(page->Slot().busy());

    // Once the settings can be read again, a read brings the stored row back and Save follows
    // the edits again.
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(QStringLiteral("ALTER TABLE SMTPServerAway RENAME TO SMTPServer")), 0);
    }
    ASSERT_TRUE(page->ReadSettings());
    EXPECT_EQ(Value(Row::kNotify1), QStringLiteral("guard@example.org"));
    Type(Row::kServer, QStringLiteral("mail.example.org"));
    EXPECT_TRUE(page->SaveEnabled());
}

// What the page shows as saved is what is stored: texts stored with blanks around them are saved
// as they stand when another row is edited; and a read that fails shows the values last read or
// saved, not the page's defaults.
TEST_F(EmailPageTest, TheRowsShowWhatIsStoredAndAFailedReadTheLastValuesRead)
{
    // Stored through CMailSettings and not typed, so the blanks are in the table before the page
    // sees them: on both sides of the server, before the first recipient and after the third.
    CMailSettings stored;
    stored.Server = QStringLiteral(" mail.example.org ");
    stored.NotifyMail1 = QStringLiteral(" guard@example.org");
    stored.NotifyMail3 = QStringLiteral("night@example.org  ");
    ASSERT_EQ(stored.MailSettingsSave(), 0);
    struct Case {
        uint32_t row;
        const char* column;
        QString value;
    };
    const Case cases[] = {
        {Row::kServer, "Server", stored.Server},
        {Row::kNotify1, "NotifyMail1", stored.NotifyMail1},
        {Row::kNotify3, "NotifyMail3", stored.NotifyMail3},
        {Row::kPort, "Port", QStringLiteral("587")},
    };
    Open();
    // The port is the only row edited; the save must leave the blanks in the other three alone.
    Type(Row::kPort, QStringLiteral("587"));
    page->OnSave();
    ASSERT_TRUE(Idle());
    ASSERT_FALSE(page->IsModified());
    for (const Case& c : cases) {
        EXPECT_EQ(Stored(c.column), c.value) << c.column;
        EXPECT_EQ(Value(c.row), c.value) << c.column;
    }
    Close();
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(QStringLiteral("ALTER TABLE SMTPServer RENAME TO SMTPServerAway")), 0);
    }
    // This page is new and cannot read the table, so the values it shows must have been kept
    // somewhere that outlives the page before it. Port 587 tells them from the defaults, where the
    // port is 25.
    Open();
    EXPECT_FALSE(page->SettingsRead());
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.row), c.value) << c.column << " after a failed read";
}

TEST_F(EmailPageTest, TheTestMailGoesThroughTheSenderAccountAndReportsTheServersAnswer)
{
    SmtpFake smtp;
    ASSERT_NE(smtp.Port(), 0);
    // Set up now for the second half; the first mail goes to another address and is accepted.
    smtp.Refuse("nobody@example.org");
    SaveRecipient(QStringLiteral("guard@example.org"));
    Open();
    SetSenderAccount(smtp.Port());
    ASSERT_TRUE(page->SendTestEnabled());

    page->OnSendTest();
    ASSERT_TRUE(Idle());
    // The text's %s takes the recipient, the first argument of the line.
    EXPECT_EQ(Lines().back().text, LangText(1, 0xD0000038, 54).replace(QStringLiteral("%s"), QStringLiteral("guard@example.org")));
    EXPECT_EQ(Lines().back().colour, kGreen);
    ASSERT_EQ(smtp.Messages().size(), 1u);
    const std::string message = smtp.Messages()[0];
    EXPECT_NE(message.find("From: korvel@example.org"), std::string::npos) << message;
    EXPECT_NE(message.find("To: guard@example.org"), std::string::npos) << message;
    EXPECT_NE(message.find("Subject: Brivane: Test"), std::string::npos) << message;
    EXPECT_NE(message.find("This is a test mail for EMail notification."), std::string::npos) << message;
    // The envelope is checked apart from the From header: the address in angle brackets comes from
    // the MAIL FROM command, not from the message text.
    const std::vector<std::string> commands = smtp.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "MAIL FROM:<korvel@example.org>"), commands.end());

    // A refused recipient: the red line carries the server's words.
    Close();
    SaveRecipient(QStringLiteral("nobody@example.org"));
    // The page has to be opened again to read the new recipient, and the new page needs its own
    // sender maker.
    Open();
    SetSenderAccount(smtp.Port());
    page->OnSendTest();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Lines().back().colour, kRed);
    // 550 is the SMTP reply code for a refused mailbox; it reaches the line through curl's error
    // text.
    EXPECT_TRUE(Lines().back().text.contains(QStringLiteral("550"))) << Lines().back().text.toStdString();
    // Still the one message of the first half: the refused mail was not delivered.
    EXPECT_EQ(smtp.Messages().size(), 1u);
}

TEST_F(EmailPageTest, ThePasswordNeverCrossesALinkWithoutTls)
{
    SmtpFake smtp;
    SaveRecipient(QStringLiteral("guard@example.org"));
    Open();
    // The login makes the sender demand TLS. The fake offers none, so curl gives up, Send returns
    // kMailNoTls and the page shows text 56.
    SetSenderAccount(smtp.Port(), QStringLiteral("korvel"));
    page->OnSendTest();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Lines().back().text, LangText(1, 0xD0000038, 56).replace(QStringLiteral("%s"), QStringLiteral("guard@example.org")));
    EXPECT_EQ(Lines().back().colour, kRed);
    // An AUTH command would mean that the login had begun on the open link.
    for (const std::string& command : smtp.Commands())
        EXPECT_EQ(command.find("AUTH"), std::string::npos) << command;
    EXPECT_TRUE(smtp.Messages().empty());
}

TEST_F(EmailPageTest, SendTestIsRefusedWithAMessageWithoutAccountOrRecipientAndIsOffWhileModified)
{
    struct Case {
        const char* what;
        bool account;
        const char* recipient;
        unsigned message;
    };
    const Case cases[] = {
        {"no sender account", false, "guard@example.org", test_mail::kTextNoAccount},
        {"empty first recipient", true, "", test_mail::kTextNoRecipient},
    };
    for (const Case& c : cases) {
        SaveRecipient(QString::fromLatin1(c.recipient));
        Open();
        // Shared between the test and the senders the maker creates, so the record can still be
        // read when such a sender is gone.
        auto recording = std::make_shared<RecordingSender>();
        if (c.account) {
            MailAccount account;
            account.host = QStringLiteral("127.0.0.1");
            account.sender = QStringLiteral("korvel@example.org");
            ASSERT_TRUE(test_mail::WriteSenderAccount(g_property, account));
        }
        page->SetSenderMaker([recording] {
            struct Forward : IMailSender {
                explicit Forward(std::shared_ptr<RecordingSender> r) : r(std::move(r)) {}
                int Send(const MailAccount& a, const MailMessage& m, const std::atomic<int>* s, QString* e) override
                {
                    return r->Send(a, m, s, e);
                }
                std::shared_ptr<RecordingSender> r;
            };
            return std::make_unique<Forward>(recording);
        });
        // Must stand ready before OnSendTest, which shows its message box within the call.
        commtest::BoxAnswer answer(0);
        page->OnSendTest();
        EXPECT_EQ(answer.Seen(), 1) << c.what;
        EXPECT_EQ(answer.Text(), LangText(1, 0xD0000038, c.message)) << c.what;
        // The refusal comes before the worker is given anything, so there is nothing to wait for.
        EXPECT_FALSE(page->Slot().busy()) << c.what;
        EXPECT_TRUE(recording->messages.empty()) << c.what;
        Close();
        g_property.FindContainer(QString::fromLatin1(test_mail::kContainer), 1);
        // An account without a host counts as none, so the account written for one case does not
        // carry over.
        g_property.SetProperty(QStringLiteral("Host"), QString());
    }

    Open();
    // The edit alone turns Send Test off, in the page's own answer and in the state of its
    // command.
    Type(Row::kNotify1, QStringLiteral("other@example.org"));
    EXPECT_FALSE(page->SendTestEnabled());
    EXPECT_FALSE(CommandEnabled(*page, CAcDockEmailProp::kCmdSendTest));
}

// Runs without the fixture, on a profile and a key file of its own.
TEST(TestMailAccount, AClearPasswordTypedIntoTheProfileIsReadAndStoredBackProtected)
{
    QTemporaryDir dir;
    SetDataProtectionKeyFile(dir.filePath(QStringLiteral("datakey.bin")));
    CPropertiesManager profile;
    ASSERT_EQ(profile.Initialize(dir.filePath(QStringLiteral("profile.xml"))), 1);
    // The container does not exist yet, which gives the default account and no error.
    EXPECT_EQ(test_mail::ReadSenderAccount(profile), MailAccount{});
    ASSERT_EQ(profile.FindContainer(QString::fromLatin1(test_mail::kContainer), 1), 1);
    profile.SetProperty(QStringLiteral("Host"), QStringLiteral(" smtp.example.org "));
    profile.SetProperty(QStringLiteral("Login"), QStringLiteral("korvel"));
    profile.SetProperty(QStringLiteral("Password"), QStringLiteral("typed-in-clear"));
    profile.SetProperty(QStringLiteral("Sender"), QStringLiteral("korvel@example.org"));

    // This first read has two effects: it returns the password as typed and puts the sealed form
    // in its place. The blanks around the host are cut off in the result.
    const MailAccount account = test_mail::ReadSenderAccount(profile);
    EXPECT_EQ(account.host, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(account.port, 25);
    EXPECT_EQ(account.password, QStringLiteral("typed-in-clear"));
    // Finds the container again to look at the raw stored text, past ReadSenderAccount.
    profile.FindContainer(QString::fromLatin1(test_mail::kContainer), 0);
    EXPECT_TRUE(profile.GetString(QStringLiteral("Password")).startsWith(QStringLiteral("$enc1$")));
    // The second read starts from the sealed password and must give the same account as the first,
    // which started from the clear one.
    EXPECT_EQ(test_mail::ReadSenderAccount(profile), account);
    // The key file setting outlasts this test, while the directory it points into goes when the
    // test ends.
    SetDataProtectionKeyFile(QString());
}

} // namespace
