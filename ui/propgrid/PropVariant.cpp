#include "ui/propgrid/PropVariant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

int64_t PropVariant::ToInt64() const
{
    switch (m_vt) {
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8:
        // A VT_UI8 value above the int64 maximum comes out negative here with its bits intact;
        // ToUInt64 casts it back to the original number.
        return int64_t(m_data.toULongLong());
    case VT_BOOL:
        return m_data.toBool() ? 1 : 0;
    case VT_R4:
    case VT_R8:
        // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2.
        return int64_t(m_data.toDouble());
    default:
        return m_data.toLongLong();
    }
}

uint64_t PropVariant::ToUInt64() const
{
    return uint64_t(ToInt64());
}

double PropVariant::ToDouble() const
{
    if (m_vt == VT_R4)
        return double(m_data.value<float>());
    if (m_vt == VT_R8)
        return m_data.toDouble();
    // Unsigned types go through ToUInt64, or a large VT_UI8 value would become a negative double.
    if (m_vt == VT_UI1 || m_vt == VT_UI2 || m_vt == VT_UI4 || m_vt == VT_UINT || m_vt == VT_UI8)
        return double(ToUInt64());
    return double(ToInt64());
}

bool PropVariant::operator==(const PropVariant& other) const
{
    // The type counts as part of the value: a VT_I4 of 5 and a VT_INT of 5 are not equal.
    if (m_vt != other.m_vt)
        return false;
    switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        return ToString() == other.ToString();
    case VT_BOOL:
        return ToBool() == other.ToBool();
    case VT_R4:
    case VT_R8:
        return ToDouble() == other.ToDouble();
    case VT_DATE: {
        const QDateTime a = ToDate(), b = other.ToDate();
        // Two invalid dates are equal, whereas an invalid and a valid one never are.
        if (a.isValid() != b.isValid())
            return false;
        return !a.isValid() || a == b;
    }
    default:
        return ToUInt64() == other.ToUInt64();
    }
}

namespace {

// Skips leading white space and reads an optional sign; returns the position of the digits.
int SkipSign(const QString& text, bool& negative, bool& hadSign)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    negative = false;
    hadSign = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        hadSign = true;
        ++i;
    }
    return i;
}

// The magnitude of the leading digits, saturated at `limit`.
uint64_t ReadMagnitude(const QString& text, int from, uint64_t limit)
{
    uint64_t value = 0;
    for (int i = from; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        const uint64_t digit = c - u'0';
        // Testing before multiplying avoids overflow. With limit 255 and value 25, digit 5 gives
        // 255 exactly, while digit 6 fails the test (25 > 24) and saturates; further digits then
        // stay at the limit. The limit must be at least 9, or the subtraction could wrap.
        if (value > (limit - digit) / 10)
            value = limit;
        else
            value = value * 10 + digit;
    }
    return value;
}

} // namespace

int64_t ReadLeadingInt64(const QString& text)
{
    bool negative = false, hadSign = false;
    const int from = SkipSign(text, negative, hadSign);
    constexpr uint64_t kMaxPositive = uint64_t(std::numeric_limits<int64_t>::max());
    const uint64_t magnitude = ReadMagnitude(text, from, negative ? kMaxPositive + 1 : kMaxPositive);
    // A magnitude of 2^63 does not fit in int64_t and so cannot be negated there; it is mapped to
    // the minimum directly.
    if (negative)
        return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return int64_t(magnitude);
}

int32_t ReadLeadingInt32(const QString& text)
{
    const int64_t value = ReadLeadingInt64(text);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

uint64_t ReadLeadingUnsigned(const QString& text, int bits)
{
    // Shifting a 64-bit number by 64 is undefined, hence the separate case. For 8 bits the mask is
    // 255.
    const uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    bool negative = false, hadSign = false;
    const int from = SkipSign(text, negative, hadSign);
    if (!negative)
        return ReadMagnitude(text, from, mask);
    const uint64_t magnitude = ReadMagnitude(text, from, mask / 2 + 1);
    // Two's complement negation cut to the width: "-1" at 8 bits gives 255.
    return (~magnitude + 1) & mask;
}

namespace {

// The digits of a trimmed text after its sign; false when anything else is there.
bool SplitWholeNumber(const QString& text, bool& negative, QString& digits)
{
    const QString trimmed = text.trimmed();
    negative = trimmed.startsWith(u'-');
    digits = trimmed.startsWith(u'-') || trimmed.startsWith(u'+') ? trimmed.mid(1) : trimmed;
    // Blank text succeeds with no digits, which the callers read as 0; a lone sign fails.
    if (digits.isEmpty())
        return trimmed.isEmpty();
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool ReadWholeSigned(const QString& text, int64_t min, int64_t max, int64_t& value)
{
    bool negative = false;
    QString digits;
    if (!SplitWholeNumber(text, negative, digits))
        return false;
    // Empty text stands for 0, so it is accepted only when 0 lies within the range; with min 1 it
    // is refused.
    if (digits.isEmpty()) {
        value = 0;
        return min <= 0 && max >= 0;
    }
    bool ok = false;
    const uint64_t magnitude = digits.toULongLong(&ok);
    constexpr uint64_t kLimit = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    if (!ok || magnitude > (negative ? kLimit : kLimit - 1))
        return false;
    // Subtracting as unsigned lets a magnitude of 2^63 become the int64 minimum without signed
    // overflow.
    const int64_t number = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    if (number < min || number > max)
        return false;
    value = number;
    return true;
}

bool ReadWholeUnsigned(const QString& text, uint64_t max, uint64_t& value)
{
    bool negative = false;
    QString digits;
    if (!SplitWholeNumber(text, negative, digits))
        return false;
    bool ok = true;
    const uint64_t number = digits.isEmpty() ? 0 : digits.toULongLong(&ok);
    // "-0" passes as 0, but "-1" is refused here, where ReadLeadingUnsigned would wrap it.
    if (!ok || number > max || (negative && number != 0))
        return false;
    value = number;
    return true;
}

bool ReadWholeDouble(const QString& text, double& value)
{
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty()) {
        value = 0;
        return true;
    }
    // std::from_chars does not accept a leading plus, so it is skipped first.
    const char* begin = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    const char* end = latin.constData() + latin.size();
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    // The end check refuses trailing text such as "1.5x"; the finite check refuses "inf" and
    // "nan", which from_chars itself accepts.
    if (error != std::errc() || stop != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
