/*
 * Turns one batch of controller records into lists of intents: element states, rows and report
 * lines. Handle picks the path by batch kind; events and alarms are filtered by type and, where
 * the policy asks for it, by map point, then matched with elements for names and cameras. State
 * and connection batches become element states for the whole controller. What lasts between
 * batches is the settings and one error flag for each controller, which pairs a red line with a
 * later green one. Separately, PopupRecency hands out the camera pop-ups, the least recently used
 * first.
 */
#include "access/monitor/live/MonitorCore.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"

#include <cstring>

namespace {

using namespace MonitorElem;

constexpr int kEventTypes = 13; // 0..12 are handled
constexpr int kAlarmTypes = 5;  // 0..4
constexpr int kControllerEvent = 9;
constexpr int kDoorButtonEvent = 4;

// State slots of a state block.
constexpr int kDoorSlots = 0;
// Each constant is the first slot of its kind, and the point's index is added to it: input 3 is
// slot 19, relay 3 is slot 51.
constexpr int kButtonSlots = 8;
constexpr int kInputSlots = 16;
constexpr int kExtInputSlots = 32;
constexpr int kRelaySlots = 48;
constexpr int kExtRelaySlots = 64;
constexpr int kListLockSlots = 96;
constexpr int kDoors = 4;
constexpr int kPoints = 8;

// The "back online" line of a controller that had reported an error.
constexpr unsigned kCoreMapTexts = 0xD000001B;
constexpr unsigned kBackOnline = 54;
constexpr unsigned kRunnerTexts = 0xD000001A;
constexpr unsigned kRecordsCut = 32;

QString TimeText(const SystemTime& t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool Bit(uint8_t mask, int index)
{
    // The range is tested before the shift, since shifting by a negative or too large count is
    // undefined. With mask 5, indexes 0 and 2 are set and 1 is not.
    return index >= 0 && index < 8 && (mask >> index & 1) != 0;
}

// The index of these types is a door; types 1 and 3 carry an input's index.
bool IsDoorAlarm(int type)
{
    return type == 0 || type == 2 || type == 4;
}

} // namespace

MonitorBatch MonitorBatch::Copy(const MonitorRecord& batch)
{
    MonitorBatch copy;
    copy.kind = batch.kind;
    // The records lie in memory directly after the batch header.
    const auto* records = reinterpret_cast<const unsigned char*>(&batch + 1);
    // A negative count is taken as an empty batch, since the cast to size_t would make it huge.
    const int count = batch.count > 0 ? batch.count : 0;
    if (batch.kind == kBatchEvents) {
        copy.events.resize(size_t(count));
        std::memcpy(copy.events.data(), records, size_t(count) * sizeof(CtrlEventRecord));
    } else if (batch.kind == kBatchAlarms) {
        copy.alarms.resize(size_t(count));
        std::memcpy(copy.alarms.data(), records, size_t(count) * sizeof(CtrlAlarmRecord));
    } else if (batch.kind == kBatchState && count >= 1) {
        // Just the first state record is taken. With none, the slots stay at 0; other kinds, such
        // as online or an error, carry nothing but their kind.
        std::memcpy(copy.state.data(), records, sizeof(CtrlStateRecord));
    }
    return copy;
}

MonitorPolicy MonitorPolicy::Of(MonitorVariant variant)
{
    // The values are given by position, so a field added to or moved in MonitorPolicy must be
    // followed in each line here.
    switch (variant) {
    case MonitorVariant::List: return {false, true, kListLockSlots, false, false, "MonPopWnd1"};
    case MonitorVariant::Map: return {true, true, kRelaySlots, true, true, "MonPopWnd1"};
    case MonitorVariant::Video: return {true, false, kRelaySlots, true, true, "MonPopWnd"};
    }
    // Reached only by a value outside the enum, which gets the list monitor's policy.
    return {false, true, kListLockSlots, false, false, "MonPopWnd1"};
}

bool EventElementState(int type, int index, int result, int& elementType, int& ordinal, int& state)
{
    // Set even when the function returns false; elementType and state are then left as the caller
    // had them.
    ordinal = index;
    switch (type) {
    case 0:
    case 2:
    case 11:
        elementType = kReader;
        state = 2;
        return true;
    case 1:
    case 3:
    case 5:
    case 6:
    case 12:
        elementType = kReader;
        state = 3;
        return true;
    case kDoorButtonEvent:
        elementType = kButton;
        // A result of -1 gives 3, 0 gives 1 and anything else 2, so a button can reach the same
        // state number as a refused reader.
        state = result == -1 ? 3 : result == 0 ? 1 : 2;
        return true;
    case 7:
        elementType = kDoor;
        state = result == 0 ? 1 : 2;
        return true;
    case 8:
        elementType = kRelay;
        state = result == 0 ? 1 : 2;
        return true;
    case 10:
        elementType = kExtRelay;
        state = result == 0 ? 1 : 2;
        return true;
    default: return false;
    }
}

int AlarmState(int result)
{
    return result == -1 ? 5 : result != 0 ? 2 : 1;
}

bool EventOnMap(const MonitorContext& c, int type, int index)
{
    using M = MonitorContext;
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 11:
    case 12: return Bit(c.Masks[M::kReaders], index);
    case 4:
    // An exit button is numbered by its door, so type 4 is tested against the doors' mask as type
    // 7 is.
    case 7: return Bit(c.Masks[M::kDoors], index);
    case 8: return Bit(c.Masks[M::kRelays], index);
    case 10: return Bit(c.Masks[M::kExtRelays], index);
    // A controller event has no point to look for, so the map never filters it out.
    case kControllerEvent: return true;
    default: return false;
    }
}

bool AlarmOnMap(const MonitorContext& c, int type, int index)
{
    using M = MonitorContext;
    if (IsDoorAlarm(type))
        return Bit(c.Masks[M::kDoors], index);
    if (type == 1)
        return Bit(c.Masks[M::kInputs], index);
    if (type == 3)
        return Bit(c.Masks[M::kExtInputs], index);
    return false;
}

MonitorCore::MonitorCore(MonitorVariant variant, const IMonitorElements* stateElements,
                         const IMonitorElements* cameraElements)
    : m_policy(MonitorPolicy::Of(variant)), m_stateElements(stateElements), m_cameraElements(cameraElements)
{
}

bool MonitorCore::Lookup(const IMonitorElements* elements, int ctrlId, int ordinal, int type,
                         MonitorElementInfo& info) const
{
    // A missing source counts as an element not found, and info keeps its defaults.
    return elements && elements->Find(ctrlId, ordinal, type, info);
}

void MonitorCore::AddState(MonitorOutput& out, StateIntent s) const
{
    // The one gate for states: callers add them freely, and a policy that draws none drops them
    // here.
    if (m_policy.drawsStates)
        out.states.push_back(s);
}

MonitorOutput MonitorCore::Handle(const MonitorContext& context, const MonitorBatch& batch)
{
    MonitorOutput out;
    // The first batch of a controller creates its flag as false. The reference stays good through
    // the call because nothing below adds to or clears the map.
    bool& error = m_errors[context.CtrlID];
    const auto backOnline = [&] {
        if (!error)
            return;
        error = false;
        out.reports.push_back({context.CtrlName + QStringLiteral(" - ") + LangText(1, kCoreMapTexts, kBackOnline), kColourGreen});
    };
    switch (batch.kind) {
    // Event and alarm batches leave the error flag alone; it takes a state or online batch to
    // clear it.
    case kBatchEvents:
        for (const CtrlEventRecord& e : batch.events)
            if (e.type >= 0 && e.type < kEventTypes)
                Event(context, e, out);
        break;
    case kBatchAlarms:
        for (const CtrlAlarmRecord& a : batch.alarms)
            if (a.type >= 0 && a.type < kAlarmTypes)
                Alarm(context, a, out);
        break;
    case kBatchState:
        backOnline();
        State(context, batch, out);
        break;
    case kBatchOnline:
        backOnline();
        Online(context, 1, out);
        break;
    case kBatchRecordsCut:
        // Each time: every break may have lost records of its own.
        out.reports.push_back({context.CtrlName + QStringLiteral(" - ") + LangText(1, kRunnerTexts, kRecordsCut), kColourRed});
        break;
    // These have cases of their own so that a stop, whose kind is negative too, is not reported as
    // an error and does not set the flag.
    case kMonitorStopped:
    case kMonitorEnded: Online(context, 0, out); break;
    default:
        // Two batches of kind -7 in a row give one red line but set the points offline twice; a
        // following online batch gives the green line.
        if (batch.kind < 0) {
            // Reported once; the next state or online record brings the green line.
            if (!error)
                out.reports.push_back({context.CtrlName + QStringLiteral(" - ") + HarbixGetErrorMessage(batch.kind), kColourRed});
            error = true;
            Online(context, 0, out);
        }
        break;
    }
    return out;
}

void MonitorCore::Offline(const MonitorContext& context, MonitorOutput& out) const
{
    Online(context, 0, out);
}

void MonitorCore::Event(const MonitorContext& c, const CtrlEventRecord& e, MonitorOutput& out) const
{
    // Events use the bits from 0 and alarms those from 16 of the same mask. Type 4 is switched off
    // by clearing bit 4.
    if ((m_settings.typeMask >> (e.type % 32) & 1u) == 0)
        return;
    if (m_policy.filterByMap && !EventOnMap(c, e.type, e.index))
        return;
    const int result = e.state;
    int elementType = 0, ordinal = 0, state = 0;
    if (EventElementState(e.type, e.index, result, elementType, ordinal, state)) {
        AddState(out, {c.CtrlID, ordinal, elementType, state});
        // A lock's ordinal is its door's lock relay: it follows the relay.
        if (e.type == 8)
            AddState(out, {c.CtrlID, ordinal, kLock, state});
    }
    // Door and relay changes end here: they have set their element's state above and get no row.
    if (e.type == 7 || e.type == 8 || e.type == 10)
        return;

    RecordIntent r;
    r.type = e.type;
    r.result = result;
    r.ctrlId = c.CtrlID;
    r.ctrlName = c.CtrlName;
    r.at = e.time;
    r.time = TimeText(e.time);
    // Left before the element lookup, as there is no point: the ordinal stays 0, and the sound
    // does not depend on the result.
    if (e.type == kControllerEvent) {
        r.controllerEvent = true;
        r.sound = m_settings.eventSound || !m_policy.soundSwitches;
        out.records.push_back(std::move(r));
        return;
    }
    r.ordinal = e.index;
    // The point: a reader, or the exit button of a door.
    const int pointType = e.type == kDoorButtonEvent ? kButton : kReader;
    MonitorElementInfo shown, own;
    // Names come from the state elements if the point is there, else from the map. The camera
    // comes from the map alone, so both are asked.
    const bool inGrid = Lookup(m_stateElements, c.CtrlID, e.index, pointType, shown);
    const bool onMap = Lookup(m_cameraElements, c.CtrlID, e.index, pointType, own);
    if (inGrid || onMap) {
        const MonitorElementInfo& named = inGrid ? shown : own;
        r.doorName = named.doorName;
        r.pointName = named.name;
        r.remoteDoor = named.doorOrdinal;
    }
    if (onMap) {
        r.camera = own.camera;
        r.cameraElement = own.cameraElement;
    }
    switch (e.type) {
    case 0:
    case 1:
    case 6:
        r.owner = OwnerBy::Card;
        r.cardLow = e.cardLow;
        r.cardHigh = e.cardHigh;
        break;
    case 2:
    case 3:
        // A PIN is a secret: the row keeps no value, the owner is found by the PIN's keyed hash.
        r.owner = OwnerBy::Pin;
        break;
    case 11:
    case 12:
        r.owner = OwnerBy::EmployeeId;
        r.cardLow = e.cardLow;
        r.cardHigh = e.cardHigh;
        break;
    default: break;
    }
    // The high word is widened before the shift, since shifting 32 bits by 32 is undefined. High 1
    // and low 2 give 4294967298.
    r.value = uint64_t(e.cardHigh) << 32 | e.cardLow;
    // The point type is tested as well, because a button with result -1 also has state 3.
    r.refused = state == 3 && pointType == kReader;
    // A policy without sound switches ignores the setting, but a result of 0 stays silent either
    // way.
    r.sound = (m_settings.eventSound || !m_policy.soundSwitches) && result != 0;
    // Asked only when the record is flagged, the door is known and the operator holds the right. A
    // point that was not found leaves remoteDoor at -1 and so is never asked about.
    r.remoteOpen = e.type != kDoorButtonEvent && e.flag != 0 && r.remoteDoor >= 0 && m_settings.mayOpenRemotely;
    out.records.push_back(std::move(r));
}

void MonitorCore::Alarm(const MonitorContext& c, const CtrlAlarmRecord& a, MonitorOutput& out) const
{
    // Alarm type 2 is bit 18 of the mask.
    if ((m_settings.typeMask >> (16 + a.type) & 1u) == 0)
        return;
    if (m_policy.filterByMap && !AlarmOnMap(c, a.type, a.index))
        return;
    const int state = AlarmState(a.state);
    const int ownType = IsDoorAlarm(a.type) ? kDoorAlarm : a.type == 1 ? kInput : kExtInput;
    RecordIntent r;
    r.alarm = true;
    r.type = a.type;
    r.result = a.state;
    r.ordinal = a.index;
    r.ctrlId = c.CtrlID;
    r.ctrlName = c.CtrlName;
    r.at = a.time;
    r.time = TimeText(a.time);

    // The grid (or the map) gives states and names; the pane's own map gives the camera: the
    // door's for door alarms, else the point's.
    MonitorElementInfo door, point, ownDoor, ownPoint;
    const bool doorShown = IsDoorAlarm(a.type) && Lookup(m_stateElements, c.CtrlID, a.index, kDoor, door);
    const bool pointShown = Lookup(m_stateElements, c.CtrlID, a.index, ownType, point);
    const bool doorOnMap = IsDoorAlarm(a.type) && Lookup(m_cameraElements, c.CtrlID, a.index, kDoor, ownDoor);
    const bool pointOnMap = Lookup(m_cameraElements, c.CtrlID, a.index, ownType, ownPoint);
    // Type 4 marks the door's alarm element but leaves the state of the door itself as it was.
    if (doorShown && (a.type == 0 || a.type == 2))
        AddState(out, {c.CtrlID, a.index, kDoor, state});
    if (pointShown)
        AddState(out, {c.CtrlID, a.index, ownType, state});
    // The door's camera wins if it has one. Otherwise the point's is taken, which may itself be
    // -1.
    const MonitorElementInfo* withCamera = doorOnMap && ownDoor.camera >= 0 ? &ownDoor : pointOnMap ? &ownPoint : nullptr;
    if (withCamera) {
        r.camera = withCamera->camera;
        r.cameraElement = withCamera->cameraElement;
    }

    if (IsDoorAlarm(a.type)) {
        // The first name that is not empty wins, the state elements before the map. If all four
        // are empty, the row has no point name.
        for (const QString* name : {&point.doorName, &door.name, &ownPoint.doorName, &ownDoor.name})
            if (!name->isEmpty()) {
                r.pointName = *name;
                break;
            }
    } else if (pointShown || pointOnMap) {
        const QString& name = pointShown ? point.name : ownPoint.name;
        // The part up to the first dash is dropped: "A-B-C" becomes "B-C", and a name without a
        // dash is kept whole.
        const int dash = name.indexOf(u'-');
        r.pointName = dash < 0 ? name : name.mid(dash + 1);
    }
    r.sound = (m_settings.alarmSound || !m_policy.soundSwitches) && a.state != 0;
    out.records.push_back(std::move(r));
}

void MonitorCore::State(const MonitorContext& c, const MonitorBatch& batch, MonitorOutput& out) const
{
    const auto& s = batch.state;
    // States use 1 for a zero slot and 2 for any other value.
    const auto on = [](int32_t v) { return v ? 2 : 1; };
    for (int d = 0; d < kDoors; ++d) {
        const int32_t slot = s[size_t(kDoorSlots + d)];
        AddState(out, {c.CtrlID, d, kDoor, on(slot), true});
        // A door slot holds more than open or shut: 0 and 1 are no alarm, any other value is. Slot
        // 1 gives door 2 and alarm 1; slot 3 gives 2 for both.
        AddState(out, {c.CtrlID, d, kDoorAlarm, slot != 0 && slot != 1 ? 2 : 1});
        AddState(out, {c.CtrlID, d, kButton, on(s[size_t(kButtonSlots + d)])});
    }
    for (int n = 0; n < kPoints; ++n) {
        AddState(out, {c.CtrlID, n, kInput, on(s[size_t(kInputSlots + n)])});
        AddState(out, {c.CtrlID, n, kExtInput, on(s[size_t(kExtInputSlots + n)])});
        AddState(out, {c.CtrlID, n, kRelay, on(s[size_t(kRelaySlots + n)])});
        AddState(out, {c.CtrlID, n, kExtRelay, on(s[size_t(kExtRelaySlots + n)])});
        // The list monitor reads locks from slots of their own; the others have lockSlots at the
        // relays' first slot, so a lock there shows its relay's state.
        AddState(out, {c.CtrlID, n, kLock, on(s[size_t(m_policy.lockSlots + n)])});
    }
}

void MonitorCore::Online(const MonitorContext& c, int state, MonitorOutput& out) const
{
    // The last flag passes the state on to every point of the door. Inputs and relays are set one
    // by one below.
    for (int d = 0; d < kDoors; ++d)
        AddState(out, {c.CtrlID, d, kDoor, state, false, true});
    for (int n = 0; n < kPoints; ++n)
        for (int type : {kInput, kExtInput, kRelay, kExtRelay})
            AddState(out, {c.CtrlID, n, type, state});
}

// Expects a real camera: an idle pop-up holds -1, so a search for -1 would find one of those.
int PopupRecency::PopupOf(int camera) const
{
    for (int p = 0; p < kPopups; ++p)
        if (m_cameras[size_t(p)] == camera)
            return p;
    return -1;
}

// Closes the gap the pop-up leaves, so the numbers stay 0 to 3 with none twice. Raising pop-up 1
// in {0, 1, 2, 3} gives {0, 3, 1, 2}.
void PopupRecency::Raise(int popup)
{
    const int r = m_numbers[size_t(popup)];
    if (r == kPopups - 1)
        return;
    for (int& n : m_numbers)
        if (n > r)
            --n;
    m_numbers[size_t(popup)] = kPopups - 1;
}

int PopupRecency::Take(int camera, bool& fresh)
{
    int popup = PopupOf(camera);
    fresh = popup < 0;
    if (fresh) {
        popup = 0;
        // One pop-up always has number 0, so the search succeeds. From the start, four cameras
        // fill pop-ups 0 to 3 in turn, and a fifth takes pop-up 0 from the first.
        for (int p = 0; p < kPopups; ++p)
            if (m_numbers[size_t(p)] == 0) {
                popup = p;
                break;
            }
        m_cameras[size_t(popup)] = camera;
    }
    // A retargeted pop-up is the most recent one too, so the next camera takes another.
    Raise(popup);
    return popup;
}

bool PopupRecency::Closed(int popup, int camera)
{
    // The index is checked before it is used on the array. A negative camera is refused because it
    // would match an idle pop-up.
    if (popup < 0 || popup >= kPopups || camera < 0 || m_cameras[size_t(popup)] != camera)
        return false;
    const int r = m_numbers[size_t(popup)];
    // The pop-ups below move up by one to make room at 0: closing pop-up 0 in {3, 0, 1, 2} gives
    // {0, 1, 2, 3}, so the next new camera takes it.
    for (int& n : m_numbers)
        if (n < r)
            ++n;
    m_numbers[size_t(popup)] = 0;
    m_cameras[size_t(popup)] = -1;
    return true;
}
