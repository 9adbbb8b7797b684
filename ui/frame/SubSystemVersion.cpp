/*
 * Accepts a plug-in on an exact match of interface versions, so a newer one is refused like an
 * older one, and words the reason for a refusal.
 */
#include "ui/frame/SubSystemVersion.h"

int CheckSubSystemVersion(const std::string& pluginName, int pluginVersion, std::string& message)
{
    // Cleared first, so an accepted plug-in leaves no text from an earlier check.
    message.clear();
    if (pluginVersion == kSubSystemInterfaceVersion)
        return kSubSystemVersionOk;
    const std::string needed = std::to_string(kSubSystemInterfaceVersion);
    if (pluginVersion == kSubSystemNoVersion)
        message = pluginName + ": refused, it reports no plug-in interface version (this program needs version "
                  + needed + ")";
    else
        message = pluginName + ": refused, built for plug-in interface version " + std::to_string(pluginVersion)
                  + ", this program needs version " + needed;
    return kSubSystemWrongVersion;
}
