/*
 * Turns the API's parameters into the text a terminal receives and its JSON replies into result
 * codes. Builders for the URL, the person, the configuration and the timestamp work on their
 * arguments alone and share no mutable state. The two JSON builders append members to one string
 * through AddMember, so keys and values get the same escaping. On the way back, Succeeded decides
 * whether a reply reports success, and FailureCode looks up the message of one that does not in a
 * fixed table.
 */
#include "TerminalRequests.h"

#include "Encoding.h"

#include <cstring>

namespace faxtrel {
namespace {

// One row of the lookup: path and message must both match before the code applies, since the same
// message can have a code on one path and none on another.
struct ListedMessage {
    const char* path;
    const char* message;
    int code;
};

// Listed for /setPassWord, /person/delete and /face/create; on other paths this text falls through
// to FAXTREL_ERR_TERMINAL.
constexpr const char* kBadParameters = "参数异常";
constexpr const char* kBusy = "设备正忙，请稍后再试";

// The terminal's own failure messages that have codes of their own.
const ListedMessage kListedMessages[] = {
    {"/setPassWord", kBadParameters, FAXTREL_ERR_PARAMETER},
    {"/setPassWord", "接口服务未设置密码，请先设置密码", FAXTREL_ERR_NO_PASSWORD},
    {"/person/create", "人员ID已存在，请调用删除或者更新接口", FAXTREL_ERR_PARAMETER},
    {"/person/create", kBusy, FAXTREL_ERR_BUSY},
    {"/person/update", kBusy, FAXTREL_ERR_BUSY},
    {"/person/delete", kBusy, FAXTREL_ERR_BUSY},
    {"/face/create", kBusy, FAXTREL_ERR_BUSY},
    {"/face/takeImg", kBusy, FAXTREL_ERR_BUSY},
    {"/face/find", kBusy, FAXTREL_ERR_BUSY},
    {"/face/featureReg", kBusy, FAXTREL_ERR_BUSY},
    {"/person/delete", kBadParameters, FAXTREL_ERR_PARAMETER},
    {"/face/create", kBadParameters, FAXTREL_ERR_PARAMETER},
    {"/face/create", "FaceException{expCode=-8006, expDesc='FaceSDK 照片中未检测到人脸', attachedInfo=EXP-FACE-3}",
     FAXTREL_ERR_PHOTO},
    {"/face/create", "FaceException{expCode=-8008, expDesc='FaceSDK 人脸框侧脸角度大于15度', attachedInfo=EXP-FACE-2}",
     FAXTREL_ERR_PHOTO},
    {"/face/takeImg", "该人照片数量超过3张，请先进行照片删除。", FAXTREL_ERR_PARAMETER},
    {"/face/find", "personId不存在", FAXTREL_ERR_NO_PERSON},
    {"/face/featureReg", "feature不合法", FAXTREL_ERR_PARAMETER},
    {"/face/featureReg", "featureKey不合法", FAXTREL_ERR_PARAMETER},
};

// Writes no comma or brace, so the caller separates the members. Numbers reach it already as text,
// which is why the terminal gets "7" in quotes and not a bare 7.
void AddMember(std::string& json, const char* key, const std::string& value)
{
    json += JsonString(key);
    json += ':';
    json += JsonString(value);
}

void AddConfigMember(std::string& json, const char* key, int32_t value)
{
    AddMember(json, key, std::to_string(value));
    json += ',';
}

void AddConfigMember(std::string& json, const char* key, const char16_t* value)
{
    // Leaves before the key is written, so a null text adds neither a member nor a comma. An empty
    // text still goes out as "".
    if (!value)
        return;
    AddMember(json, key, ToUtf8(value));
    json += ',';
}

bool IsLeapYear(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so that a leap day is the last day of its year: January and
    // February belong to the year before. For 2024-02-29, y becomes 2023, era 5, yoe 23, doy 365
    // and doe 8765, giving 5 * 146097 + 8765 - 719468 = 19782 days.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

} // namespace

std::optional<std::string> TerminalUrl(const std::string& address, uint32_t port, const char* path)
{
    if (address.empty())
        return std::nullopt;
    // Refuses characters that would end the host part or start user info, a path, a query or an
    // escape. The test for control characters comes first and also catches a zero byte, which
    // strchr would otherwise match as the end of its list.
    for (const unsigned char c : address)
        if (c <= ' ' || c == 0x7F || std::strchr("/?#@\\%", c))
            return std::nullopt;
    return "http://" + address + ":" + std::to_string(port & 0xFFFF) + path;
}

std::string PersonJson(const PersonParam& person)
{
    std::string json = "{";
    AddMember(json, "id", std::to_string(person.id));
    if (person.cardNumber != FAXTREL_NO_CARD) {
        json += ',';
        AddMember(json, "idcardNum", std::to_string(person.cardNumber));
    }
    json += ',';
    AddMember(json, "name", ToUtf8(person.name));
    json += '}';
    return json;
}

std::string ConfigJson(const DeviceConfigParam& c)
{
    std::string json = "{";
    AddConfigMember(json, "companyName", c.companyName);
    AddConfigMember(json, "identifyDistance", c.identifyDistance);
    AddConfigMember(json, "identifyScores", c.identifyScores);
    AddConfigMember(json, "saveIdentifyTime", c.saveIdentifyTime);
    AddConfigMember(json, "ttsModType", c.ttsModType);
    AddConfigMember(json, "ttsModContent", c.ttsModContent);
    AddConfigMember(json, "displayModType", c.displayModType);
    AddConfigMember(json, "displayModContent", c.displayModContent);
    AddConfigMember(json, "comModType", c.comModType);
    AddConfigMember(json, "comModContent", c.comModContent);
    AddConfigMember(json, "wg", c.wg);
    AddConfigMember(json, "slogan", c.slogan);
    AddConfigMember(json, "intro", c.intro);
    AddConfigMember(json, "recStrangerType", c.recStrangerType);
    AddConfigMember(json, "recStrangerTimesThreshold", c.recStrangerTimesThreshold);
    AddConfigMember(json, "ttsModStrangerType", c.ttsModStrangerType);
    AddConfigMember(json, "ttsModStrangerContent", c.ttsModStrangerContent);
    AddConfigMember(json, "multiplayerDetection", c.multiplayerDetection);
    AddConfigMember(json, "recRank", c.recRank);
    json += '}';
    return json;
}

std::optional<int64_t> TimestampMs(const BioSystemTime& t, long utcOffsetSeconds)
{
    static constexpr unsigned kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDaysInMonth below. The upper limit of the day
    // waits until the length of the month is known.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.milliseconds > 999)
        return std::nullopt;
    const unsigned monthDays = kDaysInMonth[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    if (t.day > monthDays)
        return std::nullopt;
    // The offset is subtracted because local time east of UTC is ahead: 12:34:56 at 28800 seconds
    // east is 04:34:56 UTC.
    const int64_t seconds = DaysFromCivil(t.year, t.month, t.day) * 86400 + int64_t(t.hour) * 3600 +
                            int64_t(t.minute) * 60 + t.second - utcOffsetSeconds;
    return seconds * 1000 + t.milliseconds;
}

bool Succeeded(const Json::Value& reply)
{
    if (!reply.isObject())
        return false;
    // A missing member reads as null here, so it fails the isBool test. The text "true" or the
    // number 1 does not count as success either.
    const Json::Value& success = reply["success"];
    return success.isBool() && success.asBool();
}

int FailureCode(const char* path, const Json::Value& reply)
{
    // The object test must come first, as jsoncpp does not allow a lookup by name on an array or a
    // plain value.
    if (!reply.isObject() || !reply["msg"].isString())
        return FAXTREL_ERR_TERMINAL;
    const std::string message = reply["msg"].asString();
    // The comparison is exact: one trailing space in the message is enough to end at the general
    // code.
    for (const ListedMessage& listed : kListedMessages)
        if (std::strcmp(listed.path, path) == 0 && message == listed.message)
            return listed.code;
    return FAXTREL_ERR_TERMINAL;
}

} // namespace faxtrel
