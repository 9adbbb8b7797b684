#include "access/query/QueryWorker.h"

#include "core/db/DataBase.h"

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
    Join();
}

bool QueryWorker::Start(QueryJob job)
{
    if (m_running.load())
        return false;
    Join();
    m_stop = 0;
    m_running = true;
    m_thread = std::thread([this, job = std::move(job)] {
        CDataBase db;
        int result = db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        if (result >= 0) {
            ForwardingSink sink(*this);
            result = RunQueryPage(db, job.statement, job.cells, job.page, job.pageSize, &m_stop, &m_gate, sink);
        }
        db.Close();
        if (result < 0)
            emit Failed(result);
        m_running = false;
        emit Finished();
    });
    return true;
}

void QueryWorker::Stop()
{
    m_stop = 1;
    m_gate.Release();
}

void QueryWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
