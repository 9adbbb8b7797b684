#pragma once

// The simulated controllers: their models, their state and the table of commands they answer.
// Standard library only, so the simulator serves tests and people without Qt.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ctrlsim {

struct ModelInfo {
    std::string name;     // "VN-610"
    uint8_t modelByte;    // reported by the identify command
    char family;          // 'M' or 'D'
    bool serialBus;       // reached over an RS-485 bus (else a network model)
};

const std::vector<ModelInfo>& Models();
const ModelInfo* FindModel(std::string_view name);

// The controller's clock: the time last set (by the set-clock command, or by assigning a new
// time) and the moment it was set. A device's clock runs on from there (SimController::ClockNow).
struct SimClock {
    int year = 2024, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 1;   // 0 Sunday .. 6 Saturday
    // Taken when the value is made: assigning {2026, 1, 1, 8, 0, 0, 4} sets the clock now.
    std::chrono::steady_clock::time_point setAt = std::chrono::steady_clock::now();

    // The time shown `elapsed` after this one, in whole seconds, across midnights, months and years;
    // the weekday steps with the days. A clock set to no valid date or time stands still.
    SimClock After(std::chrono::steady_clock::duration elapsed) const;
};

// What goes wrong with one reply.
struct Faults {
    std::vector<uint8_t> noise = {};    // bytes sent before the reply
    std::vector<uint8_t> surplus = {};  // bytes sent right behind it
    int lateMs = 0;                // the reply starts this late
    int splitBytes = 0;            // > 0: the reply goes in pieces of this many bytes ...
    int gapMs = 0;                 // ... with this gap between them
    bool wrongSum = false;         // a data reply's sum, or an acknowledgement's echoed sum, is off
    int refuseStatus = 0;          // an acknowledgement carries this status instead of 0
    bool silent = false;           // no answer at all
    bool closeMidReply = false;    // TCP: half the reply, then the connection closes
    bool heldForNextRequest = false;  // the reply waits for the next request on the line and goes out ahead of its answer
};

// Status of an acknowledgement to a command whose password does not match, and to one whose
// arguments the controller cannot take.
constexpr uint8_t kStatusWrongPassword = 0x01;
constexpr uint8_t kStatusBadArguments = 0x02;
constexpr uint16_t kDefaultPassword = 0x0000;

constexpr int kSimDoors = 4;

// A door as the door commands leave it.
struct SimDoor {
    int lockRelayMask = 0;
    int lockDelay = 0;
    int sensorFlag = 0;       // door state input: flag, then value
    int sensorValue = 0;
    int switchByte = 0;
    int openMode = 0;         // low nibble of the open mode byte
    int openCount = 0;        // times opened by command
    enum Kept { None, Open, Closed } kept = None;
};

struct SimGroup {
    int rights = 0;                  // reader mask x 16
    uint16_t weekTables[4] = {};     // readers 1..4
    uint16_t holidayTables[4] = {};
};

// A card record by record number: the operation, the 40-bit number and the bytes behind it.
struct SimCard {
    int operation = 0;
    uint64_t card = 0;
    std::vector<uint8_t> rest;
};

// Event or alarm memory in device layout. Reads hand out batches from the read position; the
// batch that reaches the end carries the end marker when it fits; with nothing left to read the
// reply says "empty". A read on another connection than the last one starts again from the
// oldest record, unless the controller keeps its read position (SimController::keepReadPosition).
// A clearing releases only the records handed out: one taken since the last read stays. Only the
// reads and the clearing move the position.
struct SimRecordMemory {
    std::vector<std::vector<uint8_t>> records;
    size_t readPos = 0;
    int readConnection = -1;   // the connection the position belongs to
};

// A live record (device layout, without the trailing flag byte) and its place in the order in
// which the controller took its records.
struct SimLiveRecord {
    std::vector<uint8_t> bytes;
    uint64_t arrival = 0;
};

// Records that happen while the controller is watched: reported to the next poll, or pushed at
// once on the connection that asked for pushing (D family).
struct SimLive {
    std::deque<SimLiveRecord> events;
    std::deque<SimLiveRecord> alarms;
    uint64_t arrivals = 0;                     // records taken so far (the next one's arrival)
    bool stateChanged = false;                 // D family: the state goes out with the next report
    int pushConnection = -1;                   // the connection that asked for pushing (0xA2)
    int keepAliveMs = 1000;                    // an idle push connection hears "nothing new" this often (0: never)
    bool silent = false;                       // the push connection hears nothing at all meanwhile
    std::chrono::steady_clock::time_point lastPush{};

    void AddEvent(std::vector<uint8_t> record) { events.push_back({std::move(record), arrivals++}); }
    void AddAlarm(std::vector<uint8_t> record) { alarms.push_back({std::move(record), arrivals++}); }
};

// One monitor reply of live records: its payload and the records it hands out, which go back to
// the controller when the reply never leaves it (its connection closed first).
struct SimLiveReply {
    std::vector<uint8_t> payload;
    bool alarms = false;
    std::vector<SimLiveRecord> records;
};

// Bytes of a fingerprint template.
constexpr size_t kSimTemplateBytes = 570;
constexpr int kSimStateBytes = 17;

struct SimController {
    int address = 1;
    uint16_t password = kDefaultPassword;
    ModelInfo model{"QN-610", 131, 'M', false};
    // Identify reply payload; empty: model byte, versions 1.0 and 2.1, capacity 70.
    std::vector<uint8_t> identity;
    SimClock clock;
    // The clock keeps the time last set instead of running on (for tests that need fixed times).
    bool stillClock = false;

    // What the commands of the M set leave behind.
    std::map<int, std::vector<uint8_t>> weekTables;     // table number -> 84 BCD bytes
    std::map<int, std::vector<uint8_t>> holidayTables;  // table number -> 64 BCD bytes
    std::map<int, SimGroup> groups;                     // group number (0xFFFF for -1)
    std::map<uint32_t, SimCard> cards;                  // by record number
    std::map<int, std::vector<uint8_t>> readers;        // reader number 1.. -> the bytes after it
    SimDoor doors[kSimDoors];
    bool guardArmed = false;
    int alarmsDismissed = 0;
    std::map<int, int> alarmInputs;                     // input number 1.. -> flag
    std::map<int, std::vector<uint8_t>> outputLinks;    // output number 1.. (9.. extended) -> bytes
    std::map<uint8_t, std::vector<uint8_t>> settings;   // other setting commands: their last arguments
    std::vector<int> clearedMemory;                     // kinds as sent (1..4), in order
    int initCount = 0;
    SimRecordMemory events;
    SimRecordMemory alarms;
    // Hands each batch out once, whichever connection asks next (else a new connection reads the
    // uncleared memory again from its oldest record). A pty line is one connection throughout.
    bool keepReadPosition = false;
    bool cardReading = false;

    // What the D commands leave behind.
    std::vector<uint8_t> state = std::vector<uint8_t>(kSimStateBytes);   // the state payload of 0xE2
    uint32_t relays = 0;                                 // toggled open by 0xE7 / 0xE8
    uint32_t relaysEx = 0;                               // by 0xE9 / 0xEA
    std::map<std::pair<uint32_t, int>, std::vector<uint8_t>> fingerprints;   // (employee, finger 1..) -> template
    // A fingerprint read (0xEF) is answered at once, then by these payloads, captureGapMs apart.
    std::vector<std::vector<uint8_t>> captureReplies;
    int captureGapMs = 0;
    bool capturing = false;                              // between 0xEF and 0xF0
    SimLive live;

    Faults steadyFaults;               // applied to every reply ...
    std::deque<Faults> plannedFaults;  // ... unless a planned one is waiting (one per reply)

    Faults NextFaults();
    // What the clock shows now: the time last set, run on by the time since unless it is still.
    SimClock ClockNow() const;
};

// A request as the controller reads it from the line.
struct SimRequest {
    bool longFrame = false;
    int address = -1;              // short frames; -1 for long frames (they carry no address)
    bool wantsData = false;        // R bit
    uint8_t command = 0;
    std::vector<uint8_t> data;     // the bytes between the command and the sum
    std::vector<uint8_t> raw;      // the whole frame
    int connection = -1;           // the connection it came on
    bool clientGone = false;       // the client had closed the connection behind it
};

struct SimReply {
    enum class Kind { None, Ack, Data };
    Kind kind = Kind::None;
    uint8_t status = 0;
    std::vector<uint8_t> payload;
    std::vector<std::vector<uint8_t>> more;   // further data replies right behind this one ...
    int moreGapMs = 0;                        // ... this far apart
    // Monitor replies: the live records of the payload, then of each of `more`.
    std::vector<SimLiveReply> live;
    // The further replies of this command not yet out on the connection are dropped (0: none).
    uint8_t endsMoreOf = 0;

    static SimReply Ack(uint8_t status = 0) { return {Kind::Ack, status, {}, {}, 0, {}, 0}; }
    static SimReply Data(std::vector<uint8_t> payload) { return {Kind::Data, 0, std::move(payload), {}, 0, {}, 0}; }
    static SimReply None() { return {}; }
};

// A command's handler gets the controller, the request and its arguments (the data behind the
// password when the command carries one).
using Handler = std::function<SimReply(SimController&, const SimRequest&, std::span<const uint8_t> args)>;

struct CommandSpec {
    uint8_t command = 0;
    bool longFrame = false;    // sent in long frames
    bool password = false;     // data begin with the password, checked before the handler runs
    Handler handler;
};

// The commands the simulated controllers answer, by command byte. A command without an entry
// goes unanswered.
class CommandTable {
public:
    void Add(CommandSpec spec) { specs_[spec.command] = std::move(spec); }
    const CommandSpec* Find(uint8_t command) const
    {
        auto it = specs_.find(command);
        return it == specs_.end() ? nullptr : &it->second;
    }

private:
    std::map<uint8_t, CommandSpec> specs_;
};

// Command bytes of the basic set.
constexpr uint8_t kCmdIdentify = 0xD1;
constexpr uint8_t kCmdGetClock = 0xDB;
constexpr uint8_t kCmdSetClock = 0xBE;
constexpr uint8_t kCmdFingerprintWrite = 0xEE;

// Identify, read clock, set clock and (long frames) fingerprint memory writes.
void AddBasicCommands(CommandTable& table);
// A setting command of either family: exactly `size` argument bytes (else a bad-arguments
// status), kept as they came in the controller's settings.
void AddSetting(CommandTable& table, uint8_t command, size_t size);
// The rest of the M command set.
void AddMCommands(CommandTable& table);

// The D command set, and the frames of the monitor for both families (poll, greeting, farewell,
// push request).
void AddDCommands(CommandTable& table);

// The monitor replies that report the controller's pending live records, one kind at a time: the
// kind of the oldest record waiting (so that alarms are not held back behind a steady flow of
// cards), else a changed state; empty when nothing is pending. The records are taken.
std::vector<SimLiveReply> TakeLiveReplies(SimController& controller);
// Records of a reply that never left the controller: they wait again, in their old order.
void ReturnLiveRecords(SimController& controller, const SimLiveReply& reply);
// The command under which pushed replies are logged.
constexpr uint8_t kCmdPush = 0xA2;
// The reply of a monitor that has nothing to report.
std::vector<uint8_t> NothingReply(const SimController& controller);

// Device records of the D layout. reader / input: 1-based (0: none); year: two digits.
std::vector<uint8_t> DEventBytes(uint64_t card, int reader, int code, int state, int month, int day, int hour, int minute,
                                 int second);
std::vector<uint8_t> DAlarmBytes(int code, int input, int state, int year, int month, int day, int hour, int minute,
                                 int second);

// Command bytes the simulator sends unasked: a card report answers card reading.
constexpr uint8_t kCmdStartReadCard = 0xD5;

// Device records of the M layout, for filling a controller's memory. readerBit: bit 0 reader 1
// (0: none); inputBit likewise; year: two digits.
std::vector<uint8_t> MEventBytes(uint64_t card, int readerBit, int code, int month, int day, int hour, int minute,
                                 int second);
std::vector<uint8_t> MAlarmBytes(int code, int inputBit, int year, int month, int day, int hour, int minute, int second);

// A card held to a reader (1-based) or an alarm of an input (1-based), as the controller records it
// now (its clock, its family's layout).
std::vector<uint8_t> CardEventNow(const SimController& c, int reader, uint64_t card, int code);
std::vector<uint8_t> AlarmNow(const SimController& c, int input, int code);
// A record the controller takes: kept in its memory, and reported to whoever watches.
void TakeEvent(SimController& c, std::vector<uint8_t> record);
void TakeAlarm(SimController& c, std::vector<uint8_t> record);

uint8_t ToBcd(int value);
int FromBcd(uint8_t bcd);

}  // namespace ctrlsim
