/*
 * Turns row totals and typed page numbers into a page inside the result, widening to 64 bits where
 * an int could overflow.
 */
#include "core/Paging.h"

#include <algorithm>
#include <limits>

QueryPage PageOf(int total, int pageSize, int requested)
{
    QueryPage p;
    if (total <= 0)
        return p;
    if (pageSize <= 0) {
        p.pages = 1;
        p.page = 1;
        p.rows = total;
        return p;
    }
    // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages.
    p.pages = int((static_cast<long long>(total) + pageSize - 1) / pageSize);
    p.page = requested >= 0 && requested <= p.pages ? std::max(requested, 1) : p.pages;
    p.offset = int(static_cast<long long>(pageSize) * (p.page - 1));
    p.rows = std::min(total - p.offset, pageSize);
    return p;
}

int TypedPageNumber(const QString& text)
{
    qint64 page = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        // Capping at each digit keeps the next multiplication within 64 bits.
        page = std::min<qint64>(page * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return int(page);
}
