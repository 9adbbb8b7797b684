#pragma once

#include "ReaderTransport.h"

namespace kr9100 {

// Makes KR9100_Initialize look for the reader on this bus instead of the SCSI generic devices;
// null restores them. The caller keeps the bus alive while the library uses it.
void UseReaderBus(ReaderBus* bus);

} // namespace kr9100
