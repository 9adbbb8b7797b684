/*
 * Checks the text conversions and the request builders without a terminal or a network. Most tests
 * walk a table of inputs and exact expected outputs, so a change in escaping, member order or a
 * result code shows up as a difference in text or number. The later tests build on the earlier
 * ones, since the JSON builders pass their texts through ToUtf8 and JsonString.
 */
#include "Encoding.h"
#include "TerminalRequests.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <sstream>

namespace faxtrel {
namespace {

TEST(UrlEncode, KeepsUnreservedBytesAndEscapesTheRest)
{
    // A space becomes "+", so a real plus has to become %2B to stay distinct. The row with a
    // leading zero byte passes its length, because a plain literal would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"a b+c/=", "a+b%2Bc%2F%3D"},
        {"\xE4\xBA\xBA", "%E4%BA%BA"},
        {"AZaz09-._~", "AZaz09-._~"},
        {std::string("\x00\xFF&%", 4), "%00%FF%26%25"},
        {"", ""},
    };
    for (const auto& [bytes, encoded] : cases)
        EXPECT_EQ(UrlEncode(bytes), encoded) << bytes;
}

TEST(Base64, StandardAlphabetWithPadding)
{
    // The rows cover the three remainders of a length divided by 3: none, one byte with "==" and
    // two bytes with "=". FB FF splits into 62, 63 and 60, which reaches the "+" and "/" of the
    // alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},   {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [bytes, encoded] : cases)
        EXPECT_EQ(Base64(bytes.data(), bytes.size()), encoded) << bytes;
    // 100 bytes give 34 groups, or 136 characters, which is longer than the lines of encoders that
    // wrap at 64 or 76.
    EXPECT_EQ(Base64(std::string(100, 'x').data(), 100).find('\n'), std::string::npos);
}

TEST(Utf8, ConvertsBothWaysAndReplacesBrokenText)
{
    // The four characters take one, two, three and four bytes in UTF-8; the last one is a
    // surrogate pair in UTF-16.
    const std::u16string text = u"A\u00E9\u4EBA\U0001F600";
    const std::string bytes = "A\xC3\xA9\xE4\xBA\xBA\xF0\x9F\x98\x80";
    EXPECT_EQ(ToUtf8(text), bytes);
    EXPECT_EQ(FromUtf8(bytes), text);
    EXPECT_EQ(ToUtf8(nullptr), "");
    // A surrogate without its partner becomes U+FFFD. The expected literal is split because
    // "\xBDb" would be read as one longer hex escape.
    EXPECT_EQ(ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    // Each byte of the cut-off sequence gives a replacement of its own, so two bytes yield two
    // U+FFFD.
    EXPECT_EQ(FromUtf8("a\xE4\xBA"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong forms are refused";
}

TEST(JsonString, EscapesWhatJsonRequires)
{
    // The slash and the UTF-8 bytes pass unchanged; the quote, the backslash and the control
    // characters are escaped.
    EXPECT_EQ(JsonString("a\"b\\c/\n\t\x01\xE4\xBA\xBA"), "\"a\\\"b\\\\c/\\n\\t\\u0001\xE4\xBA\xBA\"");
}

TEST(TerminalUrl, LowSixteenBitsOfThePortAndNoUrlTricks)
{
    // 0x10050 is 65616, and its low 16 bits are 0x50, port 80.
    EXPECT_EQ(TerminalUrl("192.168.1.9", 0x10050, "/setTime"), "http://192.168.1.9:80/setTime");
    EXPECT_EQ(TerminalUrl("terminal.local", 8090, "/face/find"), "http://terminal.local:8090/face/find");
    for (const char* address : {"", "a/b", "a?b", "a#b", "user@host", "a b"})
        EXPECT_EQ(TerminalUrl(address, 80, "/x"), std::nullopt) << address;
}

TEST(PersonJson, MembersInOrderAndCardOnlyWhenPresent)
{
    struct Case {
        PersonParam person;
        const char* json;
    };
    // 4294967296 is 2^32, so the card number must not pass through 32 bits. Card 0 is written like
    // any other number, and a null name becomes an empty text, not a missing member.
    const Case cases[] = {
        {{12, 1234567, u"Tom"}, R"({"id":"12","idcardNum":"1234567","name":"Tom"})"},
        {{12, FAXTREL_NO_CARD, u"Tom"}, R"({"id":"12","name":"Tom"})"},
        {{0, 4294967296ull, u"\u674E \"Q\""}, "{\"id\":\"0\",\"idcardNum\":\"4294967296\",\"name\":\"\xE6\x9D\x8E \\\"Q\\\"\"}"},
        {{1, 0, nullptr}, R"({"id":"1","idcardNum":"0","name":""})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PersonJson(c.person), c.json);
}

TEST(ConfigJson, EveryMemberFollowedByACommaAndNullTextsLeftOut)
{
    // Value initialisation leaves the texts null, so only the numbers appear. Each number is
    // different, which makes two swapped members visible.
    DeviceConfigParam config{};
    config.identifyDistance = 1;
    config.identifyScores = 2;
    config.saveIdentifyTime = 3;
    config.ttsModType = 4;
    config.displayModType = 5;
    config.comModType = 6;
    config.recStrangerType = 7;
    config.ttsModStrangerType = 8;
    config.multiplayerDetection = 9;
    config.recRank = -10;
    EXPECT_EQ(ConfigJson(config),
              R"({"identifyDistance":"1","identifyScores":"2","saveIdentifyTime":"3","ttsModType":"4",)"
              R"("displayModType":"5","comModType":"6","recStrangerType":"7","ttsModStrangerType":"8",)"
              R"("multiplayerDetection":"9","recRank":"-10",})");

    config.companyName = u"A&B";
    config.ttsModContent = u"tts";
    config.displayModContent = u"disp";
    config.comModContent = u"com";
    config.wg = u"26";
    config.slogan = u"hi";
    // Empty but not null, so "intro" is expected in the output.
    config.intro = u"";
    config.recStrangerTimesThreshold = u"3";
    config.ttsModStrangerContent = u"who";
    EXPECT_EQ(ConfigJson(config),
              R"({"companyName":"A&B","identifyDistance":"1","identifyScores":"2","saveIdentifyTime":"3",)"
              R"("ttsModType":"4","ttsModContent":"tts","displayModType":"5","displayModContent":"disp",)"
              R"("comModType":"6","comModContent":"com","wg":"26","slogan":"hi","intro":"","recStrangerType":"7",)"
              R"("recStrangerTimesThreshold":"3","ttsModStrangerType":"8","ttsModStrangerContent":"who",)"
              R"("multiplayerDetection":"9","recRank":"-10",})");
}

TEST(TimestampMs, LocalStandardTimeToUtcMilliseconds)
{
    struct Case {
        BioSystemTime time;
        long offset;
        std::optional<int64_t> ms;
    };
    // The third number of a time is a field TimestampMs does not read; the day is the fourth. The
    // refused rows each break one limit: 29 February outside a leap year, month 13, hour 24 and
    // millisecond 1000. The two accepted rows of 2024 differ by 8 * 3600 * 1000 = 28800000 ms.
    const Case cases[] = {
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 0, 0},
        {{2024, 2, 4, 29, 12, 34, 56, 789}, 0, 1709210096789},
        {{2024, 2, 4, 29, 12, 34, 56, 789}, 8 * 3600, 1709181296789},
        {{2023, 2, 0, 29, 0, 0, 0, 0}, 0, std::nullopt},
        {{2024, 13, 0, 1, 0, 0, 0, 0}, 0, std::nullopt},
        {{2024, 1, 0, 1, 24, 0, 0, 0}, 0, std::nullopt},
        {{2024, 1, 0, 1, 0, 0, 0, 1000}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimestampMs(c.time, c.offset), c.ms) << c.time.year << "-" << c.time.month << "-" << c.time.day;
}

TEST(FailureCode, ListedMessagesPerPath)
{
    struct Case {
        const char* path;
        const char* reply;
        int code;
    };
    // The same message gives -5002 on a path that lists it and -5001 on one that does not. The
    // other rows have no message, a number as message, and an array in place of an object.
    const Case cases[] = {
        {"/person/delete", R"({"success":false,"msg":"参数异常"})", -5002},
        {"/face/featureReg", R"({"success":false,"msg":"参数异常"})", -5001},
        {"/setPassWord", R"({"success":false})", -5001},
        {"/face/find", R"({"success":false,"msg":7})", -5001},
        {"/face/find", R"(["personId不存在"])", -5001},
    };
    for (const Case& c : cases) {
        Json::Value reply;
        std::istringstream in(c.reply);
        // A reply that did not parse would also give -5001, so parsing is asserted first to keep a
        // typing error in a row from passing unnoticed.
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &reply, nullptr));
        EXPECT_FALSE(Succeeded(reply));
        EXPECT_EQ(FailureCode(c.path, reply), c.code) << c.path << " " << c.reply;
    }
}

} // namespace
} // namespace faxtrel
