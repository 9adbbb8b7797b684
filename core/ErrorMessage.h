#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <cstdint>
#include <functional>

// Error texts live in the language tables, type 0: main id 1 one text per code, main id 2 the
// record fields named after -3502 (bit i of the detail mask is string id i).
inline constexpr uint32_t kErrorTextMainId = 1;
inline constexpr uint32_t kErrorFieldMainId = 2;
inline constexpr int kErrInvalidFields = -3502;

// The string id under which the text of an error code is kept. Several libraries share texts:
// the protocol library's codes point at the communication codes' texts and at a block 2503..2545.
HARBIX_API uint32_t ErrorStringId(int code);

// Looks a text up in table type 0; false when the language has none.
using ErrorTextLookup = std::function<bool(uint32_t mainId, uint32_t stringId, QString& text)>;

// The text of a code: its own text; else the language's format for codes without a text (string
// id 0) with the string id; else "No Description Error:%d\n". For -3502 every set bit of the mask
// adds its field text (or "<bit>\n"). Never empty.
HARBIX_API QString ErrorMessageFrom(const ErrorTextLookup& lookup, int code, uint32_t detailMask);

// The same in the current language of g_language; safe on worker threads. A database code
// (-3001, -3004, -3005) is followed by a sentence naming the file and the cause of the latest
// such failure, when it tells more than the code (DbFault.h).
HARBIX_API QString HarbixGetErrorMessage(int code, uint32_t detailMask = 0);
