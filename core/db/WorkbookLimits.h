#pragma once

// What reading one workbook may cost: the bytes its zip parts may inflate to together (.xlsx),
// the memory the cells read may take, and the time and memory of the .xls reader process. A
// workbook that would go past one of them is refused as damaged: a file of that size holds no
// such content but by design.

#include "core/HarbixApi.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <atomic>

struct HARBIX_API WorkbookLimits {
    qint64 inflated = 0;         // .xlsx: all parts read, each time it is read
    qint64 kept = 0;             // the cells, shared strings and formats held
    int readerTimeoutMs = 0;     // .xls: the reader process
    int readerMemoryMiB = 0;
    QString readerProgram;       // empty: xlsreader beside the library
    const std::atomic<int>* stop = nullptr;   // nonzero: stop reading (the reader is ended)

    // The limits for a workbook file of `bytes` bytes.
    static WorkbookLimits ForFileSize(qint64 bytes);
};

// The memory taken by what a reader keeps, counted against WorkbookLimits::kept.
class CellBudget {
public:
    explicit CellBudget(qint64 bytes) : m_left(bytes) {}

    // A cell (its place in a row), a text's characters, a row.
    // As measured: a row's cells grow in steps, and a text's block has a header and the
    // allocator's own bytes.
    static constexpr qint64 kCell = qint64(sizeof(QVariant)) + 16;
    static constexpr qint64 kRow = 64;
    static qint64 TextCost(qsizetype characters) { return 40 + 2 * qint64(characters); }

    // False, and false from then on, once the bytes are spent.
    bool take(qint64 bytes)
    {
        m_left -= bytes;
        return m_left >= 0;
    }
    bool spent() const { return m_left < 0; }

private:
    qint64 m_left;
};
