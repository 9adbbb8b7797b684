// The M command set as a simulated controller answers it: every command changes the model that
// tests inspect, and the reading commands answer from it.
#include "tools/ctrlsim/controller/SimModel.h"

#include <algorithm>
#include <cstddef>

namespace ctrlsim {
namespace {

using Args = std::span<const uint8_t>;

// Largest payload of a short data reply: the length byte also counts the sum.
constexpr size_t kMMaxReplyPayload = 254;
constexpr uint8_t kEmptyMemory = 0x00;   // the one payload byte of an "empty" reply
constexpr uint8_t kMDone = 0x00;          // payload of the replies that only say "done"

// Low byte first: 34 12 gives 0x1234. The caller must have checked that at + 1 lies inside the
// arguments.
int Le16(Args a, size_t at) { return a[at] | (a[at + 1] << 8); }

// Door bits of the door mask byte: 0x80 door 1, 0x20 door 2, 0x08 door 3, 0x02 door 4.
bool MaskHasDoor(uint8_t mask, int door) { return mask & (0x80 >> (2 * door)); }

SimReply BadMArgs() { return SimReply::Ack(kStatusBadArguments); }

// A command on one door: the first argument is the door number 1..4.
void AddDoorSetting(CommandTable& table, uint8_t command, size_t size, void (*apply)(SimDoor&, Args))
{
    // size and apply are captured by value, because the handler runs after AddDoorSetting has
    // returned.
    table.Add({command, false, true, [size, apply](SimController& c, const SimRequest&, Args a) {
                   // The size is compared first so that a[0] is read only when it exists; size
                   // must therefore be at least 1.
                   if (a.size() != size || a[0] < 1 || a[0] > kSimDoors)
                       return BadMArgs();
                   // Door 1 is index 0. The door number stays in the arguments, so the setters
                   // below find their values from a[1] on.
                   apply(c.doors[a[0] - 1], a);
                   return SimReply::Ack();
               }});
}

// Hands out the records from the read position on and moves the position past them, but erases
// nothing; Release does that. The first record's size is used for the whole batch, so a memory
// must hold records of one size, never empty ones.
SimReply NextBatch(SimRecordMemory& memory, const SimRequest& request, bool keepPosition)
{
    // Another connection starts again at the first record still held, unless the position is kept
    // across connections.
    if (!keepPosition && request.connection != memory.readConnection)
        memory.readPos = 0;
    memory.readConnection = request.connection;
    if (memory.readPos >= memory.records.size())
        return SimReply::Data({kEmptyMemory});
    const size_t size = memory.records[memory.readPos].size();
    // Event records of 10 bytes fit 25 to a reply, alarm records of 8 bytes fit 31.
    const size_t fit = kMMaxReplyPayload / size;
    const size_t left = memory.records.size() - memory.readPos;
    // The last batch also needs room for an end record. With 24 events left they go out with the
    // end record in 250 bytes; with 25 left the reply is full without it, and the next read
    // answers with the empty reply.
    const bool last = left + 1 <= fit;
    const size_t n = last ? left : fit;
    std::vector<uint8_t> payload;
    for (size_t i = 0; i < n; ++i) {
        const auto& r = memory.records[memory.readPos + i];
        payload.insert(payload.end(), r.begin(), r.end());
    }
    memory.readPos += n;
    // One record's worth of 0xFF tells the reader that no more records follow.
    if (last)
        payload.insert(payload.end(), size, 0xFF);
    return SimReply::Data(std::move(payload));
}

// A clearing releases the records handed out to the connection that holds the read position (to
// any connection when the position is kept); a record taken since the last read stays.
SimReply Release(SimRecordMemory& memory, const SimRequest& request, bool keepPosition)
{
    // A connection that doesn't hold the position still gets the "done" reply, but nothing is
    // erased.
    if (keepPosition || request.connection == memory.readConnection) {
        // Erasing is bounded by the record count, in case the memory holds fewer records than the
        // position says.
        const size_t handedOut = std::min(memory.readPos, memory.records.size());
        memory.records.erase(memory.records.begin(), memory.records.begin() + static_cast<std::ptrdiff_t>(handedOut));
        // The remaining records have moved to the front. After 25 of 30 events were read and
        // released, the next read starts at the first of the other 5.
        memory.readPos = 0;
    }
    return SimReply::Data({kMDone});
}

}  // namespace

// Builds a 10-byte record with the low 40 bits of the card number, high byte first. Two bytes are
// shared: reader bit 2 in month 11 gives 0x2B, and code 3 on day 17 gives 0x71. The code must stay
// within 0 to 7 and the reader bit within 0 to 15, or their upper bits are lost.
std::vector<uint8_t> MEventBytes(uint64_t card, int readerBit, int code, int month, int day, int hour, int minute, int second)
{
    return {static_cast<uint8_t>(card >> 32), static_cast<uint8_t>(card >> 24), static_cast<uint8_t>(card >> 16),
            static_cast<uint8_t>(card >> 8),  static_cast<uint8_t>(card),       static_cast<uint8_t>(readerBit << 4 | month),
            static_cast<uint8_t>(code << 5 | day), ToBcd(hour), ToBcd(minute), ToBcd(second)};
}

// Builds an 8-byte record, the last byte being a constant zero. Code and input bit take four bits
// each, so an input bit above 15 would spill into the code. The year gets a single BCD byte, which
// can hold no more than 99.
std::vector<uint8_t> MAlarmBytes(int code, int inputBit, int year, int month, int day, int hour, int minute, int second)
{
    return {static_cast<uint8_t>(code << 4 | inputBit), ToBcd(year), ToBcd(month), ToBcd(day), ToBcd(hour), ToBcd(minute),
            ToBcd(second), 0x00};
}

// Fills the table with one handler per command byte. The handlers written out here check their
// arguments before they touch the model, so a request answered with BadMArgs leaves it as it was.
// Commands that take no arguments ignore any that are sent.
void AddMCommands(CommandTable& table)
{
    AddSetting(table, 0xEB, 18);   // supervising platform
    AddSetting(table, 0xC7, 1);    // control direction
    AddSetting(table, 0xB4, 3);    // prevent back
    AddSetting(table, 0xB5, 3);    // interlock
    AddSetting(table, 0xC9, 1);    // reader protocol
    AddSetting(table, 0xC8, 6);    // custom Wiegand format

    table.Add({0xCE, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 2)
                       return BadMArgs();
                   c.password = static_cast<uint16_t>(Le16(a, 0));
                   return SimReply::Ack();
               }});
    // Only the counter changes; cards, groups and tables stay in place.
    table.Add({0xB0, false, true, [](SimController& c, const SimRequest&, Args) {
                   ++c.initCount;
                   return SimReply::Ack();
               }});

    // Alarms and outputs.
    table.Add({0xBB, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 1)
                       return BadMArgs();
                   // Exactly 0x10 arms the guard; any other value turns it off and is still
                   // acknowledged.
                   c.guardArmed = a[0] == 0x10;
                   return SimReply::Ack();
               }});
    // Counts the dismissal and leaves the stored alarm records alone.
    table.Add({0xC1, false, true, [](SimController& c, const SimRequest&, Args) {
                   ++c.alarmsDismissed;
                   return SimReply::Ack();
               }});
    table.Add({0xB7, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 2)
                       return BadMArgs();
                   // The key is a single byte and so stays below 0x100, where DumpController
                   // begins to print inputs as extended.
                   c.alarmInputs[a[0]] = a[1];
                   return SimReply::Ack();
               }});
    for (uint8_t command : {uint8_t(0xC5), uint8_t(0xC4)}) {
        // command is captured by value, since the loop variable is gone by the time the handler
        // runs.
        table.Add({command, false, true, [command](SimController& c, const SimRequest&, Args a) {
                       if (a.size() != 6)
                           return BadMArgs();
                       // Both commands number their outputs alike, so 0xC4 is shifted by 8: its
                       // output 1 is stored as 9, while output 1 of 0xC5 stays 1. The five bytes
                       // after the number are kept as sent.
                       c.outputLinks[a[0] + (command == 0xC4 ? 8 : 0)].assign(a.begin() + 1, a.end());
                       return SimReply::Ack();
                   }});
    }

    // Doors.
    AddDoorSetting(table, 0xCA, 2, [](SimDoor& d, Args a) { d.lockRelayMask = a[1]; });
    AddDoorSetting(table, 0xB2, 2, [](SimDoor& d, Args a) { d.lockDelay = a[1]; });
    AddDoorSetting(table, 0xB3, 3, [](SimDoor& d, Args a) {
        d.sensorFlag = a[1];
        d.sensorValue = a[2];
    });
    AddDoorSetting(table, 0xB6, 2, [](SimDoor& d, Args a) { d.switchByte = a[1]; });
    table.Add({0xBD, false, true, [](SimController& c, const SimRequest&, Args a) {
                   // The door is in the high four bits and the mode in the low four: 0x23 sets
                   // door 2 to mode 3. A wrong argument count yields door 0, which the range test
                   // below refuses.
                   const int door = a.size() == 1 ? a[0] >> 4 : 0;
                   if (door < 1 || door > kSimDoors)
                       return BadMArgs();
                   c.doors[door - 1].openMode = a[0] & 0x0F;
                   return SimReply::Ack();
               }});
    table.Add({0xBF, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 1)
                       return BadMArgs();
                   // One request can open several doors: mask 0xA0 counts an opening for doors 1
                   // and 2. Bits that belong to no door have no effect.
                   for (int d = 0; d < kSimDoors; ++d)
                       if (MaskHasDoor(a[0], d))
                           ++c.doors[d].openCount;
                   return SimReply::Ack();
               }});
    table.Add({0xC0, false, true, [](SimController& c, const SimRequest&, Args a) {
                   // The mask is sent twice, and both copies must agree.
                   if (a.size() != 3 || a[1] != a[2])
                       return BadMArgs();
                   // Keeping closed sends the mask inverted.
                   const bool open = a[0] == 1;
                   // To keep only door 1 closed the request carries 0x7F, which inverts to 0x80.
                   // Any first byte other than 1 means closed. Doors outside the mask keep their
                   // earlier state.
                   const uint8_t mask = open ? a[1] : static_cast<uint8_t>(~a[1]);
                   for (int d = 0; d < kSimDoors; ++d)
                       if (MaskHasDoor(mask, d))
                           c.doors[d].kept = open ? SimDoor::Open : SimDoor::Closed;
                   return SimReply::Ack();
               }});
    table.Add({0xC2, false, true, [](SimController& c, const SimRequest&, Args a) {
                   // The second byte must be the complement of the first and is itself the mask:
                   // 7F 80 releases door 1. Without the cast, ~a[0] would be a negative int and
                   // never equal a byte.
                   if (a.size() != 2 || static_cast<uint8_t>(~a[0]) != a[1])
                       return BadMArgs();
                   for (int d = 0; d < kSimDoors; ++d)
                       if (MaskHasDoor(a[1], d))
                           c.doors[d].kept = SimDoor::None;
                   return SimReply::Ack();
               }});

    // Readers, tables, groups and cards.
    table.Add({0xB1, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 8 || a[0] < 1)
                       return BadMArgs();
                   // Stores the seven bytes after the reader number, the size that DumpController
                   // prints by field.
                   c.readers[a[0]].assign(a.begin() + 1, a.end());
                   return SimReply::Ack();
               }});
    // Memory kinds as sent: 1 groups, 2 week tables, 3 holiday tables, 4 cards.
    table.Add({0xC6, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 1 || a[0] < 1 || a[0] > 4)
                       return BadMArgs();
                   // Logged even when the memory was already empty, so repeated clearings can be
                   // counted.
                   c.clearedMemory.push_back(a[0]);
                   switch (a[0]) {
                   case 1: c.groups.clear(); break;
                   case 2: c.weekTables.clear(); break;
                   case 3: c.holidayTables.clear(); break;
                   // The range test above leaves only kind 4 for this branch.
                   default: c.cards.clear(); break;
                   }
                   return SimReply::Ack();
               }});
    table.Add({0xB8, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 2 + 84)
                       return BadMArgs();
                   // The 84 bytes are 7 days of 3 periods of 4 bytes. A table sent again under the
                   // same number replaces the old one whole.
                   c.weekTables[Le16(a, 0)].assign(a.begin() + 2, a.end());
                   return SimReply::Ack();
               }});
    table.Add({0xB9, false, true, [](SimController& c, const SimRequest&, Args a) {
                   if (a.size() != 2 + 64)
                       return BadMArgs();
                   // The 64 bytes make 32 dates of two bytes, the pairs that Dates reads.
                   c.holidayTables[Le16(a, 0)].assign(a.begin() + 2, a.end());
                   return SimReply::Ack();
               }});
    table.Add({0xBA, false, true, [](SimController& c, const SimRequest&, Args a) {
                   // 19 bytes: group number 2, rights 1, four week table numbers 8, four holiday
                   // table numbers 8. The last holiday number is read at 17 and 18.
                   if (a.size() != 19)
                       return BadMArgs();
                   SimGroup g;
                   g.rights = a[2];
                   for (int r = 0; r < 4; ++r) {
                       g.weekTables[r] = static_cast<uint16_t>(Le16(a, 3 + 2 * r));
                       g.holidayTables[r] = static_cast<uint16_t>(Le16(a, 11 + 2 * r));
                   }
                   c.groups[Le16(a, 0)] = g;
                   return SimReply::Ack();
               }});
    table.Add({0xBC, false, true, [](SimController& c, const SimRequest&, Args a) {
                   // Operation, record number and card number take 10 bytes; whatever follows is
                   // optional and is kept undecoded in rest.
                   if (a.size() < 10)
                       return BadMArgs();
                   SimCard card;
                   card.operation = a[0];
                   // The record number comes low byte first, so 02 01 00 00 is 258, while the card
                   // number below comes high byte first, so 00 00 00 01 2C is 300. The top byte is
                   // widened to unsigned before the shift to keep it out of an int's sign bit.
                   const uint32_t record = a[1] | a[2] << 8 | a[3] << 16 | uint32_t(a[4]) << 24;
                   for (int i = 5; i < 10; ++i)
                       card.card = card.card << 8 | a[i];
                   card.rest.assign(a.begin() + 10, a.end());
                   // Whatever the operation byte says, the record is stored and replaces an
                   // earlier one of the same number.
                   c.cards[record] = card;
                   return SimReply::Ack();
               }});

    // Record memories.
    table.Add({0xD3, false, true, [](SimController& c, const SimRequest& r, Args) {
                   return NextBatch(c.events, r, c.keepReadPosition);
               }});
    // Alarms have a read position of their own, so reading them doesn't move the one for events.
    table.Add({0xD4, false, true, [](SimController& c, const SimRequest& r, Args) {
                   return NextBatch(c.alarms, r, c.keepReadPosition);
               }});
    // Meant to follow a read on the same connection: only records already handed out are dropped,
    // so without a read before it nothing is lost.
    table.Add({0xDD, false, false, [](SimController& c, const SimRequest& r, Args) {
                   return Release(c.events, r, c.keepReadPosition);
               }});
    table.Add({0xDE, false, false, [](SimController& c, const SimRequest& r, Args) {
                   return Release(c.alarms, r, c.keepReadPosition);
               }});

    // Card reading: reports follow as unasked data replies (ControllerSim::PresentCard).
    table.Add({kCmdStartReadCard, false, false, [](SimController& c, const SimRequest&, Args) {
                   c.cardReading = true;
                   return SimReply::Data({kMDone});
               }});
    // Answers "done" without touching the model; card reading stays as it was.
    table.Add({0xD7, false, false, [](SimController&, const SimRequest&, Args) { return SimReply::Data({kMDone}); }});
    table.Add({0xD6, false, false, [](SimController& c, const SimRequest&, Args) {
                   c.cardReading = false;
                   return SimReply::Data({kMDone});
               }});
}

}  // namespace ctrlsim
