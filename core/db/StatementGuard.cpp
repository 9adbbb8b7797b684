#include "core/db/StatementGuard.h"

#include "core/db/DataBase.h"

#include <utility>

namespace dbstatement {

namespace {

constexpr int kProgressSteps = 1000;         // virtual machine steps between looks at the stop flag
constexpr int kLockPollMs = 5;               // between two tries for a lock held elsewhere
constexpr int kServerStopPollMs = 20;        // between two looks at the stop flag while a server works
constexpr int kTurnMs = 250;                 // the longest a writer lets others in before it goes on

// Statements of this process waiting for a lock held by another connection.
std::atomic<int> g_waitingWriters{0};
// Writes of this process committed so far.
std::atomic<unsigned> g_writesEnded{0};

int OnProgress(void* flag)
{
    return static_cast<const std::atomic<int>*>(flag)->load(std::memory_order_relaxed) == 1 ? 1 : 0;
}

} // namespace

int WaitForLock(void* context, int)
{
    auto* wait = static_cast<LockWait*>(context);
    if (wait->inStatement && !wait->counted) {
        wait->counted = true;
        g_waitingWriters.fetch_add(1);
    }
    if (wait->stop && wait->stop->load(std::memory_order_relaxed) == 1)
        return 0;
    if (const unsigned ended = g_writesEnded.load(); ended != wait->writesSeen) {
        wait->writesSeen = ended;
        wait->since = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() - wait->since >= std::chrono::milliseconds(DbLock::WaitMs))
        return 0;
    sqlite3_sleep(kLockPollMs);
    return 1;
}

void NoteWriteEnded()
{
    g_writesEnded.fetch_add(1);
}

void LetWaitingWritersIn()
{
    const auto start = std::chrono::steady_clock::now();
    while (g_waitingWriters.load() > 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kTurnMs))
        sqlite3_sleep(1);
}

ServerStopWatch::ServerStopWatch(PGconn* connection, const std::atomic<int>* flag)
{
    if (!connection || !flag || !(m_cancel = PQgetCancel(connection)))
        return;
    m_thread = std::thread([this, flag] {
        std::unique_lock lock(m_lock);
        while (!m_done) {
            if (flag->load(std::memory_order_relaxed) == 1) {
                lock.unlock();
                char why[256];
                PQcancel(m_cancel, why, int(sizeof why));  // a failed request leaves the statement to end
                return;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(kServerStopPollMs));
        }
    });
}

ServerStopWatch::~ServerStopWatch()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_cancel)
        PQfreeCancel(m_cancel);
}

StatementGuard::StatementGuard(sqlite3* db, LockWait* wait, PGconn* server, std::atomic<int>* flag, bool honour)
    : m_db(flag && honour ? db : nullptr), m_wait(db ? wait : nullptr)
{
    if (m_db)
        sqlite3_progress_handler(m_db, kProgressSteps, &OnProgress, flag);
    if (m_wait) {
        m_wait->stop = flag;
        m_wait->since = std::chrono::steady_clock::now();
        m_wait->inStatement = true;
    }
    if (server && flag && honour)
        m_server.emplace(server, flag);
}

StatementGuard::~StatementGuard()
{
    if (m_db)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    if (m_wait) {
        m_wait->stop = nullptr;
        m_wait->inStatement = false;
        if (std::exchange(m_wait->counted, false))
            g_waitingWriters.fetch_sub(1);
    }
}

} // namespace dbstatement
