// The exported functions: handles, argument checks and the conversions on the way to the wire,
// against the simulator over loopback TCP.
#include "SimSupport.h"

#include "protocol/TamritController.h"
#include "protocol/TamritModels.h"
#include "tests/support/HangLimit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace pellogen::test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;
// The address of the fixture's only controller. Tests that need a silent address have to use
// another one.
constexpr int kAddress = 1;

// Offset of a request's arguments behind S 0D, address, LEN, command and the password.
constexpr size_t kArgsOffset = 7;

// Gives each test its own simulator with one QN-610 behind a loopback endpoint. A test opens the
// handle through the exports and then reads the simulator's log to see what really went over the
// link.
class Exports : public ::testing::Test {
protected:
    void SetUp() override
    {
        endpoint = sim.AddTcpEndpoint();
        params = {PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(endpoint)};
        ctrlsim::SimController c;
        c.address = kAddress;
        // Must be the password that Opened passes, or the requests would not carry the one the
        // controller expects.
        c.password = kPassword;
        c.model = *ctrlsim::FindModel("QN-610");
        sim.AddController(endpoint, c);
        // Acknowledge the writes these tests make, whatever the simulator's own set holds.
        for (uint8_t command : {0xB4, 0xB8, 0xB9, 0xBA})
            sim.AddCommand({command, false, true,
                            [](ctrlsim::SimController&, const ctrlsim::SimRequest&, std::span<const uint8_t>) {
                                // The handler ignores the request's arguments and simply
                                // acknowledges. A refusal seen by these tests therefore comes from
                                // the library's own checks and not from the simulator.
                                return ctrlsim::SimReply::Ack(0);
                            }});
    }
    // Runs after failed assertions too, and before the members are destroyed, so the handle is
    // closed while the simulator still exists. In tests that opened nothing the handle is null,
    // which QV_CT_CloseController has to accept.
    void TearDown() override { QV_CT_CloseController(handle); }

    // Opens with a known type, so no detection takes place and no request is logged. The handle
    // goes into the member for TearDown to close; callers assert that it is not null, because a
    // failed open is only recorded here.
    CtrlHandle Opened()
    {
        EXPECT_EQ(QV_CT_OpenController(kTypeQN610, &params, kAddress, kPassword, nullptr, &handle), 0);
        return handle;
    }
    // Picks the requests with one command out of the whole log and copies them in log order. The
    // log covers everything since the start or the last ClearLog, so a test that repeats a command
    // has to clear it or count accordingly.
    std::vector<ctrlsim::LogEntry> Requests(uint8_t command) const
    {
        std::vector<ctrlsim::LogEntry> out;
        for (auto& e : sim.Log())
            if (e.kind == Kind::Request && e.command == command)
                out.push_back(e);
        return out;
    }
    // Counts requests of every command, for tests that must prove nothing at all was sent.
    size_t RequestCount() const
    {
        size_t n = 0;
        for (auto& e : sim.Log())
            n += e.kind == Kind::Request;
        return n;
    }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    CommParams params{};
    CtrlHandle handle = nullptr;
};

// Follows a normal session: open by detection, ask for the type, set the clock and read it back,
// then detect the same controller again without a handle.
TEST_F(Exports, OpenDetectsReadsAndSetsTheClock)
{
    EXPECT_EQ(QV_CT_GetSDKVersion(), 0x000200A0);
    // Type -1 asks the library to find out the model itself. GetType must afterwards return the
    // concrete type and not the -1 that was passed in.
    ASSERT_EQ(QV_CT_OpenController(-1, &params, kAddress, kPassword, nullptr, &handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(QV_CT_GetType(handle), kTypeQN610) << "the detected model";

    // 15 July 2031 is a Tuesday, hence the weekday 2 between month and day.
    const SystemTime set{2031, 7, 2, 15, 13, 45, 30, 0};
    sim.Update(endpoint, kAddress, [](ctrlsim::SimController& c) { c.stillClock = true; });   // read back to the second
    ASSERT_EQ(QV_CT_SetTime(handle, &set), 0);
    SystemTime got{};
    ASSERT_EQ(QV_CT_GetTime(handle, &got), 0);
    EXPECT_EQ(got.year, 2031);
    EXPECT_EQ(got.month, 7);
    EXPECT_EQ(got.day, 15);
    EXPECT_EQ(got.hour, 13);
    EXPECT_EQ(got.minute, 45);
    EXPECT_EQ(got.second, 30);

    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    tagCtrlTypeInfo info{};
    info.name = name;
    EXPECT_EQ(QV_CT_DetectController(&params, kAddress, &info, nullptr), 0);
    EXPECT_EQ(info.type, kTypeQN610);
    EXPECT_EQ(std::u16string(name), u"QN-610");
}

// Sends the same bad arguments to both ways of opening, the one with a window or message argument
// left null and the one taking -1 in its place. Each must fail with the same code and leave the
// out handle untouched.
TEST_F(Exports, OpenRefusesBadArgumentsWithoutTouchingTheLink)
{
    const CommParams com20{PELLOGEN_LINK_SERIAL, 20, 0};
    struct Case {
        const char* name;
        int32_t type;
        const CommParams* params;
        uint32_t address;
        // False passes a null out pointer in place of &h.
        bool out;
        int result;
    };
    const Case cases[] = {
        {"address 128", kTypeQN610, &params, 128, true, kErrInvalidArgument},
        {"COM index 20", kTypeQN610, &com20, 1, true, kErrInvalidArgument},
        {"no parameters", kTypeQN610, nullptr, 1, true, kErrInvalidArgument},
        {"no out pointer", kTypeQN610, &params, 1, false, kErrInvalidArgument},
        {"unregistered type", 0x10999, &params, 1, true, kErrUnknownType},
    };
    for (const auto& c : cases) {
        CtrlHandle h = nullptr;
        EXPECT_EQ(QV_CT_OpenController(c.type, c.params, c.address, kPassword, nullptr, c.out ? &h : nullptr), c.result)
            << c.name;
        EXPECT_EQ(QV_CT_OpenControllerEvt(c.type, c.params, c.address, kPassword, -1, c.out ? &h : nullptr), c.result)
            << c.name;
        EXPECT_EQ(h, nullptr) << c.name;
    }
    // Has to come before the open at address 9 below: that one has valid arguments, goes out on
    // the link and fails only because nobody answers.
    EXPECT_TRUE(sim.Log().empty()) << "nobody connected";

    CtrlHandle h = nullptr;
    EXPECT_EQ(QV_CT_OpenController(-1, &params, 9, kPassword, nullptr, &h), kErrNoController);
    EXPECT_EQ(h, nullptr);
}

// Checks the detection exports and GetControllerTypeInfo, none of which takes a handle. The empty
// log at the end shows that each refusal came before any connection.
TEST_F(Exports, DetectionChecksItsArguments)
{
    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    tagCtrlTypeInfo info{};
    info.name = name;
    tagCtrlTypeInfo noName{};
    // Never called, as every range here is refused; it is passed so that the callback is not the
    // reason for the refusal, except where null is given on purpose.
    auto callback = [](int, tagCtrlTypeInfo*, void*, int) {};
    EXPECT_EQ(QV_CT_DetectController(&params, 128, &info, nullptr), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_DetectController(&params, 1, nullptr, nullptr), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_DetectControllerEvt(nullptr, 1, &info, -1), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_DetectControllerEvt(&params, 1, &noName, -1), kErrInvalidArgument);
    // The first range runs backwards and the second ends at 128, one past the highest address.
    EXPECT_EQ(QV_CT_DetectRangeController(&params, 3, 2, callback, nullptr, nullptr), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_DetectRangeController(&params, 1, 128, callback, nullptr, nullptr), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_DetectRangeControllerEvt(&params, 1, 2, nullptr, nullptr, -1), kErrInvalidArgument);
    // With a known type the missing name buffer is the only fault, and in the last call the
    // unregistered type is. Each call so has one reason to fail.
    EXPECT_EQ(QV_CT_GetControllerTypeInfo(kTypeQN610, &noName, 0), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_GetControllerTypeInfo(kTypeQN610, nullptr, 0), kErrInvalidArgument);
    EXPECT_EQ(QV_CT_GetControllerTypeInfo(0x10999, &info, 0), kErrUnknownType);
    EXPECT_TRUE(sim.Log().empty());
}

// Every export that takes a handle, with harmless arguments.
const std::vector<std::pair<const char*, std::function<int(CtrlHandle)>>>& HandleExports()
{
    // The arguments are static because the lambdas below outlive this call inside the returned
    // table. Lambdas reach static locals without capturing them.
    static uint8_t week[PELLOGEN_WEEK_BYTES] = {};
    static uint8_t holidays[PELLOGEN_HOLIDAY_BYTES] = {};
    static const SystemTime time{2024, 1, 1, 1, 0, 0, 0, 0};
    static const InOutLinkMode mode{};
    static const InOutLinkInputs inputs{};
    static const ReaderParam reader{};
    static const GroupParam group{};
    static const CardParam card{};
    // Allocated as raw bytes, since the record exports take a pointer to a whole batch buffer of
    // PELLOGEN_BATCH_BUFFER_SIZE bytes, not to a single MonitorRecord. It stays allocated until
    // the process ends, like the other arguments.
    static MonitorRecord* batch = reinterpret_cast<MonitorRecord*>(new uint8_t[PELLOGEN_BATCH_BUFFER_SIZE]);
    static uint64_t cardNumber = 0;
    static CtrlStateRecord state{};
    static uint8_t fingerprint[PELLOGEN_FINGERPRINT_BYTES] = {};
    static char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    // Built by a lambda that is called on the spot, because info must point at the static name
    // buffer before the first use. Without that buffer CommuncationTest would be refused for the
    // name and not for the handle.
    static tagCtrlTypeInfo info = [] {
        tagCtrlTypeInfo i{};
        i.name = name;
        return i;
    }();
    // The arguments are meant to pass the value checks, for example the pair 1 and 2 with no
    // common bit, so that only the null handle is left to be refused. The names are used in
    // failure messages.
    static const std::vector<std::pair<const char*, std::function<int(CtrlHandle)>>> all = {
        {"GetType", [](CtrlHandle h) { return QV_CT_GetType(h); }},
        {"CommuncationTest", [](CtrlHandle h) { return QV_CT_CommuncationTest(h, &info, 1); }},
        {"SetGlobalPreventBack", [](CtrlHandle h) { return QV_CT_SetGlobalPreventBack(h, 1, 0x7F000001, 7000); }},
        {"SetGlobalPreventBackGroup", [](CtrlHandle h) { return QV_CT_SetGlobalPreventBackGroup(h, 0, 1); }},
        {"SetSupervisePlatform", [](CtrlHandle h) { return QV_CT_SetSupervisePlatform(h, 0x7F000001, 7000, u"ID"); }},
        {"SetControlDirection", [](CtrlHandle h) { return QV_CT_SetControlDirection(h, 1); }},
        {"ChangeCommPass", [](CtrlHandle h) { return QV_CT_ChangeCommPass(h, 1); }},
        {"InitController", [](CtrlHandle h) { return QV_CT_InitController(h); }},
        {"GetTime", [](CtrlHandle h) { SystemTime t; return QV_CT_GetTime(h, &t); }},
        {"SetTime", [](CtrlHandle h) { return QV_CT_SetTime(h, &time); }},
        {"SetPreventBack", [](CtrlHandle h) { return QV_CT_SetPreventBack(h, 1, 2); }},
        {"SetInterlock", [](CtrlHandle h) { return QV_CT_SetInterlock(h, 1, 2); }},
        {"SetReaderProtocol", [](CtrlHandle h) { return QV_CT_SetReaderProtocol(h, 0); }},
        {"CustomWiegandFormat", [](CtrlHandle h) { return QV_CT_CustomWiegandFormat(h, 1, 2, 3, 4, 5); }},
        {"SetProgramCardMode", [](CtrlHandle h) { return QV_CT_SetProgramCardMode(h, 0); }},
        {"SetLED", [](CtrlHandle h) { return QV_CT_SetLED(h, u"A"); }},
        {"SetGuard", [](CtrlHandle h) { return QV_CT_SetGuard(h, 1); }},
        {"DismissAlarm", [](CtrlHandle h) { return QV_CT_DismissAlarm(h); }},
        {"SetAlarmInput", [](CtrlHandle h) { return QV_CT_SetAlarmInput(h, 0, 1); }},
        {"AssociateInOut", [](CtrlHandle h) { return QV_CT_AssociateInOut(h, 0, &mode, &inputs); }},
        {"AssociateInOutEx", [](CtrlHandle h) { return QV_CT_AssociateInOutEx(h, 0, &mode, &inputs); }},
        {"ToggleRelayOpen", [](CtrlHandle h) { return QV_CT_ToggleRelayOpen(h, 1); }},
        {"CancelToggleRelay", [](CtrlHandle h) { return QV_CT_CancelToggleRelay(h, 1); }},
        {"ToggleRelayOpenEx", [](CtrlHandle h) { return QV_CT_ToggleRelayOpenEx(h, 1); }},
        {"CancelToggleRelayEx", [](CtrlHandle h) { return QV_CT_CancelToggleRelayEx(h, 1); }},
        {"SetLockRelay", [](CtrlHandle h) { return QV_CT_SetLockRelay(h, 0, 0); }},
        {"SetLockDelay", [](CtrlHandle h) { return QV_CT_SetLockDelay(h, 0, 3); }},
        {"SetDoorStateInput", [](CtrlHandle h) { return QV_CT_SetDoorStateInput(h, 0, 0, 0); }},
        {"SetDoorSwitch", [](CtrlHandle h) { return QV_CT_SetDoorSwitch(h, 0, 0, 0); }},
        {"SetSwitchSchedule", [](CtrlHandle h) { return QV_CT_SetSwitchSchedule(h, 0, week); }},
        {"SetDoorOpenMode", [](CtrlHandle h) { return QV_CT_SetDoorOpenMode(h, 0, 0); }},
        {"SetOpenSchedule", [](CtrlHandle h) { return QV_CT_SetOpenSchedule(h, 0, week); }},
        {"OpenDoor", [](CtrlHandle h) { return QV_CT_OpenDoor(h, 1); }},
        {"ToggleDoorState", [](CtrlHandle h) { return QV_CT_ToggleDoorState(h, 1, 1); }},
        {"CancelToggleState", [](CtrlHandle h) { return QV_CT_CancelToggleState(h, 1); }},
        {"SetReader", [](CtrlHandle h) { return QV_CT_SetReader(h, 0, &reader); }},
        {"Clear_Memory", [](CtrlHandle h) { return QV_CT_Clear_Memory(h, 0); }},
        {"SetWeekSchedule", [](CtrlHandle h) { return QV_CT_SetWeekSchedule(h, 0, week); }},
        {"SetHolidaySchedule", [](CtrlHandle h) { return QV_CT_SetHolidaySchedule(h, 0, holidays); }},
        {"SetGroup", [](CtrlHandle h) { return QV_CT_SetGroup(h, 0, &group); }},
        {"SetCard", [](CtrlHandle h) { return QV_CT_SetCard(h, 0, 0, 1, 0, 0, &card); }},
        {"SetCardM", [](CtrlHandle h) { return QV_CT_SetCardM(h, 0, 0, 1, 0, 2, 0, 0, &card); }},
        {"GetEventRecord", [](CtrlHandle h) { return QV_CT_GetEventRecord(h, batch); }},
        {"ClearAllEventRecord", [](CtrlHandle h) { return QV_CT_ClearAllEventRecord(h); }},
        {"GetAlarmRecord", [](CtrlHandle h) { return QV_CT_GetAlarmRecord(h, batch); }},
        {"ClearAllAlarmRecord", [](CtrlHandle h) { return QV_CT_ClearAllAlarmRecord(h); }},
        {"StartReadCard", [](CtrlHandle h) { return QV_CT_StartReadCard(h); }},
        {"ReadCard", [](CtrlHandle h) { return QV_CT_ReadCard(h, &cardNumber); }},
        {"StopReadCard", [](CtrlHandle h) { return QV_CT_StopReadCard(h); }},
        {"StopMonitorEx", [](CtrlHandle h) { return QV_CT_StopMonitorEx(h); }},
        {"StartMonitorEx", [](CtrlHandle h) { return QV_CT_StartMonitorEx(h, [](MonitorRecord*, void*) {}, nullptr); }},
        {"SetOpenHSchdulde", [](CtrlHandle h) { return QV_CT_SetOpenHSchdulde(h, 0, holidays); }},
        {"SetAlarmInputEx", [](CtrlHandle h) { return QV_CT_SetAlarmInputEx(h, 0, 1); }},
        {"SetDismissArmSchedule", [](CtrlHandle h) { return QV_CT_SetDismissArmSchedule(h, week); }},
        {"SetArmHSchedule", [](CtrlHandle h) { return QV_CT_SetArmHSchedule(h, holidays); }},
        {"GetState", [](CtrlHandle h) { return QV_CT_GetState(h, &state); }},
        {"SetSwitchHSchedule", [](CtrlHandle h) { return QV_CT_SetSwitchHSchedule(h, 0, holidays); }},
        {"ProduceStateRecord", [](CtrlHandle h) { return QV_CT_ProduceStateRecord(h); }},
        {"ClearAllFingerprint", [](CtrlHandle h) { return QV_CT_ClearAllFingerprint(h); }},
        {"SetFingerprint", [](CtrlHandle h) { return QV_CT_SetFingerprint(h, 0, 1, 0, fingerprint); }},
        {"ReadFingerprint", [](CtrlHandle h) { return QV_CT_ReadFingerprint(h, fingerprint); }},
    };
    // Returns a reference to the static table, which is built once on the first call.
    return all;
}

// Needs neither the fixture nor a simulator, because each call must return before it reaches any
// controller.
TEST(ExportsWithoutHandle, EveryHandleFunctionRefusesANullHandle)
{
    // Pins the size of the table. Whoever adds a row for a new export has to raise this number,
    // and a row lost by accident is noticed.
    EXPECT_EQ(HandleExports().size(), 61u) << "the handle functions besides open and close";
    for (const auto& [name, call] : HandleExports())
        EXPECT_EQ(call(nullptr), kErrInvalidArgument) << name;
    // Returns nothing to compare; the test is that the call comes back without a crash.
    QV_CT_CloseController(nullptr);
}

// Calls the exports on a live handle with a required pointer missing. The handle is valid, so only
// the null pointer can be the cause of kErrInvalidArgument.
TEST_F(Exports, NullRecordsAreRefusedBeforeAnythingIsSent)
{
    ASSERT_NE(Opened(), nullptr);
    tagCtrlTypeInfo noName{};
    // Unlike the table above, this one stays inside the test, so one lambda may capture the local
    // noName by reference. AssociateInOutEx gets a real mode and only null inputs, so its second
    // pointer is checked on its own.
    const std::vector<std::pair<const char*, std::function<int(CtrlHandle)>>> calls = {
        {"CommuncationTest", [](CtrlHandle h) { return QV_CT_CommuncationTest(h, nullptr, 1); }},
        {"CommuncationTest without a name", [&](CtrlHandle h) { return QV_CT_CommuncationTest(h, &noName, 1); }},
        {"SetSupervisePlatform", [](CtrlHandle h) { return QV_CT_SetSupervisePlatform(h, 1, 2, nullptr); }},
        {"GetTime", [](CtrlHandle h) { return QV_CT_GetTime(h, nullptr); }},
        {"SetTime", [](CtrlHandle h) { return QV_CT_SetTime(h, nullptr); }},
        {"AssociateInOut", [](CtrlHandle h) { return QV_CT_AssociateInOut(h, 0, nullptr, nullptr); }},
        {"AssociateInOutEx", [](CtrlHandle h) { InOutLinkMode m{}; return QV_CT_AssociateInOutEx(h, 0, &m, nullptr); }},
        {"SetSwitchSchedule", [](CtrlHandle h) { return QV_CT_SetSwitchSchedule(h, 0, nullptr); }},
        {"SetOpenSchedule", [](CtrlHandle h) { return QV_CT_SetOpenSchedule(h, 0, nullptr); }},
        {"SetReader", [](CtrlHandle h) { return QV_CT_SetReader(h, 0, nullptr); }},
        {"SetWeekSchedule", [](CtrlHandle h) { return QV_CT_SetWeekSchedule(h, 0, nullptr); }},
        {"SetHolidaySchedule", [](CtrlHandle h) { return QV_CT_SetHolidaySchedule(h, 0, nullptr); }},
        {"SetGroup", [](CtrlHandle h) { return QV_CT_SetGroup(h, 0, nullptr); }},
        {"SetCard", [](CtrlHandle h) { return QV_CT_SetCard(h, 0, 0, 1, 0, 0, nullptr); }},
        {"SetCardM", [](CtrlHandle h) { return QV_CT_SetCardM(h, 0, 0, 1, 0, 2, 0, 0, nullptr); }},
        {"GetEventRecord", [](CtrlHandle h) { return QV_CT_GetEventRecord(h, nullptr); }},
        {"GetAlarmRecord", [](CtrlHandle h) { return QV_CT_GetAlarmRecord(h, nullptr); }},
        {"ReadCard", [](CtrlHandle h) { return QV_CT_ReadCard(h, nullptr); }},
        {"StartMonitorEx", [](CtrlHandle h) { return QV_CT_StartMonitorEx(h, nullptr, nullptr); }},
        {"SetOpenHSchdulde", [](CtrlHandle h) { return QV_CT_SetOpenHSchdulde(h, 0, nullptr); }},
        {"SetDismissArmSchedule", [](CtrlHandle h) { return QV_CT_SetDismissArmSchedule(h, nullptr); }},
        {"SetArmHSchedule", [](CtrlHandle h) { return QV_CT_SetArmHSchedule(h, nullptr); }},
        {"GetState", [](CtrlHandle h) { return QV_CT_GetState(h, nullptr); }},
        {"SetSwitchHSchedule", [](CtrlHandle h) { return QV_CT_SetSwitchHSchedule(h, 0, nullptr); }},
        {"SetFingerprint", [](CtrlHandle h) { return QV_CT_SetFingerprint(h, 0, 1, 0, nullptr); }},
        {"ReadFingerprint", [](CtrlHandle h) { return QV_CT_ReadFingerprint(h, nullptr); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(handle), kErrInvalidArgument) << name;
    // Covers opening the handle as well as all the calls above: no request of any kind may have
    // reached the controller.
    EXPECT_EQ(RequestCount(), 0u);
}

// Sets values just past a limit beside values that must pass, and looks in the log to see whether
// the request went out.
TEST_F(Exports, ValueChecksStopBadCallsAndLetGoodOnesThrough)
{
    ASSERT_NE(Opened(), nullptr);
    // All zeros is a valid schedule, with every segment or holiday unused, so the table number is
    // what decides the week and holiday cases.
    uint8_t week[PELLOGEN_WEEK_BYTES] = {};
    uint8_t holidays[PELLOGEN_HOLIDAY_BYTES] = {};
    const GroupParam group{};
    const SystemTime year2100{2100, 1, 5, 1, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        uint8_t command;   // the request that must (result 0) or must not (-2) go out
    };
    // A pair is two bit masks that must not overlap: 1 and 3 share bit 0, 6 and 4 share bit 2,
    // while 1 and 2 share none. Group -1 is accepted although 200 is too high. For SetFingerprint
    // the second argument 1 means deletion, so the null template is allowed but finger 3 is still
    // out of range.
    const Case cases[] = {
        {"year 2100", [&] { return QV_CT_SetTime(handle, &year2100); }, kErrInvalidArgument, 0xBE},
        {"prevent-back pair sharing a bit", [&] { return QV_CT_SetPreventBack(handle, 1, 3); }, kErrInvalidArgument, 0xB4},
        {"prevent-back pair", [&] { return QV_CT_SetPreventBack(handle, 1, 2); }, kOk, 0xB4},
        {"interlock pair sharing a bit", [&] { return QV_CT_SetInterlock(handle, 6, 4); }, kErrInvalidArgument, 0xB5},
        {"week table 184", [&] { return QV_CT_SetWeekSchedule(handle, 184, week); }, kErrInvalidArgument, 0xB8},
        {"holiday table 64", [&] { return QV_CT_SetHolidaySchedule(handle, 64, holidays); }, kErrInvalidArgument, 0xB9},
        {"group 200", [&] { return QV_CT_SetGroup(handle, 200, &group); }, kErrInvalidArgument, 0xBA},
        {"group -1", [&] { return QV_CT_SetGroup(handle, -1, &group); }, kOk, 0xBA},
        {"anti-passback group 256", [&] { return QV_CT_SetGlobalPreventBackGroup(handle, 0, 256); }, kErrInvalidArgument, 0},
        {"finger 3", [&] { return QV_CT_SetFingerprint(handle, 1, 1, 3, nullptr); }, kErrInvalidArgument, 0},
        {"deleting a finger needs no template", [&] { return QV_CT_SetFingerprint(handle, 1, 1, 0, nullptr); }, kOk, 0},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so that the count below belongs to this case alone; 0xB4 and
        // 0xBA are each used by more than one.
        sim.ClearLog();
        EXPECT_EQ(c.call(), c.result) << c.name;
        // Command 0 means that the case checks only the result and not the log.
        if (c.command) {
            EXPECT_EQ(Requests(c.command).size(), c.result == kOk ? 1u : 0u) << c.name;
        }
    }
}

// Follows a weekly schedule and a holiday list from the caller's layout to the bytes of the
// request, then checks that bad ones are not sent.
TEST_F(Exports, SchedulesReachTheWireConverted)
{
    ASSERT_NE(Opened(), nullptr);
    uint8_t week[PELLOGEN_WEEK_BYTES] = {};
    const uint8_t monday[] = {8, 30, 17, 45};
    const uint8_t sunday[] = {9, 0, 9, 0};   // unused
    // A day takes 3 segments of 4 bytes, so Monday, day 1, begins at byte 12 and Sunday, day 0, at
    // byte 0.
    std::copy(std::begin(monday), std::end(monday), week + 1 * 12);
    std::copy(std::begin(sunday), std::end(sunday), week + 0 * 12);
    ASSERT_EQ(QV_CT_SetWeekSchedule(handle, 5, week), 0);
    auto sent = Requests(0xB8);
    ASSERT_EQ(sent.size(), 1u);
    // Refers into sent, which therefore has to stay alive and unchanged for the checks below.
    const Bytes& raw = sent[0].bytes;
    // Two bytes carry the table number, low byte first, and the times follow with their decimal
    // digits as hex digits: minute 30 goes out as 30, not as 1E.
    EXPECT_EQ(Hex(Bytes(raw.begin() + kArgsOffset, raw.begin() + kArgsOffset + 6)), "05 00 08 30 17 45")
        << "table, then Monday's first segment in BCD";
    // Behind the table number come 18 segments for Monday to Saturday, so Sunday's first starts 2
    // + 18 * 4 = 74 bytes into the arguments. It was given as 09:00 to 09:00, and equal times are
    // sent as four FF bytes.
    EXPECT_EQ(Hex(Bytes(raw.begin() + kArgsOffset + 2 + 18 * 4, raw.begin() + kArgsOffset + 2 + 19 * 4)), "FF FF FF FF")
        << "Sunday's first segment comes last and is unused";

    uint8_t bad[PELLOGEN_WEEK_BYTES] = {};
    // 08:30 to 08:15 on Monday: both hours are valid and equal, so only the comparison of the
    // minutes can reveal it.
    bad[1 * 12 + 0] = 8, bad[1 * 12 + 1] = 30, bad[1 * 12 + 2] = 8, bad[1 * 12 + 3] = 15;
    EXPECT_EQ(QV_CT_SetOpenSchedule(handle, 0, bad), kErrInvalidArgument) << "ends before it starts";

    uint8_t holidays[PELLOGEN_HOLIDAY_BYTES] = {};
    holidays[0] = 12, holidays[1] = 25;      // the rest has month 0: unused
    ASSERT_EQ(QV_CT_SetHolidaySchedule(handle, 2, holidays), 0);
    // The export checks the list in place, so the caller gets its own array back with both bytes
    // of each unused entry set to FF.
    EXPECT_EQ(holidays[2], 0xFF) << "the caller's list is marked";
    EXPECT_EQ(holidays[63], 0xFF);
    // Turns the third entry, marked unused by the call before, into month 13.
    holidays[4] = 13;
    EXPECT_EQ(QV_CT_SetHolidaySchedule(handle, 2, holidays), kErrInvalidArgument);
    // One request for two calls: the refused list was not sent.
    EXPECT_EQ(Requests(0xB9).size(), 1u);
}

// Sends the platform id under different code pages and compares the encoded bytes, including a
// character the page does not have and an attempt to select an unknown page.
TEST_F(Exports, ThePlatformIdGoesInTheCodePageSetForTheLibrary)
{
    ASSERT_NE(Opened(), nullptr);
    struct Restore {
        // The code page is set for the whole library, not per handle, and would carry over into
        // later tests. The destructor resets it even when an ASSERT leaves the test early.
        ~Restore() { Pellogen_SetTextCodePage(nullptr); }
    } restore;
    // Returns the id's bytes as hex text. It uses EXPECT and a fallback string because an ASSERT
    // can only be used in a function returning void.
    auto platformIdSent = [&](const char16_t* id) {
        sim.ClearLog();
        EXPECT_EQ(QV_CT_SetSupervisePlatform(handle, 0x7F000001, 7000, id), 0);
        const auto sent = Requests(0xEB);
        if (sent.size() != 1)
            return std::string("no request");
        const Bytes& raw = sent[0].bytes;
        // The id begins 6 bytes into the arguments and fills a field of 12, padded with blanks.
        return Hex(Bytes(raw.begin() + kArgsOffset + 6, raw.begin() + kArgsOffset + 6 + 12));
    };
    // CP936 needs two bytes for the accented letter, A8 A6, so the four characters take 5 bytes
    // and 7 blanks follow.
    EXPECT_EQ(platformIdSent(u"Caf\u00e9"), "43 61 66 A8 A6 20 20 20 20 20 20 20") << "the default, CP936";
    ASSERT_EQ(Pellogen_SetTextCodePage("CP1252"), 0);
    // CP1252 encodes the same letter as the single byte E9. It has no Chinese characters, so
    // U+95E8 is replaced by a question mark, 3F.
    EXPECT_EQ(platformIdSent(u"Caf\u00e9 \u95e8"), "43 61 66 E9 20 3F 20 20 20 20 20 20");
    EXPECT_EQ(Pellogen_SetTextCodePage("NO-SUCH-PAGE"), kErrInvalidArgument);
    // Still the CP1252 byte: the failed call left the earlier page in force.
    EXPECT_EQ(platformIdSent(u"\u00e9"), "E9 20 20 20 20 20 20 20 20 20 20 20") << "an unknown page changes nothing";
    ASSERT_EQ(Pellogen_SetTextCodePage(""), 0);
    EXPECT_EQ(platformIdSent(u"\u00e9"), "A8 A6 20 20 20 20 20 20 20 20 20 20") << "an empty name restores the default";
}

// Starts a monitor on an opened handle, injects one event into the simulator and waits for it to
// come out of the callback. It uses its own link and handle, as the fixture's QN-610 is not the
// model wanted here.
TEST(ExportsMonitor, DeliversRecordsThroughTheHandle)
{
    SimLink link(Link::Tcp);   // a VN-610 at address 1: its records are pushed
    CtrlHandle h = nullptr;
    ASSERT_EQ(QV_CT_OpenController(-1, &link.params, 1, kPassword, nullptr, &h), 0);
    // Atomic because the callback adds to it while the test thread polls it.
    std::atomic<int> events{0};
    // Captures nothing, to fit the plain callback type; the counter comes in through user. Batches
    // of another kind are ignored, so they cannot pass for the card event.
    auto callback = [](MonitorRecord* batch, void* user) {
        if (batch->kind == PELLOGEN_BATCH_EVENTS)
            *static_cast<std::atomic<int>*>(user) += batch->count;
    };
    ASSERT_EQ(QV_CT_StartMonitorEx(h, callback, &events), 0);
    // A handle carries one monitor at a time. The second start is refused and must not disturb the
    // first, which still has to deliver the event below.
    EXPECT_EQ(QV_CT_StartMonitorEx(h, callback, &events), kErrAlreadyMonitored);
    // Once the monitor has greeted the controller, a card passage reaches the callback.
    constexpr int kWaitMs = korvtest::kHangMs;
    ASSERT_TRUE(link.sim.WaitForLog(
        [](const auto& log) {
            // Looks for the simulator's reply to the handshake, not the request, since only the
            // reply shows that the greeting was answered.
            for (const auto& e : log)
                if (e.kind == Kind::Reply && e.command == moncmd::kHandshake)
                    return true;
            return false;
        },
        kWaitMs));
    link.sim.InjectEvent(link.endpoint, 1, ctrlsim::DEventBytes(4711, 1, 2, 0, 1, 5, 8, 0, 0));
    // Polls up to a deadline, so a normal run ends soon after the event and a lost one fails the
    // check below instead of hanging. The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (events == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly 1: a record delivered twice by this point would fail as well as a missing one.
    EXPECT_EQ(events.load(), 1);
    // Stopped before the test returns, because the monitor holds the address of events, which
    // lives on this stack frame.
    EXPECT_EQ(QV_CT_StopMonitorEx(h), 0);
    QV_CT_CloseController(h);
}

}  // namespace
}  // namespace pellogen::test
