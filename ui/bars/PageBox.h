#pragma once

// The page box of a paged list's tool bar (command 19, digits, "1" at creation) and the page
// text beside it: both always name the page the list shows. Enter in the box is Go (20).

#include "core/HarbixApi.h"

class CExPaneToolBar;
class CMaskEdit;

namespace page_box {

constexpr unsigned kCmdPageBox = 19;
constexpr unsigned kCmdGoPage = 20;

// Adds the box to the bar; Enter in it runs Go while Go is enabled, and goes no further.
HARBIX_API CMaskEdit* AddPageBox(CExPaneToolBar& bar, int width);
// Shows the page text (1, 10, 10) of the page and the page count, and the page in the box.
HARBIX_API void ShowPage(CExPaneToolBar& bar, int current, int total);

} // namespace page_box
