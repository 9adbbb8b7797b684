/*
 * Turns a script text or a steady rate into a list of timed steps and plays that list on the
 * simulator. ParseScript appends to the list it is given, so script steps can join those of
 * RateSteps; the order does not matter, as RunScript sorts by time. RunScript blocks its caller
 * until the last step is done or the stop flag is set, so another thread has to set that flag.
 */
#include "tools/ctrlsim/controller/SimScript.h"

#include "tools/ctrlsim/controller/SimAccess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace ctrlsim {
namespace {

constexpr int kCardEventCode = 2;   // a card passage that was let through
constexpr int kDefaultAlarmCode = 1;
constexpr int kMaxAddress = 127;
constexpr int kStopSliceMs = 50;

// Appends as it goes, so after a failure the bytes before the bad pair are already in the vector;
// ParseScript then drops the whole step.
bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character it cannot use, so a pair like "4G" ends early and is
        // refused.
        if (!end || *end != 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#' find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        double seconds = 0;
        std::string kind;
        if (!(words >> seconds)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            error = "line " + std::to_string(number) + ": a time in seconds first";
            return false;
        }
        ScriptStep step;
        // The chain stops at the first failure, so the time is checked before it is converted:
        // below 1e6 s the milliseconds stay under 1e9 and fit an int.
        bool ok = std::isfinite(seconds) && seconds >= 0 && seconds < 1e6 && (words >> kind) && (words >> step.address) &&
            step.address >= 0 && step.address <= kMaxAddress;
        step.atMs = ok ? static_cast<int>(seconds * 1000) : 0;
        if (ok && kind == "card") {
            step.kind = ScriptStep::Kind::Card;
            step.code = kCardEventCode;
            ok = (words >> step.reader >> step.card) && step.reader >= 0 && step.reader <= 8 &&
                step.card < (uint64_t(1) << 40);
            // A line that ends after the card number, such as "1.5 card 0 1 77", leaves the
            // decision to the controller; a code behind it is presented as given.
            if (ok && !(words >> step.code)) {
                step.code = kCardEventCode;
                step.decide = true;
            }
        } else if (ok && kind == "alarm") {
            step.kind = ScriptStep::Kind::Alarm;
            ok = (words >> step.reader) && step.reader >= 0 && step.reader <= 8;
            if (ok && !(words >> step.code))
                step.code = kDefaultAlarmCode;
        } else if (ok && kind == "state") {
            step.kind = ScriptStep::Kind::State;
            std::string hex;
            ok = (words >> hex) && ParseHex(hex, step.state);
        } else {
            ok = false;
        }
        std::string rest;
        // A code has to fit one byte. State bytes have to be one word: in "4 state 0 00 11" the 11
        // is left over and the line is refused.
        if (!ok || (words >> rest) || step.code < 0 || step.code > 255) {
            error = "line " + std::to_string(number) + ": not understood";
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

std::vector<ScriptStep> RateSteps(double perSecond, double seconds, const std::vector<int>& addresses)
{
    std::vector<ScriptStep> steps;
    // Written as !(x > 0) so that NaN is caught along with zero and negative values.
    if (!(perSecond > 0) || !(seconds > 0))
        return steps;
    // The fraction is cut off: 2.5 a second for 3 s gives 7 presentations per address, the last at
    // 2400 ms.
    const auto count = static_cast<uint64_t>(perSecond * seconds);
    for (uint64_t i = 0; i < count; ++i) {
        for (int address : addresses) {
            ScriptStep step;
            // Worked out from i and not added up, so the rounding does not build up: at 3 a second
            // the times are 0, 333, 666, 1000.
            step.atMs = static_cast<int>(double(i) * 1000.0 / perSecond);
            step.address = address;
            step.card = i + 1;
            step.code = kCardEventCode;
            steps.push_back(step);
        }
    }
    return steps;
}

void RunScript(ControllerSim& sim, const std::vector<int>& endpoints, std::vector<ScriptStep> steps,
               const std::atomic<bool>& stop)
{
    using Clock = std::chrono::steady_clock;
    // Stable, so steps with the same time keep the order of the list.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
    const auto start = Clock::now();
    for (const ScriptStep& step : steps) {
        // Measured from the common start, so a slow step does not push back the later ones; a step
        // already overdue runs at once.
        const auto due = start + std::chrono::milliseconds(step.atMs);
        // Sleeps in slices of at most kStopSliceMs, so a stop is noticed soon even when the next
        // step is far off.
        while (!stop && Clock::now() < due)
            std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(kStopSliceMs)));
        if (stop)
            return;
        for (int endpoint : endpoints) {
            switch (step.kind) {
            case ScriptStep::Kind::Card:
                // A controller that reads cards for enrolment reports the card instead of a passage.
                if (sim.PresentCard(endpoint, step.address, step.card))
                    break;
                if (step.decide)
                    PresentDecidedCard(sim, endpoint, step.address, step.reader, step.card);
                else
                    sim.PresentCardAt(endpoint, step.address, step.reader, step.card, step.code);
                break;
            case ScriptStep::Kind::Alarm: sim.AlarmAt(endpoint, step.address, step.reader, step.code); break;
            case ScriptStep::Kind::State: sim.ChangeState(endpoint, step.address, step.state); break;
            }
        }
    }
}

}  // namespace ctrlsim
