// The print settings of "PrintParam": defaults, clamping, storing and the font size conversion.
#include "ui/UiServices.h"
#include "ui/dialogs/PrintOptions.h"

#include <gtest/gtest.h>

namespace {

// Checks that loading, storing and converting print settings agree on keys, ranges and units, with
// a CMemoryProfile in place of a stored one. A missing key gives the value from
// DefaultPrintOptions, a number out of range is clamped on loading, and options that are stored
// and loaded again compare equal. kFace is the face the defaults take, so every load here passes
// it in.
const QString kFace = QStringLiteral("Tahoma");

TEST(PrintOptions, AFreshProfileGivesTheDefaults)
{
    CMemoryProfile profile;
    const PrintOptions o = LoadPrintOptions(profile, kFace);
    EXPECT_EQ(o.multiOption, 0x3Fu) << "every option but the date and the time";
    EXPECT_EQ(o.upMargin, 10);
    EXPECT_EQ(o.rightMargin, 10);
    EXPECT_EQ(o.header, (PrintFont{kFace, 29, 400, 0}));
    EXPECT_EQ(o.content, (PrintFont{kFace, 32, 400, 0}));
    EXPECT_EQ(o.foot, (PrintFont{kFace, 29, 400, 0}));
    EXPECT_TRUE(o.leftHeader.isEmpty());
    EXPECT_EQ(o, DefaultPrintOptions(kFace));
}

TEST(PrintOptions, NumbersReadBackOutsideTheirRangeAreClamped)
{
    struct Case {
        const char* key;
        const char* stored;
        int PrintOptions::*field;
        int expected;
    };
    // Text that is no number reads as 0, not as the default: "abc" gives a right margin of 0,
    // while a missing key gives 10.
    const Case margins[] = {
        {"UpMargin", "1200", &PrintOptions::upMargin, 999},   {"DownMargin", "-5", &PrintOptions::downMargin, 0},
        {"LeftMargin", "37", &PrintOptions::leftMargin, 37},  {"RightMargin", "abc", &PrintOptions::rightMargin, 0},
    };
    struct FontCase {
        const char* key;
        const char* stored;
        PrintFont PrintOptions::*font;
        int PrintFont::*field;
        int expected;
    };
    const FontCase fonts[] = {
        {"HeaderSize", "2", &PrintOptions::header, &PrintFont::size, 4},
        {"ContentSize", "5000", &PrintOptions::content, &PrintFont::size, 999},
        {"FootWeight", "1000", &PrintOptions::foot, &PrintFont::weight, 900},
        {"HeaderWeight", "-1", &PrintOptions::header, &PrintFont::weight, 0},
        {"ContentItalic", "5", &PrintOptions::content, &PrintFont::italic, 1},
        {"FootItalic", "-2", &PrintOptions::foot, &PrintFont::italic, 0},
    };
    CMemoryProfile profile;
    // This selects the container that the SetProperty calls below write into, so it has to come
    // first.
    profile.FindContainer(QStringLiteral("PrintParam"), 1);
    for (const Case& c : margins)
        profile.SetProperty(QLatin1String(c.key), QLatin1String(c.stored));
    for (const FontCase& c : fonts)
        profile.SetProperty(QLatin1String(c.key), QLatin1String(c.stored));
    // The value exceeds a signed 32-bit integer, so it has to be read as unsigned before the mask:
    // 0xFFFFFF01 & 0xFF = 0x01.
    profile.SetProperty(QStringLiteral("MultiOption"), QStringLiteral("4294967041"));  // 0xFFFFFF01
    const PrintOptions o = LoadPrintOptions(profile, kFace);
    for (const Case& c : margins)
        EXPECT_EQ(o.*c.field, c.expected) << c.key;
    for (const FontCase& c : fonts)
        EXPECT_EQ(o.*c.font.*c.field, c.expected) << c.key;
    EXPECT_EQ(o.multiOption, 0x01u) << "bits 0 to 7 only";
}

TEST(PrintOptions, StoredOptionsReadBackWithEachFontFromItsOwnKeys)
{
    PrintOptions o = DefaultPrintOptions(kFace);
    // 0xA5 sets bits 0, 2, 5 and 7. Bit 7 is off in the default 0x3F, so falling back to the
    // defaults would be noticed.
    o.multiOption = 0xA5;
    o.upMargin = 1;
    o.downMargin = 2;
    o.leftMargin = 3;
    o.rightMargin = 999;
    // The three fonts differ in face and size, so a font read from another one's keys breaks the
    // comparison.
    o.header = {QStringLiteral("Serif"), 40, 700, 0};
    o.content = {QStringLiteral("Mono"), 20, 400, 1};
    o.foot = {QStringLiteral("Sans"), 12, 900, 1};
    o.leftHeader = QStringLiteral("Korvel <Gate> & \"Lift\"");
    o.rightHeader = QStringLiteral("Floor 2");
    CMemoryProfile profile;
    ASSERT_TRUE(StorePrintOptions(profile, o));
    EXPECT_EQ(LoadPrintOptions(profile, kFace), o);
    EXPECT_EQ(profile.Container(QStringLiteral("PrintParam")).value(QStringLiteral("FootItalic")), QStringLiteral("1"));
}

TEST(PrintOptions, FontHeightAndStoredSizeConvertBothWays)
{
    struct Case {
        int size, dpi, height;
    };
    // The numbers fit sizes in tenths of a millimetre, 254 to the inch, rounded to the nearest
    // pixel: 32 * 96 / 254 = 12.09 gives -12, and 4 * 96 / 254 = 1.51 gives -2, where cutting off
    // would give -1.
    const Case cases[] = {{32, 96, -12}, {29, 96, -11}, {32, 120, -15}, {4, 96, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(FontHeightFromSize(c.size, c.dpi), c.height) << c.size << "@" << c.dpi;
    EXPECT_EQ(FontSizeFromHeight(-12, 96), 32);
    EXPECT_EQ(FontSizeFromHeight(12, 96), 32) << "the sign of a height is ignored";
    EXPECT_EQ(FontSizeFromHeight(-11, 96), 29);
}

} // namespace
