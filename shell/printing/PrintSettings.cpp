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
    PrintSettings settings = PrintSettingsFrom(LoadPrintOptions(profile, defaultFace));
    // The options dialog shows all eight options on when none are stored; a printout without
    // stored options keeps its own (the page number alone in the footer).
    QString stored;
    if (!profile.FindContainer(QStringLiteral("PrintParam"), 1) || !profile.GetProperty(QStringLiteral("MultiOption"), stored))
        settings.options = PrintSettings().options;
    return settings;
}

PrintSettings CurrentPrintSettings()
{
    QString face;
    g_language.GetFontFacename(face);
    CUiProfile* profile = UiProfile();
    if (profile == nullptr) {
        PrintSettings settings = PrintSettingsFrom(DefaultPrintOptions(face));
        settings.options = PrintSettings().options;
        return settings;
    }
    return LoadPrintSettings(*profile, face);
}
