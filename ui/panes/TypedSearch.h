#pragma once

// A tree's search by typing: characters typed in quick succession make a prefix, and the caret
// goes to the next label that starts with it. Typing one character again and again steps through
// the labels that start with it.

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>

class HARBIX_API TypedSearch {
public:
    // intervalMs: the longest pause between two characters of one prefix.
    explicit TypedSearch(qint64 intervalMs) : m_intervalMs(intervalMs) {}

    // The label (index into labels, in display order) the typed text leads to from the caret
    // (-1: none), or -1 when no label starts with the prefix. nowMs is a monotonic time.
    int Next(const QStringList& labels, int caret, const QString& typed, qint64 nowMs);
    QString Prefix() const { return m_prefix; }

private:
    qint64 m_intervalMs;
    QString m_prefix;
    qint64 m_lastMs = 0;
    bool m_typed = false;
};
