#pragma once

// Card numbers as every pane, page and dialog shows and takes them: 40 bits (CardHigh the upper
// 8, CardLow the lower 32), valid from 1 to 0xFFFFFFFFFE, all ones for none. With the card-number
// format setting non-zero a card shows as facility code and number ("045 00321"); with the
// setting 1 typed digits FFFNNNNN also mean facility FFF, number NNNNN.

#include <QString>
#include <QtGlobal>

namespace card_number {

constexpr quint64 kNoCard = ~quint64(0);
constexpr quint64 kFirstCard = 1;
constexpr quint64 kLastCard = 0xFFFFFFFFFEull;
constexpr int kTypedDigits = 13;

namespace Error {
constexpr int NumberPartTooLarge = -2901; // facility form: the number part exceeds 65535
constexpr int NotNumber = -2902;          // not a number of at most 13 digits
} // namespace Error

// The text of a card: "%03u %05u" of (card >> 16, card & 0xFFFF) with the format non-zero, else
// the decimal number.
QString FormatCardNumber(quint64 card, int cardFormat);

// The card-number format setting of the program (0 decimal, non-zero facility and number).
int CurrentCardFormat();

// Whether digits typed under the format name facility and number (FFFNNNNN): exactly 1. Any
// other non-zero format shows cards in the facility form but takes typed digits as the number.
constexpr bool TypedAsFacility(int cardFormat) { return cardFormat == 1; }

// Facility form: FFFNNNNN → FFF × 65536 + NNNNN. NumberPartTooLarge when NNNNN > 65535 (the digits
// would name another card).
int FacilityToCard(quint64 typed, quint64& card);

// Typed digits (blanks removed, so a shown facility text parses as FFFNNNNN). Empty: 0 with
// kNoCard. Where the format takes typed digits as facility and number, the conversion applies.
int ParseTypedCard(const QString& text, int cardFormat, quint64& card);

// Digits typed in a card row (blanks around them ignored): empty, or a number from the first to
// the last card. Any other text names no card and is refused; it is never moved to another card.
bool IsCardInRange(const QString& text);

constexpr quint32 CardLow(quint64 card) { return quint32(card & 0xFFFFFFFFu); }
constexpr quint32 CardHigh(quint64 card) { return quint32(card >> 32); }
constexpr quint64 CardOf(quint32 high, quint32 low) { return (quint64(high) << 32) | low; }
constexpr bool IsValidCard(quint64 card) { return card >= kFirstCard && card <= kLastCard; }

} // namespace card_number
