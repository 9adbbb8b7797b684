#pragma once

// The update rule of the panes' "Download Setup" command (32790) in its four forms.

#include <vector>

namespace record_frame {

constexpr unsigned kCmdDownloadSetup = 32790;
constexpr unsigned kMenuSeparator = 0;
constexpr unsigned kRightDownload = 15;

enum class DownloadSetupForm {
    RemoveWithSeparator,   // out of expert mode the menu loses the item and the separator before it
    RemoveItem,            // out of expert mode the menu loses the item alone
    EnableRuleOnly,        // enabled without unsaved edits and with the right
    RightOnly,             // enabled with the right, whatever the page holds (the face and fingerprint lists)
};

struct DownloadSetupState {
    bool removeFromMenu = false;
    bool enabled = false;
    bool operator==(const DownloadSetupState&) const = default;
};

DownloadSetupState downloadSetupUpdate(DownloadSetupForm form, bool expert, bool fromMenu,
                                       bool pageModified, bool hasRight);

// Takes the item (and for the first form the separator before it) out of a menu's command ids,
// separators given as kMenuSeparator.
void removeDownloadSetup(std::vector<unsigned>& menu, DownloadSetupForm form);

} // namespace record_frame
