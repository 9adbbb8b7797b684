#pragma once

// Faults of the file system for tests, made without privileges: the tests run as root, whom file
// permissions do not stop, and may not mount a small file system.

#include "core/SafeFileWrite.h"

#include <QDateTime>
#include <QString>
#include <csignal>
#include <sys/resource.h>

// While it lives, no file of the process can grow past `bytes`: a write beyond fails as on a
// full disk (the kernel's EFBIG, its signal ignored meanwhile). Files already larger stay readable.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// While it lives, SQLite sees the files in `folder` as a user without rights would: ReadOnlyFile
// opens every database there for reading only (as SQLite does by itself when the file refuses
// writes), ReadOnlyFolder refuses every new file there (the log and lock files SQLite makes
// beside a database) as a folder without write permission does. Connections opened meanwhile
// must be closed before it goes.
class SqliteFolderFault {
public:
    enum class Kind { ReadOnlyFile, ReadOnlyFolder };
    SqliteFolderFault(const QString& folder, Kind kind);
    ~SqliteFolderFault();
    SqliteFolderFault(const SqliteFolderFault&) = delete;
    SqliteFolderFault& operator=(const SqliteFolderFault&) = delete;
};

// While it lives, SQLite's clock (the database's own time, 'now') shows `time`; connections opened
// meanwhile must be closed before it goes.
class SqliteClock {
public:
    explicit SqliteClock(const QDateTime& time);
    ~SqliteClock();
    SqliteClock(const SqliteClock&) = delete;
    SqliteClock& operator=(const SqliteClock&) = delete;
};

// While it lives, one step of every safe write fails with the error number, as a full disk
// (ENOSPC at the flush) or a read-only folder (EACCES when the temporary file is made) would.
class SafeWriteStepFault {
public:
    SafeWriteStepFault(SafeWriteStep step, int error);
    ~SafeWriteStepFault();
    SafeWriteStepFault(const SafeWriteStepFault&) = delete;
    SafeWriteStepFault& operator=(const SafeWriteStepFault&) = delete;
};
