#pragma once

// The paging part of a paged list's tool bar, shared by the paged panes and the picker dialogs:
// First 15, Previous 16, Next 17, Last 18, the page box 19 (digits, "1"), Go 20 and Page size 21.

#include <QString>

class CExPaneToolBar;

namespace record_frame {

void AddPagingButtons(CExPaneToolBar& bar);
// A paged list's Refresh, a separator, Stop, a separator (unless told not), then the paging part.
void AddRefreshStopAndPaging(CExPaneToolBar& bar, unsigned refreshCommand, unsigned stopCommand,
                             bool separatorAfterStop = true);
// The page number typed into the page box.
QString PageBoxText(CExPaneToolBar& bar);

} // namespace record_frame
