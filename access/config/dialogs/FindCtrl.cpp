/*
 * Keeps the last controller search choice in the profile and turns it back into usable values.
 * Load gathers the raw texts, and Read applies defaults, limits and order to them without touching
 * the profile. Save writes the same five keys that Load looks up.
 */
#include "access/config/dialogs/FindCtrl.h"

#include "core/PropertiesManager.h"

#include <algorithm>

namespace {

constexpr int kFindMaxPort = 65535;
constexpr uint32_t kDefaultAddressRange = 0x1F0000;   // first 0, last 31

const QString kContainer = QStringLiteral("FindCtrl");

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

namespace find_ctrl {

CtrlSearchTarget Read(const FindCtrlStored& stored, const QString& defaultHost)
{
    CtrlSearchTarget t;
    t.link.CommMode = 0;
    t.link.CommData1 = 0;
    t.link.CommString = defaultHost;
    t.link.CommData2 = kDefaultPort;
    if (stored.mode)
        t.link.CommMode = ProfileTextToInt(*stored.mode) != 0 ? 1 : 0;
    if (stored.serial)
        t.link.CommData1 = std::clamp(ProfileTextToInt(*stored.serial), 0, kComPorts - 1);
    // A stored blank domain is not an absent one: it replaces the default host with an empty
    // string.
    if (stored.domain)
        t.link.CommString = stored.domain->trimmed();
    if (stored.port)
        t.link.CommData2 = std::clamp(ProfileTextToInt(*stored.port), 1, kFindMaxPort);
    // The low half is the first address and the high half the last. 0x00050020 unpacks to 32 and
    // 5, which the min and max below turn into 5 to 32.
    const uint32_t range = stored.address ? ProfileTextToDWORD(*stored.address) : kDefaultAddressRange;
    const int first = std::min(int(range & 0xFFFF), kMaxAddress);
    const int last = std::min(int(range >> 16), kMaxAddress);
    t.firstAddress = std::min(first, last);
    t.lastAddress = std::max(first, last);
    return t;
}

FindCtrlStored Load()
{
    FindCtrlStored stored;
    CPropertiesManager* profile = GetGlobalPropMgr();
    // Without a profile or container the fields stay empty, and Read then yields its defaults.
    if (!profile || !profile->FindContainer(kContainer, 0))
        return stored;
    for (auto [key, value] : {std::pair{"Mode", &stored.mode}, std::pair{"Serial", &stored.serial},
                              std::pair{"Domain", &stored.domain}, std::pair{"Port", &stored.port},
                              std::pair{"Address", &stored.address}}) {
        QString text;
        if (profile->GetProperty(Key(key), text))
            *value = text;
    }
    return stored;
}

void Save(const CtrlSearchTarget& t)
{
    CPropertiesManager* profile = GetGlobalPropMgr();
    if (!profile || !profile->FindContainer(kContainer, 1))
        return;
    profile->SetProperty(Key("Mode"), t.link.CommMode);
    profile->SetProperty(Key("Serial"), t.link.CommData1);
    profile->SetProperty(Key("Domain"), t.link.CommString);
    profile->SetProperty(Key("Port"), t.link.CommData2);
    // The mask keeps the first address out of the upper half. 0 and 31 pack to 0x1F0000. The order
    // is not mended here but in Read.
    profile->SetProperty(Key("Address"), (uint32_t(t.firstAddress) & 0xFFFF) | (uint32_t(t.lastAddress) << 16));
}

} // namespace find_ctrl
