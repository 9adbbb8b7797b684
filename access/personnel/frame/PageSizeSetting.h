#pragma once

// The page size of a paged list: read from key "PageNum" of the pane's profile container and
// bounded by the pane's cap; 0 means no paging (one page with all rows).

#include <QString>

#include <optional>

namespace record_frame {

constexpr int kDefaultPageSize = 200;
// The largest size the page-size dialog takes unless a pane gives its own.
constexpr int kPageSizeDialogMax = 65536;

struct PageSizeSetting {
    QString container;
    int cap = 10000;                      // bound of a stored size
    int dialogMax = kPageSizeDialogMax;   // bound of a size typed in the page-size dialog

    // The size a stored text gives: absent keeps the default, 1 to cap - 1 is taken, cap and
    // above give cap, anything else (0, negative, not a number) gives 0.
    static int fromStored(const std::optional<QString>& stored, int cap);

    int read() const;                 // from the global profile
    int write(int pageSize) const;    // to the global profile; its result
};

// Which paging commands a pane offers at page `current` of `total`.
struct PagingCommands {
    bool first = false;     // 15, and 16 Previous
    bool next = false;      // 17, and 18 Last
    bool go = false;        // 20
    bool operator==(const PagingCommands&) const = default;
};

PagingCommands pagingEnabled(int current, int total);

// The page a pane shows and its page count.
struct PagerState {
    int current = 0;
    int total = 0;
    bool operator==(const PagerState&) const = default;
};

// The pager after records joined the list or left it without the page being read again (a record
// added, records deleted): a list that shows records is at least on page 1 of 1, and a list of
// one page that shows none is on page 0 of 0. Other pages stand until the next read.
PagerState pagerAfterListChange(PagerState shown, int listed);

} // namespace record_frame
