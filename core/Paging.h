#pragma once

#include "core/HarbixApi.h"

// Page arithmetic of every paged list: with page size m > 0 and t rows there are (t-1)/m+1 pages;
// a request 0..count gives max(request, 1), anything else the last page. Size 0 or less: one page.
struct QueryPage {
    int pages = 0;  // page count; 0 for an empty result
    int page = 0;   // the page shown, 1-based; 0 for an empty result
    int rows = 0;   // rows on the page
    int offset = 0; // rows before it
};
HARBIX_API QueryPage PageOf(int total, int pageSize, int requested);
