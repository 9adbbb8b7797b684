/*
 * Pins down the printf-style output of FormatText, its variadic wrapper Fmt and the UTF-16
 * conversions used with C interfaces. Two tables of format, arguments and expected text run
 * through Check: one of well-formed conversions, one of formats and arguments that don't match. In
 * the second, <?> stands for an absent argument and <!> for one that doesn't fit or for an unknown
 * conversion.
 */
#include "core/TextFormat.h"

#include "core/TextConvert.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

void Check(const std::vector<Case>& cases)
{
    // Both sides are compared as UTF-8 bytes. The format is printed on failure because it tells
    // the rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.args).toStdString(), c.expected) << c.format;
}

} // namespace

TEST(FormatText, FormatsTheWindowsConversions)
{
    // 0x12 is 18 and 0x3039 is 12345, so the whole is 18 * 2^32 + 12345 = 77309423673, as %I64u
    // prints it.
    const uint64_t card = 0x12'0000'3039ull;  // facility 18, number 12345
    // The argument's own type counts as well as the format: %u shows int -1 as 4294967295 but
    // int64_t -1 as 18446744073709551615. Under %lu a long has 32 bits, as on Windows, even where
    // the platform gives it 64. Ties round to the even digit, so 2.5 becomes 2 and 2.25 becomes
    // 2.2. A negative * width, here -6, aligns left.
    Check({
        {"%03I64u %05u", {card >> 32, unsigned(card & 0xFFFF'FFFF)}, "018 12345"},
        {"%I64u", {card}, "77309423673"},
        {"%I64d", {int64_t(-9'000'000'000)}, "-9000000000"},
        {"%I64x|%llX", {uint64_t(0xABCDEF0123ull), int64_t(255)}, "abcdef0123|FF"},
        {"%08X", {0xBEEFu}, "0000BEEF"},
        {"%x %X %#x %#X %#o", {255, 255, 255, 0, 8}, "ff FF 0xff 0 010"},
        {"[%-10s][%10s][%.3s]", {"left", "right", "truncated"}, "[left      ][     right][tru]"},
        {"%d %i %5d %-5d| %05d %+d % d", {42, -7, 42, 42, -42, 3, 3}, "42 -7    42 42   | -0042 +3  3"},
        {"%.3d %5.3d %.0d|", {7, 7, 0}, "007   007 |"},
        {"%u %u %hu %lu", {-1, int64_t(-1), short(-1), -1L}, "4294967295 18446744073709551615 65535 4294967295"},
        {"%x %I64x", {-1, -1}, "ffffffff ffffffffffffffff"},
        {"%.2f %f %8.3f %-8.1f| %08.2f %+.1f %.0f", {3.14159, 2.5, -1.5, 2.25, -3.14159, 2.0, 2.5},
         "3.14 2.500000   -1.500 2.2     | -0003.14 +2.0 2"},
        {"%e %.2E %g %G", {12345.678, 0.000123, 0.0001, 1e20}, "1.234568e+04 1.23E-04 0.0001 1E+20"},
        {"%f %F %5.1f", {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::nan("")},
         "inf -INF   nan"},
        {"%c%c%c%C", {'K', u'ö', QChar(u'€'), 0x1F6AA}, "Kö€🚪"},
        {"%3c|%-3c|", {'a', 'b'}, "  a|b  |"},
        {"%s %s", {QStringLiteral("Zoë"), std::string("Müller")}, "Zoë Müller"},
        {"%ls %hs %S", {u"wide", "narrow", "capital"}, "wide narrow capital"},
        {"100%% %d%%", {5}, "100% 5%"},
        {"%*d|%-*d|%.*f|%*s|", {5, 42, 4, 7, 2, 3.14159, -6, "ab"}, "   42|7   |3.14|ab    |"},
        {"no conversions", {}, "no conversions"},
        {"", {1}, ""},
    });
}

TEST(FormatText, NeverMisreadsOrOverrunsItsArguments)
{
    // A * takes its width from the arguments first, so "%*d" with only 5 spends it on the width
    // and has no value left. Of %n, %p and %y, two use up an argument and one doesn't, since the
    // %d after them shows 3, the third value.
    Check({
        // missing arguments
        {"%d and %s", {1}, "1 and <?>"},
        {"%s", {}, "<?>"},
        {"%*d", {5}, "<?>"},
        // surplus arguments are ignored
        {"%d", {1, 2, "three"}, "1"},
        // numbers and characters for %s show as plain text
        {"%s|%s|%s|%s|%5s", {42, uint64_t(18446744073709551615ull), 2.5, 'x', -3},
         "42|18446744073709551615|2.5|x|   -3"},
        // integer and character conversions take each other's values
        {"%d %u %x %f", {'A', u'B', 'C', 2}, "65 66 43 2.000000"},
        {"%d", {uint64_t(18446744073709551615ull)}, "18446744073709551615"},
        {"%c", {65}, "A"},
        // a floating-point number for an integer conversion shows as itself
        {"%d|%5x|%c", {2.5, 1.0, 0.5}, "2.5|    1|0.5"},
        // text only fits %s
        {"%d|%u|%x|%f|%c", {"a", "b", "c", "d", "e"}, "<!>|<!>|<!>|<!>|<!>"},
        {"%*d", {"x", 5}, "<!>"},
        // impossible characters, pointers and unknown conversions
        {"%c|%c", {-1, 0x110000}, "<!>|<!>"},
        {"%n|%p|%y|%d", {1, 2, 3}, "<!>|<!>|<!>|3"},
        // an unfinished conversion stays as written
        {"50%", {1}, "50%"},
        {"%", {}, "%"},
        {"rate %-5", {1}, "rate %-5"},
        {"%I64", {1}, "%I64"},
        // absurd widths are bounded
        {"%.5s", {"ab"}, "ab"},
    });
    // The width is cut to 1024. Precision has a bound too: "1." and at most 1024 decimals make
    // 1026.
    EXPECT_EQ(FormatText(QStringLiteral("%999999999999d"), {1}).size(), 1024);
    EXPECT_LE(FormatText(QStringLiteral("%.99999f"), {1.0}).size(), 1026);
}

TEST(FormatText, VariadicWrapperTakesAnyArgumentType)
{
    enum Colour { Red = 3 };
    const QString name = QStringLiteral("Door 1");
    EXPECT_EQ(Fmt(QStringLiteral("%s opened by %s at %02d:%02d (%I64u) %d %d"), name, "Zoë", 9, 5ull, uint64_t(77), Red,
                  true),
              QStringLiteral("Door 1 opened by Zoë at 09:05 (77) 3 1"));
    // With no separator, -1 and 200 join to "-1200": the 8-bit types print as numbers, not as
    // characters.
    EXPECT_EQ(Fmt(QStringLiteral("%d%d"), int8_t(-1), uint8_t(200)), QStringLiteral("-1200"));
}

TEST(TextConvert, RoundTripsUtf16ForCInterfaces)
{
    // A null and an empty QString compare equal, so either result passes.
    EXPECT_EQ(FromUtf16Ptr(nullptr), QString());
    EXPECT_EQ(FromUtf16Ptr(u""), QString());
    const QString text = QStringLiteral("Tür 🚪 Ω");
    const std::u16string units = ToU16String(text);
    EXPECT_EQ(units, u"Tür 🚪 Ω");
    EXPECT_EQ(FromUtf16Ptr(units.c_str()), text);
    EXPECT_EQ(ToU16String(QString()), std::u16string());
}
