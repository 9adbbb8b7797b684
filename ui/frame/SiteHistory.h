#pragma once

// The back/forward list of the sites a subsystem opened: at most five entries, oldest first,
// with a cursor on the current one.

#include "core/HarbixApi.h"

#include <cstddef>
#include <vector>

class HARBIX_API CSiteHistory {
public:
    static constexpr int kMaxEntries = 5;

    // Records site as the newest entry, dropping the forward part; nothing when site is the
    // current site.
    void Record(int site, int currentSite);
    // The entry before or after the cursor, moving the cursor; 0 when there is none.
    int Prev();
    int Next();
    int HasPrev() const;
    int HasNext() const;
    void Clear();

    const std::vector<int>& Entries() const { return m_entries; }
    int Cursor() const { return m_cursor; }   // -1 while empty

private:
    std::vector<int> m_entries;
    int m_cursor = -1;
};
