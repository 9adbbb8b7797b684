// The road of a card holder through the real program, end to end: the program starts from a
// copy of its folder with both plug-ins, against two network controllers and a bus of two on a
// pseudo-terminal (simulated), and the operator walks the sites, panes, pages and dialogs step by
// step. Each step's site is rendered to build/test-output/road/ and each step's time is printed
// and written to build/test-output/road/times.txt.
#include "tests/system/RoadDriver.h"

#include "core/User.h"
#include "core/db/DataBase.h"
#include "protocol/include/Pellogen.h"
#include "shell/frame/MainMenu.h"
#include "tests/support/XlsTestWriter.h"
#include "tests/support/XlsxTestReader.h"
#include "shell/printing/ListPrintJob.h"
#include "shell/printing/PrintList.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/ExMessageBox.h"
#include "ui/bars/ExToolBar.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/panes/DockWebPane.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/propgrid/PropKinds.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <arpa/inet.h>
#include <bit>
#include <set>

namespace {

using namespace road;

constexpr int kAccess = 0xD000;
constexpr int kAttendance = 0xD001;
// Attendance sites and commands.
constexpr int kShiftSite = 14;
constexpr int kCountSite = 21;
constexpr unsigned kCmdSaveCalendar = 5, kCmdStopCalendar = 6;
constexpr int kDutySite = 36;
constexpr unsigned kCmdCountAll = 32846;
constexpr unsigned kCmdQuery = 4;
constexpr int kCountStartRow = 1, kCountEndRow = 2;
constexpr int kReportStartRow = 4, kReportEndRow = 5;

// Sites of the access subsystem, and the commands the road uses.
constexpr int kWeekSite = 5;
constexpr int kHolidaySite = 6;
constexpr int kControllerSite = 8;
constexpr int kGroupSite = 12;
constexpr int kDepartmentSite = 14;
constexpr int kEmployeeSite = 15;
constexpr int kDownloadSite = 17;
constexpr int kEventUploadSite = 18;
constexpr int kAlarmUploadSite = 19;
constexpr unsigned kCmdUpload = 32790;
constexpr unsigned kCmdAdd = 32787;
constexpr unsigned kCmdSelectAll = CListPaneShell::kCmdSelectAll;
constexpr unsigned kCmdLanAdd = 32884;
constexpr unsigned kCmdSearch = 32789;
constexpr unsigned kCmdAdjustTime = 32792;
constexpr unsigned kCmdSmartDownload = 32860;

// Rows of the controller page and of the search dialog.
constexpr int kCtrlName = 1, kCtrlType = 2, kCtrlLink = 5, kCtrlComPort = 6, kCtrlBusAddress = 9;
constexpr int kSearchMode = 5, kSearchCom = 6, kSearchFirst = 9, kSearchLast = 10;
// Rows of the schedule, department and group pages, and the columns of their grids.
constexpr int kNameRow = 1;
constexpr int kFirstHolidayRow = 4;
constexpr int kRightColumn = 4, kWeekColumn = 5;
constexpr uint32_t kGranted = 1;
// Rows of the employee page.
constexpr int kEmpName = 0, kEmpCode = 1, kEmpDepartment = 2, kEmpCard = 10, kEmpPin = 11, kEmpGroup = 12;
constexpr unsigned kCmdImport = 32789;
constexpr unsigned kCmdImportPhoto = 32837;
// The face terminal site and the face site.
constexpr int kFaceTerminalSite = 22, kFaceSite = 23;
constexpr int kTermName = 1, kTermUse = 2, kTermAddress = 3, kTermPort = 4, kTermPassword = 5;
constexpr uint32_t kEnrolmentUse = 0;
constexpr unsigned kCmdFaceFromPhoto = 32905;
const QString kFacePassword = QStringLiteral("4321");
constexpr int kImportSheetRow = 1;

const QString kWeekName = QStringLiteral("Office hours");
const QString kHolidayName = QStringLiteral("Public holidays");
const QString kDepartmentName = QStringLiteral("Works");
const QString kGroupName = QStringLiteral("Staff");
const QString kDayRuleName = QStringLiteral("Day");
// The three readers of the group's rights: the grid's first rows.
constexpr int kRightReaders = 3;

constexpr uint32_t kTypeQB610 = 0x10022;
// The COM index the bus is reached by (COM4).
constexpr uint32_t kBusCom = 3;
constexpr uint16_t kNetworkPort = 50000;  // where a controller found on the LAN is reached

const QString kPassword = QStringLiteral("Road-4711");

constexpr int kTypedHolders = 30;
constexpr int kImportedHolders = 20;
QString HolderName(int i)
{
    return QStringLiteral("Holder %1").arg(i, 2, 10, QLatin1Char('0'));
}
// The month of the road so far: from its first day to today.
QDate MonthStart()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// Punches of the month (day of the month, holder, time) and the daily results they must give on
// a day rule of 09:00-18:00: the first and last punch of the day, minutes late and early.
struct Punch {
    int day;
    int holder;
    QTime at;
};
const Punch kPunches[] = {{1, 1, QTime(8, 55)}, {1, 1, QTime(18, 5)},  {1, 2, QTime(9, 20)},
                          {1, 2, QTime(17, 30)}, {2, 4, QTime(8, 50)}, {2, 5, QTime(8, 58)}, {2, 5, QTime(20, 10)}};
// A clock time as the results store it (hour x 256 + minute); 0xFFFF: no punch.
constexpr int T(int hour, int minute) { return hour * 256 + minute; }
constexpr int kNoPunch = 0xFFFF;
struct DayResult {
    int day;
    int holder;
    int on, off;
    int late, early;
};
const DayResult kResults[] = {
    {1, 1, T(8, 55), T(18, 5), 0, 0},   // on time
    {1, 2, T(9, 20), T(17, 30), 20, 30}, // late, left early
    {2, 4, T(8, 50), kNoPunch, 0, 0},    // the leaving punch is missing
    {2, 5, T(8, 58), T(20, 10), 0, 0},   // stayed two hours longer
    {2, 1, kNoPunch, kNoPunch, 0, 0},    // no punch at all
};

qint64 HolderCard(int i)
{
    return 7100000 + i;
}
QString HolderPin(int i)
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
QVariantList Column(const QString& sql)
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
QList<QVariantList> Rows(const QString& sql, const QVariantList& params, int columns)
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

int Count(const QString& sql)
{
    const QVariantList values = Column(sql);
    return values.isEmpty() ? -1 : values.front().toInt();
}

// The time of each step, printed and kept for the closing note.
class StepClock {
public:
    explicit StepClock(const char* name) : m_name(name) { m_timer.start(); }
    ~StepClock()
    {
        const QString line = QStringLiteral("%1: %2 s").arg(QLatin1String(m_name)).arg(m_timer.elapsed() / 1000.0, 0, 'f', 1);
        std::printf("[road] %s\n", qPrintable(line));
        QDir().mkpath(TestOutputDir() + QStringLiteral("/road"));
        QFile file(TestOutputDir() + QStringLiteral("/road/times.txt"));
        if (file.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&file) << line << '\n';
    }

private:
    const char* m_name;
    QElapsedTimer m_timer;
};

// Answers the login with the name offered and this password.
ModalAnswers::Answer LogInWith(const QString& password, QString* offered = nullptr)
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
bool DeclineBackup(QWidget* modal)
{
    qobject_cast<QDialog*>(modal)->reject();
    return true;
}

// Where each shown pane of a site sits in the frame, and which are hidden.
QList<QPair<QRect, bool>> LayoutOf(CDockSiteBase* site, QWidget* frame)
{
    QList<QPair<QRect, bool>> layout;
    for (CDockPane* pane : site->Panes()) {
        const bool shown = pane->IsDisplay() != 0;
        layout.append({shown ? QRect(pane->mapTo(frame, QPoint(0, 0)), pane->size()) : QRect(), shown});
    }
    return layout;
}

// A layout as one line of text ("x,y,w,h,shown" a pane), for the restarted program to compare.
QString LayoutText(const QList<QPair<QRect, bool>>& layout)
{
    QStringList panes;
    for (const auto& [place, shown] : layout)
        panes << QStringLiteral("%1,%2,%3,%4,%5").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()).arg(shown);
    return panes.join(u';');
}

// What the first run leaves for the restarted program to find, in the program folder.
const QString kHandOver = QStringLiteral("road-restart.txt");
const QString kFolderVariable = QStringLiteral("KORVEL_ROAD_FOLDER");

// Hides the site's help pane through its View menu.
void HideHelpPane(CDockSiteBase* site)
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
    // The steps of the road, in order.
    void FirstStart();
    void Controllers();
    void SchedulesAndGroup();
    void CardHolders();
    void SmartDownload();
    void RecordUpload();
    void ImportPhoto();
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
    QStringList controllerNames;
    // The layout of every visited site as it was left, by subsystem and site.
    std::map<std::pair<int, int>, QList<QPair<QRect, bool>>> layouts;
    void KeepLayout(int site)
    {
        layouts[{run->App().ActiveSubSystem()->GetSystemID(), site}] = LayoutOf(op->Site(), run->Frame());
    }
};

// 1: the first start on an empty folder; the administrator sets a password and logs in again.
void Road::FirstStart()
{
    StepClock clock("1 first start, login, password");
    ASSERT_FALSE(QFile::exists(copy.File(QStringLiteral("Database/Property2.mdb"))));
    StartProgram(QString());
    EXPECT_EQ(offeredName, QStringLiteral("Administrator"));
    EXPECT_GT(g_user.m_nUserID, 0);
    EXPECT_TRUE(QFile::exists(copy.File(QStringLiteral("Database/Property2.mdb"))));
    ASSERT_EQ(run->App().SubSystems().size(), 2) << "both plug-ins are hosted";

    answers.Expect("CDlgChangePwd", [](QWidget* modal) {
        auto* dialog = qobject_cast<CDlgChangePwd*>(modal);
        dialog->OldBox()->clear();
        dialog->NewBox()->setText(kPassword);
        dialog->RepeatBox()->setText(kPassword);
        dialog->accept();
        return true;
    });
    run->Frame()->OnCmdMsg(MainCommand::ChangePassword);
    // He logs in again with the new one.
    answers.Expect("CDlgLogin", LogInWith(kPassword));
    run->Frame()->OnCmdMsg(MainCommand::Relogin);
    EXPECT_TRUE(answers.Pending().isEmpty()) << answers.Pending().join(u',').toStdString();
    EXPECT_GT(g_user.m_nUserID, 0);
    EXPECT_EQ(run->Frame()->StatusBar()->PaneText(CKorvelFrame::kUserPane), QStringLiteral("User: Administrator"));
    const QString stored =
        Column(QStringLiteral("SELECT UserPassword FROM \"User\" WHERE UserName = 'Administrator'")).value(0).toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(kPassword)) << "never stored in the clear";
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("1-first-start.png"))), 8);
}

// 2: the network controllers by LAN discovery, the bus by its search and the page, clocks set.
void Road::Controllers()
{
    StepClock clock("2 controllers, clocks");
    ASSERT_NE(op->Open(kControllerSite), nullptr);
    answers.Expect("CDlgAddCtrl", [](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>();
        if (!list || list->topLevelItemCount() < 2)
            return false;  // still scanning
        auto* all = modal->findChild<QCheckBox*>();
        if (!all->isChecked())
            all->click();
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    ASSERT_TRUE(op->ListCommand(kCmdLanAdd));
    for (const Building::Network& n : building.addresses) {
        const QStringList names = op->ItemTexts().filter(QString::fromStdString(n.ip + '_'));
        EXPECT_EQ(names.size(), 1) << n.ip << ": " << op->ItemTexts().join(u',').toStdString();
        controllerNames << names;
    }

    answers.Expect("CAcDlgSearchCtrl", [](QWidget* modal) {
        auto* grid = modal->findChild<CPropList*>();
        const auto choose = [grid](int id, uint32_t data) {
            CProperty* row = grid->FindItemByData(uint32_t(id));
            row->SetCurOptionItemData(data);
            row->SetValue(PropVariant::Bstr(row->GetOptionByData(data)));
        };
        choose(kSearchMode, 0);
        choose(kSearchCom, kBusCom);
        grid->FindItemByData(kSearchFirst)->SetValue(PropVariant::I4(1));
        grid->FindItemByData(kSearchLast)->SetValue(PropVariant::I4(4));
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    ASSERT_TRUE(op->ListCommand(kCmdSearch));
    const QStringList found = op->ReportLines().filter(QStringLiteral("QB-610"));
    EXPECT_EQ(found.size(), 2) << op->ReportLines().join(u'\n').toStdString();

    for (int address : Building::kBusAddresses) {
        const QString name = QStringLiteral("Bus %1").arg(address);
        ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
        op->Choose(kCtrlType, kTypeQB610);
        op->Choose(kCtrlLink, 0);
        op->Choose(kCtrlComPort, kBusCom);
        op->Type(kCtrlBusAddress, QString::number(address));
        op->Type(kCtrlName, name);
        ASSERT_TRUE(op->Save()) << name.toStdString() << '\n' << op->ReportLines().join(u'\n').toStdString();
        controllerNames << name;
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller")), 4);

    op->Select(controllerNames);
    ASSERT_TRUE(op->ListCommand(kCmdAdjustTime)) << op->ReportLines().join(u'\n').toStdString();
    const int year = QDate::currentDate().year();
    for (const auto& [endpoint, address] : building.All())
        EXPECT_EQ(building.sim.Controller(endpoint, address).clock.year, year)
            << endpoint << '/' << address << '\n' << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("2-controllers.png"))), 8);
    HideHelpPane(op->Site());
    KeepLayout(kControllerSite);
}

// A time put into a cell of a grid page and left, as its editor does.
void EditTime(ExListView* view, GridListModel& cells, int row, int column, QTime time)
{
    ASSERT_TRUE(cells.CommitDate(row, column, QDateTime(QDate(2000, 1, 1), time), true)) << row << '/' << column;
    emit view->GridEndEdit(row, column);
}

template <class Cells>
void ChooseInGrid(ExListView* view, Cells& cells, int row, int column, int option)
{
    ASSERT_TRUE(cells.CommitOption(row, column, option)) << row << '/' << column;
    emit view->GridEndEdit(row, column);
}

// 2: a week schedule, a holiday schedule, a department and an access group with its rights on
// three readers, each on its page.
void Road::SchedulesAndGroup()
{
    StepClock clock("2 schedules, department, access group");
    ASSERT_NE(op->Open(kWeekSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kWeekName);
    auto* week = op->Page()->findChild<CExListCtrl*>();
    ASSERT_NE(week, nullptr);
    for (int day = 0; day < 7; ++day) {
        EditTime(week, week->Cells(), day, 1, QTime(7, 0));
        EditTime(week, week->Cells(), day, 2, QTime(19, 0));
    }
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("2-week-schedule.png"))), 8);
    KeepLayout(kWeekSite);

    ASSERT_NE(op->Open(kHolidaySite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kHolidayName);
    auto* date = dynamic_cast<CPropEnableDateTime*>(op->Row(kFirstHolidayRow));
    ASSERT_NE(date, nullptr);
    date->SetDate(QDateTime(QDate(2008, 12, 25), QTime(0, 0)), true);
    date->SetModifiedFlag();
    op->Page()->OnPropertyModified(op->Page()->PropList().GetDlgCtrlID(), date);
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();

    ASSERT_NE(op->Open(kDepartmentSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kDepartmentName);
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();

    ASSERT_NE(op->Open(kGroupSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kNameRow, kGroupName);
    auto* rights = op->Page()->findChild<CExListCtrlBig*>();
    ASSERT_NE(rights, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return rights->GetItemCount() >= kRightReaders; }));
    for (int row = 0; row < kRightReaders; ++row) {
        ChooseInGrid(rights, rights->Cells(), row, kRightColumn, int(kGranted));
        const ItemType* weeks = rights->GetItemType(row, kWeekColumn);
        ASSERT_NE(weeks, nullptr);
        const int office = int(weeks->m_optionTexts.indexOf(kWeekName));
        ASSERT_GE(office, 0) << weeks->m_optionTexts.join(u',').toStdString();
        ChooseInGrid(rights, rights->Cells(), row, kWeekColumn, office);
    }
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader r JOIN Employees g ON g.EmployeesID = r.EmployeesID "
                                   "JOIN WeekSchedule w ON w.WeekID = r.WeekID WHERE g.EmployeesName = 'Staff' "
                                   "AND w.WeekName = 'Office hours'")),
              kRightReaders);
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("2-access-group.png"))), 8);
    KeepLayout(kGroupSite);
}

// The option of a page row that shows this text.
uint32_t OptionData(CProperty* row, const QString& text)
{
    for (uint32_t data = 0; data < 4096; ++data) {
        bool found = false;
        if (row->GetOptionByData(data, &found) == text && found)
            return data;
    }
    ADD_FAILURE() << "no option " << text.toStdString();
    return 0;
}

// The shown employee's photo, chosen through Import Photo.
void Road::ImportPhoto()
{
    // An uncompressed picture: a face terminal takes photos of 30 KB to 512 KB only.
    const QString file = copy.File(QStringLiteral("face.bmp"));
    QImage face(240, 320, QImage::Format_RGB888);
    face.fill(QColor(200, 160, 120));
    ASSERT_TRUE(face.save(file));
    answers.Expect("QFileDialog", [file](QWidget* modal) { return ChooseFile(modal, file); });
    ASSERT_TRUE(Operator::Command(dynamic_cast<CCommandTarget*>(op->Page()), kCmdImportPhoto));
    EXPECT_TRUE(answers.Pending().isEmpty());
}

// 3: card holders typed on the employee page, with cards, PINs, department and group.
void Road::CardHolders()
{
    StepClock clock("3 card holders");
    ASSERT_NE(op->Open(kEmployeeSite), nullptr);
    for (int i = 1; i <= kTypedHolders; ++i) {
        ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
        op->Type(kEmpName, HolderName(i));
        op->Type(kEmpCode, QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')));
        op->Choose(kEmpDepartment, OptionData(op->Row(kEmpDepartment), kDepartmentName));
        op->Type(kEmpCard, QString::number(HolderCard(i)));
        op->Type(kEmpPin, HolderPin(i));
        op->Choose(kEmpGroup, OptionData(op->Row(kEmpGroup), kGroupName));
        if (i == 1)
            ImportPhoto();
        ASSERT_TRUE(op->Save()) << i << '\n' << op->ReportLines().join(u'\n').toStdString()
                                << answers.unexpected.join(u'\n').toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")), kTypedHolders);
    // The first holder's photo was copied into the program's photo folder.
    const QString photo = Column(QStringLiteral("SELECT Photo FROM Employee WHERE EmployeeName = 'Holder 01'")).value(0).toString();
    EXPECT_FALSE(photo.isEmpty());
    EXPECT_EQ(QDir(copy.File(QStringLiteral("Photos"))).entryList(QDir::Files).size(), 1);

    // The others come from a workbook: the import settings as they stand, the question, the file.
    const QString workbook = copy.File(QStringLiteral("staff.xls"));
    auto sheet = std::make_shared<QString>();
    answers.Expect("CAcDlgEmpImport", [sheet](QWidget* modal) {
        *sheet = modal->findChild<CPropList*>()->FindItemByData(kImportSheetRow)->GetValue().ToString();
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    auto written = std::make_shared<bool>(false);
    answers.Expect("QFileDialog", [sheet, workbook, written](QWidget* modal) {
        if (*written)
            return ChooseFile(modal, workbook);
        *written = true;
        XlsTestSheet rows{*sheet, {}};
        for (int i = kTypedHolders + 1; i <= kTypedHolders + kImportedHolders; ++i)
            rows.rows.append({QVariant(), HolderName(i), QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')),
                              kDepartmentName, int(HolderCard(i)), QVariant(), QVariant(), QVariant(), QVariant(),
                              QVariant(), i % 2 == 0, QDate(1990, 1, i - kTypedHolders)});
        EXPECT_TRUE(WriteXlsWorkbook(workbook, {rows}));
        return ChooseFile(modal, workbook);
    });
    ASSERT_TRUE(op->ListCommand(kCmdImport));
    EXPECT_TRUE(answers.Pending().isEmpty()) << answers.Pending().join(u',').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")),
              kTypedHolders + kImportedHolders)
        << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("3-employees.png"))), 8);
    KeepLayout(kEmployeeSite);
}

// A controller holds what the database gives it: each access group with a right on one of its
// readers, with as many readers and their week schedule, those week schedules, and the cards of
// the groups' members.
void ExpectHoldsItsShare(const ctrlsim::SimController& device, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    const auto rights = Rows(QStringLiteral("SELECT r.EmployeesID, COUNT(*), MIN(r.WeekID), MAX(r.WeekID) "
                                            "FROM EmployeesReader r JOIN Reader rd ON rd.ReaderID = r.ReaderID "
                                            "JOIN Door d ON d.DoorID = rd.DoorID JOIN Controller c ON c.CtrlID = d.CtrlID "
                                            "WHERE c.CtrlName = ? GROUP BY r.EmployeesID"),
                             {name}, 4);
    ASSERT_FALSE(rights.isEmpty());
    std::set<int> groups;
    for (const auto& [number, group] : device.groups)
        groups.insert(number);
    std::set<int> expectedGroups;
    for (const QVariantList& right : rights) {
        const int id = right[0].toInt();
        expectedGroups.insert(id);
        const auto held = device.groups.find(id);
        if (held == device.groups.end())
            continue;
        const int readers = held->second.rights >> 4;
        EXPECT_EQ(std::popcount(unsigned(readers)), right[1].toInt()) << "group " << id;
        ASSERT_EQ(right[2], right[3]) << "one week schedule per group here";
        for (int reader = 0; reader < 4; ++reader)
            if (readers & (1 << reader)) {
                EXPECT_EQ(int(held->second.weekTables[reader]), right[2].toInt()) << "group " << id;
                EXPECT_EQ(device.weekTables.count(right[2].toInt()), 1u) << "week " << right[2].toInt();
            }
    }
    EXPECT_EQ(groups, expectedGroups);

    std::set<qint64> cards;
    for (const auto& [record, card] : device.cards)
        cards.insert(qint64(card.card));
    std::set<qint64> expectedCards;
    for (const QVariantList& card :
         Rows(QStringLiteral("SELECT (c.CardHigh & 4294967295) * 4294967296 + (c.CardLow & 4294967295) FROM Card c "
                             "JOIN Employee e ON e.EmployeeID = c.EmployeeID WHERE e.EmployeesID IN ("
                             "SELECT r.EmployeesID FROM EmployeesReader r JOIN Reader rd ON rd.ReaderID = r.ReaderID "
                             "JOIN Door d ON d.DoorID = rd.DoorID JOIN Controller k ON k.CtrlID = d.CtrlID "
                             "WHERE k.CtrlName = ?)"),
              {name}, 1))
        expectedCards.insert(card[0].toLongLong());
    EXPECT_EQ(cards, expectedCards);
}

// 3: the face terminal that enrols, and the first holder's face made from his photo on it.
void Road::Face()
{
    StepClock clock("3 face terminal");
    ASSERT_NE(op->Open(kFaceTerminalSite), nullptr);
    ASSERT_TRUE(Operator::Command(op->List(), kCmdAdd));
    op->Type(kTermName, QStringLiteral("Lobby face"));
    // It becomes the enrolment terminal: the page asks first.
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    op->Choose(kTermUse, kEnrolmentUse);
    op->Type(kTermAddress, QStringLiteral("127.0.0.1"));
    op->Type(kTermPort, QString::number(building.face.Port()));
    op->Type(kTermPassword, kFacePassword);
    ASSERT_TRUE(op->Save()) << op->ReportLines().join(u'\n').toStdString() << answers.unexpected.join(u'\n').toStdString();

    ASSERT_NE(op->Open(kFaceSite), nullptr);
    op->Select({HolderName(1)});
    const QString file = copy.File(QStringLiteral("face.bmp"));
    // The capture window for his face from a photo, then the photo.
    answers.Expect("CDlgBase", [](QWidget* modal) {
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    answers.Expect("QFileDialog", [file](QWidget* modal) { return ChooseFile(modal, file); });
    ASSERT_TRUE(op->ListCommand(kCmdFaceFromPhoto));
    const int id = Count(QStringLiteral("SELECT EmployeeID FROM Employee WHERE EmployeeName = 'Holder 01'"));
    EXPECT_TRUE(building.face.HasPerson(id)) << op->ReportLines().join(u'\n').toStdString()
                                             << answers.unexpected.join(u'\n').toStdString();
    std::string paths;
    for (const facesim::HttpRequest& request : building.face.Requests())
        paths += request.path + ' ';
    EXPECT_GE(building.face.Photos(id), 1) << paths << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("3-face.png"))), 8);
}

// 4: the smart download leaves every controller as the database says; a second one sends nothing.
void Road::SmartDownload()
{
    StepClock clock("4 smart download");
    ASSERT_NE(op->Open(kDownloadSite), nullptr);
    building.sim.ClearLog();
    ASSERT_TRUE(op->ListCommand(kCmdSmartDownload)) << op->ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller WHERE ModifyFlag <> 0")), 0)
        << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(building.Requests(), 0);
    const auto devices = building.All();
    for (size_t i = 0; i < devices.size(); ++i)
        ExpectHoldsItsShare(building.sim.Controller(devices[i].first, devices[i].second), controllerNames[int(i)]);
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("4-download.png"))), 8);
    KeepLayout(kDownloadSite);

    building.sim.ClearLog();
    ASSERT_TRUE(op->ListCommand(kCmdSmartDownload));
    EXPECT_EQ(building.Requests(), 0) << "nothing is left to send";
}

// 6: what happened at the doors is collected: every record stored once, the memories cleared.
void Road::RecordUpload()
{
    StepClock clock("6 event and alarm upload");
    constexpr int kCardEvent = 2, kAlarm = 1;  // a card let through; an input alarm
    constexpr uint64_t kUnknownCard = 99999999;
    int events = 0, alarms = 0;
    // The month's punches at the first controller's reader, at the hours of the table below.
    const int first = building.network.front();
    for (const Punch& punch : kPunches) {
        building.sim.Update(first, 0, [&punch](ctrlsim::SimController& c) {
            const QDate day = MonthStart().addDays(punch.day - 1);
            c.clock = {day.year(), day.month(), day.day(), punch.at.hour(), punch.at.minute(), 0, day.dayOfWeek() % 7};
        });
        building.sim.PresentCardAt(first, 0, 1, uint64_t(HolderCard(punch.holder)), kCardEvent);
        ++events;
    }
    // Passages, a stranger and an alarm at every controller, now.
    for (const auto& [endpoint, address] : building.All()) {
        building.sim.Update(endpoint, address, [](ctrlsim::SimController& c) {
            const QDateTime now = QDateTime::currentDateTime();
            c.clock = {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
                       now.time().second(), now.date().dayOfWeek() % 7};
        });
        for (uint64_t card : {uint64_t(HolderCard(3)), kUnknownCard}) {
            building.sim.PresentCardAt(endpoint, address, 1, card, kCardEvent);
            ++events;
        }
        building.sim.AlarmAt(endpoint, address, 1, kAlarm);
        ++alarms;
    }
    const struct {
        int site;
        const char* table;
        int scripted;
        const char* picture;
    } kUploads[] = {{kEventUploadSite, "EventRecord", events, "6-event-upload.png"},
                    {kAlarmUploadSite, "AlarmRecord", alarms, "6-alarm-upload.png"}};
    for (const auto& upload : kUploads) {
        SCOPED_TRACE(upload.table);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(upload.table));
        const int before = Count(count);
        ASSERT_NE(op->Open(upload.site), nullptr);
        op->Select(controllerNames);
        ASSERT_TRUE(op->ListCommand(kCmdUpload)) << op->ReportLines().join(u'\n').toStdString();
        EXPECT_EQ(Count(count) - before, upload.scripted) << op->ReportLines().join(u'\n').toStdString();
        EXPECT_GT(ColourCount(op->Shot(QLatin1String(upload.picture))), 8);
        KeepLayout(upload.site);
        // A second upload finds nothing new.
        ASSERT_TRUE(op->ListCommand(kCmdUpload));
        EXPECT_EQ(Count(count) - before, upload.scripted);
    }
    for (const auto& [endpoint, address] : building.All()) {
        const ctrlsim::SimController c = building.sim.Controller(endpoint, address);
        EXPECT_TRUE(c.events.records.empty()) << endpoint << '/' << address;
        EXPECT_TRUE(c.alarms.records.empty()) << endpoint << '/' << address;
    }
    // The card's passages are the holder's.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventRecord e JOIN Employee m ON m.EmployeeID = e.EmployeeID "
                                   "WHERE m.EmployeeName = '%1'")
                        .arg(HolderName(3))),
              int(building.All().size()));
}

// Sets a date row of a grid as its date picker does and tells the grid's owner.
void SetDateRow(CPropList& grid, int rowId, const QDate& date)
{
    auto* row = dynamic_cast<CPropDateTime*>(grid.FindItemByData(uint32_t(rowId)));
    ASSERT_NE(row, nullptr) << rowId;
    row->SetDate(QDateTime(date, QTime()));
    row->SetModifiedFlag();
    if (auto* owner = dynamic_cast<IPropListOwner*>(grid.parentWidget()))
        owner->OnPropertyModified(grid.GetDlgCtrlID(), row);
}

// 7: the attendance of the month is counted from the count pane.
void Road::AttendanceCount()
{
    StepClock clock("7 attendance month");
    // The day rule editors are not in the program yet: the one rule the plan uses is stored as
    // they would store it (one session, 09:00-18:00).
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 0);
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount, OnDuty1, OffDuty1) "
                                           "VALUES (1, ?, 1, ?, ?)"),
                            {kDayRuleName, 9 * 256, 18 * 256}),
                  0);
        db.Close();
    }
    op->Switch(kAttendance);
    ASSERT_EQ(run->App().ActiveSubSystem()->GetSystemID(), kAttendance);

    // The plan: every employee on the day rule, every day of the month so far.
    ASSERT_NE(op->Open(kShiftSite), nullptr);
    CDockPane* employees = op->PaneNamed("CAtDockTeamRegularPane");
    CDockPane* patterns = op->PaneNamed("CAtDockTeamRegularPaneDay");
    CDockPane* calendarPage = op->PaneNamed("CAtDockTeamRegularPropCal");
    ASSERT_TRUE(employees && patterns && calendarPage);
    const auto pick = [this](CDockPane* pane, const std::function<void(CMultiTree&)>& choose) {
        auto* tree = pane->findChild<CMultiTree*>();
        ASSERT_NE(tree, nullptr);
        choose(*tree);
        dynamic_cast<IMultiTreeOwner*>(pane)->OnTreeNotify(tree, CMultiTree::kSelChanged);
        ASSERT_TRUE(op->WaitIdle());
        QApplication::processEvents();
    };
    pick(employees, [](CMultiTree& tree) { tree.SelectAll(true); });
    pick(patterns, [](CMultiTree& tree) {
        for (QTreeWidgetItem* item : tree.VisibleItems())
            if (item->text(0) == kDayRuleName)
                tree.SelectOneItem(item);
    });
    auto* calendar = calendarPage->findChild<CExCalendar*>();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(WaitUntil([calendar] { return calendar->isEnabled(); }));
    for (int day = 1; day <= QDate::currentDate().day(); ++day) {
        QRect cell;
        ASSERT_TRUE(calendar->GetItemRect(day, cell)) << day;
        QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(calendar->GetItemText(day), kDayRuleName) << day;
    }
    auto* saving = dynamic_cast<CCommandTarget*>(calendarPage);
    ASSERT_TRUE(Operator::Command(saving, kCmdSaveCalendar));
    // Saved when the site is on again and neither Save nor Stop is offered.
    ASSERT_TRUE(WaitUntil([saving, calendar] {
        if (!calendar->isEnabled())
            return false;  // the site is off while the page's worker runs
        for (unsigned command : {kCmdSaveCalendar, kCmdStopCalendar}) {
            CCmdUI ui(command);
            saving->OnUpdateCmdMsg(ui);
            if (ui.Enabled())
                return false;
        }
        return true;
    }));
    ASSERT_TRUE(op->WaitIdle());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttShift")), kTypedHolders + kImportedHolders)
        << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-shift-plan.png"))), 8);
    KeepLayout(kShiftSite);

    ASSERT_NE(op->Open(kCountSite), nullptr);
    CDockPane* pane = op->PaneNamed("CAtDockCountPane");
    ASSERT_NE(pane, nullptr) << run->App().ActiveSubSystem()->CurrentSite() << ' ' << op->Site()->metaObject()->className()
                             << answers.unexpected.join(u'\n').toStdString();
    auto* grid = pane->findChild<CPropList*>();
    ASSERT_NE(grid, nullptr);
    SetDateRow(*grid, kCountStartRow, MonthStart());
    SetDateRow(*grid, kCountEndRow, QDate::currentDate());
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    ASSERT_TRUE(op->ListCommand(kCmdCountAll)) << op->ReportLines().join(u'\n').toStdString();
    results = Count(QStringLiteral("SELECT COUNT(*) FROM AttResult"));
    EXPECT_EQ(results, (kTypedHolders + kImportedHolders) * QDate::currentDate().day())
        << op->ReportLines().join(u'\n').toStdString();
    for (const DayResult& expected : kResults) {
        SCOPED_TRACE(QStringLiteral("holder %1 day %2").arg(expected.holder).arg(expected.day).toStdString());
        const auto rows = Rows(QStringLiteral("SELECT r.FactOnDuty, r.FactOffDuty, r.LateTimes, r.LeaveEarTimes FROM AttResult r "
                                              "JOIN Employee e ON e.EmployeeID = r.EmployeeID WHERE e.EmployeeName = ? "
                                              "AND date(r.CauseDate) = ?"),
                               {HolderName(expected.holder), MonthStart().addDays(expected.day - 1).toString(Qt::ISODate)}, 4);
        ASSERT_EQ(rows.size(), 1);
        // 16-bit values in the column: "no punch" comes back as -1.
        EXPECT_EQ(rows[0][0].toInt() & 0xFFFF, expected.on);
        EXPECT_EQ(rows[0][1].toInt() & 0xFFFF, expected.off);
        EXPECT_EQ(rows[0][2].toInt(), expected.late);
        EXPECT_EQ(rows[0][3].toInt(), expected.early);
    }
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-count.png"))), 8);
    KeepLayout(kCountSite);
}

// 8: the daily results of the month, paged, exported to a workbook and printed.
void Road::DailyReport()
{
    StepClock clock("8 daily-result report");
    ASSERT_NE(op->Open(kDutySite), nullptr);
    auto* result = op->PaneOf<CDockQueryResult>();
    ASSERT_NE(result, nullptr);
    CCommandTarget* form = nullptr;
    for (CDockPane* pane : op->Site()->Panes())
        if (auto* target = dynamic_cast<CCommandTarget*>(pane); target && pane != result && target->HasCmdHandler(kCmdQuery))
            form = target;
    ASSERT_NE(form, nullptr);
    auto* filter = dynamic_cast<QWidget*>(form)->findChild<CPropList*>();
    ASSERT_NE(filter, nullptr);
    SetDateRow(*filter, kReportStartRow, MonthStart());
    SetDateRow(*filter, kReportEndRow, QDate::currentDate());
    constexpr int kPageSize = 25;
    result->m_pageSize = kPageSize;
    const auto shownRows = [result] { return result->GetList()->GetItemCount(); };
    ASSERT_TRUE(Operator::Command(form, kCmdQuery));
    // The first page is in once the list offers the pages after it.
    ASSERT_TRUE(WaitUntil([&] { return result->IsCommandEnabled(CDockQueryResult::kCmdLastPage); })) << shownRows();
    EXPECT_EQ(shownRows(), kPageSize);
    // The last page: its rows, numbered on from the pages before.
    const int pages = (results + kPageSize - 1) / kPageSize;
    const int lastPage = results - (pages - 1) * kPageSize;
    result->OnCommand(CDockQueryResult::kCmdLastPage);
    const QString firstNumber = QString::number((pages - 1) * kPageSize + 1);
    EXPECT_TRUE(WaitUntil([&] {
        return result->IsCommandEnabled(CDockQueryResult::kCmdFirstPage) && shownRows() == lastPage
               && result->GetList()->GetItemText(0, 0) == firstNumber;
    })) << shownRows() << " rows, " << lastPage << " expected";
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("8-daily-report.png"))), 8);
    KeepLayout(kDutySite);

    // The page as a workbook, read back: the titles, then its rows.
    const QString workbook = copy.File(QStringLiteral("daily.xlsx"));
    answers.Expect("QFileDialog", [workbook](QWidget* modal) { return ChooseFile(modal, workbook); });
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    // The result is offered for export once its page has come in whole.
    ASSERT_TRUE(WaitUntil([result] { return result->IsCommandEnabled(CDockQueryResult::kCmdExport); }));
    result->OnCommand(CDockQueryResult::kCmdExport);
    ASSERT_TRUE(WaitUntil([this] { return answers.Pending().isEmpty(); }, 10000))
        << answers.Pending().join(u',').toStdString() << answers.unexpected.join(u'\n').toStdString();
    const XlsxTest::Workbook book = XlsxTest::Read(workbook);
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(int(book.cells.size()), 1 + shownRows());
    EXPECT_EQ(book.cells[1][3], result->GetList()->GetItemText(0, 3));

    // Printed as the program prints a list, to a PDF file.
    const QString pdfPath = TestOutputDir() + QStringLiteral("/road/8-daily-report.pdf");
    {
        QueryResultPrintList printed(*result);
        EXPECT_EQ(printed.RowCount(), shownRows());
        QPdfWriter pdf(pdfPath);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        ListPrintJob job(printed, PrintSettings(), QDateTime::currentDateTime());
        EXPECT_GE(job.PrintAll(pdf), 1);
    }
    QFile pdfFile(pdfPath);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfFile.read(5), QByteArray("%PDF-"));
    op->Switch(kAccess);
}

// 9: shut down and start again: everything is still there.
void Road::Restart()
{
    StepClock clock("9 restart");
    StopProgram();
    // A restart is a new process: this test program runs its restart case on the same folder.
    QFile handOver(copy.File(kHandOver));
    ASSERT_TRUE(handOver.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&handOver);
    out << controllerNames.join(u'\t') << '\n';
    for (const auto& [place, layout] : layouts)
        out << place.first << ' ' << place.second << ' ' << LayoutText(layout) << '\n';
    handOver.close();
    QProcess restarted;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFolderVariable, copy.Path());
    restarted.setProcessEnvironment(environment);
    restarted.setProcessChannelMode(QProcess::MergedChannels);
    restarted.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=RoadRestart.*")});
    ASSERT_TRUE(restarted.waitForFinished(kWaitMs * 2));
    const QByteArray output = restarted.readAll();
    EXPECT_EQ(restarted.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(restarted.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(Road, FromTheFirstStartToTheAttendanceReport)
{
    // Each step builds on the one before: the road ends at the first step that cannot go on.
    for (void (Road::*step)() : {&Road::FirstStart, &Road::Controllers, &Road::SchedulesAndGroup, &Road::CardHolders,
                                 &Road::Face, &Road::SmartDownload, &Road::RecordUpload, &Road::AttendanceCount, &Road::DailyReport,
                                 &Road::Restart}) {
        (this->*step)();
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u',').toStdString();
}

// The restart of the road, run by the road in a process of its own on the road's folder: the
// program starts again with the new password, and everything is still there.
TEST(RoadRestart, DISABLED_EverythingIsStillThere)
{
    const QString folder = qEnvironmentVariable(qPrintable(kFolderVariable));
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the road";
    const QString previous = ProgramFolder();
    SetProgramFolder(folder);
    QFile handOver(QDir(folder).filePath(kHandOver));
    ASSERT_TRUE(handOver.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&handOver);
    const QStringList controllerNames = in.readLine().split(u'\t');
    {
        ModalAnswers answers;
        ProgramRun run(folder);
        answers.Expect("CDlgLogin", LogInWith(kPassword));
        ASSERT_EQ(run.App().InitInstance(), 1) << answers.unexpected.join(u'\n').toStdString();
        run.Frame()->showNormal();
        run.Frame()->resize(1280, 800);
        QApplication::processEvents();
        Operator op(run);
        EXPECT_EQ(run.App().ActiveSubSystem()->GetSystemID(), kAccess);
        ASSERT_NE(op.Open(kControllerSite), nullptr);
        for (const QString& name : controllerNames)
            EXPECT_TRUE(op.ItemTexts().contains(name)) << name.toStdString();
        EXPECT_FALSE(op.Site()->HelpWebPane()->IsDisplay()) << "the hidden help pane stays hidden";
        EXPECT_GT(ColourCount(op.Shot(QStringLiteral("9-restart.png"))), 8);
        while (!in.atEnd()) {
            const QStringList fields = in.readLine().split(u' ');
            if (fields.size() != 3)
                continue;
            op.Switch(fields[0].toInt());
            ASSERT_NE(op.Open(fields[1].toInt()), nullptr) << fields[1].toStdString();
            EXPECT_EQ(LayoutText(LayoutOf(op.Site(), run.Frame())), fields[2]) << "site " << fields[1].toStdString();
        }
        // The records of the road are all still there.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")),
                  kTypedHolders + kImportedHolders);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller")), 4);
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM AttResult")), 0);
        answers.Expect("CDlgDatabaseBackup", DeclineBackup);
        run.ShutDown();
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u',').toStdString();
    }
    SetProgramFolder(previous);
}

} // namespace
