/*
 * Checks the way from an error code to the message shown for it. ErrorStringId turns a negative
 * code into a text id, which is then looked up in the loaded language or, in the fallback test, in
 * a small in-memory table. Main id 1 holds the messages and main id 2 the field names that a mask
 * adds to code -3502. The fixture loads the English texts into g_language from the test program
 * folder, and it clears the latest database fault because some messages carry it.
 */
#include "tests/support/ScopedLanguage.h"
#include "tests/support/TestPaths.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/db/DbFault.h"

#include <QMap>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every code that some library of the system returns.
std::vector<int> AllErrorCodes()
{
    std::vector<int> codes;
    // Counts downwards with both ends included: range(-51, -54) adds -51, -52, -53 and -54. A
    // first value below the last one would add nothing.
    auto range = [&](int from, int to) {
        for (int c = from; c >= to; --c)
            codes.push_back(c);
    };
    range(-1, -11);                        // protocol library, fingerprint driver, face client (-2)
    range(-51, -54);                       // shared
    range(-101, -118);                     // protocol library (-109 included)
    range(-301, -303);
    range(-601, -855);                     // controller refusals, status 1..255
    for (int c : {-2001, -2003, -2004, -2005, -2006, -2010, -2011, -2020, -2021, -2030, -2031})
        codes.push_back(c);                // communication setup
    for (int c : {-3001, -3002, -3004, -3005, -3006, -3501, -3502})
        codes.push_back(c);                // framework, id allocators, data services
    range(-3508, -3513);
    range(-3515, -3517);
    range(-5000, -5006);                   // face terminals
    return codes;
}

using Table = QMap<QPair<uint32_t, uint32_t>, QString>;

ErrorTextLookup LookupIn(const Table& table)
{
    // The table is held by reference. It has to outlive the lookup, and texts inserted later are
    // found without making a new one.
    return [&table](uint32_t mainId, uint32_t stringId, QString& text) {
        const auto it = table.find({mainId, stringId});
        if (it == table.end())
            return false;
        text = *it;
        return true;
    };
}

TEST(ErrorMessage, CodesMapToTheirTextIds)
{
    // Many ids are the code without its sign, such as -603 to 603. Others are moved: -604 gives
    // 2524 and -621 gives 2541, both 1920 higher, while -53 shares id 3 with -1.
    struct Case { int code; uint32_t id; };
    const Case cases[] = {
        {-1, 3},     {-53, 3},     {-3, 1},      {-51, 1},     {-2, 2518},   {-4, 2519},  {-54, 4},
        {-5, 5},     {-11, 11},    {-101, 2032}, {-108, 2036}, {-109, 109},  {-110, 2003}, {-116, 2038}, {-117, 117}, {-118, 118},
        {-301, 2503}, {-303, 2510}, {-601, 2521}, {-603, 603},  {-604, 2524}, {-621, 2541}, {-622, 622},
        {-625, 2545}, {-626, 626},  {-855, 855},  {-2001, 2001}, {-3006, 3006}, {-3502, 3502}, {-5006, 5006},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorStringId(c.code), c.id) << c.code;
}

// The English texts that the build writes into the program folder. Any failing database call
// leaves its cause behind as the latest fault, which the texts of the database codes carry; these
// tests start where no fault is known.
class EnglishErrorTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = ProgramFolder();
        // Has to come before Initialize, which looks for the Languages folder inside the program
        // folder.
        SetProgramFolder(TestProgramDir());
        ASSERT_EQ(g_language.Initialize(), 1);
        RecordDbFault(DbFault{});
    }
    void TearDown() override { SetProgramFolder(m_folder); }

private:
    KeepLanguage m_language;
    QString m_folder;
};

TEST_F(EnglishErrorTexts, EveryCodeOfEveryLibraryHasItsOwnText)
{
    for (int code : AllErrorCodes()) {
        QString text;
        EXPECT_EQ(g_language.GetString(0, kErrorTextMainId, ErrorStringId(code), text), 1) << code;
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_EQ(HarbixGetErrorMessage(code), text) << code;
    }
    EXPECT_EQ(HarbixGetErrorMessage(-53), HarbixGetErrorMessage(-1));
    EXPECT_EQ(HarbixGetErrorMessage(-7777), "Unknown error (7777).");
    // The mask 5 has bits 0 and 2 set, and each set bit adds the line of its field.
    EXPECT_EQ(HarbixGetErrorMessage(-3502, 5), "Some fields are not valid:\nThe name is empty.\nThe address is already used.\n");
    // Bit 30 has no text of its own, so its number stands in.
    EXPECT_EQ(HarbixGetErrorMessage(-3502, 1u << 30), "Some fields are not valid:\n30\n");
}

TEST(ErrorMessage, FallbacksAndFieldDetails)
{
    Table table;
    const auto lookup = LookupIn(table);
    EXPECT_EQ(ErrorMessageFrom(lookup, -3001, 0), "No Description Error:3001\n");
    EXPECT_EQ(ErrorMessageFrom(lookup, -3502, 5), "No Description Error:3502\n0\n2\n");

    // Text 0 of main id 1 is the template for codes without a text. It receives the text id, here
    // 2524 and not 604, and "%%" comes out as one percent sign.
    table.insert({1, 0}, "Code %d has no text (100%%)");
    EXPECT_EQ(ErrorMessageFrom(lookup, -604, 0), "Code 2524 has no text (100%)");

    table.insert({1, 3502}, "Invalid:\n");
    table.insert({2, 0}, "name\n");
    table.insert({2, 31}, "last\n");
    // 0x80000005 sets bits 0, 2 and 31, listed from the lowest up. Bits 0 and 31 have names in the
    // table; bit 2 has none and prints as "2".
    EXPECT_EQ(ErrorMessageFrom(lookup, -3502, 0x80000005u), "Invalid:\nname\n2\nlast\n");
    EXPECT_EQ(ErrorMessageFrom(lookup, -3501, 0xFFFFFFFFu), "Code 3501 has no text (100%)") << "mask only for -3502";
}

} // namespace
