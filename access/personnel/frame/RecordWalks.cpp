/*
 * Runs the list, delete, save and command walks, turning integer results into report lines,
 * operator log entries and one return code; a negative result is a failure, zero or more a
 * success. Delete, save and command share a shape: a begin line, a loop that checks the stop flag
 * at each turn, a WalkOutcome that gathers failures, and a final line built from it. Delete and
 * command work in steps and advance by the number of results they got back, so a step cut short
 * carries on, unless stopped, at the first record without a result.
 */
#include "access/personnel/frame/RecordWalks.h"

#include <algorithm>

namespace record_frame {
namespace {

// What a walk over records has seen so far.
struct WalkOutcome {
    bool stopped = false;
    bool failed = false;
    bool failedKnown = false;   // a failure other than an outcome not known
    int lastError = 0;

    // Keeps only the latest code: failures -5 and then -7 leave lastError at -7. failedKnown stays
    // set once one failure was something other than kOutcomeUnknown.
    void fail(int code)
    {
        failed = true;
        failedKnown = failedKnown || code != kOutcomeUnknown;
        lastError = code;
    }
    // A stop wins over earlier failures, so a walk that failed on one record and was then stopped
    // returns kStopped.
    int result() const { return stopped ? kStopped : (failed ? lastError : 0); }
};

void begin(const TextIds& ids, StatusSink& sink)
{
    sink.toTop();
    sink.line({ids.text(ids.begin), {}, 0, kBlack});
}

// The error mask is set apart from the other fields, and stays 0 for callers that have no flags
// for the record, such as the delete walk.
StatusLine itemFailedLine(const TextIds& ids, const QString& name, int code, uint32_t errorMask = 0)
{
    StatusLine line{ids.text(ids.itemFailed), name, code, kRed};
    line.errorMask = errorMask;
    return line;
}

StatusLine itemDoneLine(const TextIds& ids, const QString& name)
{
    return {ids.text(ids.itemDone), name, 0, kGreen};
}

void itemFailed(const TextIds& ids, StatusSink& sink, const QString& name, int code, uint32_t errorMask = 0)
{
    sink.line(itemFailedLine(ids, name, code, errorMask));
}

void itemDone(const TextIds& ids, StatusSink& sink, const QString& name)
{
    sink.line(itemDoneLine(ids, name));
}

TextRef logText(unsigned id) { return {0, 3, id}; }

} // namespace

int runListWalk(const TextIds& ids, StatusSink& sink, const std::function<int()>& list)
{
    sink.toTop();
    return runListStep(ids.text(ids.begin), ids, sink, list);
}

int runListStep(const TextRef& begin, const TextIds& ids, StatusSink& sink, const std::function<int()>& list)
{
    sink.line({begin, {}, 0, kBlack});
    const int result = list();
    // Two red lines follow a failure: the first has only the code, the second says how the list
    // ended. A stop arrives here as a negative result too, and is told apart only for that second
    // line.
    if (result < 0) {
        sink.line({{}, {}, result, kRed});
        sink.line(result == kStopped ? StatusLine{ids.stopped, {}, 0, kRed}
                                     : StatusLine{ids.text(ids.anyFailed), {}, 0, kRed});
    } else {
        sink.line({ids.text(ids.done), {}, 0, kBlack});
    }
    return result;
}

void DeleteWalkTarget::removedRows(const std::vector<int>& indices)
{
    for (int index : indices)
        removed(index);
}

void DeleteWalkTarget::removeRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn)
{
    results.clear();
    for (size_t i = 0; i < indices.size() && (i == 0 || goOn()); ++i)
        results.push_back(remove(indices[i]));
}

int runDeleteWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                  DeleteWalkTarget& target)
{
    begin(ids, sink);
    // Read once, before anything goes: the loop and the indices handed to the target rest on this
    // count.
    const int count = target.count();
    if (count > 0)
        target.focusItem(0);
    WalkOutcome outcome;
    bool removedAny = false;
    int lastFailed = -1;
    // Clamps the step to 1..kWalkBatch: a target that answers 0 gets 1, one that answers 500 gets
    // 100. A step below 1 would collect no indices.
    const int batch = std::max(1, std::min(target.batchSize(), kWalkBatch));
    std::vector<int> indices;
    std::vector<int> results;
    // Walks downwards: with 250 records and a batch of 100 the first step takes 249 to 150. If it
    // ends after 30 results, next becomes 219 and that record opens the next step.
    for (int next = count - 1; next >= 0;) {
        if (StopAsked(stop)) {
            outcome.stopped = true;
            break;
        }
        indices.clear();
        for (int index = next; index >= 0 && index > next - batch; --index)
            indices.push_back(index);
        // Names are taken before the service call and the removal, because the log and the lines
        // still need them once removedRows has dropped the records.
        QStringList names;
        for (int index : indices)
            names << target.name(index);
        target.removeRows(indices, results, [&stop] { return MayGoOn(stop); });
        // Without a result next would not move and the loop would not end. The default removeRows
        // gives at least one result for a step that is not empty.
        if (results.empty())
            break;
        QStringList logged;
        // Runs over results, not indices: records after an early end have no result and must be
        // neither logged nor reported.
        for (size_t k = 0; k < results.size(); ++k)
            if (results[k] >= 0)
                logged << names[qsizetype(k)];
        if (!logged.isEmpty())
            sink.operatorLogs(logText(ids.logChanged), logged);
        std::vector<int> removed;
        std::vector<StatusLine> lines;
        for (size_t k = 0; k < results.size(); ++k) {
            const QString& name = names[qsizetype(k)];
            if (results[k] < 0) {
                outcome.fail(results[k]);
                lastFailed = indices[k];
                lines.push_back(itemFailedLine(ids, name, results[k]));
                continue;
            }
            removed.push_back(indices[k]);
            lines.push_back(itemDoneLine(ids, name));
        }
        if (!removed.empty()) {
            target.removedRows(removed);
            removedAny = true;
        }
        sink.lines(lines);
        // Item 0 got the focus at the start and is the last to go. Indices descend, so back() is 0
        // only when that record was removed; the focus then moves to the failed record with the
        // lowest index. Results 0, -5, 0 for indices 2, 1, 0 give removed {2, 0} and focusItem(1).
        // The index dates from before the removals, so the target must still resolve it.
        if (!removed.empty() && removed.back() == 0 && lastFailed >= 0)
            target.focusItem(lastFailed);
        next -= int(results.size());
    }
    // The page shows what remains selected, never a record that is gone.
    if (removedAny) {
        // Runs after a stop or a partial failure as well, since one removed record is enough to
        // make the page's view stale.
        target.pageCommit();
        target.pageReselect();
    }
    sink.line(finalLine(outcome.stopped, outcome.failed, outcome.lastError, ids));
    return outcome.result();
}

int runSaveWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                SaveWalkTarget& target)
{
    begin(ids, sink);
    const int count = target.count();
    WalkOutcome outcome;
    for (int index = 0; index < count; ++index) {
        if (StopAsked(stop)) {
            outcome.stopped = true;
            break;
        }
        const SaveKind kind = target.prepare(index);
        if (kind == SaveKind::Unchanged) {
            sink.line({ids.text(ids.unchanged), target.skippedName(index), 0, kUnchanged});
            continue;
        }
        // Reset for each record, so that flags from an earlier refusal don't show up in a later
        // record's line.
        uint32_t errorFlags = 0;
        const int result = target.write(index, kind, errorFlags);
        // With a single record the box takes the place of the red item line; the final line still
        // follows. With several records a refusal is reported like another failure and the walk
        // goes on.
        if (result == kRefusedRecord && count == 1) {
            outcome.fail(result);
            target.showRefusal(result, errorFlags);
            break;
        }
        if (result < 0) {
            outcome.fail(result);
            itemFailed(ids, sink, target.storedName(index), result, errorFlags);
            continue;
        }
        // The log entry is written before saved() updates the stored record and item; writtenLabel
        // is asked after it, so the label can reflect the updated item.
        sink.operatorLog(logText(kind == SaveKind::Add ? ids.logAdded : ids.logChanged), target.writtenName(index));
        target.saved(index, kind);
        itemDone(ids, sink, target.writtenLabel(index));
    }
    // One failed or unreached record keeps the page uncommitted. Unchanged records don't count
    // against it.
    if (!outcome.stopped && !outcome.failed)
        target.pageCommit();
    sink.line(finalLine(outcome.stopped, outcome.failed, outcome.lastError, ids));
    return outcome.result();
}

StatusLine commandResultLine(const QString& name, int result, const TextIds& ids)
{
    // Code 0 keeps the error text off this line. A walk without an itemUnknown text falls through
    // to the ordinary failure line, with the code.
    if (result == kOutcomeUnknown && ids.itemUnknown != 0)
        return {ids.text(ids.itemUnknown), name, 0, kRed};
    if (result < 0)
        return {ids.text(ids.itemFailed), name, result, kRed};
    return {ids.text(ids.itemDone), name, 0, kGreen};
}

StatusLine CommandWalkTarget::resultLine(int, const QString& name, int result, const TextIds& ids) const
{
    return commandResultLine(name, result, ids);
}

void CommandWalkTarget::runRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn)
{
    results.clear();
    for (size_t i = 0; i < indices.size() && (i == 0 || goOn()); ++i)
        results.push_back(run(indices[i]));
}

int runCommandWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                   CommandWalkTarget& target)
{
    begin(ids, sink);
    WalkOutcome outcome;
    const int count = target.count();
    const int batch = std::max(1, std::min(target.batchSize(), kWalkBatch));
    std::vector<int> indices;
    std::vector<int> results;
    for (int next = 0; next < count;) {
        if (StopAsked(stop)) {
            outcome.stopped = true;
            break;
        }
        indices.clear();
        for (int index = next; index < count && index < next + batch; ++index)
            indices.push_back(index);
        QStringList names;
        for (int index : indices)
            names << target.name(index);
        // Tests the batch size, not the number of indices: a last step of one record from a
        // batching target still goes through runRows and afterRows.
        if (batch == 1) {
            target.before(next, sink);
            results.assign(1, target.run(next));
        } else {
            target.runRows(indices, results, [&stop] { return MayGoOn(stop); });
        }
        if (results.empty())
            break;
        // What becomes of the records (after, or afterRows for a step of several), then the log
        // entries of the step, then the walk's lines.
        if (batch > 1)
            target.afterRows(indices, results);
        std::vector<StatusLine> lines;
        QStringList logged;
        for (size_t k = 0; k < results.size(); ++k) {
            const int index = indices[k];
            const int result = results[k];
            const QString& name = names[qsizetype(k)];
            // Counted before after() is asked, so a failure whose line the target writes itself
            // still reaches the final line and the return value.
            if (result < 0)
                outcome.fail(result);
            // True skips the walk's log entry as well as its line, so such a target must log a
            // success itself.
            if (batch == 1 && target.after(index, result, sink))
                continue;
            if (result >= 0 && ids.logChanged != 0)
                logged << name;
            lines.push_back(target.resultLine(index, name, result, ids));
        }
        if (!logged.isEmpty())
            sink.operatorLogs(logText(ids.logChanged), logged);
        sink.lines(lines);
        next += int(results.size());
    }
    if (!outcome.stopped && !outcome.failed)
        target.succeeded();
    // The last argument is true when no failure had a known cause, which lets the final line say
    // that the outcome is not known. One ordinary failure among the unknown ones makes it false.
    sink.line(finalLine(outcome.stopped, outcome.failed, outcome.lastError, ids, !outcome.failedKnown));
    return outcome.result();
}

} // namespace record_frame
