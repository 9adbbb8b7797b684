#include "access/personnel/frame/RecordWalks.h"

namespace record_frame {
namespace {

// What a walk over records has seen so far.
struct WalkOutcome {
    bool stopped = false;
    bool failed = false;
    int lastError = 0;

    void fail(int code)
    {
        failed = true;
        lastError = code;
    }
    int result() const { return stopped ? kStopped : (failed ? lastError : 0); }
};

void begin(const TextIds& ids, StatusSink& sink)
{
    sink.toTop();
    sink.line({ids.text(ids.begin), {}, 0, kBlack});
}

void itemFailed(const TextIds& ids, StatusSink& sink, const QString& name, int code, uint32_t errorMask = 0)
{
    StatusLine line{ids.text(ids.itemFailed), name, code, kRed};
    line.errorMask = errorMask;
    sink.line(line);
}

void itemDone(const TextIds& ids, StatusSink& sink, const QString& name)
{
    sink.line({ids.text(ids.itemDone), name, 0, kGreen});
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
    if (result < 0) {
        sink.line({{}, {}, result, kRed});
        sink.line(result == kStopped ? StatusLine{ids.stopped, {}, 0, kRed}
                                     : StatusLine{ids.text(ids.anyFailed), {}, 0, kRed});
    } else {
        sink.line({ids.text(ids.done), {}, 0, kBlack});
    }
    return result;
}

int runDeleteWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                  DeleteWalkTarget& target)
{
    begin(ids, sink);
    const int count = target.count();
    if (count > 0)
        target.focusItem(0);
    WalkOutcome outcome;
    bool removedAny = false;
    int lastFailed = -1;
    for (int index = count - 1; index >= 0; --index) {
        if (StopAsked(stop)) {
            outcome.stopped = true;
            break;
        }
        const QString name = target.name(index);
        const int result = target.remove(index);
        if (result < 0) {
            outcome.fail(result);
            lastFailed = index;
            itemFailed(ids, sink, name, result);
            continue;
        }
        sink.operatorLog(logText(ids.logChanged), name);
        target.removed(index);
        removedAny = true;
        itemDone(ids, sink, name);
        if (index == 0 && lastFailed >= 0)
            target.focusItem(lastFailed);
    }
    // The page shows what remains selected, never a record that is gone.
    if (removedAny) {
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
            sink.line({ids.text(ids.unchanged), target.storedName(index), 0, kUnchanged});
            continue;
        }
        uint32_t errorFlags = 0;
        const int result = target.write(index, kind, errorFlags);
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
        sink.operatorLog(logText(kind == SaveKind::Add ? ids.logAdded : ids.logChanged), target.writtenName(index));
        target.saved(index, kind);
        itemDone(ids, sink, target.writtenLabel(index));
    }
    if (!outcome.stopped && !outcome.failed)
        target.pageCommit();
    sink.line(finalLine(outcome.stopped, outcome.failed, outcome.lastError, ids));
    return outcome.result();
}

StatusLine CommandWalkTarget::resultLine(int, const QString& name, int result, const TextIds& ids) const
{
    if (result < 0)
        return {ids.text(ids.itemFailed), name, result, kRed};
    return {ids.text(ids.itemDone), name, 0, kGreen};
}

int runCommandWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                   CommandWalkTarget& target)
{
    begin(ids, sink);
    WalkOutcome outcome;
    for (int index = 0; index < target.count(); ++index) {
        if (StopAsked(stop)) {
            outcome.stopped = true;
            break;
        }
        const QString name = target.name(index);
        target.before(index, sink);
        const int result = target.run(index);
        if (result < 0)
            outcome.fail(result);
        if (target.after(index, result, sink))
            continue;
        if (result >= 0 && ids.logChanged != 0)
            sink.operatorLog(logText(ids.logChanged), name);
        sink.line(target.resultLine(index, name, result, ids));
    }
    sink.line(finalLine(outcome.stopped, outcome.failed, outcome.lastError, ids));
    return outcome.result();
}

} // namespace record_frame
