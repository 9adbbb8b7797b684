#pragma once

#include "core/HarbixApi.h"

struct sqlite3;

// Text comparison as the old database engine did it: without regard to letter case, for every
// script, not just ASCII. Installs on one connection:
//  - the collation UNOCASE, which the schema gives every name column;
//  - LIKE with the same case rule ('%' any run, '_' one character, optional ESCAPE).
// Returns 0, or -3004 when SQLite refuses a registration.
HARBIX_API int InstallSqliteExtensions(sqlite3* db);

// The comparison behind UNOCASE: <0, 0, >0. Equal exactly when the texts differ only in case.
HARBIX_API int CompareNoCase(const char16_t* a, int lengthA, const char16_t* b, int lengthB);

// The matcher behind LIKE, on UTF-16 text; escape is 0 when none was given.
HARBIX_API bool LikeNoCase(const char16_t* pattern, int patternLength, const char16_t* text, int textLength,
                           char16_t escape);
