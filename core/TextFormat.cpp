/*
 * Formats text from a printf-like format and a list of typed arguments. FormatText copies plain
 * characters, parses each conversion into a Spec, takes the next argument and hands both to the
 * helper for integers, floating point, characters or text. The helpers look at the kind the
 * argument really has, so a mismatch gives a readable value or the bad-argument marker. Number
 * digits are joined with sign and prefix by Compose, and Pad fills up to the width with blanks.
 * Widths and precisions are capped at 1024.
 */
#include "core/TextFormat.h"

#include "core/TextConvert.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace {
constexpr int kMaxWidth = 1024;      // bounds the output of a hostile or mistyped width
constexpr int kMaxPrecision = 1024;
constexpr int kDefaultFloatPrecision = 6;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// One parsed conversion. For %-8.3hhx, left is set, width is 8, precision 3 and sizeBits 8.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    int sizeBits = 0;    // 0: no size prefix; else the integer width it names
};

// Fills with blanks only and never shortens: abc at width 5 becomes two blanks and abc, or abc and
// two blanks with the left flag. The width counts UTF-16 units.
QString Pad(QString body, const Spec& spec)
{
    const qsizetype missing = spec.width - body.size();
    if (missing <= 0)
        return body;
    return spec.left ? body + QString(missing, u' ') : QString(missing, u' ') + body;
}

// Sign or prefix, then zeros up to the width when asked, then the digits.
QString Compose(const QString& prefix, const QString& digits, const Spec& spec, bool zeroPadAllowed)
{
    const qsizetype length = prefix.size() + digits.size();
    // For %05d and -42 the prefix is - and the digits 42, so two zeros go between them: -0042. The
    // left flag cancels the zeros.
    if (spec.zero && !spec.left && zeroPadAllowed && spec.width > length)
        return prefix + QString(spec.width - length, u'0') + digits;
    return Pad(prefix + digits, spec);
}

QString ToDigits(uint64_t value, int base, bool upper)
{
    std::array<char, 72> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, base);
    QString digits = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    return upper ? digits.toUpper() : digits;
}

// The sign comes apart from the magnitude, so even the lowest int64_t, whose positive has no
// int64_t, can be shown.
QString FormatInteger(uint64_t magnitude, bool negative, bool isSigned, char16_t conversion, const Spec& spec)
{
    const int base = conversion == u'x' || conversion == u'X' ? 16 : (conversion == u'o' ? 8 : 10);
    QString digits = ToDigits(magnitude, base, conversion == u'X');
    // A precision is a minimum number of digits: %.3d of 7 gives 007, and %.0d of 0 gives no
    // digits at all.
    if (spec.precision >= 0) {
        if (spec.precision == 0 && magnitude == 0)
            digits.clear();
        else if (digits.size() < spec.precision)
            digits.prepend(QString(spec.precision - digits.size(), u'0'));
    }
    QString prefix;
    if (isSigned)
        prefix = negative ? QStringLiteral("-") : (spec.plus ? QStringLiteral("+") : (spec.space ? QStringLiteral(" ") : QString()));
    // Zero gets no 0x. The prefix stays ahead of padding zeros: %#06x of 255 gives 0x00ff.
    if (spec.alternate && base == 16 && magnitude != 0)
        prefix += conversion == u'X' ? QStringLiteral("0X") : QStringLiteral("0x");
    // Adds a zero only when none leads: %#o of 8 gives 010, and %#.0o of 0 gets back the digit
    // cleared above.
    if (spec.alternate && base == 8 && !digits.startsWith(u'0'))
        digits.prepend(u'0');
    // A given precision turns zero padding off: %05.3d of 7 gives two blanks and 007.
    return Compose(prefix, digits, spec, spec.precision < 0);
}

QString FormatFloating(double value, char16_t conversion, const Spec& spec)
{
    const bool upper = conversion == u'F' || conversion == u'E' || conversion == u'G';
    const char16_t lower = QChar(conversion).toLower().unicode();
    const bool negative = std::signbit(value) && !std::isnan(value);
    const QString sign = negative ? QStringLiteral("-") : (spec.plus ? QStringLiteral("+") : (spec.space ? QStringLiteral(" ") : QString()));
    if (!std::isfinite(value)) {
        const QString word = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
        return Pad(sign + (upper ? word.toUpper() : word), spec);
    }
    int precision = spec.precision < 0 ? kDefaultFloatPrecision : std::min(spec.precision, kMaxPrecision);
    std::chars_format format = std::chars_format::fixed;
    if (lower == u'e') {
        format = std::chars_format::scientific;
    } else if (lower == u'g') {
        format = std::chars_format::general;
        precision = std::max(precision, 1);
    }
    // Room for the longest fixed result: 309 digits before the point, the point and 1024 after it
    // make 1334, against 2448 here.
    std::array<char, 2 * kMaxPrecision + 400> buffer{};
    // to_chars ignores the locale, so the decimal point is a dot everywhere. The sign is left to
    // Compose.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), format, precision);
    if (result.ec != std::errc())
        return QString::fromUtf16(kFormatBadArg);
    QString digits = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (spec.alternate && !digits.contains(u'.') && lower == u'f')
        digits += u'.';
    // Unlike with integers, a precision does not stop the zeros: %08.2f of -3.14159 gives
    // -0003.14.
    return Compose(sign, upper ? digits.toUpper() : digits, spec, true);
}

QString PlainText(const FormatArg& arg)
{
    switch (arg.kind()) {
    case FormatArg::Kind::Text:
        return arg.text();
    case FormatArg::Kind::Signed:
        return QString::number(arg.signedValue());
    case FormatArg::Kind::Unsigned:
        return QString::number(arg.unsignedValue());
    case FormatArg::Kind::Double:
        return QString::number(arg.doubleValue(), 'g', QLocale::FloatingPointShortest);
    case FormatArg::Kind::Char:
    {
        const char32_t code = arg.charValue();
        if (code > kMaxCodePoint)
            return QString::fromUtf16(kFormatBadArg);
        return QString::fromUcs4(&code, 1);
    }
    }
    return QString();
}

QString FormatIntegerArg(const FormatArg& arg, char16_t conversion, const Spec& spec)
{
    const bool isSigned = conversion == u'd' || conversion == u'i';
    switch (arg.kind()) {
    case FormatArg::Kind::Text:
        return QString::fromUtf16(kFormatBadArg);
    case FormatArg::Kind::Double:
        // Not truncated to an integer: %d of 2.5 gives 2.5, padded to the width.
        return Pad(PlainText(arg), spec);
    case FormatArg::Kind::Char:
        return FormatInteger(arg.charValue(), false, isSigned, conversion, spec);
    case FormatArg::Kind::Unsigned:
        return FormatInteger(arg.unsignedValue(), false, isSigned, conversion, spec);
    case FormatArg::Kind::Signed:
        break;
    }
    const int64_t value = arg.signedValue();
    if (value >= 0)
        return FormatInteger(uint64_t(value), false, isSigned, conversion, spec);
    // Subtracting as unsigned avoids the overflow of negating the lowest int64_t and gives 2^63
    // for it.
    if (isSigned)
        return FormatInteger(0 - uint64_t(value), true, true, conversion, spec);
    // A negative value under an unsigned conversion wraps at the named or the argument's width.
    const int bits = spec.sizeBits != 0 ? spec.sizeBits : arg.bits();
    // For -1, %hhx keeps 8 bits and gives ff. Shifting by 64 would be undefined, so that width has
    // its own case. Values of 0 or more returned earlier and are not narrowed: %hhu of 300 gives
    // 300.
    const uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    return FormatInteger(uint64_t(value) & mask, false, false, conversion, spec);
}

QString FormatFloatingArg(const FormatArg& arg, char16_t conversion, const Spec& spec)
{
    switch (arg.kind()) {
    case FormatArg::Kind::Double:
        return FormatFloating(arg.doubleValue(), conversion, spec);
    case FormatArg::Kind::Signed:
        return FormatFloating(double(arg.signedValue()), conversion, spec);
    case FormatArg::Kind::Unsigned:
        return FormatFloating(double(arg.unsignedValue()), conversion, spec);
    case FormatArg::Kind::Char:
        return Pad(PlainText(arg), spec);
    case FormatArg::Kind::Text:
        break;
    }
    return QString::fromUtf16(kFormatBadArg);
}

QString FormatCharArg(const FormatArg& arg, const Spec& spec)
{
    char32_t code = 0;
    switch (arg.kind()) {
    case FormatArg::Kind::Char:
        code = arg.charValue();
        break;
    case FormatArg::Kind::Signed:
        // Checked before the cast, since narrowing to 32 bits could turn a larger number into a
        // valid code point.
        if (arg.signedValue() < 0 || arg.signedValue() > int64_t(kMaxCodePoint))
            return QString::fromUtf16(kFormatBadArg);
        code = char32_t(arg.signedValue());
        break;
    case FormatArg::Kind::Unsigned:
        if (arg.unsignedValue() > kMaxCodePoint)
            return QString::fromUtf16(kFormatBadArg);
        code = char32_t(arg.unsignedValue());
        break;
    case FormatArg::Kind::Double:
        return Pad(PlainText(arg), spec);
    case FormatArg::Kind::Text:
        return QString::fromUtf16(kFormatBadArg);
    }
    if (code > kMaxCodePoint)
        return QString::fromUtf16(kFormatBadArg);
    // A code point above U+FFFF takes two units, so %3c adds one blank to it, not two.
    return Pad(QString::fromUcs4(&code, 1), spec);
}

QString FormatTextArg(const FormatArg& arg, const Spec& spec)
{
    const QString text = PlainText(arg);
    // Cut first, then padded: %5.2s of abc gives three blanks and ab. Numbers are cut as text too:
    // %.2s of 12345 gives 12.
    return Pad(spec.precision >= 0 ? LeftWhole(text, spec.precision) : text, spec);
}

// Reads digits at `i` (bounded so that no overflow can happen).
int ReadNumber(const QString& format, qsizetype& i)
{
    int value = 0;
    while (i < format.size() && format.at(i) >= u'0' && format.at(i) <= u'9') {
        // Held at 10240, so the next step reaches at most 102409. Without digits the loop is
        // skipped and the result is 0, which makes %.f a precision of 0.
        value = std::min(value * 10 + (format.at(i).unicode() - u'0'), kMaxWidth * 10);
        ++i;
    }
    return value;
}

bool Follows(const QString& format, qsizetype i, QStringView text)
{
    return QStringView(format).mid(i).startsWith(text);
}

// Reads the size prefix at `i`; returns the integer width it names (0 for none or no width).
int ReadSizePrefix(const QString& format, qsizetype& i)
{
    struct Prefix { const char16_t* text; int bits; };
    // Order matters: the first match wins, so longer prefixes come before their beginnings, ll
    // before l and I64 before I. L and w are consumed but name no width.
    static constexpr Prefix kPrefixes[] = {
        {u"I64", 64}, {u"I32", 32}, {u"ll", 64}, {u"hh", 8}, {u"I", 64}, {u"l", 32},
        {u"h", 16}, {u"j", 64}, {u"z", 64}, {u"t", 64}, {u"L", 0}, {u"w", 0},
    };
    for (const auto& prefix : kPrefixes) {
        const QStringView text(prefix.text);
        if (Follows(format, i, text)) {
            i += text.size();
            return prefix.bits;
        }
    }
    return 0;
}
} // namespace

// Arguments are used strictly in order, one for each known conversion and one for each *; any left
// over are ignored. Failures show only as markers in the text.
QString FormatText(const QString& format, const std::vector<FormatArg>& args)
{
    QString out;
    out.reserve(format.size() + 16 * qsizetype(args.size()));
    size_t next = 0;
    // The next argument, or none when the list has run out.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i++;
        if (i < format.size() && format.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here as a flag, so a
        // written width starts at a nonzero digit.
        for (; i < format.size(); ++i) {
            const QChar flag = format.at(i);
            if (flag == u'-')
                spec.left = true;
            else if (flag == u'+')
                spec.plus = true;
            else if (flag == u' ')
                spec.space = true;
            else if (flag == u'#')
                spec.alternate = true;
            else if (flag == u'0')
                spec.zero = true;
            else
                break;
        }
        // Only noted for now: the rest must still be parsed and the value argument taken, or later
        // conversions would get the wrong arguments.
        bool missing = false;
        bool bad = false;
        // A * takes its number from the arguments.
        auto starValue = [&]() -> std::optional<int64_t> {
            const FormatArg* arg = take();
            if (arg == nullptr) {
                missing = true;
                return std::nullopt;
            }
            if (arg->kind() == FormatArg::Kind::Signed)
                return arg->signedValue();
            // Limited before the cast, so that a huge value cannot turn negative.
            if (arg->kind() == FormatArg::Kind::Unsigned)
                return int64_t(std::min<uint64_t>(arg->unsignedValue(), kMaxWidth));
            bad = true;
            return std::nullopt;
        };
        if (i < format.size() && format.at(i) == u'*') {
            ++i;
            if (const auto width = starValue()) {
                // A negative * width means left: -8 gives the left flag and width 8.
                spec.left = spec.left || *width < 0;
                spec.width = int(std::min<int64_t>(*width < 0 ? -*width : *width, kMaxWidth));
            }
        } else {
            spec.width = std::min(ReadNumber(format, i), kMaxWidth);
        }
        if (i < format.size() && format.at(i) == u'.') {
            ++i;
            if (i < format.size() && format.at(i) == u'*') {
                ++i;
                // A negative * precision counts as none given.
                if (const auto precision = starValue())
                    spec.precision = *precision < 0 ? -1 : int(std::min<int64_t>(*precision, kMaxPrecision));
            } else {
                spec.precision = std::min(ReadNumber(format, i), kMaxPrecision);
            }
        }
        spec.sizeBits = ReadSizePrefix(format, i);
        if (i >= format.size()) {
            out += QStringView(format).mid(start);  // unfinished at the end: kept as written
            break;
        }
        const char16_t conversion = format.at(i++).unicode();
        // Sorts out unknown letters before an argument is taken. The break leaves only the switch,
        // while continue goes on with the format.
        switch (conversion) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
        case u'c': case u'C': case u's': case u'S': case u'n': case u'p':
            break;
        default:
            out += QString::fromUtf16(kFormatBadArg);  // unknown: takes no argument
            continue;
        }
        const FormatArg* arg = take();
        // With %*d and a single argument the * uses it up, and the missing marker appears.
        if (arg == nullptr || missing) {
            out += QString::fromUtf16(kFormatMissingArg);
            continue;
        }
        if (bad) {
            out += QString::fromUtf16(kFormatBadArg);
            continue;
        }
        switch (conversion) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
            out += FormatIntegerArg(*arg, conversion, spec);
            break;
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
            out += FormatFloatingArg(*arg, conversion, spec);
            break;
        case u'c': case u'C':
            out += FormatCharArg(*arg, spec);
            break;
        case u's': case u'S':
            out += FormatTextArg(*arg, spec);
            break;
        default:  // %n would write through a pointer and %p print one: neither has a place here
            out += QString::fromUtf16(kFormatBadArg);
            break;
        }
    }
    return out;
}
