#pragma once

// Runs a helper program of ours that reads a file from outside and writes what it read on its
// standard output, so that a fault of the reading ends only that process. The program is started
// with posix_spawn (its child runs only the C library until the program starts: nothing of this
// process, its threads or a sanitizer's fork hooks runs there), with no standard input and its
// errors discarded, and is killed at the time-out or when the stop flag is set.

#include "core/HarbixApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct ReaderRun {
    enum class End { Exited, Crashed, TimedOut, Stopped, Refused, NotStarted };
    End end = End::NotStarted;
    int exitCode = -1;   // for Exited

    bool Succeeded() const { return end == End::Exited && exitCode == 0; }
};

struct ReaderOptions {
    int timeoutMs = 30000;
    const std::atomic<int>* stop = nullptr;   // nonzero: kill the reader
    QStringList environment;                  // "NAME=value", all the program gets
};

// Runs `program` with `arguments`. Its output goes to `sink` as it comes; a sink that returns
// false (too much, malformed) ends the reader (End::Refused).
HARBIX_API ReaderRun RunReader(const QString& program, const QStringList& arguments, const ReaderOptions& options,
                               const std::function<bool(const char* data, qsizetype size)>& sink);

// The folder of the framework library, where the program folder's helper programs lie ('/' at
// the end); empty when it cannot be found.
HARBIX_API QString LibraryFolder();
