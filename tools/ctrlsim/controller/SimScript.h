#pragma once

// What the ctrlsim command makes happen on its controllers: card presentations, alarms and state
// changes at given times (a script file) or card presentations at a steady rate.

#include "tools/ctrlsim/controller/ControllerSim.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace ctrlsim {

struct ScriptStep {
    enum class Kind { Card, Alarm, State };
    int atMs = 0;            // from the start
    Kind kind = Kind::Card;
    int address = 1;
    int reader = 1;          // card: the reader; alarm: the input (1-based)
    uint64_t card = 0;
    int code = 0;            // event or alarm code
    bool decide = false;     // card: the controller decides it from its records (no code given)
    std::vector<uint8_t> state;
};

// One step a line: "SECONDS card ADDRESS READER CARD [CODE]" (without a code the card is decided), "SECONDS alarm ADDRESS INPUT [CODE]"
// or "SECONDS state ADDRESS HEXBYTES"; blank lines and lines from '#' on are skipped. False with
// the line number in `error` for anything else.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// Card presentations at `perSecond` for `seconds` on every address, reader 1, cards 1, 2, ...
std::vector<ScriptStep> RateSteps(double perSecond, double seconds, const std::vector<int>& addresses);

// Runs the steps in time order on every endpoint until they are done or `stop` is set.
void RunScript(ControllerSim& sim, const std::vector<int>& endpoints, std::vector<ScriptStep> steps,
               const std::atomic<bool>& stop);

}  // namespace ctrlsim
