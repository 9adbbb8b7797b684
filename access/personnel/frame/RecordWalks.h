#pragma once

// The walks that every record pane runs on its worker thread: list, delete, save and a command
// over the selected records. They hold no widget: what they learn reaches the pane through the
// target (records, items, page) and the status sink (report lines, operator log), as values.

#include "access/personnel/frame/StatusLine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace record_frame {

// Loads the list: "loading", the service's list operation (rows go to the pane from inside it),
// then "loaded", or the error text and "failed" (or "stopped"). Returns the list's result.
int runListWalk(const TextIds& ids, StatusSink& sink, const std::function<int()>& list);
// One list of a worker that lists more than its pane's records: the black `begin`, the list,
// then the black "done" of ids, or the error text and "failed" (or "stopped") in red.
int runListStep(const TextRef& begin, const TextIds& ids, StatusSink& sink, const std::function<int()>& list);

// Records a walk hands its target's service at a time, where the service does several in one
// step (one transaction): the connection and the commit are then not paid for each record. The
// lines, log entries and item changes stay one a record, in order, after the step.
constexpr int kWalkBatch = 100;

// Asked before each record of a step after its first: false ends the step there.
using GoOnFn = std::function<bool()>;

class DeleteWalkTarget {
public:
    virtual ~DeleteWalkTarget() = default;
    virtual int count() const = 0;                   // the selection queue, in selection order
    virtual QString name(int index) const = 0;
    virtual int remove(int index) = 0;               // the service's delete of that record
    // How many records removeRows takes at a time (1: remove, one by one).
    virtual int batchSize() const { return 1; }
    // The service's delete of the records of indices, in that order, in one step: a result each
    // in results. goOn is asked before each record after the first; false ends the step there and
    // the records after it get no result (the first always gets one).
    virtual void removeRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn);
    virtual void removed(int index) = 0;             // its item and record go
    // The items and records of several removed records go, in one go (by default one by one).
    virtual void removedRows(const std::vector<int>& indices);
    virtual void focusItem(int index) = 0;           // select and focus that item
    virtual void pageCommit() = 0;                   // the records the page shows were removed
    virtual void pageReselect() = 0;                 // the page re-reads what stays selected
};

// Deletes the selection from its last record to its first. A failure leaves the record and
// goes on; the stop flag ends the walk before the next record. Once a record went, the page
// commits and shows what stays selected. Returns 0, the last failure, or -53 when stopped.
// A target that takes batches gets up to kWalkBatch records a step; a step ends early when a
// stop is asked or the worker is held, and the walk waits at the gate before the next.
int runDeleteWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                  DeleteWalkTarget& target);

enum class SaveKind { Unchanged, Update, Add };

class SaveWalkTarget {
public:
    virtual ~SaveWalkTarget() = default;
    virtual int count() const = 0;                   // the selection queue, in order
    // Builds the record to write: the stored record with the page's modified values.
    virtual SaveKind prepare(int index) = 0;
    // The record's name: stored (in a skip or failure line) and as written (in the log).
    virtual QString storedName(int index) const = 0;
    virtual QString writtenName(int index) const = 0;
    // What the line of a record left unchanged calls it (its stored name, unless the page says).
    virtual QString skippedName(int index) const { return storedName(index); }
    // What the done line calls the written record (its name, unless its item shows more).
    virtual QString writtenLabel(int index) const { return writtenName(index); }
    // The service's add or update; errorFlags receives the record's flags of a refusal.
    virtual int write(int index, SaveKind kind, uint32_t& errorFlags) = 0;
    virtual void saved(int index, SaveKind kind) = 0;   // stored record and item take the values
    virtual void pageCommit() = 0;                      // the page's values are the stored ones now
    virtual void showRefusal(int code, uint32_t errorFlags) = 0;   // a message box, answered
};

// Saves the page's values into every selected record, in order. With one record a refusal
// (-3502) is shown in a box with the record's flags and ends the walk. Returns 0, the last
// failure, or -53 when stopped.
int runSaveWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                SaveWalkTarget& target);

class CommandWalkTarget {
public:
    virtual ~CommandWalkTarget() = default;
    virtual int count() const = 0;
    virtual QString name(int index) const = 0;
    virtual int run(int index) = 0;                  // the service's command for that record
    // How many records runRows takes at a time (1: run, one by one, each after its `before`). A
    // target that takes more has no `before` and leaves the lines to the walk.
    virtual int batchSize() const { return 1; }
    // The service's command for the records of indices, as DeleteWalkTarget::removeRows.
    virtual void runRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn);
    // The command's own line and log entry before the call.
    virtual void before(int, StatusSink&) {}
    // Log entries after the call; true when the target wrote the result's line itself.
    virtual bool after(int, int /*result*/, StatusSink&) { return false; }
    // After a step of several records (batchSize above 1), in place of `after`: what becomes of
    // their items, in one go; indices and results as the step gave them.
    virtual void afterRows(const std::vector<int>& /*indices*/, const std::vector<int>& /*results*/) {}
    // The line of a record's result: by default commandResultLine.
    virtual StatusLine resultLine(int index, const QString& name, int result, const TextIds& ids) const;
    // After a walk that neither failed nor was stopped, before its closing line.
    virtual void succeeded() {}
};

// The line of a command's result: the red "not known" line (without an error text) for an
// outcome not known where the walk has one, the red failure line with the error text for another
// negative result, else the green done line.
StatusLine commandResultLine(const QString& name, int result, const TextIds& ids);

// Runs one command for each selected record, in order, with a line for each; a record that
// succeeds is logged with logChanged when the walk has one. A negative result counts as a
// failure; where every failure was an outcome not known, the final line is anyUnknown.
int runCommandWalk(const TextIds& ids, const std::atomic<int>& stop, StatusSink& sink,
                   CommandWalkTarget& target);

} // namespace record_frame
