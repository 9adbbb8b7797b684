// Device steps that clear a controller's memory, cut short after the clearing: by the operator's
// Stop, or by the end of the program (a child process killed while the controller answers). The
// controller's mark is read back from the database file, and the next incremental download must
// send the controller whole.
#include "ServiceTestSupport.h"

#include "access/service/APRequests.h"
#include "access/service/AcServer.h"
#include "KilledChild.h"
#include "tests/support/HangLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <thread>

namespace access_test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;

// What the child process runs, on the program folder of the test that starts it.
const char kChildController[] = "KORVEL_CUT_CHILD_CONTROLLER";
const char kChildStep[] = "KORVEL_CUT_CHILD_STEP";

enum class Step { FullDownload, Initialise };
enum class Cut { Stop, Kill };

constexpr int kHolders = 40;
constexpr int kCardsBeforeTheCut = 25;
// A reply that keeps the device step waiting until the cut comes.
constexpr int kHeldReplyMs = 30000;
constexpr int kWaitMs = korvtest::kHangMs;
constexpr uint8_t kSetCard = 0xBC;
constexpr uint8_t kClearMemory = 0xC6;
constexpr uint8_t kInitialise = 0xB0;

int RunStep(Step step, CAcServer& server, CControllerData& controller)
{
    return step == Step::FullDownload ? server.SetupDownload(controller, nullptr, nullptr) : server.InitCtrl(controller);
}

int CodesInto(void* context, int code, const char16_t*, const char16_t*)
{
    static_cast<std::vector<int>*>(context)->push_back(code);
    return 0;
}

// The number of requests a full download like the one in `log` sends before its card
// kCardsBeforeTheCut (the open itself asks nothing).
size_t RequestsBeforeTheCut(const std::vector<ctrlsim::LogEntry>& log)
{
    size_t index = 0, cards = 0;
    for (const auto& e : log) {
        if (e.kind != Kind::Request)
            continue;
        if (e.command == kSetCard && ++cards == kCardsBeforeTheCut)
            break;
        ++index;
    }
    return index;
}

class DownloadCut : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
        // Card holders of access group 1, which every new controller's readers let in.
        for (int n = 0; n < kHolders; ++n) {
            CEmployeeData holder;
            holder.EmployeeName = QStringLiteral("Holder %1").arg(n);
            holder.EmployeesID = 1;
            holder.CardNumber = 0x100000 + n;
            ASSERT_EQ(server.EmployeeAdd(holder), 0);
        }
    }

    int Mark(int ctrlId) { return int(Int(QStringLiteral("SELECT ModifyFlag FROM Controller WHERE CtrlID = ?"), {ctrlId})); }

    // Runs the step in a child process (this program, its disabled child test) and kills it once
    // the simulator has seen the request of the cut.
    void KilledInTheMiddle(Step step, int ctrlId, ctrlsim::ControllerSim& sim, uint8_t command, size_t count)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildController, QString::number(ctrlId));
        environment.insert(kChildStep, QString::number(int(step)));
        // The program that ends is alone on the database, as the one started after it will be.
        db.Close();
        RunChildUntilKilled(QStringLiteral("DownloadCutChild.*"), environment, sim, command, count, kWaitMs);
    }

    CAcServer server;
};

TEST_F(DownloadCut, AControllerClearedAndCutShortIsMarkedAndTheNextRunSendsItWhole)
{
    struct Case {
        const char* name;
        const char* model;
        quint32 type;
        int doors;
        Step step;
        Cut cut;
    };
    const Case cases[] = {
        {"full download, stopped after the clearing", "QN-610", kTypeQN610, 2, Step::FullDownload, Cut::Stop},
        {"full download, program ended after the clearing", "QN-610", kTypeQN610, 2, Step::FullDownload, Cut::Kill},
        {"fingerprint controller's full download, program ended", "VR-620", 0x10260, 1, Step::FullDownload, Cut::Kill},
        {"initialisation, program ended while the controller answers", "QN-610", kTypeQN610, 2, Step::Initialise,
         Cut::Kill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrlsim::ControllerSim sim;
        const int endpoint = sim.AddTcpEndpoint();
        AddSimulated(sim, endpoint, c.model);
        CControllerData controller = TcpController(QString::fromLatin1(c.name), sim.Port(endpoint), 1, c.type, c.doors);
        ASSERT_EQ(server.CtrlAdd(controller), 0);
        std::vector<int> codes;
        ASSERT_EQ(server.SmartDownload(CodesInto, &codes), 0);
        ASSERT_EQ(Mark(controller.CtrlID), 0);
        ASSERT_EQ(sim.Controller(endpoint, 1).cards.size(), size_t(kHolders)) << "in step before the cut";

        // The request of the cut is the one whose reply is held; the requests before it answer at once.
        const size_t held = c.step == Step::Initialise ? 0 : RequestsBeforeTheCut(sim.Log());
        sim.Update(endpoint, 1, [held](ctrlsim::SimController& s) {
            s.plannedFaults.assign(held, ctrlsim::Faults{});
            s.plannedFaults.push_back(ctrlsim::Faults{.lateMs = kHeldReplyMs});
        });
        sim.ClearLog();
        const uint8_t command = c.step == Step::Initialise ? kInitialise : kSetCard;
        const size_t count = c.step == Step::Initialise ? 1 : size_t(kCardsBeforeTheCut);
        if (c.cut == Cut::Kill) {
            KilledInTheMiddle(c.step, controller.CtrlID, sim, command, count);
        } else {
            std::atomic<int> stop{0};
            int result = 0;
            std::thread worker([&] {
                CAcServer stoppable(&stop);
                result = RunStep(c.step, stoppable, controller);
            });
            ASSERT_TRUE(sim.WaitForLog(
                [&](const std::vector<ctrlsim::LogEntry>& log) { return RequestsOf(log, command) >= count; }, kWaitMs));
            stop = 1;
            worker.join();
            EXPECT_LT(result, 0);
        }
        if (c.step == Step::FullDownload) {
            EXPECT_EQ(RequestsOf(sim.Log(), kClearMemory), 4u) << "cut after the clearing commands";
            EXPECT_LT(sim.Controller(endpoint, 1).cards.size(), size_t(kHolders)) << "half loaded";
        }
        EXPECT_EQ(Mark(controller.CtrlID), 2) << "marked for a full download in the database file";

        // The next Download Changes sends the controller whole.
        sim.Update(endpoint, 1, [](ctrlsim::SimController& s) { s.plannedFaults.clear(); });
        codes.clear();
        EXPECT_EQ(server.SmartDownload(CodesInto, &codes), 0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), int(ProgressFullDownloadStart)), 1);
        EXPECT_EQ(sim.Controller(endpoint, 1).cards.size(), size_t(kHolders));
        EXPECT_EQ(Mark(controller.CtrlID), 0);
        ASSERT_EQ(server.CtrlDel(controller.CtrlID), 0);
    }
}

// The child of DownloadCut: runs one device step on the test's program folder until it is killed.
TEST(DownloadCutChild, DISABLED_RunsTheStep)
{
    if (!ActAsKilledChild())
        GTEST_SKIP() << "run by DownloadCut";
    const int ctrlId = qEnvironmentVariableIntValue(kChildController);
    CAcServer server;
    std::vector<CControllerData> controllers;
    ASSERT_GE(server.CtrlList(CollectInto<CControllerData>, &controllers), 0);
    const auto controller = std::find_if(controllers.begin(), controllers.end(),
                                         [&](const CControllerData& c) { return c.CtrlID == ctrlId; });
    ASSERT_NE(controller, controllers.end());
    RunStep(Step(qEnvironmentVariableIntValue(kChildStep)), server, *controller);
}

} // namespace
} // namespace access_test
