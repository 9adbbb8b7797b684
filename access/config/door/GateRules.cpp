/*
 * Holds the decisions of the door page as functions over plain door records. The page's fields are
 * described once in a table, where a reader's settings get their own row ids per reader.
 * SelectGates folds several doors into one shown record with a few summary flags, and DoorRowState
 * derives from that result what a row shows and allows. On a save, CheckGateValues looks at the
 * edited values, and PrepareGateWrite then compares a door with its stored state to set the change
 * mask.
 */
#include "access/config/door/GateRules.h"

#include "controller/ControllerFactory.h"

#include <algorithm>
#include <type_traits>

using namespace record_frame;

namespace gate {

namespace {

constexpr int kHighHalfShift = 4;

// Builds the table row of a plain door field. The getter wraps the member in a QVariant of its own
// type and the setter reads that same type back, so a member's type can change without touching
// the table.
template <class Member>
FieldRow<CGateData> DoorField(int id, Member member, FieldCompare compare = FieldCompare::Exact)
{
    return {id, compare, [member](const CGateData& g) { return QVariant::fromValue(g.*member); },
            [member](CGateData& g, const QVariant& v) { g.*member = v.value<std::remove_reference_t<decltype(g.*member)>>(); }};
}

// Like DoorField, but for one element of a per-reader array. The reader index is fixed in both
// lambdas, and shift tells a half-byte comparison which half of the element the row stands for.
template <class Element>
FieldRow<CGateData> ReaderField(int id, int reader, Element (CGateData::*member)[kReadersPerDoor],
                                FieldCompare compare = FieldCompare::Exact, int shift = 0)
{
    return {id, compare, [member, reader](const CGateData& g) { return QVariant::fromValue((g.*member)[reader]); },
            [member, reader](CGateData& g, const QVariant& v) { (g.*member)[reader] = v.value<Element>(); }, shift};
}

std::vector<FieldRow<CGateData>> Rows()
{
    using G = CGateData;
    std::vector<FieldRow<CGateData>> rows = {
        DoorField(kName, &G::DoorName),
        DoorField(kLockRelay, &G::LockRelay),
        DoorField(kLatchMode, &G::LatchMode),
        DoorField(kOpenSchedule, &G::OpenSchedule),
        DoorField(kOpenHSchedule, &G::OpenHSchedule),
        DoorField(kSwitchType, &G::SwitchType),
        DoorField(kSwitchSchedule, &G::SwitchSchedule),
        DoorField(kSensorType, &G::SensorType),
        DoorField(kOpenTimeout, &G::OpenTimeout),
        DoorField(kLockDelay, &G::LockDelay),
    };
    for (int r = 0; r < kReadersPerDoor; ++r) {
        rows.push_back(ReaderField(ReaderRowId(kReaderName, r), r, &G::ReaderName, FieldCompare::NoCase));
        // One AuthMode value backs two rows: with 0x21 the low row holds 1 and the high row 2.
        // Half4 and the shift keep the rows apart, so editing one leaves the other half as stored.
        rows.push_back(ReaderField(ReaderRowId(kAuthLow, r), r, &G::AuthMode, FieldCompare::Half4, 0));
        rows.push_back(ReaderField(ReaderRowId(kAuthHigh, r), r, &G::AuthMode, FieldCompare::Half4, kHighHalfShift));
        rows.push_back(ReaderField(ReaderRowId(kFirstAuth, r), r, &G::FirstAuth));
        rows.push_back(ReaderField(ReaderRowId(kExtraAuth, r), r, &G::ExtraAuth));
        rows.push_back(ReaderField(ReaderRowId(kRemoteAuth, r), r, &G::RemoteAuth));
        rows.push_back(ReaderField(ReaderRowId(kUrgencyCode, r), r, &G::UrgencyCode, FieldCompare::NoCase));
    }
    return rows;
}

bool IsFingerprintType(uint32_t type)
{
    // Both ends belong to the range, so 0x10260 itself counts as a fingerprint type.
    return type >= kFirstFingerprintType && type <= kLastFingerprintType;
}

// The reader r and the row kind of a reader row id; false for a door row.
bool ReaderRowOf(int id, int& reader, int& row)
{
    for (int r = 0; r < kReadersPerDoor; ++r) {
        const int first = ReaderRowId(kReaderName, r);
        if (id >= first && id <= ReaderRowId(kUrgencyCode, r)) {
            reader = r;
            // Brings a second reader's id back to the first reader's: id 17 lies in 15 to 21, so
            // reader is 1 and row is 17 - 7 = 10, which is kAuthHigh.
            row = id - kReaderRowStep * r;
            return true;
        }
        // Group ids (27, 26) and number ids (25, 24) run downwards and do not follow the step of
        // 7, so they keep their own id as the row. DoorRowState relies on this when it looks for
        // the read-only number row.
        if (id == ReaderGroupId(r) || id == ReaderNumberId(r)) {
            reader = r;
            row = id;
            return true;
        }
    }
    return false;
}

} // namespace

const FieldTable<CGateData>& GateFields()
{
    static const FieldTable<CGateData> fields(Rows());
    return fields;
}

GateSelection SelectGates(const std::vector<const CGateData*>& doors)
{
    GateSelection s;
    for (const CGateData* door : doors) {
        if (!door)
            continue;
        SetDevPresent(s.families, door->CtrlType);
        s.allFingerprint = s.allFingerprint && IsFingerprintType(door->CtrlType);
        s.allLatchOnSchedule = s.allLatchOnSchedule && door->LatchMode >= kLatchOnSchedule;
        // The first door supplies all shown values. Later doors only lower the two counts, so
        // doors with 2 readers and 3 relays and with 1 reader and 2 relays show as 1 and 2.
        if (s.count++ == 0) {
            s.shown = *door;
            continue;
        }
        s.shown.ReaderNum = std::min(s.shown.ReaderNum, door->ReaderNum);
        s.shown.RelayNum = std::min(s.shown.RelayNum, door->RelayNum);
    }
    // The flags start true and are narrowed door by door. Without this reset an empty or all-null
    // selection would claim to be all fingerprint doors.
    if (s.count == 0) {
        s.allFingerprint = false;
        s.allLatchOnSchedule = false;
    }
    return s;
}

RowState DoorRowState(int id, const GateSelection& s, bool expert)
{
    const bool any = s.count > 0;
    int reader = 0;
    int row = 0;
    if (ReaderRowOf(id, reader, row)) {
        const bool present = any && reader < s.shown.ReaderNum;
        const bool expertRow = row == kFirstAuth || row == kExtraAuth || row == kRemoteAuth || row == kUrgencyCode;
        const bool readOnly = row == ReaderNumberId(reader);
        // Shown and enabled are decided apart: outside expert mode a first-authentication row of a
        // present reader is hidden but still reported as enabled.
        return {present && (expert || !expertRow), present && !readOnly};
    }
    // One door of such a family is enough, since the bits of all selected doors are merged.
    const bool withoutHoliday = (s.families & kFamiliesWithoutHoliday) != 0;
    switch (id) {
    case kName:
        return {any, s.count == 1};
    case kDoorNumber:
        return {any, false};
    case kLockRelay:
    case kLatchMode:
    case kSwitchSchedule:
        return {any && expert, any};
    case kOpenSchedule:
        return {any && expert, any && s.allLatchOnSchedule};
    case kOpenHSchedule:
        // Needs both conditions: a single door with a latch mode below 2 disables the row, and a
        // single family without holidays also hides it.
        return {any && expert && !withoutHoliday, any && !withoutHoliday && s.allLatchOnSchedule};
    default:
        return {any, any};
    }
}

Options LatchModeOptions(uint32_t families)
{
    Options options = {{52, 0}, {53, 1}, {54, 2}};
    if (!(families & kFamiliesWithoutHoliday))
        options.push_back({55, 3});
    return options;
}

Options AuthModeOptions(bool highHalf, bool fingerprint)
{
    Options options = {{25, 0}, {26, 1}, {27, 2}, {28, 3}};
    if (highHalf)
        options.push_back({29, 4});
    if (fingerprint)
        for (uint32_t data = 5; data <= 9; ++data)
            options.push_back({70 + data - 5, data});
    return options;
}

Options FirstAuthOptions()
{
    return {{30, 0}, {31, 1}};
}

Options ExtraAuthOptions()
{
    return {{33, 0}, {34, 1}, {35, 2}, {36, 3}};
}

uint32_t CheckGateValues(const CGateData& values, uint64_t modified)
{
    uint32_t flags = 0;
    const auto edited = [modified](int id) { return (modified & (uint64_t(1) << id)) != 0; };
    if (edited(kName) && values.DoorName.isEmpty())
        flags |= kEmptyNameFlag;
    // Readers beyond the shown count are skipped, so a code left over for a reader that not all
    // doors have cannot block the save. The min also keeps the index inside the array.
    for (int r = 0; r < std::min(values.ReaderNum, kReadersPerDoor); ++r) {
        const qsizetype length = values.UrgencyCode[r].size();
        // An empty code passes, which is how a code is removed.
        if (edited(ReaderRowId(kUrgencyCode, r)) && length != 0 && length != kUrgencyCodeLength)
            flags |= kUrgencyCodeFlag;
    }
    return flags;
}

void PrepareGateWrite(const CGateData& stored, CGateData& written)
{
    const auto sameText = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    written.ChangeMask = 0;
    if (sameText(written.DoorName, stored.DoorName))
        written.DoorName = stored.DoorName;
    // The door's name is not in this list, so a rename reaches the database without marking the
    // door.
    if (written.LockRelay != stored.LockRelay || written.OpenSchedule != stored.OpenSchedule
        || written.OpenHSchedule != stored.OpenHSchedule || written.LatchMode != stored.LatchMode
        || written.SwitchType != stored.SwitchType || written.SwitchSchedule != stored.SwitchSchedule
        || written.SensorType != stored.SensorType || written.OpenTimeout != stored.OpenTimeout
        || written.LockDelay != stored.LockDelay)
        written.ChangeMask |= kGateChangedDoor;
    for (int r = 0; r < kReadersPerDoor; ++r) {
        if (sameText(written.ReaderName[r], stored.ReaderName[r]))
            written.ReaderName[r] = stored.ReaderName[r];
        // Must come before the comparison below: a code that differs only in letter case is put
        // back first and so does not mark the reader.
        if (sameText(written.UrgencyCode[r], stored.UrgencyCode[r]))
            written.UrgencyCode[r] = stored.UrgencyCode[r];
        if (written.AuthMode[r] != stored.AuthMode[r] || written.FirstAuth[r] != stored.FirstAuth[r]
            || written.ExtraAuth[r] != stored.ExtraAuth[r] || written.RemoteAuth[r] != stored.RemoteAuth[r]
            || written.UrgencyCode[r] != stored.UrgencyCode[r])
            written.ChangeMask |= GateChangedReader(r);
    }
}

unsigned GateRowHelpTopic(uint32_t id)
{
    if (id <= 14)
        return id + 123;
    // The second reader shares the first one's topics: id 15 gives 131, just as id 8 does above
    // with 8 + 123.
    if (id <= 21)
        return id + 116;
    switch (id) {
    case kLatchMode:
        return 1283;
    case kOpenHSchedule:
        return 1284;
    case 24:
    case 25:
        return 139;
    case kDoorNumber:
        return 138;
    default:
        return 0;
    }
}

} // namespace gate
