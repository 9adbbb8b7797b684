// Record ids, change marks, paged lists and the anti-passback requests on a fresh database.
#include "ServiceTestSupport.h"

#include "access/service/APRequests.h"
#include "access/service/CommittedState.h"
#include "access/service/DataService.h"
#include "access/service/ModifyFlag.h"
#include "access/service/PagedList.h"
#include "access/service/RecordIds.h"

#include <QFile>

#include <atomic>

namespace access_test {
namespace {

using RecordIds = ServiceDatabase;

// Department rows with these ids (the table has no seed rows and no references).
void FillDepartments(CDataBase&, const std::vector<int>& ids, int mark = 0)
{
    // Inserts through a connection of its own, so GetID on the test's connection has to see rows
    // committed by another one.
    CDataBase db = FreshConnection();
    for (int id : ids)
        ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName, Selected) VALUES (?, ?, ?)"),
                            {id, QStringLiteral("D%1").arg(id), mark}),
                  0);
}

TEST_F(RecordIds, GetIdAcrossRangesAndGaps)
{
    struct Case {
        const char* name;
        std::vector<int> ids;
        int lo, hi;
        bool fill;
        int result, id;
    };
    // Without filling, the id is the highest in the range plus one, and gaps count only once hi is
    // taken: {1, 2, 5} with hi 5 would give 6, so the first gap, 3, is used. A free lo is taken in
    // either mode. Rows outside the range don't count: for 7 to 9, {1, 7, 8, 12} is seen as {7, 8}
    // and gives 9. With no id left the result is -3501.
    const Case cases[] = {
        {"empty table gives lo", {}, 1, 5, false, 0, 1},
        {"smallest above lo gives lo", {3, 4}, 1, 5, false, 0, 1},
        {"after the highest", {1, 2, 3}, 1, 5, false, 0, 4},
        {"no gap filling skips the gap", {1, 2, 4}, 1, 5, false, 0, 5},
        {"gap filling takes the gap", {1, 2, 4}, 1, 5, true, 0, 3},
        {"top reached: first gap", {1, 2, 5}, 1, 5, false, 0, 3},
        {"full without filling", {1, 2, 3, 4, 5}, 1, 5, false, -3501, -1},
        {"full with filling", {1, 2, 3, 4, 5}, 1, 5, true, -3501, -1},
        {"rows outside the range are ignored", {1, 7, 8, 12}, 7, 9, false, 0, 9},
        {"a successor above the range closes no gap", {5, 6}, 1, 5, false, 0, 1},
        {"top taken, successor above hi exists", {1, 2, 3, 4, 5, 6}, 1, 5, true, -3501, -1},
    };
    for (const Case& c : cases) {
        Exec(QStringLiteral("DELETE FROM Department"));
        FillDepartments(db, c.ids);
        // Reset for each case, so that an id from the case before can't pass for this one's
        // result.
        int id = -1;
        EXPECT_EQ(CDataService::GetID(id, db, QStringLiteral("Department"), QStringLiteral("DepartmentID"), c.lo, c.hi,
                                      c.fill),
                  c.result)
            << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
}

TEST_F(RecordIds, TablesOfTheServiceUseTheirRanges)
{
    // Access groups 0 and 1 are seeded; group 3 leaves a gap at 2.
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (3, 'Three')"));
    int id = -1;
    ASSERT_EQ(AllocateId(id, db, IdRanges::AccessGroup), 0);
    // Group 3 is the highest, yet the answer is 2 and not 4: this range fills gaps.
    EXPECT_EQ(id, 2);

    // Weeks 0 and 1 are seeded: a schedule for the controllers' tables takes 2, one of the
    // service's own 1000.
    ASSERT_EQ(AllocateId(id, db, IdRanges::WeekTable), 0);
    EXPECT_EQ(id, 2);
    ASSERT_EQ(AllocateId(id, db, IdRanges::WeekOwn), 0);
    // The seeded weeks 0 and 1 lie below this range, so they don't count and its first id is free.
    EXPECT_EQ(id, 1000);
    ASSERT_EQ(AllocateId(id, db, IdRanges::HolidayTable), 0);
    EXPECT_EQ(id, 1);

    ASSERT_EQ(AllocateId(id, db, IdRanges::Controller()), 0);
    // No controller exists yet, so the range gives its lowest id.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(IdRanges::Controller().hi, 0x1FFFFFFF);
}

// Rows at mark 2 count as free here, so the id returned may still have a row in the table. Whoever
// inserts under that id has to expect the old row.
TEST_F(RecordIds, GapIdNoDelCountsMarkedRowsAsFree)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rows; // id, mark
        int result, id;
    };
    // Each case searches ids 0 to 2. In the second, row 1 is at mark 2 and its id is handed out,
    // although row 2 above it is taken. In the last, all three ids have rows and only the marked
    // one, 2, can be given. Marks 3 and 4 keep an id taken just as 0 does.
    const Case cases[] = {
        {"a departed employee's id is free", {{0, 2}, {1, 0}}, 0, 0},
        {"first gap among unmarked rows", {{0, 0}, {1, 2}, {2, 0}}, 0, 1},
        {"after the highest", {{0, 0}, {1, 0}}, 0, 2},
        {"other marks stay taken", {{0, 4}, {1, 3}}, 0, 2},
        {"full", {{0, 0}, {1, 0}, {2, 0}}, -3501, -1},
        {"full but for a marked row", {{0, 0}, {1, 0}, {2, 2}}, 0, 2},
    };
    for (const Case& c : cases) {
        Exec(QStringLiteral("DELETE FROM Employee"));
        for (auto [row, mark] : c.rows)
            Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (?, 'E', ?)"),
                 {row, mark});
        int id = -1;
        EXPECT_EQ(CDataService::GetGapIDNoDel(id, db, QStringLiteral("Employee"), QStringLiteral("EmployeeID"), 0, 2, 2),
                  c.result)
            << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
}

// Table and column names can't be bound as parameters and have to go into the SQL text, so
// anything but a plain identifier is turned away, for the table and for the column alike.
TEST_F(RecordIds, NamesThatAreNotIdentifiersAreRefused)
{
    int id = -1;
    EXPECT_EQ(CDataService::GetID(id, db, QStringLiteral("Department; DROP TABLE Log"), QStringLiteral("DepartmentID"), 1,
                                  5, 0),
              DbError::Failed);
    EXPECT_EQ(CDataService::GetID(id, db, QStringLiteral("Department"), QStringLiteral("1 OR 1"), 1, 5, 0),
              DbError::Failed);
    // Run as written, the first name would have dropped this table.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Log")), 0);
}

TEST_F(RecordIds, RaiseRulesNeverLowerAMark)
{
    using namespace ModifyFlagRule;
    struct Case {
        const char* name;
        Assignment rule;
        std::vector<qint64> after; // for rows at 0, 1, 2, 3, 4
    };
    // A rule lifts lower marks and leaves higher ones: RaiseTo(2) turns 0 and 1 into 2 but keeps 3
    // and 4. The "unless" rules also hold a 2 where it is, even when the new mark is 3: 0 and 1
    // become 3, while 2 stays 2.
    const Case cases[] = {
        {"raise to 0", RaiseTo(0), {0, 1, 2, 3, 4}},
        {"raise to 1", RaiseTo(1), {1, 1, 2, 3, 4}},
        {"raise to 2", RaiseTo(2), {2, 2, 2, 3, 4}},
        {"credentials unless departed", CredentialsUnlessDeparted(), {3, 3, 2, 3, 4}},
        {"raise to 1 unless left", RaiseUnlessLeft(1), {1, 1, 2, 3, 4}},
        {"raise to 3 unless left", RaiseUnlessLeft(3), {3, 3, 2, 3, 4}},
    };
    Exec(QStringLiteral("CREATE TABLE Marks (Id INTEGER, ModifyFlag INTEGER)"));
    for (const Case& c : cases) {
        Exec(QStringLiteral("DELETE FROM Marks"));
        // The id equals the starting mark, so once the marks have changed, ordering by id still
        // lines each result up with its place in `after`.
        for (int mark = 0; mark <= 4; ++mark)
            Exec(QStringLiteral("INSERT INTO Marks (Id, ModifyFlag) VALUES (?, ?)"), {mark, mark});
        // A rule is only the assignment part of an UPDATE with its parameters. There is no WHERE
        // here, so the rule itself must decide for each row whether to change it.
        Exec(QStringLiteral("UPDATE Marks SET ") + c.rule.sql, c.rule.params);
        EXPECT_EQ(Ints(QStringLiteral("SELECT ModifyFlag FROM Marks ORDER BY Id")), c.after) << c.name;
    }
}

// A paged list over departments, recorded as (id, name) pairs; the header is (-1, "page/pages").
struct Listed {
    int id = 0;
    QString name;
};
using ListedRows = std::vector<std::pair<int, QString>>;

// `stopAfter` is the number of data rows after which the callback returns -77, with 0 meaning at
// the header. The default -1 never matches, since the count is at least 0 once a row has been
// recorded.
int ListDepartments(CDataBase& db, int page, int pageSize, const std::atomic<int>* stop, ListedRows& rows, int stopAfter = -1)
{
    // The count and the row query need the same condition, as the page total is worked out from
    // the first and the rows come from the second. One parameter list serves both.
    const PagedQuery query{QStringLiteral("SELECT COUNT(*) AS TotalNum FROM Department WHERE DepartmentName LIKE ?"),
                           QStringLiteral("SELECT DepartmentID, DepartmentName FROM Department WHERE DepartmentName "
                                          "LIKE ? ORDER BY DepartmentID"),
                           {QStringLiteral("D%")}};
    // The first function fills the header from the page figures, the second fills a row from the
    // current record, reading fields by their position in the SELECT.
    const PagedRecord<Listed> fill{
        [](Listed& r, const QueryPage& span) {
            r.id = -1;
            r.name = QStringLiteral("%1/%2").arg(span.page).arg(span.pages);
        },
        [](CDataBase& current, Listed& r) {
            r.id = current.GetField(0).toInt();
            r.name = current.GetField(1).toString();
        }};
    // The callback captures nothing, so its state travels through the void pointer. A local is
    // enough, because the rows have been handed over by the time ListPaged returns.
    struct Context {
        ListedRows* rows;
        int stopAfter;
    } context{&rows, stopAfter};
    return ListPaged<Listed>(db, query, page, pageSize, stop, fill,
                             [](void* p, Listed& r) {
                                 auto* c = static_cast<Context*>(p);
                                 c->rows->emplace_back(r.id, r.name);
                                 // The row is recorded before the test, so the one that ends the
                                 // list is kept too. With stopAfter 3, the header and three rows
                                 // make 4, and 4 - 1 = 3 gives -77.
                                 return int(c->rows->size()) - 1 == c->stopAfter ? -77 : 0;
                             },
                             &context);
}

TEST_F(RecordIds, PagedListHandsHeaderThenPage)
{
    std::vector<int> ids;
    for (int i = 1; i <= 25; ++i)
        ids.push_back(i);
    FillDepartments(db, ids);

    ListedRows rows;
    ASSERT_GE(ListDepartments(db, 0, 10, nullptr, rows), 0);
    ASSERT_EQ(rows.size(), 11u);
    // Page 0 is taken as page 1, and 25 rows at 10 a page make 3 pages.
    EXPECT_EQ(rows[0], std::make_pair(-1, QStringLiteral("1/3")));
    EXPECT_EQ(rows[1].first, 1);
    EXPECT_EQ(rows[10].first, 10);

    rows.clear();
    ASSERT_GE(ListDepartments(db, 99, 10, nullptr, rows), 0);
    // Page 99 is brought back to page 3, which holds rows 21 to 25: five rows and the header.
    ASSERT_EQ(rows.size(), 6u) << "the last page";
    EXPECT_EQ(rows[0].second, QStringLiteral("3/3"));
    EXPECT_EQ(rows[1].first, 21);

    rows.clear();
    ASSERT_GE(ListDepartments(db, 2, 0, nullptr, rows), 0);
    // The page number 2 has no effect when the size is 0: 25 rows and the header.
    EXPECT_EQ(rows.size(), 26u) << "page size 0 lists everything";

    rows.clear();
    EXPECT_EQ(ListDepartments(db, 1, 10, nullptr, rows, 3), -77) << "a negative callback result ends the list";
    EXPECT_EQ(rows.size(), 4u);

    rows.clear();
    // The callback returns -77 for the header this time, yet the list goes on to the full ten
    // rows.
    EXPECT_GE(ListDepartments(db, 1, 10, nullptr, rows, 0), 0) << "the header's result is not examined";
    EXPECT_EQ(rows.size(), 11u);

    std::atomic<int> stop = 1;
    rows.clear();
    EXPECT_EQ(ListDepartments(db, 1, 10, &stop, rows), ServiceError::Stopped);

    Exec(QStringLiteral("DELETE FROM Department"));
    rows.clear();
    // An empty result is no error, and the header still comes, so a caller can count on it as the
    // first row.
    EXPECT_EQ(ListDepartments(db, 1, 10, nullptr, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].second, QStringLiteral("0/0")) << "the header of an empty result";
}

TEST_F(RecordIds, CommittedStateChangesWithEveryCommitAndWithTheFileReplaced)
{
    const QString file = WatchedFile(db);
    ASSERT_FALSE(file.isEmpty());
    const std::optional<CommittedState> first = CommittedStateOf(file);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(CommittedStateOf(file), first) << "nothing committed";
    // Committed on a connection other than `db`, so the change has to be noticed from outside the
    // connection that made it.
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'D1')"));
    const std::optional<CommittedState> written = CommittedStateOf(file);
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(*written, *first) << "a commit of another connection";
    {
        // The block closes this connection before the file is replaced below.
        CDataBase reading = Fresh();
        ASSERT_EQ(reading.Query(QStringLiteral("SELECT count(*) FROM Department")), 0);
        EXPECT_EQ(CommittedStateOf(file), written) << "a read commits nothing";
    }

    // Another file put in its place (a restored copy) is watched anew.
    db.Close();
    // Copying, removing and renaming puts a different file with the same content under the same
    // path, so the path and the data alone wouldn't reveal the swap.
    const QString copy = file + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(copy, file));
    const std::optional<CommittedState> replaced = CommittedStateOf(file);
    ASSERT_TRUE(replaced.has_value());
    // Compares only the part that tells which file is watched, since that is what a replacement
    // has to change.
    EXPECT_NE(replaced->watch, written->watch);

    // An empty path and a file that isn't there both give no state, so callers must test for a
    // value before using it.
    EXPECT_EQ(CommittedStateOf(QString()), std::nullopt);
    EXPECT_EQ(CommittedStateOf(file + QStringLiteral(".missing")), std::nullopt);
}

TEST_F(RecordIds, APRequestsDefaultToAskedAndKeepWhatIsWritten)
{
    EXPECT_EQ(GetAPRequests(), APRequest::ServiceAddress | APRequest::ReaderGroups) << "no container";
    // The flag says whether the given bits are set or cleared. Clearing both leaves 0, which must
    // then read as 0 and not fall back to the default of both asked.
    SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
    EXPECT_EQ(GetAPRequests(), 0);
    SetAPRequests(APRequest::ReaderGroups, true);
    // Only the bit just set is back, and the other stays cleared.
    EXPECT_EQ(GetAPRequests(), APRequest::ReaderGroups);
}

} // namespace
} // namespace access_test
