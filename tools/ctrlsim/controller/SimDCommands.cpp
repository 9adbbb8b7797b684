// The D command set and the monitor frames as a simulated controller answers them.
#include "tools/ctrlsim/controller/SimModel.h"

#include <algorithm>

namespace ctrlsim {
namespace {

using Args = std::span<const uint8_t>;

constexpr size_t kDMaxReplyPayload = 254;   // the length byte also counts the sum
constexpr uint8_t kFlagYes = 0x59;         // 'Y': the trailing byte of a monitor's event record
constexpr uint8_t kReplyAlarms = 0xB1;
constexpr uint8_t kReplyState = 0xB2;
constexpr uint8_t kReplyEvents = 0xCA;
constexpr uint8_t kNothingM = 0xBF;
constexpr uint8_t kNothingD = 0xE0;
constexpr uint8_t kStateRequest = 0xE2;
constexpr uint8_t kDDone = 0x00;

constexpr uint8_t kFingerprintWrite = 0xEE;
constexpr uint8_t kFingerprintRead = 0xEF;
constexpr uint8_t kFingerprintReadEnd = 0xF0;
constexpr size_t kFingerprintHeader = 7;   // operation, employee (3), 0, 0, finger

bool IsD(const SimController& c) { return c.model.family == 'D'; }

SimReply BadDArgs() { return SimReply::Ack(kStatusBadArguments); }

// Low byte first; callers check the size beforehand.
uint32_t ArgLe32(Args a, size_t at) { return a[at] | a[at + 1] << 8 | a[at + 2] << 16 | uint32_t(a[at + 3]) << 24; }

// Adds a command that sets or clears bits in the mask `mask` points to, leaving the other bits
// alone. The opening form has a leading 0x01 before the four mask bytes: 01 04 00 00 00 sets bit
// 2. The closing form is the mask alone, so 04 00 00 00 clears it.
void AddRelay(CommandTable& table, uint8_t command, bool open, uint32_t SimController::*mask)
{
    table.Add({command, false, true, [open, mask](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != (open ? 5u : 4u) || (open && a[0] != 0x01))
                       return BadDArgs();
                   const uint32_t m = ArgLe32(a, open ? 1 : 0);
                   c.*mask = open ? (c.*mask | m) : (c.*mask & ~m);
                   return SimReply::Ack();
               }});
}

// Records of one kind in as few replies as they fit, the last with the end marker.
void AddReplies(std::vector<SimLiveReply>& out, uint8_t kind, std::deque<SimLiveRecord>& records, bool flagged)
{
    // The queue must not be empty, and its first record sets the size for all. One byte of each
    // reply goes to the kind: events of 12 bytes plus the flag fit 253 / 13 = 19 times, alarms of
    // 8 bytes 31 times.
    const size_t size = records.front().bytes.size() + (flagged ? 1 : 0);
    const size_t fit = (kDMaxReplyPayload - 1) / size;
    const bool alarms = kind == kReplyAlarms;
    while (!records.empty()) {
        SimLiveReply reply{{kind}, alarms, {}};
        for (size_t n = 0; n < fit && !records.empty(); ++n) {
            const std::vector<uint8_t>& bytes = records.front().bytes;
            reply.payload.insert(reply.payload.end(), bytes.begin(), bytes.end());
            if (flagged)
                reply.payload.push_back(kFlagYes);
            // `bytes` refers into the front record, so it is copied to the payload before the
            // record is moved out. The records travel with the reply so that ReturnLiveRecords can
            // put them back.
            reply.records.push_back(std::move(records.front()));
            records.pop_front();
        }
        out.push_back(std::move(reply));
    }
    // The end marker is one record's length of 0xFF. After 19 events the payload holds 1 + 19 * 13
    // = 248 bytes, and 13 more would pass 254, so the marker gets a reply of its own; after 18
    // events (235 bytes) it still fits.
    if (out.back().payload.size() + size > kDMaxReplyPayload)
        out.push_back({{kind}, alarms, {}});
    out.back().payload.insert(out.back().payload.end(), size, 0xFF);
}

}  // namespace

std::vector<uint8_t> NothingReply(const SimController& c) { return {IsD(c) ? kNothingD : kNothingM}; }

// Empties the queue of one kind only; the other kind waits for the next call. An alarm goes first
// when both arrived at the same moment, and a changed state is reported only when no event or
// alarm waits. An empty result means there is nothing to tell, which the poll answers with
// NothingReply.
std::vector<SimLiveReply> TakeLiveReplies(SimController& c)
{
    std::vector<SimLiveReply> out;
    SimLive& live = c.live;
    // The poll names no kind: the controller reports the kind of its oldest waiting record.
    const bool eventsFirst =
        !live.events.empty() && (live.alarms.empty() || live.events.front().arrival < live.alarms.front().arrival);
    if (eventsFirst) {
        AddReplies(out, kReplyEvents, live.events, true);
    } else if (!live.alarms.empty()) {
        AddReplies(out, kReplyAlarms, live.alarms, false);
    } else if (IsD(c) && live.stateChanged) {
        // The monitor reads on after a state: "nothing more" ends the report.
        std::vector<uint8_t> state = {kReplyState};
        state.insert(state.end(), c.state.begin(), c.state.end());
        out.push_back({state, false, {}});
        out.push_back({{kNothingD}, false, {}});
        // The state replies carry no records, so ReturnLiveRecords has nothing to put back for
        // them.
        live.stateChanged = false;
    }
    return out;
}

// Puts the records of a reply back into their queue. Sorting by arrival restores the order even if
// several replies are returned in any sequence or new records have come in since; on equal arrival
// the returned ones stay ahead.
void ReturnLiveRecords(SimController& c, const SimLiveReply& reply)
{
    if (reply.records.empty())
        return;
    std::deque<SimLiveRecord>& waiting = reply.alarms ? c.live.alarms : c.live.events;
    waiting.insert(waiting.begin(), reply.records.begin(), reply.records.end());
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const SimLiveRecord& a, const SimLiveRecord& b) { return a.arrival < b.arrival; });
}

// The card number is 40 bits, high byte first. Reader and month share a byte, so both must stay
// below 16: reader 2 in November gives 0x2B. Month and day are plain binary, but the time is BCD.
std::vector<uint8_t> DEventBytes(uint64_t card, int reader, int code, int state, int month, int day, int hour, int minute,
                                 int second)
{
    return {static_cast<uint8_t>(card >> 32), static_cast<uint8_t>(card >> 24), static_cast<uint8_t>(card >> 16),
            static_cast<uint8_t>(card >> 8),  static_cast<uint8_t>(card),       static_cast<uint8_t>(reader << 4 | month),
            static_cast<uint8_t>(code),       static_cast<uint8_t>(state),      static_cast<uint8_t>(day),
            ToBcd(hour),                      ToBcd(minute),                    ToBcd(second)};
}

// Code and input share the first byte, each below 16: code 3 at input 2 gives 0x32. Unlike in an
// event, the whole date is BCD here.
std::vector<uint8_t> DAlarmBytes(int code, int input, int state, int year, int month, int day, int hour, int minute, int second)
{
    return {static_cast<uint8_t>(code << 4 | input), static_cast<uint8_t>(state), ToBcd(year),  ToBcd(month),
            ToBcd(day),                              ToBcd(hour),                 ToBcd(minute), ToBcd(second)};
}

// Registers the handlers. They keep their state in the SimController they are given, and those
// that read arguments check the count before touching a byte, answering BadDArgs on a mismatch.
void AddDCommands(CommandTable& table)
{
    AddSetting(table, 0xE4, 11);   // global anti-passback service
    AddSetting(table, 0xE6, 2);    // reader's anti-passback group
    AddSetting(table, 0x10, 10);   // program card mode
    table.Add({0xE5, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 2)
                       return BadDArgs();
                   // The index is one byte, so these keys run from 0x100 to 0x1FF and cannot meet
                   // a key below 0x100.
                   c.alarmInputs[0x100 + a[0]] = a[1];   // extended inputs apart from the alarm inputs
                   return SimReply::Ack();
               }});
    AddRelay(table, 0xE7, true, &SimController::relays);
    AddRelay(table, 0xE8, false, &SimController::relays);
    AddRelay(table, 0xE9, true, &SimController::relaysEx);
    AddRelay(table, 0xEA, false, &SimController::relaysEx);
    // Output links carry a seventh value in the D family.
    for (uint8_t command : {uint8_t(0xC5), uint8_t(0xC4)}) {
        table.Add({command, false, true, [command](SimController& c, const SimRequest&, Args a) {
                       if (a.size() != (IsD(c) ? 7u : 6u))
                           return BadDArgs();
                       // The two commands share one map, with 0xC4 shifted by 8: index 1 is kept
                       // at key 1 for 0xC5 and at key 9 for 0xC4. The index byte itself is not
                       // stored.
                       c.outputLinks[a[0] + (command == 0xC4 ? 8 : 0)].assign(a.begin() + 1, a.end());
                       return SimReply::Ack();
                   }});
    }
    // Reading the state here leaves stateChanged alone, so a change is still reported to the next
    // poll.
    table.Add({kStateRequest, false, false, [](SimController& c, const SimRequest&, Args) {
                   std::vector<uint8_t> p = {kReplyState};
                   p.insert(p.end(), c.state.begin(), c.state.end());
                   return SimReply::Data(p);
               }});

    // Fingerprint templates, per employee and finger.
    table.Add({kFingerprintWrite, true, true, [](SimController& c, const SimRequest&, Args a) {
                   // Operation 4 clears all templates and comes as a single byte, so it has to be
                   // handled before the header length is checked.
                   if (a.size() == 1 && a[0] == 4) {
                       c.fingerprints.clear();
                       return SimReply::Ack();
                   }
                   if (a.size() < kFingerprintHeader)
                       return BadDArgs();
                   // The employee number is three bytes, low byte first: 39 30 00 (hex) is 12345.
                   const auto key = std::make_pair(uint32_t(a[1] | a[2] << 8 | a[3] << 16), int(a[6]));
                   const bool withTemplate = a.size() == kFingerprintHeader + kSimTemplateBytes;
                   switch (a[0]) {
                   case 1:
                   case 2:
                       // Operation 1 adds and needs a key not yet held; operation 2 replaces and
                       // needs one that is. Either way the template must have its full size.
                       if (!withTemplate || (a[0] == 2) != (c.fingerprints.count(key) > 0))
                           return BadDArgs();
                       c.fingerprints[key].assign(a.begin() + kFingerprintHeader, a.end());
                       return SimReply::Ack();
                   case 3:
                       if (a.size() != kFingerprintHeader)
                           return BadDArgs();
                       // Erasing a template that is not held is acknowledged as well.
                       c.fingerprints.erase(key);
                       return SimReply::Ack();
                   default: return BadDArgs();
                   }
               }});
    table.Add({kFingerprintRead, true, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 1)
                       return BadDArgs();
                   c.capturing = true;
                   SimReply r = SimReply::Data({kDDone});
                   // The capture's replies are copied behind the immediate one, so the controller
                   // keeps them and the next read request plays them again.
                   r.more = c.captureReplies;
                   r.moreGapMs = c.captureGapMs;
                   return r;
               }});
    table.Add({kFingerprintReadEnd, true, true, [](SimController& c, const SimRequest&, Args) {
                   c.capturing = false;
                   // No reply of its own; its effect is to end the later replies still due from
                   // the read command.
                   SimReply r = SimReply::None();
                   r.endsMoreOf = kFingerprintRead;   // the capture reports nothing more
                   return r;
               }});

    // The monitor's frames.
    table.Add({0xD7, false, false, [](SimController& c, const SimRequest&, Args) {
                   // A D controller answers with the same byte that means "nothing" to a poll, the
                   // others with the done byte.
                   return SimReply::Data(IsD(c) ? NothingReply(c) : std::vector<uint8_t>{kDDone});
               }});
    table.Add({0xD8, false, false, [](SimController& c, const SimRequest& request, Args) {
                   // A poll read after its client had gone: what would go out is lost to nobody,
                   // the records wait for the next poll.
                   auto replies = request.clientGone ? std::vector<SimLiveReply>{} : TakeLiveReplies(c);
                   if (replies.empty())
                       return SimReply::Data(NothingReply(c));
                   // The first reply is the direct answer and the rest follow it. Payloads are
                   // copied before `replies` is moved into `live`, which keeps the records with
                   // the replies so that undelivered ones can be returned.
                   SimReply r = SimReply::Data(replies.front().payload);
                   for (size_t i = 1; i < replies.size(); ++i)
                       r.more.push_back(replies[i].payload);
                   r.live = std::move(replies);
                   return r;
               }});
    table.Add({0xD9, false, false, [](SimController& c, const SimRequest& request, Args) {
                   // Only the connection that holds the push role gives it up; the command is
                   // answered alike on any other.
                   if (request.connection == c.live.pushConnection)
                       c.live.pushConnection = -1;
                   return SimReply::Data({kDDone});
               }});
    table.Add({0xA2, false, true, [](SimController& c, const SimRequest& request, Args a) {
                   // One argument byte is required but its value is not looked at. Models on a
                   // serial bus and those outside the D family refuse.
                   if (a.size() != 1 || !IsD(c) || c.model.serialBus)
                       return BadDArgs();
                   // Records are pushed only on a connection whose client is still there.
                   if (request.clientGone)
                       return SimReply::Ack();
                   // A controller has one push connection, so a later request takes the role over.
                   // lastPush restarts now instead of keeping the time of an earlier connection.
                   c.live.pushConnection = request.connection;
                   c.live.lastPush = std::chrono::steady_clock::now();
                   return SimReply::Ack();
               }});
}

}  // namespace ctrlsim
