/*
 * Moves the print settings between a PrintOptions value and the profile, and converts font sizes
 * between tenths of a millimetre and pixels. Loading starts from the defaults and overwrites what
 * the profile holds. Loading and storing walk the same two key tables, so a margin or font added
 * to a table is both read and written.
 */
#include "ui/dialogs/PrintOptions.h"

#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "ui/UiServices.h"

#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

const QString kContainer = QStringLiteral("PrintParam");

// Ties a key prefix to a font member; Key() joins it with a name, so "Header" and "Size" give
// "HeaderSize".
struct FontKeys {
    const char* prefix;
    PrintFont PrintOptions::*font;
};
const FontKeys kFontKeys[] = {
    {"Header", &PrintOptions::header}, {"Content", &PrintOptions::content}, {"Foot", &PrintOptions::foot}};

struct MarginKey {
    const char* key;
    int PrintOptions::*margin;
};
const MarginKey kMarginKeys[] = {{"UpMargin", &PrintOptions::upMargin},
                                 {"DownMargin", &PrintOptions::downMargin},
                                 {"LeftMargin", &PrintOptions::leftMargin},
                                 {"RightMargin", &PrintOptions::rightMargin}};

QString Key(const char* prefix, const char* name) { return QLatin1String(prefix) + QLatin1String(name); }

// Leaves `value` alone when the key is absent, so the caller's default survives. A stored margin
// of 1200 comes out as 999.
void ReadClamped(CUiProfile& profile, const QString& key, int low, int high, int& value)
{
    int stored = 0;
    if (profile.GetProperty(key, stored))
        value = std::clamp(stored, low, high);
}

} // namespace

PrintOptions DefaultPrintOptions(const QString& defaultFace)
{
    PrintOptions options;
    for (const FontKeys& f : kFontKeys)
        (options.*f.font).face = defaultFace;
    return options;
}

PrintOptions LoadPrintOptions(CUiProfile& profile, const QString& defaultFace)
{
    PrintOptions options = DefaultPrintOptions(defaultFace);
    if (!profile.FindContainer(kContainer, 1))
        return options;
    QString text;
    // Keeps the eight option bits and drops higher ones: 0x13F becomes 0x3F.
    if (profile.GetProperty(QStringLiteral("MultiOption"), text))
        options.multiOption = ProfileTextToDWORD(text) & 0xFFu;
    for (const MarginKey& m : kMarginKeys)
        ReadClamped(profile, QLatin1String(m.key), 0, kPrintMarginMax, options.*m.margin);
    for (const FontKeys& f : kFontKeys) {
        PrintFont& font = options.*f.font;
        profile.GetProperty(Key(f.prefix, "Font"), font.face);
        ReadClamped(profile, Key(f.prefix, "Size"), 4, 999, font.size);
        ReadClamped(profile, Key(f.prefix, "Weight"), 0, 900, font.weight);
        ReadClamped(profile, Key(f.prefix, "Italic"), 0, 1, font.italic);
    }
    profile.GetProperty(QStringLiteral("LeftHeader"), options.leftHeader);
    profile.GetProperty(QStringLiteral("RightHeader"), options.rightHeader);
    return options;
}

bool StorePrintOptions(CUiProfile& profile, const PrintOptions& options)
{
    if (!profile.FindContainer(kContainer, 1))
        return false;
    profile.SetProperty(QStringLiteral("MultiOption"), unsigned(options.multiOption));
    for (const MarginKey& m : kMarginKeys)
        profile.SetProperty(QLatin1String(m.key), options.*m.margin);
    for (const FontKeys& f : kFontKeys) {
        const PrintFont& font = options.*f.font;
        profile.SetProperty(Key(f.prefix, "Font"), font.face);
        profile.SetProperty(Key(f.prefix, "Size"), font.size);
        profile.SetProperty(Key(f.prefix, "Weight"), font.weight);
        // Stored as 0 or 1 whatever non-zero value the caller used, to fit the range that loading
        // accepts.
        profile.SetProperty(Key(f.prefix, "Italic"), font.italic != 0 ? 1 : 0);
    }
    profile.SetProperty(QStringLiteral("LeftHeader"), options.leftHeader);
    profile.SetProperty(QStringLiteral("RightHeader"), options.rightHeader);
    return true;
}

PrintOptions CurrentPrintOptions()
{
    QString face;
    g_language.GetFontFacename(face);
    CUiProfile* profile = UiProfile();
    return profile ? LoadPrintOptions(*profile, face) : DefaultPrintOptions(face);
}

// An inch has 254 tenths of a millimetre. Size 29 at 96 pixels per inch is 10.96, rounded to 11
// and returned as -11.
int FontHeightFromSize(int size, int pixelsPerInch)
{
    return -int(size * pixelsPerInch / 254.0 + 0.5);
}

// Ignores the sign of the height and returns 0 for a resolution that cannot be divided by.
// Rounding to whole pixels loses detail: at 96 pixels per inch, size 30 becomes -11 and comes back
// as 29.
int FontSizeFromHeight(int height, int pixelsPerInch)
{
    if (pixelsPerInch <= 0)
        return 0;
    return int(std::abs(height) * 254.0 / pixelsPerInch + 0.5);
}

QPrinter& ApplicationPrinter()
{
    // Built at the first call, not at program load, because a QPrinter needs the Qt application
    // object to exist; later calls share it.
    static QPrinter printer;
    return printer;
}
