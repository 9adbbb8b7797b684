/*
 * Finds network devices on the LAN, lists them in a tree and writes changed addresses back to
 * them. The pane's worker runs the search, and each device found is inserted under the root with
 * its record stored on the tree item. Selecting items makes the page merge those records into its
 * rows; saving copies rows and records and sends them from the same worker. The converter and
 * controller classes supply only texts, row tables, library functions and commands to this shared
 * flow. Tree and grid are touched on the user-interface thread, so the worker goes through
 * RunOnUiThread for them.
 */
#include "communication/NetDeviceSites.h"

#include "communication/CommErrors.h"
#include "controller/ControllerFactory.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/WaitStopThread.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

namespace {

constexpr int kRefreshPicture = 451;
constexpr int kStopPicture = 497;
constexpr uint32_t kNoAddress = 0xFFFFFFFFu;
constexpr unsigned kNetBusyBoxStyle = MB_ICONWARNING;

QString FromLibraryText(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

const char16_t* LibraryText(const QString& text)
{
    // The pointer refers to the string's own buffer and is valid only while that string lives
    // unchanged.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

PropVariant FieldValue(const NetDeviceRecord& r, NetField field)
{
    switch (field) {
    case kFieldModel: return PropVariant::Bstr(r.model);
    case kFieldMac: return PropVariant::Bstr(r.mac);
    case kFieldFirmware: return PropVariant::Bstr(r.firmware);
    case kFieldIp: return PropVariant::UI4(r.ip);
    case kFieldMask: return PropVariant::UI4(r.mask);
    case kFieldGateway: return PropVariant::UI4(r.gateway);
    default: return {};
    }
}

// A found device's record (worker thread).
bool MakeDeviceRecord(const tagDeviceItem& item, NetDeviceRecord& record)
{
    record.mac = FromLibraryText(item.macText);
    record.ip = item.ipAddress;
    record.mask = item.subnetMask;
    record.gateway = item.gateway;
    return true;
}

// A controller's record with its model and firmware; false for a model the registry does not know.
bool MakeControllerRecord(const tagDeviceItem& item, NetDeviceRecord& record)
{
    // A negative type would turn into a huge number in the cast, so it is given an empty name and
    // refused like an unknown one.
    record.model = item.type < 0 ? QString() : GetCtrlTypeName(quint32(item.type));
    if (record.model.isEmpty())
        return false;
    MakeDeviceRecord(item, record);
    record.firmware = FromLibraryText(item.firmwareText);
    return true;
}

bool IsAddressField(NetField field)
{
    return field == kFieldIp || field == kFieldMask || field == kFieldGateway;
}

}  // namespace

// ---- list pane ----

CNetDevicePane::CNetDevicePane()
{
    AddCommand(kCmdRefresh, [this] { OnRefresh(); });
}

CNetDevicePane::~CNetDevicePane()
{
    // The search and the save run on the worker with pointers to this pane or its page, so the
    // worker has to end before the pane goes.
    EndWorker();
}

void CNetDevicePane::AddToolButtons(CPaneToolBar& bar)
{
    bar.AddButton(0, kRefreshPicture, 0, kCmdRefresh, 0);
    bar.AddSeparator(0);
    bar.AddButton(1, kStopPicture, 0, kCmdStop, 0);
}

// The root item carries no record, nor does an item that ClearData has been over. For those the
// result is false and the caller's record stays as it was.
bool CNetDevicePane::RecordOf(const QTreeWidgetItem* item, NetDeviceRecord& record)
{
    const QVariant data = item->data(0, kRecordRole);
    if (!data.canConvert<NetDeviceRecord>())
        return false;
    record = data.value<NetDeviceRecord>();
    return true;
}

void CNetDevicePane::RefreshList()
{
    DisableHomeForOp(1);
    // InsertDevice and the final sort take top-level item 0 as the root, so the tree must be empty
    // when this one is added.
    auto* root = new QTreeWidgetItem(&Tree(), {RootText()});
    root->setIcon(0, CommTreeImage(kCommImageRoot));
    root->setExpanded(true);
    Tree().SelectOneItem(root);
    // Discovery() is evaluated here, on the calling thread, and the worker receives its own copy
    // of the texts and function pointers.
    StartWorker([this, discovery = Discovery()] { ThreadList(discovery); });
}

void CNetDevicePane::OnRefresh()
{
    // Asked before anything is cleared: a non-zero answer from the page leaves the list and its
    // selection as they are.
    if (Page()->OnListNotify(kNotifySelChanging) != 0)
        return;
    DisableHomeForOp(1);
    ClearData();
    Tree().clear();
    RefreshList();
}

void CNetDevicePane::ClearData()
{
    for (int i = 0; i < Tree().topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = Tree().topLevelItem(i);
        // Once the records are gone RecordOf refuses these items, so ChangeItem would count none
        // of them as a selected device.
        for (int j = 0; j < root->childCount(); ++j)
            root->child(j)->setData(0, kRecordRole, QVariant());
    }
}

int CNetDevicePane::ListDevice(tagDeviceItem* item, void* user)
{
    // Points to the context on ThreadList's stack, which exists only while the search call is
    // running.
    const auto* context = static_cast<const ListContext*>(user);
    CNetDevicePane* pane = context->pane;
    // The Stop question holds the search here, before the device is listed; OK ends it.
    WaitAtWorkerGate();
    if (pane->Worker().Stopped())
        return CommError::Stopped;
    NetDeviceRecord record;
    // A device without a usable record is skipped; returning 0 reports no error, so one unknown
    // model does not count as a failed search.
    if (!context->discovery.makeRecord(*item, record))
        return 0;
    bool inserted = false;
    const int image = context->discovery.itemImage;
    // record and inserted are captured by reference and inserted is read on the next line, so this
    // has to be a blocking call. A queued one would run after both are gone.
    RunOnUiThread(pane, [pane, &record, &inserted, image] { inserted = pane->InsertDevice(record, image); });
    return inserted ? 0 : -52;
}

bool CNetDevicePane::InsertDevice(const NetDeviceRecord& record, int image)
{
    // Runs on the user-interface thread. There is no root once the tree has been cleared, and
    // ListDevice turns the false into an error code.
    QTreeWidgetItem* root = Tree().topLevelItem(0);
    if (root == nullptr)
        return false;
    auto* item = new QTreeWidgetItem(root, {record.mac});
    item->setIcon(0, CommTreeImage(image));
    item->setData(0, kRecordRole, QVariant::fromValue(record));
    return true;
}

void CNetDevicePane::ThreadList(const NetDiscovery& discovery)
{
    const NetDiscoveryTexts& texts = discovery.texts;
    CDockReportPane* report = Report();
    SendReportLine(report, nullptr, kReportNormal);
    ReportText(report, texts.start, kReportNormal);
    ListContext context{this, discovery};
    // The library calls ListDevice for the devices during this call, so the tree fills while the
    // search is still running. Its -1 for a stop becomes CommError::Stopped here, which lets the
    // code below test a single value.
    int r = StopAsStopCode(discovery.find(&CNetDevicePane::ListDevice, &context, Worker().CancelFlag()));
    // A search that ended while the Stop question was up waits for the answer: OK stops it.
    WaitAtWorkerGate();
    // Only a successful result is turned into a stop; a real error keeps its own code and message.
    if (r >= 0 && Worker().Stopped())
        r = CommError::Stopped;
    if (r >= 0) {
        RunOnUiThread(this, [this] {
            // Devices arrive in the order they are reported. Sorting by column 0 orders them by
            // MAC text.
            if (QTreeWidgetItem* root = Tree().topLevelItem(0))
                root->sortChildren(0, Qt::AscendingOrder);
        });
        ReportText(report, texts.found, kReportNormal);
        return;
    }
    ReportText(report, HarbixGetErrorMessage(r), kReportFailure);
    ReportText(report, r == CommError::Stopped ? LangText(1, 2, 50) : texts.failed, kReportFailure);
}

// ---- page ----

CProperty* CNetDevicePage::Row(uint32_t propId) const
{
    // m_specs and m_rows run in parallel, one row for each spec in the same order. Before
    // CreateRows both are empty and the result is null.
    for (int i = 0; i < m_specs.size(); ++i)
        if (m_specs[i].propId == propId)
            return m_rows.value(i);
    return nullptr;
}

int CNetDevicePage::OnPropertyModified(int, CProperty* row)
{
    // The row's data is its property id, used as a bit number: id 6 sets 0x40. Ids must stay below
    // 32, as a wider shift is undefined and such a row would not be tracked. A row that is no
    // longer modified clears its bit again.
    if (row != nullptr && row->GetData() < 32) {
        const uint32_t bit = 1u << row->GetData();
        m_modifiedMask = row->IsModified() ? (m_modifiedMask | bit) : (m_modifiedMask & ~bit);
    }
    UpdateCommandUI();
    return 0;
}

void CNetDevicePage::ClearModify()
{
    m_modifiedMask = 0;
    UpdateCommandUI();
}

void CNetDevicePage::CreateRows()
{
    // Runs once, at the first ChangeItem. The spec table is kept because loading and saving find a
    // row's field and edit rule through it.
    m_specs = RowSpecs();
    m_deviceGroup = new CProperty(LangText(1, 9, 1), 0, false);
    m_networkGroup = new CProperty(LangText(1, 9, 6), 0, false);
    for (const NetRowSpec& spec : m_specs) {
        // Address fields need the IP row because FieldValue delivers them as numbers; the others
        // are plain text rows.
        CProperty* row = IsAddressField(spec.field)
                             ? new CPropIpAddress(spec.label, kNoAddress, QString(), spec.propId)
                             : new CProperty(spec.label, PropVariant::Bstr(QString()), QString(), spec.propId);
        (spec.group == NetRowSpec::Device ? m_deviceGroup : m_networkGroup)->AddSubItem(row);
        m_rows.append(row);
    }
    for (CProperty* group : {m_deviceGroup, m_networkGroup}) {
        // The groups start hidden, and ChangeItem shows them as soon as a device is selected.
        group->Show(false, false);
        PropList().AddProperty(group, false, false);
    }
}

int CNetDevicePage::ChangeItem(CMultiTree* tree)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // These are bare pointers to tree items, rebuilt at each selection change together with the
    // records.
    m_listPane->m_selectedItems.clear();
    QList<NetDeviceRecord> records;
    for (QTreeWidgetItem* item = tree->GetFirstSelectedItem(); item; item = tree->GetNextSelectedItem(item)) {
        NetDeviceRecord record;
        // Selecting just the root therefore gives a count of 0, which hides both groups.
        if (!CNetDevicePane::RecordOf(item, record))
            continue;
        m_listPane->m_selectedItems.append(item);
        records.append(record);
    }
    const NetSelection selection = MergeSelection(records);
    m_listPane->m_selectedCount = selection.count;
    m_selectedCount = selection.count;

    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    if (m_rows.isEmpty())
        CreateRows();
    const bool shown = selection.count > 0;
    m_deviceGroup->Show(shown, false);
    m_networkGroup->Show(shown, false);
    for (int i = 0; i < m_specs.size(); ++i) {
        const NetRowSpec& spec = m_specs[i];
        // One IP address must not go to several devices, so that row is editable for a single
        // device only. With two converters selected, mask and gateway can still be set for both.
        const bool enabled = spec.edit == NetRowSpec::Editable ||
                             (spec.edit == NetRowSpec::SingleOnly && selection.count == 1);
        const PropVariant value = FieldValue(selection.last, spec.field);
        // The row shows the last device's value along with the mixed mark; with nothing selected
        // it is loaded with no value.
        LoadRow(m_rows[i], shown ? &value : nullptr, selection.mixed[size_t(spec.field)], shown, enabled);
    }
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
    QApplication::restoreOverrideCursor();
    return 0;
}

NetAddressRows CNetDevicePage::AddressRows() const
{
    NetAddressRows rows;
    for (int i = 0; i < m_specs.size(); ++i) {
        const uint32_t value = uint32_t(m_rows[i]->GetValue().ToUInt64());
        // Tests the bit that OnPropertyModified set. For a converter a mask of 0x40 means that
        // only row 6, the subnet mask, was edited, so NewAddresses keeps each device's own IP and
        // gateway.
        const bool changed = (m_modifiedMask >> m_specs[i].propId) & 1u;
        switch (m_specs[i].field) {
        case kFieldIp: rows.ip = value; rows.ipChanged = changed; break;
        case kFieldMask: rows.mask = value; rows.maskChanged = changed; break;
        case kFieldGateway: rows.gateway = value; rows.gatewayChanged = changed; break;
        default: break;
        }
    }
    return rows;
}

void CNetDevicePage::OnSave()
{
    // No rows exist until a selection has been shown, so there is nothing to save.
    if (m_rows.isEmpty())
        return;
    QList<DeviceJob> devices;
    // Records are copied here so that the worker need not read the tree. The item pointers go
    // along as they are, so the items must stay in the tree until the save has ended.
    for (QTreeWidgetItem* item : m_listPane->m_selectedItems) {
        DeviceJob job{item, {}};
        if (CNetDevicePane::RecordOf(item, job.record))
            devices.append(job);
    }
    // The grid is read before the worker starts, and the lambda holds rows and devices by value.
    const NetAddressRows rows = AddressRows();
    m_listPane->StartWorker([this, rows, devices] { ThreadSave(rows, devices); });
}

void CNetDevicePage::ThreadSave(const NetAddressRows& rows, const QList<DeviceJob>& devices)
{
    const NetSaveTexts texts = SaveTexts();
    SendReportLine(m_listPane->Report(), nullptr, kReportNormal);
    ReportLine(texts.start, kReportNormal);
    CPaneWorker& worker = m_listPane->Worker();
    bool anyFailure = false;
    bool stopped = false;
    int last = 0;
    for (const DeviceJob& device : devices) {
        // The gate comes before the stop test, so a Stop question still open is answered before
        // the next device is written.
        worker.WaitAtGate();
        if (worker.Stopped()) {
            stopped = true;
            break;
        }
        const NetDeviceRecord next = NewAddresses(device.record, rows);
        // Nothing is sent to such a device, and it does not count as a failure: a run with only
        // unchanged devices still ends as Committed.
        if (SameAddresses(next, device.record)) {
            ReportLine(Fmt(texts.unchanged, device.record.mac), kReportItemFailed);
            continue;
        }
        const QString mac = device.record.mac;
        last = StopAsStopCode(ChangeAddress(device.record, next, worker.CancelFlag()));
        // A failure does not end the loop; the remaining devices are still tried.
        if (last < 0) {
            anyFailure = true;
            ReportLine(FailureLine(Fmt(texts.failed, mac), last), kReportFailure);
            continue;
        }
        QTreeWidgetItem* item = device.item;
        // The stored record follows only after the device accepted the change, so it keeps
        // matching the device. Saving the same rows again then finds this device unchanged and
        // skips it.
        RunOnUiThread(this, [item, next] { item->setData(0, CNetDevicePane::kRecordRole, QVariant::fromValue(next)); });
        ReportLine(Fmt(texts.succeeded, mac), kReportSuccess);
        InsertLog(Fmt(texts.log, mac));
    }
    // CommitSaved runs only for a complete save. After a stop or a failure the page is not
    // committed, and a repeated save reaches just the devices whose records still differ.
    switch (SaveOutcome(anyFailure, stopped, last)) {
    case SaveEnd::Committed:
        RunOnUiThread(this, [this] { CommitSaved(); });
        ReportLine(texts.committed, kReportNormal);
        break;
    case SaveEnd::Stopped:
        ReportLine(LangText(1, 2, 50), kReportFailure);
        break;
    case SaveEnd::SomeFailed:
        ReportLine(texts.someFailed, kReportFailure);
        break;
    }
}

// ---- sites ----

int CNetDeviceSite::OnSwitching()
{
    CNetDevicePane& pane = DevicePane();
    CPaneWorker& worker = pane.Worker();
    // Returns 1 when the site may be left and 0 to stay. A first discovery is ended without a
    // question, but a save or a later search must already have been stopped by the operator.
    if (worker.Exists() && !pane.IsFirstDiscovery() && worker.StopValue() != 1) {
        ExMessageBox(LangText(1, 2, 52), kNetBusyBoxStyle);
        return 0;
    }
    if (worker.Exists()) {
        const bool firstDiscovery = pane.IsFirstDiscovery() != 0;
        worker.SetStop(1);
        // The worker may be waiting in a blocking call to this very thread, so a plain join could
        // hang both.
        WaitStopThreadNoDeadLock(worker.ThreadVariable());
        if (firstDiscovery)
            return 1;
    }
    // An edit still open in a row is ended before the page is asked, so that the question covers
    // it too.
    Page().PropList().EndEditItem(true);
    // The page answers 0 for consent, which is the reverse of this method's own result.
    return Page().OnListNotify(kNotifySelChanging) == 0 ? 1 : 0;
}

// ---- converters ----

CDockBF430Pane::CDockBF430Pane()
{
    AddCommand(kCmdDetailSetup, [this] { OnDetailSetup(); });
    // m_selectedCount is written by the page's ChangeItem, so the command follows the last
    // selection shown there.
    AddUpdate(kCmdDetailSetup, [this](CCmdUI& ui) { ui.Enable(m_selectedCount == 1 ? 1 : 0); });
}

void CDockBF430Pane::OnDetailSetup()
{
    NetDeviceRecord record;
    // Works on the focused item, which need not be the selected one. On the root, which has no
    // record, nothing opens.
    QTreeWidgetItem* focused = Tree().GetFocusedItem();
    if (focused != nullptr && RecordOf(focused, record))
        QDesktopServices::openUrl(QUrl(DeviceWebAddress(record.ip)));
}

void CDockBF430Pane::FillMenu(QMenu& menu) const
{
    CCommListPane::FillMenu(menu);
    menu.addAction(QStringLiteral("Detail Setup"))->setData(kCmdDetailSetup);
}

QString CDockBF430Pane::RootText() const
{
    return LangText(1, 8, 1);
}

NetDiscovery CDockBF430Pane::Discovery() const
{
    // Filled by position, so the order must match NetDiscovery's members. MakeDeviceRecord leaves
    // model and firmware empty for converters.
    return {{LangText(1, 8, 2), LangText(1, 8, 3), LangText(1, 8, 4)}, &QV_CT_FindLocalNetConvertor, &MakeDeviceRecord,
            kCommImageConverter};
}

QList<NetRowSpec> CDockBF430Prop::RowSpecs() const
{
    // The ids double as bit numbers in the page's modified mask, so they must be unique within the
    // table and below 32.
    return {
        {3, kFieldModel, NetRowSpec::Device, NetRowSpec::ReadOnly, LangText(1, 9, 4)},
        {4, kFieldMac, NetRowSpec::Device, NetRowSpec::ReadOnly, LangText(1, 9, 5)},
        {5, kFieldIp, NetRowSpec::Network, NetRowSpec::SingleOnly, LangText(1, 9, 7)},
        {6, kFieldMask, NetRowSpec::Network, NetRowSpec::Editable, LangText(1, 9, 8)},
        {7, kFieldGateway, NetRowSpec::Network, NetRowSpec::Editable, LangText(1, 9, 9)},
    };
}

NetSaveTexts CDockBF430Prop::SaveTexts() const
{
    // Also filled by position: a text in the wrong place would be reported for the wrong outcome.
    return {LangText(1, 8, 10), LangText(1, 8, 14), LangText(1, 8, 12), LangText(1, 8, 11),
            LangText(0, 3, 7),  LangText(1, 8, 15), LangText(1, 8, 13)};
}

int CDockBF430Prop::ChangeAddress(const NetDeviceRecord& device, const NetDeviceRecord& next, const int* stop) const
{
    // The device is addressed by its MAC text, not by its old IP. All three addresses go out
    // together, including those that did not change.
    return QV_CT_ChangeLocalNetConvertorIP(LibraryText(device.mac), next.ip, next.mask, next.gateway, stop);
}

CSiteBF430::CSiteBF430() = default;

CSiteBF430::~CSiteBF430() = default;

QString CSiteBF430::ListTitle() const
{
    return LangText(1, 8, 0);
}

QString CSiteBF430::PageTitle() const
{
    return LangText(1, 9, 0);
}

QString CSiteBF430::HelpPage() const
{
    return LangText(0, 0xD0000005, 20);
}

// ---- network controllers ----

QString CDockCtrlIPPane::RootText() const
{
    return LangText(1, 11, 1);
}

NetDiscovery CDockCtrlIPPane::Discovery() const
{
    // MakeControllerRecord refuses models the registry cannot name, so such controllers answer the
    // search but do not appear in the tree.
    return {{LangText(1, 11, 2), LangText(1, 11, 3), LangText(1, 11, 4)}, &QV_CT_FindLocalNetController,
            &MakeControllerRecord, kCommImageController};
}

QList<NetRowSpec> CDockCtrlIPProp::RowSpecs() const
{
    // The firmware row moves the address rows up by one: the subnet mask is bit 7 here and bit 6
    // for converters. AddressRows goes by the field in the table, so it works with both.
    return {
        {3, kFieldModel, NetRowSpec::Device, NetRowSpec::ReadOnly, LangText(1, 9, 4)},
        {4, kFieldMac, NetRowSpec::Device, NetRowSpec::ReadOnly, LangText(1, 9, 5)},
        {5, kFieldFirmware, NetRowSpec::Device, NetRowSpec::ReadOnly, LangText(1, 9, 10)},
        {6, kFieldIp, NetRowSpec::Network, NetRowSpec::SingleOnly, LangText(1, 9, 7)},
        {7, kFieldMask, NetRowSpec::Network, NetRowSpec::Editable, LangText(1, 9, 8)},
        {8, kFieldGateway, NetRowSpec::Network, NetRowSpec::Editable, LangText(1, 9, 9)},
    };
}

NetSaveTexts CDockCtrlIPProp::SaveTexts() const
{
    return {LangText(1, 11, 10), LangText(1, 11, 14), LangText(1, 11, 12), LangText(1, 11, 11),
            LangText(0, 3, 8),   LangText(1, 11, 15), LangText(1, 11, 13)};
}

int CDockCtrlIPProp::ChangeAddress(const NetDeviceRecord& device, const NetDeviceRecord& next, const int* stop) const
{
    // The password is the copy that the site gave the page in OnCreate.
    return QV_CT_ChangeLocalNetControllerIP(LibraryText(device.mac), next.ip, next.mask, next.gateway, m_password, stop);
}

CSiteCtrlIP::CSiteCtrlIP(uint16_t password) : m_password(password) {}

CSiteCtrlIP::~CSiteCtrlIP() = default;

int CSiteCtrlIP::OnCreate()
{
    // Handed over before the base class builds the panes, so the page has it before a save can be
    // started.
    m_page.SetPassword(m_password);
    return CNetDeviceSite::OnCreate();
}

QString CSiteCtrlIP::ListTitle() const
{
    return LangText(1, 11, 0);
}

QString CSiteCtrlIP::PageTitle() const
{
    return LangText(1, 9, 0);
}

QString CSiteCtrlIP::HelpPage() const
{
    return LangText(0, 0xD0000005, 40);
}

#include "moc_NetDeviceSites.cpp"
