/*
 * Runs a form's query on the worker slot's thread and brings the page, rows and error code back as
 * signals of the object's own thread. Start moves the job into the thread, which opens a
 * connection, reads one page through the forwarding sink and closes the connection before it posts
 * a failure. Finished comes from the slot's collected callback.
 */
#include "access/query/QueryWorker.h"

#include "access/service/DataService.h"
#include "core/db/DataBase.h"
#include "ui/panes/UiThreadPost.h"

class QueryWorker::ForwardingSink : public QuerySink {
public:
    explicit ForwardingSink(QueryWorker& worker) : m_worker(worker) {}
    // Copied here and posted; the signals are emitted on the worker object's own thread.
    void OnPage(const QueryPageInfo& info) override
    {
        PostToUiThread(&m_worker, [worker = &m_worker, info] { emit worker->PageFound(info); });
    }
    void OnRow(const QStringList& cells) override
    {
        PostToUiThread(&m_worker, [worker = &m_worker, cells] { emit worker->RowFound(cells); });
    }

private:
    QueryWorker& m_worker;
};

QueryWorker::QueryWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QueryPageInfo>();
    m_slot.setCollected([this] { emit Finished(); });
}

QueryWorker::~QueryWorker()
{
    // The body emits on this object: end it while the object is whole.
    m_slot.endNow();
}

bool QueryWorker::Start(QueryJob job)
{
    return m_slot.start([this, job = std::move(job)] {
        int result = job.refused;
        // A refused job opens no database: its code goes straight down to the Failed post.
        if (result >= 0) {
            CDataBase db;
            result = OpenServiceDatabase(db);
            if (result >= 0) {
                ForwardingSink sink(*this);
                result = RunQueryPage(db, job.statement, job.cells, job.page, job.pageSize, &m_slot.worker(), sink,
                                      &m_marks);
            }
            db.Close();
        }
        if (result < 0)
            PostToUiThread(this, [this, result] { emit Failed(result); });
    }) >= 0;
}

void QueryWorker::Stop()
{
    // The flag is set before the release, so that a held worker finds it as it goes on.
    m_slot.worker().SetStop(1);
    m_slot.worker().Release();
}

#include "moc_QueryWorker.cpp"
