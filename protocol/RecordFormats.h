#pragma once

// Decoding the records that controllers keep (events, alarms, the D family's state) from the
// bytes of a reply into the fixed records of the exported interface.

#include "protocol/include/Pellogen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pellogen {

// The device layouts.
enum class RecordLayout {
    MEvent,         // 10 bytes
    MEventFlagged,  // 11 bytes: monitor replies add the flag byte
    DEvent,         // 12 bytes
    DEventFlagged,  // 13 bytes
    MAlarm,         // 8 bytes
    DAlarm,         // 8 bytes
};

int RecordSize(RecordLayout layout);

// What the year rule needs of the local clock.
struct YearMonth {
    int year;
    int month;
};

// Events carry no year: the current one, or the one before when the month lies ahead.
int EventYear(int month, YearMonth now);
// Alarms carry two digits: they go into the current century.
int AlarmYear(int twoDigits, int currentYear);

// Decodes the device records in `records` (as many whole records as it holds) into `out`, a batch
// buffer of at least PELLOGEN_BATCH_BUFFER_SIZE bytes. Records with an invalid date or an unknown
// code are dropped. 0 when the end marker was met, 1 when every record was read without it (more
// may follow). The batch kind is 1 for events, 2 for alarms; its count holds the kept records.
int DecodeRecordBatch(RecordLayout layout, std::span<const uint8_t> records, YearMonth now, MonitorRecord* out);

// The 17-byte state payload of the D family.
constexpr int kStatePayloadBytes = 17;
void DecodeStateRecord(std::span<const uint8_t, kStatePayloadBytes> payload, CtrlStateRecord& out);

// The records that follow a batch header.
inline CtrlEventRecord* BatchEvents(MonitorRecord* batch) { return reinterpret_cast<CtrlEventRecord*>(batch + 1); }
inline CtrlAlarmRecord* BatchAlarms(MonitorRecord* batch) { return reinterpret_cast<CtrlAlarmRecord*>(batch + 1); }
inline CtrlStateRecord* BatchState(MonitorRecord* batch) { return reinterpret_cast<CtrlStateRecord*>(batch + 1); }

// A monitor's batch buffer holds the largest batch of a reply and the state record.
constexpr size_t kBatchBytes =
    std::max(PELLOGEN_BATCH_BUFFER_SIZE, sizeof(MonitorRecord) + sizeof(CtrlStateRecord));

struct BatchBuffer {
    alignas(CtrlEventRecord) unsigned char bytes[kBatchBytes];
    MonitorRecord* Get() { return reinterpret_cast<MonitorRecord*>(bytes); }
};

}  // namespace pellogen
