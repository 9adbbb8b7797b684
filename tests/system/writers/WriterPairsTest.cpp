// Two writers of the program on one database file, each through the code the operator's command
// runs, at the same time: where the second meets the first one's transaction it takes its turn,
// and both land. Before, the second failed with "The database refused the statement".
#include "access/monitor/live/MonitorEngine.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "attendance/engine/AtServer.h"
#include "core/OperatorLog.h"
#include "core/User.h"
#include "shell/options/OptionsModel.h"
#include "shell/options/ProgramOptions.h"
#include "tests/support/ModalAnswer.h"
#include "ui/ExMessageBox.h"

#include <QCoreApplication>
#include <QPushButton>
#include <chrono>
#include <future>

namespace {

using namespace access_test;
using namespace std::chrono_literals;

constexpr quint32 kUploadControllerType = 0x10222;  // D family, TCP, 2 doors
constexpr int kCodeCard = 2;
constexpr int kEvents = 3000;                        // about 150 batches, each stored in a transaction

class WriterPairs : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        g_user.m_nUserID = 1;  // the operator log writes only for a logged-in operator
    }
    void TearDown() override
    {
        g_user.m_nUserID = 0;
        ServiceDatabase::TearDown();
    }

    // A VN-610 on a loopback endpoint whose event memory holds kEvents card events; its CtrlID.
    int ControllerWithEvents()
    {
        const int endpoint = sim.AddTcpEndpoint();
        AddSimulated(sim, endpoint, "VN-610");
        CControllerData record = TcpController(QStringLiteral("Lobby"), sim.Port(endpoint), 1, kUploadControllerType, 2);
        EXPECT_EQ(CAcServer().CtrlAdd(record), 0);
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < kEvents; ++i)
            records.push_back(ctrlsim::DEventBytes(5000 + uint64_t(i), 1, kCodeCard, 0, 1, 1 + i / 1440, (i / 60) % 24,
                                                   i % 60, 0));
        sim.Update(endpoint, 1, [&](ctrlsim::SimController& c) { c.events.records = std::move(records); });
        return record.CtrlID;
    }

    // The event upload of the upload pane's worker, on a thread of its own.
    static std::future<int> Upload(int ctrlId)
    {
        return std::async(std::launch::async, [ctrlId] {
            std::atomic<int> stop{0};
            return CAcServer(&stop).EventUpload(ctrlId, nullptr, nullptr);
        });
    }

    // Runs `write` on this thread again and again until `other` ends; how often it ran.
    template <class Write>
    static int WhileRunning(std::future<int>& other, Write write)
    {
        int runs = 0;
        do {
            write(runs++);
            QCoreApplication::processEvents();
        } while (other.wait_for(0ms) != std::future_status::ready);
        return runs;
    }

    ctrlsim::ControllerSim sim;
};

} // namespace

// OK in the options dialog with a new name of an extra employee field, and operator log lines,
// while the upload pane collects a controller's events.
TEST_F(WriterPairs, AnOptionsSaveAndTheOperatorLogBesideAnEventUpload)
{
    const int ctrl = ControllerWithEvents();
    testsupport::ModalAnswer errors("an error box", testsupport::IsWindowOf<CExMessageBox>, [](QWidget* box) {
        static_cast<CExMessageBox*>(box)->Button(0)->click();
        return true;
    }, testsupport::ModalAnswer::kEvery);
    std::future<int> upload = Upload(ctrl);
    OptionsValues stored;
    const int saves = WhileRunning(upload, [&](int run) {
        OptionsModel model(stored);
        model.Edit().extraFieldNames[0] = QStringLiteral("Badge %1").arg(run);
        ProgramOptionsEffects effects;
        ApplyOptions(model, effects);
        stored = model.Current();
        InsertLog(QStringLiteral("pair log %1").arg(run));
    });
    EXPECT_GE(upload.get(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE CtrlID = ?"), {ctrl}), kEvents);
    EXPECT_EQ(errors.Seen(), 0) << "no save was refused";
    EXPECT_EQ(Text(QStringLiteral("SELECT ExtInfoName FROM EmpExtInfo WHERE ExtID = 0")), stored.extraFieldNames[0]);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Log WHERE LogContent LIKE 'pair log %'")), saves)
        << "no log line was lost";
}

// The employee page saves new employees while the live monitor's writer stores the events it shows.
TEST_F(WriterPairs, ARecordPaneSaveBesideTheMonitorsWriter)
{
    constexpr int kRows = 20000;
    LiveRecordStore monitor;
    ASSERT_EQ(monitor.Open(), 0);
    for (int i = 0; i < kRows; ++i) {
        RecordIntent event;
        event.type = 0;
        event.ctrlId = 1;
        event.cardLow = uint32_t(7000 + i);
        event.time = QStringLiteral("2024-03-01 08:00:00");
        monitor.StoreEvent(event, -1, QString());
    }
    // The writer stores what was shown, many rows to a transaction, while the saves run.
    std::future<int> stored = std::async(std::launch::async, [&monitor] {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (monitor.Written() < kRows && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return monitor.Written();
    });
    std::vector<int> results;
    WhileRunning(stored, [&](int run) {
        CEmployeeData employee;
        employee.EmployeeName = QStringLiteral("Saved %1").arg(run);
        employee.Code = QStringLiteral("S%1").arg(run);
        results.push_back(CAcServer().EmployeeAdd(employee));
    });
    EXPECT_EQ(stored.get(), kRows);
    const LiveRecordStore::Unwritten left = monitor.Close();
    EXPECT_EQ(left.rows, 0);
    EXPECT_EQ(monitor.Written(), kRows);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")), kRows);
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), qsizetype(results.size())) << "every save landed";
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE EmployeeName LIKE 'Saved %'")), qint64(results.size()));
}

// The attendance count of a month of many employees writes its results while the upload pane
// collects a controller's events.
TEST_F(WriterPairs, AnEventUploadBesideTheCount)
{
    constexpr int kEmployees = 1500;
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
                                           "d(e) AS (SELECT 0 UNION ALL SELECT e + 1 FROM d WHERE e < 30) ")
                                .arg(kEmployees);
    Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (900, 'Gate', 153)"));
    Exec(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
    Exec(numbers + QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code) SELECT 10000 + i, 'E' || i, "
                                  "'E' || i FROM n"));
    QStringList days;
    for (int day = 1; day <= 31; ++day)
        days << QStringLiteral("D%1").arg(day);
    Exec(numbers + QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) SELECT 10000 + i, "
                                  "'2026-03-01 00:00:00'%2 FROM n")
                       .arg(days.join(u','), QStringLiteral(", 1").repeated(31)));
    Exec(numbers + QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) "
                                  "SELECT 0, 10000 + i, 900, datetime('2026-03-01 08:55:00', '+' || e || ' days'), 0 "
                                  "FROM n, d UNION ALL SELECT 0, 10000 + i, 900, "
                                  "datetime('2026-03-01 18:05:00', '+' || e || ' days'), 1 FROM n, d"));
    const int ctrl = ControllerWithEvents();
    const auto countMonth = [] {
        std::atomic<int> stop{0};
        return CAtServer(&stop).CountResult(nullptr, nullptr, 1, {}, QDate(2026, 3, 1), QDate(2026, 3, 31));
    };
    std::future<int> count = std::async(std::launch::async, countMonth);
    std::future<int> upload = Upload(ctrl);
    EXPECT_GE(upload.get(), 0);
    EXPECT_GE(count.get(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE CtrlID = ?"), {ctrl}), kEvents);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT EmployeeID) FROM AttResult")), kEmployees);
    const qint64 rows = Int(QStringLiteral("SELECT COUNT(*) FROM AttResult"));
    ASSERT_EQ(countMonth(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AttResult")), rows) << "as many rows as a count alone writes";
}
