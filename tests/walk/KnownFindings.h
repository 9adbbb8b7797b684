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
    // Record pane frame, context help (i77-frame).
    {"", "English has no text (0, 0xd0000005,",
     "77.11, i77-frame: the access help table lacks the pages' and panes' topics"},
    {"", "English has no text (0, 0xd0010005,",
     "77.11, i77-frame: the attendance help table lacks the pages' and panes' topics"},
    {"", "English has no text (0, 0x0, 20",
     "i77-frame: a record pane whose Part names no tool-tip section asks (0, 0, 2000 + command) (section 0, not none)"},
};

} // namespace walk
