#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <string>

// Text at the C interfaces of the device libraries is UTF-16 (char16_t); QString above them.

// A null-terminated UTF-16 text; a null pointer gives an empty string.
HARBIX_API QString FromUtf16Ptr(const char16_t* text);
HARBIX_API std::u16string ToU16String(const QString& text);

// The value of a hexadecimal digit of either case; -1 for any other character.
HARBIX_API int HexDigitValue(QChar c);

// The text cut to at most `length` UTF-16 units, one fewer where the cut would split a surrogate
// pair: a character is kept whole or left out.
HARBIX_API QString LeftWhole(const QString& text, qsizetype length);
