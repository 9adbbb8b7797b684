#pragma once

#include "KR9100.h"
#include "ReaderTransport.h"

namespace kr9100 {

// Makes KR9100_Initialize look for the reader on this bus instead of the SCSI generic devices;
// null restores them. The caller keeps the bus alive while the library uses it. Exported, so that
// a test of the whole program can put a fake reader behind the library the program loads.
KR9100_API void UseReaderBus(ReaderBus* bus);

} // namespace kr9100
