#pragma once

// Loading a subsystem plug-in by file name from a folder and binding its entry points. A plug-in
// is accepted when it loads, reports this program's plug-in interface version, exports
// GetSubSystem and that returns an object; otherwise it is left out and the reason is kept (the
// shell writes it as one line to standard error).

#include <QLibrary>
#include <QString>
#include <QtGlobal>
#include <memory>

class CSubSystem;

// Start-up task bits handed along the plug-ins' StartupHandler entries.
inline constexpr quint64 kStartupCollectEvents = 1u << 0;
inline constexpr quint64 kStartupCollectAlarms = 1u << 1;
inline constexpr quint64 kStartupPushAPService = 1u << 2;

// Takes a set of start-up task bits, returns the bits it handled.
using StartupHandlerFn = quint64 (*)(quint64 bits);
inline constexpr const char* kStartupHandlerEntry = "StartupHandler";

// Results of LoadPlugin.
inline constexpr int kPluginAccepted = 0;
inline constexpr int kPluginMissing = -1;       // no library of that name in the folder
inline constexpr int kPluginLoadFailed = -2;    // the library is there but cannot be loaded
inline constexpr int kPluginNoEntry = -3;       // it exports no GetSubSystem
inline constexpr int kPluginNoObject = -4;      // GetSubSystem returned none
inline constexpr int kPluginWrongVersion = -5;  // built against another plug-in interface (or reports none)

struct LoadedPlugin {
    QString fileName;
    // Loaded library; it is never unloaded by the shell unless the plug-in was accepted.
    std::unique_ptr<QLibrary> library;
    CSubSystem* subsystem = nullptr;            // set when accepted; a static object of the plug-in
    StartupHandlerFn startupHandler = nullptr;  // bound before GetSubSystem runs, so kept even when that fails
    int result = kPluginMissing;
    QString reason;  // why it was left out, for one line of standard error

    bool Accepted() const { return result == kPluginAccepted; }
};

// The path the library of a plug-in named fileName has in folder ("Velmora" -> libVelmora.so or
// Velmora.so, whichever exists); empty when neither does.
QString PluginLibraryPath(const QString& folder, const QString& fileName);

// Loads and binds one plug-in; the result is also in plugin.result.
int LoadPlugin(const QString& folder, const QString& fileName, LoadedPlugin& plugin);
