#pragma once

// The rules of live monitoring without windows, threads or a database: a controller's context and
// one batch of records go in; what the monitor pane must do comes out (element states, list rows
// to store and show, camera pop-ups and snapshots, sounds, the employee to show, a remote door
// opening to ask for, report lines). The pane carries the intents out on the user-interface
// thread. The list, map and video monitors differ only in a policy.

#include "protocol/include/Pellogen.h"

#include <QString>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

// One monitored controller, as the monitor thread builds it from its Controller row.
struct MonitorContext {
    int CtrlID = -1;
    QString CtrlName;
    int CtrlType = 0;
    int CommMode = 0;   // 0 serial, 1 network
    int CommData1 = 0;  // COM index; -1 for a network controller
    int CommData2 = 0;  // baud rate or TCP port
    QString CommString; // network address
    int CommAddress = 0;
    int TwoReaders = 0;
    // Map and video monitors: bit n when point n of the kind is on the map.
    enum Mask { kDoors = 0, kReaders, kInputs, kExtInputs, kRelays, kExtRelays, kMaskCount };
    std::array<uint8_t, kMaskCount> Masks{};
};

// One batch as the protocol library hands it over, copied into values.
struct MonitorBatch {
    int kind = 0; // 1 events, 2 alarms, 3 state, 4 online, negative an error code
    std::vector<CtrlEventRecord> events;
    std::vector<CtrlAlarmRecord> alarms;
    std::array<int32_t, PELLOGEN_STATE_FIELDS> state{};

    // A copy of a batch of the library (valid only during its callback).
    static MonitorBatch Copy(const MonitorRecord& batch);
};

// The batch kinds and the error of a monitor stopped through its cancel event.
inline constexpr int kBatchEvents = 1;
inline constexpr int kBatchAlarms = 2;
inline constexpr int kBatchState = 3;
inline constexpr int kBatchOnline = 4;
// A reply broke off: records may be missing from the live lists (the next upload stores them).
inline constexpr int kBatchRecordsCut = PELLOGEN_BATCH_RECORDS_CUT;
inline constexpr int kMonitorStopped = -53;
// The last batch of a monitor that was stopped or closed: its points go offline as at -53.
inline constexpr int kMonitorEnded = PELLOGEN_BATCH_ENDED;

enum class MonitorVariant { List, Map, Video };

// What tells the three monitors apart.
struct MonitorPolicy {
    bool filterByMap;      // a record's point must be on the map
    bool drawsStates;      // element states are set at all
    int lockSlots;         // first state slot of the door locks
    bool cameraNoneAsDash; // the hidden camera column says -1 (else empty) without a camera
    bool soundSwitches;    // the event and alarm sounds can be switched off
    const char* popupContainer; // the profile container of the pop-ups' rectangles

    static MonitorPolicy Of(MonitorVariant variant);
};

// The element types the monitors touch (as the floor maps number them).
namespace MonitorElem {
inline constexpr int kReader = 0;
inline constexpr int kDoor = 1;
inline constexpr int kInput = 2;
inline constexpr int kButton = 3;
inline constexpr int kDoorAlarm = 4;
inline constexpr int kExtInput = 5;
inline constexpr int kLock = 6;
inline constexpr int kRelay = 7;
inline constexpr int kExtRelay = 8;
} // namespace MonitorElem

// What the pane knows of an element: its name and, for a door's points, the door's ordinal and
// name; the camera channel of the door, or of the element itself when it belongs to no door (-1
// none), and the name of the element that camera is linked to.
struct MonitorElementInfo {
    QString name;
    int doorOrdinal = -1;
    QString doorName;
    int camera = -1;
    QString cameraElement;
};

// The elements a monitor looks up; Find is false when the element does not exist.
class IMonitorElements {
public:
    virtual ~IMonitorElements() = default;
    virtual bool Find(int ctrlId, int ordinal, int type, MonitorElementInfo& info) const = 0;
};

// The options of the profile container "AcMonitorOption" and the pane's switches.
struct MonitorSettings {
    uint32_t typeMask = 0xFFFFFFFFu;
    bool eventSound = true;
    bool alarmSound = true;
    bool mayOpenRemotely = false; // the operator holds right 22
    bool videoDevice = false;     // a recorder or capture card is configured
};

// An element state to set. Door groups name the door; withReaders also sets its readers to 1,
// withChildren sets every point of the door to the same state.
struct StateIntent {
    int ctrlId = -1;
    int ordinal = 0;
    int type = 0;
    int state = 0;
    bool withReaders = false;
    bool withChildren = false;
    bool operator==(const StateIntent&) const = default;
};

// How a row's owner is found.
enum class OwnerBy { None, Card, Pin, EmployeeId };

// One event or alarm to store and list.
struct RecordIntent {
    bool alarm = false;
    int type = 0;
    int result = -1;  // -1 none
    int ordinal = 0;  // the point index stored (0 for controller events)
    int ctrlId = -1;
    QString ctrlName;
    QString time;     // "yyyy-MM-dd hh:mm:ss"
    SystemTime at{};
    // Events: the stored card words and the owner lookup.
    uint32_t cardLow = 0;
    uint32_t cardHigh = 0;
    OwnerBy owner = OwnerBy::None;
    uint64_t value = 0;
    // Texts of the place.
    QString doorName;
    QString pointName;  // reader name (events) or point name (alarms)
    int camera = -1;
    QString cameraElement; // the floor-map element the camera is linked to (its pop-up's title)
    bool controllerEvent = false; // type 9: a row of its own form
    bool sound = false;
    // Remote open: asked when set, for the door of `ordinal` named doorName.
    bool remoteOpen = false;
    int remoteDoor = -1;
    // Refused access (for the row colour).
    bool refused = false;
};

// A report line: text and colour (0xBBGGRR).
struct ReportIntent {
    QString text;
    uint32_t colour = 0;
};

struct MonitorOutput {
    std::vector<StateIntent> states;
    std::vector<RecordIntent> records;
    std::vector<ReportIntent> reports;
};

inline constexpr uint32_t kColourBlack = 0x000000;
inline constexpr uint32_t kColourGreen = 0x008000;
inline constexpr uint32_t kColourRed = 0x0000FF;
inline constexpr uint32_t kColourOrange = 0x0064C8;

// The element state an event leaves on its point and the point's element type; false for types
// that touch no element.
bool EventElementState(int type, int index, int result, int& elementType, int& ordinal, int& state);
// The state of a door alarm, an input alarm and their door: -1 → 5 (a flash), 0 → 1, else 2.
int AlarmState(int result);
// Whether a point of a record is on the map (map and video monitors).
bool EventOnMap(const MonitorContext& context, int type, int index);
bool AlarmOnMap(const MonitorContext& context, int type, int index);

class MonitorCore {
public:
    // stateElements: where states go and names come from (the door icon grid, or the map);
    // cameraElements: where a point's camera comes from (the pane's floor map). Either may be null.
    MonitorCore(MonitorVariant variant, const IMonitorElements* stateElements, const IMonitorElements* cameraElements);

    const MonitorPolicy& Policy() const { return m_policy; }
    MonitorSettings& Settings() { return m_settings; }
    const MonitorSettings& Settings() const { return m_settings; }

    // One batch of a controller.
    MonitorOutput Handle(const MonitorContext& context, const MonitorBatch& batch);
    // A controller stopped being monitored: its elements go offline.
    void Offline(const MonitorContext& context, MonitorOutput& out) const;
    // Forgets the controllers' error flags (a new start).
    void Reset() { m_errors.clear(); }

private:
    void Event(const MonitorContext& context, const CtrlEventRecord& e, MonitorOutput& out) const;
    void Alarm(const MonitorContext& context, const CtrlAlarmRecord& a, MonitorOutput& out) const;
    void State(const MonitorContext& context, const MonitorBatch& batch, MonitorOutput& out) const;
    void Online(const MonitorContext& context, int state, MonitorOutput& out) const;
    void AddState(MonitorOutput& out, StateIntent s) const;
    bool Lookup(const IMonitorElements* elements, int ctrlId, int ordinal, int type, MonitorElementInfo& info) const;

    MonitorPolicy m_policy;
    const IMonitorElements* m_stateElements;
    const IMonitorElements* m_cameraElements;
    MonitorSettings m_settings;
    std::unordered_map<int, bool> m_errors; // by CtrlID
};

// The snapshot numbers of one kind of monitor pane: 1..15, then 1 again.
class SnapshotCounter {
public:
    int Next()
    {
        m_last = m_last >= 15 ? 1 : m_last + 1;
        return m_last;
    }

private:
    int m_last = 0;
};

// Which of the four camera pop-ups shows a camera. Recency numbers 0..3: 3 is the most recent,
// 0 the one taken next.
class PopupRecency {
public:
    static constexpr int kPopups = 4;
    // The pop-up for a camera: the one that shows it already, else the least recently used one,
    // which now shows it. Either becomes the most recent. `fresh` tells whether the pop-up must
    // start showing the camera.
    int Take(int camera, bool& fresh);
    // A pop-up stopped showing a camera. When it still stands for that camera, it was closed: it
    // becomes the least recent and forgets the camera. The notice of a camera it was taken from
    // for a new one changes nothing. True when the pop-up was closed.
    bool Closed(int popup, int camera);
    int Number(int popup) const { return m_numbers[size_t(popup)]; }
    int Camera(int popup) const { return m_cameras[size_t(popup)]; }
    int PopupOf(int camera) const;

private:
    void Raise(int popup);

    std::array<int, kPopups> m_numbers{0, 1, 2, 3};
    std::array<int, kPopups> m_cameras{-1, -1, -1, -1};
};
