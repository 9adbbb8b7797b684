#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <cstdint>

// Numbers read from the start of a text the way the list sorting reads them: blanks, a sign and
// digits; anything else ends the number, and text without digits is 0. Values beyond the range
// stop at its ends.
HARBIX_API int64_t LeadingInt64(const QString& text);
HARBIX_API int32_t LeadingInt32(const QString& text);

// Three-way comparison of two cell texts of a list column, -1, 0 or 1: as numbers (64-bit, or
// 32-bit for the large-data list) or as UTF-16 code units (case-sensitive, no locale).
// Descending order turns the result round; equal values always compare 0.
HARBIX_API int CompareListTexts(const QString& a, const QString& b, bool numeric, bool ascending, bool narrow = false);
