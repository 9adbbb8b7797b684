/*
 * Exercises leave, overtime and manual sign registrations through CAtServer: adding, updating,
 * deleting, finding and listing them, with the clash rules that refuse a write. Server calls
 * answer with a negative AtError on refusal and zero or more on success, so several tests fold the
 * result to 0 before comparing. List calls hand rows to a callback, and a row whose EmployeeID is
 * -1 is a header with the page numbers. One test runs writes on a CPaneWorker to check that they
 * let go of the database while the user is being asked whether to stop.
 */
#include "AtTestSupport.h"

#include "attendance/engine/AtDatabase.h"
#include "attendance/engine/AtErrors.h"
#include "attendance/engine/AtServer.h"
#include "ui/panes/WorkerSlot.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using RegistrationsTest = AtDatabaseTest;

// The year is fixed at 2026, and a time left out means midnight.
QDateTime At(int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
}

// Type 0 is whole-day leave over a range of days, 1 is part-day leave between two clocks, and 2 is
// day settings for a single day. Clocks are packed with the hour in the high byte, so 0x0B1E is
// 11:30.
CLeave1 Leave(uint8_t type, int fromDay, int toDay, ClockTime start = 0, ClockTime end = 0, int employee = 1)
{
    CLeave1 leave;
    leave.EmployeeID = employee;
    leave.LeaveType = type;
    leave.LDateStart = At(3, fromDay);
    leave.LDateEnd = At(3, toDay);
    leave.TimeStart = start;
    leave.TimeEnd = end;
    return leave;
}

TEST(LeaveClashRules, EachKindAgainstEachKind)
{
    struct Case { const char* what; CLeave1 stored, candidate; bool clash; };
    // Day ranges include both ends: 3-5 and 5-7 share the 5th and clash, 3-5 and 6-8 do not. Two
    // part-day leaves clash on the same day even when they only touch, as 09-11 and 11-12 do. Day
    // settings take up their whole day. Pairs of different kinds are tried in both orders, since
    // stored and candidate are separate arguments.
    const Case cases[] = {
        {"whole 3-5 / part-day on the 4th", Leave(0, 3, 5), Leave(1, 4, 4, 0x0900, 0x0B00), true},
        {"whole 3-5 / whole 5-7", Leave(0, 3, 5), Leave(0, 5, 7), true},
        {"whole 3-5 / whole 6-8", Leave(0, 3, 5), Leave(0, 6, 8), false},
        {"whole 3-5 / whole 1-10 around it", Leave(0, 3, 5), Leave(0, 1, 10), true},
        {"part-day on the 4th / whole 3-5", Leave(1, 4, 4, 0x0900, 0x0B00), Leave(0, 3, 5), true},
        {"part-day on the 6th / whole 3-5", Leave(1, 6, 6, 0x0900, 0x0B00), Leave(0, 3, 5), false},
        {"part 09-11 / part 10-12", Leave(1, 4, 4, 0x0900, 0x0B00), Leave(1, 4, 4, 0x0A00, 0x0C00), true},
        {"part 09-11 / part 11:30-12", Leave(1, 4, 4, 0x0900, 0x0B00), Leave(1, 4, 4, 0x0B1E, 0x0C00), false},
        {"part 09-11 / part 11-12, touching", Leave(1, 4, 4, 0x0900, 0x0B00), Leave(1, 4, 4, 0x0B00, 0x0C00), true},
        {"part 09-11 / part 10-12 another day", Leave(1, 4, 4, 0x0900, 0x0B00), Leave(1, 5, 5, 0x0A00, 0x0C00), false},
        {"day settings / part-day same day", Leave(2, 4, 4), Leave(1, 4, 4, 0x0A00, 0x0C00), true},
        {"day settings / part-day next day", Leave(2, 4, 4), Leave(1, 5, 5, 0x0A00, 0x0C00), false},
        {"part-day / day settings same day", Leave(1, 4, 4, 0x0A00, 0x0C00), Leave(2, 4, 4), true},
        {"day settings / day settings same day", Leave(2, 4, 4), Leave(2, 4, 4), true},
        {"whole 3-5 / day settings on the 5th", Leave(0, 3, 5), Leave(2, 5, 5), true},
        {"day settings on the 9th / whole 3-5", Leave(2, 9, 9), Leave(0, 3, 5), false},
        {"day settings on the 3rd / whole 3-5", Leave(2, 3, 3), Leave(0, 3, 5), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeaveClashes(c.stored, c.candidate), c.clash) << c.what;
}

TEST_F(RegistrationsTest, LeaveIsRefusedOnClashAndFoundById)
{
    AddEmployees({1, 2});
    CAtServer server;
    CLeave1 week = Leave(0, 3, 5);
    // An apostrophe would end an SQL string literal early if the memo were pasted into the
    // statement; it has to read back unchanged.
    week.Memo = QStringLiteral("O'Brien's wedding");
    ASSERT_GE(server.LeaveAdd(week), 0);
    // LeaveAdd writes the new id back into the caller's object, and the later update, find and
    // delete rely on it.
    EXPECT_EQ(week.LeaveID, 1);

    CLeave1 clash = Leave(1, 4, 4, 0x0900, 0x0B00);
    EXPECT_EQ(server.LeaveAdd(clash), AtError::LeaveClash);
    // Same day and hours as the refused leave, but clashes are only looked for within one
    // employee.
    CLeave1 otherEmployee = Leave(1, 4, 4, 0x0900, 0x0B00, 2);
    EXPECT_GE(server.LeaveAdd(otherEmployee), 0);

    // The leave's own row does not clash with its update.
    week.LDateEnd = At(3, 6, 17, 30);
    EXPECT_GE(server.LeaveUpdate(week, week), 0);
    CLeave1 found;
    // The id is the only field set; LeaveFind fills in the rest and returns the number of rows
    // found.
    found.LeaveID = week.LeaveID;
    ASSERT_EQ(server.LeaveFind(found), 1);
    // The update was given 6 March 17:30; whole-day leave keeps only the date.
    EXPECT_EQ(found.LDateEnd, At(3, 6));
    EXPECT_EQ(found.Memo, week.Memo);
    EXPECT_EQ(found.EmployeeID, 1);

    // Handing employee 2's leave on the 4th to employee 1 puts it inside the week, which now runs
    // from the 3rd to the 6th.
    CLeave1 moved = otherEmployee;
    moved.EmployeeID = 1;
    EXPECT_EQ(server.LeaveUpdate(moved, otherEmployee), AtError::LeaveClash);

    ASSERT_GE(server.LeaveDel(week), 0);
    EXPECT_EQ(server.LeaveFind(found), 0);
    // The same leave that was refused above goes in once the week is deleted.
    EXPECT_EQ(server.LeaveAdd(clash), 0);
    CLeave1 invalid = Leave(0, 3, 5);
    // This leave would also clash with the one just added on the 4th, so getting InvalidFields
    // shows that the fields are checked before the clash.
    invalid.LDateEnd = QDateTime();
    EXPECT_EQ(server.LeaveAdd(invalid), AtError::InvalidFields);
}

// A leave's clash check reads every other leave of its employee in the transaction that writes it.
// While its worker's Stop question is up it gives way: the write lock goes, nothing is written;
// Cancel lets it run again from the start, OK stops it before anything is written.
TEST_F(RegistrationsTest, TheLeaveWritesGiveWayToTheStopQuestionAndHeedTheStop)
{
    AddEmployees({1});
    // Stores 3000 one-day leaves, two days apart from 1990 on, which end in 2006. None can clash
    // with the March 2026 leaves below; they are there to give the clash check many rows to read.
    Run(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
                       "INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                       "SELECT k, 1, 0, datetime('1990-01-01', '+' || (k * 2) || ' days'), "
                       "datetime('1990-01-01', '+' || (k * 2) || ' days'), 'old' FROM n"));
    struct Case {
        const char* name;
        bool stop;
        std::function<int(CAtServer&)> write;
        int result;   // the write's result after the answer
        int leaves;   // leave rows then
        int changed;  // rows with the new memo then
    };
    CLeave1 added = Leave(0, 20, 20);
    added.Memo = QStringLiteral("new");
    CLeave1 updated = Leave(0, 21, 21);
    updated.LeaveID = 7;
    updated.Memo = QStringLiteral("new");
    // The cases share one table and build on each other: the first add brings the count to 3001, a
    // stopped write changes nothing, and the last update turns leave 7 into the second row with
    // the new memo. The stopped add uses the 22nd because the 20th is already taken and would be
    // refused as a clash.
    const Case cases[] = {
        {"add, Cancel", false, [&](CAtServer& s) { CLeave1 l = added; return s.LeaveAdd(l); }, 0, 3001, 1},
        {"add, OK", true, [&](CAtServer& s) { CLeave1 l = added; l.LDateStart = l.LDateEnd = At(3, 22); return s.LeaveAdd(l); },
         AtError::Stopped, 3001, 1},
        {"update, OK", true, [&](CAtServer& s) { CLeave1 l = updated; return s.LeaveUpdate(l, l); }, AtError::Stopped, 3001, 1},
        {"update, Cancel", false, [&](CAtServer& s) { CLeave1 l = updated; return s.LeaveUpdate(l, l); }, 0, 3001, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPaneWorker worker;
        std::atomic<bool> go{false};
        std::atomic<int> result{1};
        ASSERT_EQ(worker.Start([&] {
            // The worker spins here until Hold is in force; otherwise the write could finish
            // before the question is up.
            while (!go.load())
                std::this_thread::yield();
            CAtServer server(worker.StopFlag());
            result = c.write(server);
        }), 0);
        worker.Hold();
        go = true;
        // Both waits below share this one minute, so a write that never reaches the gate fails the
        // test instead of hanging it.
        QDeadlineTimer hang(60000);
        while (!worker.WaitingAtGate() && !worker.HasEnded() && !hang.hasExpired())
            std::this_thread::yield();
        ASSERT_TRUE(worker.WaitingAtGate()) << "the write went on while its worker was held";
        // A second connection can begin its own transaction only if the held worker has let go of
        // the write lock. It rolls back at once so that the worker can take the lock again after
        // Release.
        CDataBase other;
        ASSERT_EQ(OpenSystem(other), 0);
        EXPECT_EQ(other.TransBegin(), 0) << "the write lock was kept while the question was up";
        other.TransRollback();
        // Nothing of the held write may be visible yet. A cancelled question ends with one more
        // new row than now, so one is taken off: 1 - 1 = 0 for the add and 2 - 1 = 1 for the
        // update.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttLeave WHERE Memo = 'new'")), c.changed - (c.stop ? 0 : 1));
        // The stop has to be set before Release, or the worker could run on and write before it
        // sees the stop.
        if (c.stop)
            worker.SetStop(1);
        worker.Release();
        while (!worker.HasEnded() && !hang.hasExpired())
            std::this_thread::yield();
        ASSERT_TRUE(worker.Reap());
        // Zero or any positive result counts as success; only error codes are compared exactly.
        EXPECT_EQ(result.load() >= 0 ? 0 : result.load(), c.result);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttLeave")), c.leaves);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttLeave WHERE Memo = 'new'")), c.changed);
    }
}

TEST_F(RegistrationsTest, OvertimeSpansAreWholeMinutes)
{
    AddEmployees({1, 2});
    CAtServer server;
    // The start loses its 40 seconds and the end gains 59, so 18:00:40 to 20:00 is stored as
    // 18:00:00 to 20:00:59 and the closing minute belongs to the overtime.
    COvertime evening;
    evening.EmployeeID = 1;
    evening.ODateStart = At(3, 4, 18, 0, 40);
    evening.ODateEnd = At(3, 4, 20, 0);
    evening.OMinutes = 120;
    ASSERT_GE(server.OvertimeAdd(evening), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttOvertime WHERE ODateStart = '2026-03-04 18:00:00' "
                                   "AND ODateEnd = '2026-03-04 20:00:59'")), 1);

    struct Case { const char* what; int employee; QDateTime start, end; int result; };
    // Each span is tried against 18:00:00 to 20:00:59. Starting at 20:00 or ending at 18:00 shares
    // a minute and is refused, while starting at 20:01 or ending at 17:59 leaves no common minute.
    const Case cases[] = {
        {"starts in the last minute", 1, At(3, 4, 20, 0), At(3, 4, 21, 0), AtError::OvertimeOverlap},
        {"ends in the first minute", 1, At(3, 4, 17, 0), At(3, 4, 18, 0), AtError::OvertimeOverlap},
        {"inside", 1, At(3, 4, 18, 30), At(3, 4, 19, 0), AtError::OvertimeOverlap},
        {"around it", 1, At(3, 4, 17, 0), At(3, 4, 22, 0), AtError::OvertimeOverlap},
        {"the next minute", 1, At(3, 4, 20, 1), At(3, 4, 21, 0), 0},
        {"before it", 1, At(3, 4, 16, 0), At(3, 4, 17, 59), 0},
        {"another employee", 2, At(3, 4, 18, 0), At(3, 4, 20, 0), 0},
    };
    for (const auto& c : cases) {
        COvertime o;
        o.EmployeeID = c.employee;
        o.ODateStart = c.start;
        o.ODateEnd = c.end;
        const int rc = server.OvertimeAdd(o);
        EXPECT_EQ(rc < 0 ? rc : 0, c.result) << c.what;
        // Accepted spans are removed again so that each case meets the evening row alone.
        if (rc >= 0) {
            ASSERT_GE(server.OvertimeDel(o), 0);
        }
    }

    // An update is checked against the other rows and rewrites the row of the old start.
    COvertime later = evening;
    // 19:00-22:00 overlaps the 18:00-20:00 this row held before; the update succeeds only because
    // its own row is left out of the check.
    later.ODateStart = At(3, 4, 19, 0);
    later.ODateEnd = At(3, 4, 22, 0);
    later.OTRate = 25;
    ASSERT_GE(server.OvertimeUpdate(later, evening), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttOvertime WHERE ODateStart = '2026-03-04 19:00:00' "
                                   "AND ODateEnd = '2026-03-04 22:00:59' AND OTRate = 25")), 1);
    COvertime night = evening;
    night.ODateStart = At(3, 4, 23, 0);
    night.ODateEnd = At(3, 5, 2, 0);
    ASSERT_GE(server.OvertimeAdd(night), 0);
    COvertime stretched = later;
    // Ending at 23:30 runs into the night overtime that starts at 23:00, so this update is refused
    // because of another row.
    stretched.ODateEnd = At(3, 4, 23, 30);
    EXPECT_EQ(server.OvertimeUpdate(stretched, later), AtError::OvertimeOverlap);
}

TEST_F(RegistrationsTest, ManualSignsAreUniquePerMinute)
{
    AddEmployees({1, 2});
    CAtServer server;
    CSourceSign sign;
    sign.EmployeeID = 1;
    // Seconds are dropped on storing: this sign becomes 08:00:00, the value the query below looks
    // for.
    sign.AriseTime = At(3, 4, 8, 0, 10);
    sign.Subscriber = QStringLiteral("d'Arcy");
    ASSERT_GE(server.SourceSignAdd(sign), 0);

    struct Case { const char* what; int employee; QDateTime time; int result; };
    // 08:00:50 falls in the minute already taken by 08:00:10. The minute is unique per employee,
    // so employee 2 may sign at the very same time.
    const Case cases[] = {
        {"same minute", 1, At(3, 4, 8, 0, 50), AtError::SignTaken},
        {"next minute", 1, At(3, 4, 8, 1), 0},
        {"another employee", 2, At(3, 4, 8, 0, 10), 0},
    };
    // Accepted signs stay in the table: the one at 08:01 is needed further down as the obstacle to
    // moving the first sign.
    for (const auto& c : cases) {
        CSourceSign s;
        s.EmployeeID = c.employee;
        s.AriseTime = c.time;
        const int rc = server.SourceSignAdd(s);
        EXPECT_EQ(rc < 0 ? rc : 0, c.result) << c.what;
    }
    // Editing a sign without moving it; moving it onto another sign of the employee.
    CSourceSign edited = sign;
    edited.Ordinal = 1;
    EXPECT_GE(server.SourceSignUpdate(edited, sign), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT Ordinal FROM AttSignCard WHERE EmployeeID = 1 AND AriseTime = '2026-03-04 08:00:00'")), 1);
    // 08:01:30 shortens to 08:01, which the loop above has already stored for this employee.
    edited.AriseTime = At(3, 4, 8, 1, 30);
    EXPECT_EQ(server.SourceSignUpdate(edited, sign), AtError::SignTaken);
    // The refused move left the row at 08:00, so the original sign still identifies it, and only
    // the 08:01 sign remains.
    ASSERT_GE(server.SourceSignDel(sign), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttSignCard WHERE EmployeeID = 1")), 1);
}

TEST(SelectionMarks, GroupsOfTwentyTakeEveryIdOnce)
{
    QVector<int> ids;
    for (int i = 0; i < 45; ++i)
        ids << 100 + i;
    const QVector<QVector<int>> groups = MarkGroups(ids);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].size(), 20);
    EXPECT_EQ(groups[1].size(), 20);
    EXPECT_EQ(groups[2].size(), 5);
    // Joining the groups gives back the input, so no id is lost, doubled or moved. An empty
    // selection gives no groups at all, not one empty group.
    EXPECT_EQ(groups[0] + groups[1] + groups[2], ids);
    EXPECT_TRUE(MarkGroups({}).isEmpty());
}

// The page fields start at -1 to tell a header that never came from one reporting 0 pages.
struct Listed {
    int pages = -1, page = -1;
    std::vector<int> leaveIds;
};

// The user pointer must be a Listed. Page numbers are taken from the header row alone, and the
// other rows add their ids in the order delivered. Returning 0 lets the list go on; a negative
// value ends it and becomes the result of LeaveList.
int CollectLeave(void* user, CLeave1& leave, int pages, int page)
{
    auto* listed = static_cast<Listed*>(user);
    if (leave.EmployeeID == -1) {
        EXPECT_EQ(leave.LeaveID, -1);
        listed->pages = pages;
        listed->page = page;
    } else {
        EXPECT_EQ(leave.EmployeeName, QStringLiteral("Employee %1").arg(leave.EmployeeID));
        listed->leaveIds.push_back(leave.LeaveID);
    }
    return 0;
}

TEST_F(RegistrationsTest, LeaveListPagesOneOrSeveralEmployees)
{
    QVector<int> everyone;
    for (int id = 1; id <= 45; ++id) {
        AddEmployees({id});
        everyone << id;
    }
    CAtServer server;
    // Employee 1: whole-day leave overlapping the range start, a part-day leave inside, one outside.
    std::vector<CLeave1> leaves{Leave(0, 1, 3), Leave(1, 10, 10, 0x0900, 0x0A00), Leave(1, 20, 20, 0x0900, 0x0A00)};
    // Employee 1's leaves get ids 1 to 3, so employee n's leave gets id n + 2: employee 2 has 4
    // and employee 45 has 47.
    for (int id = 2; id <= 45; ++id)
        leaves.push_back(Leave(0, 5, 5, 0, 0, id));
    for (CLeave1& leave : leaves)
        ASSERT_GE(server.LeaveAdd(leave), 0);
    const QDateTime from = At(3, 2, 13, 0);
    const QDateTime to = At(3, 15);

    struct Case { const char* what; QVector<int> employees; int page, size; int pages, shown; std::vector<int> ids; };
    // Pages count from 1. Page 0 shows the first, a negative page or one past the end shows the
    // last, and size 0 puts every row on one page. For everyone there are 46 rows in range: id 1,
    // then ids 4 to 47 on the 5th, then id 2 on the 10th. At 20 a page the third holds rows 41 to
    // 46, which are ids 43 to 47 and 2.
    const Case cases[] = {
        {"one employee, every row", {1}, 0, 0, 1, 1, {1, 2}},
        {"one employee, page beyond the last", {1}, 7, 1, 2, 2, {2}},
        {"one employee, negative page", {1}, -1, 1, 2, 2, {2}},
        {"one employee, first page", {1}, 0, 1, 2, 1, {1}},
        {"one employee without rows", {2, 3}, 1, 5, 1, 1, {4, 5}},
        {"45 employees: their day, then employee 1's later leave", everyone, 3, 20, 3, 3, {43, 44, 45, 46, 47, 2}},
    };
    for (const auto& c : cases) {
        Listed listed;
        const int rc = server.LeaveList(from, to, c.employees, c.page, c.size, CollectLeave, &listed);
        EXPECT_GE(rc, 0) << c.what;
        EXPECT_EQ(listed.pages, c.pages) << c.what;
        EXPECT_EQ(listed.page, c.shown) << c.what;
        EXPECT_EQ(listed.leaveIds, c.ids) << c.what;
    }

    // An empty range still delivers the header, with 0 pages and page 0, instead of staying
    // silent.
    Listed none;
    EXPECT_EQ(server.LeaveList(At(4, 1), At(4, 30), {1}, 0, 10, CollectLeave, &none), 0);
    EXPECT_EQ(none.pages, 0);
    EXPECT_EQ(none.page, 0);
    EXPECT_TRUE(none.leaveIds.empty());

    // The flag is set before the call, so the list has to notice it without any change while it
    // runs.
    std::atomic<int> stop = 1;
    Listed stopped;
    EXPECT_EQ(CAtServer(&stop).LeaveList(from, to, {1}, 0, 0, CollectLeave, &stopped), AtError::Stopped);
    // The header is accepted and the first real row answers -9, which has to come back as the
    // list's own result.
    EXPECT_EQ(server.LeaveList(from, to, {1}, 0, 0, [](void*, CLeave1& l, int, int) { return l.EmployeeID == -1 ? 0 : -9; },
                               nullptr), -9);
}

TEST_F(RegistrationsTest, LeaveListPagesAreSlicesOfTheWholeRangeInItsOrder)
{
    QVector<int> everyone;
    for (int id = 1; id <= 20; ++id) {
        AddEmployees({id});
        everyone << id;
    }
    // Leave of every kind around the range, ids out of order; some share their start and employee.
    // Whole-day leave reaching in from weeks before, up to the range's first day and from its
    // last day on; leave on the first and the last day a date row takes, and one that lasts until
    // the last.
    const QDate earliest(1752, 9, 14);
    const QDate latest(9999, 12, 31);
    const auto day = [](const QDate& date) { return QDateTime(date, QTime(0, 0)); };
    struct Stored { int id, employee, type; QDateTime start, end; };
    // Several rows sit right at the edges of 2 to 15 March: 500 and 502 reach in, 501 ends one day
    // too early, 503 and 504 start on the last day and count, and 505 starts a day too late.
    std::vector<Stored> stored{{500, 7, 0, At(1, 2), At(3, 3)}, {501, 8, 0, At(1, 2), At(3, 1, 23, 59, 59)},
                               {502, 9, 0, At(2, 20), At(3, 2)}, {503, 4, 1, At(3, 15), At(3, 15)},
                               {504, 5, 0, At(3, 15), At(4, 2)}, {505, 6, 2, At(3, 16), At(3, 16)},
                               {506, 3, 0, day(QDate(2020, 1, 1)), day(latest)},
                               {507, 2, 0, day(earliest), day(earliest.addDays(365))},
                               {508, 10, 1, day(earliest), day(earliest)}, {509, 11, 2, day(latest), day(latest)},
                               {510, 12, 0, day(latest), day(latest)}};
    // Since 101 is prime, k * 37 % 101 gives 60 different ids, none in order and all below the
    // 500s. Each k ending in 1 copies the employee and start of the row before it, so only the id
    // can order the two: k = 0 and k = 1 both give employee 1 on 10 February, with ids 1 and 38.
    for (int k = 0; k < 60; ++k) {
        const int employee = k % 10 == 1 ? stored.back().employee : k * 7 % 20 + 1;
        const QDateTime start = k % 10 == 1 ? stored.back().start : At(2, 10).addDays(k * 11 % 40);
        const int type = k % 3;
        stored.push_back({k * 37 % 101 + 1, employee, type, start, type == 0 ? start.addDays(k % 9) : start});
    }
    // Raw inserts keep the chosen ids and get past the clash check, which would refuse leaves that
    // share an employee and a day.
    for (const Stored& l : stored)
        Run(QStringLiteral("INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd) VALUES (?, ?, ?, ?, ?)"),
            {l.id, l.employee, l.type, l.start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
             l.end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    CAtServer server;
    struct Case { const char* what; QVector<int> employees; QDateTime from, to; };
    const Case cases[] = {
        {"every employee", everyone, At(3, 2, 13, 0), At(3, 15)},
        {"three", {7, 8, 9}, At(3, 2, 13, 0), At(3, 15)},
        {"one", {7}, At(3, 2, 13, 0), At(3, 15)},
        {"every employee, every day", everyone, day(earliest), day(latest)},
        {"every employee, the first days", everyone, day(earliest), day(earliest.addDays(6))},
        {"every employee, the last day", everyone, day(latest), day(latest)},
        {"one, every day", {3}, day(earliest), day(latest)},
    };
    for (const Case& c : cases) {
        // Whole-day leave that reaches into the range's days, other leave on one of them; by start,
        // employee and id.
        std::vector<const Stored*> inRange;
        for (const Stored& l : stored) {
            // Only dates are compared, so a range starting on 2 March at 13:00 still takes in all
            // of that day.
            const bool startsInTime = l.start.date() <= c.to.date();
            const bool reaches = l.type == 0 ? startsInTime && l.end.date() >= c.from.date()
                                             : startsInTime && l.start.date() >= c.from.date();
            if (reaches && c.employees.contains(l.employee))
                inRange.push_back(&l);
        }
        std::sort(inRange.begin(), inRange.end(), [](const Stored* a, const Stored* b) {
            return std::tie(a->start, a->employee, a->id) < std::tie(b->start, b->employee, b->id);
        });
        std::vector<int> expected;
        for (const Stored* l : inRange)
            expected.push_back(l->id);
        // Size 0 returns the whole list on one page; it must match the expected order before its
        // slices are worth checking.
        Listed whole;
        ASSERT_GE(server.LeaveList(c.from, c.to, c.employees, 1, 0, CollectLeave, &whole), 0) << c.what;
        ASSERT_EQ(whole.leaveIds, expected) << c.what;
        const int size = 4;
        // Rounds up so that a partly filled last page counts: 9 rows give (9 + 3) / 4 = 3 pages.
        const int pages = (int(expected.size()) + size - 1) / size;
        // First, next, middle, last, a jump back, past the last.
        for (const int asked : {1, 2, (pages + 1) / 2, -1, pages / 3 + 1, pages + 4}) {
            Listed page;
            ASSERT_GE(server.LeaveList(c.from, c.to, c.employees, asked, size, CollectLeave, &page), 0) << c.what;
            // A page outside 1 to pages falls back to the last one, as with -1 and pages + 4. Page
            // 3 then begins at index (3 - 1) * 4 = 8.
            const int shown = asked >= 1 && asked <= pages ? asked : pages;
            EXPECT_EQ(page.pages, pages) << c.what;
            ASSERT_EQ(page.page, shown) << c.what << " page " << asked;
            const auto first = expected.begin() + (shown - 1) * size;
            EXPECT_EQ(page.leaveIds, std::vector<int>(first, std::min(first + size, expected.end())))
                << c.what << " page " << asked;
        }
    }
}

TEST_F(RegistrationsTest, OvertimeAndSignListsUseTheirOwnRanges)
{
    AddEmployees({1, 2});
    CAtServer server;
    COvertime overnight;
    overnight.EmployeeID = 1;
    // Starts the evening before the listed day and ends at 02:00 on it, so it is found only if the
    // end of the span counts.
    overnight.ODateStart = At(3, 1, 22, 0);
    overnight.ODateEnd = At(3, 2, 2, 0);
    ASSERT_GE(server.OvertimeAdd(overnight), 0);
    CSourceSign sign;
    sign.EmployeeID = 2;
    // The range below ends at 2 March with no time given, and must still include a sign in the
    // last minute of that day.
    sign.AriseTime = At(3, 2, 23, 59, 30);
    ASSERT_GE(server.SourceSignAdd(sign), 0);

    struct OvertimeSeen { int pages = -1, page = -1, rows = 0; };
    // One employee: an overtime that reaches into the range is listed; the header carries the page in OMinutes.
    OvertimeSeen seen;
    // Unlike the leave and sign callbacks, this one gets no page argument.
    ASSERT_GE(server.OvertimeList(At(3, 2), At(3, 2), {1}, 0, 10, [](void* user, COvertime& o, int pages) {
                  auto* s = static_cast<OvertimeSeen*>(user);
                  if (o.EmployeeID == -1) {
                      s->pages = pages;
                      s->page = o.OMinutes;
                  } else {
                      ++s->rows;
                  }
                  return 0;
              }, &seen), 0);
    EXPECT_EQ(seen.pages, 1);
    EXPECT_EQ(seen.page, 1);
    EXPECT_EQ(seen.rows, 1);

    int signs = 0;
    ASSERT_GE(server.SourceSignList(At(3, 2), At(3, 2), {1, 2}, 0, 0, [](void* user, CSourceSign& s, int, int) {
                  // The header also passes through the callback and must not be counted as a sign.
                  if (s.EmployeeID != -1)
                      ++*static_cast<int*>(user);
                  return 0;
              }, &signs), 0);
    EXPECT_EQ(signs, 1);
}

} // namespace
