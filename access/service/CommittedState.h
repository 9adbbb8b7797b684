#pragma once

// Whether anything was committed to a database between two moments, for what a listing keeps
// from one run to the next. The committed state of an SQLite file is read from a connection of
// the process's own that only watches the file: two equal states mean that no connection, of this
// process or another, committed in between. Thread-safe.

#include <QString>
#include <QtGlobal>
#include <optional>

class CDataBase;

struct CommittedState {
    quint64 watch = 0;   // the watching connection (a file replaced at its path is watched anew)
    qint64 version = 0;  // counts the commits it saw

    bool operator==(const CommittedState& other) const { return watch == other.watch && version == other.version; }
    bool operator!=(const CommittedState& other) const { return !(*this == other); }
};

// The main file of an open SQLite connection; empty for other databases and for one in memory.
QString WatchedFile(CDataBase& db);
// The committed state of the file now; none for an empty name or a file that cannot be watched.
std::optional<CommittedState> CommittedStateOf(const QString& file);
