/*
 * Keeps site numbers in a vector with a cursor: recording cuts what lies after the cursor and
 * appends, while stepping back or forward moves the cursor alone.
 */
#include "ui/frame/SiteHistory.h"

void CSiteHistory::Record(int site, int currentSite)
{
    if (site == currentSite)
        return;
    // With 4, 7, 9 and the cursor on 4, recording 12 leaves 4, 12 and the cursor on 12.
    if (!m_entries.empty())
        m_entries.resize(static_cast<std::size_t>(m_cursor + 1));
    m_entries.push_back(site);
    if (static_cast<int>(m_entries.size()) > kMaxEntries)
        m_entries.erase(m_entries.begin());
    m_cursor = static_cast<int>(m_entries.size()) - 1;
}

int CSiteHistory::Prev()
{
    if (!HasPrev())
        return 0;
    return m_entries[static_cast<std::size_t>(--m_cursor)];
}

int CSiteHistory::Next()
{
    if (!HasNext())
        return 0;
    return m_entries[static_cast<std::size_t>(++m_cursor)];
}

int CSiteHistory::HasPrev() const
{
    return !m_entries.empty() && m_cursor > 0 ? 1 : 0;
}

int CSiteHistory::HasNext() const
{
    return !m_entries.empty() && m_cursor < static_cast<int>(m_entries.size()) - 1 ? 1 : 0;
}

void CSiteHistory::Clear()
{
    m_entries.clear();
    m_cursor = -1;
}
