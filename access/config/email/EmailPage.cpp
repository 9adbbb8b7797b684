// The profile first: the property grid's headers hide the name of its rectangle type.
#include "core/PropertiesManager.h"

#include "access/config/email/EmailPage.h"

#include "access/personnel/frame/ModifiedMask.h"
#include "access/personnel/frame/WorkerSinks.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/bars/MenuModel.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"
#include "ui/propgrid/Property.h"


using namespace record_frame;

namespace {

// Length limits that CreateRows gives to the text rows. The port has no limit here because its row
// carries a numeric range instead.
constexpr int kServerMax = 255;
constexpr int kAccountMax = 100;
constexpr int kPasswordMax = 50;
constexpr int kAddressMax = 100;

PropVariant Text(const QString& s) { return PropVariant::Bstr(s); }

QString Lang(int type, unsigned mainId, unsigned stringId) { return LangText(type, mainId, stringId); }

} // namespace

CAcDockEmailProp::CAcDockEmailProp() : SettingsPageBase(kHelpTopic)
{
    SetContextMenu(kMenuSection, {{kCmdSendTest, QStringLiteral("Send Test")}});
}

void CAcDockEmailProp::AddPageCommands()
{
    AddCommand(kCmdSendTest, [this] { OnSendTest(); });
    // This only greys the command. OnSendTest makes the same check again before it acts.
    AddUpdate(kCmdSendTest, [this](CCmdUI& ui) { ui.Enable(SendTestEnabled() ? 1 : 0); });
}

// The first read also builds the grid: ReadSettings ends in ShowSettings, which creates the rows
// when there are none.
void CAcDockEmailProp::StartFirstLoad()
{
    ReadSettings();
}

int CAcDockEmailProp::InitPropList()
{
    PropList().MarkModifiedProperties(true, true);
    return 0;
}

// Returns null for an id with no row, which before CreateRows means every id. ShowSettings and
// PageValues use the result unchecked, so they make sure the map is filled first.
CProperty* CAcDockEmailProp::Row(uint32_t id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

// Must run once only: ShowSettings calls it while m_rows is empty, and the entries made here end
// that state.
void CAcDockEmailProp::CreateRows()
{
    const auto add = [this](CProperty* group, CProperty* row, uint32_t id) {
        group->AddSubItem(row);
        m_rows[id] = row;
    };
    // The option data, 0 or 1, is what the settings fields hold; the option text depends on the
    // language. Typing is off so that a row can't hold text that matches neither option.
    const auto yesNo = [](CProperty* row) {
        row->AddOption(Lang(0, 0, 4), 0);
        row->AddOption(Lang(0, 0, 5), 1);
        row->AllowEdit(false);
        row->SetSortList(false);
    };
    const auto text = [](unsigned section, unsigned textId, uint32_t id, int limit) {
        auto* row = new CProperty(Lang(1, section, textId), Text(QString()), QString(), id);
        row->SetLimitText(limit);
        return row;
    };
    auto* notification = new CProperty(Lang(1, kSection, 10), kNotificationGroup, false);
    auto* server = new CProperty(Lang(1, kServerSection, 13), kServerGroup, false);
    auto* recipients = new CProperty(Lang(1, kServerSection, 20), kRecipientGroup, false);
    for (const auto& [id, textId] : {std::pair{kEnableEvent, 11u}, std::pair{kEnableAlarm, 12u}}) {
        auto* row = new CProperty(Lang(1, kSection, textId), Text(QString()), QString(), id);
        yesNo(row);
        add(notification, row, id);
    }
    add(server, text(kServerSection, 14, kServer, kServerMax), kServer);
    // 25 shows only until ShowSettings puts the port from the settings in its place. The range
    // ends at 65535, the largest value the quint16 conversion in PageValues can keep.
    auto* port = new CProperty(Lang(1, kServerSection, 15), PropVariant::UInt(25), QString(), kPort);
    port->EnableSpinControl(true, 1, 65535);
    add(server, port, kPort);
    add(server, text(kServerSection, 16, kAccount, kAccountMax), kAccount);
    CProperty* password = text(kServerSection, 17, kPassword, kPasswordMax);
    password->EnablePassword();
    add(server, password, kPassword);
    add(recipients, text(kServerSection, 21, kNotify1, kAddressMax), kNotify1);
    add(recipients, text(kServerSection, 22, kNotify2, kAddressMax), kNotify2);
    add(recipients, text(kServerSection, 23, kNotify3, kAddressMax), kNotify3);
    m_rows[kNotificationGroup] = notification;
    m_rows[kServerGroup] = server;
    m_rows[kRecipientGroup] = recipients;
    for (CProperty* group : {notification, server, recipients})
        PropList().AddProperty(group, false, false);
}

void CAcDockEmailProp::ShowSettings()
{
    CPropList& grid = PropList();
    // Painting stays off while rows are created and filled, so nothing between here and the
    // matching call below may return early.
    grid.setUpdatesEnabled(false);
    if (m_rows.empty())
        CreateRows();
    const CMailSettings& s = m_settings;
    // Needs the rows to exist, since the two yes/no texts are looked up in the rows' own options.
    // Any non-zero flag counts as 1, so a stored 2 shows the second option.
    const std::map<uint32_t, PropVariant> values = {
        {kEnableEvent, Text(Row(kEnableEvent)->GetOptionByData(s.EnableEvent ? 1 : 0))},
        {kEnableAlarm, Text(Row(kEnableAlarm)->GetOptionByData(s.EnableAlarm ? 1 : 0))},
        {kServer, Text(s.Server)},
        {kPort, PropVariant::UInt(s.Port)},
        {kAccount, Text(s.Account)},
        {kPassword, Text(s.Password)},
        {kNotify1, Text(s.NotifyMail1)},
        {kNotify2, Text(s.NotifyMail2)},
        {kNotify3, Text(s.NotifyMail3)},
    };
    for (const auto& [id, value] : values) {
        CProperty* row = Row(id);
        // The order matters: the new original goes in first, then the row is reset to it. The
        // other way round, the row would go back to the value of the previous load.
        row->SetOriginalValue(value);
        row->ResetOriginalValue();
    }
    // The value set above is only the option's text. PageValues reads the option's data, so the
    // selection has to be set as well.
    Row(kEnableEvent)->SetCurOptionItemData(s.EnableEvent ? 1 : 0);
    Row(kEnableAlarm)->SetCurOptionItemData(s.EnableAlarm ? 1 : 0);
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

bool CAcDockEmailProp::ReadSettings()
{
    CMailSettings read = m_settings;
    const int r = MailSettingsGet(read);
    // Only a negative result is a failure; zero and positive results both count as read.
    m_readOk = r >= 0;
    // A failed read hands back the values last read or saved while the program runs.
    m_settings = read;
    if (m_readOk) {
        m_modifiedMask = 0;
    } else {
        // Defaults shown now must never overwrite the stored row: Save stays off.
        Report(FailureLine(Lang(1, kSection, kTextReadFailed), r), kRed);
    }
    ShowSettings();
    UpdateCommandUI();
    return m_readOk;
}

int CAcDockEmailProp::OnPropertyModified(int, CProperty* row)
{
    // Send Test depends on this mask, so the commands are refreshed as soon as it changes.
    m_modifiedMask = uint32_t(FollowRowMark(m_modifiedMask, row, 32));
    UpdateCommandUI();
    return 0;
}

// After a failed read no edit can turn Save on; only a later successful ReadSettings can.
bool CAcDockEmailProp::SaveEnabled() const
{
    return m_readOk && SettingsPageBase::SaveEnabled();
}

// The test mail goes to the recipient in m_settings, not to what is typed in the grid, so it is
// offered only while no row is marked as changed and no other work occupies the slot.
bool CAcDockEmailProp::SendTestEnabled() const
{
    return m_modifiedMask == 0 && !Slot().busy();
}

CMailSettings CAcDockEmailProp::PageValues() const
{
    // Starting from a copy keeps any field that has no row, and gives a usable result before the
    // rows exist.
    CMailSettings s = m_settings;
    if (m_rows.empty())
        return s;
    const auto text = [this](uint32_t id) { return Row(id)->GetValue().ToString(); };
    s.EnableEvent = quint8(Row(kEnableEvent)->GetCurOptionItemData() ? 1 : 0);
    s.EnableAlarm = quint8(Row(kEnableAlarm)->GetCurOptionItemData() ? 1 : 0);
    s.Server = text(kServer);
    // toUInt gives 0 for text that is not a number.
    s.Port = quint16(text(kPort).toUInt());
    s.Account = text(kAccount);
    s.Password = text(kPassword);
    s.NotifyMail1 = text(kNotify1);
    s.NotifyMail2 = text(kNotify2);
    s.NotifyMail3 = text(kNotify3);
    return s;
}

// Ties each row id to the field PageValues fills from it. A new setting needs an entry here, in
// PageValues and in ShowSettings, as well as a row.
void CAcDockEmailProp::TakeChanged(CMailSettings& stored, const CMailSettings& page, uint32_t changed)
{
    using M = CMailSettings;
    LayChangedRows(stored, page, changed, SettingsRow{kEnableEvent, &M::EnableEvent},
                   SettingsRow{kEnableAlarm, &M::EnableAlarm}, SettingsRow{kServer, &M::Server},
                   SettingsRow{kPort, &M::Port}, SettingsRow{kAccount, &M::Account},
                   SettingsRow{kPassword, &M::Password}, SettingsRow{kNotify1, &M::NotifyMail1},
                   SettingsRow{kNotify2, &M::NotifyMail2}, SettingsRow{kNotify3, &M::NotifyMail3});
}

void CAcDockEmailProp::OnSave()
{
    if (!SaveEnabled())
        return;
    SettingsSave<CMailSettings> steps;
    steps.read = [](CMailSettings& stored) { return MailSettingsGet(stored); };
    steps.layChanges = &CAcDockEmailProp::TakeChanged;
    steps.write = [](CMailSettings& written) { return written.MailSettingsSave(); };
    steps.section = kSection;
    steps.savedText = kTextSaved;
    steps.failedText = kTextSaveFailed;
    // What was written becomes the page's new base, so the grid and the next test mail use the
    // saved values.
    steps.saved = [this](const CMailSettings& written) {
        m_settings = written;
        ShowSettings();
    };
    StartSettingsSave(PageValues(), std::move(steps));
}

void CAcDockEmailProp::OnSendTest()
{
    using test_mail::Refusal;
    if (!SendTestEnabled())
        return;
    // The sender account comes from the global properties, not from the account rows on this page.
    // Of the three notification addresses only the first receives the test.
    const MailAccount account = test_mail::ReadSenderAccount(*GetGlobalPropMgr());
    const QString recipient = m_settings.NotifyMail1;
    switch (test_mail::CheckTestMail(account, recipient)) {
    case Refusal::NoAccount:
        ExMessageBox(Lang(1, kSection, test_mail::kTextNoAccount), MB_OK | MB_ICONINFORMATION);
        return;
    case Refusal::NoRecipient:
        ExMessageBox(Lang(1, kSection, test_mail::kTextNoRecipient), MB_OK | MB_ICONINFORMATION);
        return;
    case Refusal::None:
        break;
    }
    // A maker that has been set replaces the SMTP sender. Shared ownership keeps the sender alive
    // until the worker is done with it.
    std::shared_ptr<IMailSender> sender = m_senderMaker ? m_senderMaker() : MakeSmtpMailSender();
    std::atomic<int>* stop = Slot().stopFlag();
    // The account and recipient are captured by value, so later edits or a reload don't affect a
    // running test. The stop flag is a plain pointer into the slot, which must outlive the worker.
    StartWorker([sender, account, recipient, stop](StatusSink& sink) {
        test_mail::SendTestMail(*sender, account, recipient, stop, sink);
    });
}
