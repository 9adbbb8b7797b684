#pragma once

// The parts of a count that run side by side: runs of consecutive employees evaluated by several
// workers and handed to one writer in list order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

// Runs of a list, numbered 0 .. runs - 1, on their way from the workers that make them to the one
// writer that takes them in order. The workers keep at most `ahead` runs in front of the writer,
// so that the memory a count holds does not grow with its size.
template <class Run>
class OrderedRuns {
public:
    OrderedRuns(int runs, int ahead) : m_limit(runs), m_ahead(ahead > 0 ? ahead : 1) {}

    // Worker: the number of the next run to make, or -1 when none is wanted any more (all taken, a
    // failed run makes the later ones pointless, or the writer has ended). Waits while the writer
    // is `ahead` runs behind.
    int Take()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_closed || m_next >= m_limit || m_next < m_wanted + m_ahead; });
        if (m_closed || m_next >= m_limit)
            return -1;
        return m_next++;
    }
    // Worker: run `index` made. `failed`: the writer ends with it, so no later run is wanted.
    void Deliver(int index, Run run, bool failed)
    {
        {
            std::lock_guard lock(m_lock);
            m_ready.emplace(index, std::move(run));
            if (failed && index + 1 < m_limit)
                m_limit = index + 1;
        }
        m_changed.notify_all();
    }
    // Writer: run `index` (the one after the last it took) when it comes within `wait`.
    std::optional<Run> Next(int index, std::chrono::milliseconds wait)
    {
        std::optional<Run> run;
        {
            std::unique_lock lock(m_lock);
            if (!m_changed.wait_for(lock, wait, [&] { return m_ready.count(index) != 0; }))
                return std::nullopt;
            auto found = m_ready.find(index);
            run.emplace(std::move(found->second));
            m_ready.erase(found);
            m_wanted = index + 1;
        }
        m_changed.notify_all();
        return run;
    }
    // Writer: no further run is wanted; waiting workers are let go and the others see Closed().
    void Close()
    {
        {
            std::lock_guard lock(m_lock);
            m_closed = true;
            m_ready.clear();
        }
        m_abandoned.store(true, std::memory_order_relaxed);
        m_changed.notify_all();
    }
    // Whether the writer has ended, for a worker in the middle of a run.
    const std::atomic<bool>& Closed() const { return m_abandoned; }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<int, Run> m_ready;
    int m_next = 0;    // the next run to hand to a worker
    int m_wanted = 0;  // the next run the writer takes
    int m_limit;       // no run from here on is wanted
    int m_ahead;
    bool m_closed = false;
    std::atomic<bool> m_abandoned{false};
};
