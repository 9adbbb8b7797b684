// The ctrlsim command's script lines and steady rates.
#include "tools/ctrlsim/controller/SimScript.h"

#include <gtest/gtest.h>

namespace ctrlsim {
namespace {

TEST(SimScript, ReadsEachKindOfStepAndRefusesWhatItCannotFollow)
{
    std::vector<ScriptStep> steps;
    std::string error;
    // The comment line and the empty line give no step, and the comment behind the second card is
    // dropped, so four steps remain.
    ASSERT_TRUE(ParseScript("# a comment\n\n1.5 card 1 2 4711\n2 card 3 1 1099511627775 5  # largest card\n"
                            "3 alarm 1 4\n4.25 state 2 0102FF\n",
                            steps, error))
        << error;
    ASSERT_EQ(steps.size(), 4u);
    // The script counts in seconds and a step in milliseconds: 1.5 becomes 1500, and 4.25 further
    // down becomes 4250.
    EXPECT_EQ(steps[0].atMs, 1500);
    EXPECT_EQ(steps[0].kind, ScriptStep::Kind::Card);
    EXPECT_EQ(steps[0].reader, 2);
    EXPECT_EQ(steps[0].card, 4711u);
    EXPECT_EQ(steps[0].code, 2);
    EXPECT_EQ(steps[1].code, 5);
    EXPECT_TRUE(steps[0].decide) << "a card without a code is decided by the controller";
    EXPECT_FALSE(steps[1].decide);
    EXPECT_EQ(steps[1].address, 3);
    EXPECT_EQ(steps[2].kind, ScriptStep::Kind::Alarm);
    EXPECT_EQ(steps[2].reader, 4);
    EXPECT_EQ(steps[3].atMs, 4250);
    EXPECT_EQ(steps[3].state, (std::vector<uint8_t>{0x01, 0x02, 0xFF}));

    // 1099511627776 is 2^40, one more than the largest card accepted above; "012" has a hex digit
    // without a partner.
    for (const char* bad : {"card 1 1 5", "1 card", "1 card 1 1", "1 card 128 1 5", "1 card 1 1 1099511627776",
                            "-1 card 1 1 5", "1 card 1 1 5 2 extra", "1 door 1", "1 state 1 0G", "1 state 1 012",
                            "1 alarm 1 2 300", "nan card 1 1 5"}) {
        std::vector<ScriptStep> none;
        EXPECT_FALSE(ParseScript(bad, none, error)) << bad;
        EXPECT_EQ(error.rfind("line 1:", 0), 0u) << bad;
    }
}

TEST(SimScript, ASteadyRateSpacesTheCardsEvenly)
{
    // Four cards a second are 250 ms apart. Both addresses get a card at each instant, so steps 0
    // and 1 fall at 0 ms, steps 2 and 3 at 250 ms, and the sixth pair at 5 * 250 = 1250 ms.
    const auto steps = RateSteps(4, 1.5, {1, 2});
    ASSERT_EQ(steps.size(), 12u);   // 6 cards for each of the two addresses
    EXPECT_EQ(steps[2].atMs, 250);
    EXPECT_EQ(steps[2].card, 2u);
    EXPECT_EQ(steps[3].address, 2);
    EXPECT_EQ(steps.back().atMs, 1250);
    EXPECT_TRUE(RateSteps(0, 5, {1}).empty());
}

}  // namespace
}  // namespace ctrlsim
