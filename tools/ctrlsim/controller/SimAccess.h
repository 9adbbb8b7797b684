#pragma once

// How a simulated controller decides a card held to one of its readers, from the records it holds:
// the card record (its number, group, options, validity end and count of uses), the group's readers
// and their week and holiday tables, and its clock.

#include "tools/ctrlsim/controller/ControllerSim.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ctrlsim {

// Event codes of a card at a reader (both families): let through, refused.
constexpr int kCodeCardPassed = 2;
constexpr int kCodeCardRefused = 1;

// The fields of a card record as both families lay them out behind the card number.
struct SimCardFields {
    bool removed = false;        // the card number and every byte behind it all ones
    bool pinOnly = false;
    int group = 0;
    int option = 0;
    int flags = 0;
    bool expires = false;        // flag 0x01: the card is valid until the validity end
    bool limitedUses = false;    // flag 0x02: each passage spends one of the uses left
    int validYear = 0, validMonth = 0, validDay = 0, validHour = 0;   // the validity end (year: 2000 +)
    int usesLeft = 0;
    std::string pin;             // the digits, empty for none
    std::optional<uint64_t> secondCard;   // D family, a record with a second number
};

// The fields of a stored card record; nullopt for a record too short to hold them.
std::optional<SimCardFields> ReadCardFields(const SimController& c, const SimCard& card);

struct CardDecision {
    bool passed = false;
    int code = kCodeCardRefused;
    std::string why;                   // "let through", or why it was refused
    std::optional<uint32_t> record;    // the card record that holds the card
};

// The controller's decision on `card` at `reader` (1-based) at the time `now`, from its records.
CardDecision DecideCard(const SimController& c, int reader, uint64_t card, const SimClock& now);

// A card held to a reader now: decided from the controller's records (a passage with a limited
// count spends one use), kept in its event memory and reported. The decision.
CardDecision PresentDecidedCard(ControllerSim& sim, int endpoint, int address, int reader, uint64_t card);

}  // namespace ctrlsim
