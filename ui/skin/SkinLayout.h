#pragma once

// Where the framework and the plug-ins cut their images out of the skin picture "ioskin.dat".
// The generator draws every region named here; the framework reads them at these positions.

namespace skin {

struct Region {
    int x, y, width, height;
};

inline constexpr int kPictureWidth = 1187;
inline constexpr int kPictureHeight = 720;

// Tab buttons of the tab tool: state s (0 normal, 1 hot, 2 selected) at row s x 27; the left
// end at x 1 (x 0 when selected), the middle piece at x 5 (69 wide), the right end at x 74.
// A selected first (left end) or last (right end) button takes its end 29 pixels lower.
inline constexpr int kTabStateHeight = 27;
inline constexpr int kTabSelectedHeight = 29;
inline constexpr Region kTabButtons{0, 0, 79, 112};
inline constexpr int kTabMiddleX = 5;
inline constexpr int kTabMiddleWidth = 69;
inline constexpr int kTabRightX = 74;

inline constexpr Region kTabStrip{79, 0, 279, 31};           // background of the tab tool
inline constexpr Region kToolBarBackground{80, 31, 35, 36};  // background of the main tool bar
inline constexpr Region kPaneBarBackground{79, 67, 22, 24};  // background of pane tool bars

inline constexpr Region kTreeBackgroundConfig{0, 112, 136, 188};
inline constexpr Region kTreeBackgroundQuery{137, 127, 130, 173};
inline constexpr Region kFingerprintIllustration{0, 337, 118, 168};

// Pane tool-bar buttons: 23 x 22 faces in strips of seven states (normal, hot, pressed,
// disabled, checked, checked hot, checked pressed), one strip per 23-pixel column of row 0.
inline constexpr int kPaneButtonWidth = 23;
inline constexpr int kPaneButtonHeight = 22;
inline constexpr int kButtonStates = 7;
inline constexpr int kPaneButtonFirstX = 359;
inline constexpr int kPaneButtonLastX = 1164;
// A second row of pane-button strips lies lower, under the main tool-bar faces: the filter, the
// rights buttons of user management and the commands of the monitor panes.
inline constexpr int kPaneButtonRow2Y = 282;
inline constexpr int kFilterButtonX = 405;
inline constexpr int kFilterButtonY = kPaneButtonRow2Y;
inline constexpr int kClearRightsButtonX = 359;
inline constexpr int kGrantRightsButtonX = 382;
inline constexpr int kEditMapButtonX = 428;
inline constexpr int kMonitorButtonX = 451;
inline constexpr int kMonitorOptionsButtonX = 474;
inline constexpr int kEventSoundButtonX = 497;
inline constexpr int kAlarmSoundButtonX = 520;
inline constexpr int kClearEventsButtonX = 543;
inline constexpr int kClearAlarmsButtonX = 566;
inline constexpr int kFullScreenButtonX = 589;
inline constexpr int kFirstSplitButtonX = 612;  // one strip per split mode of the video wall
inline constexpr int kSplitButtons = 8;
inline constexpr int kRotateButtonX = kFirstSplitButtonX + kSplitButtons * kPaneButtonWidth;

// Main tool-bar buttons: 32 x 32 faces from row 154, one strip per 32-pixel column; these
// buttons are never checked, so their strips hold the first four states.
inline constexpr int kMainButtonSize = 32;
inline constexpr int kMainButtonY = 154;
inline constexpr int kMainButtonFirstX = 359;
inline constexpr int kMainButtonLastX = 935;
inline constexpr int kMainButtonStates = 4;

// Map elements of the e-map, 564 pixels down; selected ones 165 pixels further right.
inline constexpr int kMapElementsY = 564;
inline constexpr Region kMapElements{0, 564, 362, 154};

// Image strips beside the program: 16 x 16 images side by side, magenta transparent.
inline constexpr int kStripImageSize = 16;
inline constexpr int kAcListImages = 38;  // the employee list shows a left employee with image 37
inline constexpr int kTreeIconImages = 8;

} // namespace skin
