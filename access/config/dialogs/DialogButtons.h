#pragma once

// The bottom of the configuration dialogs that hold a list of their own: a separator line over
// OK and Cancel at the bottom right, as the property-list dialogs have it.

class CDlgBase;
class QPushButton;

// Fixes the dialog at its size and adds the line and the buttons; OK accepts, Cancel rejects.
// Returns OK; buttonsTop receives the top of the button row.
QPushButton* AddDialogButtons(CDlgBase& dialog, int& buttonsTop);
