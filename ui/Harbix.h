#pragma once

#include "core/HarbixApi.h"

#include <cstdint>

// Parts that InitHarbix loads on request (the languages are always loaded).
inline constexpr uint32_t kHarbixSkin = 0x1;     // the skin picture "ioskin.dat" into g_picture
inline constexpr uint32_t kHarbixProfile = 0x2;  // "profile.xml" into g_property

// Start of the library, on the user-interface thread: loads the languages (nothing else when that
// fails), then the requested parts, then applies the language stored in the profile ("System",
// "Language", clamped to the installed ones) and its legacy code page ("System", "CodePage").
// 1 when the languages and every requested part loaded, else 0 (what loaded stays loaded).
HARBIX_API int InitHarbix(uint32_t flags);
// End of the library: writes the profile back and releases it, when it was loaded. 0 when the
// profile could not be written (g_property's LastWriteError says why; the file is as it was).
HARBIX_API int UninitHarbix();
// The parts loaded so far (kHarbixSkin, kHarbixProfile).
HARBIX_API uint32_t HarbixLoadedParts();
