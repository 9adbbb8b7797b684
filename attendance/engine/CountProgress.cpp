/*
 * Decides when a running count reports its percentage: at steps of ten percent, after each
 * employee in small counts, or after too long a silence.
 */
#include "attendance/engine/CountProgress.h"

#include <chrono>

namespace {

constexpr int kPercentStep = 10;  // percent between the regular reports

} // namespace

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CountProgress::CountProgress(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&SteadyMilliseconds)), m_threshold(kPercentStep), m_lastReport(m_clock())
{
}

std::optional<int> CountProgress::Done(int done)
{
    m_done = done;
    const int percent = Percent();
    // With nine employees one alone is 11 percent, more than a step, so each call reports.
    if (m_employees < kPercentStep)
        return Report(percent);
    // One step per call: a jump from 0 to 35 percent returns 10, and the next call 20.
    if (percent >= m_threshold) {
        const int reached = m_threshold;
        m_threshold += kPercentStep;
        return Report(reached);
    }
    return Waiting();
}

std::optional<int> CountProgress::Waiting()
{
    if (!SilentTooLong())
        return std::nullopt;
    return Report(Percent());
}

int CountProgress::Report(int percent)
{
    m_lastReport = m_clock();
    return percent;
}
