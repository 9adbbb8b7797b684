// The argument rules of the exported functions.
#include "TestSupport.h"

#include "protocol/ExportChecks.h"

#include <array>

namespace pellogen::test {
namespace {

using WeekArgument = std::array<uint8_t, kWeekArgumentBytes>;

// A schedule whose every segment is unused (00:00-00:00) but one.
WeekArgument WeekWith(int day, int segment, std::array<uint8_t, 4> times)
{
    // Zeroed bytes make every segment run from 00:00 to 00:00, and equal times count as unused.
    WeekArgument w{};
    // A day holds three segments of four bytes: start hour, start minute, end hour, end minute.
    // Saturday (6), segment 1 starts at (6 * 3 + 1) * 4 = 76.
    std::copy(times.begin(), times.end(), w.begin() + (day * 3 + segment) * 4);
    return w;
}

// Places one segment in an otherwise unused week and checks the word it becomes, its position, and
// that invalid times are refused.
TEST(WeekConversion, TurnsSegmentsIntoWordsMondayFirst)
{
    struct Case {
        const char* name;
        int day, segment;             // Sunday is day 0
        std::array<uint8_t, 4> times;
        int result;
        int word;                     // index of the word that carries the segment
        uint32_t value;
    };
    // A word holds start hour, start minute, end hour and end minute from the lowest byte up:
    // 08:30 to 17:45 is 08, 1E, 11, 2D, hence 0x2D111E08. Days move from Sunday first to Monday
    // first, so Saturday's segment 1 lands in word 5 * 3 + 1 = 16 and Sunday's segment 0 in word
    // 18.
    const Case cases[] = {
        {"Sunday goes last", 0, 0, {8, 30, 17, 45}, kOk, 18, 0x2D111E08},
        {"Monday goes first", 1, 2, {0, 0, 23, 59}, kOk, 2, 0x3B170000},
        {"Saturday", 6, 1, {12, 0, 12, 1}, kOk, 16, 0x010C000C},
        {"start equal to end is unused", 3, 0, {8, 0, 8, 0}, kOk, 6, kUnusedSegment},
        {"end before start", 2, 0, {8, 30, 8, 15}, kErrInvalidArgument, 0, 0},
        {"hour 24", 2, 0, {8, 0, 24, 0}, kErrInvalidArgument, 0, 0},
        {"start minute 60", 2, 0, {8, 60, 9, 0}, kErrInvalidArgument, 0, 0},
        {"end minute 60 on Sunday", 0, 2, {8, 0, 9, 60}, kErrInvalidArgument, 0, 0},
    };
    for (const auto& c : cases) {
        const WeekArgument w = WeekWith(c.day, c.segment, c.times);
        std::array<uint32_t, kWeekWords> words{};
        ASSERT_EQ(ConvertWeekSchedule(w.data(), words.data()), c.result) << c.name;
        // After a refusal the output words are left unchecked; callers must not rely on them.
        if (c.result != kOk)
            continue;
        // Looks at every word, not just the expected one, so a segment written twice or to the
        // wrong day is caught.
        for (int i = 0; i < kWeekWords; ++i)
            EXPECT_EQ(words[i], i == c.word ? c.value : kUnusedSegment) << c.name << ", word " << i;
    }
}

// CheckHolidays changes the list it is given: an entry with month 0 gets FF in both bytes. The
// cases therefore compare the bytes afterwards as well as the result, and a refused entry keeps
// its own.
TEST(HolidayCheck, MarksUnusedEntriesAndRejectsImpossibleDates)
{
    struct Case {
        const char* name;
        uint8_t month, day;
        int result;
        uint8_t monthAfter, dayAfter;
    };
    const Case cases[] = {
        {"a date", 12, 31, kOk, 12, 31},
        {"month 0 is unused", 0, 5, kOk, 0xFF, 0xFF},
        {"month FF is unused", 0xFF, 0, kOk, 0xFF, 0xFF},
        {"month 13", 13, 1, kErrInvalidArgument, 13, 1},
        {"day 32", 1, 32, kErrInvalidArgument, 1, 32},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, kHolidayBytes> list{};
        list.fill(0xFF);
        list[0] = 0;          // an unused entry ahead of the one under test
        // Entries are pairs of month and day, so bytes 6 and 7 are the fourth one.
        list[6] = c.month;
        list[7] = c.day;
        EXPECT_EQ(CheckHolidays(list.data()), c.result) << c.name;
        // Holds for the refused dates too: the entries ahead of the bad one have already been
        // changed when the check fails.
        EXPECT_EQ(list[0], 0xFF) << c.name << ": earlier entries are marked";
        EXPECT_EQ(list[6], c.monthAfter) << c.name;
        EXPECT_EQ(list[7], c.dayAfter) << c.name;
    }
}

// Probes the limits from both sides: COM index 19 and address 127 pass, 20 and 128 do not. A value
// such as 0x10001 would look like address 1 if it were narrowed before the comparison.
TEST(ArgumentChecks, LinksAddressesAndRanges)
{
    const CommParams com19{PELLOGEN_LINK_SERIAL, 19, 0}, com20{PELLOGEN_LINK_SERIAL, 20, 0};
    const CommParams tcp{PELLOGEN_LINK_TCP, 0x7F000001, 5005};
    EXPECT_EQ(CheckLinkAndAddress(&com19, 127), kOk);
    EXPECT_EQ(CheckLinkAndAddress(&tcp, 0), kOk);
    EXPECT_EQ(CheckLinkAndAddress(&com19, 128), kErrInvalidArgument);
    EXPECT_EQ(CheckLinkAndAddress(&com20, 1), kErrInvalidArgument);
    EXPECT_EQ(CheckLinkAndAddress(&tcp, 0x10001), kErrInvalidArgument) << "the whole value is checked";
    EXPECT_EQ(CheckLinkAndAddress(nullptr, 1), kErrInvalidArgument);

    // Any non-null pointer serves as the callback here, since only its presence matters to the
    // check.
    int callback = 0;
    EXPECT_EQ(CheckRangeScan(&tcp, 1, 1, &callback), kOk);
    EXPECT_EQ(CheckRangeScan(&tcp, 2, 1, &callback), kErrInvalidArgument);
    EXPECT_EQ(CheckRangeScan(&tcp, 1, 128, &callback), kErrInvalidArgument);
    EXPECT_EQ(CheckRangeScan(&com20, 1, 2, &callback), kErrInvalidArgument);
    EXPECT_EQ(CheckRangeScan(&tcp, 1, 2, nullptr), kErrInvalidArgument);
}

// Covers the clock's years, the choice of card number in a record, a card's validity end and the
// fingerprint arguments.
TEST(ArgumentChecks, ClockCardAndFingerprint)
{
    for (auto [year, result] : {std::pair{1999, kErrInvalidArgument}, {2000, kOk}, {2099, kOk}, {2100, kErrInvalidArgument}}) {
        // The fields are year, month, weekday, day, hour, minute, second and milliseconds. The
        // weekday stays 0 for each year, and 2000 passes although its 1 January was a Saturday, so
        // the weekday is not compared with the date.
        SystemTime t{static_cast<uint16_t>(year), 1, 0, 1, 0, 0, 0, 0};
        EXPECT_EQ(CheckSetTime(&t), result) << year;
    }
    EXPECT_EQ(CheckSetTime(nullptr), kErrInvalidArgument);

    // The second argument picks the source: 0 takes the separate low and high words, 1 takes the
    // first argument widened to 64 bits. As a signed value 0xFFFFFFFE is -2, which is why its high
    // word is all ones.
    EXPECT_EQ(CardOfRecord(7, 0, 0x12345678, 0x9A).low, 0x12345678u);
    EXPECT_EQ(CardOfRecord(7, 0, 0x12345678, 0x9A).high, 0x9Au);
    EXPECT_EQ(CardOfRecord(7, 1, 0x12345678, 0x9A).low, 7u);
    EXPECT_EQ(CardOfRecord(7, 1, 0x12345678, 0x9A).high, 0u);
    EXPECT_EQ(CardOfRecord(0xFFFFFFFE, 1, 0, 0).high, 0xFFFFFFFFu) << "sign-extended";

    // A card's validity end: a two-digit year would turn any other into another date.
    struct Validity {
        const char* name;
        SystemTime end;
        uint32_t cardHigh;
        int result;
    };
    // The limits are whole years, from the first hour of 2000 to the last of 2099. An empty date
    // passes only with high word 0xFF, which together with the low word 0xFFFFFFFF marks a
    // removal.
    const Validity validities[] = {
        {"the first hour held", {2000, 1, 6, 1, 0, 0, 0, 0}, 0x12, kOk},
        {"the last hour held", {2099, 12, 4, 31, 23, 0, 0, 0}, 0x12, kOk},
        {"a year before", {1899, 12, 0, 31, 10, 0, 0, 0}, 0x12, kErrInvalidArgument},
        {"a year after", {2100, 1, 5, 1, 0, 0, 0, 0}, 0x12, kErrInvalidArgument},
        {"no date", {}, 0x12, kErrInvalidArgument},
        {"month 13", {2030, 13, 0, 1, 0, 0, 0, 0}, 0x12, kErrInvalidArgument},
        {"hour 24", {2030, 1, 0, 1, 24, 0, 0, 0}, 0x12, kErrInvalidArgument},
        {"a removal carries none", {}, 0xFF, kOk},
    };
    for (const Validity& v : validities) {
        CardParam card{};
        card.ValidDate = v.end;
        EXPECT_EQ(CheckCardValidity(card, 0xFFFFFFFF, v.cardHigh), v.result) << v.name;
    }

    const uint8_t fingerprint[PELLOGEN_FINGERPRINT_BYTES] = {};
    // The first argument is 1 for a deletion, which lifts the need for a template but not the
    // finger range of 0 to 2.
    EXPECT_EQ(CheckFingerprint(0, 2, fingerprint), kOk);
    EXPECT_EQ(CheckFingerprint(1, 0, nullptr), kOk) << "deleting needs no template";
    EXPECT_EQ(CheckFingerprint(0, 0, nullptr), kErrInvalidArgument);
    EXPECT_EQ(CheckFingerprint(1, 3, nullptr), kErrInvalidArgument);
    EXPECT_EQ(CheckFingerprint(1, -1, fingerprint), kErrInvalidArgument);
}

}  // namespace
}  // namespace pellogen::test
