#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// When a count reports the percentage of its employees done. Below ten employees after every
// employee; otherwise at every tenth (10, 20, ... 100), at most one report per employee. Between
// those, a report comes at the latest kLongestSilenceMs after the one before it, with the
// percentage done by then (the same one again when no employee was finished meanwhile), so that a
// long count keeps showing that it runs: a line at least once a second, with room for a commit or
// a busy window that holds one up.
class CountProgress {
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<int64_t()>;
    static constexpr int64_t kLongestSilenceMs = 500;

    // The first silence starts at construction. Until SetEmployees, 0 % is done.
    explicit CountProgress(Clock clock);
    void SetEmployees(int employees) { m_employees = employees > 0 ? employees : 1; }

    // After `done` employees (1 to the total): the percentage to report now, if any.
    std::optional<int> Done(int done);
    // While waiting for the next employee: the percentage to report now, if any.
    std::optional<int> Waiting();

private:
    int Percent() const { return int(int64_t(100) * m_done / m_employees); }
    int Report(int percent);
    bool SilentTooLong() const { return m_clock() - m_lastReport >= kLongestSilenceMs; }

    int m_employees = 1;
    Clock m_clock;
    int m_done = 0;
    int m_threshold;
    int64_t m_lastReport;
};

// The steady clock of the machine, in milliseconds.
int64_t SteadyMilliseconds();
