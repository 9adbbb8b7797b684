#pragma once

// Moving a controller's record memory into the database, batch by batch as the controller hands
// it out: each batch is stored in a transaction of its own before the next one is asked for, so
// that a Stop, a cut link or a refusing database keeps every record already stored and leaves the
// rest on the controller. A batch the database still refuses after a few tries is kept, and the
// next upload of that memory stores it before it reads anything. The memory is cleared only once
// nothing is left to read: after the batch with the end marker, or when the controller answers
// "no record" after a full batch. "No record" to the first read ends the upload uncleared, since a
// record the controller takes meanwhile would go unread; what a run read but did not clear is
// cleared by the next upload that reads anything. Records read again (a controller hands out its
// uncleared memory anew after a cut) are not stored twice: RepeatGuard compares them with what
// uploads stored from the memory since it was last cleared, and a batch this upload has had
// already is passed over. A reader that gets only batches it has had (another program reads the
// same memory, and the controller starts it again for each) gives way after a while.

#include "access/service/AccessRecords.h"
#include "access/service/ServiceTypes.h"
#include "protocol/include/Pellogen.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <vector>

class CControllerData;
class CDataBase;

// The access plug-in's unattended upload (CAcServer::UploadRecordSilently on `stopFlag`), for its
// exported entry point.
int SilentRecordUpload(std::atomic<int>* stopFlag, SilentUploadCallback callback, intptr_t user);

// The library's answer for an empty record memory, and an upload's result with it counted as
// nothing to do.
inline constexpr int kEmptyRecordMemory = -625;
inline int EmptyMemoryIsDone(int result) { return result == kEmptyRecordMemory ? 0 : result; }

// The commands of one record memory, and the size of one of its records in a batch.
struct RecordMemory {
    int kind; // PELLOGEN_BATCH_EVENTS or PELLOGEN_BATCH_ALARMS
    int (*read)(CtrlHandle, MonitorRecord*);
    int (*clear)(CtrlHandle);
    size_t recordSize;
};
inline constexpr RecordMemory kEventMemory{PELLOGEN_BATCH_EVENTS, QV_CT_GetEventRecord, QV_CT_ClearAllEventRecord,
                                           sizeof(CtrlEventRecord)};
inline constexpr RecordMemory kAlarmMemory{PELLOGEN_BATCH_ALARMS, QV_CT_GetAlarmRecord, QV_CT_ClearAllAlarmRecord,
                                           sizeof(CtrlAlarmRecord)};

// An upload's clock in milliseconds (any fixed origin): asked once before each read.
using RecordReadClock = std::function<int64_t()>;

// A reader that has had nothing new from the memory for this long while the controller hands out
// batches it had (the memory is read elsewhere too) ends its upload with kMemoryReadElsewhere,
// uncleared, unless another reader gave way meanwhile.
inline constexpr int64_t kReadElsewhereMs = 15000;
inline constexpr int kMemoryReadElsewhere = -3521;

// A batch the database refuses is tried this many times in all, this far apart (less once the
// stop flag is set), before the upload gives up on it and keeps it.
inline constexpr int kStoreAttempts = 3;
inline constexpr int kStoreRetryMs = 100;

// Where an upload puts each batch it reads.
class BatchStore {
public:
    virtual ~BatchStore() = default;
    // Writes the batch's rows on the upload's connection, inside a transaction of the batch's own:
    // 0 or the database error.
    virtual int Write(const MonitorRecord& batch) = 0;
    // The transaction was rolled back: forgets what Write took into account.
    virtual void Forget() = 0;
    // The batch is committed: hands its records on. A negative result ends the upload.
    virtual int Committed() = 0;
};

// Uploads `memory` of the open `controller` through `store` on `db`; `batchRead`, when given,
// hears of each batch the controller hands out. `stop` only cuts the waits between the tries of a
// refused batch (the device calls see the handle's own flag); `clock` (default: the steady clock)
// times the reads. The result of clearing, or kEmptyRecordMemory when the first read finds nothing
// (the memory is then not cleared); kMemoryReadElsewhere when another reader keeps the memory
// (everything read is stored, nothing cleared); else the first error: of a read (batches stored
// before it stay), of the store (its batch is kept), of a Committed, or of the clearing.
int UploadRecordMemory(CtrlHandle handle, const RecordMemory& memory, const CControllerData& controller, CDataBase& db,
                       const std::atomic<int>* stop, BatchStore& store, const std::function<void()>& batchRead = {},
                       const RecordReadClock& clock = {});

inline const CtrlEventRecord* BatchEventRecords(const MonitorRecord& batch)
{
    return reinterpret_cast<const CtrlEventRecord*>(&batch + 1);
}
inline const CtrlAlarmRecord* BatchAlarmRecords(const MonitorRecord& batch)
{
    return reinterpret_cast<const CtrlAlarmRecord*>(&batch + 1);
}

// "yyyy-MM-dd hh:mm:ss" of a controller time: the stored and the shown form.
QString RecordTimeText(const SystemTime& time);
// A record's key for RepeatGuard: its time text and the values that make two records equal.
QString RecordKey(const QString& time, const QVariantList& values);

// Tells the records of this upload that are repeats: records that uploads stored from the memory
// since it was last cleared (UploadedRecord), read again. Equal records (one card twice in one
// second) are counted: a record is a repeat while this upload has read no more records equal to it
// than are noted as stored.
class RepeatGuard {
public:
    // The records of `memory` (a RecordMemory kind) of one controller.
    RepeatGuard(CDataBase& db, int memory, int ctrlId) : m_db(db), m_memory(memory), m_ctrlId(ctrlId) {}
    // 1 to store the record, 0 for a repeat, or the database error; `key` names the record by its
    // time and values (never a secret).
    int Admit(const QString& key);
    // Notes the records admitted since the last call as stored, inside the batch's transaction:
    // 0 or the database error.
    int Flush();
    // The records admitted since the last call were stored, or (Forget) were not.
    void Keep();
    void Forget();

private:
    CDataBase& m_db;
    int m_memory;
    int m_ctrlId;
    QHash<QString, int> m_seen;     // how often this upload has read each record
    QStringList m_batch;            // the keys read since Keep
    QHash<QString, int> m_admitted; // admitted and not yet noted
};

// Rows of one table written a few at a time: one statement carries up to kRowsPerStatement rows.
class PendingRows {
public:
    static constexpr int kRowsPerStatement = 20;
    PendingRows(QString table, QStringList columns) : m_table(std::move(table)), m_columns(std::move(columns)) {}
    // Queues a row (its values in the order of the columns), writing the queue when it is full:
    // 0 or the database error.
    int Add(CDataBase& db, const QVariantList& row);
    // Writes what is queued: 0 or the database error. Nothing queued stays behind either way.
    int Flush(CDataBase& db);
    void Drop();

private:
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    int m_rows = 0;
};

// Stores uploaded events of one controller on a connection (inside the caller's transaction):
// finds each event's owner by its card, employee number or PIN, and with `withTexts` builds what
// the upload pane shows. After each batch, Keep or Forget tells whether its rows were committed.
class EventStore {
public:
    using Record = CtrlEventRecord;
    using Shown = CEventRecordData;
    static constexpr const RecordMemory& kMemory = kEventMemory;
    static const Record* Records(const MonitorRecord& batch) { return BatchEventRecords(batch); }

    EventStore(CDataBase& db, const CControllerData& controller, bool withTexts);

    // Reads what the store needs before the first record: 0 or the database error.
    int Begin();
    // Stores one event and fills `shown` when texts are asked for: 1, 0 for a repeat (nothing
    // stored or filled), or the database error. The row may wait for Flush.
    int Store(const CtrlEventRecord& event, CEventRecordData& shown);
    int Flush()
    {
        const int r = m_rows.Flush(m_db);
        return r < 0 ? r : m_repeats.Flush();
    }
    void Keep() { m_repeats.Keep(); }
    void Forget()
    {
        m_repeats.Forget();
        m_rows.Drop();
    }

private:
    struct Owner {
        int employeeId = -1; // -1 none
        QString name;
        QString code;
    };
    struct PlaceNames {
        QString door;
        QString reader;
    };
    int FindOwner(const CtrlEventRecord& event, const Owner*& owner);
    int FindPlace(const CtrlEventRecord& event, const PlaceNames*& place);

    CDataBase& m_db;
    int m_ctrlId;
    QString m_ctrlName;
    bool m_withTexts;
    int m_cardFormat = 0;
    RepeatGuard m_repeats;
    PendingRows m_rows;
    QHash<qint64, Owner> m_owners;      // by lookup kind and value
    QHash<qint64, PlaceNames> m_places; // by door or reader and ordinal
};

// Stores uploaded alarms of one controller on a connection (inside the caller's transaction),
// with the name of the door or input each concerns.
class AlarmStore {
public:
    using Record = CtrlAlarmRecord;
    using Shown = CAlarmRecordData;
    static constexpr const RecordMemory& kMemory = kAlarmMemory;
    static const Record* Records(const MonitorRecord& batch) { return BatchAlarmRecords(batch); }

    AlarmStore(CDataBase& db, const CControllerData& controller);
    int Begin();
    // Stores one alarm and fills `shown`: 1, 0 for a repeat (nothing stored or filled), or the
    // database error. The row may wait for Flush.
    int Store(const CtrlAlarmRecord& alarm, CAlarmRecordData& shown);
    int Flush()
    {
        const int r = m_rows.Flush(m_db);
        return r < 0 ? r : m_repeats.Flush();
    }
    void Keep() { m_repeats.Keep(); }
    void Forget()
    {
        m_repeats.Forget();
        m_rows.Drop();
    }

private:
    int PointName(const CtrlAlarmRecord& alarm, QString& name);

    CDataBase& m_db;
    int m_ctrlId;
    QString m_ctrlName;
    RepeatGuard m_repeats;
    PendingRows m_rows;
    QHash<qint64, QString> m_pointNames;
};

// Uploads the memory of `store` (an EventStore or AlarmStore) of an open controller: every record
// that is not a repeat is stored, then numbered in `shown` and handed to `callback` (when given; a
// negative result ends the upload) once its batch is committed. `stop`, `batchRead` and `clock` as
// UploadRecordMemory's; the result too.
template <class Store>
int UploadThrough(CtrlHandle handle, CDataBase& db, const CControllerData& controller, Store& store,
                  const std::atomic<int>* stop, RecordCallback<typename Store::Shown> callback, void* context,
                  const std::function<void()>& batchRead = {}, const RecordReadClock& clock = {})
{
    class Target : public BatchStore {
    public:
        Target(Store& store, RecordCallback<typename Store::Shown> callback, void* context)
            : m_store(store), m_callback(callback), m_context(context) {}
        int Write(const MonitorRecord& batch) override
        {
            m_shown.clear();
            const typename Store::Record* records = Store::Records(batch);
            for (int i = 0; i < batch.count; ++i) {
                typename Store::Shown shown;
                const int r = m_store.Store(records[i], shown);
                if (r < 0)
                    return r;
                // A repeat was shown by the upload that stored it.
                if (r > 0 && m_callback)
                    m_shown.push_back(std::move(shown));
            }
            return m_store.Flush();
        }
        void Forget() override
        {
            m_store.Forget();
            m_shown.clear();
        }
        int Committed() override
        {
            m_store.Keep();
            for (typename Store::Shown& shown : m_shown) {
                shown.Serial = m_serial++;
                const int r = m_callback(m_context, shown);
                if (r < 0)
                    return r;
            }
            return 0;
        }

    private:
        Store& m_store;
        RecordCallback<typename Store::Shown> m_callback;
        void* m_context;
        std::vector<typename Store::Shown> m_shown;
        int m_serial = 0;
    };
    const int r = store.Begin();
    if (r < 0)
        return r;
    Target target(store, callback, context);
    return UploadRecordMemory(handle, Store::kMemory, controller, db, stop, target, batchRead, clock);
}
