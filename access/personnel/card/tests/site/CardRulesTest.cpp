// The card site's rules without widgets: the issuer's digits, the card an entry or a range
// number names, the add dialog's bounds and the texts of a row.
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/card/CardRules.h"

#include <gtest/gtest.h>

namespace {

using namespace card_rules;

// Types the keys of an entry ('\n' is Enter) into a buffer; the entries handed on.
struct Entry {
    quint64 typed;
    bool eight;
    // Lets EXPECT_EQ compare whole vectors of entries, both the number and the eight-digit flag.
    bool operator==(const Entry&) const = default;
};

// The buffer comes in by reference, so digits typed without a closing Enter stay in it for the
// next call. Keys must be digits or '\n', as nothing here checks them.
std::vector<Entry> Type(IssuerBuffer& buffer, const std::string& keys)
{
    std::vector<Entry> entries;
    for (char key : keys) {
        if (key == '\n') {
            Entry e{0, false};
            // Enter on an empty buffer returns false and adds no entry, so "12\n\n7\n" gives two
            // entries, not three.
            if (buffer.enter(e.typed, e.eight))
                entries.push_back(e);
        } else {
            buffer.digit(key - '0');
        }
    }
    return entries;
}

// Follows keys through both stages: the buffer turns them into a number and an eight-digit flag,
// then IssuedCard turns that pair into a card or refuses it.
TEST(CardIssuer, EntriesAndTheCardsTheyName)
{
    struct Case {
        const char* label;
        std::string keys;
        std::vector<Entry> entries;
        std::vector<quint64> cards;   // the card of each entry, 0 when it names none
    };
    // Eight digits split before the last five: 00704321 is facility 7 and number 4321, so the card
    // is 7 * 65536 + 4321 = 463073. The entry holds 704321 without its leading zeros, which is why
    // the flag has to travel with it. Of 990000000001234 the first two digits drop out, leaving
    // 1234.
    const Case cases[] = {
        {"ten digits: the plain number", "1234567890\n", {{1234567890, false}}, {1234567890}},
        {"eight digits: facility and number", "00704321\n", {{704321, true}}, {7 * 65536 + 4321}},
        {"nine after eight: plain", "04500321\n123456789\n", {{4500321, true}, {123456789, false}},
         {45 * 65536 + 321, 123456789}},
        {"fifteen digits keep the last thirteen", "990000000001234\n", {{1234, false}}, {1234}},
        {"thirteen digits beyond the last card", "3456789012345\n", {{3456789012345, false}}, {0}},
        {"enter alone does nothing", "\n", {}, {}},
        {"enter empties the buffer", "12\n\n7\n", {{12, false}, {7, false}}, {12, 7}},
        {"eight digits whose number part is above 65535", "00799999\n", {{799999, true}}, {0}},
        {"zero is no card", "0\n", {{0, false}}, {0}},
    };
    for (const Case& c : cases) {
        IssuerBuffer buffer;
        const std::vector<Entry> entries = Type(buffer, c.keys);
        EXPECT_EQ(entries, c.entries) << c.label;
        // Every case ends in Enter, so no digit may be left to run into a later entry.
        EXPECT_EQ(buffer.count(), 0) << c.label;
        // The second bound keeps the index inside the expected cards when the entry count is
        // wrong, which the comparison above has already reported.
        for (size_t i = 0; i < entries.size() && i < c.cards.size(); ++i) {
            quint64 card = 0;
            // The format is 0 here, so the eight-digit flag alone makes the number read as
            // facility and number.
            const int r = IssuedCard(entries[i].typed, entries[i].eight, 0, card);
            // 0 can stand for a refusal because it is itself no card; a refusal must show as a
            // negative result.
            if (c.cards[i] == 0)
                EXPECT_LT(r, 0) << c.label;
            else
                EXPECT_EQ(card, c.cards[i]) << c.label;
        }
    }
}

TEST(CardIssuer, TheBufferLivesBetweenEntriesUntilEnter)
{
    IssuerBuffer buffer;
    // The result is dropped: without Enter there is no entry, only two digits held in the buffer.
    Type(buffer, "55");
    EXPECT_EQ(buffer.count(), 2);
    EXPECT_EQ(Type(buffer, "6\n"), (std::vector<Entry>{{556, false}}));
}

TEST(CardRange, RangeNumbersUnderEitherFormat)
{
    struct Case {
        quint64 number;
        int format;
        quint64 card;   // 0: refused
    };
    // Under format 1 the last five decimal digits are the number part: 704321 gives 7 and 4321,
    // while 799999 gives 99999, above 65535, and is refused. Under format 2 the same 799999 passes
    // as a plain number.
    const Case cases[] = {
        {17, 0, 17},
        {0, 0, 0},
        {card_number::kLastCard + 1, 0, 0},
        {704321, 1, 7 * 65536 + 4321},
        {799999, 1, 0},
        {704321, 2, 704321},   // only format 1 reads numbers as facility and number
        {799999, 2, 799999},
    };
    for (const Case& c : cases) {
        quint64 card = 0;
        const int r = RangeCard(c.number, c.format, card);
        if (c.card == 0)
            EXPECT_LT(r, 0) << c.number;
        else
            EXPECT_EQ(card, c.card) << c.number;
    }
}

// The number just edited wins and the other follows it, so the range never ends up reversed: {9,
// 4} becomes {9, 9} after an edit of the start (1) and {4, 4} after one of the end (2).
TEST(CardRange, TheChangedNumberPullsTheOther)
{
    constexpr quint64 last = card_number::kLastCard;
    struct Case {
        const char* label;
        CardRange typed;
        int changed;
        CardRange kept;
    };
    const Case cases[] = {
        {"an ordered range stays", {1, 5}, 1, {1, 5}},
        {"start up to the last card moves the end up", {last, 4}, 1, {last, last}},
        {"start above the end moves the end up", {9, 4}, 1, {9, 9}},
        {"end below the start moves the start down", {9, 4}, 2, {4, 4}},
        {"end down to the first card pulls the start", {3, 1}, 2, {1, 1}},
        {"other rows are ignored", {9, 4}, 3, {9, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderRange(c.typed, c.changed), c.kept) << c.label;
}

TEST(CardRow, EnteredTimeAndBatch)
{
    CCardData card;
    card.CardNumber = 7 * 65536 + 4321;
    card.AddTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    card.AddNum = 0xBEEF;
    EXPECT_EQ(EnteredText(card), QStringLiteral("2026-03-04 05:06:07 0000BEEF"));
    // A missing time still gives a text, with -1 in each field, and a batch of -1 prints as its
    // unsigned 32-bit form, FFFFFFFF.
    card.AddTime = QDateTime();
    card.AddNum = -1;
    EXPECT_EQ(EnteredText(card), QStringLiteral("-001--1--1 -1:-1:-1 FFFFFFFF"));
    const QStringList facility = CardRowTexts(card, 1);
    // The card is still 463073, so the facility form pads 7 to three digits and 4321 to five.
    // value(0) gives an empty string for an empty list, so a missing text fails the comparison and
    // does not stop the run.
    EXPECT_EQ(facility.value(0), QStringLiteral("007 04321"));
    EXPECT_EQ(CardRowTexts(card, 0, false).size(), 3);
}

} // namespace
