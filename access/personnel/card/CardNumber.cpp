/*
 * Converts card numbers to and from their text and checks typed ones. A non-zero format shows
 * facility and number; only format 1 also reads typed digits that way.
 */
#include "access/personnel/card/CardNumber.h"

#include "core/VersionControl.h"

namespace card_number {

namespace {
constexpr quint64 kFacilityFactor = 100000;
constexpr quint64 kMaxNumberPart = 0xFFFF;
} // namespace

QString FormatCardNumber(quint64 card, int cardFormat)
{
    if (cardFormat == 0)
        return QString::number(card);
    // Card 2949441 gives 2949441 >> 16 = 45 and a low part of 321, shown as "045 00321".
    return QStringLiteral("%1 %2")
        .arg(card >> 16, 3, 10, QLatin1Char('0'))
        .arg(card & 0xFFFF, 5, 10, QLatin1Char('0'));
}

int CurrentCardFormat()
{
    const CVersionControl* settings = GetVersionControl();
    return settings ? settings->m_nCardFormat : 0;
}

// Typed 4500321 splits into 45 and 321 and gives 45 * 65536 + 321 = 2949441. On an error, card
// keeps its old value.
int FacilityToCard(quint64 typed, quint64& card)
{
    const quint64 number = typed % kFacilityFactor;
    if (number > kMaxNumberPart)
        return Error::NumberPartTooLarge;
    card = ((typed / kFacilityFactor) << 16) + number;
    return 0;
}

int ParseTypedCard(const QString& text, int cardFormat, quint64& card)
{
    // Set first, so empty text and every error leave no card behind.
    card = kNoCard;
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    digits = digits.trimmed();
    if (digits.isEmpty())
        return 0;
    if (digits.size() > kTypedDigits)
        return Error::NotNumber;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Error::NotNumber;
    // At most 13 digits cannot overflow 64 bits.
    quint64 value = digits.toULongLong();
    if (TypedAsFacility(cardFormat)) {
        const int result = FacilityToCard(value, value);
        if (result < 0)
            return result;
    }
    card = value;
    return 0;
}

bool IsCardInRange(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QChar c : trimmed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // No length limit applies here, so ok catches digits too long for 64 bits.
    bool ok = false;
    const quint64 value = trimmed.toULongLong(&ok);
    return ok && IsValidCard(value);
}

} // namespace card_number
