// The global rule page and the employee-care page in their sites on a fixture database: the mode
// with its flags, rates and question, a failed switch to basic mode that rolls back and asks
// again; the care defaults, a failed read that keeps Save off, and the test mail over STARTTLS to
// a loopback fake (the login only once encrypted) or to a server that is not there.

// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/engine/CareSettings.h"
#include "attendance/ui/rules/AtDockCareProp.h"
#include "attendance/ui/rules/AtDockGRegularProp.h"
#include "attendance/ui/tests/AtSiteTestSupport.h"
#include "attendance/ui/tests/SmtpTlsFake.h"

#include "ui/panes/DockReportPane.h"
#include "ui/propgrid/PropKinds.h"

#include <algorithm>

using namespace sitetest;
using namespace global_rule;

namespace {

// Passed to the base fixture by the constructor, so each test here runs with the same day as
// today.
const QDate kSettingsToday(2026, 5, 4);

class SettingsPagesTest : public AtSiteTest {
protected:
    SettingsPagesTest() : AtSiteTest(kSettingsToday) {}
    void SetUp() override
    {
        AtSiteTest::SetUp();
        // The care page falls back on the values last read or saved when a read fails, so a copy
        // left over from one test could show up in the next. It is reset both after the base
        // set-up and after the base tear-down.
        ResetCareSettingsCopy();
    }
    void TearDown() override
    {
        AtSiteTest::TearDown();
        ResetCareSettingsCopy();
    }

    // Switches to the site and takes the page from its pane 1. The result is null when there is no
    // active site or the pane is of another type, so callers assert on it before use. A page
    // pointer belongs to one visit: after a change of site, fetch it again.
    template <class Page>
    Page* OpenPage(int site)
    {
        subsystem.ChangeSite(site);
        return AccessSite() ? dynamic_cast<Page*>(AccessSite()->Pane(1)) : nullptr;
    }
    // Waits for the page's worker to end, then runs the pending GUI events so that what they
    // change on the page is in place before the caller checks it. The result is taken before those
    // events run.
    template <class Page>
    bool Idle(Page* page)
    {
        const bool idle = commtest::WaitUntil([page] { return !page->WorkerRunning(); });
        QApplication::processEvents();
        return idle;
    }
    // An empty log gives an empty string, so a test that expects a line fails in its comparison
    // instead of calling back() on an empty vector.
    QString NewestLine() const
    {
        const std::vector<QString> lines = ReportTexts();
        return lines.empty() ? QString() : lines.back();
    }
    QString AllLines() const
    {
        QString all;
        const CReportLog& log = AccessSite()->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i)
            all += log.Line(i) + QLatin1Char('\n');
        return all;
    }
    // Makes an edit as the grid would: the text that belongs to the option, its data and the
    // modified flag are set first, and the page is told last, so that its handler sees a finished
    // row.
    template <class Page>
    void Choose(Page* page, int id, int option)
    {
        CProperty* row = page->Row(id);
        row->SetValue(PropVariant::Bstr(row->GetOptionByData(uint32_t(option))));
        row->SetCurOptionItemData(uint32_t(option));
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    // The same sequence for a row with a free value. The caller picks the variant kind: Bstr for
    // the rates and mail texts, Int for the fault threshold.
    template <class Page>
    void Type(Page* page, int id, const PropVariant& value)
    {
        CProperty* row = page->Row(id);
        row->SetValue(value);
        row->SetModifiedFlag();
        page->OnPropertyModified(0, row);
    }
    // The column is pasted into the statement because SQL can bind values but not column names;
    // pass literals only.
    int GlobalField(const char* column)
    {
        return Count(QStringLiteral("SELECT %1 FROM AttGlobalRegular WHERE GRegularID = 1").arg(QLatin1String(column)));
    }
    static QString GlobalText(unsigned id) { return LangText(1, CAtDockGRegularProp::kSection, id); }
};

TEST_F(SettingsPagesTest, ModeOneSetsTheFlagsShowsTheRatesAndStoresTwoDigitRates)
{
    auto* page = OpenPage<CAtDockGRegularProp>(12);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Row(kShiftDayRate), nullptr);
    // The starting state is checked first, so that the visible and enabled rows further down are
    // known to come from the choice of mode.
    EXPECT_FALSE(page->Row(kShiftDayRate)->IsVisible());
    EXPECT_FALSE(page->Row(kShiftDayFlag)->IsEnabled());
    Choose(page, kMode, 1);
    for (int id : {kShiftDayFlag, kRestDayFlag, kHolidayFlag}) {
        EXPECT_EQ(page->Row(id)->GetCurOptionItemData(), 1u) << id;
        EXPECT_TRUE(page->Row(id)->IsEnabled()) << id;
    }
    for (int id : {kShiftDayRate, kRestDayRate, kHolidayRate, kOTLimit, kDefaultTimes})
        EXPECT_TRUE(page->Row(id)->IsVisible()) << id;
    EXPECT_EQ(page->Row(kShiftDayRate)->FormatProperty(), QStringLiteral("1.5"));
    // The two rates are the edges of two-digit input: "05" must be stored as the number 5, and
    // "99" must arrive whole.
    Type(page, kShiftDayRate, PropVariant::Bstr(QStringLiteral("05")));
    Type(page, kRestDayRate, PropVariant::Bstr(QStringLiteral("99")));
    {
        // The question is asked inside OnSave, so the answer has to exist before the call. The
        // block ends its life before the next save sets up its own.
        commtest::BoxAnswer ok(0);
        page->OnSave();
        EXPECT_EQ(ok.Text(), GlobalText(GlobalRuleEditModel::kAskToExtended));
    }
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(GlobalField("Mode"), 1);
    EXPECT_EQ(GlobalField("ShiftDayOTRate"), 5);
    EXPECT_EQ(GlobalField("RestDayOTRate"), 99);
    // Nobody typed this flag; it was set by choosing mode 1 and has to be saved along with the
    // typed rates.
    EXPECT_EQ(GlobalField("HolidayOTFlag"), 1);
    EXPECT_EQ(page->IsModified(), 0);

    // No mode change: no question.
    Type(page, kFault1, PropVariant::Int(20));
    // Answer 1 refuses, so a question that did appear would be counted.
    commtest::BoxAnswer none(1);
    page->OnSave();
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(none.Seen(), 0);
    EXPECT_EQ(GlobalField("FaultTime1"), 20);
}

// A Save writes the operator's edit over what is stored now: a field another program stored after
// the page read the row (the e-mail page shares the care page's server) is kept, and shown.
TEST_F(SettingsPagesTest, ASaveGoesOverWhatAnotherProgramStoredMeanwhile)
{
    CCareSettings care;
    care.CareMail1 = QStringLiteral("boss@example.test");
    ASSERT_EQ(CareSettingsSave(care), 0);

    auto* carePage = OpenPage<CAtDockCareProp>(15);
    ASSERT_NE(carePage, nullptr);
    // This must come after the page has opened and read the row. Run earlier, the page would
    // simply read the new server and the test would prove nothing.
    Run(QStringLiteral("UPDATE SMTPServer SET Server = 'mail.elsewhere.test' WHERE SmtpID = 1"));
    commtest::TypeInRow(carePage->PropList(), carePage->Row(CAtDockCareProp::kMail2), QStringLiteral("hr@example.test"));
    carePage->OnSave();
    ASSERT_TRUE(Idle(carePage));
    const auto storedText = [this](const char* column) {
        EXPECT_GE(db.Query(QStringLiteral("SELECT %1 FROM SMTPServer WHERE SmtpID = 1").arg(QLatin1String(column))), 0);
        return db.HasData() ? db.GetField(0).toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(storedText("CareMail2"), QStringLiteral("hr@example.test"));
    EXPECT_EQ(storedText("Server"), QStringLiteral("mail.elsewhere.test")) << "the other program's server is kept";
    EXPECT_EQ(carePage->Row(CAtDockCareProp::kServer)->GetValue().ToString(), QStringLiteral("mail.elsewhere.test"));

    subsystem.ChangeSite(13);
    auto* rulePage = OpenPage<CAtDockGRegularProp>(12);
    ASSERT_NE(rulePage, nullptr);
    Run(QStringLiteral("UPDATE AttGlobalRegular SET FaultTime2 = 45 WHERE GRegularID = 1"));
    Type(rulePage, kFault1, PropVariant::Int(20));
    rulePage->OnSave();
    ASSERT_TRUE(Idle(rulePage));
    EXPECT_EQ(GlobalField("FaultTime1"), 20);
    EXPECT_EQ(GlobalField("FaultTime2"), 45) << "the other program's threshold is kept";
    // Only the first threshold was typed, so 45 can only have reached this row from the database
    // after the page was opened.
    EXPECT_EQ(rulePage->Row(kFault2)->GetValue().ToString(), QStringLiteral("45"));
    EXPECT_EQ(rulePage->IsModified(), 0);
}

TEST_F(SettingsPagesTest, FailedSwitchToBasicModeRollsBackAndAsksAgain)
{
    Run(QStringLiteral("UPDATE AttGlobalRegular SET Mode = 1, ShiftDayOTFlag = 1 WHERE GRegularID = 1"));
    Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Early')"));
    // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open. A day
    // rule deleted earlier in that transaction therefore comes back only if the save itself rolls
    // back.
    Run(QStringLiteral("CREATE TRIGGER NoRule BEFORE UPDATE ON AttGlobalRegular BEGIN SELECT RAISE(ABORT, 'no'); END"));
    auto* page = OpenPage<CAtDockGRegularProp>(12);
    ASSERT_NE(page, nullptr);
    Choose(page, kMode, 0);
    EXPECT_FALSE(page->Row(kShiftDayRate)->IsVisible());
    {
        commtest::BoxAnswer ok(0);
        page->OnSave();
        EXPECT_EQ(ok.Text(), GlobalText(GlobalRuleEditModel::kAskToBasic));
    }
    ASSERT_TRUE(Idle(page));
    EXPECT_TRUE(NewestLine().startsWith(GlobalText(52))) << NewestLine().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 1) << "rolled back";
    EXPECT_EQ(GlobalField("Mode"), 1);
    // The edit stays pending after the failure, which is what lets the next OnSave try the switch
    // again without a new choice.
    EXPECT_EQ(page->IsModified(), 1);
    {
        commtest::BoxAnswer cancel(1);
        page->OnSave();
        EXPECT_EQ(cancel.Text(), GlobalText(GlobalRuleEditModel::kAskToBasic)) << "the retry asks again";
    }
    // Refusing the question ends the save before a worker is started, so there is nothing to wait
    // for here.
    EXPECT_FALSE(page->WorkerRunning());
    // With the trigger gone, the same pending edit goes through: the mode becomes 0 and the day
    // rule is deleted with it.
    Run(QStringLiteral("DROP TRIGGER NoRule"));
    commtest::BoxAnswer ok(0);
    page->OnSave();
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(GlobalField("Mode"), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 0);
}

// The global rule page's first worker is its first load: leaving the site while it runs (its
// changes dropped) stops it and waits, without the busy message.
TEST_F(SettingsPagesTest, LeavingTheGlobalRuleWhileItsFirstSaveRunsStopsIt)
{
    // The recursion adds ids up to 400. The trigger below joins the table with itself three times,
    // so one update has to count at least 400 * 400 * 400 = 64,000,000 rows, long enough to leave
    // the site meanwhile.
    Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < 400) "
                       "INSERT INTO Employee (EmployeeID, EmployeeName) SELECT id, 'Staff ' || id FROM n"));
    // A save that takes its time.
    Run(QStringLiteral("CREATE TRIGGER SlowRule BEFORE UPDATE ON AttGlobalRegular BEGIN "
                       "SELECT count(*) FROM Employee a, Employee b, Employee c; END"));
    auto* page = OpenPage<CAtDockGRegularProp>(12);
    ASSERT_NE(page, nullptr);
    Type(page, kFault1, PropVariant::Int(20));
    page->OnSave();
    // If the save had already ended, the rest would pass without testing a running worker.
    ASSERT_TRUE(page->WorkerRunning());
    commtest::BoxAnswer drop(1);
    // Takes over only once the first box has been answered, so the question about unsaved changes
    // goes to drop and any later box is counted here.
    commtest::BoxAnswer busy(0, [&drop] { return drop.Seen() > 0; });
    EXPECT_EQ(AccessSite()->OnSwitching(), 1);
    EXPECT_EQ(drop.Text(), LangText(1, 2, 20));
    EXPECT_EQ(busy.Seen(), 0) << busy.Text().toStdString();
    // Idle is deliberately not called before this check: OnSwitching itself must have waited for
    // the worker.
    EXPECT_FALSE(page->WorkerRunning()) << "waited for";
}

TEST_F(SettingsPagesTest, NewDatabaseShowsCareDefaults)
{
    auto* page = OpenPage<CAtDockCareProp>(15);
    ASSERT_NE(page, nullptr);
    // Shows that the values below come from a read that worked, not from the fallback after a
    // failed one.
    EXPECT_TRUE(page->SettingsRead());
    EXPECT_EQ(page->Row(CAtDockCareProp::kEnableCare)->GetCurOptionItemData(), 0u);
    EXPECT_EQ(page->Row(CAtDockCareProp::kArriveTime)->FormatProperty(), QStringLiteral("09:00"));
    EXPECT_EQ(page->Row(CAtDockCareProp::kPort)->GetValue().ToString(), QStringLiteral("25"));
    EXPECT_TRUE(page->SendTestEnabled());
    Type(page, CAtDockCareProp::kMail1, PropVariant::Bstr(QStringLiteral("boss@example.test")));
    EXPECT_FALSE(page->SendTestEnabled()) << "the test mail uses the stored settings only";
    EXPECT_TRUE(page->SaveEnabled());
}

TEST_F(SettingsPagesTest, FailedReadKeepsSaveOff)
{
    // Renaming makes each query on the table fail but keeps its row, so the opposite rename below
    // restores it unchanged.
    Run(QStringLiteral("ALTER TABLE SMTPServer RENAME TO SMTPServerAway"));
    auto* page = OpenPage<CAtDockCareProp>(15);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->SettingsRead());
    EXPECT_TRUE(NewestLine().startsWith(LangText(1, CAtDockCareProp::kSection, CAtDockCareProp::kTextReadFailed)));
    Type(page, CAtDockCareProp::kServer, PropVariant::Bstr(QStringLiteral("mail.example.test")));
    EXPECT_FALSE(page->SaveEnabled());
    // Called directly, past the disabled button: OnSave must refuse by itself and start no worker.
    page->OnSave();
    EXPECT_FALSE(page->WorkerRunning());
    Run(QStringLiteral("ALTER TABLE SMTPServerAway RENAME TO SMTPServer"));
    EXPECT_TRUE(page->ReadSettings());
    // The same edit as before, now after a good read, turns Save on. This shows that the failed
    // read was what held it off.
    Type(page, CAtDockCareProp::kServer, PropVariant::Bstr(QStringLiteral("mail.example.test")));
    EXPECT_TRUE(page->SaveEnabled());
}

// What the page shows as saved is what is stored: texts stored with blanks around them are saved
// as they stand when another row is edited; and a read that fails shows the values last read or
// saved, not the page's defaults.
TEST_F(SettingsPagesTest, CareRowsShowWhatIsStoredAndAFailedReadTheLastValuesRead)
{
    // The blanks stand on both sides, only in front and only behind, so trimming at either end
    // would change at least one of the texts.
    CCareSettings stored;
    stored.Server = QStringLiteral(" mail.example.test ");
    stored.CareMail1 = QStringLiteral(" boss@example.test");
    stored.CareMail2 = QStringLiteral("hr@example.test  ");
    ASSERT_EQ(CareSettingsSave(stored), 0);
    // Ties a grid row to its column and expected value, so one table serves both the check after
    // the save and the one after the failed read.
    struct Case {
        int row;
        const char* column;
        QString value;
    };
    const Case cases[] = {
        {CAtDockCareProp::kServer, "Server", stored.Server},
        {CAtDockCareProp::kMail1, "CareMail1", stored.CareMail1},
        {CAtDockCareProp::kMail2, "CareMail2", stored.CareMail2},
        {CAtDockCareProp::kPort, "Port", QStringLiteral("587")},
    };
    auto* page = OpenPage<CAtDockCareProp>(15);
    ASSERT_NE(page, nullptr);
    commtest::TypeInRow(page->PropList(), page->Row(CAtDockCareProp::kPort), QStringLiteral("587"));
    ASSERT_TRUE(page->SaveEnabled());
    page->OnSave();
    ASSERT_TRUE(Idle(page));
    ASSERT_EQ(page->IsModified(), 0);
    const auto storedText = [this](const char* column) {
        EXPECT_GE(db.Query(QStringLiteral("SELECT %1 FROM SMTPServer WHERE SmtpID = 1").arg(QLatin1String(column))), 0);
        return db.HasData() ? db.GetField(0).toString() : QStringLiteral("<none>");
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedText(c.column), c.value) << c.column;
        EXPECT_EQ(page->Row(c.row)->GetValue().ToString(), c.value) << c.column;
    }
    Run(QStringLiteral("ALTER TABLE SMTPServer RENAME TO SMTPServerAway"));
    // Going to another site and back makes the page read again, this time from the missing table.
    // Port tells the two outcomes apart: the last saved value is 587, while the default is 25.
    subsystem.ChangeSite(13);
    page = OpenPage<CAtDockCareProp>(15);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->SettingsRead());
    for (const Case& c : cases)
        EXPECT_EQ(page->Row(c.row)->GetValue().ToString(), c.value) << c.column << " after a failed read";
}

TEST_F(SettingsPagesTest, TestMailLogsInOnlyAfterStartTlsAndReportsAnAbsentServer)
{
    SmtpTlsFake fake;
    ASSERT_NE(fake.Port(), 0);
    // The test mail uses stored settings, so they are written before the page opens and reads
    // them. The second address is there to show that it gets no mail.
    Run(QStringLiteral("UPDATE SMTPServer SET Server = 'localhost', Port = ?, Account = 'care@example.test', "
                       "Password = 'secret', CareMail1 = 'boss@example.test', CareMail2 = 'other@example.test' "
                       "WHERE SmtpID = 1"),
        {fake.Port()});
    auto* page = OpenPage<CAtDockCareProp>(15);
    ASSERT_NE(page, nullptr);
    const QString caFile = fake.CaFile();
    // The maker is called later, when the mail is sent, so it holds its own copy of the path. The
    // fake's CA file lets the sender verify the fake's certificate.
    page->SetSenderMaker([caFile] { return MakeSmtpMailSender({2000, 5000}, caFile); });
    page->OnSendTest();
    ASSERT_TRUE(Idle(page));
    const QString sent = LangText(1, CAtDockCareProp::kSection, 54).replace(QStringLiteral("%s"),
                                                                            QStringLiteral("boss@example.test"));
    EXPECT_EQ(NewestLine(), sent) << AllLines().toStdString();
    const std::vector<std::string> commands = fake.Commands();
    // Gives the index of the first command that begins with the text, or commands.size() if there
    // is none. Since a missing AUTH would also count as later than "<TLS>", both are first
    // asserted to be present; a missing STARTTLS fails its comparison by itself.
    const auto at = [&commands](const std::string& start) {
        return std::find_if(commands.begin(), commands.end(),
                            [&start](const std::string& c) { return c.rfind(start, 0) == 0; })
               - commands.begin();
    };
    ASSERT_LT(at("<TLS>"), long(commands.size()));
    ASSERT_LT(at("AUTH"), long(commands.size()));
    EXPECT_LT(at("STARTTLS"), at("<TLS>"));
    EXPECT_LT(at("<TLS>"), at("AUTH")) << "the password crosses only the encrypted link";
    EXPECT_EQ(at("RCPT TO:<other"), long(commands.size())) << "the test goes to the first address only";
    ASSERT_EQ(fake.Messages().size(), 1u);
    EXPECT_NE(fake.Messages().front().find("This is a test mail for employee care."), std::string::npos);
    EXPECT_FALSE(AllLines().contains(QStringLiteral("secret")));

    // A port where nobody listens: a red line, well within the time-out.
    quint16 absent = 0;
    // Listening first yields a port number that was free a moment ago; closing the socket leaves
    // nobody behind it.
    const int probe = ListenOnLoopback(absent);
    ASSERT_GE(probe, 0);
    close(probe);
    Run(QStringLiteral("UPDATE SMTPServer SET Port = ? WHERE SmtpID = 1"), {absent});
    // The page still holds the fake's port, so it has to read the changed row before the second
    // send.
    ASSERT_TRUE(page->ReadSettings());
    page->OnSendTest();
    ASSERT_TRUE(Idle(page));
    const QString failed = LangText(1, CAtDockCareProp::kSection, 55);
    // Only the part before the placeholder is compared, because the text filled in there and after
    // it is not fixed by this test.
    EXPECT_TRUE(NewestLine().startsWith(failed.left(failed.indexOf(QStringLiteral("%s")))))
        << NewestLine().toStdString();
    EXPECT_FALSE(AllLines().contains(QStringLiteral("secret")));
}

} // namespace
