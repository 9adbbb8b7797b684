/*
 * Runs the whole program on a copy of its folder, signs in, and fills it with a small set of
 * records for the walk to click through. Start makes the run, answers the login, fixes the
 * window's size, creates the Operator and then seeds; ShutDown undoes this in reverse. The
 * signed-in user is the global g_user, so the constructor saves it and the destructor puts it
 * back. ClickQueryButton works on any Operator and fills a query form's result list as an operator
 * would.
 */
#include "tests/walk/WalkProgram.h"

#include "access/query/panes/QueryPane.h"
#include "access/service/AcServer.h"
#include "attendance/engine/AtServer.h"
#include "attendance/engine/ShiftPlan.h"
#include "controller/ControllerData.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "protocol/include/Pellogen.h"
#include "ui/bars/ExButton.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/frame/CommandTarget.h"
#include "ui/grid/DockQueryResult.h"

#include <QDialog>
#include <QTest>
#include <QLineEdit>

namespace walk {

namespace {

// Where the walk's devices are looked for: loopback ports where nothing listens, and a serial
// device that does not exist, so that every device command ends at once with its failure.
constexpr int kDeadPort = 5189;
// The serial controller is stored with this port number and the constructor gives the same number
// its device path, so both must use this constant.
constexpr uint32_t kBusCom = 6;
const char* const kNoSerialDevice = "/nonexistent/korvel-walk-bus";

constexpr quint32 kTypeNetwork = 0x10122;  // M family over TCP, 2 doors
constexpr quint32 kTypeSerial = 0x10022;   // M family on an RS-485 bus, 2 doors
constexpr quint32 kTypeLift = 0x10216;     // D family lift controller, 4 floors

CControllerData Controller(const QString& name, quint32 type, int doors, bool serial)
{
    CControllerData c;
    c.CtrlName = name;
    c.CtrlType = type;
    c.DoorNum = doors;
    c.CommAddress = 1;
    if (serial) {
        // With mode 0 the port number goes into CommData1; with mode 1 the address goes into
        // CommString and the TCP port into CommData2.
        c.CommMode = 0;
        c.CommData1 = int(kBusCom);
    } else {
        c.CommMode = 1;
        c.CommString = QStringLiteral("127.0.0.1");
        c.CommData2 = kDeadPort;
    }
    return c;
}

// A step of the seed: the service's result, 0 or more for success.
bool Ok(int result, const char* what, QString& failure)
{
    // The failure text is written only when a step fails, so callers that stop at once keep the
    // message of the first failure.
    if (result >= 0)
        return true;
    failure = QStringLiteral("seeding %1 failed (%2)").arg(QLatin1String(what)).arg(result);
    return false;
}

} // namespace

// Looks for the visible Query button in the panes of the open site, leaving out the result pane
// itself. Returns null when there is no result pane, no such button, or the button is disabled.
// The click is sent but its rows are not waited for: a caller that needs them waits on ItemCount.
CDockQueryResult* ClickQueryButton(road::Operator& op)
{
    auto* result = op.PaneOf<CDockQueryResult>();
    if (result == nullptr)
        return nullptr;
    QWidget* query = nullptr;
    for (CDockPane* pane : op.Site()->Panes())
        if (pane != result)
            for (CExButton* button : pane->findChildren<CExButton*>())
                if (ControlId(button) == CAcDockQueryPane::kCmdQuery && button->isVisible())
                    query = button;
    // Brings the enabled states of the commands up to date first; otherwise isEnabled could still
    // show the state from before the site was opened.
    CIdleUpdate::RunNow();
    if (query == nullptr || !query->isEnabled())
        return nullptr;
    QTest::mouseClick(query, Qt::LeftButton, {}, query->rect().center());
    return result;
}

WalkProgram::WalkProgram() : m_savedUser(g_user)
{
    Pellogen_SetComDevicePath(kBusCom, kNoSerialDevice);
}

WalkProgram::~WalkProgram()
{
    // The program has to be down before the port's path and the global user change under it.
    ShutDown();
    Pellogen_SetComDevicePath(kBusCom, nullptr);
    g_user = m_savedUser;
}

void WalkProgram::ShutDown()
{
    // No run means that Start never got that far or that the run was already shut down, so a
    // second call does nothing.
    if (m_run) {
        road::ModalAnswers answers;
        answers.Expect("CDlgDatabaseBackup", [](QWidget* modal) {
            qobject_cast<QDialog*>(modal)->reject();  // the backup offered at the end is declined
            return true;
        });
        // The Operator was built on the run and goes before it.
        m_op.reset();
        m_run->ShutDown();
        m_run.reset();
    }
}

bool WalkProgram::Start(QString& failure)
{
    if (!m_copy.IsValid()) {
        failure = QStringLiteral("the program folder could not be copied");
        return false;
    }
    // A fresh user, so that no rights left by an earlier test reach this run.
    g_user = CUser();
    m_run = std::make_unique<road::ProgramRun>(m_copy.Path());
    {
        // The answer has to be in place before InitInstance, as the login is modal and would wait
        // for input that never comes. The scope ends the answers once the program is up.
        road::ModalAnswers answers;
        answers.Expect("CDlgLogin", [](QWidget* modal) {
            auto* login = qobject_cast<CDlgLogin*>(modal);
            login->PasswordBox()->clear();  // the Administrator's password is empty at first
            login->accept();
            return true;
        });
        if (m_run->App().InitInstance() != 1 || !m_run->Frame()) {
            failure = QStringLiteral("the program did not start: ") + answers.unexpected.join(u'\n');
            return false;
        }
    }
    m_run->Frame()->showNormal();
    m_run->Frame()->resize(1280, 800);
    m_run->Frame()->activateWindow();
    QApplication::processEvents();
    m_op = std::make_unique<road::Operator>(*m_run);
    return Seed(failure);
}

// Adds the records in the order of their dependence: departments, groups and controllers first,
// since employees and events carry their ids. Stops at the first failure; the run then stays up
// until ShutDown.
bool WalkProgram::Seed(QString& failure)
{
    CAcServer access;
    CDepartmentData works, office;
    works.DepartmentName = QStringLiteral("Works");
    office.DepartmentName = QStringLiteral("Office");
    if (!Ok(access.DepartmentAdd(works), "a department", failure) || !Ok(access.DepartmentAdd(office), "a department", failure))
        return false;

    CEmployeesData staff, guests;
    staff.EmployeesName = QStringLiteral("Staff");
    guests.EmployeesName = QStringLiteral("Guests");
    if (!Ok(access.EmployeesAdd(staff), "an access group", failure) || !Ok(access.EmployeesAdd(guests), "an access group", failure))
        return false;

    CWeekData week;
    week.WeekName = QStringLiteral("Office hours");
    CHolidayData holiday;
    holiday.HolidayName = QStringLiteral("Public holidays");
    if (!Ok(access.WeekScheduleAdd(week), "a week schedule", failure) ||
        !Ok(access.HolidayScheduleAdd(holiday), "a holiday schedule", failure))
        return false;

    CControllerData network = Controller(QStringLiteral("Front"), kTypeNetwork, 2, false);
    CControllerData bus = Controller(QStringLiteral("Back"), kTypeSerial, 2, true);
    CControllerData lift = Controller(QStringLiteral("Lift"), kTypeLift, 4, false);
    // Front has port 5189, the lift 5188 and the face terminal below 5187, so no two devices share
    // an address and port.
    lift.CommData2 = kDeadPort - 1;
    // Goes by pointer, so that CtrlAdd gets the locals themselves: the events below read
    // network.CtrlID.
    for (CControllerData* c : {&network, &bus, &lift})
        if (!Ok(access.CtrlAdd(*c), "a controller", failure))
            return false;

    // Employees whose values differ, so that several selected show Multi-Value.
    struct Person {
        const char* name;
        const char* phone;
        int department;
        int group;
        qint64 card;
        const char* pin;
        QDate birthday;
    };
    // Ann and Ben share a department, Ann and Cid a group, so a selection can agree in one field
    // and differ in another. Cid has an empty phone and password and the card number -1.
    const Person people[] = {
        {"Ann Archer", "555-0101", works.DepartmentID, staff.EmployeesID, 7100001, "246801", QDate(1980, 1, 2)},
        {"Ben Baker", "555-0202", works.DepartmentID, guests.EmployeesID, 7100002, "246802", QDate(1991, 7, 15)},
        {"Cid Carter", "", office.DepartmentID, staff.EmployeesID, -1, "", QDate(1975, 12, 31)},
    };
    // The ids in the order of the people, so 0 is Ann, 1 is Ben and 2 is Cid in the records below.
    QVector<int> employees;
    for (const Person& p : people) {
        CEmployeeData e;
        e.EmployeeName = QString::fromLatin1(p.name);
        e.Telephone = QString::fromLatin1(p.phone);
        e.DepartmentID = p.department;
        e.EmployeesID = p.group;
        e.CardNumber = p.card;
        e.Password = QString::fromLatin1(p.pin);
        e.Birthday = QDateTime(p.birthday, QTime(0, 0));
        if (!Ok(access.EmployeeAdd(e), "an employee", failure))
            return false;
        employees << e.EmployeeID;
    }
    CCardData spare;
    spare.CardNumber = 7100009;
    if (!Ok(access.CardAdd(spare), "a card", failure))
        return false;

    CAPGroupData entrance;
    entrance.APGroupName = QStringLiteral("Entrance");
    if (!Ok(access.APGroupAdd(entrance), "an anti-passback group", failure))
        return false;

    CMirovDeviceData terminal;
    terminal.BioName = QStringLiteral("Lobby face");
    terminal.IPAddress = QStringLiteral("127.0.0.1");
    terminal.IPPort = quint16(kDeadPort - 2);
    terminal.BioPassWord = QStringLiteral("4321");
    if (!Ok(access.MirovDeviceAdd(terminal), "a face terminal", failure))
        return false;

    // Events and alarms as an upload leaves them.
    CDataBase db;
    if (!Ok(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), "the records", failure))
        return false;
    // Seconds after today's midnight, the newest first: the query forms open on today whatever the
    // hour the test runs at.
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    for (int i = 0; i < 3; ++i) {
        // Index 0 gives 00:00:03 and index 2 gives 00:00:01. The same row then goes into the plain
        // table and into its RT table, for events and for alarms.
        const QString at = midnight.addSecs(3 - i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (const char* table : {"EventRecord", "EventRecordRT"})
            if (!Ok(db.Excute(QStringLiteral("INSERT INTO %1 (EventType, CardLow, CardHigh, EmployeeID, CtrlID, AriseTime, "
                                             "Ordinal, State) VALUES (?, ?, 0, ?, ?, ?, ?, 0)")
                                  .arg(QLatin1String(table)),
                              {i % 2, 7100001 + i, employees[i], network.CtrlID, at, i % 2}),
                    "an event", failure))
                return false;
        for (const char* table : {"AlarmRecord", "AlarmRecordRT"})
            if (!Ok(db.Excute(QStringLiteral("INSERT INTO %1 (AlarmType, CtrlID, AriseTime, Ordinal, State) "
                                             "VALUES (?, ?, ?, 0, 0)")
                                  .arg(QLatin1String(table)),
                              {i + 1, network.CtrlID, at}),
                    "an alarm", failure))
                return false;
    }
    db.Close();

    CAtServer attendance;
    CDayRegular day;
    day.RegularName = QStringLiteral("Day shift");
    if (!Ok(attendance.DayRegularAdd(day), "a day rule", failure))
        return false;
    CHoliday feast;
    feast.HolidayName = QStringLiteral("Feast");
    feast.HolidayStart = feast.HolidayEnd = QDateTime(QDate::currentDate().addDays(3), QTime(0, 0));
    if (!Ok(attendance.HolidayAdd(feast), "an attendance holiday", failure))
        return false;
    // A rotating plan for the first two employees this month: the day rule, then a free day.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // The last day comes from going one month on and one day back: 1 February of a leap year gives
    // 1 March and then 29 February.
    const CTeamRegularType cycle{1, QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0)), 2};
    TeamPattern pattern;
    pattern.insert(1, CTeamRegular{day.RegularID, 1, day.RegularName});
    pattern.insert(2, CTeamRegular{-1, 1, QString()});
    for (int i = 0; i < 2; ++i)
        if (!Ok(attendance.TeamRegularUpdate(cycle, employees[i], pattern, PlanWrite::Every), "a shift plan", failure))
            return false;
    CLeave1 leave;
    leave.EmployeeID = employees[0];
    leave.LDateStart = leave.LDateEnd = QDateTime(QDate::currentDate().addDays(-2), QTime(0, 0));
    COvertime overtime;
    overtime.EmployeeID = employees[1];
    overtime.ODateStart = QDateTime(QDate::currentDate().addDays(-1), QTime(18, 0));
    overtime.ODateEnd = QDateTime(QDate::currentDate().addDays(-1), QTime(20, 0));
    // Written by hand, so it has to match the span above: 18:00 to 20:00 is 120 minutes.
    overtime.OMinutes = 120;
    CSourceSign sign;
    sign.EmployeeID = employees[2];
    sign.AriseTime = QDateTime(QDate::currentDate().addDays(-1), QTime(8, 55));
    return Ok(attendance.LeaveAdd(leave), "a leave", failure) && Ok(attendance.OvertimeAdd(overtime), "an overtime", failure) &&
           Ok(attendance.SourceSignAdd(sign), "a manual sign", failure);
}

} // namespace walk
