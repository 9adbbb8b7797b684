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
    // Property grid (i77-propgrid).
    {"access site 6 CAcSiteHolidaySchedule / CAcDockHolidayProp / CPropList / row \"Date ", "was passed on",
     "77.1, i77-propgrid: a click on \"Not set\" of a date row passes the press to the disabled picker, which hands it "
     "back to the grid, again and again (the real window crashes)"},
    {"CAcDockEmployeeProp / several selected / CPropList / row \"Birthday\"", "was passed on",
     "77.1, i77-propgrid: two employees of different birthdays, a click on the Birthday row's name, then its value: the "
     "same loop through the disabled picker (the real window crashes)"},
    // Record pane frame, context help (i77-frame).
    {"", "English has no text (0, 0xd0000005,",
     "77.11, i77-frame: the access help table lacks the pages' and panes' topics"},
    {"", "English has no text (0, 0xd0010005,",
     "77.11, i77-frame: the attendance help table lacks the pages' and panes' topics"},
    {"", "English has no text (0, 0x0, 20",
     "i77-frame: a record pane whose Part names no tool-tip section asks (0, 0, 2000 + command) (section 0, not none)"},
    // Trees and lists (i77-trees).
    {"access site 33 CAcSiteListMonitor / CAcDockListMonitorPane / CMultiTree", "the check box does not change",
     "77.4, i77-trees: the list monitor's check boxes ignore the mouse"},
    {"access site 33 CAcSiteListMonitor / CAcDockListMonitorPane / CMultiTree", "the click selects nothing",
     "77.4, i77-trees: the list monitor's tree takes every press"},
    {"CAcDockCardPane / CMultiTree", "the click selects nothing", "77.5, i77-trees: the card list selects on its first column only"},
    {"CAcDockFingerprintPane / CMultiTree", "the click selects nothing",
     "77.5, i77-trees: the fingerprint list selects on its first column only"},
    {"CAcDockFacePane / CMultiTree", "the click selects nothing", "77.5, i77-trees: the face list selects on its first column only"},
    {"CMultiTree / key Space", "a key puts a check box on an item of a list that has none",
     "77.5, i77-trees: Space ticks a check box on any tree item"},
    {"workspace / left tree, the change kept / CBgTree", "the click was refused (Cancel), yet",
     "77.8, i77-trees: after Cancel on the unsaved-changes question the left tree highlights the refused site"},
};

} // namespace walk
