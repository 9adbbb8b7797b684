// The realtime monitor against the simulator, in its three arrangements: the poll thread of an
// M-family network controller, the bus thread serving every monitored controller of a serial
// port, and the push connection of a D-family network controller.
#include "MonitorRecorder.h"
#include "SimSupport.h"

#include "protocol/CtrlTypeRegistry.h"
#include "protocol/Monitor.h"
#include "protocol/TamritModels.h"
#include "tests/support/LinkCutter.h"
#include "tests/support/HangLimit.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <atomic>
#include <thread>
#include <mutex>

namespace pellogen::test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;
using Clock = std::chrono::steady_clock;

// Generous: the threads run on a loaded machine.
const MonitorTimings kFast{100, 600, 100};
// Where every reply is awaited: a poll reply given up on under load loses the records it carried
// (the controller forgets what it sent).
const MonitorTimings kFastPatient{100, 600, 100, 1000, 1000};

std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> v;
    for (uint32_t i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

struct Arrangement {
    const char* name;
    Link link;
    std::vector<const char*> models;   // at bus addresses 1, 2, ...
    bool push;                         // records arrive on a second connection
};

std::string ArrangementName(const ::testing::TestParamInfo<Arrangement>& info) { return info.param.name; }

// A monitored controller: its object on the link and what its callback received.
struct Watched {
    std::unique_ptr<CTamritController> object;
    Recorder recorder;
    int address = 0;
    char family = 'M';
};

class Monitor : public ::testing::TestWithParam<Arrangement> {
protected:
    void SetUp() override
    {
        int address = 1;
        for (const char* model : GetParam().models) {
            ctrlsim::SimController c;
            c.address = address;
            c.password = kPassword;
            c.model = *ctrlsim::FindModel(model);
            c.clock = {2026, 1, 1, 8, 0, 0, 4};
            link.sim.AddController(link.endpoint, c);
            auto w = std::make_unique<Watched>();
            w->object = Open(model, address);
            ASSERT_TRUE(w->object) << model;
            w->address = address++;
            w->family = c.model.family;
            watched.push_back(std::move(w));
        }
    }
    void TearDown() override
    {
        for (auto& w : watched)
            if (w->object)
                w->object->StopMonitorEx();
    }

    // Another object of the same model on the same link (an upload's handle).
    std::unique_ptr<CTamritController> Open(const char* model, int address)
    {
        for (const auto& spec : CtrlTypeRegistry::Instance().Models()) {
            if (std::string(spec.name) != model)
                continue;
            CController* object = nullptr;
            if (CtrlTypeRegistry::Instance().Create(spec.type, &object) != 0)
                return nullptr;
            std::unique_ptr<CTamritController> c(static_cast<CTamritController*>(object));
            c->busAddress = static_cast<uint16_t>(address);
            c->password = kPassword;
            c->SetMonitorTimings(kFastPatient);
            if (c->Open(link.params) != 0)
                return nullptr;
            return c;
        }
        return nullptr;
    }

    int Start(Watched& w) { return w.object->StartMonitorEx(&Recorder::Callback, &w.recorder); }
    void StartAll()
    {
        for (auto& w : watched)
            ASSERT_EQ(Start(*w), 0);
    }
    // The controller is being watched: on line (polled) or its push connection stands.
    bool WaitWatching(Watched& w) { return WaitWatching(w.recorder); }
    bool WaitWatching(Recorder& recorder)
    {
        if (!GetParam().push)
            return recorder.WaitForStatus(PELLOGEN_BATCH_ONLINE);
        return WaitGreeted(link.sim);
    }
    // A push monitor stands once it has greeted its controller.
    static bool WaitGreeted(const ctrlsim::ControllerSim& sim)
    {
        return sim.WaitForLog(
            [](const auto& log) {
                for (const auto& e : log)
                    if (e.kind == Kind::Request && e.command == moncmd::kHandshake)
                        return true;
                return false;
            },
            kMonitorWaitMs);
    }

    std::vector<uint8_t> Event(const Watched& w, uint64_t card, int day)
    {
        return w.family == 'D' ? ctrlsim::DEventBytes(card, 1, 2, 0, 1, day, 8, 0, 0)
                               : ctrlsim::MEventBytes(card, 1, 2, 1, day, 8, 0, 0);
    }
    std::vector<uint8_t> Alarm(const Watched& w, int input)
    {
        return w.family == 'D' ? ctrlsim::DAlarmBytes(1, input + 1, 1, 26, 1, 2, 3, 4, 5)
                               : ctrlsim::MAlarmBytes(1, 1 << input, 26, 1, 2, 3, 4, 5);
    }
    void InjectEvents(const Watched& w, uint32_t first, uint32_t last)
    {
        for (uint32_t card = first; card <= last; ++card)
            link.sim.InjectEvent(link.endpoint, w.address, Event(w, card, 1 + card % 28));
    }
    bool WaitAnswered(uint8_t command)
    {
        return link.sim.WaitForLog(
            [command](const auto& log) {
                for (const auto& e : log)
                    if (e.kind == Kind::Reply && e.command == command)
                        return true;
                return false;
            },
            kMonitorWaitMs);
    }
    int Requests(int command = -1)
    {
        int n = 0;
        for (const auto& e : link.sim.Log())
            n += e.kind == Kind::Request && (command < 0 || e.command == command);
        return n;
    }

    static int TypeOf(const char* model)
    {
        for (const auto& spec : CtrlTypeRegistry::Instance().Models())
            if (std::string(spec.name) == model)
                return spec.type;
        return -1;
    }

    SimLink link{GetParam().link};
    std::vector<std::unique_ptr<Watched>> watched;
};

TEST_P(Monitor, RecordsReachTheCallbackInOrder)
{
    StartAll();
    Watched& w = *watched[0];
    EXPECT_EQ(Start(w), kErrAlreadyMonitored) << "a second start without a stop";
    ASSERT_TRUE(WaitWatching(w));
    // More events than one reply carries: the report runs over several replies.
    InjectEvents(w, 1, 30);
    link.sim.InjectAlarm(link.endpoint, w.address, Alarm(w, 1));
    for (auto& other : watched)
        if (other.get() != &w)
            InjectEvents(*other, 101, 105);
    ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 30));
    ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_ALARMS, 1));
    EXPECT_EQ(w.recorder.Values(PELLOGEN_BATCH_EVENTS), Range(1, 30));
    EXPECT_EQ(w.recorder.Values(PELLOGEN_BATCH_ALARMS), std::vector<uint32_t>{1});
    for (auto& other : watched) {
        if (other.get() == &w)
            continue;
        ASSERT_TRUE(other->recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 5));
        EXPECT_EQ(other->recorder.Values(PELLOGEN_BATCH_EVENTS), Range(101, 105)) << "each controller's own callback";
    }
    if (w.family == 'D') {
        if (GetParam().push) {
            // Asked for: the state comes back on the push connection.
            link.sim.Update(link.endpoint, w.address, [](auto& c) { c.state[0] = 0x02; });
            EXPECT_EQ(w.object->ProduceStateRecord(), 0);
        } else {
            link.sim.ChangeState(link.endpoint, w.address, {0x02});
            EXPECT_EQ(w.object->ProduceStateRecord(), kErrAlreadyMonitored) << "no push connection on a bus";
        }
        ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_STATE, 1));
        EXPECT_EQ(w.recorder.Values(PELLOGEN_BATCH_STATE), std::vector<uint32_t>{3}) << "door 1 in device state 2";
    } else {
        EXPECT_EQ(w.object->ProduceStateRecord(), 0) << "nothing to do on the M family";
    }
}

TEST_P(Monitor, DoorCommandGoesOutBetweenPolls)
{
    StartAll();
    Watched& w = *watched.back();
    ASSERT_TRUE(WaitWatching(w));
    const auto start = Clock::now();
    ASSERT_EQ(w.object->OpenDoor(0x1), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kMonitorPollIntervalMs)) << "returns at once";
    if (w.family == 'D') {
        ASSERT_EQ(w.object->ToggleRelayOpen(0x3), 0);
    }
    ASSERT_TRUE(WaitAnswered(mcmd::kOpenDoor.code));
    EXPECT_EQ(link.sim.Controller(link.endpoint, w.address).doors[0].openCount, 1);
    if (w.family == 'D') {
        ASSERT_TRUE(WaitAnswered(dcmd::kRelayOpen.code));
        EXPECT_EQ(link.sim.Controller(link.endpoint, w.address).relays, 3u);
    }
    // On the polled link it came between two poll exchanges, never inside one.
    const auto log = link.sim.Log();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].kind != Kind::Request || log[i].command != mcmd::kOpenDoor.code)
            continue;
        for (size_t j = i; j-- > 0;) {
            if (log[j].connection != log[i].connection || log[j].kind == Kind::Connected)
                continue;
            EXPECT_EQ(log[j].kind, Kind::Reply) << "the frame before the door command was answered";
            break;
        }
    }
}

TEST_P(Monitor, DroppedConnectionIsReportedAndRecovered)
{
    StartAll();
    Watched& w = *watched[0];
    ASSERT_TRUE(WaitWatching(w));
    const size_t before = w.recorder.Size();
    if (GetParam().link == Link::Tcp) {
        link.sim.SetAcceptMode(link.endpoint, ctrlsim::AcceptMode::Refuse);
        link.sim.DropConnections(link.endpoint);
    } else {
        link.sim.Update(link.endpoint, w.address, [](auto& c) { c.steadyFaults.silent = true; });
    }
    ASSERT_TRUE(w.recorder.WaitFor([&](const auto& all) {
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].kind < PELLOGEN_BATCH_ENDED)
                return true;
        return false;
    })) << "the loss is reported";
    // Reported once: further failures stay quiet until the controller was back.
    const int lastStatus = w.recorder.Statuses().back();
    EXPECT_LT(lastStatus, PELLOGEN_BATCH_ENDED);
    // Counted before the controller comes back: its greeting may be answered before this thread
    // runs again.
    const size_t failed = w.recorder.Size();
    if (GetParam().link == Link::Tcp)
        link.sim.SetAcceptMode(link.endpoint, ctrlsim::AcceptMode::Accept);
    else
        link.sim.Update(link.endpoint, w.address, [](auto& c) { c.steadyFaults = {}; });
    if (!GetParam().push) {
        ASSERT_TRUE(w.recorder.WaitForStatus(PELLOGEN_BATCH_ONLINE, failed)) << "back on line";
    }
    InjectEvents(w, 7, 9);
    ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 3));
    EXPECT_EQ(w.recorder.Values(PELLOGEN_BATCH_EVENTS), Range(7, 9));
    int errors = 0;
    for (int kind : w.recorder.Statuses())
        errors += kind < PELLOGEN_BATCH_ENDED;
    EXPECT_EQ(errors, 1);
    for (size_t i = 1; i < watched.size(); ++i)
        EXPECT_EQ(watched[i]->recorder.Statuses(), std::vector<int>{PELLOGEN_BATCH_ONLINE}) << "the other controller of the bus";
}

TEST_P(Monitor, StopEndsEveryThreadPromptly)
{
    StartAll();
    for (auto& w : watched)
        ASSERT_TRUE(WaitWatching(*w));
    for (auto& w : watched) {
        const auto start = Clock::now();
        ASSERT_EQ(w->object->StopMonitorEx(), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_EQ(w->recorder.Statuses().back(), PELLOGEN_BATCH_ENDED) << "the last batch came before the stop returned";
        EXPECT_EQ(w->object->StopMonitorEx(), kErrAlreadyMonitored);
    }
    EXPECT_GE(Requests(moncmd::kEnd), static_cast<int>(watched.size())) << "a farewell to each";
    const int requests = Requests();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kFast.pollIntervalMs));
    EXPECT_EQ(Requests(), requests) << "nobody polls any more";

    // A new start after the last stop runs a new thread.
    Watched& w = *watched[0];
    ASSERT_EQ(Start(w), 0);
    InjectEvents(w, 40, 41);
    ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 2));
    ASSERT_EQ(w.object->StopMonitorEx(), 0);
}

TEST_P(Monitor, UploadOnTheSameLinkDoesNotInterleave)
{
    Watched& w = *watched[0];
    std::vector<std::vector<uint8_t>> memory;
    for (uint32_t card = 1000; card < 1060; ++card)
        memory.push_back(w.family == 'D' ? ctrlsim::DEventBytes(card, 1, 2, 0, 1, 5, 8, 0, 0)
                                         : ctrlsim::MEventBytes(card, 1, 2, 1, 5, 8, 0, 0));
    link.sim.Update(link.endpoint, w.address, [&](auto& c) { c.events.records = memory; });
    StartAll();
    ASSERT_TRUE(WaitWatching(w));
    auto upload = Open(GetParam().models[0], w.address);
    ASSERT_TRUE(upload);

    alignas(8) uint8_t bytes[PELLOGEN_BATCH_BUFFER_SIZE];
    auto* batch = reinterpret_cast<MonitorRecord*>(bytes);
    std::vector<uint32_t> uploaded;
    uint32_t injected = 0;
    for (int round = 0; round < 20; ++round) {
        ++injected;
        InjectEvents(w, injected, injected);
        const int r = upload->GetEventRecord(batch);
        if (r == kErrNoRecord)
            break;
        ASSERT_GE(r, 0);
        for (int i = 0; i < batch->count; ++i)
            uploaded.push_back(BatchEvents(batch)[i].cardLow);
        upload->ClearAllAlarmRecord();   // more frames on the link meanwhile
    }
    EXPECT_EQ(uploaded, Range(1000, 1059));
    ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, injected));
    ASSERT_EQ(w.object->StopMonitorEx(), 0);
    EXPECT_EQ(w.recorder.Values(PELLOGEN_BATCH_EVENTS), Range(1, injected)) << "live records in order, none lost to the upload";

    // Each request was answered before the next one went out on its connection.
    std::map<int, bool> waiting;
    for (const auto& e : link.sim.Log()) {
        EXPECT_NE(e.kind, Kind::BadFrame);
        EXPECT_NE(e.kind, Kind::Garbage);
        if (e.kind == Kind::Request) {
            EXPECT_FALSE(waiting[e.connection]) << "a request overtook the answer to the one before";
            waiting[e.connection] = true;
        } else if (e.kind == Kind::Reply) {
            waiting[e.connection] = false;
        }
    }
}

TEST_P(Monitor, StopKeepsTheCallersEventsFlowing)
{
    StartAll();
    Watched& w = *watched[0];
    ASSERT_TRUE(WaitWatching(w));
    // A slow farewell keeps the stop waiting; the caller's pump runs meanwhile.
    link.sim.Update(link.endpoint, w.address, [](auto& c) { c.steadyFaults.lateMs = 150; });
    int pumped = 0;
    SetStopWaitPump([](void* user) { ++*static_cast<int*>(user); }, &pumped);
    EXPECT_EQ(w.object->StopMonitorEx(), 0);
    SetStopWaitPump(nullptr, nullptr);
    EXPECT_GE(pumped, 3);
}

// Two threads send thousands of commands on one monitored handle, door commands among them: the
// controller receives each exactly once and answers each, and every call hears its own answer.
TEST_P(Monitor, EveryCommandOnAMonitoredHandleReachesTheControllerOnce)
{
    constexpr int kCommands = 2000;
    constexpr int kDoorEvery = 50;
    constexpr uint8_t kLockDelay = 0xB2;
    constexpr size_t kDelayByte = 8;   // behind S 0D, address, LEN, command, password and door
    const Watched& w = *watched[0];
    CtrlHandle h = nullptr;
    ASSERT_EQ(QV_CT_OpenController(TypeOf(GetParam().models[0]), &link.params, w.address, kPassword, nullptr, &h), 0);
    Recorder recorder;
    ASSERT_EQ(QV_CT_StartMonitorEx(h, &Recorder::Callback, &recorder), 0);

    std::atomic<int> failures{0};
    auto send = [&](int first) {
        for (int i = first; i < kCommands; i += 2) {
            const int r = i % kDoorEvery == 0 ? QV_CT_OpenDoor(h, 0x1) : QV_CT_SetLockDelay(h, 0, i % 250);
            failures += r != 0;
        }
    };
    std::thread other(send, 1);
    send(0);
    other.join();
    EXPECT_EQ(QV_CT_StopMonitorEx(h), 0);
    QV_CT_CloseController(h);
    EXPECT_EQ(failures.load(), 0);

    std::multiset<int> expected, sent;
    for (int i = 0; i < kCommands; ++i)
        if (i % kDoorEvery != 0)
            expected.insert(i % 250);
    int answered = 0;
    for (const auto& e : link.sim.Log()) {
        if (e.address != w.address || e.command != kLockDelay)
            continue;
        if (e.kind == Kind::Request)
            sent.insert(e.bytes[kDelayByte]);
        answered += e.kind == Kind::Reply;
    }
    EXPECT_EQ(sent, expected) << "each delay exactly once";
    EXPECT_EQ(answered, static_cast<int>(expected.size()));
    EXPECT_EQ(Requests(mcmd::kOpenDoor.code), kCommands / kDoorEvery);
    EXPECT_EQ(link.sim.Controller(link.endpoint, w.address).doors[0].openCount, kCommands / kDoorEvery);
}

// A queued door command that the controller refuses tells its caller so.
TEST_P(Monitor, ARefusedDoorCommandReturnsTheRefusal)
{
    StartAll();
    Watched& w = *watched[0];
    ASSERT_TRUE(WaitWatching(w));
    link.sim.AddCommand({mcmd::kOpenDoor.code, false, true,
                         [](ctrlsim::SimController&, const ctrlsim::SimRequest&, std::span<const uint8_t>) {
                             return ctrlsim::SimReply::Ack(5);
                         }});
    EXPECT_EQ(w.object->OpenDoor(0x1), kErrRefusedBase - 5);
    EXPECT_EQ(w.object->OpenDoor(0x1), kErrRefusedBase - 5) << "and again, with the monitor still running";
}

const Arrangement kArrangements[] = {
    {"NetworkPoll", Link::Tcp, {"QN-610"}, false},
    {"SerialBus", Link::Serial, {"QB-610", "VB-610"}, false},
    {"Push", Link::Tcp, {"VN-610"}, true},
};

INSTANTIATE_TEST_SUITE_P(, Monitor, ::testing::ValuesIn(kArrangements), ArrangementName);

// Opened once, waited for with a bound.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool Wait(int ms)
    {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A monitor callback that records every batch and, at the first batch of records (or with atEnd
// at the last batch, kind -1), runs a step of the test on the monitor's thread.
struct FirstRecordsStep {
    Recorder* recorder = nullptr;
    std::function<void()> step;
    bool atEnd = false;
    std::atomic<bool> first{true};
    Gate entered;
    Gate left;

    static void Callback(MonitorRecord* batch, void* user)
    {
        auto* self = static_cast<FirstRecordsStep*>(user);
        self->recorder->Add(batch);
        const bool records = batch->kind >= PELLOGEN_BATCH_EVENTS && batch->kind <= PELLOGEN_BATCH_STATE;
        const bool due = self->atEnd ? batch->kind == PELLOGEN_BATCH_ENDED : records;
        if (!due || !self->first.exchange(false))
            return;
        self->entered.Open();
        self->step();
        self->left.Open();
    }

    // A monitor whose handle was closed in its callback ends on a thread of its own, maybe after
    // its step has gone (a later step may even stand at the same address): such a monitor is given
    // a number that is never handed out twice as its user, and a batch for a step that has gone
    // is dropped.
    static void* Token(const std::shared_ptr<FirstRecordsStep>& step)
    {
        std::lock_guard lock(TokenMutex());
        const uintptr_t token = ++LastToken();
        Live()[token] = step;
        return reinterpret_cast<void*>(token);
    }
    static void ByToken(MonitorRecord* batch, void* token)
    {
        std::shared_ptr<FirstRecordsStep> step;
        {
            std::lock_guard lock(TokenMutex());
            const auto it = Live().find(reinterpret_cast<uintptr_t>(token));
            if (it == Live().end() || !(step = it->second.lock()))
                return;
        }
        Callback(batch, step.get());
    }

private:
    static std::mutex& TokenMutex()
    {
        static std::mutex m;
        return m;
    }
    static uintptr_t& LastToken()
    {
        static uintptr_t last = 0;
        return last;
    }
    static std::map<uintptr_t, std::weak_ptr<FirstRecordsStep>>& Live()
    {
        static std::map<uintptr_t, std::weak_ptr<FirstRecordsStep>> live;
        return live;
    }
};

// The link is free while a monitor's callback runs: another handle's call on it neither waits for
// the callback nor keeps a callback that waits for the call waiting for ever.
class MonitorCallback : public Monitor {
protected:
    void TearDown() override
    {
        gate.Open();
        Monitor::TearDown();
    }
    // Monitors the first controller with `step` at its first records and presents a card to it.
    void StartWithStep(std::function<void()> step)
    {
        Watched& w = *watched[0];
        hook.recorder = &w.recorder;
        hook.step = std::move(step);
        other = Open(GetParam().models[0], w.address);
        ASSERT_TRUE(other);
        ASSERT_EQ(w.object->StartMonitorEx(&FirstRecordsStep::Callback, &hook), 0);
        ASSERT_TRUE(WaitWatching(w));
        InjectEvents(w, 1, 1);
    }
    // A call of another handle of the link, on a thread of its own.
    std::future<int> StartCall()
    {
        return std::async(std::launch::async, [this] {
            SystemTime t{};
            return other->GetTime(&t);
        });
    }
    static bool Within(std::future<int>& f, int ms)
    {
        return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }

    std::unique_ptr<CTamritController> other;
    Gate gate;
    std::atomic<bool> completed{false};
    std::future<int> call;   // ends before `other` goes
    FirstRecordsStep hook;
};

TEST_P(MonitorCallback, ACallOnTheLinkCompletesWhileTheCallbackIsBlocked)
{
    StartWithStep([this] { gate.Wait(2 * kMonitorWaitMs); });
    ASSERT_TRUE(hook.entered.Wait(kMonitorWaitMs));
    call = StartCall();
    completed = Within(call, kMonitorWaitMs);
    EXPECT_FALSE(hook.left.Wait(0)) << "the callback is still blocked";
    gate.Open();
    EXPECT_TRUE(completed) << "the call waited for the callback";
    EXPECT_EQ(call.get(), 0);
}

TEST_P(MonitorCallback, ACallbackThatWaitsForACallOnTheLinkGoesOn)
{
    StartWithStep([this] {
        call = StartCall();
        completed = Within(call, kMonitorWaitMs);
    });
    ASSERT_TRUE(hook.left.Wait(2 * kMonitorWaitMs));
    EXPECT_TRUE(completed) << "the call waited for the callback that waited for it";
    EXPECT_EQ(call.get(), 0);
    Watched& w = *watched[0];
    InjectEvents(w, 2, 3);
    ASSERT_TRUE(w.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 3));
    EXPECT_EQ(w.recorder.Values(PELLOGEN_BATCH_EVENTS), Range(1, 3)) << "the monitor goes on";
}

INSTANTIATE_TEST_SUITE_P(, MonitorCallback, ::testing::ValuesIn(kArrangements), ArrangementName);

// A call made in a callback that never returns leaves the monitor's thread stuck for good, and no
// stop or close could end it any more: the test fails and the process ends here rather than hang.
[[noreturn]] void FailStuck(const std::string& what)
{
    ADD_FAILURE() << what << " did not return: the monitor's thread waits for itself";
    std::fflush(nullptr);
    std::_Exit(1);
}

// Calls that wait for a monitor thread, made in a callback of that very thread through the
// exported functions: each returns, and the monitors go on or end as the call says.
class MonitorCallbackCall : public Monitor {
protected:
    struct Monitored {
        CtrlHandle handle = nullptr;
        Recorder recorder;
        int address = 0;
    };
    void TearDown() override
    {
        // The step belongs to the test's scope, which has ended: the closes below (a last batch)
        // must not run it.
        if (hook)
            hook->first = false;
        for (auto& m : monitored)
            QV_CT_CloseController(m->handle);
        Monitor::TearDown();
    }
    // Every controller of the link monitored through a handle of its own; the first one's
    // callback runs `step` at its first records, or with `atEnd` at its last batch. When the start
    // fails, the step is not run at all: the test returns and its scope ends.
    void StartAll(std::function<void()> step, bool atEnd = false)
    {
        hook.reset();   // before the recorder it writes to
        monitored.clear();
        hook = std::make_shared<FirstRecordsStep>();
        struct StepOffOnFailure {
            FirstRecordsStep& hook;
            ~StepOffOnFailure()
            {
                if (::testing::Test::HasFatalFailure())
                    hook.first = false;
            }
        } stepOff{*hook};
        link.sim.ClearLog();
        for (auto& w : watched) {
            auto m = std::make_unique<Monitored>();
            m->address = w->address;
            ASSERT_EQ(QV_CT_OpenController(TypeOf(GetParam().models[size_t(w->address - 1)]), &link.params,
                                           uint32_t(w->address), kPassword, nullptr, &m->handle),
                      0);
            monitored.push_back(std::move(m));
        }
        hook->recorder = &monitored[0]->recorder;
        hook->step = std::move(step);
        hook->atEnd = atEnd;
        ASSERT_EQ(QV_CT_StartMonitorEx(monitored[0]->handle, &FirstRecordsStep::ByToken, FirstRecordsStep::Token(hook)), 0);
        for (size_t i = 1; i < monitored.size(); ++i)
            ASSERT_EQ(QV_CT_StartMonitorEx(monitored[i]->handle, &Recorder::Callback, &monitored[i]->recorder), 0);
        for (auto& m : monitored)
            ASSERT_TRUE(WaitWatching(m->recorder));
    }
    // A card presented to the first controller: its callback runs the step, which returns.
    void RunStep()
    {
        InjectEvents(*watched[0], 1, 1);
        ASSERT_TRUE(hook->entered.Wait(kMonitorWaitMs));
        if (!hook->left.Wait(kMonitorWaitMs))
            FailStuck("the call in the callback");
    }
    // The monitor of `m` goes on: a card presented to its controller reaches its callback.
    void ExpectGoesOn(Monitored& m, uint32_t card)
    {
        const Watched& w = *watched[size_t(m.address - 1)];
        InjectEvents(w, card, card);
        ASSERT_TRUE(m.recorder.WaitFor([card](const auto& all) {
            for (const auto& b : all)
                if (b.kind == PELLOGEN_BATCH_EVENTS && std::find(b.values.begin(), b.values.end(), card) != b.values.end())
                    return true;
            return false;
        })) << "the monitor of address " << m.address << " goes on";
    }

    std::vector<std::unique_ptr<Monitored>> monitored;
    std::shared_ptr<FirstRecordsStep> hook;
};

TEST_P(MonitorCallbackCall, ACallThatWouldWaitForTheCallbacksOwnThreadReturns)
{
    enum class Call { Stop, Close, OpenDoor };
    struct Case {
        const char* name;
        Call call;
        bool otherOfTheBus;   // on another monitored handle of the serial bus, else on its own
    };
    // A closed handle's monitor ends after the callback, on a thread of its own: closes come last,
    // so that the next start does not meet a monitor still ending on the link.
    const Case cases[] = {
        {"stop of its own monitor", Call::Stop, false},
        {"stop of another monitor of the bus", Call::Stop, true},
        {"door command for its own controller", Call::OpenDoor, false},
        {"close of another monitored handle of the bus", Call::Close, true},
        {"close of its own handle", Call::Close, false},
    };
    for (const Case& c : cases) {
        if ((c.otherOfTheBus && watched.size() < 2) || (c.call == Call::OpenDoor && GetParam().push))
            continue;   // no other monitor on the link; no door command waits for a push thread
        SCOPED_TRACE(c.name);
        const size_t target = c.otherOfTheBus ? 1 : 0;
        std::atomic<int> result{1};
        StartAll([&] {
            const CtrlHandle h = monitored[target]->handle;
            switch (c.call) {
            case Call::Stop: result = QV_CT_StopMonitorEx(h); break;
            case Call::Close: QV_CT_CloseController(h); break;
            case Call::OpenDoor: result = QV_CT_OpenDoor(h, 0x1); break;
            }
        });
        if (!HasFatalFailure())
            RunStep();
        if (HasFatalFailure())
            return;
        Monitored& m = *monitored[target];
        switch (c.call) {
        case Call::Stop:
            EXPECT_EQ(result.load(), PELLOGEN_ERR_IN_MONITOR_CALLBACK) << "not -116: the handle is monitored";
            for (auto& each : monitored)
                ExpectGoesOn(*each, 100 + uint32_t(each->address));
            EXPECT_EQ(QV_CT_StopMonitorEx(m.handle), 0) << "stopped from another thread";
            break;
        case Call::Close:
            ASSERT_TRUE(m.recorder.WaitForStatus(PELLOGEN_BATCH_ENDED)) << "its monitor ends after the callback";
            EXPECT_EQ(QV_CT_GetType(m.handle), kErrInvalidArgument) << "the handle is closed";
            EXPECT_TRUE(link.sim.WaitForLog(
                [&m](const auto& log) {
                    for (const auto& e : log)
                        if (e.kind == Kind::Request && e.command == moncmd::kEnd && e.address == m.address)
                            return true;
                    return false;
                },
                kMonitorWaitMs))
                << "the farewell reached its controller";
            if (c.otherOfTheBus)
                ExpectGoesOn(*monitored[0], 200);
            m.handle = nullptr;
            break;
        case Call::OpenDoor:
            EXPECT_EQ(result.load(), 0) << "the controller's answer";
            EXPECT_EQ(link.sim.Controller(link.endpoint, m.address).doors[0].openCount, 1);
            ExpectGoesOn(m, 300);
            break;
        }
        for (auto& each : monitored) {
            if (each->handle)
                QV_CT_StopMonitorEx(each->handle);
            QV_CT_CloseController(each->handle);
        }
        hook.reset();
        monitored.clear();
    }
}

// A handle of a link that the callback's thread does not serve: its close in the callback stops its
// monitor and frees it before it returns, as a close anywhere else does.
TEST_P(MonitorCallbackCall, ACloseOfAHandleOfAnotherLinkFreesItBeforeItReturns)
{
    SimLink other(Link::Tcp);
    CtrlHandle handle = nullptr;
    ASSERT_EQ(QV_CT_OpenController(TypeOf("VN-610"), &other.params, 1, kPassword, nullptr, &handle), 0);
    Recorder recorder;
    ASSERT_EQ(QV_CT_StartMonitorEx(handle, &Recorder::Callback, &recorder), 0);
    ASSERT_TRUE(WaitGreeted(other.sim));
    std::atomic<bool> endedBeforeReturn{false};
    StartAll([&] {
        QV_CT_CloseController(handle);
        const std::vector<int> statuses = recorder.Statuses();
        endedBeforeReturn = !statuses.empty() && statuses.back() == PELLOGEN_BATCH_ENDED;
    });
    if (!HasFatalFailure())
        RunStep();
    EXPECT_TRUE(endedBeforeReturn) << "its monitor ended (last batch: kind -1) before the close returned";
    EXPECT_EQ(QV_CT_GetType(handle), kErrInvalidArgument) << "the handle is closed";
    ExpectGoesOn(*monitored[0], 400);
}

// The last batch comes while another thread's stop holds the handle: a call on it in the callback
// gives way instead of waiting for the stop, which waits for the callback.
TEST_P(MonitorCallbackCall, ACallOnAHandleWhoseStopWaitsForTheCallbackReturns)
{
    std::atomic<int> result{1};
    StartAll(
        [&] {
            SystemTime t{};
            result = QV_CT_GetTime(monitored[0]->handle, &t);
        },
        true);
    if (HasFatalFailure())
        return;
    auto stop = std::async(std::launch::async, [h = monitored[0]->handle] { return QV_CT_StopMonitorEx(h); });
    if (stop.wait_for(std::chrono::milliseconds(kMonitorWaitMs)) != std::future_status::ready)
        FailStuck("the stop");
    EXPECT_EQ(stop.get(), 0);
    EXPECT_TRUE(hook->left.Wait(0));
    EXPECT_EQ(result.load(), kErrCancelled);
}

INSTANTIATE_TEST_SUITE_P(, MonitorCallbackCall, ::testing::ValuesIn(kArrangements), ArrangementName);

// One controller of a kind, monitored on its own.
class MonitorRules : public ::testing::Test {
protected:
    std::unique_ptr<CTamritController> OpenOn(Link kind, const char* model)
    {
        link = std::make_unique<SimLink>(kind);
        ctrlsim::SimController c;
        c.address = 1;
        c.password = kPassword;
        c.model = *ctrlsim::FindModel(model);
        link->sim.AddController(link->endpoint, c);
        CController* object = nullptr;
        for (const auto& spec : CtrlTypeRegistry::Instance().Models())
            if (std::string(spec.name) == model)
                CtrlTypeRegistry::Instance().Create(spec.type, &object);
        std::unique_ptr<CTamritController> t(static_cast<CTamritController*>(object));
        t->busAddress = 1;
        t->password = kPassword;
        t->SetMonitorTimings(kFast);
        EXPECT_EQ(t->Open(link->params), 0);
        return t;
    }
    int Requests(uint8_t command)
    {
        int n = 0;
        for (const auto& e : link->sim.Log())
            n += e.kind == Kind::Request && e.command == command;
        return n;
    }
    std::unique_ptr<SimLink> link;
    Recorder recorder;
};

TEST_F(MonitorRules, AControllerThatNeverAnswersIsReportedOnce)
{
    auto c = OpenOn(Link::Tcp, "QN-630");
    link->sim.SetAcceptMode(link->endpoint, ctrlsim::AcceptMode::Refuse);
    ASSERT_EQ(c->StartMonitorEx(&Recorder::Callback, &recorder), 0);
    ASSERT_TRUE(recorder.WaitFor([](const auto& all) { return !all.empty(); }));
    // Refused greetings are tried again after a pause, and stay quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * kFast.retryPauseMs));
    ASSERT_EQ(c->StopMonitorEx(), 0);
    EXPECT_EQ(recorder.Statuses(), (std::vector<int>{kErrConnect, PELLOGEN_BATCH_ENDED}));
}

TEST_F(MonitorRules, TwoFailedPollsAreReportedThenTheGreetingRuns)
{
    auto c = OpenOn(Link::Serial, "QB-630");
    ASSERT_EQ(c->StartMonitorEx(&Recorder::Callback, &recorder), 0);
    ASSERT_TRUE(recorder.WaitForStatus(PELLOGEN_BATCH_ONLINE));
    // Under load the first greeting can go unanswered once before one is answered: what follows
    // the first ONLINE is what counts.
    const size_t online = recorder.Size();
    const int greetings = Requests(moncmd::kHandshake);
    // Two polls go unanswered, then the controller answers again.
    link->sim.Update(link->endpoint, 1, [](auto& s) { s.plannedFaults.assign(2, ctrlsim::Faults{.silent = true}); });
    ASSERT_TRUE(recorder.WaitForStatus(PELLOGEN_BATCH_ONLINE, online));
    ASSERT_EQ(c->StopMonitorEx(), 0);
    const std::vector<int> statuses = recorder.Statuses();
    const auto first = std::find(statuses.begin(), statuses.end(), PELLOGEN_BATCH_ONLINE);
    EXPECT_EQ(std::vector<int>(first, statuses.end()),
              (std::vector<int>{PELLOGEN_BATCH_ONLINE, kErrNoAnswer, PELLOGEN_BATCH_ONLINE, PELLOGEN_BATCH_ENDED}));
    EXPECT_EQ(Requests(moncmd::kHandshake), greetings + 1);
}

TEST_F(MonitorRules, ASilentPushConnectionIsReopenedQuietly)
{
    auto c = OpenOn(Link::Tcp, "VN-620");
    ASSERT_EQ(c->StartMonitorEx(&Recorder::Callback, &recorder), 0);
    ASSERT_TRUE(link->sim.WaitForLog([](const auto& log) { return !log.empty(); }, kMonitorWaitMs));
    link->sim.SetPushSilent(link->endpoint, 1, true);
    ASSERT_TRUE(link->sim.WaitForLog(
        [](const auto& log) {
            int requests = 0;
            for (const auto& e : log)
                requests += e.kind == Kind::Request && e.command == moncmd::kHandshake;
            return requests >= 2;
        },
        kMonitorWaitMs));
    EXPECT_EQ(Requests(moncmd::kPushRequest), 2) << "reopened with the push request, then the greeting";
    link->sim.SetPushSilent(link->endpoint, 1, false);
    link->sim.InjectEvent(link->endpoint, 1, ctrlsim::DEventBytes(77, 1, 2, 0, 1, 3, 8, 0, 0));
    ASSERT_TRUE(recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 1));
    EXPECT_TRUE(recorder.Statuses().empty()) << "a reopened connection is no news";
    EXPECT_EQ(c->StartMonitorEx(&Recorder::Callback, &recorder), kErrAlreadyMonitored);
    ASSERT_EQ(c->StopMonitorEx(), 0);
    EXPECT_EQ(recorder.Statuses(), std::vector<int>{PELLOGEN_BATCH_ENDED});
}

// A push controller that never acknowledges the push request, or whose connection never
// completes, is named after one wait of its own however often its state is asked for meanwhile
// (the live monitor asks every half second until it hears from it), and is asked again only after
// the pause.
TEST_F(MonitorRules, ASilentPushControllerIsNamedWhileItsStateIsAskedFor)
{
    struct Case {
        const char* name;
        bool connectHangs;
        int error;
    };
    const Case cases[] = {
        {"no acknowledgement", false, kErrNoAnswer},
        {"the connection hangs", true, kErrConnectTimeout},
    };
    constexpr int kRetryPauseMs = 1000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = OpenOn(Link::Tcp, "VN-620");
        c->SetMonitorTimings({100, 600, kRetryPauseMs});
        if (k.connectHangs)
            link->sim.SetAcceptMode(link->endpoint, ctrlsim::AcceptMode::Stall);
        else
            link->sim.Update(link->endpoint, 1, [](auto& s) { s.steadyFaults.silent = true; });
        Recorder heard;
        ASSERT_EQ(c->StartMonitorEx(&Recorder::Callback, &heard), 0);
        const auto askUntil = [&](const std::function<bool()>& done) {
            const auto end = Clock::now() + korvtest::kHang;
            while (!done() && Clock::now() < end) {
                c->ProduceStateRecord();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return done();
        };
        ASSERT_TRUE(askUntil([&] { return !heard.Statuses().empty(); }));
        EXPECT_EQ(heard.Statuses(), std::vector<int>{k.error});
        if (!k.connectHangs) {
            ASSERT_TRUE(askUntil([&] { return Requests(moncmd::kPushRequest) >= 2; }));
            std::vector<Clock::time_point> asked;
            for (const auto& e : link->sim.Log())
                if (e.kind == Kind::Request && e.command == moncmd::kPushRequest)
                    asked.push_back(e.at);
            for (size_t i = 1; i < asked.size(); ++i)
                EXPECT_GE(asked[i] - asked[i - 1], std::chrono::milliseconds(kRetryPauseMs)) << "push request " << i + 1;
        }
        ASSERT_EQ(c->StopMonitorEx(), 0);
        EXPECT_EQ(heard.Statuses(), (std::vector<int>{k.error, PELLOGEN_BATCH_ENDED})) << "named once";
    }
}

// A push controller that holds records when its monitor starts, reached through a link that can
// hold what the controller sends.
struct PushStart {
    PushStart()
    {
        endpoint = sim.AddTcpEndpoint();
        ctrlsim::SimController c;
        c.address = 1;
        c.password = kPassword;
        c.model = *ctrlsim::FindModel("VN-620");
        c.state[0] = 0x02;
        sim.AddController(endpoint, c);
        for (uint32_t card = 1; card <= 20; ++card)
            sim.InjectEvent(endpoint, 1, ctrlsim::DEventBytes(card, 1, 2, 0, 1, 5, 8, 0, 0));
        sim.InjectAlarm(endpoint, 1, ctrlsim::DAlarmBytes(1, 2, 1, 26, 1, 2, 3, 4, 5));
        route = std::make_unique<linktest::LinkCutter>(sim.Port(endpoint));
        CController* o = nullptr;
        for (const auto& spec : CtrlTypeRegistry::Instance().Models())
            if (std::string(spec.name) == "VN-620")
                CtrlTypeRegistry::Instance().Create(spec.type, &o);
        object.reset(static_cast<CTamritController*>(o));
        object->busAddress = 1;
        object->password = kPassword;
        opened = route->Port() != 0 && object->Open({PELLOGEN_LINK_TCP, INADDR_LOOPBACK, route->Port()}) == 0;
    }
    ~PushStart() { object->StopMonitorEx(); }

    int Requests(uint8_t command) const
    {
        int n = 0;
        for (const auto& e : sim.Log())
            n += e.kind == Kind::Request && e.command == command;
        return n;
    }
    // The controller has handed out every record it held.
    bool RecordsTaken() const
    {
        const auto s = sim.Controller(endpoint, 1);
        return s.live.events.empty() && s.live.alarms.empty();
    }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    std::unique_ptr<linktest::LinkCutter> route;
    std::unique_ptr<CTamritController> object;
    bool opened = false;
    Recorder recorder;
};

bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::milliseconds(kMonitorWaitMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The state request (asked for as the live monitor asks it of a controller not yet heard from)
// lands while the push request waits for its acknowledgement, with that many bytes of the
// acknowledgement through; what the controller sent behind them waits in the link. Every record
// the controller handed out arrives, the state comes once, and the push request is not asked again
// on the connection that already carries the records.
TEST(PushMonitorStart, AStateRequestDuringThePushRequestLosesNothing)
{
    struct Case {
        const char* name;
        uint64_t ackBytesBefore;
    };
    const Case cases[] = {
        {"acknowledgement wholly before", kShortAckSize},
        {"acknowledgement partly before, partly after", 3},
        {"acknowledgement wholly after", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PushStart p;
        ASSERT_TRUE(p.opened);
        p.route->HoldReplies(c.ackBytesBefore);
        ASSERT_EQ(p.object->StartMonitorEx(&Recorder::Callback, &p.recorder), 0);
        ASSERT_TRUE(WaitUntil([&] { return p.RecordsTaken() && p.route->HeldReplyBytes() > kShortAckSize - c.ackBytesBefore; }));
        ASSERT_EQ(p.object->ProduceStateRecord(), 0);
        // Time for the monitor's thread to see the request before the rest comes (on a slower
        // machine the request lands a little later in the same wait).
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        p.route->ReleaseReplies();
        ASSERT_TRUE(p.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 20));
        ASSERT_TRUE(p.recorder.WaitForValues(PELLOGEN_BATCH_ALARMS, 1));
        ASSERT_TRUE(p.recorder.WaitForValues(PELLOGEN_BATCH_STATE, 1));
        EXPECT_EQ(p.recorder.Values(PELLOGEN_BATCH_EVENTS), Range(1, 20));
        EXPECT_EQ(p.recorder.Values(PELLOGEN_BATCH_ALARMS), std::vector<uint32_t>{1});
        EXPECT_EQ(p.recorder.Values(PELLOGEN_BATCH_STATE), std::vector<uint32_t>{3}) << "door 1 in device state 2";
        EXPECT_EQ(p.Requests(moncmd::kPushRequest), 1);
        EXPECT_EQ(p.Requests(moncmd::kStateRequest), 1);
        EXPECT_TRUE(p.recorder.Statuses().empty());
    }
}

// The acknowledgement of the push request (whole, or all but its first bytes) comes only after
// the wait for it: the controller is named "No answer" as any silent one, and the records it pushed
// behind the acknowledgement, with the acknowledgement, arrive all the same over the connection
// that asked.
TEST(PushMonitorStart, ALateAcknowledgementLosesNothing)
{
    constexpr int kHangMs = 60000;
    for (const uint64_t ackBytesBefore : {uint64_t(0), uint64_t(3)}) {
        SCOPED_TRACE(ackBytesBefore);
        PushStart p;
        ASSERT_TRUE(p.opened);
        // A pause longer than the test: a second push request would come only after it.
        p.object->SetMonitorTimings({kMonitorPollIntervalMs, kPushSilenceMs, kHangMs});
        p.route->HoldReplies(ackBytesBefore);
        ASSERT_EQ(p.object->StartMonitorEx(&Recorder::Callback, &p.recorder), 0);
        ASSERT_TRUE(p.recorder.WaitFor(
            [](const auto& all) {
                return std::any_of(all.begin(), all.end(), [](const auto& b) { return b.kind == kErrNoAnswer; });
            },
            kHangMs));
        p.route->ReleaseReplies();
        ASSERT_TRUE(p.recorder.WaitForValues(PELLOGEN_BATCH_EVENTS, 20, kHangMs));
        ASSERT_TRUE(p.recorder.WaitForValues(PELLOGEN_BATCH_ALARMS, 1, kHangMs));
        EXPECT_EQ(p.recorder.Values(PELLOGEN_BATCH_EVENTS), Range(1, 20));
        EXPECT_EQ(p.recorder.Values(PELLOGEN_BATCH_ALARMS), std::vector<uint32_t>{1});
        EXPECT_EQ(p.recorder.Statuses(), std::vector<int>{kErrNoAnswer}) << "named once";
        EXPECT_EQ(p.Requests(moncmd::kPushRequest), 1);
    }
}


// A steady flow of cards (a new card before every poll) with an alarm amid it: the poll names no
// kind, and the controller reports the oldest kind waiting, so the alarm comes within the second
// poll after it.
class MonitorPolled : public Monitor {};

TEST_P(MonitorPolled, AnAlarmAmidASteadyFlowOfCardsComesWithinTheSecondPollAfterIt)
{
    Watched& w = *watched[0];
    StartAll();
    ASSERT_TRUE(WaitWatching(w));
    const auto polls = [&] {
        size_t n = 0;
        for (const auto& e : link.Entries(Kind::Request, w.address))
            n += e.command == moncmd::kPoll;
        return n;
    };
    uint32_t card = 1;
    InjectEvents(w, card, card);
    ++card;
    link.sim.InjectAlarm(link.endpoint, w.address, Alarm(w, 1));
    const size_t pollsBefore = polls();
    size_t pollsWhenSeen = 0;
    constexpr int kTurns = 6;
    for (int turn = 0; turn < kTurns && pollsWhenSeen == 0; ++turn) {
        const size_t before = polls();
        ASSERT_TRUE(WaitUntil([&] { return polls() > before; }));
        InjectEvents(w, card, card);   // the next card comes before the next poll
        ++card;
        if (w.recorder.WaitForValues(PELLOGEN_BATCH_ALARMS, 1, 0))
            pollsWhenSeen = polls();
    }
    if (pollsWhenSeen == 0 && w.recorder.WaitForValues(PELLOGEN_BATCH_ALARMS, 1, kMonitorPollIntervalMs))
        pollsWhenSeen = polls();
    ASSERT_NE(pollsWhenSeen, 0u) << "the alarm waited behind the cards";
    // Within the second poll; the test looks after the next poll went out, and on a loaded machine
    // the reply with the alarm may reach the callback only after that one.
    EXPECT_LE(pollsWhenSeen - pollsBefore, 3u);
}

const Arrangement kPolledArrangements[] = {
    {"NetworkPoll", Link::Tcp, {"QN-610"}, false},
    {"SerialBus", Link::Serial, {"QB-610", "VB-610"}, false},
};

INSTANTIATE_TEST_SUITE_P(, MonitorPolled, ::testing::ValuesIn(kPolledArrangements), ArrangementName);

// Records the controller handed out just before the stop are still on their way when it comes:
// they reach the callback before the end. A polled controller answers its poll late, and the
// poll's replies are read to their end; a push controller's records wait in the link until the
// farewell has gone out, and are received before its answer.
TEST(MonitorStop, RecordsOnTheirWayWhenTheStopComesAreDelivered)
{
    constexpr int kLateMs = 1000;
    struct Case {
        const char* model;
        bool push;
    };
    for (const Case& c : {Case{"QN-610", false}, Case{"VN-610", true}}) {
        SCOPED_TRACE(c.model);
        ctrlsim::ControllerSim sim;
        const int endpoint = sim.AddTcpEndpoint();
        ctrlsim::SimController controller;
        controller.address = 1;
        controller.password = kPassword;
        controller.model = *ctrlsim::FindModel(c.model);
        controller.live.keepAliveMs = 0;
        sim.AddController(endpoint, controller);
        linktest::LinkCutter route(sim.Port(endpoint));
        CController* o = nullptr;
        for (const auto& spec : CtrlTypeRegistry::Instance().Models())
            if (std::string(spec.name) == c.model)
                CtrlTypeRegistry::Instance().Create(spec.type, &o);
        std::unique_ptr<CTamritController> object(static_cast<CTamritController*>(o));
        ASSERT_TRUE(object);
        object->busAddress = 1;
        object->password = kPassword;
        // Replies are awaited longer than they are late.
        object->SetMonitorTimings({100, kPushSilenceMs, 100, 5 * kLateMs, 5 * kLateMs});
        ASSERT_EQ(object->Open({PELLOGEN_LINK_TCP, INADDR_LOOPBACK, c.push ? route.Port() : sim.Port(endpoint)}), 0);
        Recorder recorder;
        ASSERT_EQ(object->StartMonitorEx(&Recorder::Callback, &recorder), 0);
        const auto logged = [&](uint8_t command) {
            for (const auto& e : sim.Log())
                if (e.kind == Kind::Request && e.command == command)
                    return true;
            return false;
        };
        ASSERT_TRUE(WaitUntil([&] { return logged(c.push ? moncmd::kHandshake : moncmd::kPoll); }));
        if (c.push)
            route.HoldReplies(0);
        else
            sim.Update(endpoint, 1, [](ctrlsim::SimController& s) { s.steadyFaults.lateMs = kLateMs; });
        for (uint32_t card = 1; card <= 3; ++card)
            sim.InjectEvent(endpoint, 1, c.push ? ctrlsim::DEventBytes(card, 1, 2, 0, 1, 5, 8, 0, 0)
                                                : ctrlsim::MEventBytes(card, 1, 2, 1, 5, 8, 0, 0));
        ASSERT_TRUE(WaitUntil([&] { return sim.Controller(endpoint, 1).live.events.empty(); })) << "handed out";
        sim.ClearLog();
        auto stopped = std::async(std::launch::async, [&] { return object->StopMonitorEx(); });
        if (c.push) {
            ASSERT_TRUE(WaitUntil([&] { return logged(moncmd::kEnd); })) << "the farewell goes out first";
            route.ReleaseReplies();
        }
        EXPECT_EQ(stopped.get(), 0);
        EXPECT_EQ(recorder.Values(PELLOGEN_BATCH_EVENTS), Range(1, 3));
        const auto batches = recorder.Batches();
        ASSERT_FALSE(batches.empty());
        EXPECT_EQ(batches.back().kind, PELLOGEN_BATCH_ENDED) << "the records come before the end";
    }
}

}  // namespace
}  // namespace pellogen::test
