// The walks over a fake service with a recording sink: every line, log entry and call to the
// pane reaches the recording in order, so each case reads as the sequence a pane would see.
#include "access/personnel/frame/RecordWalks.h"
#include "ui/panes/WorkerSlot.h"

#include "core/ErrorMessage.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <map>
#include <string>
#include <vector>

namespace record_frame {
namespace {

// Section number handed to the text ids in these tests. The recorded events leave it out, so an
// expected "black 17" is checked by its string number alone.
constexpr unsigned S = 0xD000000F;

// Lines as short words: "black 17", "green 21 B", "red 20 B ----(-3001)", "red stopped".
class RecordingSink : public StatusSink {
public:
    // The fakes below push their own events into this same list, which is what puts a service call
    // and the status lines around it in one checkable order.
    std::vector<std::string> events;
    // The lines as the walk gave them, for the test that needs a line's final wording and not its
    // short form.
    std::vector<StatusLine> lines;

    void toTop() override { events.push_back("top"); }
    void line(const StatusLine& line) override
    {
        lines.push_back(line);
        // A colour other than red, green or unchanged is recorded as "black", so an unexpected
        // colour would also read as black here.
        std::string text = line.colour == kRed ? "red" : line.colour == kGreen ? "green"
                         : line.colour == kUnchanged ? "unchanged" : "black";
        // The stopped text is compared first, so it is recorded as a word and never by its number.
        // A text of negative type adds nothing, which is how a list walk's bare error line becomes
        // "red ----(-3001)".
        if (line.text == kStoppedText)
            text += " stopped";
        else if (line.text.type >= 0)
            text += " " + std::to_string(line.text.stringId);
        if (!line.name.isEmpty())
            text += " " + line.name.toStdString();
        // The flags appear only beside an error: -3502 with mask 2 gives " ----(-3502 flags 2)",
        // with mask 0 just " ----(-3502)". A mask on a line without an error is not recorded.
        if (line.error != 0)
            text += " ----(" + std::to_string(line.error)
                    + (line.errorMask ? " flags " + std::to_string(line.errorMask) : std::string()) + ")";
        events.push_back(text);
    }
    void operatorLog(const TextRef& text, const QString& name) override
    {
        events.push_back("log " + std::to_string(text.stringId) + " " + name.toStdString());
    }
};

// Records named A, B, C...; results by name (0 when absent); the stop flag set after a call.
class FakeRecords : public DeleteWalkTarget, public CommandWalkTarget {
public:
    // Keeps a reference to the sink, which must therefore outlive the fake. Names are single
    // characters counted up from 'A', so a count of 3 gives A, B, C and a count of 20 ends at T.
    FakeRecords(RecordingSink& sink, int count, std::map<std::string, int> results)
        : m_sink(sink), m_results(std::move(results))
    {
        for (int i = 0; i < count; ++i)
            names.push_back(std::string(1, char('A' + i)));
    }
    std::vector<std::string> names;
    // Null means the walk is never stopped. When set, each call stores 1 in it, so the walk finds
    // the stop raised once its first call is back.
    std::atomic<int>* stopAfterCall = nullptr;
    std::function<void()> onCall;   // on the walk's thread, before each call

    int count() const override { return int(names.size()); }
    QString name(int index) const override { return QString::fromStdString(names[size_t(index)]); }
    // Deleting and running share one path and differ only in the word recorded, so results, stop
    // and onCall act alike for both walks.
    int remove(int index) override { return call("delete", index); }
    int run(int index) override { return call("run", index); }
    void removed(int index) override { m_sink.events.push_back("removed " + names[size_t(index)]); }
    void focusItem(int index) override { m_sink.events.push_back("focus " + names[size_t(index)]); }
    void pageCommit() override { m_sink.events.push_back("page commit"); }
    void pageReselect() override { m_sink.events.push_back("page reselect"); }

protected:
    int call(const std::string& what, int index)
    {
        // Runs before the event is recorded, so a call held up in here has not yet left a trace in
        // the events.
        if (onCall)
            onCall();
        m_sink.events.push_back(what + " " + names[size_t(index)]);
        // Raised after the event but before the result is returned: the record under way still
        // gets its result and its line, and the stop takes effect before the next one.
        if (stopAfterCall)
            stopAfterCall->store(1);
        // A name without an entry succeeds with 0, so a case lists just the records that are to
        // fail.
        auto found = m_results.find(names[size_t(index)]);
        return found == m_results.end() ? 0 : found->second;
    }
    RecordingSink& m_sink;
    std::map<std::string, int> m_results;
};

using Events = std::vector<std::string>;

// A command walk's texts: begin 30, item done 31, item failed 32, done 33, some failed 34.
TextIds CommandIds(unsigned logChanged)
{
    TextIds ids;
    ids.section = S;
    ids.begin = 30;
    ids.itemDone = 31;
    ids.itemFailed = 32;
    ids.done = 33;
    ids.anyFailed = 34;
    // These two texts are for a command whose outcome is not known. In the tables, a record
    // answering -118 gives "red 35 A" without an error code, and the walk then ends with "red 36"
    // unless something failed or it was stopped.
    ids.itemUnknown = 35;
    ids.anyUnknown = 36;
    // With 0 the walk writes no operator log entries. Any other number here is the text logged for
    // each successful record, as in "log 35 A".
    ids.logChanged = logChanged;
    return ids;
}

TEST(DeleteWalk, WalksFromTheLastRecordAndKeepsTheFailedOneSelected)
{
    struct Case {
        const char* what;
        int count;
        std::map<std::string, int> results;
        bool stopAfterFirst;
        Events expected;
        // What the walk returns: 0 when all went, the failure's code when one failed, and -53 when
        // it was stopped.
        int result;
    };
    // In "middle fails", C goes, B is refused with -3001 and A is still deleted. The focus then
    // moves from A to B, the page is told, and the last line is 19 in red. A failed record gets
    // neither a log entry nor a "removed" event. When the failed record is A, focused at the
    // start, no second focus event follows.
    const Case cases[] = {
        {"all go: the page shows what stays selected", 2, {}, false,
         {"top", "black 17", "focus A", "delete B", "log 46 B", "removed B", "green 21 B",
          "delete A", "log 46 A", "removed A", "green 21 A", "page commit", "page reselect", "black 18"}, 0},
        {"middle fails", 3, {{"B", -3001}}, false,
         {"top", "black 17", "focus A", "delete C", "log 46 C", "removed C", "green 21 C",
          "delete B", "red 20 B ----(-3001)", "delete A", "log 46 A", "removed A", "green 21 A",
          "focus B", "page commit", "page reselect", "red 19"}, -3001},
        {"stop after one", 3, {}, true,
         {"top", "black 17", "focus A", "delete C", "log 46 C", "removed C", "green 21 C",
          "page commit", "page reselect", "red stopped"}, -53},
        {"last failure is the stop", 2, {{"A", -53}}, false,
         {"top", "black 17", "focus A", "delete B", "log 46 B", "removed B", "green 21 B",
          "delete A", "red 20 A ----(-53)", "page commit", "page reselect", "red stopped"}, -53},
        {"nothing removed tells the page nothing", 1, {{"A", -3001}}, false,
         {"top", "black 17", "focus A", "delete A", "red 20 A ----(-3001)", "red 19"}, -3001},
    };
    // Each case needs its own sink, flag and records, because events add up and a raised stop flag
    // stays raised.
    for (const auto& c : cases) {
        RecordingSink sink;
        std::atomic<int> stop{0};
        FakeRecords records(sink, c.count, c.results);
        if (c.stopAfterFirst)
            records.stopAfterCall = &stop;
        // The 46 given here is the number of the log entry for a deleted record. The numbers 17 to
        // 21 in the tables come from DeleteTextIds itself.
        EXPECT_EQ(runDeleteWalk(DeleteTextIds(S, 46), stop, sink, records), c.result) << c.what;
        EXPECT_EQ(sink.events, c.expected) << c.what;
    }
}

TEST(DeleteWalk, FailureLineReadsNameThenDashesThenTheErrorText)
{
    RecordingSink sink;
    std::atomic<int> stop{0};
    FakeRecords records(sink, 1, {{"A", -3001}});
    runDeleteWalk(DeleteTextIds(S, 46), stop, sink, records);
    // Begin line, failure line, last line. This must be an assertion, because the next statement
    // indexes the second one.
    ASSERT_EQ(sink.lines.size(), 3u);
    const QString text = StatusLineText(sink.lines[1]);
    EXPECT_TRUE(text.contains(QStringLiteral("----"))) << text.toStdString();
    EXPECT_FALSE(text.endsWith(QStringLiteral("----"))) << "the error's text follows";
}

TEST(CommandWalk, RunsInOrderAndSumsUpInTheLastLine)
{
    struct Case {
        const char* what;
        std::map<std::string, int> results;
        bool stopAfterFirst;
        Events expected;
    };
    // The walk goes from first to last and does not end at a failure. For the last line a stop
    // outranks a failure, and a failure outranks a not-known outcome: A with -118 and B with -106
    // end with 34, not 36.
    const Case cases[] = {
        {"all go", {}, false, {"top", "black 30", "run A", "green 31 A", "run B", "green 31 B", "black 33"}},
        {"one fails", {{"A", -106}}, false,
         {"top", "black 30", "run A", "red 32 A ----(-106)", "run B", "green 31 B", "red 34"}},
        {"stop after one", {}, true, {"top", "black 30", "run A", "green 31 A", "red stopped"}},
        // A command that went out unanswered: not known, never "failed" where nothing else failed.
        {"one not known", {{"A", -118}}, false,
         {"top", "black 30", "run A", "red 35 A", "run B", "green 31 B", "red 36"}},
        {"one not known, one failed", {{"A", -118}, {"B", -106}}, false,
         {"top", "black 30", "run A", "red 35 A", "run B", "red 32 B ----(-106)", "red 34"}},
        {"not known, then stopped", {{"A", -118}}, true, {"top", "black 30", "run A", "red 35 A", "red stopped"}},
    };
    // No log number, so these sequences hold status lines and calls only. Logging by a command
    // walk is covered by the batch cases below.
    const TextIds ids = CommandIds(0);
    for (const auto& c : cases) {
        RecordingSink sink;
        std::atomic<int> stop{0};
        FakeRecords records(sink, 2, c.results);
        if (c.stopAfterFirst)
            records.stopAfterCall = &stop;
        runCommandWalk(ids, stop, sink, records);
        EXPECT_EQ(sink.events, c.expected) << c.what;
    }
}

// The same records handed over in steps of `batch`, as a service that does several in one
// transaction takes them: one event a step ("delete C B"), one for the items that go.
class BatchRecords : public FakeRecords {
public:
    BatchRecords(RecordingSink& sink, int count, std::map<std::string, int> results, int batch)
        : FakeRecords(sink, count, std::move(results)), m_sink(sink), m_batch(batch) {}

    int batchSize() const override { return m_batch; }
    // Each record still goes through the single call of the base class, so results by name, the
    // stop flag and onCall work in a step as they do one by one.
    void removeRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn) override
    {
        step("delete", indices, results, goOn, [this](int index) { return FakeRecords::remove(index); });
    }
    void runRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn) override
    {
        step("run", indices, results, goOn, [this](int index) { return FakeRecords::run(index); });
    }
    void removedRows(const std::vector<int>& indices) override { m_sink.events.push_back("removed" + Names(indices)); }
    // A stopped step has fewer results than indices. The names are cut to the results, so a step
    // of A and B stopped after A reads "after A".
    void afterRows(const std::vector<int>& indices, const std::vector<int>& results) override
    {
        m_sink.events.push_back("after" + Names({indices.begin(), indices.begin() + qsizetype(results.size())}));
    }

private:
    // Every name brings its own leading space, so the text can be put directly behind a verb:
    // "delete" becomes "delete E D".
    std::string Names(const std::vector<int>& indices) const
    {
        std::string text;
        for (int index : indices)
            text += " " + names[size_t(index)];
        return text;
    }
    // The single calls' events are folded into one for the step.
    void step(const std::string& what, const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn,
              const std::function<int(int)>& one)
    {
        // The number of results left here tells the walk how many records of the step were really
        // done, so nothing from an earlier step may remain.
        results.clear();
        std::vector<int> ran;
        // The first record runs without asking, so a step always gets at least one done. goOn is
        // asked before each further record: with E and D handed over and the stop raised during E,
        // D is never called and results holds one entry.
        for (size_t i = 0; i < indices.size() && (i == 0 || goOn()); ++i) {
            results.push_back(one(indices[i]));
            // Takes back the event that the single call has just pushed. This relies on that event
            // being the last in the list.
            m_sink.events.pop_back();
            ran.push_back(indices[i]);
        }
        m_sink.events.push_back(what + Names(ran));
    }
    // Hides the base class member of the same name, but both refer to the one sink. The step could
    // not take back the single call's event otherwise.
    RecordingSink& m_sink;
    int m_batch;
};

// A target whose service takes steps of several records: the same lines, log entries and
// outcome as one by one, in the same order, with one call for the items of a step; a stop ends
// a step before its next record.
TEST(BatchWalks, StepsOfSeveralRecordsKeepEachRecordsLineAndOrder)
{
    struct Case {
        const char* what;
        // Chooses the walk: true runs the command walk, false the delete walk.
        bool command;
        std::map<std::string, int> results;
        bool stopAfterFirst;
        Events expected;
        int result;
    };
    // Five records in steps of two are deleted as E D, C B, A and run as A B, C D, E. Within a
    // step the log entries come first, then the one call for the items, then a line for each
    // record. When B fails in "delete C B", only C is logged and removed, yet both get their lines
    // in step order. "after" names the failed records too.
    const Case cases[] = {
        {"delete, the middle one fails", false, {{"B", -3001}}, false,
         {"top", "black 17", "focus A", "delete E D", "log 46 E", "log 46 D", "removed E D", "green 21 E", "green 21 D",
          "delete C B", "log 46 C", "removed C", "green 21 C", "red 20 B ----(-3001)",
          "delete A", "log 46 A", "removed A", "green 21 A", "focus B", "page commit", "page reselect", "red 19"}, -3001},
        {"delete, stopped inside the first step", false, {}, true,
         {"top", "black 17", "focus A", "delete E", "log 46 E", "removed E", "green 21 E", "page commit",
          "page reselect", "red stopped"}, -53},
        {"command, the middle one fails", true, {{"C", -106}}, false,
         {"top", "black 30", "run A B", "after A B", "log 35 A", "log 35 B", "green 31 A", "green 31 B",
          "run C D", "after C D", "log 35 D", "red 32 C ----(-106)", "green 31 D", "run E", "after E", "log 35 E",
          "green 31 E", "red 34"}, -106},
        {"command, stopped inside the first step", true, {}, true,
         {"top", "black 30", "run A", "after A", "log 35 A", "green 31 A", "red stopped"}, -53},
    };
    // Here the log number is set, so "log 35 A" is expected. The not-known line also uses 35, but
    // it would read "red 35 A".
    const TextIds commandIds = CommandIds(35);
    for (const auto& c : cases) {
        RecordingSink sink;
        std::atomic<int> stop{0};
        BatchRecords records(sink, 5, c.results, 2);
        if (c.stopAfterFirst)
            records.stopAfterCall = &stop;
        const int result = c.command ? runCommandWalk(commandIds, stop, sink, records)
                                     : runDeleteWalk(DeleteTextIds(S, 46), stop, sink, records);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(sink.events, c.expected) << c.what;
    }
}

// The Stop question holds the worker: a step under way ends at its next record, and the walk
// waits at the gate before the record after it until the question is answered.
TEST(BatchWalks, AHeldWorkerEndsItsStepAndWaitsBeforeTheNextRecord)
{
    RecordingSink sink;
    // Twenty records in steps of ten: the first step is handed T down to K, the second J down to
    // A.
    BatchRecords records(sink, 20, {}, 10);
    CPaneWorker worker;
    std::mutex lock;
    std::condition_variable changed;
    // Shared between the test and the worker's thread, like held, so both are touched under the
    // lock.
    int calls = 0;
    bool held = false;
    records.onCall = [&] {
        std::unique_lock guard(lock);
        ++calls;
        changed.notify_all();
        // The question comes up while the third record is deleted.
        changed.wait(guard, [&] { return calls != 3 || held; });
    };
    // Starts at 1 so that the 0 expected at the end can only come from the finished walk.
    std::atomic<int> result{1};
    ASSERT_EQ(worker.Start([&] { result = runDeleteWalk(DeleteTextIds(S, 46), *worker.StopFlag(), sink, records); }), 0);
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return calls == 3; });
        // The worker is held before the third call is let go. In the other order the walk could
        // ask whether to go on before the hold was in place, and start a fourth record.
        worker.Hold();
        held = true;
        changed.notify_all();
    }
    // The third delete finishes on its own time, so the test polls until the walk has reached the
    // gate before it looks at the count.
    ASSERT_TRUE(korvtest::PollUntil([&] { return worker.WaitingAtGate(); }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(calls, 3) << "no record after the one under way when the worker was held";
    }
    worker.Release();
    ASSERT_TRUE(korvtest::PollUntil([&] { return worker.HasEnded(); }));
    // The events are read without a lock further down, so the worker must have ended and been
    // reaped first.
    ASSERT_TRUE(worker.Reap());
    EXPECT_EQ(result, 0);
    // The seven records cut from the first step are taken up again after the release: all twenty
    // are called although that step ended at three.
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), std::string("delete T S R")), 1)
        << "the step ended after the third record";
}

// One record to save: its stored name, the name the page gives, and what the service answers.
class FakeSave : public SaveWalkTarget {
public:
    // The kind is what prepare answers and so decides whether write is called at all. The result
    // and flags are what write then reports.
    struct Record {
        int id;
        std::string stored;
        SaveKind kind;
        int result;
        uint32_t flags;
    };
    // One written name serves all records. It differs from the stored names in most cases, so a
    // line shows which of the two the walk used.
    FakeSave(RecordingSink& sink, std::vector<Record> records, std::string written)
        : m_sink(sink), m_records(std::move(records)), m_written(std::move(written)) {}

    int count() const override { return int(m_records.size()); }
    SaveKind prepare(int index) override { return m_records[size_t(index)].kind; }
    QString storedName(int index) const override { return QString::fromStdString(m_records[size_t(index)].stored); }
    QString writtenName(int) const override { return QString::fromStdString(m_written); }
    int write(int index, SaveKind kind, uint32_t& flags) override
    {
        const Record& r = m_records[size_t(index)];
        m_sink.events.push_back(std::string(kind == SaveKind::Add ? "add " : "update ") + r.stored);
        // The flags are handed out on success as well as on refusal. They show in the recording
        // only with an error.
        flags = r.flags;
        return r.result;
    }
    void saved(int index, SaveKind) override { m_sink.events.push_back("saved " + m_records[size_t(index)].stored); }
    void pageCommit() override { m_sink.events.push_back("page commit"); }
    // Stands for the message box. It records the code and flags, so a case can tell a refusal
    // shown in a box from one written as a line.
    void showRefusal(int code, uint32_t flags) override
    {
        m_sink.events.push_back("box " + std::to_string(code) + " flags " + std::to_string(flags));
    }

private:
    RecordingSink& m_sink;
    std::vector<Record> m_records;
    std::string m_written;
};

TEST(SaveWalk, WritesChangedRecordsSkipsUnchangedOnesAndSumsUp)
{
    using R = FakeSave::Record;
    struct Case {
        const char* what;
        std::vector<R> records;
        Events expected;
        int result;
    };
    // Saved and unchanged lines carry the written name, refusal lines the stored one. A single
    // record refused with -3502 gets the box and no line of its own, while a single -53 gets a
    // line and ends as stopped. With X refused and Y saved, the walk still returns X's -3502, and
    // the page is not committed.
    const Case cases[] = {
        {"unchanged record: no call", {{4, "Sales", SaveKind::Unchanged, 0, 0}},
         {"top", "black 10", "unchanged 13 Sales", "page commit", "black 11"}, 0},
        {"one new record is added", {{-1, "New", SaveKind::Add, 0, 0}},
         {"top", "black 10", "add New", "log 44 Sales", "saved New", "green 12 Sales", "page commit", "black 11"}, 0},
        {"a rename is an update", {{4, "Sale", SaveKind::Update, 0, 0}},
         {"top", "black 10", "update Sale", "log 45 Sales", "saved Sale", "green 12 Sales", "page commit", "black 11"}, 0},
        {"one refused record: one box with its flags, then the end", {{4, "Sale", SaveKind::Update, -3502, 2}},
         {"top", "black 10", "update Sale", "box -3502 flags 2", "red 15"}, -3502},
        {"refusal among several is a line", {{4, "X", SaveKind::Update, -3502, 2}, {5, "Y", SaveKind::Update, 0, 0}},
         {"top", "black 10", "update X", "red 14 X ----(-3502 flags 2)", "update Y", "log 45 Sales", "saved Y",
          "green 12 Sales", "red 15"}, -3502},
        {"last failure is the stop", {{4, "X", SaveKind::Update, -53, 0}},
         {"top", "black 10", "update X", "red 14 X ----(-53)", "red stopped"}, -53},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        std::atomic<int> stop{0};
        FakeSave save(sink, c.records, "Sales");
        // 44 is the log entry for an added record and 45 the one for an updated record.
        EXPECT_EQ(runSaveWalk(SaveTextIds(S, 44, 45), stop, sink, save), c.result) << c.what;
        EXPECT_EQ(sink.events, c.expected) << c.what;
    }
}

// A refused record's line: its text, "----", the error's text with the fields its flags name, and
// no empty line after it.
TEST(SaveWalk, ARefusalLineNamesTheFieldsOfItsFlags)
{
    // Two separate bits, so that more than one field has to be named in the text.
    constexpr uint32_t kFlags = (1u << 14) | (1u << 16);
    StatusLine line{{1, S, 14}, QStringLiteral("X"), -3502, kRed};
    line.errorMask = kFlags;
    // The pattern is passed in directly, so the expected wording does not depend on the text
    // stored under number 14.
    const QString text = FormatStatusLine(QStringLiteral("%s not saved"), line);
    const QString refused = HarbixGetErrorMessage(-3502, 0);
    // The message with flags starts with the message without them, so cutting off that length
    // leaves the field part. Trimming it makes the comparison below fail if the line ends with a
    // line break.
    const QString fields = HarbixGetErrorMessage(-3502, kFlags).mid(refused.size()).trimmed();
    // Without this check, a message that names no fields would make the comparison pass with
    // nothing proved.
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(text, QStringLiteral("X not saved----") + refused + fields) << text.toStdString();
}

TEST(SaveWalk, StopsBeforeTheNextRecordAndKeepsThePageModified)
{
    RecordingSink sink;
    // Raised before the walk begins: the first record is not written either, and without a "page
    // commit" the page's changes stay pending.
    std::atomic<int> stop{1};
    FakeSave save(sink, {{4, "X", SaveKind::Update, 0, 0}}, "Y");
    EXPECT_EQ(runSaveWalk(SaveTextIds(S, 44, 45), stop, sink, save), -53);
    EXPECT_EQ(sink.events, (Events{"top", "black 10", "red stopped"}));
}

TEST(ListWalk, EndsWithLoadedOrTheErrorAndFailedOrStopped)
{
    struct Case {
        int result;
        Events expected;
    };
    // An error gets a line of its own with neither text nor name, followed by the closing line.
    // -53 closes as stopped, while its neighbour -52 is an ordinary failure and closes with 9.
    const Case cases[] = {
        {0, {"top", "black 7", "black 8"}},
        {-3001, {"top", "black 7", "red ----(-3001)", "red 9"}},
        {-53, {"top", "black 7", "red ----(-53)", "red stopped"}},
        {-52, {"top", "black 7", "red ----(-52)", "red 9"}},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        // No stop flag is passed, so the result of the load is all the walk has to tell a stop
        // from a failure. It returns that result unchanged.
        EXPECT_EQ(runListWalk(ListTextIds(S), sink, [&] { return c.result; }), c.result);
        EXPECT_EQ(sink.events, c.expected) << c.result;
    }
}

TEST(FinalLine, StopWinsThenFailureThenDone)
{
    struct Case {
        bool stopped, failed;
        int lastError;
        TextRef text;
        uint32_t colour;
    };
    const TextIds ids = DeleteTextIds(S, 46);
    // A stop shows either as the flag or as -53 in the last error, and both give the stopped text
    // in red. With the flag set, an error of -3001 does not bring back the failure text 19.
    const Case cases[] = {
        {false, false, 0, {1, S, 18}, kBlack},
        {false, true, -3001, {1, S, 19}, kRed},
        {true, false, 0, kStoppedText, kRed},
        {true, true, -3001, kStoppedText, kRed},
        {false, true, -53, kStoppedText, kRed},
    };
    for (const auto& c : cases) {
        const StatusLine line = finalLine(c.stopped, c.failed, c.lastError, ids);
        // The three inputs are printed without gaps to name the case: not stopped, failed, -53
        // reads "01-53".
        EXPECT_EQ(line.text, c.text) << c.stopped << c.failed << c.lastError;
        EXPECT_EQ(line.colour, c.colour) << c.stopped << c.failed << c.lastError;
    }
}

} // namespace
} // namespace record_frame
