/*
 * Runs the public QV_BIO functions against a simulated terminal on the loopback address and
 * compares both sides: the code the caller gets and the request the terminal received. The fixture
 * starts the simulator, opens a handle on it and makes a temporary folder for photos, so one
 * /setPassWord request is already recorded when a test body begins. Tests then change the
 * simulator's behaviour, the environment or the time-outs. The time-outs are process-wide, so they
 * are set before the first request and put back at the end.
 */
#include "tests/support/ScopedEnv.h"
#include "Encoding.h"
#include "FaceTerminalSim.h"
#include "Faxtrel.h"
#include "HttpClient.h"
#include "LoopbackProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <stdlib.h>

namespace {

using facesim::Behaviour;
using facesim::FaceTerminalSim;

// Contains "&", which would split the form field if it went out unescaped; the bodies below
// therefore expect pw%261.
constexpr const char16_t* kPassword = u"pw&1";
const std::string kPass = "pass=pw%261";
// Quick enough for a test, far above what a loopback answer needs.
constexpr faxtrel::HttpTimeouts kTestTimeouts{2000, 5000};
// The total limit is what ends an exchange with a silent terminal. TransportFailures waits it out
// twice, once for the restart and once for the open, so 700 ms costs about 1.4 seconds.
constexpr faxtrel::HttpTimeouts kSilentTerminalTimeouts{2000, 700};

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Gives each test its own simulator, open handle and folder, so persons, passwords and recorded
// requests do not carry over from one test to the next.
class FaceTerminal : public ::testing::Test {
public:
    void SetUp() override
    {
        faxtrel::SetHttpTimeouts(kTestTimeouts);
        ASSERT_TRUE(sim.Start());
        // The port is known only once the simulator has started, so it is filled in between Start
        // and QV_BIO_Open.
        open.port = sim.Port();
        ASSERT_EQ(QV_BIO_Open(&open, &device), FAXTREL_OK);
        ASSERT_NE(device, nullptr);
        // mkdtemp writes the final name over the X's, so the pattern must be a writable array and
        // not a literal.
        char pattern[] = "/tmp/faxtrel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // googletest also runs TearDown after a fatal failure in SetUp, when device may still be
        // null; QV_BIO_Close takes null.
        QV_BIO_Close(device);
        std::filesystem::remove_all(folder);
        faxtrel::SetHttpTimeouts(faxtrel::kDefaultHttpTimeouts);
    }

    // A photo of size bytes repeating FB FF BF, whose Base64 text is "+/+/" repeated.
    std::u16string Photo(size_t size)
    {
        // The size in the name keeps photos of different sizes in one test from overwriting each
        // other.
        const std::string path = folder + "/photo-" + std::to_string(size) + ".jpg";
        std::ofstream out(path, std::ios::binary);
        // FB FF BF is 111110 111111 111110 111111 in groups of six bits, that is 62, 63, 62, 63,
        // or "+/+/". Each of these characters grows to three bytes when escaped, the worst case
        // for the request size.
        for (size_t i = 0; i < size; ++i)
            out.put(char("\xFB\xFF\xBF"[i % 3]));
        return faxtrel::FromUtf8(path);
    }

    // Returns the code instead of asserting it, so a test can also use it to provoke the refusal
    // of a second person with the same id.
    int AddPerson(int32_t id)
    {
        const PersonParam person{id, FAXTREL_NO_CARD, u"P"};
        return QV_BIO_AddEmployee(device, &person);
    }

    // Tests take this before and after a call to prove that a request did or did not go out, which
    // the result code alone cannot show.
    size_t RequestCount() const { return sim.Requests().size(); }

    // Starts with the same password that open sends as old and new, so opening the handle succeeds
    // and leaves the password as it is.
    FaceTerminalSim sim{"pw&1"};
    // Must stay above open, which keeps a pointer into this string; members are initialised in the
    // order of their declaration.
    std::u16string address = u"127.0.0.1";
    BioOpenParam open{address.c_str(), 0, kPassword, kPassword};
    CBioDevice* device = nullptr;
    std::string folder;
};

TEST_F(FaceTerminal, OpenSetsThePasswordAndKeepsAHandle)
{
    // This is the request QV_BIO_Open sent from SetUp.
    const facesim::HttpRequest request = sim.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/setPassWord");
    EXPECT_EQ(request.body, "oldPass=pw%261&newPass=pw%261");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers.at("accept"), "*/*");
    EXPECT_EQ(request.headers.at("cache-control"), "no-cache");

    // A new password: the handle then sends the new one.
    const BioOpenParam change{address.c_str(), sim.Port(), kPassword, u"n\u00E9w"};
    // After this change the fixture's own handle still holds the old password; the rest of the
    // test only closes it.
    CBioDevice* changed = nullptr;
    ASSERT_EQ(QV_BIO_Open(&change, &changed), FAXTREL_OK);
    EXPECT_EQ(sim.LastRequest().body, "oldPass=pw%261&newPass=n%C3%A9w");
    EXPECT_EQ(sim.Password(), "n\xC3\xA9w");
    // The restart shows which password the handle kept: its body must carry the new one, in UTF-8
    // and escaped.
    EXPECT_EQ(QV_BIO_RestartDevice(changed), FAXTREL_OK);
    EXPECT_EQ(sim.LastRequest().body, "pass=n%C3%A9w");
    QV_BIO_Close(changed);
    QV_BIO_Close(nullptr);

    const BioOpenParam wrong{address.c_str(), sim.Port(), u"guess", u"guess"};
    // Starts as a non-null value that is no handle, so the check for null below proves that a
    // failed open clears the caller's pointer.
    CBioDevice* none = reinterpret_cast<CBioDevice*>(&changed);
    EXPECT_EQ(QV_BIO_Open(&wrong, &none), FAXTREL_ERR_TERMINAL);
    EXPECT_EQ(none, nullptr);
    const BioOpenParam detect{address.c_str(), sim.Port(), u"n\u00E9w", u"n\u00E9w"};
    EXPECT_EQ(QV_BIO_Detect(&detect), FAXTREL_OK);
    EXPECT_EQ(QV_BIO_Detect(nullptr), FAXTREL_ERR_ARGUMENT);

    FaceTerminalSim fresh; // no password set yet
    ASSERT_TRUE(fresh.Start());
    // Old and new differ, and a terminal without a password answers such a change with the message
    // behind FAXTREL_ERR_NO_PASSWORD.
    const BioOpenParam first{address.c_str(), fresh.Port(), u"old", u"new"};
    EXPECT_EQ(QV_BIO_Detect(&first), FAXTREL_ERR_NO_PASSWORD);
}

// A terminal without a password answers each try to set one up as the terminal does.
TEST(FaceTerminalSetUp, ATerminalWithoutAPasswordTakesTheFirstOneGivenAsOldAndNew)
{
    // This test has no fixture, so it sets the process-wide time-outs itself and restores them at
    // the end.
    faxtrel::SetHttpTimeouts(kTestTimeouts);
    struct Case {
        const char16_t* oldPass;
        const char16_t* newPass;
        int result;
        std::string passwordAfter;
    };
    const Case cases[] = {
        {u"", u"", FAXTREL_ERR_PARAMETER, ""},        // nothing to set: an empty password
        {u"", u"c0ffee", FAXTREL_ERR_NO_PASSWORD, ""}, // a change from a password it never had
        {u"old", u"new", FAXTREL_ERR_NO_PASSWORD, ""},
        {u"c0ffee", u"c0ffee", FAXTREL_OK, "c0ffee"},  // its first password
    };
    const std::u16string address = u"127.0.0.1";
    // Each row needs a terminal of its own, because the row that succeeds leaves a password behind
    // that would alter the answer to another.
    for (const Case& c : cases) {
        FaceTerminalSim fresh;
        ASSERT_TRUE(fresh.Start());
        const BioOpenParam open{address.c_str(), fresh.Port(), c.oldPass, c.newPass};
        EXPECT_EQ(QV_BIO_Detect(&open), c.result) << faxtrel::ToUtf8(c.newPass);
        EXPECT_EQ(fresh.Password(), c.passwordAfter) << faxtrel::ToUtf8(c.newPass);
    }
    faxtrel::SetHttpTimeouts(faxtrel::kDefaultHttpTimeouts);
}

TEST_F(FaceTerminal, EveryOperationSendsItsBodyByteForByte)
{
    // The smallest size accepted. It is also a multiple of 3, so the Base64 text has no padding
    // and is exactly 30720 / 3 = 10240 times "+/+/".
    const std::u16string photo = Photo(30720);
    char16_t feature[64] = {};
    char16_t featureKey[64] = {};
    // 99 is a marker: the search fills the two texts and their sizes, and the check at the end
    // shows that it leaves the face id alone.
    FaceFeatureParam found{99, feature, 64, featureKey, 64};
    // The feature is already URL-escaped, as a search returns it, and must go out unchanged;
    // escaping it again would turn %2B into %252B. The casts are needed because the structure has
    // writable pointers, which the search uses for its output.
    const FaceFeatureParam stored{3, const_cast<char16_t*>(u"AQID%2B%2F%3D%3D7"), 0, const_cast<char16_t*>(u"key+7"), 0};
    DeviceConfigParam config{};
    config.companyName = u"A&B";
    config.recRank = 2;
    const NetInfoParam net{1, u"192.168.1.20", u"192.168.1.1", u"255.255.255.0", u"8.8.8.8"};
    const PersonParam added{7, 4294967296ull, u"Li Lei"};
    const PersonParam updated{7, FAXTREL_NO_CARD, u"\u674E"};
    const BioSystemTime time{2024, 2, 4, 29, 12, 34, 56, 789};
    // POSIX zone texts count west as positive, so -8 means east. The variable stays set until the
    // end of the test, and the set-time row depends on it: 1709210096789 less 28800000 is
    // 1709181296789.
    const ScopedEnv zone("TZ", "CST-8"); // standard time 8 hours east of UTC

    // The call is stored and not made here, so the requests go out one by one in the loop, where
    // each can be compared.
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* path;
        std::string body;
    };
    // The order matters: person 7 has to exist before the search, which fails for an unknown
    // person, and the deletions come last. Deleting id -1 and clearing all send the same body. The
    // config row keeps the comma before the closing brace, %2C%7D, as ConfigJson writes it.
    const Case cases[] = {
        {"add", [&] { return QV_BIO_AddEmployee(device, &added); }, "/person/create",
         kPass + "&person=%7B%22id%22%3A%227%22%2C%22idcardNum%22%3A%224294967296%22%2C%22name%22%3A%22Li+Lei%22%7D"},
        {"update", [&] { return QV_BIO_UpdateEmployee(device, &updated); }, "/person/update",
         kPass + "&person=%7B%22id%22%3A%227%22%2C%22name%22%3A%22%E6%9D%8E%22%7D"},
        {"face", [&] { return QV_BIO_FaceCreate(device, 7, 2, photo.c_str()); }, "/face/create",
         kPass + "&personId=7&faceId=2&imgBase64=" + Repeat("%2B%2F%2B%2F", 30720 / 3)},
        {"take image", [&] { return QV_BIO_TakeImage(device, 7); }, "/face/takeImg", kPass + "&personId=7"},
        {"find", [&] { return QV_BIO_FindFace(device, 7, &found); }, "/face/find", kPass + "&personId=7"},
        {"feature", [&] { return QV_BIO_FaceFeatureReg(device, 7, &stored); }, "/face/featureReg",
         kPass + "&personId=7&faceId=3&feature=AQID%2B%2F%3D%3D7&featureKey=key+7"},
        {"config", [&] { return QV_BIO_WigendOut(device, &config); }, "/setConfig",
         kPass + "&config=%7B%22companyName%22%3A%22A%26B%22%2C%22identifyDistance%22%3A%220%22%2C"
                 "%22identifyScores%22%3A%220%22%2C%22saveIdentifyTime%22%3A%220%22%2C%22ttsModType%22%3A%220%22%2C"
                 "%22displayModType%22%3A%220%22%2C%22comModType%22%3A%220%22%2C%22recStrangerType%22%3A%220%22%2C"
                 "%22ttsModStrangerType%22%3A%220%22%2C%22multiplayerDetection%22%3A%220%22%2C"
                 "%22recRank%22%3A%222%22%2C%7D"},
        {"restart", [&] { return QV_BIO_RestartDevice(device); }, "/restartDevice", kPass},
        {"screen", [&] { return QV_BIO_SetScreenOrt(device, 1); }, "/setScreenOrt", kPass + "&orientation=1"},
        {"network", [&] { return QV_BIO_SetNetInfo(device, &net); }, "/setNetInfo",
         kPass + "&isDHCPMod=1&ip=192.168.1.20&gateway=192.168.1.1&subnetMask=255.255.255.0&DNS=8.8.8.8"},
        {"time", [&] { return QV_BIO_SetTime(device, &time); }, "/setTime", kPass + "&timestamp=1709181296789"},
        {"delete one", [&] { return QV_BIO_DelEmployee(device, 7); }, "/person/delete", kPass + "&id=7"},
        {"delete all", [&] { return QV_BIO_DelEmployee(device, -1); }, "/person/delete", kPass + "&id=-1"},
        {"clear all", [&] { return QV_BIO_ClearAll(device); }, "/person/delete", kPass + "&id=-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), FAXTREL_OK) << c.name;
        // Has to be read before the next row runs, as that row's request takes its place.
        const facesim::HttpRequest request = sim.LastRequest();
        EXPECT_EQ(request.path, c.path) << c.name;
        EXPECT_EQ(request.body, c.body) << c.name;
    }
    // Filled by the "find" row above; the text arrives still escaped, ready to be passed back to
    // QV_BIO_FaceFeatureReg.
    EXPECT_EQ(std::u16string(feature), u"AQID%2B%2F%3D%3D7");
    EXPECT_EQ(std::u16string(featureKey), u"key+7");
    EXPECT_EQ(found.faceId, 99) << "the face id is the caller's";
    EXPECT_EQ(sim.LastTimestamp(), 1709181296789);
}

TEST_F(FaceTerminal, SetTimeIgnoresDaylightSaving)
{
    {
        // Central European rules: one hour east of UTC, with summer time from the last Sunday of
        // March to the last Sunday of October. 1 July therefore lies in summer time, where the
        // full offset would be two hours and give 07:00 UTC.
        const ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        const BioSystemTime summer{2023, 7, 6, 1, 9, 0, 0, 0};
        EXPECT_EQ(QV_BIO_SetTime(device, &summer), FAXTREL_OK);
    }
    EXPECT_EQ(sim.LastTimestamp(), 1688198400000); // 08:00 UTC: one hour, not two
}

TEST_F(FaceTerminal, FindFaceReportsTheRoomItNeeds)
{
    ASSERT_EQ(AddPerson(4), FAXTREL_OK);
    // Too small for the feature, while the key buffer below is large enough; the call has to fail
    // because of one of them and still report both sizes.
    char16_t small[4] = {};
    char16_t key[64] = {};
    FaceFeatureParam found{0, small, 4, key, 64};
    EXPECT_EQ(QV_BIO_FindFace(device, 4, &found), FAXTREL_ERR_ARGUMENT);
    // The size counts char16_t units with the terminator: 17 characters and one zero make 18. The
    // key needs 5 + 1 = 6.
    EXPECT_EQ(found.featureSize, sizeof("AQID%2B%2F%3D%3D4"));
    EXPECT_EQ(found.featureKeySize, sizeof("key+4"));
}

// The largest photo a terminal takes, of the bytes whose Base64 text is all escaped: the request
// that reaches the terminal goes through the slow link within the total time-out.
TEST_F(FaceTerminal, TheLargestPhotoFitsTheTotalTimeOutOverASlowLink)
{
    ASSERT_EQ(AddPerson(2), FAXTREL_OK);
    // 524288 bytes make 174763 Base64 groups, or 699052 characters, and at most 2097156 bytes once
    // escaped. That leaves 1024 bytes of kLargestRequestBytes for the other fields.
    const std::u16string largest = Photo(size_t(faxtrel::kMaxPhotoBytes));
    ASSERT_EQ(QV_BIO_FaceCreate(device, 2, 0, largest.c_str()), FAXTREL_OK);
    // Measures the body that really arrived. The loopback link is fast, so the slow link is
    // checked by calculation: the limit of 2098180 bytes takes 32784 ms at 64000 bytes a second,
    // and 10000 ms for the answer bring it to 42784, under the total of 43000.
    const size_t sent = sim.LastRequest().body.size();
    EXPECT_LE(sent, size_t(faxtrel::kLargestRequestBytes));
    EXPECT_LE(long(sent) * 1000 / faxtrel::kSlowLinkBytesPerSecond + faxtrel::kTerminalAnswerMs,
              faxtrel::kDefaultHttpTimeouts.totalMs)
        << sent << " bytes";
}

// The platform's proxy settings: http_proxy carries the request, no_proxy names the hosts reached
// directly.
TEST_F(FaceTerminal, RequestsTakeThePlatformsProxyUnlessTheTerminalIsExcluded)
{
    const LoopbackProxy proxy;
    ASSERT_FALSE(proxy.Url().empty());
    // A client puts the whole URL in the request line when it talks to an HTTP proxy, and only the
    // path when it talks to the server itself.
    const std::string target = "http://127.0.0.1:" + std::to_string(sim.Port()) + "/restartDevice";
    struct Case {
        const char* name;
        const char* noProxy;
        std::vector<std::string> proxied;   // what the proxy has been asked so far
    };
    // The proxy keeps its request lines across the rows. The second row therefore expects the same
    // single line again: the excluded terminal added nothing to it.
    const Case cases[] = {
        {"through the proxy", nullptr, {"POST " + target + " HTTP/1.1"}},
        {"the terminal excluded", "localhost,127.0.0.1", {"POST " + target + " HTTP/1.1"}},
    };
    const ScopedEnv httpProxy("http_proxy", proxy.Url().c_str());
    // This and NO_PROXY are overridden so that settings of the machine running the test cannot
    // decide which way the request takes.
    const ScopedEnv allProxy("ALL_PROXY", nullptr);
    const ScopedEnv upperNoProxy("NO_PROXY", nullptr);
    for (const Case& c : cases) {
        const ScopedEnv noProxy("no_proxy", c.noProxy);
        const size_t before = RequestCount();
        EXPECT_EQ(QV_BIO_RestartDevice(device), FAXTREL_OK) << c.name;
        // Holds in both rows, so the proxy passes the request on and the terminal receives it
        // once, not twice.
        EXPECT_EQ(RequestCount(), before + 1) << c.name;
        EXPECT_EQ(sim.LastRequest().path, "/restartDevice") << c.name;
        EXPECT_EQ(proxy.RequestLines(), c.proxied) << c.name;
    }
}

TEST_F(FaceTerminal, BadArgumentsSendNothing)
{
    // A photo of valid size, so that in the row with person -1 only the id can be the reason for
    // the refusal.
    const std::u16string photo = Photo(30720);
    // This and the next photo lie one byte outside the accepted range of 30720 to 524288 bytes.
    const std::u16string tooSmall = Photo(30719);
    const std::u16string tooLarge = Photo(524289);
    const std::u16string missing = faxtrel::FromUtf8(folder + "/none.jpg");
    const PersonParam tooHigh{10001, FAXTREL_NO_CARD, u"X"};
    const PersonParam negative{-1, FAXTREL_NO_CARD, u"X"};
    FaceFeatureParam feature{};
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    };
    // The deletion starts at -2 because -1 stands for all persons there, while adding and updating
    // refuse -1. Wrong ids and null pointers give -2; a photo that is missing, is a folder or has
    // the wrong size gives -5006, the code also used when the terminal finds no usable face.
    const Case cases[] = {
        {"add id 10001", [&] { return QV_BIO_AddEmployee(device, &tooHigh); }, -2},
        {"update id -1", [&] { return QV_BIO_UpdateEmployee(device, &negative); }, -2},
        {"delete id -2", [&] { return QV_BIO_DelEmployee(device, -2); }, -2},
        {"delete id 10001", [&] { return QV_BIO_DelEmployee(device, 10001); }, -2},
        {"face of person -1", [&] { return QV_BIO_FaceCreate(device, -1, 0, photo.c_str()); }, -2},
        {"take image of 10001", [&] { return QV_BIO_TakeImage(device, 10001); }, -2},
        {"find face of -5", [&] { return QV_BIO_FindFace(device, -5, &feature); }, -2},
        {"feature of 20000", [&] { return QV_BIO_FaceFeatureReg(device, 20000, &feature); }, -2},
        {"no handle", [&] { return QV_BIO_RestartDevice(nullptr); }, -2},
        {"no person", [&] { return QV_BIO_AddEmployee(device, nullptr); }, -2},
        {"no time", [&] { return QV_BIO_SetTime(device, nullptr); }, -2},
        {"no out handle", [&] { return QV_BIO_Open(&open, nullptr); }, -2},
        {"photo of 30,719 bytes", [&] { return QV_BIO_FaceCreate(device, 1, 0, tooSmall.c_str()); }, -5006},
        {"photo of 524,289 bytes", [&] { return QV_BIO_FaceCreate(device, 1, 0, tooLarge.c_str()); }, -5006},
        {"missing photo", [&] { return QV_BIO_FaceCreate(device, 1, 0, missing.c_str()); }, -5006},
        {"folder as photo", [&] { return QV_BIO_FaceCreate(device, 1, 0, faxtrel::FromUtf8(folder).c_str()); }, -5006},
    };
    const size_t before = RequestCount();
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.result) << c.name;
    // Proves that the refusals were decided locally. The codes alone would not show it, since a
    // terminal's reply can lead to -5006 too.
    EXPECT_EQ(RequestCount(), before);
}

TEST_F(FaceTerminal, TerminalMessagesMapToCodes)
{
    ASSERT_EQ(AddPerson(1), FAXTREL_OK);
    const std::u16string photo = Photo(40000);
    char16_t buffer[64];
    // Both texts share one buffer, as this test looks at the codes and not at what a search
    // writes.
    FaceFeatureParam found{0, buffer, 64, buffer, 64};
    const FaceFeatureParam feature{1, const_cast<char16_t*>(u"f"), 0, const_cast<char16_t*>(u"k"), 0};
    const PersonParam person{1, FAXTREL_NO_CARD, u"P"};
    DeviceConfigParam config{};
    const NetInfoParam net{0, u"", u"", u"", u""};
    const BioSystemTime time{2024, 1, 1, 1, 0, 0, 0, 0};
    // Maps each path to a call that uses it. The arguments pass the local checks, because a call
    // refused before sending would never reach the prepared answer.
    const std::map<std::string, std::function<int()>> call = {
        {"/setPassWord", [&] { return QV_BIO_Detect(&open); }},
        {"/person/create", [&] { return QV_BIO_AddEmployee(device, &person); }},
        {"/person/update", [&] { return QV_BIO_UpdateEmployee(device, &person); }},
        {"/person/delete", [&] { return QV_BIO_DelEmployee(device, 1); }},
        {"/face/create", [&] { return QV_BIO_FaceCreate(device, 1, 1, photo.c_str()); }},
        {"/face/takeImg", [&] { return QV_BIO_TakeImage(device, 1); }},
        {"/face/find", [&] { return QV_BIO_FindFace(device, 1, &found); }},
        {"/face/featureReg", [&] { return QV_BIO_FaceFeatureReg(device, 1, &feature); }},
        {"/setConfig", [&] { return QV_BIO_WigendOut(device, &config); }},
        {"/restartDevice", [&] { return QV_BIO_RestartDevice(device); }},
        {"/setScreenOrt", [&] { return QV_BIO_SetScreenOrt(device, 0); }},
        {"/setNetInfo", [&] { return QV_BIO_SetNetInfo(device, &net); }},
        {"/setTime", [&] { return QV_BIO_SetTime(device, &time); }},
    };
    // Written out here and not shared with the table in the library, so that an accidental change
    // of a message there makes a row fail.
    const char* busy = "设备正忙，请稍后再试";
    const char* badParameters = "参数异常";
    struct Case {
        const char* path;
        const char* message; // nullptr: no "msg" member
        int code;
    };
    // The codes are plain numbers to pin the values callers see. Next to the listed pairs stand
    // near misses that must end at -5001: a message listed only for another path, an unlisted
    // expCode, a trailing space and a reply without "msg".
    const Case cases[] = {
        {"/setPassWord", badParameters, -5002},
        {"/setPassWord", "接口服务未设置密码，请先设置密码", -5004},
        {"/setPassWord", busy, -5001},
        {"/setPassWord", nullptr, -5001},
        {"/person/create", "人员ID已存在，请调用删除或者更新接口", -5002},
        {"/person/create", busy, -5003},
        {"/person/create", badParameters, -5001},
        {"/person/update", busy, -5003},
        {"/person/update", "人员ID已存在，请调用删除或者更新接口", -5001},
        {"/person/delete", busy, -5003},
        {"/person/delete", badParameters, -5002},
        {"/face/create", busy, -5003},
        {"/face/create", badParameters, -5002},
        {"/face/create", "FaceException{expCode=-8006, expDesc='FaceSDK 照片中未检测到人脸', attachedInfo=EXP-FACE-3}", -5006},
        {"/face/create", "FaceException{expCode=-8008, expDesc='FaceSDK 人脸框侧脸角度大于15度', attachedInfo=EXP-FACE-2}", -5006},
        {"/face/create", "FaceException{expCode=-8007}", -5001},
        {"/face/takeImg", busy, -5003},
        {"/face/takeImg", "该人照片数量超过3张，请先进行照片删除。", -5002},
        {"/face/find", busy, -5003},
        {"/face/find", "personId不存在", -5005},
        {"/face/featureReg", busy, -5003},
        {"/face/featureReg", "feature不合法", -5002},
        {"/face/featureReg", "featureKey不合法", -5002},
        {"/face/featureReg", badParameters, -5001},
        {"/face/featureReg", "feature不合法 ", -5001},
        {"/setConfig", busy, -5001},
        {"/restartDevice", busy, -5001},
        {"/setScreenOrt", badParameters, -5001},
        {"/setNetInfo", nullptr, -5001},
        {"/setTime", badParameters, -5001},
    };
    for (const Case& c : cases) {
        // Has to come before the call, as it sets the answer to the next request on that path.
        sim.FailNext(c.path, c.message);
        EXPECT_EQ(call.at(c.path)(), c.code) << c.path << " " << (c.message ? c.message : "(no msg)");
        // Confirms that the request went out, so the code comes from the terminal's reply and not
        // from a check of the arguments.
        EXPECT_EQ(sim.LastRequest().path, c.path);
    }
}

TEST_F(FaceTerminal, TheTerminalsOwnRefusals)
{
    // The failures in this test come from the simulator's own state and not from prepared answers,
    // so the order of the steps is part of the test.
    ASSERT_EQ(AddPerson(3), FAXTREL_OK);
    EXPECT_EQ(AddPerson(3), FAXTREL_ERR_PARAMETER) << "the person exists";
    char16_t buffer[64];
    FaceFeatureParam found{0, buffer, 64, buffer, 64};
    // Person 4 was never added, unlike person 3.
    EXPECT_EQ(QV_BIO_FindFace(device, 4, &found), FAXTREL_ERR_NO_PERSON);
    // Three images are accepted; the fourth is the one that gets refused.
    for (int photo = 0; photo < 3; ++photo)
        EXPECT_EQ(QV_BIO_TakeImage(device, 3), FAXTREL_OK);
    EXPECT_EQ(QV_BIO_TakeImage(device, 3), FAXTREL_ERR_PARAMETER) << "more than three photos";
    // An empty feature is not refused as a bad argument: it is sent, and the terminal's answer
    // gives the code.
    const FaceFeatureParam noFeature{0, const_cast<char16_t*>(u""), 0, const_cast<char16_t*>(u"k"), 0};
    EXPECT_EQ(QV_BIO_FaceFeatureReg(device, 3, &noFeature), FAXTREL_ERR_PARAMETER);
    EXPECT_EQ(QV_BIO_ClearAll(device), FAXTREL_OK);
    EXPECT_FALSE(sim.HasPerson(3));

    // The terminal expects pw&1. A wrong password has no code of its own, so the general terminal
    // code comes back and the handle stays null.
    const BioOpenParam stale{address.c_str(), sim.Port(), u"other", u"other"};
    CBioDevice* other = nullptr;
    ASSERT_EQ(QV_BIO_Open(&stale, &other), FAXTREL_ERR_TERMINAL);
    EXPECT_EQ(other, nullptr);
}

TEST_F(FaceTerminal, TransportFailures)
{
    struct Case {
        const char* name;
        Behaviour behaviour;
        int status;
    };
    // The first row has a body that would parse, which shows that a status other than 200 fails
    // whatever the body says. The others cover a body that is not JSON and no answer within the
    // time-out.
    const Case cases[] = {
        {"status 500 with a JSON body", Behaviour::HttpError, 500},
        {"status 404", Behaviour::HttpError, 404},
        {"malformed JSON", Behaviour::MalformedJson, 200},
        {"a terminal that never answers", Behaviour::NeverAnswer, 200},
    };
    faxtrel::SetHttpTimeouts(kSilentTerminalTimeouts);
    for (const Case& c : cases) {
        sim.SetBehaviour(c.behaviour, c.status);
        EXPECT_EQ(QV_BIO_RestartDevice(device), FAXTREL_ERR_TRANSPORT) << c.name;
        // The terminal did receive the request, so the failure lies in the answer and not in the
        // connection. It has to be checked before QV_BIO_Open sends a request of its own.
        EXPECT_EQ(sim.LastRequest().path, "/restartDevice") << c.name;
        CBioDevice* none = nullptr;
        EXPECT_EQ(QV_BIO_Open(&open, &none), FAXTREL_ERR_TRANSPORT) << c.name;
        EXPECT_EQ(none, nullptr);
    }
    sim.SetBehaviour(Behaviour::Normal);
    // The same handle works again after the failures, so a transport error does not spoil it.
    EXPECT_EQ(QV_BIO_RestartDevice(device), FAXTREL_OK) << "a reply spread over several lines";

    // Now the connection itself fails, the one case here in which no request reaches the terminal.
    sim.Stop();
    EXPECT_EQ(QV_BIO_RestartDevice(device), FAXTREL_ERR_TRANSPORT) << "nobody listening";
}

// A caller's cancel flag ends the wait for a terminal that took the request and stays silent,
// long before the time-out; a flag raised already sends nothing.
TEST_F(FaceTerminal, TheCancelFlagEndsTheWaitForASilentTerminal)
{
    faxtrel::SetHttpTimeouts({2000, 120000});   // the time-out alone would outlast the test's limit
    // The handle keeps the address of this variable, so it must live until the handle is closed at
    // the end.
    int cancel = 0;
    CBioDevice* cancellable = nullptr;
    // Opened while the terminal still answers, because opening needs a reply to its own request.
    ASSERT_EQ(QV_BIO_OpenEx(&open, &cancel, &cancellable), FAXTREL_OK);
    sim.SetBehaviour(Behaviour::NeverAnswer);
    // Taken after the open, so that its request is not mistaken for the restart the second thread
    // waits for.
    const size_t before = RequestCount();
    // Raises the flag only once the restart has reached the terminal. Raised earlier, it would
    // stop the request from going out, and the test would not cover a cancel during the wait.
    std::thread stopper([&] {
        while (RequestCount() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The main thread reads the flag while this one writes it, so the store must be atomic.
        // Relaxed order is enough, because no other data is handed over with it.
        __atomic_store_n(&cancel, 1, __ATOMIC_RELAXED);
    });
    EXPECT_EQ(QV_BIO_RestartDevice(cancellable), FAXTREL_ERR_CANCELLED);
    stopper.join();
    // The flag stays raised from here on. Both calls below must see it before they send, which the
    // unchanged count proves.
    const size_t sent = RequestCount();
    EXPECT_EQ(QV_BIO_DetectEx(&open, &cancel), FAXTREL_ERR_CANCELLED);
    CBioDevice* none = nullptr;
    EXPECT_EQ(QV_BIO_OpenEx(&open, &cancel, &none), FAXTREL_ERR_CANCELLED);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(RequestCount(), sent) << "nothing goes out once the flag is raised";
    QV_BIO_Close(cancellable);
}

} // namespace
