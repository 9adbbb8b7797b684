/*
 * Lists the terminals, runs commands on the selected ones and edits them on a property page. A
 * command copies the selected records, and StartTerminalWalk works through the copies on a worker,
 * so the list items are not touched from there. Afterwards the list catches up in one of two ways:
 * TakeRowsNow stores fresh records into the existing items, or a pending reload makes
 * OnWorkerDeleted read the whole list again. The page overlays its modified rows on the shown
 * record, checks the result and sends it with a mask of changed fields.
 */
#include "access/personnel/face/FaceTerminalSite.h"

#include "access/personnel/face/FaceDialogs.h"
#include "access/personnel/face/FaceRules.h"
#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/frame/DownloadSetupRule.h"
#include "access/service/AcServer.h"
#include "access/service/ServiceTypes.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/User.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/WorkerSlot.h"

#include <QTimer>

#include <map>
#include <utility>

using namespace record_frame;
using namespace face;

namespace {

// Error flags of a refused terminal the page finds itself (the service's are 1, 2 and 4).
constexpr uint32_t kEmptyNameFlag = 0x01;
constexpr uint32_t kEmptyAddressFlag = 0x08;
// Used by Detect alone, so an empty address there gets another message than the one on save.
constexpr uint32_t kDetectEmptyAddressFlag = 0x80;
constexpr unsigned kSiteRefusalBox = MB_ICONERROR;
constexpr int kDetectScreen = 2;

RecordPaneSpec TerminalPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = kTerminalSection;
    spec.menuSection = CAcDockMirovDevPane::kMenuSection;
    spec.toolTipSection = int(kTerminalSection);
    spec.helpTopic = CAcDockMirovDevPane::kHelpTopic;
    spec.rootText = {1, kTerminalSection, 1};
    spec.recordImage = kAccessImage;
    spec.newRecordText = {1, kTerminalSection, 2};
    spec.logRemoved = 46;
    spec.menu = {{32785, "Select All"},        {32786, "Invert Select"},     {0, ""},
                 {32787, "Add BioDevive"},     {32788, "Delete BioDevice"},  {0, ""},
                 {32795, "Detect BioDevice"},  {32792, "Adjust Time"},       {32790, "Download Setup"},
                 {0, ""},                      {32906, "Set IPAddress "},    {32907, "Change Password"},
                 {0, ""},                      {32902, "Download BioDevice"}, {32903, "Download AllBioDevice"}};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RemoveItem;
    return spec;
}

BioSystemTime BioTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Qt counts Monday as 1 to Sunday as 7; the remainder by 7 turns Sunday into 0 and leaves the
    // other days as they are. The weekday stands between month and day.
    return {uint16_t(d.year()), uint16_t(d.month()), uint16_t(d.dayOfWeek() % 7), uint16_t(d.day()), uint16_t(t.hour()),
            uint16_t(t.minute()), uint16_t(t.second()), uint16_t(t.msec())};
}

} // namespace

// ---- pane ----

CAcDockMirovDevPane::CAcDockMirovDevPane() : RecordPane(TerminalPaneSpec()), m_clock([] { return QDateTime::currentDateTime(); })
{
    const auto selected = [this](CCmdUI& ui) { ui.Enable(SelectedCount() > 0 ? 1 : 0); };
    const std::pair<unsigned, void (CAcDockMirovDevPane::*)()> commands[] = {
        {kCmdDetect, &CAcDockMirovDevPane::Detect},         {kCmdClock, &CAcDockMirovDevPane::AdjustTime},
        {kCmdSetAddress, &CAcDockMirovDevPane::SetAddress}, {kCmdPassword, &CAcDockMirovDevPane::ChangePassword},
        {kCmdDownload, &CAcDockMirovDevPane::DownloadSelected}, {kCmdDownloadAll, &CAcDockMirovDevPane::DownloadAll},
    };
    // The handler is copied into the closure under its own name because a C++17 lambda cannot
    // capture a structured binding directly.
    for (const auto& [id, handler] : commands)
        AddCommand(id, [this, handler = handler] { (this->*handler)(); });
    for (unsigned id : {kCmdDetect, kCmdClock, kCmdPassword})
        AddUpdate(id, selected);
    // One terminal at a time: each takes an address of its own.
    AddUpdate(kCmdSetAddress, [this](CCmdUI& ui) { ui.Enable(SelectedCount() == 1 ? 1 : 0); });
    // Downloads to the terminals, as Download Setup: they take the download right.
    const auto mayDownload = [] { return g_user.HasRight(int(record_frame::kRightDownload)) != 0; };
    AddUpdate(kCmdDownload, [this, mayDownload](CCmdUI& ui) { ui.Enable(SelectedCount() > 0 && mayDownload() ? 1 : 0); });
    AddUpdate(kCmdDownloadAll, [mayDownload](CCmdUI& ui) { ui.Enable(mayDownload() ? 1 : 0); });
}

void CAcDockMirovDevPane::OnWorkerDeleted()
{
    // The address and save workers change what the items show: the list is read again, once
    // the operation that waited for the worker (a selection change) is over. Edits the page
    // still holds (a failed save) go through its question first.
    const bool edited = Page() && Page()->IsModified();
    // TakeRowsNow has replaced the records behind the page, so the page is told to load its
    // selection again as if it had changed. With unsaved edits this is left out, since loading
    // would overwrite them. The exchange clears the flag, so one walk causes one reload at most.
    if (std::exchange(m_rowsTaken, false) && !edited && Page())
        Page()->OnListNotify(kNotifySelChanged);
    // The request is taken and cleared in one step. UnlessEdited gives way to unsaved edits and is
    // then dropped, not kept for later; the other kind of request refreshes even then.
    const Reload reload = std::exchange(m_reloadAfterWorker, Reload::None);
    if (reload == Reload::None || (reload == Reload::UnlessEdited && edited))
        return;
    // A zero timer runs once control is back in the event loop, that is, after the caller of this
    // function has finished.
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

int CAcDockMirovDevPane::ItemImage(const CMirovDeviceData& t) const
{
    return TerminalImage(t.UseType);
}

CMirovDeviceData CAcDockMirovDevPane::NewRecord(const QString& name) const
{
    CMirovDeviceData t;
    t.BioName = name;
    return t;
}

int CAcDockMirovDevPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    // The page number and size are ignored because this list is not paged: the service delivers
    // the terminals in one call.
    CAcServer server(stop);
    return server.MirovDeviceList(&ForwardRow<CMirovDeviceData>, const_cast<RowFn*>(&row));
}

int CAcDockMirovDevPane::DeleteRecord(std::atomic<int>* stop, const CMirovDeviceData& t)
{
    CAcServer server(stop);
    return server.MirovDeviceDel(t.BioID);
}

CAcDockMirovDevProp* CAcDockMirovDevPane::TerminalPage() const
{
    // Null when there is no page or it is of another type; Detect tests for it.
    return dynamic_cast<CAcDockMirovDevProp*>(Page());
}

std::vector<CMirovDeviceData> CAcDockMirovDevPane::SelectedTerminals() const
{
    // Copies, not pointers: the worker keeps them while the list may be refreshed.
    std::vector<CMirovDeviceData> terminals;
    for (QTreeWidgetItem* item : Selection())
        if (const CMirovDeviceData* t = RecordOf(item))
            terminals.push_back(*t);
    return terminals;
}

// Runs command once for a terminal of the list, with the walk's texts around it. takeRows is for
// commands after which the service may hold newer records; the address and password commands pass
// false because they ask for a full reload instead.
void CAcDockMirovDevPane::StartTerminalWalk(std::vector<CMirovDeviceData> terminals, const TerminalWalkTexts& texts,
                                            TerminalCommand command, bool takeRows)
{
    std::atomic<int>* stop = Slot().stopFlag();
    // The closure is mutable because command takes its terminal by non-const reference and may
    // change the worker's copy.
    StartSinkWorker([this, terminals = std::move(terminals), texts, command = std::move(command), stop,
                     takeRows](StatusSink& sink) mutable {
        runTerminalWalk(texts, *stop, sink, terminals, [&](CMirovDeviceData& t) { return command(stop, t, sink); });
        if (takeRows)
            TakeRowsNow();
    });
}

void CAcDockMirovDevPane::TakeRowsNow()
{
    // Not stopped: a stopped walk may have stored what it found too.
    std::map<int, CMirovDeviceData> rows;
    // Keyed by BioID, so that rows can be matched to items whatever their order.
    const RowFn take = [&rows](const CMirovDeviceData& row) {
        rows[row.BioID] = row;
        return 0;
    };
    CAcServer server;
    // When the list cannot be read, the items keep their old records and m_rowsTaken stays unset,
    // so the page is not reloaded either.
    if (server.MirovDeviceList(&ForwardRow<CMirovDeviceData>, const_cast<RowFn*>(&take)) < 0)
        return;
    // The lambda borrows the local map, so this relies on RunOnUiThread returning after the lambda
    // has run.
    RunOnUiThread(this, [this, &rows] {
        // Goes over the items that exist now, not those from the start of the walk. New records
        // and terminals the service did not return stay as they are; no item is added or removed.
        for (int i = 0; Root() && i < Root()->childCount(); ++i) {
            QTreeWidgetItem* item = Root()->child(i);
            const CMirovDeviceData* t = RecordOf(item);
            const auto row = t ? rows.find(t->BioID) : rows.end();
            if (row != rows.end() && !IsNew(*t))
                StoreRecord(item, row->second);
        }
        m_rowsTaken = true;
    });
}

void CAcDockMirovDevPane::Detect()
{
    std::vector<CMirovDeviceData> terminals = SelectedTerminals();
    // Several terminals go to the service as stored, because the page then shows mixed values that
    // belong to no single one of them.
    if (terminals.size() <= 1) {
        // One terminal goes with the page's values, saved or not.
        CMirovDeviceData scratch = terminals.empty() ? CMirovDeviceData() : terminals.front();
        if (CAcDockMirovDevProp* page = TerminalPage(); page && !terminals.empty()) {
            const CMirovDeviceData values = page->PageValues();
            if (values.IPAddress.trimmed().isEmpty()) {
                ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, kDetectEmptyAddressFlag), kSiteRefusalBox);
                return;
            }
            // Just the name and the connection values come from the page; the use type and the
            // other fields stay as stored. These edits live in the worker's copy and are not saved
            // to the list here.
            scratch.IPAddress = values.IPAddress;
            scratch.BioName = values.BioName;
            scratch.IPPort = values.IPPort;
            scratch.BioPassWord = values.BioPassWord;
            scratch.IPGate = values.IPGate;
            scratch.IPMask = values.IPMask;
            scratch.DNS = values.DNS;
        }
        // Set on the copy for a single terminal; with nothing selected the scratch record is
        // dropped and the walk gets an empty list.
        scratch.Screen = kDetectScreen;
        if (!terminals.empty())
            terminals.front() = scratch;
    }
    StartTerminalWalk(
        std::move(terminals), DetectTexts(),
        [](std::atomic<int>* stop, CMirovDeviceData& t, StatusSink&) {
            CAcServer server(stop);
            return server.BioDetect(t);
        },
        true);
}

void CAcDockMirovDevPane::AdjustTime()
{
    StartTerminalWalk(
        SelectedTerminals(), ClockTexts(),
        [clock = m_clock](std::atomic<int>* stop, CMirovDeviceData& t, StatusSink&) {
            // Each terminal gets the time read just before it.
            CAcServer server(stop);
            return server.AdjustBioTime(t, BioTime(clock()));
        },
        true);
}

bool CAcDockMirovDevPane::AskAddress(QString& address, QString& mask, QString& gateway, QString& dns)
{
    CDlgSetIPAddress dialog(this);
    // On cancel the four output texts are left untouched and false tells the caller to stop before
    // any worker starts.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    address = dialog.Address();
    mask = dialog.Mask();
    gateway = dialog.Gateway();
    dns = dialog.Dns();
    return true;
}

bool CAcDockMirovDevPane::AskPassword(QString& password)
{
    CDlgChangePassword dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = dialog.NewPassword();
    return true;
}

void CAcDockMirovDevPane::SetAddress()
{
    // Repeats the rule of the command's enabling, so a call by another way cannot give one address
    // to several terminals.
    if (SelectedCount() != 1)
        return;
    QString address, mask, gateway, dns;
    if (!AskAddress(address, mask, gateway, dns))
        return;
    // Requested before the start, so that it is already in place when the worker is deleted.
    ReloadWhenCollected();
    // The four texts are captured by copy because they are locals that are gone while the worker
    // still runs.
    StartTerminalWalk(SelectedTerminals(), AddressTexts(), [=](std::atomic<int>* stop, CMirovDeviceData& t, StatusSink&) {
        CAcServer server(stop);
        return server.SetIPAddress(t, address, mask, gateway, dns);
    }, false);
}

void CAcDockMirovDevPane::ChangePassword()
{
    QString password;
    if (!AskPassword(password))
        return;
    // The records the pane holds keep the old password: they are read again once the walk ends,
    // so that the next command opens the terminals with the new one.
    ReloadWhenCollected();
    StartTerminalWalk(SelectedTerminals(), PasswordTexts(), [password](std::atomic<int>* stop, CMirovDeviceData& t, StatusSink&) {
        CAcServer server(stop);
        return server.ChangePassword(t, password);
    }, false);
}

void CAcDockMirovDevPane::DownloadSelected()
{
    StartTerminalWalk(
        SelectedTerminals(), DownloadTexts(),
        [](std::atomic<int>* stop, CMirovDeviceData& t, StatusSink& sink) {
            // The temporary server lives until the end of the return expression and so outlasts
            // the download that reports through it.
            return DownloadWithProgress(sink, [&](ProgressCallback progress, void* context) {
                return CAcServer(stop).BioDownload(t, progress, context);
            });
        },
        true);
}

void CAcDockMirovDevPane::DownloadAll()
{
    // The extra step runs on the worker after the download; TakeRowsNow itself moves to the
    // user-interface thread for the items.
    StartDownloadAllFaces(*this, [this] { TakeRowsNow(); });
}

void CAcDockMirovDevPane::StartDownloadSetup()
{
    // Set before the download is started. If the page holds unsaved edits when the worker is
    // deleted, the refresh is skipped.
    m_reloadAfterWorker = Reload::UnlessEdited;
    StartSmartDownload(*this);
}

int DownloadWithProgress(StatusSink& sink, const std::function<int(ProgressCallback, void*)>& download)
{
    // The progress object lives in this frame and is passed by address as the callback's context,
    // so download may use it only until it returns.
    const DownloadProgress progress = ProgressLines(sink, FaceDownloadLine);
    return download(&ForwardDownloadProgress, const_cast<DownloadProgress*>(&progress));
}

// Shared by the face pane and the terminal pane. after is optional and runs whatever the
// download's outcome was.
void StartDownloadAllFaces(RecordPaneBase& pane, std::function<void()> after)
{
    std::atomic<int>* stop = pane.Slot().stopFlag();
    pane.StartSinkWorker([stop, after = std::move(after)](StatusSink& sink) {
        runDownloadAll(sink, [&] {
            return DownloadWithProgress(sink, [&](ProgressCallback progress, void* context) {
                return CAcServer(stop).BioAllDownload(progress, context);
            });
        });
        if (after)
            after();
    });
}

// ---- page ----

namespace {

// One line of the page's layout: mainId and stringId select the label, and network puts the row
// into the network group instead of the device group.
struct RowPlan {
    int id;
    unsigned mainId;
    unsigned stringId;
    bool network;
};

// The rows in the page's order, each under its group.
const RowPlan kRows[] = {
    {kName, 0xD0000010, 2, false},         {kUseType, kTerminalPageSection, 2, false},
    {kReaderProtocol, kTerminalPageSection, 19, false}, {kVoice, kTerminalPageSection, 11, false},
    {kDisplayName, kTerminalPageSection, 16, false},    {kCompany, kTerminalPageSection, 12, false},
    {kScreen, kTerminalPageSection, 13, false},         {kAddress, kTerminalPageSection, 3, true},
    {kMask, 9, 8, true},                                {kGateway, 9, 9, true},
    {kDns, kTerminalPageSection, 18, true},             {kPort, kTerminalPageSection, 4, true},
    {kPassword, kTerminalPageSection, 5, true},
};

PropVariant Text(const QString& s) { return PropVariant::Bstr(s); }

void AddOptions(CProperty* row, std::initializer_list<std::pair<unsigned, uint32_t>> options)
{
    // The pairs are text number first, stored value second. PageValues reads the value back, not
    // the text, so the display language has no effect on what is saved.
    for (const auto& [textId, data] : options)
        row->AddOption(LangText(1, kTerminalPageSection, textId), data);
    row->AllowEdit(false);
    row->SetSortList(false);
}

// The shown value of an option row: the text of its data.
PropVariant OptionValue(const CProperty* row, int data)
{
    return Text(row->GetOptionByData(uint32_t(data)));
}

} // namespace

CAcDockMirovDevProp::CAcDockMirovDevProp()
    : PropertyPage({SaveTextIds(kTerminalSection, kLogAdded, kLogChanged, kNotSavedText), kHelpTopic,
                    [](uint32_t) { return kRowHelpTopic; }},
                   TerminalFields()) {}

CProperty* CAcDockMirovDevProp::Row(int id) const
{
    // Before CreateRows has run the map is empty and any id gives nullptr, so callers make sure
    // the rows exist first.
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

// Called once, from the first ShowRecords; a second call would add both groups to the grid again.
// The null m_deviceGroup is the sign that it has not run.
void CAcDockMirovDevProp::CreateRows()
{
    CPropList& grid = PropList();
    m_deviceGroup = new CProperty(LangText(1, kTerminalPageSection, 1), 0, false);
    // The groups carry 0 and 11, two numbers that no field id uses, so a group cannot be taken for
    // a field's row.
    m_networkGroup = new CProperty(LangText(1, 0xD0000003, 5), 11, false);
    for (const RowPlan& plan : kRows) {
        const QString label = LangText(1, plan.mainId, plan.stringId);
        CProperty* row = nullptr;
        switch (plan.id) {
        case kName:
            row = new CNameProperty(label, kName, kNameMaxLength);
            break;
        case kCompany:
            row = new CNameProperty(label, kCompany, kCompanyMaxLength);
            break;
        case kVoice:
        case kDisplayName:
            row = new CProperty(label, PropVariant::Bool(true), QString(), uint32_t(plan.id));
            break;
        case kPort:
            // 8090 is a starting value that loading a record replaces. The range 1 to 65535 fits
            // the quint16 that PageValues casts to.
            row = new CProperty(label, PropVariant::UInt(8090), QString(), kPort);
            row->EnableSpinControl(true, 1, 65535);
            break;
        default:
            row = new CProperty(label, Text(QString()), QString(), uint32_t(plan.id));
            break;
        }
        // The values are not in text order: text 7 stores 2, which is kAccessUse, while texts 6
        // and 8 store 0 and 1, the enrolment uses.
        if (plan.id == kUseType)
            AddOptions(row, {{6, 0}, {7, 2}, {8, 1}});
        else if (plan.id == kReaderProtocol)
            AddOptions(row, {{9, 0}, {10, 1}, {20, 2}});
        else if (plan.id == kScreen)
            AddOptions(row, {{14, 1}, {15, 2}});
        else if (plan.id == kPassword)
            row->EnablePassword();
        else if (plan.id == kAddress || plan.id == kMask || plan.id == kGateway || plan.id == kDns)
            row->SetLimitText(kNetworkTextMax);
        (plan.network ? m_networkGroup : m_deviceGroup)->AddSubItem(row);
        m_rows[plan.id] = row;
    }
    for (CProperty* group : {m_deviceGroup, m_networkGroup}) {
        // Hidden until ShowRecords has at least one terminal to show.
        group->Show(false, false);
        grid.AddProperty(group, false, false);
    }
}

void CAcDockMirovDevProp::ShowRecords(const CMirovDeviceData& t, uint32_t mixed, int count)
{
    CPropList& grid = PropList();
    // Painting is held back while the rows change and is turned on again before the layout is
    // adjusted.
    grid.setUpdatesEnabled(false);
    if (!m_deviceGroup)
        CreateRows();
    const bool shown = count > 0;
    const bool single = count == 1;
    const std::map<int, PropVariant> values = {
        {kName, Text(t.BioName)},
        {kUseType, OptionValue(Row(kUseType), t.UseType)},
        {kReaderProtocol, OptionValue(Row(kReaderProtocol), t.ReaderProtocol)},
        {kVoice, PropVariant::Bool(t.Voice != 0)},
        {kDisplayName, PropVariant::Bool(t.DisplayName != 0)},
        {kCompany, Text(t.Company)},
        {kScreen, OptionValue(Row(kScreen), t.Screen)},
        {kAddress, Text(t.IPAddress)},
        {kMask, Text(t.IPMask)},
        {kGateway, Text(t.IPGate)},
        {kDns, Text(t.DNS)},
        {kPort, PropVariant::UInt(t.IPPort)},
        {kPassword, Text(t.BioPassWord)},
    };
    // BioID -1 marks a record the service does not know yet.
    const bool newOne = single && t.BioID == -1;
    for (const auto& [id, value] : values) {
        CProperty* row = Row(id);
        // Names and companies differ by nature: mixed whenever several are shown.
        const bool alwaysMixed = id == kName || id == kCompany;
        // With two terminals that differ in their subnet mask alone, bit 12 makes that row mixed,
        // and the name and company rows are mixed as well. A single terminal has no mixed rows.
        const bool rowMixed = count > 1 && (alwaysMixed || (mixed & TerminalFields().bitOf(id)) != 0);
        // Rows can be edited for one terminal at a time, and the port not even then.
        const bool enabled = single && id != kPort;
        LoadRow(row, shown ? &value : nullptr, rowMixed, shown && id != kScreen, enabled);
        // Selects the option item besides showing its text, because PageValues takes these two
        // fields from the selected item's data.
        if (id == kUseType)
            row->SetCurOptionItemData(uint32_t(t.UseType));
        else if (id == kReaderProtocol)
            row->SetCurOptionItemData(uint32_t(t.ReaderProtocol));
        // A new terminal's rows count as changed from the start, the read-only and hidden ones too.
        row->ToggleModify(newOne);
    }
    m_deviceGroup->Show(shown, false);
    m_networkGroup->Show(shown, false);
    // Follows the group's Show, so the screen row stays hidden while its group is visible.
    // PageValues has no line for it and keeps the stored value.
    Row(kScreen)->Show(false, false);
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

CMirovDeviceData CAcDockMirovDevProp::PageValues() const
{
    // Starts from the shown record and replaces just the modified fields. Without rows there can
    // be no edits, so the record is returned as it is.
    CMirovDeviceData t = Shown();
    if (!m_deviceGroup)
        return t;
    const uint32_t modified = Modified();
    const auto edited = [&](int id) { return (modified & TerminalFields().bitOf(id)) != 0; };
    const auto text = [this](int id) { return Row(id)->GetValue().ToString(); };
    // Trimming turns a name of blanks into an empty one, which CheckBeforeSave then refuses.
    // Address, mask, gateway and DNS are trimmed as well.
    if (edited(kName))
        t.BioName = text(kName).trimmed();
    if (edited(kUseType))
        t.UseType = int(Row(kUseType)->GetCurOptionItemData());
    if (edited(kAddress))
        t.IPAddress = text(kAddress).trimmed();
    if (edited(kPort))
        t.IPPort = quint16(Row(kPort)->GetValue().ToString().toUInt());
    // Taken exactly as typed, as is the company: blanks at either end are kept.
    if (edited(kPassword))
        t.BioPassWord = text(kPassword);
    if (edited(kReaderProtocol))
        t.ReaderProtocol = int(Row(kReaderProtocol)->GetCurOptionItemData());
    if (edited(kVoice))
        t.Voice = Row(kVoice)->GetValue().ToBool() ? 1 : 0;
    if (edited(kDisplayName))
        t.DisplayName = Row(kDisplayName)->GetValue().ToBool() ? 1 : 0;
    if (edited(kCompany))
        t.Company = text(kCompany);
    if (edited(kMask))
        t.IPMask = text(kMask).trimmed();
    if (edited(kGateway))
        t.IPGate = text(kGateway).trimmed();
    if (edited(kDns))
        t.DNS = text(kDns).trimmed();
    return t;
}

bool CAcDockMirovDevProp::CheckBeforeSave(const CMirovDeviceData& values)
{
    const uint32_t modified = Modified();
    uint32_t flags = 0;
    // Only an edited field can be refused, so a record whose name was left alone is not stopped by
    // it. Both flags are gathered first: an emptied name and address give 0x09 and one message.
    if ((modified & TerminalFields().bitOf(kName)) && values.BioName.isEmpty())
        flags |= kEmptyNameFlag;
    if ((modified & TerminalFields().bitOf(kAddress)) && values.IPAddress.isEmpty())
        flags |= kEmptyAddressFlag;
    if (flags) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, flags), kSiteRefusalBox);
        return false;
    }
    // Asked on every save of one enrolment terminal, changed or not.
    if (ShownCount() == 1 && IsEnrolmentUse(values.UseType)
        && ExMessageBox(LangText(1, kTerminalSection, 28), MB_OKCANCEL) != IDOK)
        return false;
    return true;
}

void CAcDockMirovDevProp::PrepareWrite(const CMirovDeviceData& stored, CMirovDeviceData& written, int count) const
{
    // A single terminal with BioID -1 gets all bits, since there is nothing stored to compare
    // with; otherwise the mask names just the fields that differ.
    written.ChangeMask = TerminalChangeMask(stored, written, count == 1 && stored.BioID == -1);
}

int CAcDockMirovDevProp::WriteRecord(std::atomic<int>* stop, CMirovDeviceData& written, SaveKind kind,
                                     uint32_t& errorFlags)
{
    CAcServer server(stop);
    const int r = kind == SaveKind::Add ? server.MirovDeviceAdd(written) : server.MirovDeviceUpdate(written);
    // Copied out on success and failure alike, because the flags come back inside the record while
    // the caller gets them through errorFlags.
    errorFlags = written.ErrorFlags;
    return r;
}

void CAcDockMirovDevProp::OnSave()
{
    auto* pane = dynamic_cast<CAcDockMirovDevPane*>(Pane());
    // Compared with the state after the save: a slot that turns from idle to busy means this save
    // started a worker. A refused save, or one made while another worker was running, asks for no
    // reload.
    const bool wasBusy = pane && pane->Slot().busy();
    PropertyPage::OnSave();
    if (pane && !wasBusy && pane->Slot().busy())
        pane->ReloadWhenCollected();
}
