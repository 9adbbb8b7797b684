#pragma once

// The rules of the card site without widgets: the texts of a card row, the desktop issuer's
// digit buffer, the card an issued or ranged number names, and the range of the add dialog.

#include "access/service/AccessRecords.h"

#include <QString>
#include <QStringList>

namespace card_rules {

constexpr unsigned kCardSection = 0xD0000011;     // card pane, rows and lines
constexpr unsigned kAddCardSection = 0xD0000012;  // add-card dialog
constexpr unsigned kSelCardSection = 0xD0000016;  // card picker titles
constexpr unsigned kCardMenuSection = 0xD000177A;
constexpr int kPageSizeCap = 65535;

// "Issued" for a card with an owner, else "not issued" (valid) or "not issued, blocked" (lost).
QString CardStateText(const CCardData& card);
// When the card was entered and its batch: "yyyy-MM-dd hh:mm:ss BBBBBBBB" (-1 for each part of
// a time that is not valid).
QString EnteredText(const CCardData& card);
// The texts of a card row: number, owner (withOwner), state, entered.
QStringList CardRowTexts(const CCardData& card, int cardFormat, bool withOwner = true);

// The desktop issuer's keys: digits and Enter, each acted on when released. The buffer keeps
// the last 13 digits typed; Enter hands on what it holds and empties it.
class IssuerBuffer {
public:
    static constexpr int kDigits = 13;

    void digit(int value);
    // Enter: true with the number typed when 1 to 13 digits were held; false for Enter alone.
    // Exactly eight digits are a facility code and a number.
    bool enter(quint64& typed, bool& eightDigits);
    int count() const { return m_count; }

private:
    char m_digits[kDigits] = {};
    int m_count = 0;
};

// The card an issued entry names: eight digits FFFNNNNN are facility FFF and number NNNNN
// under the decimal format (the issuer's own conversion) and under the format that takes typed
// digits as facility and number; any other entry is the plain number. Negative when the number
// is not a card (0, beyond the last card, or a number part above 65535).
int IssuedCard(quint64 typed, bool eightDigits, int cardFormat, quint64& card);
// The card a number of a range names: the facility form where the format takes typed digits so.
int RangeCard(quint64 number, int cardFormat, quint64& card);

// The two numbers of the add dialog, kept start <= end: the number just changed (1 start, 2 end)
// pulls the other along. The rows themselves refuse a number that names no card.
struct CardRange {
    quint64 start = 1;
    quint64 end = 1;
    bool operator==(const CardRange&) const = default;
};
CardRange OrderRange(CardRange range, int changedId);

} // namespace card_rules
