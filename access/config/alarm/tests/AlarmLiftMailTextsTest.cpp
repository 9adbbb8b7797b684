// The texts the alarm, lift and e-mail sites look up with computed ids are in the English file.
#include "tests/support/WidgetTestSupport.h"

#include "core/Language.h"

#include <gtest/gtest.h>

namespace {

// A block of ids that share the first two arguments of LangText, so one row of the table stands
// for as many lookups as it has ids.
struct Section {
    int type;
    unsigned mainId;
    std::vector<unsigned> ids;
};

TEST(AlarmLiftMailTexts, EveryTextLookedUpIsInTheEnglishFile)
{
    // The texts have to be loaded before the first lookup below, because the loop reads them
    // through LangText.
    LoadEnglishTexts();
    const Section sections[] = {
        {1, 0xD0000009, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}},
        {1, 0xD000000A, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {2, 0xD0001775, {32785, 32786, 32790, 32799, 32841, 32842}},
        {1, 0xD000002B, {5, 6, 8, 10, 11, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 32, 33, 34, 60, 61}},
        {2, 0xD0001782, {32785, 32786, 32787, 32788, 32790}},
        {2, 0xD0001783, {32796, 32797, 32798, 32831, 32876}},
        {1, 0xD0000014, {1, 7, 8, 9}},
        {1, 0xD0000002, {1, 7, 8, 9}},
        {1, 0xD0000038, {10, 11, 12, 51, 52, 53, 54, 55, 56, 57, 58, 59}},
        {1, 0xD0010018, {13, 14, 15, 16, 17, 20, 21, 22, 23}},
        {1, 0xD0010001, {110}},
        {2, 0xD0011780, {32892}},
        {0, 3, {25, 26, 27, 29, 138}},
        {0, 0, {4, 5, 7, 12, 13}},
        {1, 2, {20, 21, 50}},
    };
    // An empty text counts as missing. EXPECT lets the loop go on, so one run names every missing
    // id, and the message prints mainId in hex and id in decimal, as the table writes them.
    for (const Section& s : sections)
        for (unsigned id : s.ids)
            EXPECT_FALSE(LangText(s.type, s.mainId, id).isEmpty())
                << "(" << s.type << ", 0x" << std::hex << s.mainId << std::dec << ", " << id << ")";
}

} // namespace
