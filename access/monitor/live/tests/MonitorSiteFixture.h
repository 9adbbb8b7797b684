#pragma once

// A monitoring site opened as the program does, with the program's texts, a fresh database, a
// profile of the test's own, a 16-channel simulated recorder that the video adapter logs in to,
// and simulated controllers stored in the database.

#include "core/PropertiesManager.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "access/shell/AcSites.h"
#include "access/monitor/live/MonitorEngine.h"
#include "access/monitor/map/MapElement.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"
#include "communication/tests/CommTestSupport.h"
#include "MonitorTestSupport.h"
#include "tools/recsim/SimRecorder.h"
#include "ui/UiServices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace monitor_test {

class MonitorSiteFixture : public ::testing::Test {
protected:
    explicit MonitorSiteFixture(uint16_t recorderPort) : m_recorderPort(recorderPort) {}

    void SetUp() override
    {
        SetUiProfile(&profile);
        ASSERT_TRUE(profileDir.isValid());
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
        savedLink = GlobalDvrLink();
        savedSystem = VideoSystemSetting();
        SimRecorderSettings settings;
        settings.port = m_recorderPort;
        settings.password = QStringLiteral("pw");
        recorder = std::make_unique<SimRecorder>(settings);
        SetVideoSystemSetting(kVideoDvr);
        SetRecorderSdkMaker([](RecorderDialect d) { return SimRecorderSdk(d); });
        DvrLinkParam& link = GlobalDvrLink();
        link.DVRAddress = QStringLiteral("127.0.0.1");
        link.Port = m_recorderPort;
        link.UserName = QStringLiteral("admin");
        link.Password = QStringLiteral("pw");
        link.NoDevice = 0;
    }
    void TearDown() override
    {
        if (site)
            site->DestroySite();
        site.reset();
        SetRecorderSdkMaker(nullptr);
        GlobalDvrLink() = savedLink;
        SetVideoSystemSetting(savedSystem);
        g_property.Uninitialize();
        SetUiProfile(nullptr);
    }
    // A simulated controller of a model on an endpoint of its own, stored under a name: its
    // CtrlID; endpoint receives the endpoint.
    int AddController(const char* name, const char* model, quint32 type, int doors, int& endpoint)
    {
        endpoint = sim.AddTcpEndpoint();
        access_test::AddSimulated(sim, endpoint, model);
        CControllerData c = access_test::TcpController(QString::fromLatin1(name), sim.Port(endpoint), 1, type, doors);
        CAcServer server;
        EXPECT_EQ(server.CtrlAdd(c), 0);
        const ctrlsim::ModelInfo* info = ctrlsim::FindModel(model);
        if (info && info->family == 'D' && !info->serialBus)
            m_pushing[c.CtrlID] = endpoint;
        return c.CtrlID;
    }
    // The engine monitors `count` controllers, and each one that pushes its records has its push
    // connection standing and, where the monitor draws states, has given its state through it:
    // what happens there from now on is pushed to a monitor that is past greeting it.
    bool Watching(MonitorEngine& engine, size_t count) const
    {
        if (engine.Monitored().size() != count)
            return false;
        for (const MonitorContext& c : engine.Monitored()) {
            const auto it = m_pushing.find(c.CtrlID);
            if (it == m_pushing.end())
                continue;
            if (sim.Controller(it->second, 1).live.pushConnection < 0)
                return false;
            const CMapElement2* door = engine.StateElements().Element(c.CtrlID, 0, kElemDoor);
            if (engine.Core().Policy().drawsStates && door && door->BaseState() == 0)
                return false;
        }
        return true;
    }
    void Open(int siteId)
    {
        site = CreateAcSite(siteId);
        ASSERT_TRUE(site);
        site->resize(1200, 760);
        ASSERT_EQ(site->Create(nullptr, siteId), 1);
        site->show();
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    QTemporaryDir profileDir;
    DvrLinkParam savedLink;
    int savedSystem = 0;
    std::unique_ptr<SimRecorder> recorder;
    ctrlsim::ControllerSim sim;
    std::unique_ptr<CAcSite> site;

private:
    uint16_t m_recorderPort;
    std::map<int, int> m_pushing; // CtrlID -> endpoint
};

} // namespace monitor_test
