#pragma once

#include "core/HarbixApi.h"

#include <QString>
#include <cstdint>

class CUiProfile;
class QPrinter;

// The print settings of the profile container "PrintParam", read by the list printing and edited
// by the print options dialog. Sizes are character heights in tenths of a millimetre.
struct HARBIX_API PrintFont {
    QString face;
    int size = 29;
    int weight = 400;  // 400 normal, 700 bold
    int italic = 0;    // 0 or 1

    bool operator==(const PrintFont&) const = default;
};

struct HARBIX_API PrintOptions {
    // Option n on when bit n is set (bits 0 to 7). Without stored options the printout prints
    // every option but the date and the time (bits 6 and 7), and the dialog shows that.
    uint32_t multiOption = 0x3F;
    int upMargin = 10;
    int downMargin = 10;
    int leftMargin = 10;
    int rightMargin = 10;
    PrintFont header;
    PrintFont content{QString(), 32};
    PrintFont foot;
    QString leftHeader;
    QString rightHeader;

    bool operator==(const PrintOptions&) const = default;
};

inline constexpr int kPrintMarginMax = 999;
inline constexpr int kPrintHeaderTextMax = 50;

// The defaults, with the language's default font family in all three fonts.
HARBIX_API PrintOptions DefaultPrintOptions(const QString& defaultFace);
// Reads "PrintParam": absent keys keep their defaults, numbers outside their range are clamped
// to the nearer bound (margins 0..999, sizes 4..999, weights 0..900, italic 0..1).
HARBIX_API PrintOptions LoadPrintOptions(CUiProfile& profile, const QString& defaultFace);
// Writes every key of "PrintParam" (created when missing). False when the container cannot be
// selected; nothing is written then.
HARBIX_API bool StorePrintOptions(CUiProfile& profile, const PrintOptions& options);
// The options of the profile the framework uses, with the current language's default face.
HARBIX_API PrintOptions CurrentPrintOptions();

// A stored size as a font height in pixels (negative: character height) and back.
HARBIX_API int FontHeightFromSize(int size, int pixelsPerInch);
HARBIX_API int FontSizeFromHeight(int height, int pixelsPerInch);

// The printer that printing uses; the print options dialog's printer button sets it up.
HARBIX_API QPrinter& ApplicationPrinter();
