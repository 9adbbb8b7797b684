/*
 * Decides by form whether the download item leaves the menu or is merely enabled, and takes that
 * item out of a list of command ids.
 */
#include "access/personnel/frame/DownloadSetupRule.h"

#include <algorithm>

namespace record_frame {

DownloadSetupState downloadSetupUpdate(DownloadSetupForm form, bool expert, bool fromMenu,
                                       bool pageModified, bool hasRight)
{
    switch (form) {
    case DownloadSetupForm::RightOnly:
        // No page of these lists holds edits; the download right counts as on every other page.
        return {false, hasRight};
    case DownloadSetupForm::RemoveWithSeparator:
    case DownloadSetupForm::RemoveItem:
        // Only a menu update outside expert mode removes the item; otherwise both forms share the
        // rule at the end.
        if (!expert && fromMenu)
            return {true, false};
        break;
    case DownloadSetupForm::EnableRuleOnly:
        break;
    }
    return {false, !pageModified && hasRight};
}

void removeDownloadSetup(std::vector<unsigned>& menu, DownloadSetupForm form)
{
    auto item = std::find(menu.begin(), menu.end(), kCmdDownloadSetup);
    if (item == menu.end())
        return;
    // The begin test keeps item - 1 inside the vector. The range is half open: {5, 0, 32790}
    // becomes {5}.
    if (form == DownloadSetupForm::RemoveWithSeparator && item != menu.begin() && *(item - 1) == kMenuSeparator)
        menu.erase(item - 1, item + 1);
    else
        menu.erase(item);
}

} // namespace record_frame
