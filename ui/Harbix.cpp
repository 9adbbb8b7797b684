/*
 * Starts and ends the library, with g_loaded recording which requested parts are in. A part's bit
 * is set only when its load succeeds; applying the settings and writing the profile back both
 * depend on the profile bit.
 */
#include "ui/Harbix.h"

#include "core/CodePage.h"
#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "ui/skin/SkinPicture.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<uint32_t> g_loaded{0};

const QString kHarbixSystemContainer = QStringLiteral("System");

void LoadSkin(const QString& folder)
{
    if (LoadSkinPicture(folder + QStringLiteral("ioskin.dat")))
        g_loaded |= kHarbixSkin;
}

void LoadProfile(const QString& folder)
{
    if (g_property.Initialize(folder + QStringLiteral("profile.xml")))
        g_loaded |= kHarbixProfile;
}

void ApplyProfileSettings()
{
    if (!(g_loaded & kHarbixProfile) || !g_property.FindContainer(kHarbixSystemContainer, 1))
        return;
    int language = 0;
    if (g_property.GetProperty(QStringLiteral("Language"), language)) {
        // With three languages a stored 7 becomes 2. The inner max keeps the upper bound from
        // falling below 0, which std::clamp requires.
        const int last = g_language.GetLanguageCount() - 1;
        g_language.ChangeLanguage(std::clamp(language, 0, std::max(last, 0)));
    }
    QString codePage;
    if (g_property.GetProperty(QStringLiteral("CodePage"), codePage))
        SetMbcsCodePage(codePage.trimmed().toLatin1());
}

} // namespace

int InitHarbix(uint32_t flags)
{
    g_loaded = 0;
    if (!g_language.Initialize())
        return 0;
    QString folder;
    g_language.GetProgramDirectory(folder);
    if (flags & kHarbixSkin)
        LoadSkin(folder);
    if (flags & kHarbixProfile)
        LoadProfile(folder);
    ApplyProfileSettings();
    return g_loaded.load() == flags ? 1 : 0;
}

int UninitHarbix()
{
    if (!(g_loaded & kHarbixProfile))
        return 1;
    const int written = g_property.Uninitialize();
    // Cleared even when the write failed, so a second call returns 1 without trying again.
    g_loaded &= ~kHarbixProfile;
    return written;
}

uint32_t HarbixLoadedParts()
{
    return g_loaded.load();
}
