#pragma once

// Findings of the click walk in areas whose mends are under way on other branches. Each entry is
// a precise step (a part of the step's name) and what it shows, with the reason it is known; a
// finding that matches an entry is printed but does not fail the walk. Entries go as the mends
// land: the list only ever gets shorter.

namespace walk {

struct KnownFinding {
    const char* step;    // a part of the step's name
    const char* what;    // a part of what happened
    const char* reason;  // the item that mends it
};

inline constexpr KnownFinding kKnownFindings[] = {
    {"", "", nullptr},
};

} // namespace walk
