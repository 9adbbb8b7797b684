/*
 * Shows the care settings in a property grid, saves the edited fields and sends a test mail.
 * ReadSettings fills m_settings and m_readOk, and ShowSettings then creates the rows on first use
 * and loads them. Edits stay in the rows and are noted in m_modifiedMask; m_settings changes only
 * after a read or a finished save. OnSave hands the page's values and the read, merge and write
 * steps to the base class, while OnSendTest works from m_settings on the worker.
 */
#include "attendance/ui/rules/AtDockCareProp.h"

#include "access/config/email/TestMail.h"
#include "access/personnel/frame/ModifiedMask.h"
#include "core/Language.h"
#include "ui/bars/MenuModel.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"


using namespace record_frame;

namespace {

constexpr unsigned kCareSavedText = 51;
constexpr unsigned kCareFailedText = 52;
constexpr int kServerMax = 255;
constexpr int kAccountMax = 100;
constexpr int kPasswordMax = 50;
constexpr int kAddressMax = 100;

QString CareText(unsigned id) { return LangText(1, CAtDockCareProp::kSection, id); }
PropVariant Str(const QString& s) { return PropVariant::Bstr(s); }

const test_mail::MailLines kCareMailLines{CAtDockCareProp::kSection, 53, 54, 55, 56};

} // namespace

CAtDockCareProp::CAtDockCareProp() : SettingsPageBase(kHelpTopic)
{
    SetContextMenu(kMenuSection, {{kCmdSendTest, QStringLiteral("Send Test")}});
}

void CAtDockCareProp::AddPageCommands()
{
    AddCommand(kCmdSendTest, [this] { OnSendTest(); });
    // The command's state comes from the same test that OnSendTest makes again before it starts.
    AddUpdate(kCmdSendTest, [this](CCmdUI& ui) { ui.Enable(SendTestEnabled() ? 1 : 0); });
}

int CAtDockCareProp::InitPropList()
{
    PropList().MarkModifiedProperties(true, true);
    return 0;
}

void CAtDockCareProp::StartFirstLoad()
{
    ReadSettings();
}

// Gives null for an unknown id and for any id before CreateRows has run, so callers that use the
// result directly must make sure the rows exist.
CProperty* CAtDockCareProp::Row(uint32_t id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

// Runs once, while m_rows is empty. The id given to each row is its key in m_rows and the link to
// its settings field in TakeChanged.
void CAtDockCareProp::CreateRows()
{
    const auto text = [](unsigned label, uint32_t id, int limit) {
        auto* row = new CProperty(CareText(label), Str(QString()), QString(), id);
        row->SetLimitText(limit);
        return row;
    };
    // The groups are numbered from 0x100, clear of the row ids 0 to 8.
    auto* care = new CProperty(CareText(10), 0x100, false);
    auto* server = new CProperty(CareText(13), 0x101, false);
    auto* mails = new CProperty(CareText(20), 0x102, false);
    auto* enable = new CProperty(CareText(11), Str(QString()), QString(), kEnableCare);
    // The option data 0 and 1 are what PageValues reads back, so the texts can change with the
    // language.
    AddOptions(enable, {{LangText(0, 0, 4), 0}, {LangText(0, 0, 5), 1}});
    auto* port = new CProperty(CareText(15), PropVariant::UInt(25), QString(), kPort);
    // The upper limit is the largest value the 16-bit port field can hold.
    port->EnableSpinControl(true, 1, 65535);
    CProperty* password = text(17, kPassword, kPasswordMax);
    password->EnablePassword();
    const std::pair<CProperty*, CProperty*> rows[] = {
        {care, enable},
        {care, new CPropTime(CareText(12), 0, QString(), kArriveTime, false)},
        {server, text(14, kServer, kServerMax)},
        {server, port},
        {server, text(16, kAccount, kAccountMax)},
        {server, password},
        {mails, text(21, kMail1, kAddressMax)},
        {mails, text(22, kMail2, kAddressMax)},
        {mails, text(23, kMail3, kAddressMax)},
    };
    for (const auto& [group, row] : rows) {
        // m_rows keeps plain pointers for lookup and this class never deletes them.
        group->AddSubItem(row);
        m_rows[row->GetData()] = row;
    }
    for (CProperty* group : {care, server, mails})
        PropList().AddProperty(group, false, false);
}

void CAtDockCareProp::ShowSettings()
{
    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    if (m_rows.empty())
        CreateRows();
    const CCareSettings& s = m_settings;
    // The option is chosen before the map is built, because the map takes this row's value from
    // the row itself.
    ShowOption(Row(kEnableCare), s.EnableCare ? 1 : 0);
    const std::map<uint32_t, PropVariant> values = {
        {kEnableCare, Row(kEnableCare)->GetValue()},
        {kArriveTime, PropVariant::UI2(s.ArriveTime)},
        {kServer, Str(s.Server)},
        {kPort, PropVariant::UInt(s.Port)},
        {kAccount, Str(s.Account)},
        {kPassword, Str(s.Password)},
        {kMail1, Str(s.CareMail1)},
        {kMail2, Str(s.CareMail2)},
        {kMail3, Str(s.CareMail3)},
    };
    for (const auto& [id, value] : values) {
        // The new original goes in before the reset, which would otherwise work from the old one.
        Row(id)->SetOriginalValue(value);
        Row(id)->ResetOriginalValue();
    }
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

bool CAtDockCareProp::ReadSettings()
{
    CCareSettings read = m_settings;
    const int r = CareSettingsGet(read);
    m_readOk = r >= 0;
    // A failed read hands back the values last read or saved while the program runs.
    m_settings = read;
    if (m_readOk) {
        m_modifiedMask = 0;
    } else {
        // What is shown now must never overwrite the stored row: Save stays off.
        Report(FailureLine(CareText(kTextReadFailed), r), kRed);
    }
    // The rows are loaded after a failed read too; the commands are refreshed last because they
    // depend on m_readOk and the mask set above.
    ShowSettings();
    UpdateCommandUI();
    return m_readOk;
}

int CAtDockCareProp::OnPropertyModified(int, CProperty* row)
{
    // Send Test needs an empty mask, so the commands are refreshed after each edit.
    m_modifiedMask = uint32_t(FollowRowMark(m_modifiedMask, row, 32));
    UpdateCommandUI();
    return 0;
}

bool CAtDockCareProp::SaveEnabled() const
{
    // The base class knows nothing of m_readOk; without this test, fallback values shown after a
    // failed read could be saved.
    return m_readOk && SettingsPageBase::SaveEnabled();
}

bool CAtDockCareProp::SendTestEnabled() const
{
    // The mail is built from m_settings and not from the rows, so it would ignore pending edits;
    // hence no test while a row is changed or the worker is busy.
    return m_readOk && m_modifiedMask == 0 && !Slot().busy();
}

CCareSettings CAtDockCareProp::PageValues() const
{
    // Starts from the last known settings, so fields without a row keep their values and a page
    // without rows returns them unchanged.
    CCareSettings s = m_settings;
    if (m_rows.empty())
        return s;
    const auto text = [this](uint32_t id) { return Row(id)->GetValue().ToString(); };
    s.EnableCare = uint8_t(Row(kEnableCare)->GetCurOptionItemData() ? 1 : 0);
    s.ArriveTime = ClockTime(Row(kArriveTime)->GetValue().ToUInt64());
    s.Server = text(kServer);
    s.Port = uint16_t(text(kPort).toUInt());
    s.Account = text(kAccount);
    s.Password = text(kPassword);
    s.CareMail1 = text(kMail1);
    s.CareMail2 = text(kMail2);
    s.CareMail3 = text(kMail3);
    return s;
}

void CAtDockCareProp::TakeChanged(CCareSettings& stored, const CCareSettings& page, uint32_t changed)
{
    using C = CCareSettings;
    // If only the server row was edited, Server comes from the page and the other eight fields
    // stay as stored. A new row needs its pair here, or its edits will not reach the stored
    // settings.
    LayChangedRows(stored, page, changed, SettingsRow{kEnableCare, &C::EnableCare},
                   SettingsRow{kArriveTime, &C::ArriveTime}, SettingsRow{kServer, &C::Server},
                   SettingsRow{kPort, &C::Port}, SettingsRow{kAccount, &C::Account},
                   SettingsRow{kPassword, &C::Password}, SettingsRow{kMail1, &C::CareMail1},
                   SettingsRow{kMail2, &C::CareMail2}, SettingsRow{kMail3, &C::CareMail3});
}

void CAtDockCareProp::OnSave()
{
    if (!SaveEnabled())
        return;
    SettingsSave<CCareSettings> steps;
    // The row is read again at save time because the mail settings elsewhere share it; changes
    // made there since this page loaded survive in the fields not edited here.
    steps.read = [](CCareSettings& stored) { return CareSettingsGet(stored); };
    steps.layChanges = &CAtDockCareProp::TakeChanged;
    steps.write = [](CCareSettings& written) { return CareSettingsSave(written); };
    steps.section = kSection;
    steps.savedText = kCareSavedText;
    steps.failedText = kCareFailedText;
    // What was written becomes the new base for later edits and for the test mail.
    steps.saved = [this](const CCareSettings& written) {
        m_settings = written;
        ShowSettings();
    };
    StartSettingsSave(PageValues(), std::move(steps));
}

MailAccount CAtDockCareProp::AccountOf(const CCareSettings& s)
{
    MailAccount account;
    // Host and sender lose surrounding spaces, while login and password pass exactly as stored,
    // since a space can be part of them.
    account.host = s.Server.trimmed();
    account.port = s.Port;
    account.login = s.Account;
    account.password = s.Password;
    account.sender = s.Account.trimmed();
    return account;
}

MailMessage CAtDockCareProp::TestMessage(const CCareSettings& s)
{
    MailMessage message;
    // Only the first address gets the test; the other two are not tried.
    message.recipients = {s.CareMail1.trimmed()};
    message.subject = QStringLiteral("Brivane: Test");
    message.bodyLines = {QStringLiteral("This is a test mail for employee care.")};
    message.mailer = QStringLiteral("Korvel test mail");
    return message;
}

void CAtDockCareProp::OnSendTest()
{
    if (!SendTestEnabled())
        return;
    // A shared pointer lets the closure below be copied and keeps the sender alive until the
    // worker is done with it.
    std::shared_ptr<IMailSender> sender = m_senderMaker ? m_senderMaker() : MakeSmtpMailSender();
    // Account and message are built before the start, so the worker holds its own copies and never
    // reads m_settings.
    const MailAccount account = AccountOf(m_settings);
    const MailMessage message = TestMessage(m_settings);
    // The flag belongs to the slot, so the worker must end before the slot goes; the destructor
    // sees to that with endNow.
    std::atomic<int>* stop = Slot().stopFlag();
    StartWorker([sender, account, message, stop](StatusSink& sink) {
        test_mail::SendMailWithLines(*sender, account, message, kCareMailLines, stop, sink);
    });
}
