/*
 * Builds the property rows of a door and its readers, fills them from the doors selected in the
 * pane, and turns the edited rows back into a record to save. Rows are created once and kept by id
 * in m_rows, which the loading, reading and latch-mode code share. Most lists carry their meaning
 * in the option's data and not in its text, so both are set when a row is loaded and the data is
 * read back. The mask of modified rows decides which fields leave the page: an untouched row keeps
 * the value of the shown record. Schedule names must be read before the schedule rows can offer or
 * name anything.
 */
#include "access/config/door/GatePage.h"

#include "access/config/door/GatePane.h"
#include "access/config/door/GateRules.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "ui/ExMessageBox.h"

using namespace record_frame;
using namespace gate;

namespace {

PropVariant Text(const QString& s) { return PropVariant::Bstr(s); }

QString PageText(unsigned id) { return LangText(1, kPageSection, id); }

// Clears the row first, so it can be called again for each new selection without doubling the
// options. The user can pick but not type.
void SetOptions(CProperty* row, const Options& options, bool sorted = false)
{
    row->RemoveAllOptions();
    for (const auto& [textId, data] : options)
        row->AddOption(PageText(textId), data);
    row->AllowEdit(false);
    row->SetSortList(sorted);
}

// The rows in the page's order: (id, label text, group id); groups have themselves as group.
struct RowPlan {
    int id;
    unsigned label;
    int group;
};

// A group stands before its own rows, because CreateRows looks the group up when it attaches them.
std::vector<RowPlan> RowPlans()
{
    std::vector<RowPlan> plans = {
        {kDoorGroup, 1, kDoorGroup},       {kName, 2, kDoorGroup},           {kDoorNumber, 3, kDoorGroup},
        {kLockRelay, 4, kDoorGroup},       {kLatchMode, 51, kDoorGroup},     {kOpenSchedule, 5, kDoorGroup},
        {kOpenHSchedule, 37, kDoorGroup},  {kSwitchGroup, 6, kSwitchGroup},  {kSwitchType, 7, kSwitchGroup},
        {kSwitchSchedule, 8, kSwitchGroup}, {kSensorGroup, 9, kSensorGroup}, {kSensorType, 10, kSensorGroup},
        {kOpenTimeout, 11, kSensorGroup},  {kLockDelay, 12, kSensorGroup},
    };
    for (int r = 0; r < kReadersPerDoor; ++r) {
        // The second reader's texts repeat the first's 29 further on: its name label is 14 + 29 =
        // 43.
        const unsigned shift = 29 * unsigned(r);
        const int group = ReaderGroupId(r);
        plans.push_back({group, 13 + shift, group});
        plans.push_back({ReaderRowId(kReaderName, r), 14 + shift, group});
        plans.push_back({ReaderNumberId(r), 15 + shift, group});
        // Relies on the row ids from kAuthLow to kUrgencyCode being consecutive and in the same
        // order as their label texts from 16 on.
        for (int row = kAuthLow; row <= kUrgencyCode; ++row)
            plans.push_back({ReaderRowId(ReaderRow(row), r), unsigned(16 + row - kAuthLow) + shift, group});
    }
    return plans;
}

// Without version information the page counts as not expert.
bool Expert()
{
    const CVersionControl* version = GetVersionControl();
    return version && version->m_bExpertMode != 0;
}

// The context must be the std::map<int, QString> that LoadScheduleNames passes, as the cast cannot
// check it. A repeated id overwrites the earlier name, so reading the list again does no harm.
int CollectName(void* context, CWeekData& week)
{
    (*static_cast<std::map<int, QString>*>(context))[week.WeekID] = week.WeekName;
    return 0;
}

// As CollectName, for the separate holiday map, so equal ids in the two lists do not replace each
// other's names.
int CollectHolidayName(void* context, CHolidayData& holiday)
{
    (*static_cast<std::map<int, QString>*>(context))[holiday.HolidayID] = holiday.HolidayName;
    return 0;
}

} // namespace

// Creates no rows; m_rows stays empty until ReadChoices or ShowRecords is first called.
CAcDockGateProp::CAcDockGateProp()
    : PropertyPage({SaveTextIds(kPaneSection, 0, kLogChanged), kHelpTopic, &GateRowHelpTopic}, GateFields()) {}

CProperty* CAcDockGateProp::Row(int id) const
{
    // Uses find, since the index operator would add a null entry for an unknown id and the loops
    // over m_rows dereference each entry.
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

// Must run only once, so callers test m_rows.empty() first; a second run would add every row to
// the grid again.
void CAcDockGateProp::CreateRows()
{
    for (const RowPlan& plan : RowPlans()) {
        const QString label = PageText(plan.label);
        CProperty* row = nullptr;
        // Tells the second reader's rows by their id range, then takes the row step off, so one
        // test on kind serves both readers.
        const int reader = plan.id >= ReaderRowId(kReaderName, 1) && plan.id <= ReaderRowId(kUrgencyCode, 1) ? 1 : 0;
        const int kind = plan.id - kReaderRowStep * reader;
        // Groups go into the grid directly and into m_rows at once, ready for the rows that
        // follow.
        if (plan.group == plan.id) {
            row = new CProperty(label, uint32_t(plan.id), false);
            PropList().AddProperty(row, false, false);
            m_rows[plan.id] = row;
            continue;
        }
        // The tests on kind apply only to ids below kLatchMode, which keeps that id and higher
        // ones from being taken for a reader row.
        if (plan.id == kName || (plan.id < kLatchMode && kind == kReaderName)) {
            row = new CNameProperty(label, uint32_t(plan.id), kNameMaxLength);
        } else if (plan.id == kDoorNumber || plan.id == ReaderNumberId(0) || plan.id == ReaderNumberId(1)) {
            // Ordinals are shown for information only and cannot be edited.
            row = new CProperty(label, PropVariant::Int(0), QString(), uint32_t(plan.id));
            row->AllowEdit(false);
        } else if (plan.id == kOpenTimeout || plan.id == kLockDelay) {
            row = new CProperty(label, PropVariant::UInt(0), QString(), uint32_t(plan.id));
            const int top = plan.id == kOpenTimeout ? kMaxOpenTimeout : kMaxLockDelay;
            row->EnableSpinControl(true, 0, top);
            // The text limit bounds the number of digits, not the value, so PageValues applies the
            // same upper bounds again.
            row->SetLimitText(plan.id == kOpenTimeout ? 2 : 3);
            row->ForceNumber();
        } else if (plan.id < kLatchMode && kind == kUrgencyCode) {
            // The code is held as text and not as a number, so that leading zeros survive: 0012
            // stays four digits.
            row = new CProperty(label, Text(QString()), QString(), uint32_t(plan.id));
            row->EnablePassword();
            row->ForceNumber();
            row->SetLimitText(kUrgencyCodeLength);
        } else {
            // What remains are pick lists. Those that depend on the selection get their options in
            // ShowRecords, the schedules in FillScheduleOptions, and the fixed ones just below.
            row = new CProperty(label, Text(QString()), QString(), uint32_t(plan.id));
            row->AllowEdit(false);
            row->SetSortList(false);
        }
        if (plan.id == kSwitchType || plan.id == kSensorType) {
            row->AddOption(LangText(0, 0, 12), 0);
            row->AddOption(LangText(0, 0, 13), 1);
        } else if (plan.id < kLatchMode && kind == kFirstAuth) {
            SetOptions(row, FirstAuthOptions());
        } else if (plan.id < kLatchMode && kind == kExtraAuth) {
            SetOptions(row, ExtraAuthOptions());
        } else if (plan.id < kLatchMode && kind == kRemoteAuth) {
            row->AddOption(LangText(0, 0, 4), 0);
            row->AddOption(LangText(0, 0, 5), 1);
        }
        Row(plan.group)->AddSubItem(row);
        m_rows[plan.id] = row;
    }
}

// Succeeds at once after the first full read, so the names stay as they were read then. After a
// failure the flag stays false and the next call reads both lists again.
bool CAcDockGateProp::LoadScheduleNames()
{
    if (m_namesLoaded)
        return true;
    // On the user-interface thread, without a stop flag: two short lists.
    CAcServer server;
    int r = server.WeekScheduleList(&CollectName, &m_weekNames, 1);
    if (r < 0) {
        ReportLine(PageText(60) + HarbixGetErrorMessage(r) + PageText(61), ColorRef(kRed));
        return false;
    }
    r = server.HolidayScheduleList(&CollectHolidayName, &m_holidayNames, 1);
    if (r < 0) {
        ReportLine(PageText(63) + HarbixGetErrorMessage(r) + PageText(64), ColorRef(kRed));
        return false;
    }
    // Set only when both lists are in, so a failed holiday list is not mistaken for an empty one.
    m_namesLoaded = true;
    FillScheduleOptions();
    return true;
}

// Schedule lists that cannot be read leave no row shown: the rows of the door shown before would
// stand beside the new selection's.
bool CAcDockGateProp::ReadChoices()
{
    // The rows have to exist before the names are loaded, because FillScheduleOptions uses them
    // without a null check.
    if (m_rows.empty())
        CreateRows();
    if (LoadScheduleNames())
        return true;
    ShowRecords(CGateData{}, 0, 0);
    return false;
}

void CAcDockGateProp::FillScheduleOptions()
{
    for (int id : {kOpenSchedule, kSwitchSchedule, kOpenHSchedule}) {
        CProperty* row = Row(id);
        row->RemoveAllOptions();
        // The schedule id becomes the option's data, and the map hands the options over in
        // ascending id order.
        for (const auto& [scheduleId, name] : id == kOpenHSchedule ? m_holidayNames : m_weekNames)
            row->AddOption(name, uint32_t(scheduleId));
    }
}

// Works from the pane's selection and not from the record passed in, because the option lists need
// facts about all selected doors, such as their families. The mask and the count only decide which
// rows show as mixed.
void CAcDockGateProp::ShowRecords(const CGateData&, uint32_t mixed, int count)
{
    CPropList& grid = PropList();
    // Painting is held back until all rows are filled and is switched on again near the end.
    grid.setUpdatesEnabled(false);
    if (m_rows.empty())
        CreateRows();
    std::vector<const CGateData*> doors;
    // Without a pane the list stays empty, and SelectGates is given no doors.
    if (RecordPane<CGateData>* pane = TypedPane())
        for (QTreeWidgetItem* item : pane->Selection())
            doors.push_back(pane->RecordOf(item));
    const GateSelection selection = SelectGates(doors);
    // Kept for CheckBeforeSave, which has to check against the same number of readers.
    m_shownReaders = selection.shown.ReaderNum;
    const CGateData& g = selection.shown;
    const bool expert = Expert();

    // The option lists that follow the selection.
    CProperty* relayRow = Row(kLockRelay);
    relayRow->RemoveAllOptions();
    // Relays count from 0 in the data and from 1 in the text: two relays give data 0 and 1,
    // labelled with 1 and 2.
    for (int n = 0; n < selection.shown.RelayNum; ++n)
        relayRow->AddOption(FormatText(LangText(1, kRelaySection, 1), {n + 1}), uint32_t(n));
    relayRow->AllowEdit(false);
    relayRow->SetSortList(true);
    SetOptions(Row(kLatchMode), LatchModeOptions(selection.families));
    for (int r = 0; r < kReadersPerDoor; ++r) {
        // The choices depend on whether all the doors support fingerprints, so they are rebuilt
        // for each selection.
        SetOptions(Row(ReaderRowId(kAuthLow, r)), AuthModeOptions(false, selection.allFingerprint));
        SetOptions(Row(ReaderRowId(kAuthHigh, r)), AuthModeOptions(true, selection.allFingerprint));
    }

    // Each row's value: a number, a text, or an option's data.
    std::map<int, uint32_t> optionData = {
        {kLockRelay, g.LockRelay},       {kLatchMode, g.LatchMode},       {kOpenSchedule, uint32_t(g.OpenSchedule)},
        {kOpenHSchedule, uint32_t(g.OpenHSchedule)}, {kSwitchType, uint32_t(g.SwitchType)},
        {kSwitchSchedule, uint32_t(g.SwitchSchedule)}, {kSensorType, g.SensorType},
    };
    std::map<int, PropVariant> values = {
        {kName, Text(g.DoorName)},
        {kDoorNumber, PropVariant::Int(g.Ordinal + 1)},
        {kOpenTimeout, PropVariant::UInt(g.OpenTimeout)},
        {kLockDelay, PropVariant::UInt(g.LockDelay)},
    };
    for (int r = 0; r < kReadersPerDoor; ++r) {
        // One byte holds two modes: 0x21 shows 1 in the low row and 2 in the high row.
        optionData[ReaderRowId(kAuthLow, r)] = g.AuthMode[r] & 0xF;
        optionData[ReaderRowId(kAuthHigh, r)] = g.AuthMode[r] >> 4;
        optionData[ReaderRowId(kFirstAuth, r)] = g.FirstAuth[r];
        optionData[ReaderRowId(kExtraAuth, r)] = g.ExtraAuth[r];
        optionData[ReaderRowId(kRemoteAuth, r)] = g.RemoteAuth[r];
        values[ReaderRowId(kReaderName, r)] = Text(g.ReaderName[r]);
        values[ReaderNumberId(r)] = PropVariant::Int(g.ReaderOrdinal[r] + 1);
        values[ReaderRowId(kUrgencyCode, r)] = Text(g.UrgencyCode[r]);
    }
    // A schedule id without a known name gives an empty text, while its number is still kept as
    // the row's data.
    const auto nameIn = [](const std::map<int, QString>& names, uint32_t id) {
        const auto it = names.find(int(id));
        return it == names.end() ? QString() : it->second;
    };
    for (const auto& [id, data] : optionData) {
        // The relay's own number, also one beyond the fewest relays of the selection.
        if (id == kLockRelay)
            values[id] = Text(FormatText(LangText(1, kRelaySection, 1), {int(data) + 1}));
        else if (id == kOpenSchedule || id == kSwitchSchedule)
            values[id] = Text(nameIn(m_weekNames, data));
        else if (id == kOpenHSchedule)
            values[id] = Text(nameIn(m_holidayNames, data));
        else
            values[id] = Text(Row(id)->GetOptionByData(data));
    }

    // Groups first: showing a group shows every row under it.
    for (const auto& [id, row] : m_rows)
        if (row->IsGroup())
            row->Show(DoorRowState(id, selection, expert).shown, false);
    // Sets the rows one by one after the groups, so a row that should stay hidden is hidden again.
    for (const auto& [id, row] : m_rows) {
        if (row->IsGroup())
            continue;
        const RowState state = DoorRowState(id, selection, expert);
        // A single door is never mixed, whatever the mask says.
        const bool rowMixed = count > 1 && (mixed & GateFields().bitOf(id)) != 0;
        const auto value = values.find(id);
        // A null value is passed for a mixed row, so no single door's value appears as if it held
        // for all.
        LoadRow(row, value != values.end() && !rowMixed ? &value->second : nullptr, rowMixed, state.shown,
                state.enabled);
        // PageValues reads this data and not the text. It is set for mixed rows too, but is used
        // only once the row is modified.
        if (const auto data = optionData.find(id); data != optionData.end())
            row->SetCurOptionItemData(data->second);
    }
    // Comes after the filling, so that loaded values do not count as the user's edits.
    ClearModify();
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

// Starts from the shown record and replaces only the fields whose rows were modified. Before the
// rows exist it returns that record unchanged.
CGateData CAcDockGateProp::PageValues() const
{
    CGateData g = Shown();
    if (m_rows.empty())
        return g;
    const uint32_t modified = Modified();
    const auto edited = [modified](int id) { return (modified & GateFields().bitOf(id)) != 0; };
    const auto data = [this](int id) { return Row(id)->GetCurOptionItemData(); };
    // Text that is not a number, an empty one included, reads as 0.
    const auto number = [this](int id) { return Row(id)->GetValue().ToString().toUInt(); };
    if (edited(kName))
        g.DoorName = Row(kName)->GetValue().ToString();
    if (edited(kLockRelay))
        g.LockRelay = quint8(data(kLockRelay));
    if (edited(kOpenSchedule))
        g.OpenSchedule = int(data(kOpenSchedule));
    if (edited(kOpenHSchedule))
        g.OpenHSchedule = int(data(kOpenHSchedule));
    if (edited(kLatchMode))
        g.LatchMode = quint8(data(kLatchMode));
    if (edited(kSwitchType))
        g.SwitchType = int(data(kSwitchType));
    if (edited(kSwitchSchedule))
        g.SwitchSchedule = int(data(kSwitchSchedule));
    if (edited(kSensorType))
        g.SensorType = quint8(data(kSensorType));
    if (edited(kOpenTimeout))
        g.OpenTimeout = quint8(std::min<uint>(number(kOpenTimeout), kMaxOpenTimeout));
    // The bound is applied before narrowing to eight bits; a typed 300 cast directly would become
    // 44.
    if (edited(kLockDelay))
        g.LockDelay = quint8(std::min<uint>(number(kLockDelay), kMaxLockDelay));
    for (int r = 0; r < kReadersPerDoor; ++r) {
        const auto id = [r](ReaderRow row) { return ReaderRowId(row, r); };
        if (edited(id(kReaderName)))
            g.ReaderName[r] = Row(id(kReaderName))->GetValue().ToString();
        // Replaces only the low half: 0x21 with 3 picked becomes 0x23.
        if (edited(id(kAuthLow)))
            g.AuthMode[r] = quint8((g.AuthMode[r] & 0xF0) | (data(id(kAuthLow)) & 0xF));
        // Builds on the low half just stored, so both edits are kept: 0x23 with 1 picked becomes
        // 0x13.
        if (edited(id(kAuthHigh)))
            g.AuthMode[r] = quint8((g.AuthMode[r] & 0x0F) | (data(id(kAuthHigh)) & 0xF) << 4);
        if (edited(id(kFirstAuth)))
            g.FirstAuth[r] = quint8(data(id(kFirstAuth)));
        if (edited(id(kExtraAuth)))
            g.ExtraAuth[r] = quint8(data(id(kExtraAuth)));
        if (edited(id(kRemoteAuth)))
            g.RemoteAuth[r] = quint8(data(id(kRemoteAuth)));
        // Taken as text, which keeps leading zeros.
        if (edited(id(kUrgencyCode)))
            g.UrgencyCode[r] = Row(id(kUrgencyCode))->GetValue().ToString();
    }
    return g;
}

bool CAcDockGateProp::CheckBeforeSave(const CGateData& values)
{
    CGateData checked = values;
    // Only the readers shown for the whole selection count in the check, so the number is replaced
    // in a copy.
    checked.ReaderNum = m_shownReaders;
    const uint32_t flags = CheckGateValues(checked, Modified());
    if (flags) {
        // The flags go into the message along with the error code, so the box can tell what was
        // refused.
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, flags), MB_ICONERROR);
        return false;
    }
    return true;
}

// Ignores the count: a record is prepared the same way for one door or many.
void CAcDockGateProp::PrepareWrite(const CGateData& stored, CGateData& written, int) const
{
    PrepareGateWrite(stored, written);
}

// Makes its own service object for each record, tied to the stop flag. The save kind is ignored,
// since each write here is an update.
int CAcDockGateProp::WriteRecord(std::atomic<int>* stop, CGateData& written, SaveKind, uint32_t& errorFlags)
{
    CAcServer server(stop);
    const int r = server.GateUpdate(written);
    // Read after the call and handed on whatever the result is.
    errorFlags = written.ErrorFlags;
    return r;
}

// Reacts to the latch mode row only, and only once the rows exist, as both schedule rows are used
// without a null check.
int CAcDockGateProp::OnPropertyModified(int controlId, CProperty* row)
{
    if (row && row->GetData() == uint32_t(kLatchMode) && !m_rows.empty()) {
        // Modes are compared by order: kLatchOnSchedule and each mode above it use the schedules.
        const bool onSchedule = row->GetCurOptionItemData() >= uint32_t(kLatchOnSchedule);
        for (int id : {kOpenSchedule, kOpenHSchedule}) {
            CProperty* schedule = Row(id);
            if (!onSchedule) {
                // Back to the loaded schedule: the latch mode keeps the door from using it.
                schedule->ResetOriginalValue();
                // The option's data is put back as well as the value, since the data is what
                // PageValues would read.
                schedule->SetCurOptionItemData(uint32_t(id == kOpenSchedule ? Shown().OpenSchedule : Shown().OpenHSchedule));
                // With the bit cleared, an abandoned schedule edit is left out of PageValues.
                m_modifiedMask &= ~GateFields().bitOf(id);
            }
            schedule->Enable(onSchedule);
        }
    }
    // The base class is called for each row, after the schedule bits are settled.
    return PropertyPage::OnPropertyModified(controlId, row);
}
