/*
 * Connects the paging ids to a command target. Each page command writes the wanted page into the
 * caller's variable and then loads, so the load must take its page from there. Enabling is worked
 * out from the same variables whenever the target asks.
 */
#include "access/personnel/frame/PagingCommands.h"

#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "core/Paging.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/frame/CommandTarget.h"

namespace record_frame {

void AddPagingCommands(CCommandTarget& target, CExPaneToolBar& bar, int& currentPage, const int& totalPages,
                       std::function<void()> load, std::function<void()> askPageSize)
{
    using P = RecordPaneBase;
    // The page number is computed when the command runs, not when it is registered, so Previous
    // and Next start from the page current at that moment.
    const auto go = [&currentPage, load](std::function<int()> page) {
        return [&currentPage, load, page] {
            currentPage = page();
            load();
        };
    };
    // First requests page 0 and Last requests -1, so the variable can hold a request rather than a
    // real page until the load sets it.
    target.AddCommand(P::kCmdFirstPage, go([] { return 0; }));
    target.AddCommand(P::kCmdPrevPage, go([&currentPage] { return currentPage - 1; }));
    target.AddCommand(P::kCmdNextPage, go([&currentPage] { return currentPage + 1; }));
    target.AddCommand(P::kCmdLastPage, go([] { return -1; }));
    target.AddCommand(P::kCmdGoPage, go([&bar] { return TypedPageNumber(PageBoxText(bar)); }));
    target.AddCommand(P::kCmdPageSize, std::move(askPageSize));
    const auto always = [](CCmdUI& ui) { ui.Enable(1); };
    for (unsigned id : {P::kCmdPageSize, P::kCmdGoPage, P::kCmdPageBox})
        target.AddUpdate(id, always);
    // On page 1 of 3, First and Previous are off while Next and Last are on.
    target.AddUpdateRange(P::kCmdFirstPage, P::kCmdLastPage, [&currentPage, &totalPages](CCmdUI& ui) {
        const PagingCommands paging = pagingEnabled(currentPage, totalPages);
        const bool back = ui.Id() == P::kCmdFirstPage || ui.Id() == P::kCmdPrevPage;
        ui.Enable((back ? paging.first : paging.next) ? 1 : 0);
    });
}

} // namespace record_frame
