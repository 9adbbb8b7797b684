// The stored baud rates: table SerialPort, the serial factory and the protocol library.
#include "CommTestSupport.h"
#include "communication/PortRates.h"
#include "communication/SerialChannel.h"
#include "core/CodePage.h"
#include "core/tests/DataBaseTestSupport.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <Pellogen.h>

#include <cstdlib>
#include <map>

namespace {

// A controller on a simulated line at COM index port; the library's rate shows on the line
// once the library has talked to it.
struct LibraryLine {
    ctrlsim::ControllerSim sim;
    int line = -1;
    int port;

    explicit LibraryLine(int comIndex) : port(comIndex)
    {
        line = sim.AddPtyEndpoint();
        ctrlsim::SimController c;
        c.address = 1;
        c.model = *ctrlsim::FindModel("QB-610");
        sim.AddController(line, c);
        SetSerialDevicePath(port, QString::fromStdString(sim.PtyPath(line)));
    }
    ~LibraryLine() { SetSerialDevicePath(port, QString()); }

    int RateUsedByLibrary()
    {
        char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
        tagCtrlTypeInfo info{};
        info.name = name;
        CommParams params{PELLOGEN_LINK_SERIAL, uint32_t(port), 0};
        EXPECT_EQ(QV_CT_DetectController(&params, 1, &info, nullptr), 0);
        return sim.LineBaud(line);
    }

    // The bytes of the platform id that the library sent for `id`.
    std::vector<uint8_t> PlatformIdSent(const char16_t* id)
    {
        CommParams params{PELLOGEN_LINK_SERIAL, uint32_t(port), 0};
        CtrlHandle handle = nullptr;
        EXPECT_EQ(QV_CT_OpenController(0x10022, &params, 1, 0, nullptr, &handle), 0);
        EXPECT_EQ(QV_CT_SetSupervisePlatform(handle, 0x7F000001, 7000, id), 0);
        QV_CT_CloseController(handle);
        const auto settings = sim.Controller(line, 1).settings;
        const auto sent = settings.find(0xEB);
        return sent == settings.end() ? std::vector<uint8_t>() : std::vector<uint8_t>(sent->second.begin() + 6, sent->second.end());
    }
};

std::map<int, int> StoredRates()
{
    std::map<int, int> rates;
    CDataBase db;
    EXPECT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    EXPECT_GE(db.Query(QStringLiteral("SELECT PortID, Rate FROM SerialPort")), 0);
    for (; db.HasData(1); db.MoveNext())
        rates[db.GetField(0).toInt()] = db.GetField(1).toInt();
    return rates;
}

void StoreRows(const std::map<int, int>& rows)
{
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    ASSERT_EQ(db.Excute(QStringLiteral("DELETE FROM SerialPort")), 0);
    for (const auto& [port, rate] : rows)
        ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO SerialPort(PortID, Rate) VALUES(?, ?)"), {port, rate}), 0);
}

// The process's only call of InitCommunication.
TEST(PortRates, StartUpLoadsTheTableOnceIntoFactoryAndLibraryAndGivesTheLibraryTheCodePage)
{
    const commtest::KeepPortRates rates;
    commtest::ProgramEnvironment env;
    struct RestoreCodePage {
        ~RestoreCodePage()
        {
            SetMbcsCodePage({});
            Pellogen_SetTextCodePage(nullptr);
        }
    } restoreCodePage;
    SetMbcsCodePage("CP1252");   // as the profile's System/CodePage sets it before start-up
    StoreRows({{0, 9600}, {2, 4800}, {5, 19200}, {25, 9600}});
    ASSERT_GE(InitCommunication(), 0);
    {
        LibraryLine line(0);
        EXPECT_EQ(line.PlatformIdSent(u"Caf\u00e9"), (std::vector<uint8_t>{'C', 'a', 'f', 0xE9, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}))
            << "the platform id goes in the program's legacy code page";
    }

    const struct {
        int port, rate;
    } table[] = {{0, 9600}, {1, 19200}, {2, 4800}, {5, 19200}, {19, 19200}, {25, 9600}};
    for (const auto& c : table) {
        int rate = 0;
        EXPECT_EQ(GetPortRate(&rate, c.port), 0);
        EXPECT_EQ(rate, c.rate) << "COM index " << c.port;
    }
    {
        LibraryLine line(0);
        EXPECT_EQ(line.RateUsedByLibrary(), 9600);
    }
    {
        LibraryLine line(2);
        EXPECT_EQ(line.RateUsedByLibrary(), 19200) << "the library refuses 4800 and keeps its default";
    }

    StoreRows({{0, 19200}});
    EXPECT_EQ(InitCommunication(), 0);
    int rate = 0;
    GetPortRate(&rate, 0);
    EXPECT_EQ(rate, 9600) << "a second start-up reads nothing";
}

// Ends the process with 3 when the start-up fails over a table whose last rows cannot be read.
void StartUpOverADamagedTable()
{
    commtest::ProgramEnvironment env;
    std::map<int, int> rows;
    for (int port = 0; port < 2000; ++port)  // rows over several pages
        rows[port] = 19200;
    StoreRows(rows);
    DamageLastRowsPage(QStringLiteral("SerialPort"));
    std::_Exit(InitCommunication() < 0 ? 3 : 0);
}

// A table that cannot be read to its end fails the start-up instead of leaving the ports after the
// damage at the default rate. Run in a process of its own: the start-up reads the table once.
TEST(PortRatesRead, ATableReadOnlyInPartFailsTheStartUp)
{
    struct KeepStyle {
        std::string style = GTEST_FLAG_GET(death_test_style);
        ~KeepStyle() { GTEST_FLAG_SET(death_test_style, style); }
    } keepStyle;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartUpOverADamagedTable(), testing::ExitedWithCode(3), "");
}

TEST(PortRates, SaveInsertsOrUpdatesThenHandsTheRateOn)
{
    const commtest::KeepPortRates rates;
    commtest::ProgramEnvironment env;
    LibraryLine line(9);
    EXPECT_GE(SavePortRate(9, nullptr, 9600), 0);
    EXPECT_EQ(StoredRates(), (std::map<int, int>{{9, 9600}}));
    int rate = 0;
    GetPortRate(&rate, 9);
    EXPECT_EQ(rate, 9600);
    EXPECT_EQ(line.RateUsedByLibrary(), 9600);

    EXPECT_GE(SavePortRate(9, nullptr, 19200), 0);
    EXPECT_GE(SavePortRate(10, nullptr, 9600), 0);
    EXPECT_EQ(StoredRates(), (std::map<int, int>{{9, 19200}, {10, 9600}})) << "one row per port";
    EXPECT_EQ(line.RateUsedByLibrary(), 19200);

    std::atomic<int> stop{1};
    EXPECT_EQ(SavePortRate(9, &stop, 9600), -53);
    GetPortRate(&rate, 9);
    EXPECT_EQ(rate, 19200) << "a failed save changes nothing in memory";
    EXPECT_EQ(StoredRates()[9], 19200);
    EXPECT_EQ(line.RateUsedByLibrary(), 19200);
    SavePortRate(10, nullptr, 19200);
}

}  // namespace
