/*
 * Ties row ids of the controller page to fields of CControllerData and works out which kinds of
 * change a save makes. The table is built on first use and then shared; each row carries its
 * reader, writer and way of comparing. The comparison walks the table, passes over unmarked rows
 * and turns a differing row into a change bit by its id. A new field therefore needs a row in the
 * table, and its own case in the id mapping unless the general parameters bit suits it.
 */
#include "access/config/controller/CtrlChangeMask.h"

#include "access/config/controller/CtrlRowStates.h"
#include "access/service/ControllerRules.h"

using namespace record_frame;

namespace {

using Row = FieldRow<CControllerData>;

// Eight rows share each of these bits, so the mask says that Interlock or Passback changed but not
// which of its bits did.
constexpr uint32_t kInterlockChanged = 0x100;
constexpr uint32_t kPassbackChanged = 0x200;

// The lambdas copy the member pointer, so the row stays usable after this call returns. The writer
// asks for the type the reader stored; a variant that cannot convert gives a default-constructed
// value.
template <class Field>
Row Whole(int id, FieldCompare compare, Field CControllerData::*field)
{
    return {id, compare, [field](const CControllerData& c) { return QVariant::fromValue(c.*field); },
            [field](CControllerData& c, const QVariant& v) { c.*field = v.value<Field>(); }};
}

// One bit (or bit pair) of an integer field, at shift.
template <class Field>
Row Part(int id, FieldCompare compare, Field CControllerData::*field, int shift)
{
    // Reader and writer both handle the whole integer; picking out the bit or pair is left to the
    // table, which gets the compare kind and shift for it. Calling the writer directly replaces
    // the neighbouring bits too.
    return {id, compare, [field](const CControllerData& c) { return QVariant::fromValue(qulonglong(c.*field)); },
            [field](CControllerData& c, const QVariant& v) { c.*field = Field(v.toULongLong()); }, shift};
}

std::vector<Row> MakeRows()
{
    namespace r = ctrl_rows::row;
    std::vector<Row> rows = {
        Whole(r::kName, FieldCompare::Exact, &CControllerData::CtrlName),
        Whole(r::kType, FieldCompare::Exact, &CControllerData::CtrlType),
        Whole(r::kDoorCount, FieldCompare::Exact, &CControllerData::DoorNum),
        Whole(r::kLinkKind, FieldCompare::Exact, &CControllerData::CommMode),
        Whole(r::kComPort, FieldCompare::Exact, &CControllerData::CommData1),
        Whole(r::kHost, FieldCompare::Exact, &CControllerData::CommString),
        Whole(r::kTcpPort, FieldCompare::Exact, &CControllerData::CommData2),
        Whole(r::kBusAddress, FieldCompare::Exact, &CControllerData::CommAddress),
        Whole(r::kReaderFormat, FieldCompare::Exact, &CControllerData::ReaderProtocol),
        Whole(r::kLed, FieldCompare::Exact, &CControllerData::LED),
        Whole(r::kProgCard, FieldCompare::Exact, &CControllerData::ProgCard),
        Whole(r::kAlarmCtrl, FieldCompare::Exact, &CControllerData::IsAlarmCtrl),
        Whole(r::kArmSchedule, FieldCompare::Exact, &CControllerData::ArmSchedule),
        Whole(r::kArmHoliday, FieldCompare::Exact, &CControllerData::ArmHSchedule),
        Whole(r::kMonitorIp, FieldCompare::Exact, &CControllerData::MonPltIP),
        Whole(r::kMonitorPort, FieldCompare::Exact, &CControllerData::MonPltPort),
        Whole(r::kMonitorId, FieldCompare::Exact, &CControllerData::MonPltID),
        Whole(r::kUseType, FieldCompare::Exact, &CControllerData::UseType),
    };
    // Rows 11-14 and 16-19: Interlock bits 0-3 and 8-11; rows 21-24 and 26-29 the same of
    // Passback; rows 31-34 the AtReader pairs.
    for (int i = 0; i < 4; ++i) {
        // With i = 2, row 13 is Interlock bit 2, row 18 its bit 10, rows 23 and 28 the same bits
        // of Passback, and row 33 bits 4 and 5 of AtReader.
        rows.push_back(Part(11 + i, FieldCompare::Bit, &CControllerData::Interlock, i));
        rows.push_back(Part(16 + i, FieldCompare::Bit, &CControllerData::Interlock, 8 + i));
        rows.push_back(Part(21 + i, FieldCompare::Bit, &CControllerData::Passback, i));
        rows.push_back(Part(26 + i, FieldCompare::Bit, &CControllerData::Passback, 8 + i));
        rows.push_back(Part(31 + i, FieldCompare::Pair2, &CControllerData::AtReader, 2 * i));
    }
    return rows;
}

// The change bit of a row id.
uint32_t ChangeBitOf(int id)
{
    namespace r = ctrl_rows::row;
    switch (id) {
    case r::kName: return CtrlChange::Name;
    case r::kType: return CtrlChange::Type;
    case r::kDoorCount: return CtrlChange::DoorNum;
    case r::kLinkKind: return CtrlChange::CommMode;
    case r::kComPort: return CtrlChange::CommData1;
    case r::kHost: return CtrlChange::CommString;
    case r::kTcpPort: return CtrlChange::CommData2;
    case r::kBusAddress: return CtrlChange::CommAddress;
    case r::kUseType: return CtrlChange::FingerprintUse;
    case r::kAlarmCtrl: return CtrlChange::AlarmCtrl;
    default: break;
    }
    if ((id >= 11 && id <= 14) || (id >= 16 && id <= 19))
        return kInterlockChanged;
    if ((id >= 21 && id <= 24) || (id >= 26 && id <= 29))
        return kPassbackChanged;
    if (id >= 31 && id <= 34)
        return CtrlChange::AtReader;
    // Rows with no bit of their own, such as reader format, LED, schedules and monitoring fields,
    // are reported together.
    return CtrlChange::Parameters;
}

bool IsMonitorRow(int id)
{
    return id == ctrl_rows::row::kMonitorIp || id == ctrl_rows::row::kMonitorPort || id == ctrl_rows::row::kMonitorId;
}

} // namespace

const FieldTable<CControllerData, uint64_t>& CtrlFields()
{
    static const FieldTable<CControllerData, uint64_t> fields(MakeRows());
    return fields;
}

int CompareControllerData(const CControllerData& stored, CControllerData& save, uint32_t modifiedLow,
                          uint32_t modifiedHigh)
{
    using Fields = FieldTable<CControllerData, uint64_t>;
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. Row 44 arrives as
    // bit 12 of the high word.
    const uint64_t modified = uint64_t(modifiedHigh) << 32 | modifiedLow;
    constexpr uint64_t monitorRows = 1ULL << ctrl_rows::row::kMonitorIp | 1ULL << ctrl_rows::row::kMonitorPort
                                     | 1ULL << ctrl_rows::row::kMonitorId;
    // Bits are only added below, so one left from an earlier comparison would otherwise survive.
    save.ChangeMask = 0;
    for (const Row& row : CtrlFields().rows()) {
        // The three monitoring fields go together once any of their rows is marked.
        const bool marked = IsMonitorRow(row.id) ? (modified & monitorRows) != 0 : (modified & Fields::bitOf(row.id)) != 0;
        // A mark alone sets nothing: a field edited back to its stored value leaves no bit. With
        // just the monitor IP row marked and just the port differing, the port's row still sets
        // the parameters bit.
        if (marked && !Fields::same(row, row.get(stored), row.get(save)))
            save.ChangeMask |= ChangeBitOf(row.id);
    }
    return save.ChangeMask != 0 ? 1 : 0;
}
