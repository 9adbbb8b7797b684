#pragma once

// The building, the database reads and the fixture of the road test: the pieces every step of
// the road shares. The steps are in RoadAccessSteps.cpp (1-6) and RoadAttendanceSteps.cpp (7-9);
// RoadTest.cpp walks them in order.
#include "tests/system/RoadDriver.h"

#include "core/User.h"
#include "core/db/DataBase.h"
#include "protocol/include/Pellogen.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/panes/DockWebPane.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTextStream>
#include <arpa/inet.h>

namespace road {

inline constexpr int kAccess = 0xD000;
inline constexpr int kAttendance = 0xD001;

// Sites of the access subsystem, and the commands the road uses.
inline constexpr int kWeekSite = 5;
inline constexpr int kHolidaySite = 6;
inline constexpr int kControllerSite = 8;
inline constexpr int kGroupSite = 12;
inline constexpr int kDepartmentSite = 14;
inline constexpr int kEmployeeSite = 15;
inline constexpr int kDownloadSite = 17;
inline constexpr int kEventUploadSite = 18;
inline constexpr int kAlarmUploadSite = 19;
inline constexpr unsigned kCmdUpload = 32790;
inline constexpr unsigned kCmdAdd = 32787;
inline constexpr unsigned kCmdSelectAll = CListPaneShell::kCmdSelectAll;
inline constexpr unsigned kCmdLanAdd = 32884;
inline constexpr unsigned kCmdSearch = 32789;
inline constexpr unsigned kCmdAdjustTime = 32792;
inline constexpr unsigned kCmdSmartDownload = 32860;

// Rows of the controller page and of the search dialog.
inline constexpr int kCtrlName = 1, kCtrlType = 2, kCtrlLink = 5, kCtrlComPort = 6, kCtrlBusAddress = 9;
inline constexpr int kSearchMode = 5, kSearchCom = 6, kSearchFirst = 9, kSearchLast = 10;
// Rows of the schedule, department and group pages, and the columns of their grids.
inline constexpr int kNameRow = 1;
inline constexpr int kFirstHolidayRow = 4;
inline constexpr int kRightColumn = 4, kWeekColumn = 5;
inline constexpr uint32_t kGranted = 1;
// Rows of the employee page.
inline constexpr int kEmpName = 0, kEmpCode = 1, kEmpDepartment = 2, kEmpCard = 10, kEmpPin = 11, kEmpGroup = 12;
inline constexpr unsigned kCmdImport = 32789;
inline constexpr unsigned kCmdImportPhoto = 32837;
// The face terminal site and the face site.
inline constexpr int kFaceTerminalSite = 22, kFaceSite = 23;
inline constexpr int kTermName = 1, kTermUse = 2, kTermAddress = 3, kTermPort = 4, kTermPassword = 5;
inline constexpr uint32_t kEnrolmentUse = 0;
inline constexpr unsigned kCmdFaceFromPhoto = 32905;
inline const QString kFacePassword = QStringLiteral("4321");
inline constexpr int kImportSheetRow = 1;

inline const QString kWeekName = QStringLiteral("Office hours");
inline const QString kHolidayName = QStringLiteral("Public holidays");
inline const QString kDepartmentName = QStringLiteral("Works");
inline const QString kGroupName = QStringLiteral("Staff");
// The three readers of the group's rights: the grid's first rows.
inline constexpr int kRightReaders = 3;

inline constexpr uint32_t kTypeQB610 = 0x10022;
// The COM index the bus is reached by (COM4).
inline constexpr uint32_t kBusCom = 3;
inline constexpr uint16_t kNetworkPort = 50000;  // where a controller found on the LAN is reached

inline const QString kPassword = QStringLiteral("Road-4711");

inline constexpr int kTypedHolders = 30;
inline constexpr int kImportedHolders = 20;
inline QString HolderName(int i)
{
    return QStringLiteral("Holder %1").arg(i, 2, 10, QLatin1Char('0'));
}
inline qint64 HolderCard(int i)
{
    return 7100000 + i;
}
inline QString HolderPin(int i)
{
    return QString::number(246000 + i);
}

// The devices of the building: two network controllers of the D family (found by LAN discovery)
// and an RS-485 bus of two M controllers on a pseudo-terminal (found by the bus search).
struct Building {
    struct Network {
        std::string ip;
        ctrlsim::Mac mac;
    };
    static constexpr int kBusAddresses[] = {1, 2};

    // The network controllers sit on loopback addresses of this run's own (a controller found on
    // the LAN is reached at its fixed port), so that runs side by side never meet; an address
    // that is taken all the same is passed over.
    static constexpr int kAddressTries = 50;

    Building()
    {
        const int pid = int(QCoreApplication::applicationPid());
        const ctrlsim::Mac macs[] = {{0x00, 0x1A, 0x2B, 0x00, 0x00, 0x01}, {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x02}};
        int tried = 0;
        for (const ctrlsim::Mac& mac : macs) {
            Network n{{}, mac};
            int endpoint = -1;
            for (; endpoint < 0 && tried < kAddressTries; ++tried) {
                n.ip = QStringLiteral("127.%1.%2.%3")
                           .arg(1 + pid % 250)
                           .arg(1 + (pid / 250 + tried) % 250)
                           .arg(2 + int(addresses.size()))
                           .toStdString();
                endpoint = sim.AddTcpEndpoint(n.ip, kNetworkPort);
            }
            if (endpoint < 0)
                return;  // Ready() says so
            addresses.push_back(n);
            ctrlsim::SimController c;
            c.model = *ctrlsim::FindModel("VN-610");
            c.address = 0;  // a controller added from the LAN list keeps bus address 0
            sim.AddController(endpoint, c);
            network.push_back(endpoint);
            ctrlsim::LanController lan;
            lan.mac = n.mac;
            lan.ip = ntohl(inet_addr(n.ip.c_str()));
            lan.mask = 0xFFFFFF00u;
            lan.modelByte = uint8_t(c.model.modelByte);
            lan.firmware = 0x21;
            discovery.AddController(lan);
        }
        EXPECT_TRUE(face.Start());
        bus = sim.AddPtyEndpoint();
        EXPECT_GE(bus, 0);
        for (int address : kBusAddresses) {
            ctrlsim::SimController c;
            c.model = *ctrlsim::FindModel("QB-610");
            c.address = address;
            sim.AddController(bus, c);
        }
        EXPECT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, discovery.Port()), 0);
        EXPECT_EQ(Pellogen_SetComDevicePath(kBusCom, sim.PtyPath(bus).c_str()), 0);
    }
    ~Building()
    {
        Pellogen_SetDiscoveryTarget(0, 0);
        Pellogen_SetComDevicePath(kBusCom, nullptr);
    }

    // Every simulated controller: endpoint and bus address.
    std::vector<std::pair<int, int>> All() const
    {
        std::vector<std::pair<int, int>> all;
        for (int endpoint : network)
            all.push_back({endpoint, 0});
        for (int address : kBusAddresses)
            all.push_back({bus, address});
        return all;
    }
    int Requests() const
    {
        int count = 0;
        for (const auto& e : sim.Log())
            count += e.kind == ctrlsim::LogEntry::Kind::Request;
        return count;
    }

    // Every device is there to be found.
    bool Ready() const { return network.size() == 2 && bus >= 0 && face.Port() != 0; }

    std::vector<Network> addresses;
    ctrlsim::ControllerSim sim;
    ctrlsim::DiscoverySim discovery;
    facesim::FaceTerminalSim face{kFacePassword.toStdString()};
    std::vector<int> network;
    int bus = -1;
};

// Reads the program's database (the checks only; the road itself goes through the program).
inline QVariantList Column(const QString& sql)
{
    QVariantList values;
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) != 0)
        return values;
    if (db.Query(sql) == 0)
        for (; db.HasData(); db.MoveNext())
            values << db.GetField(0);
    db.Close();
    return values;
}

// The rows of a query with bound values, every column of each.
inline QList<QVariantList> Rows(const QString& sql, const QVariantList& params, int columns)
{
    QList<QVariantList> rows;
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) != 0)
        return rows;
    if (db.Query(sql, params) == 0)
        for (; db.HasData(); db.MoveNext()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c)
                row << db.GetField(c);
            rows << row;
        }
    db.Close();
    return rows;
}

inline int Count(const QString& sql)
{
    const QVariantList values = Column(sql);
    return values.isEmpty() ? -1 : values.front().toInt();
}

// A line of times, printed and kept in build/test-output/road/times.txt.
inline void AppendTime(const QString& line)
{
    std::printf("[road] %s\n", qPrintable(line));
    QDir().mkpath(TestOutputDir() + QStringLiteral("/road"));
    QFile file(TestOutputDir() + QStringLiteral("/road/times.txt"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&file) << line << '\n';
}

// The time of each step, printed and kept for the closing note.
class StepClock {
public:
    explicit StepClock(const char* name) : m_name(name) { m_timer.start(); }
    ~StepClock()
    {
        const QString line = QStringLiteral("%1: %2 s").arg(QLatin1String(m_name)).arg(m_timer.elapsed() / 1000.0, 0, 'f', 1);
        AppendTime(line);
    }

private:
    const char* m_name;
    QElapsedTimer m_timer;
};

// Answers the login with the name offered and this password.
inline ModalAnswers::Answer LogInWith(const QString& password, QString* offered = nullptr)
{
    return [password, offered](QWidget* modal) {
        auto* login = qobject_cast<CDlgLogin*>(modal);
        if (offered)
            *offered = login->NameBox()->text();
        login->PasswordBox()->setText(password);
        login->accept();
        return true;
    };
}

// The shut-down's backup offer is declined.
inline bool DeclineBackup(QWidget* modal)
{
    qobject_cast<QDialog*>(modal)->reject();
    return true;
}

// Where each shown pane of a site sits in the frame, and which are hidden.
inline QList<QPair<QRect, bool>> LayoutOf(CDockSiteBase* site, QWidget* frame)
{
    QList<QPair<QRect, bool>> layout;
    for (CDockPane* pane : site->Panes()) {
        const bool shown = pane->IsDisplay() != 0;
        layout.append({shown ? QRect(pane->mapTo(frame, QPoint(0, 0)), pane->size()) : QRect(), shown});
    }
    return layout;
}

// A layout as one line of text ("x,y,w,h,shown" a pane), for the restarted program to compare.
inline QString LayoutText(const QList<QPair<QRect, bool>>& layout)
{
    QStringList panes;
    for (const auto& [place, shown] : layout)
        panes << QStringLiteral("%1,%2,%3,%4,%5").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()).arg(shown);
    return panes.join(u';');
}

// What the first run leaves for the restarted program to find, in the program folder.
inline const QString kHandOver = QStringLiteral("road-restart.txt");
inline const QString kFolderVariable = QStringLiteral("KORVEL_ROAD_FOLDER");

// Hides the site's help pane through its View menu.
inline void HideHelpPane(CDockSiteBase* site)
{
    std::unique_ptr<QMenu> menu(site->CreateViewMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(site->HelpWebPane(), nullptr);
    const unsigned command = kShowPaneCommandBase + site->HelpWebPane()->PaneId();
    for (QAction* action : menu->actions())
        if (action->data().toUInt() == command) {
            action->trigger();
            break;
        }
    QApplication::processEvents();
    EXPECT_FALSE(site->HelpWebPane()->IsDisplay());
}

class Road : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(TestOutputDir() + QStringLiteral("/road/times.txt"));
        ASSERT_TRUE(copy.IsValid());
        ASSERT_TRUE(building.Ready()) << "a simulated device could not be set up (loopback addresses taken?)";
        savedUser = g_user;
        g_user = CUser();
    }
    void TearDown() override { g_user = savedUser; }

    void StartProgram(const QString& password)
    {
        g_user = CUser();  // a new process: nobody is logged in
        run = std::make_unique<ProgramRun>(copy.Path());
        answers.Expect("CDlgLogin", LogInWith(password, &offeredName));
        ASSERT_EQ(run->App().InitInstance(), 1) << answers.unexpected.join(u'\n').toStdString();
        ASSERT_NE(run->Frame(), nullptr);
        run->Frame()->showNormal();
        run->Frame()->resize(1280, 800);
        QApplication::processEvents();
        op = std::make_unique<Operator>(*run);
    }
    void StopProgram()
    {
        answers.Expect("CDlgDatabaseBackup", DeclineBackup);
        op.reset();
        run->ShutDown();
        run.reset();
    }

public:
    // The steps of the road, in order: 1-6 in RoadAccessSteps.cpp, 7-9 in RoadAttendanceSteps.cpp.
    void FirstStart();
    void Controllers();
    void SchedulesAndGroup();
    void CardHolders();
    void Fingerprint();  // RoadFingerprintStep.cpp
    void SmartDownload();
    void LiveMonitoring();  // RoadMonitorStep.cpp
    void MapMonitoring();   // RoadMonitorStep.cpp, part of LiveMonitoring
    void RecordUpload();
    void ImportPhoto();
    void ChooseGroupInPicker(const QString& name);
    void Face();
    void AttendanceCount();
    void DailyReport();
    void Restart();

    ProgramCopy copy;
    Building building;
    ModalAnswers answers;
    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<Operator> op;
    QString offeredName;
    CUser savedUser;
    int results = 0;  // daily results of the month
    // Records the live monitor showed: they stay in the controllers' memories for the upload.
    int monitoredEvents = 0, monitoredAlarms = 0;
    QStringList controllerNames;
    // The layout of every visited site as it was left, by subsystem and site.
    std::map<std::pair<int, int>, QList<QPair<QRect, bool>>> layouts;
    void KeepLayout(int site)
    {
        layouts[{run->App().ActiveSubSystem()->GetSystemID(), site}] = LayoutOf(op->Site(), run->Frame());
    }
};

} // namespace road
