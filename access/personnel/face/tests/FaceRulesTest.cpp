// The face sites' rules that need no widget: address and password texts, when Skip is offered,
// and the change mask a terminal save hands to the service.
#include "access/personnel/face/FaceRules.h"

#include <gtest/gtest.h>

using namespace face;

TEST(FaceRules, AddressTexts)
{
    struct Case {
        const char* text;
        bool address;
        bool mask;
    };
    const Case cases[] = {
        {"192.168.1.88", true, false},  {"255.255.255.0", true, true},  {"255.255.255.255", true, true},
        {"255.255.0.255", true, false}, {"0.0.0.0", true, false},       {"256.1.1.1", false, false},
        {"1.2.3", false, false},        {"1.2.3.4.5", false, false},    {"1.2.3.", false, false},
        {" 1.2.3.4", false, false},     {"1.2.3.+4", false, false},     {"a.b.c.d", false, false},
        {"", false, false},             {"128.0.0.0", true, true},      {"0255.1.1.1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDottedIPv4(QString::fromLatin1(c.text)), c.address) << c.text;
        EXPECT_EQ(IsContiguousMask(QString::fromLatin1(c.text)), c.mask) << c.text;
    }
    EXPECT_TRUE(IsValidNetworkSettings("10.0.0.5", "255.0.0.0", "10.0.0.1", "9.9.9.9"));
    EXPECT_FALSE(IsValidNetworkSettings("10.0.0.5", "255.0.255.0", "10.0.0.1", "9.9.9.9")) << "a broken mask";
    // An empty gateway is refused like a malformed one, so the gateway is not optional.
    EXPECT_FALSE(IsValidNetworkSettings("10.0.0.5", "255.0.0.0", "", "9.9.9.9")) << "no gateway";
}

TEST(FaceRules, PasswordsAreHexDigits)
{
    EXPECT_TRUE(IsHexText("09afAF"));
    // Empty text passes because it holds no wrong character; a caller that needs a password must
    // check for emptiness itself.
    EXPECT_TRUE(IsHexText(""));
    for (const char* text : {"12g4", "ab cd", "x", "-1"})
        EXPECT_FALSE(IsHexText(QString::fromLatin1(text))) << text;
}

TEST(FaceRules, SkipIsOfferedForAllButTheLastOfSeveral)
{
    struct Case {
        int count, position;
        bool offered;
    };
    // Positions count from 0, so the last of three is 2: position 1 still offers Skip, position 2
    // does not.
    for (const Case& c : {Case{1, 0, false}, Case{3, 0, true}, Case{3, 1, true}, Case{3, 2, false}, Case{2, 1, false}})
        EXPECT_EQ(SkipOffered(c.count, c.position), c.offered) << c.count << " " << c.position;
}

TEST(FaceRules, TheChangeMaskHoldsOnlyTheFieldsThatDiffer)
{
    CMirovDeviceData stored;
    stored.BioID = 4;
    stored.BioName = QStringLiteral("Lobby");
    CMirovDeviceData written = stored;
    EXPECT_EQ(TerminalChangeMask(stored, written, false), 0u);
    written.UseType = 1;
    written.IPAddress = QStringLiteral("10.0.0.9");
    written.DNS = QStringLiteral("1.1.1.1");
    // Each field's id is its bit number, so three changed fields give exactly three bits.
    EXPECT_EQ(TerminalChangeMask(stored, written, false), (1u << kUseType) | (1u << kAddress) | (1u << kDns));
    EXPECT_EQ(TerminalChangeMask(stored, written, true), ~0u) << "a new terminal writes everything";
    // Use types 0 and 1 share the enrolment picture; 2 gets the access one.
    EXPECT_EQ(TerminalImage(1), kEnrolmentImage);
    EXPECT_EQ(TerminalImage(0), kEnrolmentImage);
    EXPECT_EQ(TerminalImage(2), kAccessImage);
}
