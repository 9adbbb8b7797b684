#pragma once

// The attendance workspace's site numbers: tab, what each builds, the right that guards it and
// whether it exists only in expert mode; the rights, menu and tool-bar tables that follow from
// them, and the rights rule as a plain function. No widgets.

#include "access/shell/SiteIndex.h"

#include <vector>

namespace AtSiteIndex {

inline constexpr int kTabConfig = 0;
inline constexpr int kTabQuery = 1;
inline constexpr int kFirstQuerySite = 32;

inline constexpr int kCommunicationHelp = 0;
inline constexpr int kCareSite = 15;
inline constexpr int kCountSite = 21;
inline constexpr int kQueryHelp = 32;
// The right that guards the employee-care site, which holds the mail account.
inline constexpr int kRightCare = 3;

SiteIndex::SiteEntry Entry(int site);
const std::vector<SiteIndex::SiteEntry>& Entries();
int TabOf(int site);
// The right a command asks (-1: none).
int RightOfCommand(unsigned command);
bool IsExpertOnly(unsigned command);

// The 33 right numbers handed to user management.
const std::vector<int>& RightTable();
// The two pop-ups of menu 6000 (site numbers, 0 a separator) and their built-in item captions.
std::vector<SiteIndex::MenuPopup> MenuPopups();
QString MenuCaption(int site);
const std::vector<SiteIndex::ToolButton>& ToolButtons();

} // namespace AtSiteIndex

// The attendance subsystem's HasRight: mode bit 1 asks whether the command exists in the
// current mode, otherwise the user's right decides. 1 or 0.
int AttendanceHasRight(int mode, unsigned command, const AccessRightContext& context);
