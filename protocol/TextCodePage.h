#pragma once

// The legacy code page of the texts that controllers take as bytes (an iconv name; CP936 until
// the program sets its own, as its other device texts use).

#include <cstdint>

namespace pellogen {

constexpr const char* kDefaultTextCodePage = "CP936";

// 0, or -2 when the code page is unknown (the one in force stays). Null or empty: the default.
int SetTextCodePage(const char* iconvName);

// The text in the code page, as many whole characters as fit in `limit` bytes (a character the
// code page lacks, or a broken surrogate, becomes '?'). The number of bytes written.
int EncodeInTextCodePage(const char16_t* text, uint8_t* out, int limit);

}  // namespace pellogen
