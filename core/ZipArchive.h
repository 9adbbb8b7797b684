#pragma once

// A zip file (entries stored or deflated, as workbooks hold them), read entry by entry as
// streams. Every byte any entry inflates to counts against one limit for the whole archive, each
// time an entry is read: entries whose records point at one body count once per entry, and an
// entry is never believed about its size. A stream also refuses XML that runs too long without a
// tag mark ('<' or '>'), so that no single text or tag of a reader grows without bound.

#include "core/HarbixApi.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class HARBIX_API ZipArchive {
public:
    enum class State { Ok, Unreadable, NotAZip, Damaged };

    // The longest run between tag marks an entry's stream lets through.
    static constexpr qint64 kLongestRun = 4 << 20;

    // A set stop flag ends every stream with an error.
    ZipArchive(const QString& path, qint64 inflateLimit, const std::atomic<int>* stop = nullptr);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    State state() const { return m_state; }
    QStringList names() const;
    bool contains(const QString& name) const;

    // An entry's contents as a stream; null when there is no such entry. Reading past the limit,
    // past or short of the entry's recorded size, or damaged data ends the stream with an error
    // (failed() turns true).
    std::unique_ptr<QIODevice> open(const QString& name, bool checkRuns = true);
    // A whole entry; false when it cannot be read.
    bool read(const QString& name, QByteArray& contents);

    // Whether a stream ended with an error (an entry damaged, the limit reached, the stop flag).
    bool failed() const;
    bool stopped() const;
    bool overLimit() const;
    // The bytes inflated by all entries read so far.
    qint64 inflated() const;

    struct Shared;

private:
    State m_state = State::Ok;
    std::shared_ptr<Shared> m_shared;
};
