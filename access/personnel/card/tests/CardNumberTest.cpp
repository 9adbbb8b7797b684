/*
 * Pins how typed text becomes a card number and how a card number is shown again. Parsing and the
 * range check are tested apart, because ParseTypedCard limits the digits to thirteen but takes
 * values beyond the last card, which IsCardInRange and IsValidCard refuse.
 */
#include "access/personnel/card/CardNumber.h"

#include <gtest/gtest.h>

using namespace card_number;

TEST(CardNumber, TypedDigits)
{
    struct Case {
        const char* text;
        int cardFormat;
        int result;
        quint64 card;
    };
    // Blank text is no error but gives kNoCard. Under format 1 the last five digits are the number
    // part, so 00765535 passes and 00765536 fails; 1234567890123 passes although it lies above
    // kLastCard.
    const Case cases[] = {
        {"", 0, 0, kNoCard},
        {"   ", 1, 0, kNoCard},
        {"4500321", 0, 0, 4500321},
        {"00704321", 1, 0, 7 * 65536 + 4321},
        {"007 04321", 1, 0, 7 * 65536 + 4321},          // the shown facility text taken back
        {"00765535", 1, 0, 7 * 65536 + 65535},
        {"00765536", 1, Error::NumberPartTooLarge, kNoCard},
        {"00799999", 1, Error::NumberPartTooLarge, kNoCard},  // would name another card
        {"00799999", 0, 0, 799999},
        {"00704321", 2, 0, 704321},                          // only format 1 reads typed digits as facility
        {"00799999", 2, 0, 799999},
        {"65535", 1, 0, 65535},                               // facility 0
        {"12a", 0, Error::NotNumber, kNoCard},
        {"-5", 0, Error::NotNumber, kNoCard},
        {"1234567890123", 0, 0, 1234567890123},
        {"12345678901234", 0, Error::NotNumber, kNoCard},
    };
    for (const Case& c : cases) {
        quint64 card = 0;
        EXPECT_EQ(ParseTypedCard(QString::fromLatin1(c.text), c.cardFormat, card), c.result) << c.text;
        EXPECT_EQ(card, c.card) << c.text << " format " << c.cardFormat;
    }
}

TEST(CardNumber, ShownTextsAndLimits)
{
    EXPECT_EQ(FormatCardNumber(45 * 65536 + 321, 1), "045 00321");
    EXPECT_EQ(FormatCardNumber(45 * 65536 + 321, 0), "2949441");
    // The last card, 2^40 - 2: its upper 24 bits are 16777215 and its lower 16 bits 65534.
    EXPECT_EQ(FormatCardNumber(0xFFFFFFFFFEull, 1), "16777215 65534");   // 24-bit facility, more digits

    quint64 back = 0;
    // A four-digit facility shows as "1234 00005"; reading it back must still split off the last
    // five digits.
    ASSERT_EQ(ParseTypedCard(FormatCardNumber(1234 * 65536 + 5, 1), 1, back), 0);
    EXPECT_EQ(back, 1234u * 65536 + 5);

    // A number that names no card is refused as typed, never moved to the first or the last card.
    const std::pair<const char*, bool> typedCards[] = {
        {"", true},   {" 42 ", true}, {"1", true}, {"1099511627774", true}, {" 0 ", false}, {"1099511627775", false},
        {"9999999999999", false}, {"99999999999999999999999", false}, {"-5", false}, {"4 2", false},
    };
    // Empty text counts as in range, while a typed 0 does not.
    for (const auto& [typed, taken] : typedCards)
        EXPECT_EQ(IsCardInRange(QString::fromLatin1(typed)), taken) << typed;

    EXPECT_FALSE(IsValidCard(0));
    EXPECT_TRUE(IsValidCard(kLastCard));
    EXPECT_FALSE(IsValidCard(kLastCard + 1));
    // The value needs more than 32 bits, so both halves must survive the split and the joining.
    EXPECT_EQ(CardOf(CardHigh(0x12345678ABull), CardLow(0x12345678ABull)), 0x12345678ABull);
}
