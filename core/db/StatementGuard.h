#pragma once

// What holds while a statement of the database layer runs: the caller's stop flag ends it, and a
// lock held by another connection is waited for within a bound.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace dbstatement {

// How the busy handler of an SQLite connection waits for a lock held by another connection: with
// the stop flag of the statement that meets it, from the time that statement began. Used only by
// the thread running that statement.
struct LockWait {
    const std::atomic<int>* stop = nullptr;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    bool inStatement = false;  // a StatementGuard of the connection is alive
    bool counted = false;      // among the waiting writers until that guard ends
    unsigned writesSeen = 0;   // the writes of this process ended, as last seen by the wait
};

// The busy handler: tries again every few milliseconds until the lock is free, the bound
// (DbLock::WaitMs) has passed or the stop flag is set. A connection that already reads in a
// transaction is never asked (SQLite knows that waiting cannot help it), so two connections
// cannot wait for each other.
int WaitForLock(void* context, int);

// Called before a connection takes the write lock. While a statement of another connection of this
// process waits for a lock, waits (a short while at most) for it to have its turn: a writer that
// commits and begins again at once would otherwise take the lock again before the one that waits
// looks at it, until that one's wait runs out.
void LetWaitingWritersIn();

// Called when a connection of this process has committed a write. A statement waiting for the lock
// counts its bound from then: the lock is being passed on between writers, not held by one that
// never lets go.
void NoteWriteEnded();

// Sends the server's cancel request for the statement running on a connection once the stop flag
// is set, looking at the flag every 100 ms while the statement runs.
class ServerStopWatch {
public:
    ServerStopWatch(PGconn* connection, const std::atomic<int>* flag);
    ~ServerStopWatch();
    ServerStopWatch(const ServerStopWatch&) = delete;
    ServerStopWatch& operator=(const ServerStopWatch&) = delete;

private:
    PGcancel* m_cancel = nullptr;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// While a statement runs: the caller's stop flag ends it (SQLite's progress handler, or a server's
// cancel request) when `honour` is set, and ends any wait for another connection's lock.
class StatementGuard {
public:
    StatementGuard(sqlite3* db, LockWait* wait, PGconn* server, std::atomic<int>* flag, bool honour);
    ~StatementGuard();
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;

private:
    sqlite3* m_db;
    LockWait* m_wait;
    std::optional<ServerStopWatch> m_server;
};

} // namespace dbstatement
