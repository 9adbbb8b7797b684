// Downloads against the simulator: the frames an incremental download sends for a new card
// holder, the marks it clears, a run with nothing to do, a refused card, the full download's
// failure levels, what a controller that a download missed gets from the next one, saves that a
// second program makes while a download runs, a holder of two cards, and the anti-passback
// service's address on the wire.
#include "ServiceTestSupport.h"

#include "access/service/APRequests.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerRules.h"
#include "core/db/DbBackup.h"
#include "tests/support/LinkCutter.h"
#include "ui/dialogs/DatabaseMaintenance.h"
#include "ui/dialogs/DlgDatabaseManage.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DlgMessage.h"

#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <set>

namespace access_test {
namespace {

using Kind = ctrlsim::LogEntry::Kind;

// One progress call, kept after the callback has returned. The texts the download passes are raw
// pointers, so the first is converted to a QString here and the second is reduced to its error
// number.
struct Report {
    int code;
    QString first;
    int error; // failure codes only
};

// Progress callback for the downloads in these tests. The context must point to a
// std::vector<Report>, which grows by one entry per call, so its order is the order of the run. A
// null first text becomes an empty string, and the second text is read as an error only when
// CarriesProgressError says the code has one; otherwise the error is 0.
int Record(void* context, int code, const char16_t* first, const char16_t* second)
{
    auto* reports = static_cast<std::vector<Report>*>(context);
    reports->push_back({code, first ? QString::fromUtf16(first) : QString(),
                        CarriesProgressError(code) ? ProgressErrorCode(second) : 0});
    return 0;
}

// Drops texts and errors but keeps order and repeats, so a test can compare a whole run with a
// list of codes or count how often one code came.
std::vector<int> Codes(const std::vector<Report>& reports)
{
    std::vector<int> codes;
    for (const Report& r : reports)
        codes.push_back(r.code);
    return codes;
}

// Every request frame the simulator saw, whole, in order.
std::vector<std::vector<uint8_t>> RequestFrames(const ctrlsim::ControllerSim& sim)
{
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& e : sim.Log())
        if (e.kind == Kind::Request)
            frames.push_back(e.bytes);
    return frames;
}

// Writes every byte as two upper-case digits and a space, the last one included: {0xC8} gives "C8
// ". Expected strings in the tests therefore end in a space too. The four-byte buffer holds
// exactly the two digits, the space and the terminating zero.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        out += buffer;
    }
    return out;
}

// Fixture with one simulated controller that has already had its first full download. A test
// therefore starts from marks at 0, an empty report list and an empty request log, and whatever it
// then sees was caused by its own changes.
class Downloads : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        // Takes back both anti-passback requests, so that the runs in these tests carry no such
        // push unless a test asks for one. Tests that compare exact frames or report codes depend
        // on it.
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
        ASSERT_EQ(server.CtrlAdd(device.record), 0);
        // Read after CtrlAdd, so the new controller's readers are among them. The tests use
        // readers[0] and readers[1] by position, which is why the query sorts by id.
        readers = Ints(QStringLiteral("SELECT ReaderID FROM Reader ORDER BY ReaderID"));
        // The new controller is sent in full by the first run; afterwards everything is in step.
        ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);
        // The first run's reports and frames have to go, or tests that compare whole code lists,
        // count requests or look at reports[1] would meet those of the setup.
        reports.clear();
        device.sim.ClearLog();
    }

    // A new group with a right on the controller's first reader (week 0, holiday schedule 0), as
    // the group editor saves it: its id.
    int AddGroupOnFirstReader(const QString& name)
    {
        // Opens the rights edit that EmployeesAddReader fills and EmployeesAdd saves, in that
        // order; -1 stands for a group that has no id yet. The checks in this helper are EXPECT
        // and not ASSERT because a fatal check returns without a value, which a function returning
        // int cannot do.
        EXPECT_EQ(server.EmployeesInitReader(-1), 0);
        CEmployeesReaderData right;
        right.ReaderID = int(readers[0]);
        EXPECT_EQ(server.EmployeesAddReader(right), 0);
        CEmployeesData group;
        group.EmployeesName = name;
        // The mask tells the save which parts were edited. The id the helper returns is written
        // into group by EmployeesAdd.
        group.ChangeMask = GroupChange::Name | GroupChange::Rights;
        EXPECT_EQ(server.EmployeesAdd(group), 0);
        return group.EmployeesID;
    }

    // Such a group and a department-less employee in it with a card and a PIN.
    void AddCardHolder()
    {
        holder.EmployeeName = QStringLiteral("Ann O'Hara");
        holder.EmployeesID = AddGroupOnFirstReader(QStringLiteral("Staff"));
        // The number is wider than 32 bits on purpose: it reaches the controller as a high part
        // 0x12 and a low part 0x345678AB, so a lost high part would show.
        holder.CardNumber = 0x12345678AB;
        holder.Password = QStringLiteral("246810");
        holder.ValidDate = QDateTime(QDate(2030, 12, 31), QTime(23, 0));
        ASSERT_EQ(server.EmployeeAdd(holder), 0);
        // The employee marks as the tests use them: 3 is a new employee or changed credentials, 1
        // other changed data, 2 one who left and whose card is still to be removed, 4 one who left
        // and whose removal has been handled, 0 in step.
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee")), 3);
    }

    SimulatedController device{Link::Tcp};
    CAcServer server;
    std::vector<qint64> readers;
    std::vector<Report> reports;
    // Filled by AddCardHolder; its EmployeeID is valid only after EmployeeAdd has run, and it is
    // the key under which the controller's cards are looked up.
    CEmployeeData holder;
};

// The expected frames are not written out by hand. The test makes the required library calls
// itself on a second simulated controller and compares both request logs byte for byte, so the
// download must send these records with these values, in this order and nothing more.
TEST_F(Downloads, NewCardHolderIsSentWithExactlyTheRequiredFramesAndTheMarksClear)
{
    AddCardHolder();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);

    // The frames the library sends for exactly the required calls, on a controller of its own.
    ctrlsim::ControllerSim reference;
    const int endpoint = reference.AddTcpEndpoint();
    ctrlsim::SimController c;
    // Whole frames are compared, so the reference needs the same address as the fixture's
    // controller, and the connection below uses the same password as the service.
    c.address = 1;
    c.model = *ctrlsim::FindModel("QN-610");
    reference.AddController(endpoint, c);
    const CommParams params{PELLOGEN_LINK_TCP, INADDR_LOOPBACK, reference.Port(endpoint)};
    CtrlHandle h = nullptr;
    ASSERT_EQ(QV_CT_OpenController(int32_t(kTypeQN610), &params, 1, GetCommPassword(), nullptr, &h), 0);
    uint8_t holidays[PELLOGEN_HOLIDAY_BYTES];
    // 0xFF marks an unused holiday entry, so schedule 0 goes out as a table without holidays.
    std::fill(std::begin(holidays), std::end(holidays), 0xFF);
    uint8_t week[PELLOGEN_WEEK_BYTES] = {};
    // A day takes 12 bytes, and its first segment is start hour, start minute, end hour, end
    // minute. The start 00:00 is already there from the zeroed array, so bytes 2 and 3 are enough:
    // for day 1 these are week[14] = 23 and week[15] = 59. The later segments stay zero.
    for (int day = 0; day < 7; ++day) {
        week[12 * day + 2] = 23; // 00:00 - 23:59 in the first segment of every day
        week[12 * day + 3] = 59;
    }
    GroupParam group{};
    // Bit 0 is the controller's first reader, the one AddGroupOnFirstReader gave the right to.
    group.ReaderMask = 0x1;
    // The date reads year, month, weekday, day, hour. The 2 between month and day is the weekday,
    // as 31 December 2030 is a Tuesday; a different weekday here would not describe the holder's
    // ValidDate.
    const CardParam card{holder.EmployeesID, {0, 0, 0, 0, 0}, {2030, 12, 2, 31, 23, 0, 0, 0}, 50, u"246810",
                         u"Ann O'Hara", -1, -1, -1};
    struct Call {
        const char* what;
        uint8_t command;
        std::function<int()> send;
    };
    // The order is part of the expectation: schedules go before the group that refers to them, and
    // the group before the card that belongs to it. SetCard takes the card number in two parts,
    // 0x345678AB and 0x12 for 0x12345678AB.
    const Call calls[] = {
        {"holiday schedule 0", 0xB9, [&] { return QV_CT_SetHolidaySchedule(h, 0, holidays); }},
        {"week schedule 0", 0xB8, [&] { return QV_CT_SetWeekSchedule(h, 0, week); }},
        {"the new group with reader 1", 0xBA, [&] { return QV_CT_SetGroup(h, holder.EmployeesID, &group); }},
        {"the card holder, replacing", 0xBC,
         [&] { return QV_CT_SetCard(h, uint32_t(holder.EmployeeID), 0, 0x345678AB, 0x12, 1, &card); }},
    };
    for (const Call& call : calls)
        ASSERT_EQ(call.send(), 0) << call.what;
    QV_CT_CloseController(h);

    const auto sent = RequestFrames(device.sim);
    const auto expected = RequestFrames(reference);
    // Fatal on purpose, since the loop below indexes the sent frames by the position of the call.
    ASSERT_EQ(sent.size(), std::size(calls));
    for (size_t i = 0; i < std::size(calls); ++i) {
        // Byte 4 of a request is its command. It is checked apart from the whole frame so that a
        // wrong step can be told from a right step with wrong data.
        EXPECT_EQ(sent[i][4], calls[i].command) << calls[i].what;
        EXPECT_EQ(Hex(sent[i]), Hex(expected[i])) << calls[i].what;
    }

    EXPECT_EQ(Int(QStringLiteral("SELECT MAX(ModifyFlag) FROM EmployeesReader")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT MAX(ModifyFlag) FROM WeekSchedule WHERE WeekID <> 0")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);
    // The exact list covers headings as well as records, so a new or moved report in the download
    // has to be entered here and in the shorter list below.
    EXPECT_EQ(Codes(reports), (std::vector<int>{100, 102, 104, 106, 108, 113, 114, 110, 111, 116, 117, 119, 121, 122, 127}));

    // Everything is in step: the next run sends nothing.
    device.sim.ClearLog();
    reports.clear();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    EXPECT_TRUE(RequestFrames(device.sim).empty());
    // Compared with the run above, 114, 111, 117, 119 and 122 are missing: those came with the
    // records that were sent, while the ten codes left are reported even when there is nothing to
    // do.
    EXPECT_EQ(Codes(reports), (std::vector<int>{100, 102, 104, 106, 108, 113, 110, 116, 121, 127}));
}

// A right marked 4 is new on the controller, and its group's members must go out with it although
// their own marks are 0. Editing the right again before the download must leave the 4 standing;
// with the 3 of a merely changed right the group would go out alone and its members would have no
// access.
TEST_F(Downloads, AGroupNewOnTheControllerBringsItsMembersAlsoWhenItsNewRightChangedBeforeTheDownload)
{
    struct Case {
        const char* name;
        bool changedAgain; // the new right's schedules are edited again before the download
        qint64 card;
    };
    const Case cases[] = {{"added", false, 0x0A11}, {"added, then its schedules changed", true, 0x0B22}};
    for (const Case& c : cases) {
        // A group without rights on the controller, and a member of it in step.
        ASSERT_EQ(server.EmployeesInitReader(-1), 0);
        CEmployeesData group;
        group.EmployeesName = QString::fromLatin1(c.name);
        group.ChangeMask = GroupChange::Name;
        ASSERT_EQ(server.EmployeesAdd(group), 0);
        CEmployeeData member;
        member.EmployeeName = QStringLiteral("Member of ") + group.EmployeesName;
        member.EmployeesID = group.EmployeesID;
        member.CardNumber = c.card;
        ASSERT_EQ(server.EmployeeAdd(member), 0);
        // Brings the member in step before the group has a right here. From now on the employee's
        // mark is 0, so only the group's new right can bring the card to the controller later.
        ASSERT_EQ(server.SmartDownload(Record, &reports), 0) << c.name;
        ASSERT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {member.EmployeeID}), 0);
        const auto before = device.State().cards;
        const auto removed = before.find(uint32_t(member.EmployeeID));
        // No access shows in two ways: there is no record under the employee's id, or there is one
        // that holds another number, as a removed card leaves behind.
        ASSERT_TRUE(removed == before.end() || removed->second.card != uint64_t(c.card)) << c.name << ": no right there yet";

        // The group gets a reader of the controller.
        group.ChangeMask = GroupChange::Rights;
        // With an existing id the edit is opened on that group's stored rights. EmployeesUpdate
        // then saves it, and ChangeMask says that the rights are what changed.
        ASSERT_EQ(server.EmployeesInitReader(group.EmployeesID), 0);
        CEmployeesReaderData right;
        right.ReaderID = int(readers[1]);
        ASSERT_EQ(server.EmployeesAddReader(right), 0);
        ASSERT_EQ(server.EmployeesUpdate(group), 0);
        // A second edit of the same right while its first one is still waiting. The week changes
        // from 0 to 1, and the reader, which identifies the right, stays the same.
        if (c.changedAgain) {
            ASSERT_EQ(server.EmployeesInitReader(group.EmployeesID), 0);
            right.WeekID = 1;
            ASSERT_EQ(server.EmployeesUpdateReader(right), 0);
            ASSERT_EQ(server.EmployeesUpdate(group), 0);
        }
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM EmployeesReader WHERE EmployeesID = ?"), {group.EmployeesID}), 4)
            << c.name << ": still added";
        ASSERT_EQ(server.SmartDownload(Record, &reports), 0) << c.name;
        const auto cards = device.State().cards;
        const auto held = cards.find(uint32_t(member.EmployeeID));
        ASSERT_NE(held, cards.end()) << c.name << ": the member reaches the controller with the group";
        EXPECT_EQ(held->second.card, uint64_t(c.card)) << c.name;
    }
}

// The callback notes how many requests the simulator had seen at each progress line. The loop then
// merges lines and requests into one sequence, which shows whether a line came before or after the
// command it announces.
TEST_F(Downloads, ParameterLinesComeBeforeTheCommandsTheyAnnounce)
{
    // A custom Wiegand layout (bit 31) in changed controller parameters.
    Exec(QStringLiteral("UPDATE Controller SET ReaderProtocol = ?, ModifyFlag = 1"), {qint32(0x9A60068Bu)});
    // Each line with the number of requests the controller had seen when it came.
    struct Timed {
        const ctrlsim::ControllerSim* sim;
        std::vector<std::pair<int, size_t>> lines;
    } timed{&device.sim, {}};
    // The lambda captures nothing, so it can be passed as a plain callback; what it needs reaches
    // it through the context pointer instead.
    const auto record = [](void* context, int code, const char16_t*, const char16_t*) {
        auto* t = static_cast<Timed*>(context);
        t->lines.emplace_back(code, RequestFrames(*t->sim).size());
        return 0;
    };
    ASSERT_EQ(server.SmartDownload(record, &timed), 0);

    const std::set<int> lines{ProgressCtrlParametersOf, ProgressCtrlParameters, ProgressInterlock, ProgressLocalAntiPassback};
    const std::set<uint8_t> commands{0xC8, 0xC9, 0xB5, 0xB4};   // format, protocol, interlock, anti-passback
    std::vector<std::string> order;
    const auto requests = RequestFrames(device.sim);
    size_t line = 0;
    // A line that came after n requests belongs in front of requests[n]: with a count of 3 it is
    // placed before the fourth request. The loop runs one step past the last request, so that
    // lines reported after it are merged too.
    for (size_t i = 0; i <= requests.size(); ++i) {
        for (; line < timed.lines.size() && timed.lines[line].second <= i; ++line)
            if (lines.count(timed.lines[line].first))
                order.push_back("line " + std::to_string(timed.lines[line].first));
        if (i < requests.size() && commands.count(requests[i][4]))
            order.push_back(Hex({requests[i][4]}));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"line 103", "line 0", "C8 ", "C9 ", "line 1", "B5 ", "line 2", "B4 "}));
}

// A group in step on the controller whose only right gets another week schedule: the group goes
// out again, its members (which the controller holds) do not.
TEST_F(Downloads, AChangedScheduleOfAGroupsOnlyRightSendsTheGroupAlone)
{
    AddCardHolder();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    // The edit is opened on the holder's group, and ReaderID then picks the right whose week is
    // replaced. Had the group been new to the controller, its mark would be 4 and its members
    // would be sent.
    ASSERT_EQ(server.EmployeesInitReader(holder.EmployeesID), 0);
    CEmployeesReaderData right;
    right.ReaderID = int(readers[0]);
    right.WeekID = 1;
    ASSERT_EQ(server.EmployeesUpdateReader(right), 0);
    CEmployeesData group;
    group.EmployeesID = holder.EmployeesID;
    group.ChangeMask = GroupChange::Rights;
    ASSERT_EQ(server.EmployeesUpdate(group), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM EmployeesReader WHERE EmployeesID = ?"), {holder.EmployeesID}), 3);

    reports.clear();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    const std::vector<int> codes = Codes(reports);
    // The group's rights are reported once, without the report of a newly granted group and
    // without the members' report. Counting single codes leaves the rest of the list open to
    // change.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressGroupRightsOn), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressGroupGranted), 0) << "not new on the controller";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressGroupMembers), 0) << "no member sent again";
    const auto groups = device.State().groups;
    ASSERT_EQ(groups.count(holder.EmployeesID), 1u);
    EXPECT_EQ(groups.at(holder.EmployeesID).weekTables[0], 1) << "the group went out with its new week";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM EmployeesReader WHERE EmployeesID = ?"), {holder.EmployeesID}), 0);
}

// A refused record may leave the controller in an unknown mixture of old and new, so the failure
// raises the controller's mark to 2. The next incremental run then starts a full download for it
// instead of repeating the changes.
TEST_F(Downloads, RefusedCardLeadsToAFullDownloadNextTime)
{
    AddCardHolder();
    // The fault stays in force until the test sets the status back to 0, so the controller refuses
    // however often it is asked during the run.
    device.sim.Update(device.endpoint, 1, [](ctrlsim::SimController& c) { c.steadyFaults.refuseStatus = 2; });
    // The result counts the controllers that failed. The error itself, -602, is found in the
    // report, together with the controller's name.
    EXPECT_EQ(server.SmartDownload(Record, &reports), 1);
    const auto failed = std::find_if(reports.begin(), reports.end(), [](const Report& r) { return r.code == 2000; });
    ASSERT_NE(failed, reports.end());
    EXPECT_EQ(failed->first, device.record.CtrlName);
    EXPECT_EQ(failed->error, -602);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);

    device.sim.Update(device.endpoint, 1, [](ctrlsim::SimController& c) { c.steadyFaults.refuseStatus = 0; });
    device.sim.ClearLog();
    reports.clear();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    // reports[0] is the heading of the run; the start of a full download follows it directly when
    // the controller is marked 2.
    EXPECT_EQ(reports[1].code, ProgressFullDownloadStart);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);
    const auto state = device.State();
    EXPECT_EQ(state.cards.size(), 1u) << "the card holder went out with the full download";
    EXPECT_EQ(state.cards.begin()->second.card, 0x12345678ABu);
    EXPECT_EQ(state.groups.count(holder.EmployeesID), 1u);
}

// The card is taken whatever the path: the holder is named (a warning), and no run counts a failure.
TEST_F(Downloads, AValidDateTheControllerCannotHoldGoesAsTheNearestOneItHoldsAndIsNamed)
{
    AddCardHolder();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    // Rows an older version stored or another program wrote: the controller keeps a two-digit year.
    enum class Path { Changes, All, NewController };  // Download Changes; Download All; a new controller's full one
    // One stored date, the way it is sent and what has to arrive. The employee row is rewritten
    // for each case, so the cases do not depend on one another.
    struct Case {
        const char* stored;
        int flag;                    // 8: the card expires at its valid date
        Path path;
        std::vector<uint8_t> sent;   // year, month, day and hour as they arrive, BCD
        bool named;
    };
    // Dates before the range go as its first hour, 00-01-01 00h, and later ones as its last,
    // 99-12-31 23h; text that is no date is treated like the earliest. With flag 0 the date is
    // moved just the same, but nobody is named, because that card does not expire at it.
    const Case cases[] = {
        {"2030-12-31 23:00:00", 8, Path::Changes, {0x30, 0x12, 0x31, 0x23}, false},
        {"1899-12-31 10:00:00", 8, Path::Changes, {0x00, 0x01, 0x01, 0x00}, true},
        {"2100-01-01 00:00:00", 8, Path::Changes, {0x99, 0x12, 0x31, 0x23}, true},
        {"2100-01-01 00:00:00", 8, Path::All, {0x99, 0x12, 0x31, 0x23}, true},
        {"2100-01-01 00:00:00", 8, Path::NewController, {0x99, 0x12, 0x31, 0x23}, true},
        {"2100-01-01 00:00:00", 0, Path::Changes, {0x99, 0x12, 0x31, 0x23}, false},   // not looked at
        {"no date", 8, Path::Changes, {0x00, 0x01, 0x01, 0x00}, true},
    };
    for (const Case& c : cases) {
        // Indexed by the value of Path, so the texts must stay in the order of the enumerators.
        const char* const paths[] = {" changes", " all", " new controller"};
        const std::string name = std::string(c.stored) + paths[int(c.path)] + " flag " + std::to_string(c.flag);
        // There is one employee in the database, so no WHERE is needed. Mark 1 is what makes the
        // incremental path pick the row up again after the previous case cleared it.
        Exec(QStringLiteral("UPDATE Employee SET ValidDate = ?, Flag = ?, ModifyFlag = 1"),
             {QString::fromLatin1(c.stored), c.flag});
        reports.clear();
        // Mark 2 turns the following SmartDownload into a full download of this controller, the
        // way a newly added one is served.
        if (c.path == Path::NewController)
            Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 2"));
        const int result = c.path == Path::All ? server.AllDownload(Record, &reports) : server.SmartDownload(Record, &reports);
        EXPECT_EQ(result, 0) << name << ": every record was taken";
        // The moved date is reported, but its code must not count as a failure; otherwise a card
        // that was taken would look like one that was refused.
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return IsProgressFailure(r.code); }), 0)
            << name;
        const auto cards = device.State().cards;
        ASSERT_EQ(cards.count(uint32_t(holder.EmployeeID)), 1u) << name;
        const std::vector<uint8_t>& rest = cards.at(uint32_t(holder.EmployeeID)).rest;
        // Guards the range below: year, month, day and hour are bytes 3 to 6 of the rest of the
        // record.
        ASSERT_GE(rest.size(), 7u) << name;
        EXPECT_EQ(std::vector<uint8_t>(rest.begin() + 3, rest.begin() + 7), c.sent) << name << ": " << Hex(rest);
        const auto note = std::find_if(reports.begin(), reports.end(),
                                       [](const Report& r) { return r.code == ProgressCardValidityMoved; });
        EXPECT_EQ(note != reports.end(), c.named) << name;
        if (note != reports.end()) {
            // This report names the card holder, while the failure reports in these tests name the
            // controller.
            EXPECT_EQ(note->first, holder.EmployeeName) << name;
            EXPECT_EQ(note->error, ServiceError::ValidityNotHeld) << name;
        }
        EXPECT_EQ(Text(QStringLiteral("SELECT ValidDate FROM Employee")), QString::fromLatin1(c.stored))
            << name << ": the row keeps what it holds";
    }
}

// A stored value packs two dates, the first in the low 16 bits, with the day in the high byte and
// the month in the low one. Date1 is thus 0x1E02190C: 0x190C is 25 December and 0x1E02 is 30
// February. Date2 holds 1 of month 13 and day 0 of May. Three of the four cannot be sent as dates.
TEST_F(Downloads, AHolidayThatIsNoDateGoesAsAnUnusedEntry)
{
    AddCardHolder();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    // A row another program wrote: 25 December, 30 February, then month 13 and day 0.
    Exec(QStringLiteral("INSERT INTO HolidaySchedule (HolidayID, HolidayName, Date1, Date2, ModifyFlag) "
                        "VALUES (7, 'Feasts', ?, ?, 1)"),
         {(qint64(30 * 256 + 2) << 16) | (25 * 256 + 12), (qint64(0 * 256 + 5) << 16) | (1 * 256 + 13)});
    // Ties schedule 7 to the controller through the group's rights. The rights' own marks are left
    // alone, so the schedule's mark of 1 is the change the download has to act on.
    Exec(QStringLiteral("UPDATE EmployeesReader SET HolidayID = 7"));
    reports.clear();
    EXPECT_EQ(server.SmartDownload(Record, &reports), 0);
    const auto tables = device.State().holidayTables;
    ASSERT_EQ(tables.count(7), 1u);
    // Five entries of month and day in BCD: 12 25 for 25 December, then FF FF for the three
    // impossible dates and for the fifth entry, which the row leaves unset. A bad date thus takes
    // its own place and does not shift the others.
    const std::vector<uint8_t> sent(tables.at(7).begin(), tables.at(7).begin() + 10);
    EXPECT_EQ(sent, (std::vector<uint8_t>{0x12, 0x25, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << Hex(sent);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0) << "the controller took the table";
}

// Stop and refusal arrive together: the callback sets the stop flag while the failure is being
// reported. The mark of 2 must still be written, or the next run would treat a controller with a
// refused card as needing no full download.
TEST_F(Downloads, ARefusedCardMarksTheControllerAlsoWhenStopIsPressedAtTheRefusal)
{
    AddCardHolder();
    device.sim.Update(device.endpoint, 1, [](ctrlsim::SimController& c) { c.steadyFaults.refuseStatus = 2; });
    std::atomic<int> stop{0};
    // The operator's Stop lands as the refusal is reported, before the mark is written.
    const auto stopAtTheRefusal = [](void* context, int code, const char16_t*, const char16_t*) {
        if (code == ProgressCtrlFailed)
            static_cast<std::atomic<int>*>(context)->store(1);
        return 0;
    };
    // The server watches the same atomic that the callback receives as its context, so storing 1
    // there stops the run from inside its own report.
    CAcServer stoppable(&stop);
    // A stopped run returns a negative value, unlike a finished one, which returns the number of
    // failed controllers.
    EXPECT_LT(stoppable.SmartDownload(stopAtTheRefusal, &stop), 0);
    EXPECT_EQ(stop.load(), 1) << "the refusal was reported";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2) << "the next download is a full one";
}

// The incremental run hands its callback on to the full download it starts. The trigger makes
// every update of a door's mark fail, and the resulting report has to reach this caller between
// the start of the full download and the next heading.
TEST_F(Downloads, AFullDownloadRunByTheIncrementalOneReportsToItsCaller)
{
    Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 2"));
    // The database refuses the doors' marks: the full download says so through the progress report.
    Exec(QStringLiteral("CREATE TRIGGER DoorMarkRefused BEFORE UPDATE OF ModifyFlag ON Door "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The records themselves were taken by the controller, so a mark that could not be written is
    // reported but does not count as a failed controller.
    EXPECT_EQ(server.SmartDownload(Record, &reports), 0);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[1].code, ProgressFullDownloadStart);
    EXPECT_EQ(reports[2].code, ProgressMarkNotWritten);
    EXPECT_EQ(reports[2].first, device.record.CtrlName);
    EXPECT_LT(reports[2].error, 0);
    EXPECT_EQ(reports[3].code, ProgressChangedParameters);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0) << "the download itself went through";
}

// How far a full download came decides the mark it leaves. A refused interlock leaves 1, changed
// parameters to be sent again; a refusal at the first door's lock relay leaves 2, the whole
// download once more.
TEST_F(Downloads, FullDownloadRaisesTheMarkByTheFailingStep)
{
    struct Case {
        const char* name;
        uint8_t refusedCommand;
        int mark;
    };
    const Case cases[] = {{"interlock, before the alarm step", 0xB5, 1}, {"the first door's lock relay", 0xCA, 2}};
    // Shared by both command handlers and by the loop that chooses the command to refuse. The
    // handlers stay in the fixture's simulator beyond this function's local variables, so they own
    // a share of the value; -1 matches no command.
    auto refused = std::make_shared<std::atomic<int>>(-1);
    for (const Case& c : cases)
        device.sim.AddCommand({c.refusedCommand, false, true,
                               [refused, command = c.refusedCommand](ctrlsim::SimController&, const ctrlsim::SimRequest&,
                                                                     std::span<const uint8_t>) {
                                   return ctrlsim::SimReply::Ack(*refused == command ? ctrlsim::kStatusBadArguments : 0);
                               }});
    for (const Case& c : cases) {
        *refused = c.refusedCommand;
        // Resets the mark so that the value read afterwards was written by this case and is not
        // left from the one before.
        Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
        CControllerData c2 = device.record;
        // Called directly, the full download returns the error of the failing step and not a count
        // of controllers. Both callback arguments may be null.
        EXPECT_EQ(server.SetupDownload(c2, nullptr, nullptr), -602) << c.name;
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), c.mark) << c.name;
        EXPECT_TRUE(device.State().cards.empty()) << c.name;
    }
}

// One reachable and one unreachable controller in the same run: the failure of the second must not
// keep the first from being served, and the result counts it once.
TEST_F(Downloads, CompleteDownloadServesEveryControllerAndCountsFailures)
{
    AddCardHolder();
    ctrlsim::ControllerSim offline;
    const int closed = offline.AddTcpEndpoint();
    // Connections to this port are refused, so the controller exists in the database but cannot be
    // reached.
    offline.SetAcceptMode(closed, ctrlsim::AcceptMode::Refuse);
    CControllerData absent = TcpController(QStringLiteral("Offline"), offline.Port(closed));
    ASSERT_EQ(server.CtrlAdd(absent), 0);
    Exec(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = 2 WHERE ReaderID = ?"), {readers[1]});
    // An employee who left and is still marked for removal; the complete download has to move that
    // mark from 2 to 4.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (50, 'Gone', 2)"));

    EXPECT_EQ(server.AllDownload(Record, &reports), 1);
    const auto failed = std::find_if(reports.begin(), reports.end(), [](const Report& r) { return r.code == 2002; });
    ASSERT_NE(failed, reports.end());
    EXPECT_EQ(failed->first, QStringLiteral("Offline"));
    EXPECT_EQ(Ints(QStringLiteral("SELECT ModifyFlag FROM Controller ORDER BY CtrlID")), (std::vector<qint64>{0, 2}));
    EXPECT_EQ(device.State().cards.size(), 1u) << "the card holder went out";
    // Marks of rights and employees are cleared although one controller got nothing. This loses no
    // change, because that controller keeps its own mark of 2 and will be sent everything.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE ModifyFlag <> 0")), 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT ModifyFlag FROM Employee ORDER BY EmployeeID")), (std::vector<qint64>{0, 4}));
}

// After the failed run the employee's mark is already 4, so nothing in the employee's row asks for
// the removal any more. The controller's mark of 2 alone makes the next incremental run send it in
// full, and that is what removes the old card.
TEST_F(Downloads, AControllerTheCompleteDownloadMissedGetsItInFullFromTheNextIncrementalOne)
{
    AddCardHolder();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    ASSERT_EQ(device.State().cards.size(), 1u);
    ASSERT_EQ(server.EmployeeLeft(holder.EmployeeID), 0);
    ASSERT_TRUE(device.sim.SetAcceptMode(device.endpoint, ctrlsim::AcceptMode::Refuse));
    reports.clear();
    EXPECT_EQ(server.AllDownload(Record, &reports), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2) << "waits for its full download";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee")), 4);

    ASSERT_TRUE(device.sim.SetAcceptMode(device.endpoint, ctrlsim::AcceptMode::Accept));
    reports.clear();
    EXPECT_EQ(server.SmartDownload(Record, &reports), 0);
    // Keeps the access to reports[1] in range should the run end early.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[1].code, ProgressFullDownloadStart);
    EXPECT_TRUE(device.State().cards.empty()) << "the card of the one who left is gone";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);
}

TEST_F(Downloads, AnAntiPassbackPushAControllerMissedStaysAskedForTheNextRun)
{
    // A D-family controller (it takes part in anti-passback) on a serial line whose port is gone
    // at first, as when its converter is unplugged.
    constexpr quint32 kTypeVB610 = 0x10220;
    ctrlsim::ControllerSim apSim;
    const int endpoint = apSim.AddPtyEndpoint();
    AddSimulated(apSim, endpoint, "VB-610");
    // Resets the port's device path when the test ends, also when a fatal check returns early, so
    // that later tests do not inherit it. It is declared after the simulator and therefore runs
    // before the simulator goes away.
    struct ComPath {
        ~ComPath() { Pellogen_SetComDevicePath(kTestComIndex, nullptr); }
    } restore;
    Pellogen_SetComDevicePath(kTestComIndex, apSim.PtyPath(endpoint).c_str());
    CControllerData gate = SerialController(QStringLiteral("Gate"), 1, kTypeVB610, 1);
    ASSERT_EQ(server.CtrlAdd(gate), 0);
    // Takes the new controller's full download out of the way, so that the runs below have nothing
    // but the two pushes to do.
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0) << "its full download";
    CAPGroupData group;
    group.APGroupName = QStringLiteral("Hall");
    ASSERT_EQ(server.APGroupAdd(group), 0);
    CAPGroupReaderData member{group.APGroupID,
                              int(Int(QStringLiteral("SELECT r.ReaderID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                                                     "WHERE d.CtrlID = ? ORDER BY r.Ordinal"),
                                      {gate.CtrlID}))};
    ASSERT_EQ(server.APGroupAddReader(member), 0);
    const int both = APRequest::ServiceAddress | APRequest::ReaderGroups;
    // The fixture had taken both requests back; the changes made since then have raised both
    // again.
    ASSERT_EQ(GetAPRequests(), both);

    // The simulator keeps running, but the service now finds no device at the port's path.
    Pellogen_SetComDevicePath(kTestComIndex, (apSim.PtyPath(endpoint) + ".gone").c_str());
    reports.clear();
    // Two pushes fail on the same controller, yet the result is 1: it counts controllers, while
    // the reports name each failed push.
    EXPECT_EQ(server.SmartDownload(Record, &reports), 1);
    std::vector<std::pair<int, QString>> failures;
    for (const Report& r : reports)
        if (IsProgressFailure(r.code))
            failures.emplace_back(r.code, r.first);
    EXPECT_EQ(failures, (std::vector<std::pair<int, QString>>{{ProgressAPServiceFailed, QStringLiteral("Gate")},
                                                               {ProgressAPReaderFailed, QStringLiteral("Gate")}}));
    EXPECT_EQ(GetAPRequests(), both) << "still asked";

    Pellogen_SetComDevicePath(kTestComIndex, apSim.PtyPath(endpoint).c_str());
    apSim.ClearLog();
    reports.clear();
    EXPECT_EQ(server.SmartDownload(Record, &reports), 0);
    EXPECT_EQ(GetAPRequests(), 0);
    // A set, because one push may take several requests. It also proves that nothing else was
    // sent: a missed push is made up for by the push alone, not by a full download.
    std::set<uint8_t> commands;
    for (const auto& e : apSim.Log())
        if (e.kind == Kind::Request)
            commands.insert(e.command);
    EXPECT_EQ(commands, (std::set<uint8_t>{0xE4, 0xE6})) << "the service address and the reader's group";
}

// The controller keeps one record per employee, so of two cards one must be chosen, and it must be
// the same one on each path. Otherwise the card that opens the door would depend on which kind of
// download ran last.
TEST_F(Downloads, AnEmployeeWithTwoCardsIsSentOnceWithTheFirstOfThem)
{
    AddCardHolder(); // card 0x12345678AB
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    struct Run {
        const char* name;
        std::function<int()> run;
        // How often the employee is reported in the run. The full download expects 0, as it gives
        // no line for a single employee.
        int employeeLines;
    };
    const Run runs[] = {
        {"changed data",
         [&] {
             Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 1"));
             return server.SmartDownload(Record, &reports);
         },
         1},
        {"changed credentials",
         [&] {
             Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 3"));
             return server.SmartDownload(Record, &reports);
         },
         1},
        {"full download", [&] { return server.SetupDownload(device.record, Record, &reports); }, 0},
    };
    struct Second {
        qint64 card;
        uint64_t sent; // the first in number order
    };
    // The numbers test the comparison. 0xFE is below the first card and wins. 0xFF00000001 loses
    // although its low 32 bits are the smaller ones. 0x12F0000000 has the same high byte 0x12, and
    // its low half 0xF0000000 is larger as an unsigned value but would be negative as a signed
    // one.
    const Second seconds[] = {{0x00000000FE, 0x00000000FE}, {0xFF00000001, 0x12345678AB}, {0x12F0000000, 0x12345678AB}};
    for (const Second& second : seconds) {
        CCardData card;
        card.CardNumber = second.card;
        card.EmployeeID = holder.EmployeeID;
        ASSERT_EQ(server.CardAdd(card), 0);
        for (const Run& run : runs) {
            device.sim.ClearLog();
            reports.clear();
            ASSERT_GE(run.run(), 0) << run.name;
            const std::vector<int> codes = Codes(reports);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), int(ProgressEmployee)), run.employeeLines) << run.name;
            // Exactly one card request: sending both cards in turn would also end with a plausible
            // state, but would overwrite the employee's record on the way.
            EXPECT_EQ(device.Requests(0xBC).size(), 1u) << run.name << ", second card " << std::hex << second.card;
            const auto cards = device.State().cards;
            ASSERT_EQ(cards.count(uint32_t(holder.EmployeeID)), 1u) << run.name;
            EXPECT_EQ(cards.at(uint32_t(holder.EmployeeID)).card, second.sent) << run.name << std::hex << second.card;
        }
        // Without this the second card would stay for the next round; 0xFE in particular would
        // remain the lowest number and be sent in the later rounds as well.
        ASSERT_EQ(server.CardDel(second.card), 0);
    }
}

// A progress callback that records every report and, at the first report of code `when` (whose
// first text is `name`, when one is given), runs `save`: what a second program saves on its own
// connection while the download runs.
struct SaveAt {
    int when = -1;
    QString name;
    std::function<void()> save;
    // Set just before the save, which therefore runs once however often the awaited report comes.
    // The tests also check it afterwards: if it is still false, the report never came and the test
    // has shown nothing.
    bool saved = false;
    std::vector<Report> reports;

    // The save runs inside the callback, so the download stands still at a known point until it is
    // done. This gives the interleaving of two programs without threads or waiting. Record goes
    // first, so that reports.back() is the present report when the name is compared.
    static int Callback(void* context, int code, const char16_t* first, const char16_t* second)
    {
        auto* self = static_cast<SaveAt*>(context);
        Record(&self->reports, code, first, second);
        if (!self->saved && code == self->when && (self->name.isEmpty() || self->reports.back().first == self->name)) {
            self->saved = true;
            self->save();
        }
        return 0;
    }
};

// A second program on the same database saves while a download runs, after the download read
// the rows it sends and before it clears their marks: the saved row keeps its mark, nothing is
// reported as failed, and the next incremental download sends it.
TEST_F(Downloads, ASaveWhileADownloadRunsIsSentByTheNextDownload)
{
    AddCardHolder(); // Ann
    CEmployeeData bob;
    bob.EmployeeName = QStringLiteral("Bob");
    bob.EmployeesID = holder.EmployeesID;
    bob.CardNumber = 0x5555;
    ASSERT_EQ(server.EmployeeAdd(bob), 0);
    // A week used by the group, in step, and a second controller (the complete download loads it last).
    CWeekData week;
    week.WeekName = QStringLiteral("Office");
    week.Times[0] = 8;             // Sunday 08:00 ...
    week.Times[1] = 30 * 256 + 17; // ... to 17:30
    ASSERT_EQ(server.WeekScheduleAdd(week), 0);
    Exec(QStringLiteral("UPDATE EmployeesReader SET WeekID = ? WHERE EmployeesID = ?"), {week.WeekID, holder.EmployeesID});
    // Gives the complete download a second controller to start on after the fixture's one, so that
    // a case can save at a moment when the first has already been served.
    SimulatedController other{Link::Tcp};
    other.record.CtrlName = QStringLiteral("Other controller");
    ASSERT_EQ(server.CtrlAdd(other.record), 0);
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    const int firstDoor = int(Int(QStringLiteral("SELECT MIN(DoorID) FROM Door WHERE CtrlID = ?"), {device.record.CtrlID}));

    // What a second program's saves write (the raise rule of the marks).
    const auto saveController = [this](int interlock) {
        Exec(QStringLiteral("UPDATE Controller SET Interlock = ?, ModifyFlag = MAX(ModifyFlag, 1) WHERE CtrlID = ?"),
             {interlock, device.record.CtrlID});
    };
    // A CAcServer of its own plays the second program. The copy leaves bob as he was, so his id
    // can be used in the later cases.
    const auto saveCard = [&](qint64 card) {
        CEmployeeData e = bob;
        e.CardNumber = card;
        e.ChangeMask = EmployeeChange::Card;
        ASSERT_EQ(CAcServer().EmployeeUpdate(e), 0);
    };
    // Start and end are packed with the minutes in the high byte and the hour in the low one: 15 *
    // 256 + 9 is 09:15.
    const auto saveWeek = [&](int start, int end) {
        week.Times[0] = quint16(start);
        week.Times[1] = quint16(end);
        week.ChangeMask = 1;
        ASSERT_EQ(CAcServer().WeekScheduleUpdate(week), 0);
    };
    // Gives 0 when the controller has no record for Bob, which none of the expected numbers
    // equals.
    const auto bobCard = [&](const ctrlsim::SimController& c) {
        const auto found = c.cards.find(uint32_t(bob.EmployeeID));
        return found == c.cards.end() ? uint64_t(0) : found->second.card;
    };
    // Set when the rights case is arranged and read later through the references the lambdas hold,
    // so it has to be declared before them. Until then it is -1.
    int newGroup = -1;
    const auto groupWeek = [&](const ctrlsim::SimController& c) {
        const auto found = c.groups.find(newGroup);
        return found == c.groups.end() ? -1 : int(found->second.weekTables[0]);
    };

    // The members follow the course of a case. The functions are called while the case runs, not
    // when the table is built, so they see the ids and names valid at that time.
    struct Case {
        const char* name;
        std::function<void()> arrange; // what the download has to send
        bool complete;                 // the complete download, else the incremental one
        int when;                      // the report after which the second program saves ...
        std::function<QString()> whenName;
        std::function<void()> save;    // ... this
        // A query that yields 1 when the mark is as expected; empty when the mark is not checked,
        // as in the full download case, where only the arrival of the value counts.
        QString markSql;               // the saved row's mark afterwards: not cleared
        std::function<bool(const ctrlsim::SimController&)> holds; // the controller holds the save
    };
    // The cases share one database and run in this order; each ends with a clean download, which
    // is the starting point of the next. The interlock arrives low byte first behind a leading 1,
    // so 0x0304 is expected as 1, 4, 3 and 0x0802 as 1, 2, 8. The employee who leaves comes last,
    // since Bob's card is needed before.
    const Case cases[] = {
        {"controller parameters", [&] { saveController(0x0102); }, false, ProgressCtrlParametersOf, {},
         [&] { saveController(0x0304); }, QStringLiteral("SELECT ModifyFlag <> 0 FROM Controller WHERE CtrlID = %1").arg(device.record.CtrlID),
         [](const ctrlsim::SimController& c) { return c.settings.at(0xB5) == std::vector<uint8_t>{1, 4, 3}; }},
        {"a door",
         [&] { Exec(QStringLiteral("UPDATE Door SET LockDelay = 5, ModifyFlag = 1 WHERE DoorID = ?"), {firstDoor}); }, false,
         ProgressDoorLockRelay, {},
         [&] { Exec(QStringLiteral("UPDATE Door SET LockDelay = 9, ModifyFlag = MAX(ModifyFlag, 1) WHERE DoorID = ?"), {firstDoor}); },
         QStringLiteral("SELECT ModifyFlag <> 0 FROM Door WHERE DoorID = %1").arg(firstDoor),
         [](const ctrlsim::SimController& c) { return c.doors[0].lockDelay == 9; }},
        {"a week schedule", [&] { saveWeek(7, 30 * 256 + 18); }, false, ProgressWeekSchedule, {},
         [&] { saveWeek(15 * 256 + 9, 45 * 256 + 12); },
         QStringLiteral("SELECT ModifyFlag <> 0 FROM WeekSchedule WHERE WeekID = %1").arg(week.WeekID),
         [&](const ctrlsim::SimController& c) {
             // Sunday's first segment, 09:15 to 12:45 in BCD.
             const uint8_t segment[] = {0x09, 0x15, 0x12, 0x45};
             // Looks for the four bytes anywhere in the table, so the check does not depend on
             // where the controller places Sunday.
             const auto found = c.weekTables.find(week.WeekID);
             return found != c.weekTables.end()
                    && std::search(found->second.begin(), found->second.end(), std::begin(segment), std::end(segment))
                           != found->second.end();
         }},
        {"the rights of a group new on the controller",
         [&] { newGroup = AddGroupOnFirstReader(QStringLiteral("Visitors")); },
         false, ProgressGroupGranted, [] { return QStringLiteral("Visitors"); },
         [&] {
             // The calls go to one object, because the row edited here names no group: it belongs
             // to the edit that EmployeesInitReader opened and EmployeesUpdate saves.
             CAcServer second;
             ASSERT_EQ(second.EmployeesInitReader(newGroup), 0);
             CEmployeesReaderData right;
             right.ReaderID = int(readers[0]);
             right.WeekID = 1;
             ASSERT_EQ(second.EmployeesUpdateReader(right), 0);
             CEmployeesData group;
             group.EmployeesID = newGroup;
             group.EmployeesName = QStringLiteral("Visitors");
             group.ChangeMask = GroupChange::Rights;
             ASSERT_EQ(second.EmployeesUpdate(group), 0);
         },
         QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE ModifyFlag <> 0 AND EmployeesID = (SELECT MAX(EmployeesID) FROM Employees)"),
         [&](const ctrlsim::SimController& c) { return groupWeek(c) == 1; }},
        {"a controller given a full download",
         [&] { Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 2 WHERE CtrlID = ?"), {device.record.CtrlID}); },
         false, ProgressFullDownloadStart, [&] { return device.record.CtrlName; }, [&] { saveController(0x0802); },
         QString(), [](const ctrlsim::SimController& c) { return c.settings.at(0xB5) == std::vector<uint8_t>{1, 2, 8}; }},
        {"a card changed in a complete download", [] {}, true, ProgressFullDownloadStart,
         [&] { return other.record.CtrlName; }, [&] { saveCard(0x6666); },
         QStringLiteral("SELECT ModifyFlag = 3 FROM Employee WHERE EmployeeName = 'Bob'"),
         [&](const ctrlsim::SimController& c) { return bobCard(c) == 0x6666; }},
        {"a card changed while the card holders go out",
         [&] { Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 3 WHERE EmployeeID = ?"), {holder.EmployeeID}); }, false,
         ProgressEmployee, [&] { return holder.EmployeeName; }, [&] { saveCard(0x7777); },
         QStringLiteral("SELECT ModifyFlag = 3 FROM Employee WHERE EmployeeName = 'Bob'"),
         [&](const ctrlsim::SimController& c) { return bobCard(c) == 0x7777; }},
        {"an employee who left while the card holders go out",
         [&] { Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 3 WHERE EmployeeID = ?"), {holder.EmployeeID}); }, false,
         ProgressEmployee, [&] { return holder.EmployeeName; },
         [&] { ASSERT_EQ(CAcServer().EmployeeLeft(bob.EmployeeID), 0); },
         QStringLiteral("SELECT ModifyFlag = 2 FROM Employee WHERE EmployeeName = 'Bob'"), // left, not yet removed
         [&](const ctrlsim::SimController& c) { return bobCard(c) == 0xFF'FFFF'FFFFull; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Built after arrange, so whenName may use what the case has just set up. A case without
        // one gets an empty name, which matches the awaited code whatever its first text is.
        SaveAt second{c.when, c.whenName ? c.whenName() : QString(), c.save, false, {}};
        const int first = c.complete ? server.AllDownload(&SaveAt::Callback, &second)
                                     : server.SmartDownload(&SaveAt::Callback, &second);
        ASSERT_TRUE(second.saved) << "the second program saved during the download";
        // A row changed under way is not an error: the first download ends normally and just
        // leaves the work to the next one.
        EXPECT_EQ(first, 0);
        if (!c.markSql.isEmpty())
            EXPECT_EQ(Int(c.markSql), 1) << "the saved row is still marked";
        reports.clear();
        EXPECT_EQ(server.SmartDownload(Record, &reports), 0) << "the next download";
        EXPECT_TRUE(c.holds(device.State())) << "the controller holds what the second program saved";
        // Mark 4 is left out of the list, because it is the final state of the employee who left.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE ModifyFlag IN (1, 2, 3)")), 0);
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Controller WHERE ModifyFlag <> 0")), 0);
        for (const Report& r : reports)
            EXPECT_FALSE(IsProgressFailure(r.code)) << r.code << ' ' << r.first.toStdString();
    }
}

// A second program imports a backup while Download Changes runs, after the download read the
// controllers whose parameters it sends and before it clears their marks. The backup is older
// than the saves made since: the controllers it restores are marked for a full download all the
// same, and the next download gives them one.
TEST_F(Downloads, AnImportWhileADownloadRunsLeavesTheRestoredControllersMarked)
{
    const QString backup = QDir(ProgramFolder()).filePath(QStringLiteral("backup.mdb"));
    ASSERT_EQ(CopyDatabaseFile(DatabaseFilePath(QStringLiteral("Property2.mdb")), backup), 0);
    // These saves come after the backup and put the running database well ahead of it. The last
    // one leaves mark 1, which makes the next run send parameters and so give the report at which
    // the import starts.
    for (int interlock = 1; interlock <= 40; ++interlock)
        Exec(QStringLiteral("UPDATE Controller SET Interlock = ?, ModifyFlag = 1"), {interlock});

    SaveAt second{ProgressCtrlParametersOf, {},
                  [&] { ASSERT_EQ(ImportDatabase(backup), 0); }, false, {}};
    // The return value is left unchecked; what counts is that the import took place and that its
    // mark of 2 is still there afterwards.
    server.SmartDownload(&SaveAt::Callback, &second);
    ASSERT_TRUE(second.saved) << "the second program imported during the download";
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2) << "the import's mark";

    reports.clear();
    EXPECT_EQ(server.SmartDownload(Record, &reports), 0) << "the next download";
    const std::vector<int> codes = Codes(reports);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressFullDownloadStart), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);
}

// The maintenance dialog of either workspace, its questions answered OK and its folder chosen.
template <typename Dialog>
class RestoringDialog : public Dialog {
public:
    explicit RestoringDialog(QString folder) : m_folder(std::move(folder)) {}
    // Answers at once, so no modal box waits for a user during the test.
    int ShowMessage(const DlgMessage&) override { return IDOK; }
    QString ChooseFolder(const QString&, const QString&) override { return m_folder; }

private:
    QString m_folder;
};

// Runs the import the way an operator does, by a click on the button, found by its text in the
// current language. The check for null is fatal for this helper only: the calling test goes on and
// fails at its next check of the mark.
template <typename Dialog>
void ClickImport(const QString& folder)
{
    RestoringDialog<Dialog> dialog(folder);
    dialog.show();
    QPushButton* import = nullptr;
    for (QPushButton* button : dialog.template findChildren<QPushButton*>())
        if (button->text() == LangText(1, 15, 2))
            import = button;
    ASSERT_NE(import, nullptr);
    QTest::mouseClick(import, Qt::LeftButton, {}, import->rect().center());
    // Checked right after the click, so the restore must be complete when the click returns.
    EXPECT_EQ(dialog.m_bDatabaseReplaced, 1);
}

// Both workspaces restore the one database the doors are fed from: a card lost and removed from
// the controller after the backup is issued again by the restored database, and the next
// Download Changes sends it back.
TEST_F(Downloads, ARestoreFromEitherWorkspaceSendsTheRestoredCardsToTheControllers)
{
    AddCardHolder();
    ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
    const QString folder = QDir(ProgramFolder()).filePath(QStringLiteral("backup"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Success is 1 here, unlike the server calls and CopyDatabaseFile, which return 0.
    ASSERT_EQ(BackupDatabaseTo(folder), 1);
    // True only if the controller has a record for the holder with the holder's own number; a
    // record whose number was overwritten by the removal counts as not held.
    const auto holds = [&] {
        const auto cards = device.State().cards;
        const auto held = cards.find(uint32_t(holder.EmployeeID));
        return held != cards.end() && held->second.card == uint64_t(holder.CardNumber);
    };
    // Each round loses the card again and confirms its removal first, so the card seen after the
    // second restore cannot be left over from the first.
    for (const bool attendance : {false, true}) {
        SCOPED_TRACE(attendance ? "attendance" : "access");
        ASSERT_EQ(server.CardSetLost(holder.CardNumber), 0);
        ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
        ASSERT_FALSE(holds()) << "the lost card is gone from the controller";

        if (attendance)
            ClickImport<CDlgAtDatabaseManage>(folder);
        else
            ClickImport<CDlgDatabaseManage>(folder);
        // The restored rows may look in step by their own marks, so the import must mark the
        // controller itself for a full download.
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 2);
        reports.clear();
        EXPECT_EQ(server.SmartDownload(Record, &reports), 0);
        EXPECT_TRUE(holds()) << "Download Changes sent the restored card";
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Controller")), 0);
    }
}

// An anti-passback group is removed while Download Changes runs its pushes: before the service
// push, when only that push was asked (as a failed one leaves it), and while the reader push
// sends, after it read the groups. The reader push the removal asks for stays asked, and the next
// run makes it.
TEST_F(Downloads, AnAntiPassbackChangeWhileThePushesRunIsPushedByTheNextRun)
{
    // A D-family controller (it takes the readers' groups) behind a link the test can act on.
    constexpr quint32 kTypeVN610 = 0x10222;
    ctrlsim::ControllerSim apSim;
    const int endpoint = apSim.AddTcpEndpoint();
    AddSimulated(apSim, endpoint, "VN-610");
    linktest::LinkCutter link(apSim.Port(endpoint));
    ASSERT_NE(link.Port(), 0);
    // The controller is registered with the port of the link and not with that of the simulator,
    // so its traffic passes through the point where the test can act.
    CControllerData gate = TcpController(QStringLiteral("Gate"), link.Port(), 1, kTypeVN610, 2);
    ASSERT_EQ(server.CtrlAdd(gate), 0);
    const int reader = int(Int(QStringLiteral("SELECT MIN(r.ReaderID) FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                                              "WHERE d.CtrlID = ?"),
                               {gate.CtrlID}));
    CAPGroupData group;
    // Adds the group and lets a download finish its pushes, so that no request is open when it
    // returns. It is used again whenever a case has removed the group.
    const auto addGroup = [&] {
        group.APGroupName = QStringLiteral("Hall");
        ASSERT_EQ(server.APGroupAdd(group), 0);
        CAPGroupReaderData member{group.APGroupID, reader};
        ASSERT_EQ(server.APGroupAddReader(member), 0);
        ASSERT_EQ(server.SmartDownload(Record, &reports), 0);
        ASSERT_EQ(GetAPRequests(), 0);
    };
    addGroup();
    // The bytes the reader push sends before its last request: it has read the groups by then.
    SetAPRequests(APRequest::ReaderGroups, true);
    // Clearing the log at the push's own report leaves just the requests that follow it, which are
    // the ones whose sizes are needed.
    SaveAt measure{ProgressAPReaderPush, {}, [&] { apSim.ClearLog(); }, false, {}};
    ASSERT_EQ(server.SmartDownload(&SaveAt::Callback, &measure), 0);
    std::vector<uint64_t> sizes;
    for (const auto& e : apSim.Log())
        if (e.kind == Kind::Request)
            sizes.push_back(e.bytes.size());
    ASSERT_GE(sizes.size(), 2u) << "a request per reader";
    // The sum without the last request: with two requests of 20 bytes it would be 20. A removal at
    // that point lies after the groups were read and before the push is finished.
    const uint64_t beforeLast = std::accumulate(sizes.begin(), sizes.end() - 1, uint64_t(0));

    bool removed = false;
    // Records success in removed, so the test can tell a removal that failed or did not happen
    // from one that was overlooked by the download.
    const auto removeGroup = [&] {
        removed = CAcServer().APGroupDel(group.APGroupID) == 0;
    };
    struct Case {
        const char* name;
        int askedAtStart;
        int when;
        std::function<void()> act;
    };
    // In the first case the report itself triggers the removal. In the second the report only arms
    // the link, which calls removeGroup once beforeLast bytes have passed.
    const Case cases[] = {
        {"before the service push, the reader push not asked", APRequest::ServiceAddress, ProgressAPServicePush,
         removeGroup},
        {"while the reader push sends", APRequest::ReaderGroups, ProgressAPReaderPush,
         [&] { link.Arm(linktest::LinkCutter::Fault::Call, beforeLast, removeGroup); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (removed)
            addGroup();
        removed = false;
        // addGroup leaves no request open, so the run starts with exactly the one named in the
        // case.
        SetAPRequests(c.askedAtStart, true);
        SaveAt second{c.when, {}, c.act, false, {}};
        EXPECT_EQ(server.SmartDownload(&SaveAt::Callback, &second), 0);
        link.Restore();
        ASSERT_TRUE(removed) << "the group was removed during the download";
        // The request raised by the removal must outlive the end of the running push. Clearing it
        // along with the old one would leave the removed group on the controller.
        EXPECT_EQ(GetAPRequests(), APRequest::ReaderGroups) << "the removal's push is still asked";

        reports.clear();
        EXPECT_EQ(server.SmartDownload(Record, &reports), 0) << "the next download";
        const std::vector<int> codes = Codes(reports);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressAPReaderPush), 1);
        EXPECT_EQ(GetAPRequests(), 0);
    }
}

// The anti-passback service's address, as the profile keeps it (first octet in the lowest byte of
// memory), goes out first octet first in both the push and the full download of a D controller.
class AntiPassbackAddress : public ServiceDatabase {};

TEST_F(AntiPassbackAddress, GoesOnTheWireFirstOctetFirst)
{
    quint32 keptAddress = 0;
    quint16 keptPort = 0;
    GetAPServiceParam(keptAddress, keptPort);
    // The address lives in the profile and not in the test's database, so the former values are
    // put back on every way out of the test.
    struct Restore {
        quint32 address;
        quint16 port;
        ~Restore() { SetAPServiceParam(address, port); }
    } restore{keptAddress, keptPort};

    constexpr quint32 kTypeVN610 = 0x10222;
    ctrlsim::ControllerSim sim;
    const int endpoint = sim.AddTcpEndpoint();
    AddSimulated(sim, endpoint, "VN-610");
    CAcServer server;
    CControllerData gate = TcpController(QStringLiteral("Gate"), sim.Port(endpoint), 1, kTypeVN610, 2);
    ASSERT_EQ(server.CtrlAdd(gate), 0);
    CAPGroupData group;
    group.APGroupName = QStringLiteral("Hall");
    ASSERT_EQ(server.APGroupAdd(group), 0);
    CAPGroupReaderData member{group.APGroupID, int(Int(QStringLiteral("SELECT MIN(ReaderID) FROM Reader")))};
    ASSERT_EQ(server.APGroupAddReader(member), 0);
    ASSERT_EQ(server.SmartDownload(nullptr, nullptr), 0);
    // The expected bytes contain the controller id as 01 00 00 00, so the cases hold only for id
    // 1.
    ASSERT_EQ(gate.CtrlID, 1);

    struct Case {
        const char* address;
        quint16 port;
        const char* wire; // address, controller id, port, 01
    };
    // The id goes low byte first, but the port high byte first: 50003 is 0xC353 and is sent as C3
    // 53. Addresses whose octets differ show a reversed order at once.
    const Case cases[] = {
        {"192.168.1.10", 50003, "C0 A8 01 0A 01 00 00 00 C3 53 01 "},
        {"10.0.0.1", 1, "0A 00 00 01 01 00 00 00 00 01 01 "},
        {"127.0.0.1", 65535, "7F 00 00 01 01 00 00 00 FF FF 01 "},
        {"172.31.254.3", 4096, "AC 1F FE 03 01 00 00 00 10 00 01 "},
    };
    for (const Case& c : cases) {
        // inet_addr returns the address in network order, with the first octet at the lowest place
        // in memory, which is the form the profile keeps.
        ASSERT_EQ(SetAPServiceParam(inet_addr(c.address), c.port), 0);
        struct Path {
            const char* name;
            std::function<int()> run;
        };
        const Path paths[] = {
            {"push",
             [&] {
                 // The push has to be asked for each time, as the download before it has answered
                 // the request.
                 SetAPRequests(APRequest::ServiceAddress, true);
                 return server.SmartDownload(nullptr, nullptr);
             }},
            {"full download", [&] { return server.SetupDownload(gate, nullptr, nullptr); }},
        };
        for (const Path& path : paths) {
            sim.ClearLog();
            ASSERT_EQ(path.run(), 0) << path.name;
            std::vector<std::string> sent;
            // Cuts the frame down to its data: seven bytes in front, ending with command and
            // password, and three behind are left out.
            for (const auto& e : sim.Log())
                if (e.kind == Kind::Request && e.command == 0xE4) // data after the command and the password
                    sent.push_back(Hex(std::vector<uint8_t>(e.bytes.begin() + 7, e.bytes.end() - 3)));
            // Comparing lists also demands that the address is sent exactly once on each path.
            EXPECT_EQ(sent, std::vector<std::string>{c.wire}) << c.address << ", " << path.name;
        }
    }
}

// A profile without the container "Options" asks for both anti-passback pushes, and the
// download writes no answer into a container it does not find: every run pushes again.
class DownloadsWithoutOptions : public ServiceDatabase {};

TEST_F(DownloadsWithoutOptions, EveryIncrementalDownloadPushesBoth)
{
    SimulatedController device{Link::Tcp};
    CAcServer server;
    ASSERT_EQ(server.CtrlAdd(device.record), 0);
    // The second run is the proof: had the first one stored its answer somewhere, the pushes would
    // be missing now.
    for (int run = 1; run <= 2; ++run) {
        std::vector<Report> reports;
        ASSERT_EQ(server.SmartDownload(Record, &reports), 0) << run;
        const std::vector<int> codes = Codes(reports);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressAPServicePush), 1) << run;
        EXPECT_EQ(std::count(codes.begin(), codes.end(), ProgressAPReaderPush), 1) << run;
        EXPECT_EQ(GetAPRequests(), APRequest::ServiceAddress | APRequest::ReaderGroups) << run;
        // FindContainer gives 0 when there is no such container. If the download created it, the
        // check of the requests above would no longer describe a profile without one.
        EXPECT_EQ(g_property.FindContainer(QStringLiteral("Options"), 0), 0) << run << ": not made by the download";
    }
}

} // namespace
} // namespace access_test
