/*
 * Reads numbers from the start of cell texts and compares two texts for sorting. CompareListTexts
 * takes its numbers from LeadingInt64, or from LeadingInt32, which narrows the 64-bit result to
 * the 32-bit range.
 */
#include "ui/grid/ListSort.h"

#include <limits>

int64_t LeadingInt64(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // Accumulate towards the negative end, which holds one value more.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        // Tests whether value * 10 - digit would pass the minimum, without computing it. The
        // division rounds towards zero, so a final 8 still reaches -9223372036854775808 and a
        // final 9 is an overflow.
        if (value < (kMin + digit) / 10) {
            overflow = true;
            break;
        }
        value = value * 10 - digit;
    }
    if (overflow)
        return negative ? kMin : std::numeric_limits<int64_t>::max();
    // 9223372036854775808 without a minus sign is held as the minimum, which cannot be negated, so
    // it becomes the maximum.
    if (!negative)
        return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
    return value;
}

int32_t LeadingInt32(const QString& text)
{
    const int64_t value = LeadingInt64(text);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int CompareListTexts(const QString& a, const QString& b, bool numeric, bool ascending, bool narrow)
{
    int order = 0;
    if (numeric) {
        const int64_t x = narrow ? LeadingInt32(a) : LeadingInt64(a);
        const int64_t y = narrow ? LeadingInt32(b) : LeadingInt64(b);
        // Compared instead of subtracted, since a difference of two 64-bit numbers can overflow.
        order = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        const int c = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return ascending ? order : -order;
}
