/*
 * Turns card records into row texts and typed or counted numbers into card numbers, calling on no
 * widget and no service. Keys collect in an IssuerBuffer until enter() hands out a number and
 * whether it had eight digits; IssuedCard needs both to tell a facility entry from a plain number.
 * RangeCard does the same for a counted number, where only the format decides. Both return 0 or a
 * negative error, and the card they fill in counts only when the result is not negative.
 */
#include "access/personnel/card/CardRules.h"

#include "access/personnel/card/CardNumber.h"
#include "core/Language.h"

#include <algorithm>

namespace card_rules {

namespace {
constexpr int kNotACard = card_number::Error::NotNumber;
} // namespace

QString CardStateText(const CCardData& card)
{
    // The owner is looked at first, so an owned card reads as issued whatever its CardState holds.
    const unsigned id = card.EmployeeID >= 0 ? 12 : (card.CardState == 0 ? 13 : 14);
    return LangText(1, kCardSection, id);
}

QString EnteredText(const CCardData& card)
{
    const bool valid = card.AddTime.isValid();
    const QDate d = card.AddTime.date();
    const QTime t = card.AddTime.time();
    const auto part = [valid](int value, int width) {
        // The batch number below is cast to unsigned so that a negative one prints as eight hex
        // digits without a sign: 26 gives 0000001A, -1 gives FFFFFFFF.
        return QStringLiteral("%1").arg(valid ? value : -1, width, 10, QLatin1Char('0'));
    };
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(part(d.year(), 4), part(d.month(), 2), part(d.day(), 2), part(t.hour(), 2), part(t.minute(), 2),
             part(t.second(), 2))
        .arg(quint32(card.AddNum), 8, 16, QLatin1Char('0'))
        .toUpper();
}

QStringList CardRowTexts(const CCardData& card, int cardFormat, bool withOwner)
{
    QStringList texts{card_number::FormatCardNumber(quint64(card.CardNumber), cardFormat)};
    if (withOwner)
        texts << card.EmployeeName;
    texts << CardStateText(card) << EnteredText(card);
    return texts;
}

void IssuerBuffer::digit(int value)
{
    if (m_count == kDigits) {
        // A full buffer drops its oldest digit, so a fourteenth key leaves digits 2 to 14.
        std::copy(m_digits + 1, m_digits + kDigits, m_digits);
        --m_count;
    }
    m_digits[m_count++] = char('0' + value);
}

bool IssuerBuffer::enter(quint64& typed, bool& eightDigits)
{
    const int count = m_count;
    // Emptied before the count is tested, so each Enter starts a new entry. Thirteen digits fit a
    // quint64 with room to spare.
    m_count = 0;
    if (count == 0)
        return false;
    typed = 0;
    for (int i = 0; i < count; ++i)
        typed = typed * 10 + quint64(m_digits[i] - '0');
    eightDigits = count == 8;
    return true;
}

int IssuedCard(quint64 typed, bool eightDigits, int cardFormat, quint64& card)
{
    card = typed;
    // Under format 0, 00704321 becomes 7 * 65536 + 4321 = 463073, while the seven digits 0704321
    // stay 704321.
    if (eightDigits && (cardFormat == 0 || card_number::TypedAsFacility(cardFormat))) {
        const int r = card_number::FacilityToCard(typed, card);
        if (r < 0)
            return r;
    }
    return card_number::IsValidCard(card) ? 0 : kNotACard;
}

int RangeCard(quint64 number, int cardFormat, quint64& card)
{
    card = number;
    if (card_number::TypedAsFacility(cardFormat)) {
        const int r = card_number::FacilityToCard(number, card);
        if (r < 0)
            return r;
    }
    return card_number::IsValidCard(card) ? 0 : kNotACard;
}

CardRange OrderRange(CardRange range, int changedId)
{
    // With 1..50, a start of 70 gives 70..70; an end of 9 after that gives 9..9. Any other
    // changedId leaves a reversed range as it is.
    if (range.start <= range.end)
        return range;
    if (changedId == 1)
        range.end = range.start;
    else if (changedId == 2)
        range.start = range.end;
    return range;
}

} // namespace card_rules
