// The communication password change over three simulated controllers: every way a pass can end,
// what is stored, what each controller holds, and that Adjust brings back one left behind.
// The profile first: the property grid's headers hide the name of its rectangle type.
#include "core/PropertiesManager.h"

#include "access/config/controller/CommPasswordWalk.h"
#include "access/config/controller/tests/CtrlTestSupport.h"
#include "access/service/ControllerLink.h"

#include "communication/tests/CommTestSupport.h"

#include <QTemporaryDir>

namespace {

using namespace ctrl_password;
using ctrl_test::RecordingSink;

constexpr quint16 kOld = 0x1111;
constexpr quint16 kNew = 0xBEEF;
constexpr int kRefused = -106;

// The stored controllers, with one that refuses the new password in the second pass, and one
// that cannot be reached when it is to get the old one back.
class Devices : public StoredControllerPasswords {
public:
    Devices(int failNewAt, int failOldAt = -1)
        : StoredControllerPasswords(nullptr, [this](quint16 p) { stored.push_back(p); }), m_failNewAt(failNewAt),
          m_failOldAt(failOldAt) {}
    int change(int index, quint16 password, const std::vector<quint16>& openWith, bool stoppable) override
    {
        if ((index == m_failNewAt && password == kNew) || (index == m_failOldAt && password == kOld))
            return kRefused;
        return StoredControllerPasswords::change(index, password, openWith, stoppable);
    }
    std::vector<quint16> stored;

private:
    int m_failNewAt;
    int m_failOldAt;
};

class CommPasswordWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_profileDir.isValid());
        g_property.Initialize(m_profileDir.filePath(QStringLiteral("profile.xml")));
        SetCommPassword(kOld);
        ASSERT_EQ(GetCommPassword(), kOld);
    }
    void TearDown() override { g_property.Uninitialize(); }

    commtest::ProgramEnvironment environment;
    QTemporaryDir m_profileDir;
};

TEST_F(CommPasswordWalk, TheNewPasswordIsStoredOnlyWhenEveryControllerTookIt)
{
    const quint16 fallback = GetDefaultCommPassword();
    using Events = std::vector<std::string>;
    struct Case {
        const char* what;
        int controllers;
        int silentInFirstPass;   // -1: none
        int refusesNew;          // -1: none
        int missesGiveBack;      // -1: none
        bool stored;
        std::vector<quint16> held;
        Events events;
    };
    const Case cases[] = {
        {"all succeed", 3, -1, -1, -1, true, {kNew, kNew, kNew},
         {"top", "black 22", "green 12 C1", "green 12 C2", "green 12 C3", "black 23", "log 127", "green 25 C1",
          "green 25 C2", "green 25 C3", "black 16", "log 129"}},
        {"one silent in the first pass", 3, 2, -1, -1, false, {fallback, fallback, kOld},
         {"top", "black 22", "green 12 C1", "green 12 C2", "red 14 C3 ----", "unchanged 15", "log 126"}},
        {"one refusing in the second pass", 3, -1, 1, -1, false, {kOld, fallback, kOld},
         {"top", "black 22", "green 12 C1", "green 12 C2", "green 12 C3", "black 23", "log 127", "green 25 C1",
          "red 26 C2 ----", "green 25 C3", "green 25 C1", "green 25 C3", "unchanged 17", "log 128"}},
        // The last line does not say that those that took it have the old one again.
        {"one refusing in the second pass, one missing the give-back", 3, -1, 1, 0, false, {kNew, fallback, kOld},
         {"top", "black 22", "green 12 C1", "green 12 C2", "green 12 C3", "black 23", "log 127", "green 25 C1",
          "red 26 C2 ----", "green 25 C3", "red 26 C1 ----", "green 25 C3", "unchanged 18", "log 128"}},
        {"no controller", 0, -1, -1, -1, true, {},
         {"top", "black 22", "black 23", "log 127", "black 16", "log 129"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        commtest::ProgramEnvironment fresh;   // an empty database of its own
        SetCommPassword(kOld);
        ctrl_test::StoredSimControllers controllers;
        controllers.Add(c.controllers);
        if (c.silentInFirstPass >= 0)
            controllers.SetSilent(size_t(c.silentInFirstPass), true);
        Devices devices(c.refusesNew, c.missesGiveBack);
        RecordingSink sink;
        std::atomic<int> stop{0};
        const int r = runPasswordChange({kOld, fallback, kNew}, stop, sink, devices);
        EXPECT_EQ(sink.events, c.events);
        EXPECT_EQ(r, c.stored ? 0 : 1);
        EXPECT_EQ(devices.stored, c.stored ? std::vector<quint16>{kNew} : std::vector<quint16>{});
        for (size_t i = 0; i < c.held.size(); ++i)
            EXPECT_EQ(controllers.PasswordOf(i), c.held[i]) << "controller " << i + 1;

        // Adjust opens each with the stored password or the default one and leaves every controller
        // on the stored password: nobody is stranded but one the give-back missed.
        if (c.missesGiveBack >= 0)
            continue;
        if (c.silentInFirstPass >= 0)
            controllers.SetSilent(size_t(c.silentInFirstPass), false);
        SetCommPassword(devices.stored.empty() ? kOld : devices.stored.back());
        CAcServer server;
        EXPECT_EQ(server.ChangeAllCommPassword(GetCommPassword(), CommPasswordCandidates(), nullptr, nullptr),
                  c.controllers == 0 ? 0 : 1);
        for (size_t i = 0; i < c.held.size(); ++i)
            EXPECT_EQ(controllers.PasswordOf(i), GetCommPassword()) << "controller " << i + 1 << " after Adjust";
    }
}

TEST_F(CommPasswordWalk, ADatabaseThatCannotBeReadChangesNothing)
{
    struct Unreadable : CommPasswordDevices {
        int list(std::vector<QString>&) override { return -3001; }
        int change(int, quint16, const std::vector<quint16>&, bool) override { return ++changes, 0; }
        void store(quint16) override { ++stores; }
        int changes = 0;
        int stores = 0;
    } devices;
    RecordingSink sink;
    std::atomic<int> stop{0};
    EXPECT_EQ(runPasswordChange({kOld, GetDefaultCommPassword(), kNew}, stop, sink, devices), 1);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"top", "black 22", "red 24 ----", "unchanged 15", "log 126"}));
    EXPECT_EQ(devices.changes + devices.stores, 0);
}

} // namespace
