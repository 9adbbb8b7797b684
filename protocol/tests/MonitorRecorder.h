// Records what a monitor callback receives, for tests that watch a monitor.
#pragma once

#include "protocol/include/Pellogen.h"
#include "protocol/RecordFormats.h"
#include "tests/support/HangLimit.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pellogen::test {

// Turns the batches a monitor delivers into a list the test can wait on and inspect. Callback runs
// on the monitor's thread and passes each batch to Add, which copies what it needs and wakes the
// waiters; the test's thread blocks in WaitFor or takes copies of the list. One mutex guards the
// list, and the recorder must outlive the monitor that was given its address.
constexpr int kMonitorWaitMs = korvtest::kHangMs;

// What a monitor callback received, in order.
class Recorder {
public:
    struct Batch {
        int kind;
        int count;
        std::vector<uint32_t> values;   // events: card low; alarms: type x 10 + index; state: field 1
        std::vector<CtrlEventRecord> events;   // the event records themselves
    };

    static void Callback(MonitorRecord* batch, void* user) { static_cast<Recorder*>(user)->Add(batch); }

    // The item is built before the lock is taken, so waiters are held up just for the append. An
    // alarm of type 1 at index 2 is noted as 12, and one of type 1 without an index (-1) as 9.
    void Add(MonitorRecord* b)
    {
        Batch item{b->kind, b->count, {}, {}};
        for (int i = 0; b->kind > 0 && i < b->count; ++i) {
            if (b->kind == PELLOGEN_BATCH_EVENTS) {
                item.values.push_back(BatchEvents(b)[i].cardLow);
                item.events.push_back(BatchEvents(b)[i]);
            } else if (b->kind == PELLOGEN_BATCH_ALARMS)
                item.values.push_back(static_cast<uint32_t>(BatchAlarms(b)[i].type * 10 + BatchAlarms(b)[i].index));
            else if (b->kind == PELLOGEN_BATCH_STATE)
                item.values.push_back(static_cast<uint32_t>(BatchState(b)->fields[0]));
        }
        std::lock_guard lock(mutex_);
        batches_.push_back(std::move(item));
        changed_.notify_all();
    }

    // The condition runs with the mutex held and must use the list it is given: calling Values or
    // Size from it would lock the mutex twice. Returns false when the time runs out.
    bool WaitFor(const std::function<bool(const std::vector<Batch>&)>& done, int ms = kMonitorWaitMs)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(batches_); });
    }
    std::vector<Batch> Batches()
    {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    // The values of every batch of a kind, in arrival order.
    std::vector<uint32_t> Values(int kind)
    {
        std::vector<uint32_t> all;
        // Works on a copy, so the lock is not held while collecting.
        for (const auto& b : Batches())
            if (b.kind == kind)
                all.insert(all.end(), b.values.begin(), b.values.end());
        return all;
    }
    // Every event record, in arrival order.
    std::vector<CtrlEventRecord> Events()
    {
        std::vector<CtrlEventRecord> all;
        for (const auto& b : Batches())
            all.insert(all.end(), b.events.begin(), b.events.end());
        return all;
    }
    // The kinds that carry no records (on line, errors, ended), in order.
    std::vector<int> Statuses()
    {
        std::vector<int> out;
        for (const auto& b : Batches())
            if (b.kind < PELLOGEN_BATCH_EVENTS || b.kind == PELLOGEN_BATCH_ONLINE)
                out.push_back(b.kind);
        return out;
    }
    bool WaitForValues(int kind, size_t n, int ms = kMonitorWaitMs)
    {
        return WaitFor([&](const auto& all) {
            size_t count = 0;
            // Counts records, not batches, as one batch may carry several. With ms 0 this is a
            // plain check.
            for (const auto& b : all)
                count += b.kind == kind ? b.values.size() : 0;
            return count >= n;
        }, ms);
    }
    // Pass an earlier Size() as after to skip statuses that had already arrived.
    bool WaitForStatus(int kind, size_t after = 0)
    {
        return WaitFor([&](const auto& all) {
            for (size_t i = after; i < all.size(); ++i)
                if (all[i].kind == kind)
                    return true;
            return false;
        });
    }
    size_t Size()
    {
        std::lock_guard lock(mutex_);
        return batches_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Batch> batches_;
};

}  // namespace pellogen::test
