/*
 * Fills a tool bar with the paging controls and reads back the page number typed there. Buttons
 * are appended in call order, so the sequence of calls is the layout. The bar carries only command
 * ids; what they do is registered elsewhere.
 */
#include "access/personnel/frame/PagingBar.h"

#include "ui/bars/PageBox.h"
#include "ui/bars/PaneToolBar.h"

#include <QLineEdit>

namespace record_frame {
namespace {

// These ids must match those the commands are registered under, or a button would not reach its
// command.
constexpr unsigned kCmdFirstPage = 15;
constexpr unsigned kCmdPrevPage = 16;
constexpr unsigned kCmdNextPage = 17;
constexpr unsigned kCmdLastPage = 18;
constexpr unsigned kCmdGoPage = 20;
constexpr unsigned kCmdPageSize = 21;
constexpr int kRefreshPicture = 451;
constexpr int kStopPicture = 497;
constexpr int kFirstPagePicture = 543;
constexpr int kPrevPagePicture = 405;
constexpr int kNextPagePicture = 428;
constexpr int kLastPagePicture = 566;
constexpr int kGoPagePicture = 589;
constexpr int kPageSizePicture = 612;
constexpr int kPageBoxWidth = 55;

} // namespace

void AddPagingButtons(CExPaneToolBar& bar)
{
    bar.AddButton(kFirstPagePicture, 0, kCmdFirstPage, 0);
    bar.AddButton(kPrevPagePicture, 0, kCmdPrevPage, 0);
    bar.AddButton(kNextPagePicture, 0, kCmdNextPage, 0);
    bar.AddButton(kLastPagePicture, 0, kCmdLastPage, 0);
    bar.AddSeparator();
    // The box sits directly before Go, with no separator, since Go takes its number from it.
    page_box::AddPageBox(bar, kPageBoxWidth);
    bar.AddButton(kGoPagePicture, 0, kCmdGoPage, 0);
    bar.AddSeparator();
    bar.AddButton(kPageSizePicture, 0, kCmdPageSize, 0);
}

void AddRefreshStopAndPaging(CExPaneToolBar& bar, unsigned refreshCommand, unsigned stopCommand, bool separatorAfterStop)
{
    // The caller supplies the Refresh and Stop ids, whereas the paging ids are fixed above.
    bar.AddButton(kRefreshPicture, 0, refreshCommand, 0);
    bar.AddSeparator();
    bar.AddButton(kStopPicture, 0, stopCommand, 0);
    if (separatorAfterStop)
        bar.AddSeparator();
    AddPagingButtons(bar);
}

QString PageBoxText(CExPaneToolBar& bar)
{
    // The cast gives null when the control is missing or is no line edit, and the caller then gets
    // an empty text.
    auto* box = qobject_cast<QLineEdit*>(bar.GetCtrlByID(page_box::kCmdPageBox));
    return box ? box->text() : QString();
}

} // namespace record_frame
