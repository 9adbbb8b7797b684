#pragma once

#include "core/HarbixApi.h"

#include <QString>

// Page arithmetic of every paged list: with page size m > 0 and t rows there are (t-1)/m+1 pages;
// a request 0..count gives max(request, 1), anything else the last page. Size 0 or less: one page.
struct QueryPage {
    int pages = 0;  // page count; 0 for an empty result
    int page = 0;   // the page shown, 1-based; 0 for an empty result
    int rows = 0;   // rows on the page
    int offset = 0; // rows before it
};
HARBIX_API QueryPage PageOf(int total, int pageSize, int requested);

// The page typed in a page box: its leading digits as a decimal number (a non-digit ends it, no
// digit gives 0, the first page). A number too large for a page number is the largest one, which
// PageOf reads as the last page.
HARBIX_API int TypedPageNumber(const QString& text);
