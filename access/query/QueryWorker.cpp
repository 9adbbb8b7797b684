#include "access/query/QueryWorker.h"

#include "core/db/DataBase.h"

#include <thread>

class QueryWorker::ForwardingSink : public QuerySink {
public:
    explicit ForwardingSink(QueryWorker& worker) : m_worker(worker) {}
    void OnPage(const QueryPageInfo& info) override { emit m_worker.PageFound(info); }
    void OnRow(const QStringList& cells) override { emit m_worker.RowFound(cells); }

private:
    QueryWorker& m_worker;
};

QueryWorker::QueryWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QueryPageInfo>();
}

QueryWorker::~QueryWorker()
{
    Stop();
    ReapEnded();
}

bool QueryWorker::Start(QueryJob job)
{
    if (m_running.load())
        return false;
    ReapEnded();
    m_running = true;
    const int started = m_slot.Start([this, job = std::move(job)] {
        CDataBase db;
        int result = db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        if (result >= 0) {
            ForwardingSink sink(*this);
            result = RunQueryPage(db, job.statement, job.cells, job.page, job.pageSize, &m_slot, sink);
        }
        db.Close();
        if (result < 0)
            emit Failed(result);
        m_running = false;
        emit Finished();
    });
    if (started < 0)
        m_running = false;
    return started >= 0;
}

void QueryWorker::Stop()
{
    m_slot.SetStop(1);
    m_slot.Release();
}

void QueryWorker::ReapEnded()
{
    while (m_slot.Exists() && !m_slot.Reap())
        std::this_thread::yield();
}
