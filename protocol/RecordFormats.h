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

// What the year rule needs of the local clock (the time of day may be left at 0).
struct YearMonth {
    int year;
    int month;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A record's month, day and time of day.
struct MonthDayTime {
    int month;
    int day;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Controllers hold the years 2000-2099: two year digits are 2000 + the digits.
int TwoDigitYear(int digits);
// Records without a year take the one that puts them nearest the clock `now`, but never at or
// past the end of the current month unless within a day past the clock (a record a
// few seconds ahead at New Year belongs to the new year; one of a month still ahead is last
// year's). A day that exists in no year tried gives the current year.
int EventYear(const MonthDayTime& record, const YearMonth& now);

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
