// A door opening confirmed while the controller is frozen (the simulator command stopped with
// SIGSTOP, its connections open) and thawed once the library has given up on it: the door opens
// once, and the operator's line says that whether it opened is not known. Over each way the
// monitor reaches a controller: pushed records, polled TCP and a serial bus.
#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/DockPhoto.h"
#include "access/monitor/live/MonitorEngine.h"
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/monitor/map/MapElement.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "controller/CommSettings.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "tools/ctrlsim/controller/tests/CtrlsimProcess.h"
#include "../../map/tests/MapProbes.h"

#include "MonitorTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <unistd.h>
#include <fstream>
#include <thread>

using namespace access_test;

namespace {

class SilentSound : public ISoundSink {
public:
    void Play(MonitorSound) override {}
};

// The simulator command with one controller, and the lines it says, collected as they come.
class FrozenSimCommand {
public:
    explicit FrozenSimCommand(const std::vector<std::string>& options) : m_process(CTRLSIM_COMMAND, options)
    {
        m_endpoint = m_process.ReadLine();
        m_reader = std::thread([this] {
            for (std::string line; !(line = m_process.ReadLine()).empty();) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
            }
        });
    }
    ~FrozenSimCommand()
    {
        m_process.End();
        m_reader.join();
    }
    // "tcp HOST:PORT" or "pty PATH".
    const std::string& Endpoint() const { return m_endpoint; }
    void Signal(int signal) { m_process.Signal(signal); }
    int Count(const std::string& part)
    {
        std::lock_guard lock(m_mutex);
        return int(std::count_if(m_lines.begin(), m_lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

private:
    ctrlsim::test::CtrlsimProcess m_process;
    std::string m_endpoint;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_reader;
};

class FrozenControllerTest : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        g_user.m_nUserID = 1;
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');
        g_user.SetRight(22, 1);
        grid = std::make_unique<CAcDockCtrlIcon>(std::make_unique<map_test::ManualBlinkTimer>());
        engine = std::make_unique<MonitorEngine>(MonitorVariant::List, nullptr);
        engine->StateElements().SetFinder([this](int c, int o, int t) { return grid->FindElement(c, o, t); });
        engine->SetLists(&events, &alarms);
        engine->SetPhoto(&photoPane);
        engine->SetSound(&sound);
        engine->SetReport([this](const QString& text, uint32_t colour) {
            allLines << text;
            if (colour == kColourRed)
                redLines << text;
        });
        engine->SetTickClock([this] { return ticks.load(); });
    }
    void TearDown() override
    {
        engine.reset();
        grid.reset();
        Pellogen_SetComDevicePath(kTestComIndex, nullptr);
        g_user.m_nUserID = 0;
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');
        ServiceDatabase::TearDown();
    }
    CMonitorDevice Device(int ctrlId) { return monitor_test::MonitorDeviceOf(server, ctrlId); }
    bool BoxShows(const QString& request) const
    {
        CAcDlgRemoteOpen* box = engine->RemoteDialog();
        return box && box->isVisible() && box->MessageText().contains(request);
    }
    // OK clicked on the box once the door has been shown for the guard's time.
    void ClickOk()
    {
        ticks += CAcDlgRemoteOpen::kSeenMs;
        monitor_test::Click(monitor_test::ButtonOf(engine->RemoteDialog(), LangText(1, 2, 1)));
    }

    CAcServer server;
    std::atomic<uint32_t> ticks{1000};
    std::unique_ptr<CAcDockCtrlIcon> grid;
    CAcDockEventList events;
    CAcDockAlarmList alarms;
    CDockPhoto photoPane;
    SilentSound sound;
    QStringList redLines;
    QStringList allLines;
    std::unique_ptr<MonitorEngine> engine;
};

TEST_F(FrozenControllerTest, ADoorOkToAControllerThatAnswersTooLateOpensTheDoorOnceAndSaysItIsNotKnown)
{
    struct Case {
        const char* name;
        const char* model;
        quint32 type;
        bool serial;
    };
    const Case cases[] = {
        {"Push", "VN-610", monitor_test::kTypeVN610, false},
        {"Polled", "QN-610", kTypeQN610, false},
        {"Serial", "QB-610", kTypeQB610, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A card at reader 1 a second after the start; the controller asks for its door to be opened.
        const int address = c.serial ? 1 : 0;
        const std::string script = testing::TempDir() + "/frozen-" + c.name + "-" + std::to_string(getpid()) + ".txt";
        std::ofstream(script) << "1 card " << address << " 1 4711\n";
        std::vector<std::string> options{"--model", c.model, "--addr", std::to_string(address), "--password",
                                         std::to_string(GetCommPassword()), "--say-openings", "--script", script};
        if (c.serial)
            options.insert(options.begin(), "--pty");
        else
            options.insert(options.begin(), {"--tcp", "127.0.0.1:0"});
        FrozenSimCommand sim(options);
        CControllerData row;
        if (c.serial) {
            ASSERT_EQ(sim.Endpoint().rfind("pty ", 0), 0u) << sim.Endpoint();
            Pellogen_SetComDevicePath(kTestComIndex, sim.Endpoint().substr(4).c_str());
            row = SerialController(QString::fromLatin1(c.name), address, c.type);
        } else {
            unsigned port = 0;
            ASSERT_EQ(std::sscanf(sim.Endpoint().c_str(), "tcp %*[^:]:%u", &port), 1) << sim.Endpoint();
            row = TcpController(QString::fromLatin1(c.name), int(port), address, c.type);
        }
        ASSERT_EQ(server.CtrlAdd(row), 0);
        ASSERT_TRUE(grid->AddController(Device(row.CtrlID)));
        const QString door = row.CtrlName + u'-' + monitor_test::StoredDoorName(row.CtrlID, 0);

        ASSERT_TRUE(engine->Start({{row.CtrlID, {}}}));
        ASSERT_TRUE(monitor_test::WaitFor([&] { return BoxShows(door); }));
        sim.Signal(SIGSTOP);
        ClickOk();
        ASSERT_TRUE(monitor_test::WaitFor([&] { return engine->RemoteDialog() == nullptr; })) << "OK taken";
        // The library gives up on the frozen controller.
        ASSERT_TRUE(monitor_test::WaitFor([&] { return redLines.filter(door).size() > 0; }))
            << allLines.join(u'\n').toStdString();
        sim.Signal(SIGCONT);
        EXPECT_EQ(redLines.filter(door).join(u'\n').toStdString(),
                  Fmt(LangText(1, 0xD000001A, 48), door).toStdString());
        engine->Stop();
        ASSERT_TRUE(monitor_test::WaitFor([&] { return !engine->Running(); }));

        // The controller, thawed, has read all that reached it before a second door's opening,
        // sent after it on the same line or behind it in the controller's queue of connections.
        ASSERT_EQ(server.OpenGate(row.CtrlID, 1), 0);
        ASSERT_TRUE(monitor_test::WaitFor([&] { return sim.Count(" door 2 (") == 1; }));
        EXPECT_EQ(sim.Count(" door 1 ("), 1) << "the confirmed door opened once";
        Pellogen_SetComDevicePath(kTestComIndex, nullptr);
        redLines.clear();
        allLines.clear();
    }
}

} // namespace
