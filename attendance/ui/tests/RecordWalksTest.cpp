// The add, update and delete walks of the leave, overtime and manual-sign pages on a fixture
// database: clashes per employee with the final lines, the overtime overlap, signs added twice,
// a delete that keeps its failed rows, an update of a vanished leave; the lists that reach across
// midnight and the last minute of the To day.
#include "access/personnel/frame/tests/RecordingSink.h"
#include "attendance/tests/AtTestSupport.h"
#include "attendance/ui/records/RecordRows.h"
#include "attendance/ui/records/RecordWalks.h"

#include <functional>
#include <string>

using namespace at_records;
using record_frame::StatusLine;
using record_frame::TextRef;

namespace {

// Flattens the recorded lines to strings, so that a whole walk can be compared with one list. A
// line that carries no name ends in a bare colon, as in "74:".
class RecordLines : public RecordingSink {
public:
    // The lines as "id:name".
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const StatusLine& l : lines)
            ids.push_back(std::to_string(l.text.stringId) + ":" + l.name.toStdString());
        return ids;
    }
};

// Builds times in March 2026 only. A time in April has to be constructed directly, because day 32
// would give an invalid QDate.
QDateTime WalkDayAt(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

class RecordWalksTest : public AtDatabaseTest {
protected:
    void SetUp() override
    {
        AtDatabaseTest::SetUp();
        AddEmployees({1, 2, 3, 4, 5});
    }
    // Makes up the names and codes from the ids without reading the database. The expected sink
    // lines depend on this pattern: id 2 gives "Employee 2" and "E2".
    static std::vector<ChosenEmployee> Chosen(std::initializer_list<int> ids)
    {
        std::vector<ChosenEmployee> employees;
        for (int id : ids)
            employees.push_back({id, QStringLiteral("Employee %1").arg(id), QStringLiteral("E%1").arg(id)});
        return employees;
    }
    // Shared by the walks of one test. Zero lets them run; once a test sets it to 1, later walks
    // in that test end early too, since nothing resets it.
    std::atomic<int> stop{0};
    // Collects across walks, so a test that runs several must clear the lines before checking the
    // next walk.
    RecordLines sink;
};

TEST_F(RecordWalksTest, WholeDayLeaveForThreeWithTheSecondColliding)
{
    // Employee 2 already has a leave on 10 March, which makes the middle one of the three chosen
    // employees clash.
    CLeave1 stored;
    stored.EmployeeID = 2;
    stored.LDateStart = stored.LDateEnd = WalkDayAt(10);
    CAtServer server;
    ASSERT_GE(server.LeaveAdd(stored), 0);

    CLeave1 leave;
    leave.LDateStart = leave.LDateEnd = WalkDayAt(10);
    std::vector<int> added;
    // The leave goes in without an employee; the walk fills one in for each chosen employee. The
    // callback runs just for stored records, which by then have a LeaveID above 0.
    RunAddWalk<CLeave1>(LeaveMember(), leave, Chosen({1, 2, 3}), stop, sink,
                        [&](const CLeave1& r) { added.push_back(r.EmployeeID); EXPECT_GT(r.LeaveID, 0); });
    // The clash of employee 2 does not stop the walk: employee 3 is still added. Because one
    // employee failed, the closing line is 58, not the 60 of a walk in which all were added.
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"74:", "59:Employee 1", "57:Employee 2", "59:Employee 3", "58:"}));
    EXPECT_EQ(added, (std::vector<int>{1, 3}));
    // One log per stored leave, so the clash adds none.
    EXPECT_EQ(sink.logs.size(), 2u);
    EXPECT_EQ(sink.logs[0].text, (TextRef{0, 3, 112}));
}

TEST_F(RecordWalksTest, OvertimeOverlapAndSignsAddedTwice)
{
    COvertime first;
    first.ODateStart = WalkDayAt(4, 18);
    first.ODateEnd = WalkDayAt(4, 20);
    RunAddWalk<COvertime>(OvertimeMember(), first, Chosen({1}), stop, sink, [](const COvertime&) {});
    COvertime second = first;
    // 19:30 to 21:00 shares just the half hour up to 20:00 with the first overtime. Neither range
    // contains the other, so this checks a partial overlap, not equal times.
    second.ODateStart = WalkDayAt(4, 19, 30);
    second.ODateEnd = WalkDayAt(4, 21);
    sink.lines.clear();
    RunAddWalk<COvertime>(OvertimeMember(), second, Chosen({1}), stop, sink, [](const COvertime&) {});
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"74:", "57:Employee 1", "58:"}));

    CSourceSign sign;
    sign.AriseTime = WalkDayAt(5, 8);
    sink.lines.clear();
    RunAddWalk<CSourceSign>(SourceSignMember(), sign, Chosen({1, 2, 3, 4, 5}), stop, sink, [](const CSourceSign&) {});
    EXPECT_EQ(sink.lines.back().text.stringId, 60u);
    sink.lines.clear();
    // The same sign at 08:00 for the same five employees: each one now clashes with its own record
    // from the first walk.
    RunAddWalk<CSourceSign>(SourceSignMember(), sign, Chosen({1, 2, 3, 4, 5}), stop, sink, [](const CSourceSign&) {});
    int clashes = 0;
    for (const StatusLine& l : sink.lines)
        clashes += l.text.stringId == 57 && l.colour == record_frame::kRed ? 1 : 0;
    EXPECT_EQ(clashes, 5);
    EXPECT_EQ(sink.lines.back().text.stringId, 58u);
}

TEST_F(RecordWalksTest, DeleteKeepsFailedRowsAndStopEndsTheWalks)
{
    RecordMember<CLeave1> member = LeaveMember();
    // The original function is copied into the lambda before the member is overwritten; calling
    // member.remove inside would recurse. Leave 2 fails with -5, the others reach the real delete.
    member.remove = [real = member.remove](CAtServer& s, const CLeave1& r) { return r.LeaveID == 2 ? -5 : real(s, r); };
    std::vector<DeleteRow<CLeave1>> rows;
    for (int id : {1, 2, 3}) {
        CLeave1 key;
        key.LeaveID = id;
        rows.push_back({key, QStringLiteral("Employee %1").arg(id), QStringLiteral("2026-03-0%1").arg(id)});
    }
    // One flag per row in the order given, true where the delete succeeded. This test stores none
    // of these leaves, yet rows 1 and 3 are true, so deleting an absent leave counts as success.
    EXPECT_EQ(RunDeleteWalk(member, rows, stop, sink), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"69:", "66:Employee 1", "65:Employee 2", "66:Employee 3", "68:"}));
    EXPECT_EQ(sink.lines[2].error, -5);
    EXPECT_EQ(sink.lines[2].second, "2026-03-02");

    // Set before the walk begins, so no row is deleted, each flag stays false and the stopped text
    // is the last line.
    stop = 1;
    sink.lines.clear();
    EXPECT_EQ(RunDeleteWalk(member, rows, stop, sink), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(sink.lines.back().text, record_frame::kStoppedText);
    sink.lines.clear();
    RunAddWalk<CLeave1>(LeaveMember(), CLeave1(), Chosen({1}), stop, sink, [](const CLeave1&) {});
    EXPECT_EQ(sink.lines.back().text, record_frame::kStoppedText);
    // The stopped add walk must not have written its leave either.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttLeave")), 0);
}

TEST_F(RecordWalksTest, UpdatesAndAVanishedLeave)
{
    CLeave1 leave;
    leave.EmployeeID = 1;
    leave.LDateStart = leave.LDateEnd = WalkDayAt(10);
    CAtServer server;
    ASSERT_GE(server.LeaveAdd(leave), 0);
    // The change keeps 10 March, the very day of the stored leave. The update must still succeed,
    // so a record may not count as a clash with itself.
    CLeave1 changed = leave;
    changed.Memo = QStringLiteral("moved");
    changed.EmployeeName = QStringLiteral("Employee 1");
    EXPECT_TRUE(RunUpdateWalk(LeaveMember(), changed, leave, stop, sink));
    EXPECT_EQ(sink.Ids(), (std::vector<std::string>{"73:", "72:Employee 1", "70:"}));

    ASSERT_GE(server.LeaveDel(leave), 0);
    CLeave1 gone;
    gone.LeaveID = leave.LeaveID;
    // Zero means that no leave was found, unlike the negative results that report a failure.
    EXPECT_EQ(server.LeaveFind(gone), 0) << "the page then shows 82 with 83";

    CSourceSign a, b;
    a.EmployeeID = b.EmployeeID = 1;
    a.AriseTime = WalkDayAt(6, 8);
    b.AriseTime = WalkDayAt(6, 9);
    ASSERT_GE(server.SourceSignAdd(a), 0);
    ASSERT_GE(server.SourceSignAdd(b), 0);
    CSourceSign moved = a;
    // Moves the 08:00 sign onto the 09:00 of the same employee's other sign. The update is refused
    // and closes with 71, where a successful one closes with 70.
    moved.AriseTime = WalkDayAt(6, 9);
    sink.lines.clear();
    EXPECT_FALSE(RunUpdateWalk(SourceSignMember(), moved, a, stop, sink));
    EXPECT_EQ(sink.lines.back().text.stringId, 71u);
}

// An update writes the operator's changes over the registration as stored now: a memo another
// program stored after the page listed the row is kept beside the changed subscriber.
TEST_F(RecordWalksTest, AnUpdateGoesOverWhatAnotherProgramStoredMeanwhile)
{
    CAtServer server;
    CLeave1 leave;
    leave.EmployeeID = 1;
    leave.LDateStart = leave.LDateEnd = WalkDayAt(12);
    ASSERT_GE(server.LeaveAdd(leave), 0);
    COvertime overtime;
    overtime.EmployeeID = 1;
    overtime.ODateStart = WalkDayAt(13, 18);
    overtime.ODateEnd = WalkDayAt(13, 20);
    ASSERT_GE(server.OvertimeAdd(overtime), 0);
    CSourceSign sign;
    sign.EmployeeID = 1;
    sign.AriseTime = WalkDayAt(14, 8);
    ASSERT_GE(server.SourceSignAdd(sign), 0);

    struct Case {
        const char* table;
        std::function<bool()> update;   // the subscriber changed, as the page opened the row
    };
    // The lambdas capture the local records by reference and run within this test. Each changes
    // one field of a copy taken before the memo is altered in the database, so writing that copy
    // back whole would lose the memo.
    const Case cases[] = {
        {"AttLeave",
         [&] {
             CLeave1 changed = leave;
             changed.Subscriber = QStringLiteral("Boss");
             return RunUpdateWalk(LeaveMember(), changed, leave, stop, sink);
         }},
        {"AttOvertime",
         [&] {
             COvertime changed = overtime;
             changed.Subscriber = QStringLiteral("Boss");
             return RunUpdateWalk(OvertimeMember(), changed, overtime, stop, sink);
         }},
        {"AttSignCard",
         [&] {
             CSourceSign changed = sign;
             changed.Subscriber = QStringLiteral("Boss");
             return RunUpdateWalk(SourceSignMember(), changed, sign, stop, sink);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Goes straight to the table, leaving the records in memory with their old memo. The table
        // name is put into the text because SQL cannot bind it as a parameter.
        Run(QStringLiteral("UPDATE %1 SET Memo = 'noted elsewhere' WHERE EmployeeID = 1").arg(QLatin1String(c.table)));
        ASSERT_TRUE(c.update());
        ASSERT_GE(db.Query(QStringLiteral("SELECT Subscriber, Memo FROM %1 WHERE EmployeeID = 1").arg(QLatin1String(c.table))), 0);
        ASSERT_TRUE(db.HasData());
        EXPECT_EQ(db.GetField(0).toString(), QStringLiteral("Boss"));
        EXPECT_EQ(db.GetField(1).toString(), QStringLiteral("noted elsewhere")) << "the other program's memo is kept";
    }
}

TEST_F(RecordWalksTest, ListsReachAcrossMidnightAndTheLastMinute)
{
    CAtServer server;
    COvertime night;
    night.EmployeeID = 1;
    night.ODateStart = WalkDayAt(31, 22);
    night.ODateEnd = QDateTime(QDate(2026, 4, 1), QTime(2, 0));
    ASSERT_GE(server.OvertimeAdd(night), 0);
    CSourceSign late;
    late.EmployeeID = 1;
    late.AriseTime = WalkDayAt(31, 23, 59);
    ASSERT_GE(server.SourceSignAdd(late), 0);

    std::vector<QStringList> rows;
    // Captures nothing; the result vector travels through the user pointer instead, and must be
    // cast back to exactly the type passed to the list call. Calls with a negative EmployeeID add
    // no row.
    const auto overtimeRow = [](void* user, COvertime& r, int) {
        if (r.EmployeeID >= 0)
            static_cast<std::vector<QStringList>*>(user)->push_back(OvertimeRow(r));
        return 0;
    };
    const auto signRow = [](void* user, CSourceSign& r, int, int) {
        if (r.EmployeeID >= 0)
            static_cast<std::vector<QStringList>*>(user)->push_back(SourceSignRow(r, 1, QStringLiteral("in")));
        return 0;
    };
    // The To value is midnight at the start of 31 March, yet records at 22:00 and 23:59 that day
    // are expected, so the To date counts as a whole day. The overtime is listed although it ends
    // on 1 April.
    ASSERT_GE(server.OvertimeList(WalkDayAt(1), WalkDayAt(31), {1}, 0, 200, overtimeRow, &rows), 0);
    ASSERT_GE(server.SourceSignList(WalkDayAt(1), WalkDayAt(31), {1}, 0, 200, signRow, &rows), 0);
    // Both lists append to the same vector, so the overtime is row 0 and the sign row 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mid(2, 2), (QStringList{"2026-03-31 22:00", "2026-04-01 02:00"}));
    EXPECT_EQ(rows[1].at(2), "2026-03-31 23:59");
}

} // namespace
