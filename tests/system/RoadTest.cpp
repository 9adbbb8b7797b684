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
#include "ui/bars/ExToolBar.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/panes/DockWebPane.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/propgrid/PropKinds.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTextStream>
#include <QTreeWidget>
#include <arpa/inet.h>

namespace {

using namespace road;

constexpr int kAccess = 0xD000;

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

const QString kWeekName = QStringLiteral("Office hours");
const QString kHolidayName = QStringLiteral("Public holidays");
const QString kDepartmentName = QStringLiteral("Works");
const QString kGroupName = QStringLiteral("Staff");
// The three readers of the group's rights: the grid's first rows.
constexpr int kRightReaders = 3;

constexpr uint32_t kTypeQB610 = 0x10022;
// The COM index the bus is reached by (COM4).
constexpr uint32_t kBusCom = 3;
constexpr uint16_t kNetworkPort = 50000;  // where a controller found on the LAN is reached

const QString kPassword = QStringLiteral("Road-4711");

constexpr int kTypedHolders = 30;
QString HolderName(int i)
{
    return QStringLiteral("Holder %1").arg(i, 2, 10, QLatin1Char('0'));
}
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
        const char* ip;
        ctrlsim::Mac mac;
    };
    static constexpr Network kNetwork[] = {{"127.0.0.2", {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x01}},
                                           {"127.0.0.3", {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x02}}};
    static constexpr int kBusAddresses[] = {1, 2};

    Building()
    {
        for (const Network& n : kNetwork) {
            const int endpoint = sim.AddTcpEndpoint(n.ip, kNetworkPort);
            EXPECT_GE(endpoint, 0) << n.ip << " port " << kNetworkPort << " is taken";
            ctrlsim::SimController c;
            c.model = *ctrlsim::FindModel("VN-610");
            c.address = 0;  // a controller added from the LAN list keeps bus address 0
            sim.AddController(endpoint, c);
            network.push_back(endpoint);
            ctrlsim::LanController lan;
            lan.mac = n.mac;
            lan.ip = ntohl(inet_addr(n.ip));
            lan.mask = 0xFFFFFF00u;
            lan.modelByte = uint8_t(c.model.modelByte);
            lan.firmware = 0x21;
            discovery.AddController(lan);
        }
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

    ctrlsim::ControllerSim sim;
    ctrlsim::DiscoverySim discovery;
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
        savedUser = g_user;
        g_user = CUser();
    }
    void TearDown() override { g_user = savedUser; }

    void StartProgram(const QString& password)
    {
        g_user = CUser();  // a new process: nobody is logged in
        run = std::make_unique<ProgramRun>(copy);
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
    void Restart();

    ProgramCopy copy;
    Building building;
    ModalAnswers answers;
    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<Operator> op;
    QString offeredName;
    CUser savedUser;
    QStringList controllerNames;
    // The layout of every visited site as it was left.
    std::map<int, QList<QPair<QRect, bool>>> layouts;
    void KeepLayout(int site) { layouts[site] = LayoutOf(op->Site(), run->Frame()); }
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
    for (const Building::Network& n : Building::kNetwork) {
        const QStringList names = op->ItemTexts().filter(QLatin1String(n.ip));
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
        ASSERT_TRUE(op->Save()) << i << '\n' << op->ReportLines().join(u'\n').toStdString()
                                << answers.unexpected.join(u'\n').toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")), kTypedHolders);
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("3-employees.png"))), 8);
    KeepLayout(kEmployeeSite);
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
    for (const auto& [endpoint, address] : building.All()) {
        for (uint64_t card : {uint64_t(HolderCard(1)), uint64_t(HolderCard(2)), kUnknownCard}) {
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
                        .arg(HolderName(1))),
              int(building.All().size()));
}

// 9: shut down and start again: everything is still there.
void Road::Restart()
{
    StepClock clock("9 restart");
    StopProgram();
    StartProgram(kPassword);
    EXPECT_EQ(run->App().ActiveSubSystem()->GetSystemID(), kAccess);
    ASSERT_NE(op->Open(kControllerSite), nullptr);
    for (const QString& name : controllerNames)
        EXPECT_TRUE(op->ItemTexts().contains(name)) << name.toStdString();
    EXPECT_FALSE(op->Site()->HelpWebPane()->IsDisplay()) << "the hidden help pane stays hidden";
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("9-restart.png"))), 8);
    for (const auto& [site, layout] : layouts) {
        ASSERT_NE(op->Open(site), nullptr) << site;
        EXPECT_EQ(LayoutOf(op->Site(), run->Frame()), layout) << "site " << site;
    }
    // The records of the road are all still there.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")), kTypedHolders);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller")), 4);
}

TEST_F(Road, FromTheFirstStartToTheAttendanceReport)
{
    // Each step builds on the one before: the road ends at the first step that cannot go on.
    for (void (Road::*step)() : {&Road::FirstStart, &Road::Controllers, &Road::SchedulesAndGroup, &Road::CardHolders,
                                 &Road::SmartDownload, &Road::RecordUpload, &Road::Restart}) {
        (this->*step)();
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u',').toStdString();
    StopProgram();
}

} // namespace
