#include "core/Paging.h"

#include <algorithm>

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
    p.pages = int((static_cast<long long>(total) + pageSize - 1) / pageSize);
    p.page = requested >= 0 && requested <= p.pages ? std::max(requested, 1) : p.pages;
    p.offset = int(static_cast<long long>(pageSize) * (p.page - 1));
    p.rows = std::min(total - p.offset, pageSize);
    return p;
}
