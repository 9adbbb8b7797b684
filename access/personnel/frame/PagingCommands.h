#pragma once

// The paging commands of a picker dialog's paging bar (PagingBar.h): First 15, Previous 16,
// Next 17, Last 18 and Go 20 set the page and list it again; Page size 21 asks for the size.
// Their enabling follows pagingEnabled.

#include <functional>

class CCommandTarget;
class CExPaneToolBar;

namespace record_frame {

// currentPage and totalPages live as long as the target (the dialog's members).
void AddPagingCommands(CCommandTarget& target, CExPaneToolBar& bar, int& currentPage, const int& totalPages,
                       std::function<void()> load, std::function<void()> askPageSize);

} // namespace record_frame
