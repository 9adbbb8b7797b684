#pragma once

// A fresh system database per test (a program folder of its own), statements to arrange and
// inspect it, and simulated controllers on loopback TCP and on a pseudo-terminal bus.

#include "tests/support/TestPaths.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/db/DataBase.h"
#include "protocol/include/Pellogen.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace access_test {

// A connection of its own to the test's database.
inline CDataBase FreshConnection()
{
    CDataBase fresh;
    fresh.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
    return fresh;
}

class ServiceDatabase : public ::testing::Test {
protected:
    ServiceDatabase() = default;
    // The program folder under `parent`: a memory file system keeps a test that commits thousands
    // of times from waiting for the disk.
    explicit ServiceDatabase(const QString& parent) : m_dir(parent + QStringLiteral("/korvel-test-XXXXXX")) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = ProgramFolder();
        // The English texts of the build name the built-in rows and the log lines.
        if (g_language.GetLanguageCount() == 0) {
            SetProgramFolder(TestProgramDir());
            ASSERT_EQ(g_language.Initialize(), 1);
        }
        SetProgramFolder(m_dir.path());
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        g_property.Initialize(m_dir.filePath(QStringLiteral("profile.xml")));
    }
    void TearDown() override
    {
        db.Close();
        g_property.Uninitialize();
        SetProgramFolder(m_previous);
    }

    // Each helper runs on a connection of its own, so that no result it keeps holds an old view
    // of the database while the service writes.
    static CDataBase Fresh() { return FreshConnection(); }
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_EQ(Fresh().Excute(sql, params), 0) << sql.toStdString();
    }
    // The first column of the first row, or -999 when there is none.
    qint64 Int(const QString& sql, const QVariantList& params = {})
    {
        CDataBase q = Fresh();
        if (q.Query(sql, params) < 0 || !q.HasData() || q.IsNullField(0))
            return -999;
        return q.GetField(0).toLongLong();
    }
    QString Text(const QString& sql, const QVariantList& params = {})
    {
        CDataBase q = Fresh();
        if (q.Query(sql, params) < 0 || !q.HasData())
            return QStringLiteral("<none>");
        return q.GetField(0).toString();
    }
    // Every value of the first column, in result order.
    std::vector<qint64> Ints(const QString& sql, const QVariantList& params = {})
    {
        CDataBase q = Fresh();
        std::vector<qint64> values;
        for (int r = q.Query(sql, params); r >= 0 && q.HasData(); r = q.MoveNext())
            values.push_back(q.GetField(0).toLongLong());
        return values;
    }

    // For the allocator, which works on the caller's open connection.
    CDataBase db;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Controller records of the models the tests use.
constexpr quint32 kTypeQB610 = 0x10022; // M family, serial bus or TCP, 2 doors (1 door: two readers)
constexpr quint32 kTypeQN610 = 0x10122; // M family, TCP
constexpr quint32 kTypeQN630 = 0x10144; // M family, TCP, 4 doors
constexpr quint32 kTypeQB630 = 0x10044; // M family, serial bus or TCP, 4 doors
constexpr uint32_t kTestComIndex = 6;

inline CControllerData TcpController(const QString& name, int port, int address = 1, quint32 type = kTypeQN610,
                                     int doors = 2)
{
    CControllerData c;
    c.CtrlName = name;
    c.CtrlType = type;
    c.DoorNum = doors;
    c.CommMode = 1;
    c.CommString = QStringLiteral("127.0.0.1");
    c.CommData2 = port;
    c.CommAddress = address;
    return c;
}

inline CControllerData SerialController(const QString& name, int address = 1, quint32 type = kTypeQB610, int doors = 2)
{
    CControllerData c;
    c.CtrlName = name;
    c.CtrlType = type;
    c.DoorNum = doors;
    c.CommMode = 0;
    c.CommData1 = int(kTestComIndex);
    c.CommAddress = address;
    return c;
}

// A simulated controller of `model` at bus address 1 of an endpoint, with the current
// communication password.
inline void AddSimulated(ctrlsim::ControllerSim& sim, int endpoint, const char* model)
{
    ctrlsim::SimController c;
    c.address = 1;
    c.password = GetCommPassword();
    c.model = *ctrlsim::FindModel(model);
    sim.AddController(endpoint, c);
}

// A record callback that appends each row to the std::vector<Record> given as context.
template <class Record>
int CollectInto(void* context, Record& row)
{
    static_cast<std::vector<Record>*>(context)->push_back(row);
    return 0;
}

enum class Link { Tcp, Serial };
inline std::string LinkName(const ::testing::TestParamInfo<Link>& info)
{
    return info.param == Link::Serial ? "Serial" : "Tcp";
}

// One simulated controller at bus address 1 on a loopback port or a pty line mapped to
// kTestComIndex, and the record that reaches it.
class SimulatedController {
public:
    // Two doors, or with fourDoors the four-door model of the link.
    explicit SimulatedController(Link link, bool fourDoors = false)
    {
        ctrlsim::SimController c;
        c.address = 1;
        c.password = GetCommPassword();
        if (link == Link::Serial) {
            endpoint = sim.AddPtyEndpoint();
            Pellogen_SetComDevicePath(kTestComIndex, sim.PtyPath(endpoint).c_str());
            c.model = *ctrlsim::FindModel(fourDoors ? "QB-630" : "QB-610");
            record = fourDoors ? SerialController(QStringLiteral("Bus controller"), 1, kTypeQB630, 4)
                               : SerialController(QStringLiteral("Bus controller"));
        } else {
            endpoint = sim.AddTcpEndpoint();
            c.model = *ctrlsim::FindModel(fourDoors ? "QN-630" : "QN-610");
            record = fourDoors ? TcpController(QStringLiteral("Network controller"), sim.Port(endpoint), 1, kTypeQN630, 4)
                               : TcpController(QStringLiteral("Network controller"), sim.Port(endpoint));
        }
        sim.AddController(endpoint, c);
    }
    ~SimulatedController() { Pellogen_SetComDevicePath(kTestComIndex, nullptr); }

    ctrlsim::SimController State() const { return sim.Controller(endpoint, 1); }
    // The requests of one command byte, in order.
    std::vector<ctrlsim::LogEntry> Requests(uint8_t command) const
    {
        std::vector<ctrlsim::LogEntry> out;
        for (const auto& e : sim.Log())
            if (e.kind == ctrlsim::LogEntry::Kind::Request && e.command == command)
                out.push_back(e);
        return out;
    }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    CControllerData record;
};

} // namespace access_test
