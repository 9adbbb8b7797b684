// The record decoders: events, alarms and states of both families from reply payloads.
#include "FuzzInput.h"

#include "protocol/RecordFormats.h"

#include <vector>

using namespace pellogen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const RecordLayout layouts[] = {RecordLayout::MEvent, RecordLayout::MEventFlagged, RecordLayout::DEvent,
                                    RecordLayout::DEventFlagged, RecordLayout::MAlarm, RecordLayout::DAlarm};
    const RecordLayout layout = layouts[in.Byte() % 6];
    // Braces evaluate from left to right, so the year (2000 to 2255) takes its byte before the
    // month (1 to 12).
    const YearMonth now{2000 + in.Byte(), 1 + in.Byte() % 12};
    const auto records = in.Rest();
    // Aligned for the record type because the decoder writes records straight into these bytes.
    alignas(CtrlEventRecord) uint8_t batch[PELLOGEN_BATCH_BUFFER_SIZE];
    DecodeRecordBatch(layout, records, now, reinterpret_cast<MonitorRecord*>(batch));
    // The fixed-size subspan requires at least this many bytes; a shorter payload skips the state
    // decoder.
    if (records.size() >= kStatePayloadBytes) {
        CtrlStateRecord state;
        DecodeStateRecord(records.subspan<0, kStatePayloadBytes>(), state);
    }
    return 0;
}
