// The model registry, the identify reply and detection over a TCP link and a serial bus.
#include "ControllerSupport.h"

#include "protocol/Detection.h"
#include "protocol/Ipv4Communicator.h"

#include <set>

namespace pellogen::test {
namespace {

// Narrows a UTF-16 name to a std::string so that GoogleTest can compare and print it. Each unit is
// cut to one char, which is lossless for the ASCII model names used here. A null pointer or an
// empty name gives an empty string.
std::string Name(const char16_t* name)
{
    std::string s;
    for (; name && *name; ++name)
        s += static_cast<char>(*name);
    return s;
}

// Walks the library's models and looks each one up by name in the simulator's own list. The sizes
// are compared first, because the loop alone would not notice a model that only the simulator has.
TEST(CtrlTypeRegistry, TheSimulatorKnowsTheModelsAsTheLibraryDoes)
{
    const auto& models = CtrlTypeRegistry::Instance().Models();
    ASSERT_EQ(ctrlsim::Models().size(), models.size());
    for (const ModelSpec& spec : models) {
        const ctrlsim::ModelInfo* sim = ctrlsim::FindModel(spec.name);
        // Has to be an ASSERT: the lines below dereference sim.
        ASSERT_NE(sim, nullptr) << spec.name;
        EXPECT_EQ(sim->modelByte, spec.modelByte) << spec.name;
        EXPECT_EQ(sim->family, spec.family) << spec.name;
        EXPECT_EQ(sim->serialBus, spec.linkKind == PELLOGEN_LINK_SERIAL) << spec.name;
    }
}

// Creates every registered model and checks the object against its ModelSpec, then tries the
// lookups that must fail and the probe factories.
TEST(CtrlTypeRegistry, EveryModelCreatesItsClass)
{
    const CtrlTypeRegistry& registry = CtrlTypeRegistry::Instance();
    ASSERT_EQ(registry.Models().size(), 15u);
    // The expected link kinds come from this separate list, not from the registry, so a wrong
    // linkKind in a ModelSpec shows up even when the created object agrees with it. A new serial
    // model has to be added here.
    const std::set<std::string> serial = {"QB-610", "QB-630", "VB-610"};
    std::set<int> bytes;
    for (const ModelSpec& spec : registry.Models()) {
        CController* object = nullptr;
        ASSERT_EQ(registry.Create(spec.type, &object), 0) << spec.name;
        // Create hands over a raw pointer that the caller owns. Wrapping it at once frees the
        // object at the end of each round, whatever the expectations below report.
        std::unique_ptr<CController> owned(object);
        EXPECT_EQ(object->GetType(), spec.type) << spec.name;
        const int link = serial.count(spec.name) ? PELLOGEN_LINK_SERIAL : PELLOGEN_LINK_TCP;
        EXPECT_EQ(object->GetLinkKind(), link) << spec.name;
        EXPECT_EQ(spec.linkKind, link) << spec.name;
        // The reverse lookup must lead back to the same type, since detection knows a controller
        // only by the model byte in its reply.
        EXPECT_EQ(registry.TypeOfModelByte(spec.modelByte), spec.type) << spec.name;
        EXPECT_EQ(object->password, kDefaultCommPassword);
        bytes.insert(spec.modelByte);
    }
    // A set drops duplicates, so two models sharing a byte would leave fewer than 15 entries.
    EXPECT_EQ(bytes.size(), 15u) << "model bytes are unique";
    EXPECT_EQ(registry.TypeOfModelByte(200), -1);
    CController* object = nullptr;
    // For a type that is not registered Create reports kErrOutOfMemory, while TypeInfo further
    // down answers kErrUnknownType. Callers have to expect a different code from each.
    EXPECT_EQ(registry.Create(0x10999, &object), kErrOutOfMemory);
    ASSERT_EQ(registry.Probes().size(), 1u);
    // Probes holds factories, not objects: the second pair of parentheses calls the first one, and
    // the result belongs to the caller.
    std::unique_ptr<CController> probe(registry.Probes()[0]());
    EXPECT_EQ(probe->GetType(), kProbeType);
    EXPECT_EQ(probe->GetLinkKind(), PELLOGEN_LINK_TCP);
}

// Checks which fields TypeInfo writes in its two modes: with 1 as the last argument only type and
// name, with 0 the capacities as well.
TEST(CtrlTypeRegistry, FillersWriteNameAndCapacities)
{
    const CtrlTypeRegistry& registry = CtrlTypeRegistry::Instance();
    char16_t name[PELLOGEN_TYPE_NAME_SIZE];
    tagCtrlTypeInfo info{};
    // The structure only points at the name. The caller supplies the buffer, and it has to outlive
    // every call that fills info.
    info.name = name;
    // 77 is a marker that no filler writes, so a field still holding it afterwards was left alone.
    info.versionA = info.capacity = info.reportedValue = 77;
    ASSERT_EQ(registry.TypeInfo(kTypeQN630, &info, 1), 0);
    EXPECT_EQ(Name(name), "QN-630");
    EXPECT_EQ(info.type, kTypeQN630);
    EXPECT_EQ(info.capacity, 77) << "name only";

    struct Case {
        int type;
        const char* name;
        std::vector<int> fields;   // capacity, link, readers, two per door, doors, alarms, relays, ext in, ext out
        int versionA;              // M fillers clear the reported fields; D fillers leave them
    };
    const Case cases[] = {
        {kTypeQN630, "QN-630", {10000, 2, 4, 1, 4, 4, 8, 0, 4}, -1},
        {kTypeQB610, "QB-610", {7000, 1, 2, 1, 2, 4, 6, 0, 4}, -1},
        {kTypeVB610, "VB-610", {7000, 1, 2, 1, 2, 2, 3, 4, 4}, 77},
        {kTypeVN620K, "VN-620K", {7000, 2, 1, 0, 2, 1, 2, 0, 0}, 77},
        {kTypeVR650, "VR-650", {7000, 2, 1, 0, 2, 1, 2, 0, 0}, 77},
        {kTypeVX630, "VX-630", {7000, 2, 4, 0, 4, 4, 5, 0, 4}, 77},
    };
    for (const auto& c : cases) {
        // Set anew for each case, because an M filler leaves -1 behind and a following D case
        // could not show that its filler keeps the 77.
        info.versionA = 77;
        ASSERT_EQ(registry.TypeInfo(c.type, &info, 0), 0) << c.name;
        EXPECT_EQ(Name(name), c.name);
        // Gathers the fields in the order of Case::fields, so one comparison covers all nine. For
        // QB-610 that is capacity 7000, link 1, 2 readers, two per door, 2 doors, 4 alarm inputs,
        // 6 relays and 0 extended inputs with 4 outputs.
        EXPECT_EQ((std::vector<int>{info.capacity, info.linkKind, info.readers, info.twoReadersPerDoor, info.doorsOneReader,
                                    info.alarmInputs, info.relays, info.extendedInputs, info.extendedOutputs}),
                  c.fields)
            << c.name;
        EXPECT_EQ(info.reportedValue, -1) << c.name;
        EXPECT_EQ(info.versionA, c.versionA) << c.name;
    }
    EXPECT_EQ(registry.TypeInfo(0x10001, &info, 0), kErrUnknownType);
}

// Keeps one connection open and swaps the identity bytes the simulator answers with, so each round
// of CommuncationTest decodes another reply. The model reported follows the reply, not the QN-610
// the controller was opened as.
TEST(Identify, ReplyFillsTheTypeInfo)
{
    struct Case {
        const char* name;
        Bytes identity;
        int result;
        const char* model;
        int versionA, versionB, reportedCapacity, reportedValue, fingerprints;
        std::vector<int> vx;   // high nibble, low nibble, flags 0-3
    };
    // Byte 0 selects the model. Bytes 2 and 1 give versionA and versionB, one nibble per half:
    // 0x21 becomes 2 << 16 | 1. Byte 3 counts hundreds, so 70 is a capacity of 7000, and the high
    // nibble of byte 4 is reportedValue, 0x30 giving 3. For VX-630, 0xA5 splits into 10 and 5, and
    // 0x0B, binary 1011, sets flags 0, 1 and 3. For VR-640, 30 in byte 5 means 3000 fingerprints.
    const Case cases[] = {
        {"VN-610", {140, 0x10, 0x21, 70, 0x30, 0x05, 0x0F}, 0, "VN-610", 2 << 16 | 1, 1 << 16, 7000, 3, 0, {}},
        {"QN-610 versions from the reply too", {131, 0x35, 0x07, 0, 0xF0}, 0, "QN-610", 7, 3 << 16 | 5, 0, 15, 0, {}},
        {"VX-630 flags and nibbles", {145, 0, 0, 70, 0, 0xA5, 0x0B}, 0, "VX-630", 0, 0, 7000, 0, 0, {10, 5, 1, 1, 0, 1}},
        {"VR-640 fingerprint capacity", {149, 0, 0, 70, 0, 30, 0}, 0, "VR-640", 0, 0, 7000, 0, 3000, {}},
        {"unknown model byte", {200, 0, 0, 70, 0, 0, 0}, kErrUnknownType, nullptr, 0, 0, 0, 0, 0, {}},
        {"reply too short", {131, 0x10}, kErrInvalidData, nullptr, 0, 0, 0, 0, 0, {}},
    };
    ControllerOnSim on(Link::Tcp, "QN-610");
    ASSERT_EQ(on.openResult, 0);
    for (const auto& c : cases) {
        on.Change([&](ctrlsim::SimController& s) { s.identity = c.identity; });
        // Name and info start out zeroed in each round, so values left by the previous reply
        // cannot satisfy a check.
        char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
        tagCtrlTypeInfo info{};
        info.name = name;
        ASSERT_EQ(on.controller->CommuncationTest(&info, 1), c.result) << c.name;
        // The rejected replies name no model and have nothing further to compare.
        if (!c.model)
            continue;
        EXPECT_EQ(Name(name), c.model) << c.name;
        EXPECT_EQ(info.versionA, c.versionA) << c.name;
        EXPECT_EQ(info.versionB, c.versionB) << c.name;
        EXPECT_EQ(info.reportedCapacity, c.reportedCapacity) << c.name;
        EXPECT_EQ(info.reportedValue, c.reportedValue) << c.name;
        EXPECT_EQ(info.fingerprintCapacity, c.fingerprints) << c.name;
        if (!c.vx.empty()) {
            EXPECT_EQ((std::vector<int>{info.highNibble, info.lowNibble, info.optionFlags[0], info.optionFlags[1],
                                        info.optionFlags[2], info.optionFlags[3]}),
                      c.vx)
                << c.name;
        }
    }
    // A structure without a name buffer is refused just like a null one, because the name is
    // written through that pointer.
    tagCtrlTypeInfo noName{};
    EXPECT_EQ(on.controller->CommuncationTest(&noName, 1), kErrInvalidArgument);
    EXPECT_EQ(on.controller->CommuncationTest(nullptr, 1), kErrInvalidArgument);
}

// Runs DetectOne for three outcomes on one link: a known controller, an address where nobody
// answers, and a reply that cannot be matched to a model.
TEST(Detection, FindsAnMControllerOverTcp)
{
    SimLink link(Link::Tcp);
    ctrlsim::SimController c;
    c.address = 5;
    c.model = *ctrlsim::FindModel("QN-630");
    link.sim.AddController(link.endpoint, c);

    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    tagCtrlTypeInfo info{};
    info.name = name;
    // The last argument is the number of attempts, which the request count for address 6 confirms
    // below.
    ASSERT_EQ(DetectOne(link.params, 5, &info, {}, 2), 0);
    EXPECT_EQ(info.type, kTypeQN630);
    EXPECT_EQ(Name(name), "QN-630");
    EXPECT_EQ(info.capacity, 10000);

    // Nobody at address 6: both attempts time out.
    EXPECT_EQ(DetectOne(link.params, 6, &info, {}, 2), kErrNoController);
    EXPECT_EQ(link.Entries(ctrlsim::LogEntry::Kind::Request, 6).size(), 2u);
    // An identify reply with an unknown model byte is no time-out.
    link.sim.Update(link.endpoint, 5, [](ctrlsim::SimController& s) { s.identity = {201, 0, 0, 0, 0}; });
    EXPECT_EQ(DetectOne(link.params, 5, &info, {}, 2), kErrUnknownType);
}

// Puts three models on one simulated bus with gaps at addresses 2 and 5, and checks that the scan
// reports every address in order and carries on past the silent ones.
TEST(Detection, ScansASerialBus)
{
    ctrlsim::ControllerSim sim;
    const int line = sim.AddPtyEndpoint();
    ASSERT_GE(line, 0);
    struct Present {
        int address;
        const char* model;
    };
    for (const Present& p : {Present{1, "QB-610"}, Present{3, "QB-630"}, Present{4, "VB-610"}}) {
        ctrlsim::SimController c;
        c.address = p.address;
        c.model = *ctrlsim::FindModel(p.model);
        sim.AddController(line, c);
    }
    // Serial links are named by a COM index, so the index is tied to the pseudo-terminal's path
    // before anything opens it. The index then takes the place of the host in CommParams, with
    // port 0.
    ASSERT_EQ(Pellogen_SetComDevicePath(kTestComIndex, sim.PtyPath(line).c_str()), 0);
    const CommParams params{PELLOGEN_LINK_SERIAL, kTestComIndex, 0};

    struct Call {
        int result;
        int address;
        std::string model;
    };
    std::vector<Call> calls;
    // Captures nothing, so that it converts to a plain function pointer; the vector arrives
    // through user instead. The name is copied out during the call, and a null info is recorded as
    // an empty model.
    auto record = [](int result, tagCtrlTypeInfo* info, void* user, int address) {
        static_cast<std::vector<Call>*>(user)->push_back({result, address, info ? Name(info->name) : ""});
    };
    // Both ends of the range are included. Silent addresses reach the callback as kErrNoController
    // but do not make the scan itself fail.
    EXPECT_EQ(DetectRange(params, 1, 5, record, &calls, {}), 0);
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {0, 1, "QB-610"}, {kErrNoController, 2, ""}, {0, 3, "QB-630"}, {0, 4, "VB-610"}, {kErrNoController, 5, ""}};
    // Has to stop the test on a mismatch, since the loop indexes expected by the position in
    // calls.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(std::make_tuple(calls[i].result, calls[i].address, calls[i].model), expected[i]) << i;
    // Counts the frames sent to the silent address 2, each comparison adding 0 or 1. A missing
    // controller must cost exactly kRangeAttempts tries before the scan moves on.
    int silentTries = 0;
    for (const auto& f : SentFrames(sim))
        silentTries += f.address == 2;
    EXPECT_EQ(silentTries, kRangeAttempts);
    Pellogen_SetComDevicePath(kTestComIndex, nullptr);
}

// A link that cannot be reached must end the scan at its first address, as opposed to a silent
// address, which only costs its attempts.
TEST(Detection, RangeScanEndsWhenTheLinkCannotBeReached)
{
    ctrlsim::ControllerSim sim;
    const int ep = sim.AddTcpEndpoint();
    const CommParams params{PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(ep)};
    // Hold the shared channel, so that the scan uses it with a short connect time-out.
    CCommunicator* channel = nullptr;
    // This reference is given back by the Release at the end. Until then the scan finds the same
    // channel, and with it the shorter time-out.
    ASSERT_EQ(CIPV4Factory::Instance().GetCommunicator(params, &channel), 0);
    static_cast<CIPV4Communicator*>(channel)->SetConnectTimeoutMs(300);

    struct Case {
        ctrlsim::AcceptMode mode;
        int callback;
        int result;
    };
    // When the connection stalls, the callback hears kErrNoController while the scan returns
    // kErrConnectTimeout. When it is refused, both get kErrConnect.
    const Case cases[] = {{ctrlsim::AcceptMode::Stall, kErrNoController, kErrConnectTimeout},
                          {ctrlsim::AcceptMode::Refuse, kErrConnect, kErrConnect}};
    for (const auto& c : cases) {
        sim.SetAcceptMode(ep, c.mode);
        std::vector<std::pair<int, int>> calls;
        auto record = [](int result, tagCtrlTypeInfo*, void* user, int address) {
            static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({result, address});
        };
        EXPECT_EQ(DetectRange(params, 1, 3, record, &calls, {}), c.result);
        // A single entry for address 1 proves that addresses 2 and 3 were not tried.
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{c.callback, 1}}));
    }
    channel->Release();
}

}  // namespace
}  // namespace pellogen::test
