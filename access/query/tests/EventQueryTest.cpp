/*
 * Runs the event and alarm statements on a small test database and compares the cells they list
 * with rows written out in full. The fixtures seed controllers, doors, readers and employees, each
 * test adds its own records, and a sink collects the count, the page and the rows that
 * RunQueryPage delivers. The alarm fixture builds on the event fixture, so its tests see the same
 * doors and readers. Paging is checked against the unpaged listing, and stopping both directly in
 * the page loop and through the worker thread.
 */
#include "access/query/EventQuery.h"
#include "access/query/QueryWorker.h"
#include "access/query/tests/QueryTestSupport.h"

#include "core/db/DbDate.h"
#include "tests/support/HangLimit.h"

#include <QSignalSpy>
#include <QThread>

using query_test::CollectingSink;

namespace {

// A fixed day, so that expected cells can be written out as text, such as 2026-03-02 08:00:00.
const QDate kDay(2026, 3, 2);

QDateTime At(int hour, int minute, int second = 0) { return QDateTime(kDay, QTime(hour, minute, second)); }

// Controller "North" with doors 0 ("Main", readers 0 and 1) and 1 ("Side", readers 2 and 3), two
// readers per door; employees in two departments.
class EventQueryTest : public query_test::QueryDatabase {
protected:
    void SetUp() override
    {
        QueryDatabase::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function; without this test the
        // inserts would go on against a database that is not ready.
        if (HasFatalFailure())
            return;
        // The names are chosen in pairs. Anna contains Ann, which separates exact from contains;
        // 100% as an unescaped LIKE pattern would also match 100x, which shows whether the percent
        // sign is taken literally.
        Exec("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES "
             "(1, 'Ann', 'A1', 10), (2, 'Anna', 'A2', 11), (3, '100%', 'P1', 11), (4, '100x', 'P2', 11)");
        Exec("INSERT INTO Controller (CtrlID, CtrlName) VALUES (1, 'North')");
        Exec("INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName, ReaderNum) VALUES "
             "(1, 1, 0, 'Main', 2), (2, 1, 1, 'Side', 2)");
        // Reader ordinals run on through the controller instead of starting again at each door: 2
        // is the first reader of Side. Ordinal 1 of an event can therefore mean the reader Main
        // out or the door Side, and the event type decides which.
        Exec("INSERT INTO Reader (ReaderID, DoorID, Ordinal, ReaderName) VALUES "
             "(1, 1, 0, 'Main in'), (2, 1, 1, 'Main out'), (3, 2, 2, 'Side in'), (4, 2, 3, 'Side out')");
    }
    // Stores one event record. Employee 0 is stored as NULL, state 255 stands for no state, and
    // the ordinal is a reader's for card events (types 0 and 1) but a door's for types 4 and 7.
    void Event(int type, int employee, int ctrl, int ordinal, const QDateTime& time, int state = 255, qint64 card = 0)
    {
        // The card number is split over two columns: the low 32 bits go to CardLow, the rest to
        // CardHigh.
        Exec("INSERT INTO EventRecord (EventType, CardLow, CardHigh, EmployeeID, CtrlID, AriseTime, Ordinal, State)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {type, card & 0xFFFFFFFF, card >> 32, employee ? QVariant(employee) : QVariant(),
              ctrl, DbDateText(time), ordinal, state});
    }
    // The filter the tests start from: the whole of kDay and no other condition. An end of 23:59
    // is enough because the end minute counts with all its seconds.
    static EventQueryFilter Today()
    {
        EventQueryFilter filter;
        filter.from = At(0, 0);
        filter.to = At(23, 59);
        return filter;
    }
    // Lists one page of the filter's events and expects the run to succeed. Page 0 gives the first
    // page and page size 0 the whole listing; marks, when given, carries the page keys from one
    // run to the next.
    CollectingSink Run(const EventQueryFilter& filter, int page = 0, int pageSize = 500, int cardFormat = 0,
                       PageMarks* marks = nullptr)
    {
        CollectingSink sink;
        CDataBase conn = Fresh();
        const int result = RunQueryPage(
            conn, EventQuery(filter), [cardFormat](CDataBase& row) { return EventRowCells(row, cardFormat); }, page,
            pageSize, nullptr, sink, marks);
        EXPECT_EQ(result, 0);
        // Count and rows can be compared only when everything is listed; a page may rightly hold
        // fewer rows than the total.
        EXPECT_EQ(sink.info.total, pageSize > 0 ? sink.info.total : sink.rows.size());
        return sink;
    }
    static QStringList Column(const CollectingSink& sink, int column)
    {
        QStringList values;
        for (const QStringList& row : sink.rows)
            values << row.value(column);
        return values;
    }
};

// The five records cover a reader event, door events with and without a state, a controller event
// and a record whose controller is missing. Each must give exactly one row, with empty cells for
// what it does not have, so a join may neither drop nor multiply records.
TEST_F(EventQueryTest, EachRecordOnceWithItsOwnDoorAndReader)
{
    // With card format 1 the number is shown as its high and low 16-bit parts: 45 * 65536 + 321
    // becomes "045 00321".
    Event(0, 1, 1, 2, At(8, 0), 255, 45 * 65536 + 321); // card on "Side in"
    Event(4, 0, 1, 1, At(8, 1), 2);                       // door event of "Side"
    Event(4, 0, 1, 0, At(8, 2), 255);                     // door event of "Main", no state
    Event(9, 0, 1, 0, At(8, 3), 3);                       // system event: no door, no reader
    Event(1, 2, 99, 0, At(8, 4));                         // its controller is gone
    // The last argument is the card format; the same cells in format 0 would be plain numbers.
    const CollectingSink sink = Run(Today(), 0, 500, 1);
    ASSERT_EQ(sink.info.total, 5);
    ASSERT_EQ(sink.rows.size(), 5);
    const QList<QStringList> expected = {
        {"1", EventText(0, 255), "045 00321", "Ann", "A1", "2026-03-02 08:00:00", "North", "Side", "Side in"},
        {"2", EventText(4, 2), "", "", "", "2026-03-02 08:01:00", "North", "Side", ""},
        {"3", EventText(4, 255), "", "", "", "2026-03-02 08:02:00", "North", "Main", ""},
        {"4", EventText(9, 3), "", "", "", "2026-03-02 08:03:00", "North", "", ""},
        {"5", EventText(1, 255), "000 00000", "Anna", "A2", "2026-03-02 08:04:00", "", "", ""},
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sink.rows[i], expected[i]) << i;
    // A door event's state is appended to the text of its type, whereas state 3 of a type 9 event
    // gives a text of its own.
    EXPECT_EQ(EventText(4, 2), LangText(1, 0xD0000018, 14) + LangText(1, 0xD0000018, 42));
    EXPECT_EQ(EventText(9, 3), LangText(1, 0xD0000018, 20));
    // Guards the comparisons above: if the language texts failed to load, empty strings would
    // equal each other and prove nothing.
    EXPECT_FALSE(LangText(1, 0xD0000018, 14).isEmpty());
}

TEST_F(EventQueryTest, ARecordWhoseReaderIsGoneIsListedOnceWithoutIt)
{
    // A third door without readers must not be taken for the missing reader's door.
    Exec("INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName, ReaderNum) VALUES (3, 1, 2, 'Back', 0)");
    // The controller is still known, so its name stays in the row while door and reader are empty.
    Event(0, 1, 1, 7, At(8, 0)); // reader 7 does not exist
    Event(1, 2, 1, 3, At(8, 1)); // "Side out"
    Event(4, 0, 1, 2, At(8, 2)); // door event of "Back"
    const CollectingSink sink = Run(Today());
    ASSERT_EQ(sink.rows.size(), 3);
    EXPECT_EQ(sink.rows[0].mid(6), (QStringList{"North", "", ""}));
    EXPECT_EQ(sink.rows[1].mid(6), (QStringList{"North", "Side", "Side out"}));
    EXPECT_EQ(sink.rows[2].mid(6), (QStringList{"North", "Back", ""}));
    // The filter has to agree with the listing: the record with the missing reader shows no door,
    // so a search for Back finds only the door event.
    EventQueryFilter byDoor = Today();
    byDoor.doorName = "Back";
    EXPECT_EQ(Run(byDoor).rows.size(), 1);
}

// Each case changes one copy of today's filter and names the records it must find by their time,
// which is different for each record of the day.
TEST_F(EventQueryTest, FiltersSelectTheirRecords)
{
    Event(0, 1, 1, 0, At(9, 0));      // Ann, Main in
    Event(0, 2, 1, 2, At(9, 1));      // Anna, Side in
    Event(0, 3, 1, 3, At(9, 2));      // 100%, Side out
    Event(1, 4, 1, 1, At(10, 15, 30)); // 100x, Main out
    Event(4, 0, 1, 0, At(10, 16));    // door event at Main
    Event(7, 0, 1, 0, At(10, 17));    // type 7 at Main
    Event(4, 0, 1, 1, At(10, 18));    // door event at Side: its ordinal is a door's, not Main out's
    Event(0, 1, 1, 0, At(0, 0).addDays(-1)); // yesterday
    // The set function gets a fresh filter for each case, so conditions do not add up from one
    // case to the next.
    struct Case {
        const char* name;
        std::function<void(EventQueryFilter&)> set;
        QStringList times;
    };
    // Both ends of the range work in whole minutes: from 10:15:45 to 10:15 still finds the record
    // at 10:15:30. Event option 2 selects type 1, so the option is not the type number itself.
    // Reader 1 has ordinal 0, but the door events with ordinal 0 at 10:16 and 10:17 must not match
    // it.
    const Case cases[] = {
        {"everything today", [](EventQueryFilter&) {},
         {"09:00", "09:01", "09:02", "10:15", "10:16", "10:17", "10:18"}},
        {"department", [](EventQueryFilter& f) { f.departmentId = 10; }, {"09:00"}},
        {"name exact", [](EventQueryFilter& f) { f.employeeName = "Ann"; }, {"09:00"}},
        {"name contains", [](EventQueryFilter& f) { f.employeeName = "nn"; f.fuzzy = true; }, {"09:00", "09:01"}},
        {"percent exact is literal", [](EventQueryFilter& f) { f.employeeName = "100%"; }, {"09:02"}},
        {"percent contains is literal", [](EventQueryFilter& f) { f.employeeName = "0%"; f.fuzzy = true; }, {"09:02"}},
        {"underscore contains is literal", [](EventQueryFilter& f) { f.employeeName = "10_"; f.fuzzy = true; }, {}},
        {"code exact", [](EventQueryFilter& f) { f.employeeCode = "P2"; }, {"10:15"}},
        {"code contains", [](EventQueryFilter& f) { f.employeeCode = "P"; f.fuzzy = true; }, {"09:02", "10:15"}},
        {"door", [](EventQueryFilter& f) { f.doorName = "Side"; }, {"09:01", "09:02", "10:18"}},
        {"door contains", [](EventQueryFilter& f) { f.doorName = "ai"; f.fuzzy = true; },
         {"09:00", "10:15", "10:16", "10:17"}},
        {"door matches no door", [](EventQueryFilter& f) { f.doorName = "Sid"; }, {}},
        {"reader leaves out door and type 7 events", [](EventQueryFilter& f) { f.readerId = 1; }, {"09:00"}},
        {"event type", [](EventQueryFilter& f) { f.eventOption = 2; }, {"10:15"}},
        {"to minute includes its seconds", [](EventQueryFilter& f) { f.from = At(10, 15, 45); f.to = At(10, 15); },
         {"10:15"}},
        {"yesterday's first minute", [](EventQueryFilter& f) { f.from = f.from.addDays(-1); f.to = At(0, 0).addDays(-1); },
         {"00:00"}},
    };
    for (const Case& c : cases) {
        EventQueryFilter filter = Today();
        c.set(filter);
        const CollectingSink sink = Run(filter);
        QStringList times;
        // Characters 11 to 15 of a cell such as "2026-03-02 09:00:00" are the hour and minute,
        // "09:00".
        for (const QString& time : Column(sink, 5))
            times << time.mid(11, 5);
        EXPECT_EQ(times, c.times) << c.name;
        EXPECT_EQ(sink.info.total, c.times.size()) << c.name;
    }
    // Yesterday's record needs the from row moved back.
    EventQueryFilter twoDays = Today();
    // Seven records of the day and the one from the day before make eight.
    twoDays.from = twoDays.from.addDays(-1);
    EXPECT_EQ(Run(twoDays).info.total, 8);
}

// Covers the page arithmetic: 41 rows in pages of 20 make three pages, the last with a single row.
// Ten records share each of the first four seconds, so sorting by time alone would leave their
// order open.
TEST_F(EventQueryTest, PagesAgreeWithTheCountAndCoverEveryRowOnce)
{
    // 41 records, many in one second, so that only a stable order keeps the pages apart.
    for (int i = 0; i < 41; ++i)
        Event(0, 1, 1, 0, At(12, 0, i / 10), 255, i + 1);
    // The page asked for, then the page delivered, the number in its first row and its row count.
    struct Case {
        int asked, page, firstNumber, rows;
    };
    // Page 0 means the first page. A page past the end, here 7, and a negative one both give the
    // last page. Row numbers go on across pages, so page 2 starts at 21.
    const Case cases[] = {{0, 1, 1, 20}, {2, 2, 21, 20}, {3, 3, 41, 1}, {7, 3, 41, 1}, {-1, 3, 41, 1}};
    for (const Case& c : cases) {
        const CollectingSink sink = Run(Today(), c.asked, 20);
        EXPECT_EQ(sink.info.pages, 3) << c.asked;
        EXPECT_EQ(sink.info.page, c.page) << c.asked;
        ASSERT_EQ(sink.rows.size(), c.rows) << c.asked;
        EXPECT_EQ(sink.rows.first().first(), QString::number(c.firstNumber)) << c.asked;
    }
    // The card numbers 1 to 41 identify the records. Joined over the three pages they must come
    // out once each and in order, which a row lost or repeated at a page border would break.
    QStringList cards;
    for (int page = 1; page <= 3; ++page)
        cards << Column(Run(Today(), page, 20), 2);
    QStringList expected;
    for (int i = 1; i <= 41; ++i)
        expected << QString::number(i);
    EXPECT_EQ(cards, expected);

    // Page size 0 puts everything on one page, so the requested page 5 becomes page 1.
    const CollectingSink all = Run(Today(), 5, 0);
    EXPECT_EQ(all.info.pages, 1);
    EXPECT_EQ(all.info.page, 1);
    EXPECT_EQ(all.rows.size(), 41);
    EXPECT_EQ(all.rows.last().first(), "41");

    // An empty result has no page at all: both the page count and the current page are 0, not 1.
    EventQueryFilter none = Today();
    none.employeeName = "Nobody";
    const CollectingSink empty = Run(none, 0, 20);
    EXPECT_EQ(empty.info.pages, 0);
    EXPECT_EQ(empty.info.page, 0);
    EXPECT_TRUE(empty.rows.isEmpty());
}

TEST_F(EventQueryTest, PagesFoundByKeyAreTheRowsOfTheWholeListing)
{
    // 83 records at 13 moments over four minutes, inserted out of time order: each moment holds
    // several records, which only their row ids keep apart. Employees of both departments, every
    // reader and door.
    for (int i = 0; i < 83; ++i) {
        const int employee = i % 4 + 1;
        const bool doorEvent = i % 9 == 0;
        // 7 and 13 have no common factor, so the moments jump about and all 13 occur, each with
        // six or seven records. Their number gives both minute and second: moment 6 is 14:02:06.
        const int moment = i * 7 % 13;
        Event(doorEvent ? 4 : 0, doorEvent ? 0 : employee, 1, doorEvent ? i % 2 : i % 4, At(14, moment % 4, moment),
              255, i + 1);
    }
    // Only Ann belongs to department 10, so this filter and the one by her name list the same
    // records by different conditions.
    EventQueryFilter sales = Today();
    sales.departmentId = 10;
    EventQueryFilter works = Today();
    works.departmentId = 11;
    EventQueryFilter side = Today();
    side.doorName = "Side";
    EventQueryFilter ann = Today();
    ann.employeeName = "Ann";
    EventQueryFilter anna = Today();
    anna.employeeName = "Anna";
    EventQueryFilter middle = Today();
    middle.from = At(14, 1);
    middle.to = At(14, 2);
    struct Case {
        const char* name;
        EventQueryFilter filter;
    };
    // The filters lead to listings of different length and through different tables, so page keys
    // are tried with and without joins narrowing the rows.
    const Case cases[] = {{"every record", Today()}, {"one department", sales}, {"another department", works},
                          {"one door", side}, {"one name", ann}, {"two middle minutes", middle}};
    // Next, back, the last, jumps both ways, beyond the last, the first again.
    const int visits[] = {1, 2, 3, -1, 11, 10, 5, 9, 4, 30, 8, 2, 1, 7, 6, 12, 3};
    // All 83 records make 12 pages, the last with 6 rows. The narrower filters have fewer pages,
    // so more of the visits above fall past their end and must give the last page.
    const int pageSize = 7;
    for (const Case& c : cases) {
        // The unpaged listing is the reference that each page is cut from.
        const CollectingSink all = Run(c.filter, 1, 0);
        ASSERT_EQ(all.rows.size(), all.info.total) << c.name;
        // Rounds up: (83 + 6) / 7 is 12 in whole numbers.
        const int pages = (all.info.total + pageSize - 1) / pageSize;
        // One set of marks per filter, kept over all the visits, so that later pages can start
        // from keys left by earlier ones.
        PageMarks kept;
        // The same visits run once with marks and once without; both ways must give the same
        // pages.
        for (PageMarks* marks : {&kept, static_cast<PageMarks*>(nullptr)}) {
            for (const int asked : visits) {
                const CollectingSink sink = Run(c.filter, asked, pageSize, 0, marks);
                // The page to expect: requests outside 1 to the page count, such as -1 and 30, end
                // on the last one.
                const int page = asked >= 1 && asked <= pages ? asked : pages;
                ASSERT_EQ(sink.info.page, page) << c.name << " page " << asked;
                EXPECT_EQ(sink.info.total, all.info.total) << c.name;
                // Compares whole rows, numbers included. At the last page mid() stops at the end
                // of the list, which gives the shorter page.
                EXPECT_EQ(sink.rows, all.rows.mid((page - 1) * pageSize, pageSize)) << c.name << " page " << asked;
            }
        }
        EXPECT_GT(kept.Count(), 2) << c.name << ": the pages left their keys";
    }

    // The listing changes under the marks: one record before all others, and the same count for
    // another filter. The pages are those of the changed listing, not of the kept keys.
    PageMarks kept;
    // Fills the marks from the listing of 83 records before it changes.
    for (const int page : {1, 2, 3, 4})
        Run(Today(), page, pageSize, 0, &kept);
    // One second before the earliest record, so every other row moves down by one. A kept key for
    // page 4 would now start at row 23, while the page has to start at row 22.
    Event(0, 0, 1, 0, At(13, 59, 59), 255, 999);
    const CollectingSink changed = Run(Today(), 1, 0);
    EXPECT_EQ(Run(Today(), 4, pageSize, 0, &kept).rows, changed.rows.mid(3 * pageSize, pageSize));
    EXPECT_EQ(Run(Today(), 3, pageSize, 0, &kept).rows, changed.rows.mid(2 * pageSize, pageSize));
    // Ann and Anna have 18 records each. With equal totals the count cannot show that the marks
    // belong to another filter, which makes the last comparison a real test.
    ASSERT_EQ(Run(ann, 1, 0).info.total, Run(anna, 1, 0).info.total) << "the filters below list as many rows";
    for (const int page : {1, 2, 3})
        Run(ann, page, pageSize, 0, &kept);
    // The marks were just filled for Ann; page 2 for Anna must still hold rows 8 to 14 of her own
    // listing.
    EXPECT_EQ(Run(anna, 2, pageSize, 0, &kept).rows, Run(anna, 1, 0).rows.mid(pageSize, pageSize));
}

TEST_F(EventQueryTest, StopBetweenRowsKeepsTheRowsListed)
{
    for (int i = 0; i < 10; ++i)
        Event(0, 1, 1, 0, At(13, 0, i));
    // The sink stands for the operator: the third row arrives, he confirms the stop.
    struct StoppingSink : CollectingSink {
        // Set after the slot exists and before the query runs; OnRow uses it without a check.
        CPaneWorker* slot = nullptr;
        void OnRow(const QStringList& cells) override
        {
            // The row is stored before the stop is set, so the third row itself is kept.
            CollectingSink::OnRow(cells);
            if (rows.size() == 3)
                slot->SetStop(1);
        }
    } sink;
    CPaneWorker slot;
    sink.slot = &slot;
    CDataBase conn = Fresh();
    // A stopped query still returns 0: stopping is a normal end, not an error.
    EXPECT_EQ(RunQueryPage(conn, EventQuery(Today()), [](CDataBase& row) { return EventRowCells(row, 0); }, 0, 500,
                           &slot, sink),
              0);
    // The total covers all ten records although only three rows were delivered, because the count
    // does not depend on how far the listing gets.
    EXPECT_EQ(sink.info.total, 10);
    EXPECT_EQ(Column(sink, 0), (QStringList{"1", "2", "3"}));
}

// Takes one worker through a full run, a stopped run and a failing one, which also shows that it
// can be started again after each.
TEST_F(EventQueryTest, WorkerHandsRowsToItsThreadAndStops)
{
    for (int i = 0; i < 30; ++i)
        Event(0, 1, 1, 0, At(13, 0, i));
    QueryWorker worker;
    QList<QStringList> rows;
    QList<Qt::HANDLE> threads;
    // The worker object is also the receiver, and it lives in the test's thread. The rows are
    // therefore handed over to this thread's event loop, and the list can be filled without a
    // lock.
    QObject::connect(&worker, &QueryWorker::RowFound, &worker, [&](const QStringList& cells) {
        rows << cells;
        threads << QThread::currentThreadId();
    });
    QSignalSpy pages(&worker, &QueryWorker::PageFound);
    QSignalSpy failures(&worker, &QueryWorker::Failed);
    QSignalSpy finished(&worker, &QueryWorker::Finished);

    // Builds a fresh job for each start; only the page size varies.
    auto job = [](int pageSize) {
        QueryJob j;
        j.statement = EventQuery(Today());
        j.cells = [](CDataBase& row) { return EventRowCells(row, 0); };
        j.pageSize = pageSize;
        return j;
    };
    ASSERT_TRUE(worker.Start(job(25)));
    // The wait runs the event loop that delivers the rows. They arrive before Finished, so they
    // can be counted right after it.
    ASSERT_TRUE(finished.wait(korvtest::kHangMs));
    EXPECT_EQ(rows.size(), 25);
    EXPECT_TRUE(std::all_of(threads.begin(), threads.end(),
                            [](Qt::HANDLE t) { return t == QThread::currentThreadId(); }));
    ASSERT_EQ(pages.size(), 1);
    // 30 records in pages of 25 make two pages, of which the worker lists the first.
    EXPECT_EQ(pages[0][0].value<QueryPageInfo>().pages, 2);
    EXPECT_TRUE(failures.isEmpty());

    // Stopped while it runs: it ends normally, never with more than its page.
    rows.clear();
    ASSERT_TRUE(worker.Start(job(25)));
    // The refused start leaves the running query alone; the wait below is for the first one.
    EXPECT_FALSE(worker.Start(job(25))); // one query at a time
    // Holding the worker before its next row lets the stop arrive while the query is still under
    // way.
    worker.Hold();
    worker.Stop();
    ASSERT_TRUE(finished.wait(korvtest::kHangMs));
    // How many rows came before the hold depends on thread timing, so only the upper limit is
    // certain.
    EXPECT_LE(rows.size(), 25);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_FALSE(worker.IsRunning());

    // A failing statement comes back as its code.
    QueryJob broken = job(25);
    // A table that does not exist makes the statement fail in the database. Finished has to follow
    // even then, or the wait below would run into its time limit.
    broken.statement.tables = "NoSuchTable";
    ASSERT_TRUE(worker.Start(broken));
    ASSERT_TRUE(finished.wait(korvtest::kHangMs));
    ASSERT_EQ(failures.size(), 1);
    // The error code is negative; success is 0.
    EXPECT_LT(failures[0][0].toInt(), 0);
}

} // namespace

namespace {

// Alarms of controller "North" (doors "Main" and "Side"), its inputs named in its Alarm row.
class AlarmQueryTest : public EventQueryTest {
protected:
    // Adds to the event fixture's rows a second controller without doors and the input names of
    // North. NameIn2 belongs to input ordinal 1 and NameInEx1 to extended input ordinal 0: the
    // columns count from 1, the records from 0.
    void SetUp() override
    {
        EventQueryTest::SetUp();
        if (HasFatalFailure())
            return;
        Exec("INSERT INTO Controller (CtrlID, CtrlName) VALUES (2, 'South')");
        Exec("INSERT INTO Alarm (CtrlID, NameIn2, NameIn4, NameInEx1) VALUES (1, 'Glass', 'Fire', 'Gate')");
    }
    // Stores one alarm in the named table. Only the tables ending in RT have a Snapshot column, so
    // for others the snapshot argument is ignored and both the column and its placeholder are left
    // out.
    void Alarm(const QString& table, int type, int ctrl, int ordinal, const QDateTime& time, int state = 255,
               const QString& snapshot = {})
    {
        const bool realTime = table.endsWith("RT");
        Exec(QStringLiteral("INSERT INTO %1 (AlarmType, CtrlID, AriseTime, Ordinal, State%2) VALUES (?, ?, ?, ?, ?%3)")
                 .arg(table, realTime ? ", Snapshot" : "", realTime ? ", ?" : ""),
             realTime ? QVariantList{type, ctrl, DbDateText(time), ordinal, state, snapshot}
                      : QVariantList{type, ctrl, DbDateText(time), ordinal, state});
    }
    static AlarmQueryFilter TodaysAlarms()
    {
        AlarmQueryFilter filter;
        filter.from = At(0, 0);
        filter.to = At(23, 59);
        return filter;
    }
};

// The alarm type decides what the ordinal refers to: a door for types 0 and 2, an input for 1 and
// 4, an extended input for 3. Ordinal 1 is thus Side in the first record and Glass in the fourth.
TEST_F(AlarmQueryTest, EachAlarmOnceNamedByItsDoorOrInput)
{
    Alarm("AlarmRecord", 0, 1, 1, At(7, 0), 1); // door alarm at "Side"
    Alarm("AlarmRecord", 1, 1, 3, At(7, 1));    // input 4
    Alarm("AlarmRecord", 3, 1, 0, At(7, 2));    // extended input 1
    Alarm("AlarmRecord", 4, 1, 1, At(7, 3));    // another input alarm: input 2, listed once
    Alarm("AlarmRecord", 1, 99, 0, At(7, 4));   // its controller is gone
    Alarm("AlarmRecord", 2, 2, 0, At(7, 5));    // a controller without doors
    const auto sink = query_test::RunPage(AlarmQuery(TodaysAlarms()), AlarmRowCells);
    const QList<QStringList> expected = {
        {"1", AlarmText(0, 1), "2026-03-02 07:00:00", "North", "Side"},
        {"2", AlarmText(1, 255), "2026-03-02 07:01:00", "North", "Fire"},
        {"3", AlarmText(3, 255), "2026-03-02 07:02:00", "North", "Gate"},
        {"4", AlarmText(4, 255), "2026-03-02 07:03:00", "North", "Glass"},
        {"5", AlarmText(1, 255), "2026-03-02 07:04:00", "", ""},
        {"6", AlarmText(2, 255), "2026-03-02 07:05:00", "South", ""},
    };
    // Compares the complete list, so an alarm repeated for each door or input of its controller
    // would fail here.
    EXPECT_EQ(sink.rows, expected);
    EXPECT_EQ(AlarmText(0, 1), LangText(1, 0xD0000019, 10) + LangText(1, 0xD0000019, 41));

    struct Case {
        const char* name;
        std::function<void(AlarmQueryFilter&)> set;
        // The times of the expected alarms, as hour and minute.
        QStringList numbers;
    };
    // The alarm option is one above the type: 2 finds type 1 and 5 finds type 4. The range case
    // starts at 07:02:30 and still includes 07:02:00, as the start is cut to its minute.
    const Case cases[] = {
        {"controller", [](AlarmQueryFilter& f) { f.ctrlId = 2; }, {"07:05"}},
        {"alarm type", [](AlarmQueryFilter& f) { f.alarmOption = 2; }, {"07:01", "07:04"}},
        {"type 4 is listed", [](AlarmQueryFilter& f) { f.alarmOption = 5; }, {"07:03"}},
        {"minute range", [](AlarmQueryFilter& f) { f.from = At(7, 2, 30); f.to = At(7, 3); }, {"07:02", "07:03"}},
    };
    for (const Case& c : cases) {
        AlarmQueryFilter filter = TodaysAlarms();
        c.set(filter);
        QStringList times;
        for (const QString& time : query_test::RunPage(AlarmQuery(filter), AlarmRowCells).Column(2))
            times << time.mid(11, 5);
        EXPECT_EQ(times, c.numbers) << c.name;
    }
}

TEST_F(AlarmQueryTest, AnAlarmWhoseDoorIsGoneIsListedAndCounted)
{
    // East keeps only its door 1 ("Yard"); North has no door 5.
    Exec("INSERT INTO Controller (CtrlID, CtrlName) VALUES (3, 'East')");
    Exec("INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName, ReaderNum) VALUES (3, 3, 1, 'Yard', 1)");
    // Gives East a name for input ordinal 0. The type 2 alarm with the same ordinal refers to a
    // door and must stay unnamed instead of taking Bell.
    Exec("INSERT INTO Alarm (CtrlID, NameIn1) VALUES (3, 'Bell')");
    Alarm("AlarmRecord", 0, 1, 5, At(7, 0)); // North's door 5 is gone
    Alarm("AlarmRecord", 2, 3, 0, At(7, 1)); // East's door 0 is gone
    Alarm("AlarmRecord", 1, 3, 0, At(7, 2)); // East's input 1
    Alarm("AlarmRecord", 0, 3, 1, At(7, 3)); // at "Yard"
    // A page size of 2 makes the count visible on its own: four alarms must give two pages, so
    // those without a door have to be counted as well as listed.
    const auto sink = query_test::RunPage(AlarmQuery(TodaysAlarms()), AlarmRowCells, 0, 2);
    EXPECT_EQ(sink.info.total, 4);
    EXPECT_EQ(sink.info.pages, 2);
    const auto all = query_test::RunPage(AlarmQuery(TodaysAlarms()), AlarmRowCells);
    const QList<QStringList> expected = {
        {"1", AlarmText(0, 255), "2026-03-02 07:00:00", "North", ""},
        {"2", AlarmText(2, 255), "2026-03-02 07:01:00", "East", ""},
        {"3", AlarmText(1, 255), "2026-03-02 07:02:00", "East", "Bell"},
        {"4", AlarmText(0, 255), "2026-03-02 07:03:00", "East", "Yard"},
    };
    EXPECT_EQ(all.rows, expected);
}

TEST_F(AlarmQueryTest, RealTimeRecordsAddTheirSnapshotName)
{
    Alarm("AlarmRecordRT", 1, 1, 1, At(7, 0), 255, "260302070000.jpg");
    Alarm("AlarmRecord", 1, 1, 1, At(7, 1)); // not a real-time record
    // The second argument switches the statement to the real-time table, and the matching cell
    // function adds the snapshot as the last cell.
    const auto alarms = query_test::RunPage(AlarmQuery(TodaysAlarms(), true), RealTimeAlarmRowCells);
    EXPECT_EQ(alarms.rows, (QList<QStringList>{{"1", AlarmText(1, 255), "2026-03-02 07:00:00", "North", "Glass",
                                                 "260302070000.jpg"}}));

    // Inserts a real-time event of Ann with card 7 at ordinal 0. The second keeps the two events
    // in a known order.
    auto realTimeEvent = [this](int type, int state, const QString& snapshot, int second) {
        Exec("INSERT INTO EventRecordRT (EventType, CardLow, CardHigh, EmployeeID, CtrlID, AriseTime, Ordinal, State,"
             " Snapshot) VALUES (?, 7, 0, 1, 1, ?, 0, ?, ?)",
             {type, DbDateText(At(7, 0, second)), state, snapshot});
    };
    realTimeEvent(0, 255, "a.jpg", 0);
    realTimeEvent(9, 1, "b.jpg", 1); // a controller state event shows no snapshot
    Event(0, 1, 1, 0, At(7, 0, 2)); // a stored event is not listed
    const auto events = query_test::RunPage(RealTimeEventQuery(Today()), [](CDataBase& db) {
        return RealTimeEventRowCells(db, 0);
    });
    ASSERT_EQ(events.rows.size(), 2);
    EXPECT_EQ(events.rows[0], (QStringList{"1", EventText(0, 255), "7", "Ann", "A1", "2026-03-02 07:00:00", "North",
                                           "Main", "Main in", "a.jpg"}));
    // The snapshot cell is still there but empty, although b.jpg is stored with the record.
    EXPECT_EQ(events.rows[1].last(), "");
}

} // namespace
