/*
 * Fills the property grid of the controller pane and turns the operator's edits back into
 * controller records. A selection comes in through ShowRecords, BuildPropertyList creates the rows
 * once and loads them, and OnPropertyModified lets a change of type, door count or link reshape
 * the other rows. m_current holds what the grid shows now, m_loaded the state that was last loaded
 * or saved, and m_modifiedMask has one bit per edited row id. On saving, PageValues lays the
 * marked rows over the record, and CheckBeforeSave freezes the mask that PrepareWrite compares
 * with. PlanSave and WriteRecord then add or update, and RecordSaved and SaveCompleted move the
 * baseline on.
 */
#include "access/config/controller/CtrlPage.h"

#include "access/config/controller/CtrlChangeMask.h"
#include "access/config/controller/CtrlLines.h"
#include "access/config/controller/CtrlPane.h"
#include "access/config/dialogs/DlgReaderProtocol.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerRules.h"
#include "controller/ControllerFactory.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/VersionControl.h"
#include "ui/ExMessageBox.h"
#include "ui/propgrid/PropKinds.h"

#include <QApplication>

#include <algorithm>
#include <span>

using namespace record_frame;
using namespace ctrl_rows;

namespace {

constexpr unsigned T = CAcDockCtrlProp::kPageSection;
constexpr unsigned kScheduleSection = 0xD000000C;
constexpr unsigned kRebuildQuestion = 3;
constexpr int kNameMaxLength = 30;
constexpr int kLedMaxLength = 16;
constexpr int kHostMaxLength = 255;
constexpr int kMonitorIdMaxLength = 12;
constexpr int kComPorts = 20;
constexpr int kMaxTcpPort = 65535;
// Mask bits 0, 1 and 2: the name row, the type row and bit 0, which no row uses. A change of type
// sets or clears the bits above these and leaves these three alone.
constexpr uint64_t kNameTypeAndZero = 0x7;
// CheckBeforeSave can pass both flags together with kRefusedRecord, so an empty name and an empty
// host are refused in a single message.
constexpr uint32_t kEmptyNameFlag = 0x1;
constexpr uint32_t kPageEmptyHostFlag = 0x8;

// Decides which property class and input limits CreateRows gives a row.
enum class Kind { Name, Options, YesNo, Func, Text, Number, Ip };

// The id does three jobs: key in m_rows, data value of the grid property, and bit number in the
// 64-bit m_modifiedMask. A new row therefore needs a unique id below 64.
struct RowPlan {
    int id;
    unsigned label;     // (1, T, label)
    Kind kind;
    int group;          // state index of its group
};

// The rows in grid order.
const RowPlan kRowPlans[] = {
    {1, 2, Kind::Name, kFirstGroup},      {2, 3, Kind::Options, kFirstGroup},
    {3, 4, Kind::Options, kFirstGroup},   {30, 34, Kind::Func, kFirstGroup},
    {36, 47, Kind::YesNo, kFirstGroup},   {37, 50, Kind::YesNo, kFirstGroup},
    {38, 48, Kind::Options, kFirstGroup}, {39, 49, Kind::Options, kFirstGroup},
    {35, 46, Kind::Text, kFirstGroup},    {5, 6, Kind::Options, kCommGroup},
    {6, 9, Kind::Options, kCommGroup},    {7, 10, Kind::Text, kCommGroup},
    {8, 11, Kind::Number, kCommGroup},    {9, 12, Kind::Number, kCommGroup},
    {41, 52, Kind::Ip, kMonitorGroup},    {42, 53, Kind::Number, kMonitorGroup},
    {43, 54, Kind::Text, kMonitorGroup},  {11, 18, Kind::YesNo, kInterlockGroupA},
    {12, 19, Kind::YesNo, kInterlockGroupA}, {13, 20, Kind::YesNo, kInterlockGroupA},
    {14, 21, Kind::YesNo, kInterlockGroupA}, {16, 26, Kind::YesNo, kInterlockGroupB},
    {17, 27, Kind::YesNo, kInterlockGroupB}, {18, 28, Kind::YesNo, kInterlockGroupB},
    {19, 29, Kind::YesNo, kInterlockGroupB}, {21, 22, Kind::YesNo, kPassbackGroupA},
    {22, 23, Kind::YesNo, kPassbackGroupA}, {23, 24, Kind::YesNo, kPassbackGroupA},
    {24, 25, Kind::YesNo, kPassbackGroupA}, {26, 30, Kind::YesNo, kPassbackGroupB},
    {27, 31, Kind::YesNo, kPassbackGroupB}, {28, 32, Kind::YesNo, kPassbackGroupB},
    {29, 33, Kind::YesNo, kPassbackGroupB}, {31, 41, Kind::Options, kAttendanceGroup},
    {32, 42, Kind::Options, kAttendanceGroup}, {33, 43, Kind::Options, kAttendanceGroup},
    {34, 44, Kind::Options, kAttendanceGroup},
};

// Group labels by state index.
unsigned GroupLabel(int stateIndex)
{
    // The numbers are text ids in the page's language section. The first group has no case of its
    // own and gets label 1 by the default.
    switch (stateIndex) {
    case kCommGroup: return 5;
    case kMonitorGroup: return 51;
    case kInterlockGroupA: return 14;
    case kInterlockGroupB: return 15;
    case kPassbackGroupA: return 16;
    case kPassbackGroupB: return 17;
    case kAttendanceGroup: return 40;
    default: return 1;
    }
}

// Rows the attendance page lacks (35 to 43).
bool AccessOnly(int id)
{
    return id >= row::kLed && id <= row::kMonitorId;
}

// The five link rows, 5 to 9, have consecutive ids, so a range test is enough. A new link row
// outside that range would miss the special handling for several selected controllers.
bool IsLinkRow(int id)
{
    return id >= row::kLinkKind && id <= row::kBusAddress;
}

// The bit a yes/no row stands for in Interlock (rows 11-19) or Passback (21-29).
int FieldBitOf(int id)
{
    // Row 11 gives n = 0 and bit 0, row 14 gives bit 3. Row 16 gives n = 5 and bit 8, row 19 gives
    // bit 11. So the A rows use bits 0 to 3 of the field and the B rows bits 8 to 11; bits 4 to 7
    // have no row.
    const int n = (id - 1) % 10;   // 0..3 for x1..x4, 5..8 for x6..x9
    return n < 4 ? n : n + 3;
}

// Pairs each A row with the B row five ids further on, in both directions: 12 gives 17 and 17
// gives 12, 24 gives 29. Returns 0 for a row without a partner, which OnPropertyModified also uses
// as the test for a paired row.
int ExclusivePartnerOf(int id)
{
    const int n = id % 10;
    if ((id >= 11 && id <= 14) || (id >= 21 && id <= 24))
        return id + 5;
    if ((id >= 16 && id <= 19) || (id >= 26 && id <= 29))
        return n >= 6 ? id - 5 : 0;
    return 0;
}

PropVariant Text(const QString& s) { return PropVariant::Bstr(s); }

PropertyPageSpec CtrlPageSpec()
{
    return {SaveTextIds(ctrl_lines::kSection, CAcDockCtrlProp::kLogAdded, CAcDockCtrlProp::kLogChanged),
            CAcDockCtrlProp::kHelpTopic, [](uint32_t id) { return ctrl_rows::RowHelpTopic(id); }};
}

// Describes the selection as if it already had the new type: one type only, with the doors and
// link of the given record, but the real number of selected controllers. BuildPropertyList needs
// that count to decide which rows it may force.
SelectionSummary SummaryOfType(uint32_t type, const CControllerData& record, int count)
{
    SelectionSummary s;
    s.count = count;
    s.typeCount = 1;
    s.lowestType = type;
    s.info = CombinedTypeInfo({type});
    SetDevPresent(s.families, type);
    s.doorNum = record.DoorNum;
    s.commMode = record.CommMode;
    return s;
}

} // namespace

CAcDockCtrlProp::CAcDockCtrlProp(ServiceFlavour flavour)
    : PropertyPage(CtrlPageSpec(), CtrlFields()), m_flavour(flavour) {}

// Without version control the page counts as not expert.
bool CAcDockCtrlProp::Expert() const
{
    const CVersionControl* version = GetVersionControl();
    return version && version->m_bExpertMode != 0;
}

// Null for a row that was not created: before the first CreateRows, and for the rows the
// attendance page lacks. Callers that may run in either case check the result.
CProperty* CAcDockCtrlProp::Row(int id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

CProperty* CAcDockCtrlProp::Group(int stateIndex) const
{
    const auto it = m_groups.find(stateIndex);
    return it == m_groups.end() ? nullptr : it->second;
}

// ---- building the rows ----

bool CAcDockCtrlProp::LoadScheduleNames()
{
    // Read once for the life of the page; a failed list is read again at the next load.
    CAcServer server;
    // The two lists have separate flags, so if the holidays fail after the weeks succeeded, only
    // the holidays are read again. Entries left by a failed read do no harm, since the next read
    // stores by id and overwrites them.
    if (!m_weeksRead) {
        const int r = server.WeekScheduleList(
            [](void* names, CWeekData& w) {
                (*static_cast<std::map<int, QString>*>(names))[w.WeekID] = w.WeekName;
                return 0;
            },
            &m_weekNames, 1);
        if (r < 0) {
            ReportLine(LangText(1, T, 60) + HarbixGetErrorMessage(r) + LangText(1, T, 61), ColorRef::FromRgb(255, 0, 0));
            return false;
        }
        m_weeksRead = true;
    }
    if (!m_holidaysRead) {
        const int r = server.HolidayScheduleList(
            [](void* names, CHolidayData& h) {
                (*static_cast<std::map<int, QString>*>(names))[h.HolidayID] = h.HolidayName;
                return 0;
            },
            &m_holidayNames, 1);
        if (r < 0) {
            ReportLine(LangText(1, kScheduleSection, 63) + HarbixGetErrorMessage(r) + LangText(1, kScheduleSection, 64),
                       ColorRef::FromRgb(255, 0, 0));
            return false;
        }
        m_holidaysRead = true;
    }
    return true;
}

// Builds groups and rows once, hidden; BuildPropertyList shows them later according to their
// states. The schedule names must be read before the rows, because the options of the two arming
// rows are filled from them here and not refreshed afterwards.
bool CAcDockCtrlProp::CreateRows()
{
    if (!Attendance() && !LoadScheduleNames())
        return false;
    // From the second call on the rows exist, and creating them again would add duplicates to the
    // grid.
    if (!m_rows.empty())
        return true;
    for (const GroupOfState& g : std::span(kGroups, size_t(kGroupCount))) {
        // The monitor group is left out for attendance together with its rows, 41 to 43, which
        // AccessOnly skips below. The two conditions must agree, or m_groups.at would throw for a
        // row whose group is missing.
        if (Attendance() && g.stateIndex == kMonitorGroup)
            continue;
        auto* group = new CProperty(LangText(1, T, GroupLabel(g.stateIndex)), g.data, false);
        group->Show(false, false);
        m_groups[g.stateIndex] = group;
    }
    for (const RowPlan& plan : kRowPlans) {
        if (Attendance() && AccessOnly(plan.id))
            continue;
        const QString label = LangText(1, T, plan.label);
        const auto id = uint32_t(plan.id);
        CProperty* row = nullptr;
        switch (plan.kind) {
        case Kind::Name:
            row = new CNameProperty(label, id, kNameMaxLength);
            break;
        case Kind::YesNo:
            row = new CProperty(label, PropVariant::Bool(true), QString(), id);
            break;
        case Kind::Func: {
            auto* func = new CPropFunc(label, Text(QString()), QString(), id);
            // The button calls a static function, so the page itself travels along as the
            // parameter. Typing is switched off because the row shows only a text form of the
            // format; the number is kept in m_readerFormat.
            func->SetFunction(&CAcDockCtrlProp::ReaderFormatButton);
            func->SetParam(this);
            func->AllowEdit(false);
            row = func;
            break;
        }
        case Kind::Number:
            row = new CProperty(label, PropVariant::UInt(0), QString(), id);
            // The bus address gets its range in FillOptions, since its upper limit depends on the
            // selected models.
            if (plan.id != row::kBusAddress)
                row->EnableSpinControl(true, 1, kMaxTcpPort);
            break;
        case Kind::Ip:
            row = new CPropIpAddress(label, kDefaultMonPltIP, QString(), id);
            break;
        case Kind::Text:
            if (plan.id == row::kLed) {
                row = new CNameProperty(label, id, kLedMaxLength);
                row->EnableSpace(true);
            } else if (plan.id == row::kMonitorId) {
                row = new CProperty(label, Text(QString()), QString(), id, QString(), QString(),
                                    QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_"));
                row->SetLimitText(kMonitorIdMaxLength);
            } else {
                row = new CProperty(label, Text(QString()), QString(), id);
                row->SetLimitText(kHostMaxLength);
            }
            break;
        case Kind::Options:
            row = new CProperty(label, Text(QString()), QString(), id);
            // Options keep the order in which they are added, so that ports, for example, run 1,
            // 2, 3 and not 1, 10, 11.
            row->SetSortList(false);
            break;
        }
        if (plan.id == row::kType) {
            void* cursor = nullptr;
            // The enumeration hands back a cursor for the next call and ends with null. The info
            // of that last call is not used, and a model without a name is not offered.
            do {
                _tagCtrlTypeInfo info{};
                cursor = GetControllerFactory()->EnumSupportDevice(&info, cursor, 1);
                if (cursor && !info.Name().isEmpty())
                    row->AddOption(info.Name(), info.type);
            } while (cursor);
        } else if (plan.id == row::kComPort) {
            // The option data is the stored port, counted from 0, and the text is one higher: data
            // 0 reads "1" and data 19 reads "20". LoadValue and PageValues rely on the same split.
            for (int port = 0; port < kComPorts; ++port)
                row->AddOption(QString::number(port + 1), uint32_t(port));
        } else if (plan.id == row::kArmSchedule) {
            for (const auto& [week, name] : m_weekNames)
                row->AddOption(name, uint32_t(week));
        } else if (plan.id == row::kArmHoliday) {
            for (const auto& [holiday, name] : m_holidayNames)
                row->AddOption(name, uint32_t(holiday));
        } else if (plan.id >= 31 && plan.id <= 34) {
            // Rows 31 to 34 offer the values 0, 1 and 2, each held in two bits of AtReader.
            row->AddOption(LangText(1, T, 45), 0);
            row->AddOption(LangText(0, 0, 8), 1);
            row->AddOption(LangText(0, 0, 9), 2);
        }
        row->Show(false, false);
        m_groups.at(plan.group)->AddSubItem(row);
        m_rows[plan.id] = row;
    }
    // Groups join the grid in the rows' order.
    for (int index : {int(kFirstGroup), int(kCommGroup), int(kMonitorGroup), int(kInterlockGroupA),
                      int(kInterlockGroupB), int(kPassbackGroupA), int(kPassbackGroupB), int(kAttendanceGroup)})
        if (CProperty* group = Group(index))
            PropList().AddProperty(group, false, false);
    return true;
}

// Rebuilds the options that depend on the selected models. It has to run before LoadValue, which
// then picks the current entry by its data.
void CAcDockCtrlProp::FillOptions(const SelectionSummary& summary)
{
    CProperty* doors = Row(row::kDoorCount);
    doors->RemoveAllOptions();
    if (summary.typeCount > 0) {
        // Halves are offered only when every selected model has the same capacity.
        bool sameCapacity = true;
        // With a single controller the loop runs over an empty list and sameCapacity stays true.
        // Records whose type is not known are passed over and do not count as a difference.
        for (QTreeWidgetItem* item : summary.count > 1 ? TypedPane()->Selection() : std::deque<QTreeWidgetItem*>{}) {
            _tagCtrlTypeInfo info{};
            if (const CControllerData* c = TypedPane()->RecordOf(item); c && GetControllerTypeInfo(c->CtrlType, info, 0))
                sameCapacity = sameCapacity && info.doorCount == summary.info.doorCount;
        }
        for (int n : DoorCountOptions(summary.info, sameCapacity))
            doors->AddOption(QString::number(n), uint32_t(n));
    }
    Row(row::kBusAddress)->EnableSpinControl(true, 0, int(summary.info.maxBusAddress));
    CProperty* link = Row(row::kLinkKind);
    link->RemoveAllOptions();
    if (summary.info.linkKinds & kLinkSerialBus)
        link->AddOption(LangText(1, T, 7), 0);
    if (summary.info.linkKinds & kLinkTcpIp)
        link->AddOption(LangText(1, T, 8), 1);
}

// Loads one row from the record, using the states and summary in m_current, so BuildPropertyList
// must have set those first. The value is what the row displays, while data selects the option;
// PageValues later reads option rows by that data and not by their text.
void CAcDockCtrlProp::LoadValue(int id, const CControllerData& c)
{
    CProperty* r = Row(id);
    const int state = StateOfRowId(id);
    // A row without a state gets no bits at all, and so is loaded hidden and not editable.
    const uint8_t bits = state >= 0 ? m_current.states[size_t(state)] : 0;
    const bool mixed = (bits & kMixed) != 0;
    PropVariant value;
    uint32_t data = 0;
    switch (id) {
    case row::kName: value = Text(c.CtrlName); break;
    case row::kType:
        value = Text(m_current.summary.info.Name());
        data = m_current.summary.info.type;
        break;
    case row::kDoorCount: value = Text(QString::number(c.DoorNum)); data = uint32_t(c.DoorNum); break;
    case row::kReaderFormat: value = Text(ReaderFormatText(c.ReaderProtocol)); break;
    case row::kProgCard: value = PropVariant::Bool(c.ProgCard != 0); break;
    case row::kAlarmCtrl: value = PropVariant::Bool(c.IsAlarmCtrl != 0); break;
    case row::kArmSchedule:
        // A schedule id that is not in the list shows as empty text, but its number is still kept
        // as the row's data.
        value = Text(m_weekNames.count(c.ArmSchedule) ? m_weekNames.at(c.ArmSchedule) : QString());
        data = uint32_t(c.ArmSchedule);
        break;
    case row::kArmHoliday:
        value = Text(m_holidayNames.count(c.ArmHSchedule) ? m_holidayNames.at(c.ArmHSchedule) : QString());
        data = uint32_t(c.ArmHSchedule);
        break;
    case row::kLed: value = Text(c.LED); break;
    case row::kLinkKind: value = Text(LangText(1, T, 7 + unsigned(c.CommMode != 0))); data = uint32_t(c.CommMode); break;
    case row::kComPort:
        // A negative port is treated as 0, so -1 shows as "1".
        value = Text(QString::number(std::max(c.CommData1, 0) + 1));
        data = uint32_t(std::max(c.CommData1, 0));
        break;
    case row::kHost: value = Text(c.CommString); break;
    case row::kTcpPort: value = PropVariant::UInt(uint32_t(c.CommData2)); break;
    case row::kBusAddress: value = PropVariant::UInt(uint32_t(c.CommAddress)); break;
    case row::kMonitorIp: value = PropVariant::UI4(c.MonPltIP); break;
    case row::kMonitorPort: value = PropVariant::UInt(uint32_t(c.MonPltPort)); break;
    case row::kMonitorId: value = Text(c.MonPltID); break;
    default:
        if (id >= 31 && id <= 34) {
            // Each row takes two bits, lowest row first. With AtReader 0x24, row 31 reads 0, row
            // 32 reads 1, row 33 reads 2 and row 34 reads 0.
            data = uint32_t(c.AtReader >> (2 * (id - 31)) & 0x3);
            value = Text(r->GetOptionByData(data));
        } else {
            const quint16 field = id < 20 ? c.Interlock : c.Passback;
            value = PropVariant::Bool((field >> FieldBitOf(id) & 1U) != 0);
        }
        break;
    }
    LoadRow(r, &value, mixed, (bits & kShown) != 0, (bits & kEditable) != 0);
    r->SetCurOptionItemData(data);
}

// Loads the whole grid from a record and a summary. TypeChanged passes loadNameAndType as false,
// so that the name and the type row the operator is working in are not overwritten. Returns false
// if the rows could not be created.
bool CAcDockCtrlProp::BuildPropertyList(const CControllerData& record, const SelectionSummary& summary,
                                        bool loadNameAndType, bool force)
{
    // A record with id -1 is not stored yet. Its rows are marked as modified from the start, so
    // that the defaults the operator never touched are written too.
    const bool newOne = summary.count == 1 && summary.typeCount == 1 && record.CtrlID == -1;
    if (newOne)
        MarkAllModified();
    m_current.record = record;
    m_current.summary = summary;
    m_current.states = CtrlRowStates(summary, Expert(), m_flavour);
    CPropList& grid = PropList();
    // Painting is held back while many rows change. Both ways out must switch it on again, or the
    // grid would stay frozen.
    grid.setUpdatesEnabled(false);
    if (!CreateRows()) {
        grid.setUpdatesEnabled(true);
        grid.viewport()->update();
        // Without rows there is nothing to show, so the page drops to an empty selection. The
        // count is cleared first, so m_current is already empty when the pane's selection changes.
        m_current.summary.count = 0;
        TypedPane()->SetSelection({});
        return false;
    }
    FillOptions(summary);
    m_readerFormat = record.ReaderProtocol;
    // Groups first: showing a group shows every row under it.
    for (const auto& [index, group] : m_groups)
        group->Show((m_current.states[size_t(index)] & kShown) != 0, false);
    const bool any = summary.count > 0;
    for (const RowPlan& plan : kRowPlans) {
        CProperty* r = Row(plan.id);
        if (!r)
            continue;
        const bool nameOrType = plan.id == row::kName || plan.id == row::kType;
        if (nameOrType && !loadNameAndType)
            continue;
        const bool linkOrMonitor = IsLinkRow(plan.id) || (plan.id >= row::kMonitorIp && plan.id <= row::kMonitorId);
        // Forcing marks rows as changed even where the value looks the same. With several
        // controllers the link and monitor rows are left out: each controller has its own address,
        // and the defaults of a new type must not replace three different ones with a single
        // value.
        const bool forced = newOne || (force && !nameOrType && (!linkOrMonitor || summary.count == 1));
        // With nothing selected these rows are loaded without a value and hidden, so no text is
        // made up from an empty record.
        if (!any && (plan.id == row::kReaderFormat || plan.id == row::kArmSchedule || plan.id == row::kArmHoliday)) {
            LoadRow(r, nullptr, false, false, false);
            continue;
        }
        LoadValue(plan.id, record);
        r->ToggleModify(forced);
    }
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
    return true;
}

void CAcDockCtrlProp::ShowRecords(const CControllerData& shown, uint64_t, int)
{
    std::vector<const CControllerData*> selection;
    for (QTreeWidgetItem* item : TypedPane()->Selection())
        if (const CControllerData* c = TypedPane()->RecordOf(item))
            selection.push_back(c);
    if (!BuildPropertyList(shown, SummaryOf(selection), true, false))
        return;
    // The baseline is taken only after a successful build. TypeChanged compares with it and
    // returns to it when the operator picks the first type again.
    m_loaded = m_current;
}

// ---- reactions to edits ----

void CAcDockCtrlProp::SetRowState(int id, uint8_t state, bool reset)
{
    CProperty* r = Row(id);
    if (!r)
        return;
    const int index = StateOfRowId(id);
    // Only the shown and editable bits are replaced. The mixed bit says that the selected
    // controllers differ, which a change of state does not alter.
    m_current.states[size_t(index)] = uint8_t((m_current.states[size_t(index)] & kMixed) | state);
    r->Show((state & kShown) != 0, false);
    r->Enable((state & kEditable) != 0);
    if (reset)
        r->ResetOriginalValue();
}

void CAcDockCtrlProp::ClearBits(std::initializer_list<int> ids)
{
    for (int id : ids)
        m_modifiedMask &= ~(uint64_t(1) << id);
}

// Handles a newly chosen type in two ways. A type that differs from the loaded one, or any choice
// while the selection has mixed types, fills the page with that type's defaults. Going back to the
// loaded type drops the edits made since, except the name, and restores the loaded values.
void CAcDockCtrlProp::TypeChanged(CProperty* typeRow)
{
    const uint32_t type = typeRow->GetCurOptionItemData();
    if ((m_loaded.states[kType] & kMixed) || type != m_loaded.record.CtrlType) {
        // Sets bits 3 to 63, including bits for which no row exists; PageValues ignores those.
        // With several controllers the link bits 5 to 9 are cleared again, so that each keeps its
        // own link.
        m_modifiedMask |= ~kNameTypeAndZero;
        if (m_current.summary.count > 1)
            ClearBits({5, 6, 7, 8, 9});
        CControllerData defaults;
        GetControllerDefault(type, &defaults);
        // Id and name belong to the controller and not to its type. Keeping the id also keeps a
        // new record at -1, so BuildPropertyList still treats it as new.
        defaults.CtrlID = m_current.record.CtrlID;
        defaults.CtrlName = m_current.record.CtrlName;
        BuildPropertyList(defaults, SummaryOfType(type, defaults, m_current.summary.count), false, true);
    } else {
        m_modifiedMask &= kNameTypeAndZero;
        m_current = m_loaded;
        BuildPropertyList(m_loaded.record, m_loaded.summary, false, false);
        // BuildPropertyList has just computed the states afresh. The loaded ones, which may
        // include changes SetRowState made before the last save, are put back.
        m_current.states = m_loaded.states;
    }
    for (const auto& [id, r] : m_rows) {
        const bool keep = id == row::kName || id == row::kType || (id >= row::kMonitorIp && id <= row::kMonitorId);
        if (!keep)
            r->ResetOriginalValue();
    }
}

// Makes the interlock rows follow the door count: with one door rows 11 and 12 are locked, with
// two doors only those two stay editable, with four the others open as well. Locked rows also lose
// their modified bits, so their values are not saved, unless the change was forced; then the bits
// stay for the save.
void CAcDockCtrlProp::DoorCountChanged(int doors, bool forced)
{
    const std::initializer_list<int> firstPair = {11, 12};
    const std::initializer_list<int> others = {13, 14, 16, 17, 18, 19};
    const auto setAll = [this](std::initializer_list<int> ids, bool editable) {
        // The shown bit is carried over from the current state, so a row hidden for this model
        // stays hidden when it becomes editable.
        for (int id : ids)
            SetRowState(id, uint8_t((m_current.states[size_t(StateOfRowId(id))] & kShown) | (editable ? kEditable : 0)),
                        !editable);
    };
    if (doors == 1) {
        setAll(firstPair, false);
        if (!forced)
            ClearBits(firstPair);
    } else if (doors == 2) {
        setAll(firstPair, true);
        setAll(others, false);
        if (!forced)
            ClearBits(others);
    } else if (doors == 4) {
        setAll(others, true);
    }
}

// Shows either the serial port or the host and TCP port, never both. The bits of the hidden side
// are cleared unless forced, so a host typed before switching back to serial is not saved.
void CAcDockCtrlProp::LinkKindChanged(int commMode, bool forced)
{
    const bool network = commMode == 1;
    SetRowState(row::kComPort, network ? 0 : kShown | kEditable, network);
    SetRowState(row::kHost, network ? kShown | kEditable : 0, !network);
    SetRowState(row::kTcpPort, network ? kShown | kEditable : 0, !network);
    if (!forced) {
        if (network)
            ClearBits({row::kComPort});
        else
            ClearBits({row::kHost, row::kTcpPort});
    }
    PropList().AdjustLayout();
}

// Two paired rows may not both be on. Switching row 11 on switches row 16 off, which sets bit 0 of
// Interlock and clears bit 8. Switching a row off leaves its partner alone, as both may be off.
void CAcDockCtrlProp::ExclusivePartner(int id, CProperty* r)
{
    const int partnerId = ExclusivePartnerOf(id);
    CProperty* partner = partnerId ? Row(partnerId) : nullptr;
    if (!partner || !r->GetValue().ToBool() || r->IsMultiValue())
        return;
    partner->SetValue(PropVariant::Bool(false));
    // The partner may have shown differing values; after this it holds one definite "no" for the
    // whole selection.
    if (partner->IsMultiValue())
        partner->ClearMultiValue();
    partner->SetModifiedFlag();
    // The partner was changed by code and not by the operator, so its mask bit is brought into
    // line by hand. Otherwise PageValues would miss the change.
    if (partner->IsModified())
        m_modifiedMask |= uint64_t(1) << partnerId;
    else
        ClearBits({partnerId});
}

int CAcDockCtrlProp::OnPropertyModified(int controlId, CProperty* r)
{
    PropertyPageBase::OnPropertyModified(controlId, r);
    if (!r)
        return 0;
    const int id = int(r->GetData());
    // Read before the reactions run, because rebuilding the rows can end the edit, and
    // ResumeEditing has to know whether there was one.
    const bool editing = r->IsInPlaceEditing();
    if (id == row::kType) {
        TypeChanged(r);
        ResumeEditing(r, editing);
    } else if (id == row::kDoorCount) {
        DoorCountChanged(int(r->GetCurOptionItemData()), r->IsToggle());
    } else if (id == row::kLinkKind) {
        LinkKindChanged(int(r->GetCurOptionItemData()), r->IsToggle());
        ResumeEditing(r, editing);
    } else if (ExclusivePartnerOf(id) != 0) {
        ExclusivePartner(id, r);
    }
    UpdateCommandUI();
    return 0;
}

void CAcDockCtrlProp::ResumeEditing(CProperty* r, bool wasEditing)
{
    // The rows were rebuilt under the operator's choice: its row goes on being edited, so that
    // the next key steps on from the value just chosen. The grid first lays itself out for the
    // rebuilt rows (a scroll bar that comes or goes ends an edit); the row resumes after that,
    // unless the operator has moved on to another row meanwhile.
    if (!wasEditing)
        return;
    const auto id = int(r->GetData());
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            CProperty* row = Row(id);
            if (row && PropList().GetCurSel() == row && !row->IsInPlaceEditing() && row->IsVisible() && row->IsEnabled())
                PropList().EditItem(row, nullptr);
        },
        Qt::QueuedConnection);
}

// ---- the reader format ----

int CAcDockCtrlProp::ReaderFormatButton(QString& text, void* param)
{
    auto* page = static_cast<CAcDockCtrlProp*>(param);
    // The dialog works on a copy, so cancelling leaves both the number and the text as they were.
    uint32_t value = page->m_readerFormat;
    if (!page->AskReaderFormat(value))
        return 0;
    page->m_readerFormat = value;
    text = ReaderFormatText(value);
    return 1;
}

bool CAcDockCtrlProp::AskReaderFormat(uint32_t& value)
{
    CAcDlgReaderProtocol dialog(value);
    if (dialog.exec() != IDOK)
        return false;
    value = dialog.Value();
    return true;
}

// Sets the format without the dialog. The number goes into m_readerFormat first, since PageValues
// takes it from there and the row holds only the text; then the grid is told of the change. Before
// the rows exist the call does nothing.
void CAcDockCtrlProp::SetReaderFormat(uint32_t value)
{
    CProperty* r = Row(row::kReaderFormat);
    if (!r)
        return;
    m_readerFormat = value;
    r->SetValue(Text(ReaderFormatText(value)));
    PropList().OnPropertyChanged(r);
}

// ---- saving ----

CControllerData CAcDockCtrlProp::PageValues() const
{
    CControllerData c = m_current.record;
    // The mask can hold bits without a row, after a change of type or on the attendance page.
    // Testing Row(id) as well keeps the reads below from using a null row.
    const auto marked = [this](int id) { return (m_modifiedMask >> id & 1U) != 0 && Row(id); };
    const auto data = [this](int id) { return Row(id)->GetCurOptionItemData(); };
    const auto yes = [this](int id) { return Row(id)->GetValue().ToBool(); };
    if (marked(row::kName))
        c.CtrlName = Row(row::kName)->GetValue().ToString();
    if (marked(row::kHost))
        c.CommString = Row(row::kHost)->GetValue().ToString();
    if (marked(row::kType))
        c.CtrlType = data(row::kType);
    if (marked(row::kDoorCount))
        c.DoorNum = int(data(row::kDoorCount));
    if (marked(row::kReaderFormat))
        c.ReaderProtocol = m_readerFormat;
    if (marked(row::kLed))
        c.LED = Row(row::kLed)->GetValue().ToString();
    if (marked(row::kAlarmCtrl))
        c.IsAlarmCtrl = yes(row::kAlarmCtrl) ? 1 : 0;
    if (marked(row::kArmSchedule))
        c.ArmSchedule = int(data(row::kArmSchedule));
    if (marked(row::kArmHoliday))
        c.ArmHSchedule = int(data(row::kArmHoliday));
    if (marked(row::kMonitorIp))
        c.MonPltIP = Row(row::kMonitorIp)->GetValue().ToUInt64();
    if (marked(row::kMonitorPort))
        c.MonPltPort = int(Row(row::kMonitorPort)->GetValue().ToUInt64());
    if (marked(row::kMonitorId))
        c.MonPltID = Row(row::kMonitorId)->GetValue().ToString();
    if (marked(row::kProgCard))
        c.ProgCard = yes(row::kProgCard) ? 1 : 0;
    if (marked(row::kLinkKind))
        c.CommMode = int(data(row::kLinkKind));
    if (marked(row::kComPort))
        c.CommData1 = int(data(row::kComPort));
    if (marked(row::kTcpPort))
        c.CommData2 = int(Row(row::kTcpPort)->GetValue().ToUInt64());
    if (marked(row::kBusAddress))
        c.CommAddress = int(Row(row::kBusAddress)->GetValue().ToUInt64());
    for (int id : {11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24, 26, 27, 28, 29}) {
        if (!marked(id))
            continue;
        // Sets or clears a single bit and keeps its neighbours. Row 17 stands for bit 9 of
        // Interlock, mask 0x200, and row 27 for the same bit of Passback.
        quint16& field = id < 20 ? c.Interlock : c.Passback;
        const auto bit = quint16(1U << FieldBitOf(id));
        field = yes(id) ? quint16(field | bit) : quint16(field & ~bit);
    }
    for (int id = 31; id <= 34; ++id) {
        if (!marked(id))
            continue;
        const int shift = 2 * (id - 31);
        // Clears the row's two bits, then puts in the new value. For row 33 the shift is 4:
        // AtReader 0x05 with value 2 becomes 0x25.
        c.AtReader = quint8((c.AtReader & ~(0x3 << shift)) | (data(id) & 0x3) << shift);
    }
    return c;
}

CControllerData CAcDockCtrlProp::DetectValues() const
{
    // The link rows as they stand, modified or not.
    CControllerData c = m_current.record;
    // Before the first build there are no rows to read, so the record is returned as it is.
    if (m_rows.empty())
        return c;
    c.CtrlName = Row(row::kName)->GetValue().ToString();
    c.CommMode = int(Row(row::kLinkKind)->GetCurOptionItemData());
    c.CommData1 = int(Row(row::kComPort)->GetCurOptionItemData());
    c.CommString = Row(row::kHost)->GetValue().ToString();
    c.CommData2 = int(Row(row::kTcpPort)->GetValue().ToUInt64());
    c.CommAddress = int(Row(row::kBusAddress)->GetValue().ToUInt64());
    return c;
}

// Runs before the writing: refuses an empty name or host, asks before controllers are rebuilt, and
// only then fixes m_saveMask. Returning false leaves the previous m_saveMask in place.
bool CAcDockCtrlProp::CheckBeforeSave(const CControllerData& values)
{
    uint32_t flags = 0;
    // Only edited rows are checked, so a stored record with an empty host can still be saved after
    // a change elsewhere. Blanks alone count as empty.
    if ((m_modifiedMask >> row::kName & 1U) && values.CtrlName.trimmed().isEmpty())
        flags |= kEmptyNameFlag;
    if ((m_modifiedMask >> row::kHost & 1U) && values.CommString.trimmed().isEmpty())
        flags |= kPageEmptyHostFlag;
    if (flags != 0) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, flags), MB_ICONERROR);
        return false;
    }
    // A new type or door count rebuilds a stored controller: its door settings and reader
    // rights go. Ask, naming how many, however many are selected.
    const bool typeTaken = (m_modifiedMask >> row::kType & 1U) != 0;
    const bool doorsTaken = (m_modifiedMask >> row::kDoorCount & 1U) != 0;
    if (typeTaken || doorsTaken) {
        int rebuilt = 0;
        // Counts the stored controllers that would really change. If three are selected and one
        // already has the chosen type, the question names two. Records with id -1 have nothing
        // stored to lose and are not counted.
        for (QTreeWidgetItem* item : TypedPane()->Selection())
            if (const CControllerData* c = TypedPane()->RecordOf(item); c && c->CtrlID != -1
                && ((typeTaken && c->CtrlType != values.CtrlType) || (doorsTaken && c->DoorNum != values.DoorNum)))
                ++rebuilt;
        if (rebuilt > 0
            && ExMessageBox(FormatText(LangText(1, ctrl_lines::kSection, kRebuildQuestion), {rebuilt}),
                            MB_OKCANCEL | MB_ICONWARNING)
                   != IDOK)
            return false;
    }
    // The save works with this copy, so later edits in the grid do not change what PrepareWrite
    // compares.
    m_saveMask = m_modifiedMask;
    return true;
}

// A single new record gets a full change mask, as there is no stored version to compare it with.
// Otherwise the comparison is limited to the rows that were marked when the save was confirmed.
void CAcDockCtrlProp::PrepareWrite(const CControllerData& stored, CControllerData& written, int count) const
{
    if (count == 1 && stored.CtrlID == -1)
        written.ChangeMask = 0xFFFFFFFFu;
    else
        CompareControllerData(stored, written, m_saveMask);
}

// Reads the ChangeMask in the written record, so PrepareWrite has to come first. An empty mask
// means that this controller needs no write, which can happen to some of a selection while others
// are updated.
SaveKind CAcDockCtrlProp::PlanSave(const CControllerData& stored, const CControllerData& written, int count) const
{
    if (count == 1 && stored.CtrlID == -1)
        return SaveKind::Add;
    return written.ChangeMask != 0 ? SaveKind::Update : SaveKind::Unchanged;
}

int CAcDockCtrlProp::WriteRecord(std::atomic<int>* stop, CControllerData& written, SaveKind kind, uint32_t& errorFlags)
{
    CDataService service(stop, m_flavour);
    const int r = kind == SaveKind::Add ? service.CtrlAdd(written) : service.CtrlUpdate(written);
    // The flags are copied out whatever the result, so that the caller can use them together with
    // the error code.
    errorFlags = written.ErrorFlags;
    return r;
}

void CAcDockCtrlProp::RecordSaved(QTreeWidgetItem* item, const CControllerData& written, int count)
{
    // The first controller's written values (a new one with its id) are what the page shows now.
    if (!TypedPane()->Selection().empty() && TypedPane()->Selection().front() == item)
        m_current.record = written;
    // One alarm controller: the one saved as such takes the mark from the other.
    if (count != 1 || !written.IsAlarmCtrl)
        return;
    // Only the records held in the pane's tree are changed here; nothing is written to the service
    // for the other controllers.
    RecordPane<CControllerData>* pane = TypedPane();
    for (int i = 0; pane->Root() && i < pane->Root()->childCount(); ++i)
        if (QTreeWidgetItem* other = pane->Root()->child(i); other != item)
            if (CControllerData* c = pane->RecordOf(other))
                c->IsAlarmCtrl = 0;
}

void CAcDockCtrlProp::SaveCompleted()
{
    // The saved state becomes the new baseline, so choosing the type from before the save now
    // counts as a change.
    m_loaded = m_current;
}
