/*
 * Converts print options into the settings a printout works with. CurrentPrintSettings() reads
 * them from the framework's profile, or takes the defaults when there is none. Both ways end in
 * PrintSettingsFrom(), so the units are converted in one place.
 */
#include "shell/printing/PrintSettings.h"

#include "core/Language.h"
#include "ui/UiServices.h"
#include "ui/dialogs/PrintOptions.h"

namespace {
PrintSettings::Font FontFrom(const PrintFont& font)
{
    return {font.face, font.size, font.weight, font.italic != 0};
}
} // namespace

PrintSettings PrintSettingsFrom(const PrintOptions& o)
{
    PrintSettings s;
    // Margins go from millimetres to tenths, 999 becoming 9990; font sizes are taken over
    // unscaled.
    s.top = o.upMargin * 10;
    s.bottom = o.downMargin * 10;
    s.left = o.leftMargin * 10;
    s.right = o.rightMargin * 10;
    s.options = o.multiOption;
    s.header = FontFrom(o.header);
    s.footer = FontFrom(o.foot);
    s.content = FontFrom(o.content);
    s.leftHeader = o.leftHeader;
    s.rightHeader = o.rightHeader;
    return s;
}

PrintSettings LoadPrintSettings(CUiProfile& profile, const QString& defaultFace)
{
    return PrintSettingsFrom(LoadPrintOptions(profile, defaultFace));
}

PrintSettings CurrentPrintSettings()
{
    QString face;
    g_language.GetFontFacename(face);
    CUiProfile* profile = UiProfile();
    return profile ? LoadPrintSettings(*profile, face) : PrintSettingsFrom(DefaultPrintOptions(face));
}
