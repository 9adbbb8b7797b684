// Enrolment without widgets: the USB worker over scripted readers, the store of the template it
// merges, the controller path without an enrolment controller, and the status texts.
#include "access/personnel/fingerprint/FingerprintEnrol.h"
#include "access/personnel/fingerprint/tests/ScriptedReader.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/User.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

// The reader library's fake names a member after Qt's keyword.
#pragma push_macro("slots")
#undef slots
#include "FakeReader.h"
#include "Kr9100Testing.h"
#pragma pop_macro("slots")

namespace fingerprint {
namespace {

using Events = std::vector<std::pair<int, int>>;

// Calls the worker directly, once per case over a fresh scripted reader, and compares the whole
// sequence of progress calls, so an extra, missing or misplaced prompt fails just as a wrong final
// code does.
TEST(UsbEnrol, ScriptsOfTheReaderEndWithOneFinalProgress)
{
    const Press ok{};
    struct Case {
        const char* what;
        int init, merge;
        std::vector<Press> script;
        int storeResult;
        Events events;
        // uninitialized counts how often the reader was shut down: once after a start that
        // succeeded, whatever came later, and not at all when init itself failed.
        int stores, uninitialized;
        // Built as first press * 16 + second + third, with the script's entries counted from 1. In
        // the first case entries 1, 3 and 5 count, giving 16 + 3 + 5 = 24; had the poor image of
        // entry 2 been taken, it would be 16 + 2 + 3 = 21. Cases that never store leave it 0, and
        // it is not compared there.
        int merged;   // first byte of the stored template: which presses counted
    };
    // An accepted press gives a prompt, whose number counts down the presses still needed, and
    // then a lift; a poor image or a poll without a finger adds no event. Reader and merge
    // failures have progress codes of their own, while the store's error comes through unchanged
    // as the final code.
    const Case cases[] = {
        {"three presses, a poor image and a wait between",
         0, 0, {ok, {0, 1, -7, 0}, {0, 1, 0, 2}, {0, 0, 0, 0}, ok}, 0,
         {{kPutFinger, 3}, {kLiftFinger, 0}, {kPutFinger, 2}, {kLiftFinger, 0}, {kPutFinger, 1}, {kLiftFinger, 0}, {kStored, 0}},
         1, 1, 1 * 16 + 3 + 5},
        {"no reader", kReaderError, 0, {}, 0, {{kReaderFailed, 0}}, 0, 0, 0},
        {"the reader fails while capturing", 0, 0, {ok, {kReaderError, 0, 0, 0}}, 0,
         {{kPutFinger, 3}, {kLiftFinger, 0}, {kPutFinger, 2}, {kReaderFailed, 0}}, 0, 1, 0},
        {"the reader is lost while making a template", 0, 0, {{0, 1, kReaderError, 0}}, 0,
         {{kPutFinger, 3}, {kReaderFailed, 0}}, 0, 1, 0},
        {"the three presses do not merge", 0, -8, {ok, ok, ok}, 0,
         {{kPutFinger, 3}, {kLiftFinger, 0}, {kPutFinger, 2}, {kLiftFinger, 0}, {kPutFinger, 1}, {kLiftFinger, 0},
          {kMergeFailed, 0}},
         0, 1, 0},
        {"the store fails", 0, 0, {ok, ok, ok}, -3006,
         {{kPutFinger, 3}, {kLiftFinger, 0}, {kPutFinger, 2}, {kLiftFinger, 0}, {kPutFinger, 1}, {kLiftFinger, 0},
          {-3006, 0}},
         1, 1, 1 * 16 + 2 + 3},
    };
    for (const Case& c : cases) {
        ScriptedReader reader;
        reader.init = c.init;
        reader.merge = c.merge;
        reader.script = c.script;
        Events events;
        int stores = 0;
        std::atomic<int> stop{0};
        // The stop flag stays 0, so each run has to end by itself. The last argument, the wait
        // between polls, is 0 to keep the cases from sleeping.
        RunUsbEnrol(reader, EnrolTarget{5, 1, QStringLiteral("Ann"), false}, stop,
                    [&](int code, int number) { events.emplace_back(code, number); },
                    [&](const EnrolTarget& target, const uint8_t* templ) {
                        ++stores;
                        EXPECT_EQ(target.finger, 1);
                        EXPECT_EQ(templ[0], uint8_t(c.merged)) << c.what;
                        return c.storeResult;
                    },
                    0);
        EXPECT_EQ(events, c.events) << c.what;
        EXPECT_EQ(stores, c.stores) << c.what;
        EXPECT_EQ(reader.uninitialized, c.uninitialized) << c.what;
    }
}

// Just one press is scripted, so after it the worker would wait for a finger without end; this run
// is finished by the stop flag.
TEST(UsbEnrol, StopWhileWaitingForTheSecondPressStoresNothing)
{
    ScriptedReader reader;
    reader.script = {Press{}};
    Events events;
    int stores = 0;
    std::atomic<int> stop{0};
    RunUsbEnrol(reader, EnrolTarget{5, 0, QStringLiteral("Ann"), false}, stop,
                [&](int code, int number) {
                    events.emplace_back(code, number);
                    // Progress is called from within the run, so the flag is already up when the
                    // wait for the second press begins. The run then ends with -53 straight after
                    // that prompt.
                    if (code == kPutFinger && number == 2)
                        stop = 1;   // the operator presses Stop
                },
                [&](const EnrolTarget&, const uint8_t*) { return ++stores, 0; }, kPollMs);
    EXPECT_EQ(events, (Events{{kPutFinger, 3}, {kLiftFinger, 0}, {kPutFinger, 2}, {-53, 0}}));
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(reader.uninitialized, 1);
}

// The workstation's reader, with a finger on it, whose template component is not installed.
TEST(UsbEnrol, AReaderWithoutItsTemplateComponentEndsAtOnceWithTheReaderText)
{
    // Has to be in place before the reader is used: the run must fail for want of this library,
    // not for want of a reader.
    const ScopedEnv missing("KR9100_ALGORITHM", "/nonexistent/kr9100_algorithm.so");
    auto device = std::make_shared<kr9100::testing::FakeDevice>();
    device->SetInfo(kr9100::testing::ReaderInfoOfKr9100());
    // 122880 bytes, split at 61440: the first half answers the image command for part 1, the
    // second half for part 2.
    std::vector<uint8_t> image(2 * 61440, 0x80);   // both parts of the finger image, pressed
    device->SetReply(kr9100::kCmdFingerImagePart, 1, {image.begin(), image.begin() + 61440});
    device->SetReply(kr9100::kCmdFingerImagePart, 2, {image.begin() + 61440, image.end()});
    // Offers a single candidate and opens the same shared fake whatever path is asked for, so the
    // test touches no hardware.
    struct OneReader : kr9100::ReaderBus {
        std::shared_ptr<kr9100::testing::FakeDevice> device;
        std::vector<std::string> Candidates() override { return {"/dev/sg0"}; }
        std::unique_ptr<kr9100::ReaderChannel> Open(const std::string&) override
        {
            return std::make_unique<kr9100::testing::FakeChannel>(device);
        }
    } bus;
    bus.device = device;
    // The bus is registered by its address and lives in this function, so it is taken out again
    // with a null pointer before the function returns.
    kr9100::UseReaderBus(&bus);

    Kr9100Device reader;
    Events events;
    std::atomic<int> stop{0};
    RunUsbEnrol(reader, EnrolTarget{5, 0, QStringLiteral("Ann"), false}, stop,
                [&](int code, int number) {
                    events.emplace_back(code, number);
                    if (code == kPutFinger)
                        stop = 1;   // no press can ever make a template: the operator gives up
                },
                [](const EnrolTarget&, const uint8_t*) { return 0; }, 0);
    kr9100::UseReaderBus(nullptr);
    // A single event: the missing component must show before the first prompt, so the stop in the
    // callback is never reached. Had a prompt come first, kPutFinger would be in the list too.
    EXPECT_EQ(events, (Events{{kReaderFailed, 0}}));
}

// The expected texts are put together from entries of the language table, so the test pins which
// pieces are joined and in what order, not their wording.
TEST(EnrolStatus, TextsAndColoursOfEachProgress)
{
    struct Case {
        int code, number;
        bool last;
        QString text;
        uint32_t colour;
    };
    const QString f = QStringLiteral("Ann");
    const auto t = [](unsigned id) { return LangText(1, kFingerSection, id); };
    // For a stored finger the last flag picks the closing piece: t(34) while rows follow, t(35) at
    // the final row. Failures close with t(36). An error code such as -53 takes its text from
    // HarbixGetErrorMessage, a failed merge from t(41), and a failed reader has t(38) in place of
    // the t(28) opening.
    const Case cases[] = {
        {kStored, 0, false, FormatText(t(33), {f}) + t(34), 0x008000},
        {kStored, 0, true, FormatText(t(33), {f}) + t(35), 0x008000},
        {-53, 0, false, t(28) + QStringLiteral("    ") + HarbixGetErrorMessage(-53) + t(36), 0x0000FF},
        {kReaderFailed, 0, false, t(38) + t(36), 0x0000FF},
        {kMergeFailed, 0, false, t(28) + QStringLiteral("    ") + t(41) + t(36), 0x0000FF},
        {kReadingAtController, 0, false, FormatText(t(30), {f}), 0},
        {kPutFinger, 2, false, FormatText(t(39), {f, 2}), 0},
        {kLiftFinger, 0, false, FormatText(t(40), {f}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusOf(c.code, c.number, f, c.last), (Status{c.text, c.colour})) << c.code;
    // True stands for a finger that already holds a template: a warning goes before the usual
    // prompt and the colour changes.
    EXPECT_EQ(PromptStatus(true), (Status{t(31) + t(37), 0x0064C8}));
    EXPECT_EQ(PromptStatus(false), (Status{t(37), 0}));
}

// Runs the worker with the real store on a test database. Ann and Bob start with ModifyFlag 0, so
// a changed flag can be traced to the enrolment.
class EnrolStore : public access_test::ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        g_user.m_nUserID = 1;   // the log records operator actions only while someone is logged in
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (5, 'Ann', 0), (6, 'Bob', 0)"));
    }
    void TearDown() override
    {
        g_user.m_nUserID = 0;
        ServiceDatabase::TearDown();
    }
    // Feeds three good presses and returns the last progress code, as each call overwrites final.
    // The merged template is ignored: the store gets a buffer filled with one byte, so the stored
    // text can be predicted.
    int Enrol(const EnrolTarget& target, uint8_t fill)
    {
        ScriptedReader reader;
        reader.script = {Press{}, Press{}, Press{}};
        int final = 1;
        std::atomic<int> stop{0};
        RunUsbEnrol(reader, target, stop, [&](int code, int) { final = code; },
                    [&](const EnrolTarget& t, const uint8_t*) {
                        std::vector<uint8_t> templ(kTemplateSize, fill);
                        return ServiceStore(&stop)(t, templ.data());
                    },
                    0);
        return final;
    }
};

// The target's last field tells whether the employee has a Fingerprint row: with false the first
// enrolment adds one, with true the second fills Template1 of that same row.
TEST_F(EnrolStore, ANewRowOrTheFingersColumnOfTheRowThereIsMarkedAndLogged)
{
    ASSERT_EQ(Enrol({5, 0, QStringLiteral("Ann"), false}, 0xAB), kStored);
    EXPECT_EQ(Text(QStringLiteral("SELECT Template FROM Fingerprint WHERE EmpID = 5")), QStringLiteral("AB").repeated(570))
        << "1140 upper-case hex digits";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 5")), 3);

    // A fill below 0x10 checks that each byte keeps its leading zero: 0x0C must become 0C, not C.
    ASSERT_EQ(Enrol({5, 1, QStringLiteral("Ann"), true}, 0x0C), kStored);
    EXPECT_EQ(Text(QStringLiteral("SELECT Template1 FROM Fingerprint WHERE EmpID = 5")), QStringLiteral("0C").repeated(570));
    EXPECT_EQ(Text(QStringLiteral("SELECT Template FROM Fingerprint WHERE EmpID = 5")), QStringLiteral("AB").repeated(570))
        << "finger 1 stays";
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Fingerprint")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent LIKE '%Ann%'")), 2);
}

// The test adds no controller, so the real read fails. The reading status is still reported first,
// then the read's -1 comes through as the final code.
TEST_F(EnrolStore, TheControllerPathWithoutAnEnrolmentControllerEndsWithMinusOne)
{
    Events events;
    std::atomic<int> stop{0};
    RunControllerEnrol({5, 0, QStringLiteral("Ann"), false}, &stop, [&](int code, int n) { events.emplace_back(code, n); },
                       ServiceControllerRead());
    EXPECT_EQ(events, (Events{{kReadingAtController, 0}, {-1, 0}}));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Fingerprint")), 0);
}

} // namespace
} // namespace fingerprint
