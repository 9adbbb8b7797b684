#pragma once

// The buttons of the map and monitor panes that open another monitoring site. The command goes
// to the program's frame, which owns the site switch, and it goes there posted: the frame closes
// the site that holds the pane, and with it the pane, before it opens the other one.

class CCommandTarget;
class CDockPane;

// Asks the frame of `pane`'s site to open `site` once the current event has been handled.
void PostSiteCommand(const CDockPane& pane, int site);
// Gives `target` (the pane itself) a command that does so, enabled while the operator holds `right`.
void AddSiteOpenCommand(CCommandTarget& target, const CDockPane& pane, unsigned command, int site, int right);
