/*
 * Finds the label that typed text leads to with a wrapping, case-insensitive scan, keeping the
 * prefix and the time of its last character from one call to the next.
 */
#include "ui/panes/TypedSearch.h"

int TypedSearch::Next(const QStringList& labels, int caret, const QString& typed, qint64 nowMs)
{
    if (typed.isEmpty())
        return -1;
    const bool continues = m_typed && nowMs - m_lastMs <= m_intervalMs;
    m_prefix = continues ? m_prefix + typed : typed;
    m_typed = true;
    m_lastMs = nowMs;
    const int count = int(labels.size());
    if (count == 0)
        return -1;

    // A new prefix, or one character repeated, looks past the caret; a longer prefix may keep it.
    const bool sameKey = m_prefix.count(m_prefix.back()) == m_prefix.size();
    const QString wanted = sameKey ? QString(m_prefix.back()) : m_prefix;
    const bool skipCaret = caret >= 0 && (!continues || sameKey);
    // With the caret on label 2 of 5, a new prefix tries 3, 4, 0, 1 and the caret's own label
    // last.
    const int start = caret < 0 ? 0 : (skipCaret ? caret + 1 : caret);
    for (int step = 0; step < count; ++step) {
        const int i = (start + step) % count;
        if (labels[i].startsWith(wanted, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
