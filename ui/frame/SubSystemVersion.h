#pragma once

// The version of the plug-in interface (the layout of CSubSystem and of the objects it hands
// over). A plug-in exports the version it was built with beside GetSubSystem; the host checks it
// before it calls GetSubSystem, because calling into a class of another layout is undefined.
// Raise the number whenever CSubSystem or a type it passes changes.

#include "core/HarbixApi.h"

#include <string>

inline constexpr int kSubSystemInterfaceVersion = 1;

// Exported by each plug-in library under this name.
using GetSubSystemVersionFn = int (*)();
inline constexpr const char* kGetSubSystemVersionEntry = "GetSubSystemVersion";

// A plug-in that exports no version entry is checked with this value.
inline constexpr int kSubSystemNoVersion = 0;

inline constexpr int kSubSystemVersionOk = 0;
inline constexpr int kSubSystemWrongVersion = -1;

// kSubSystemVersionOk when the plug-in was built against this interface; otherwise
// kSubSystemWrongVersion and `message` holds one line that names the plug-in and both versions.
HARBIX_API int CheckSubSystemVersion(const std::string& pluginName, int pluginVersion, std::string& message);

// Defines the version entry of a plug-in; write it once in the plug-in, beside GetSubSystem.
#define KORVEL_SUBSYSTEM_VERSION_ENTRY()                                                             \
    extern "C" __attribute__((visibility("default"))) int GetSubSystemVersion()                       \
    {                                                                                                 \
        return kSubSystemInterfaceVersion;                                                            \
    }
