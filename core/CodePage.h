#pragma once

#include "core/HarbixApi.h"

#include <QByteArray>
#include <QString>

// Conversions for the fixed-width byte fields that devices and outside libraries take, in the
// legacy code page (an iconv name; CP936 unless the profile's "System"/"CodePage" says otherwise).
// The terminator counts. With a null buffer: the size needed, terminator included. With a
// buffer: 0, or -51 when the buffer is too small or the text is invalid (a broken UTF-16
// surrogate, a byte sequence the code page does not define, an unknown code page).
// Characters the code page cannot show become '?', as the platform converter does.
HARBIX_API int UnicodeToMBCS(char* buffer, int size, const QString& text);
HARBIX_API int MBCSToUnicode(char16_t* buffer, int size, const char* text);

HARBIX_API void SetMbcsCodePage(const QByteArray& iconvName);
HARBIX_API QByteArray MbcsCodePage();
