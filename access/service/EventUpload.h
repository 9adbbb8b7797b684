#pragma once

// Moving a controller's record memory into the database, batch by batch as the controller hands
// it out: what a read hands out is stored, each batch in a transaction of its own before the next
// one is asked for, so that a Stop, a cut link or a refusing database keeps every record already
// stored and leaves the rest on the controller. A batch the database still refuses after a few
// tries is kept, and the next upload of that memory in this program stores it before it reads.
//
// What the controller does: a read hands out the next records from its read position; a new
// connection may start the memory again from its oldest record (or the controller keeps its
// position, as a serial line always does); a clearing releases only the records handed out to
// the connection that holds the position, and answers alike whether it released them or not.
//
// So uploads note what they stored from a memory since it was last seen cleared (UploadedRecord,
// counted by the record's time and values, written in the batch's transaction). A read that
// starts the memory from its oldest record hands those records out first. A pass of reads that
// hands out another record first, or ends first, did not start there (the memory was cleared, or
// the controller reads on past them): all it hands out is new, and the notes go. One that hands
// them all out again first passed over repeats, unless the controller reads on and the records
// were new ones equal to them; until a pass over a new connection, made once the memory is read
// to its end, tells which (it hands them out first again, or has nothing), they are held back (in
// the database, UploadHeld, so that the upload after a restart of the program decides them). Every
// pass begins over a new connection, also where a monitor keeps the link open.
// The memory is cleared once nothing is left to read. The clearing is seen to take by a pass over
// a new connection, which stores what came since: one that hands out every noted record again
// (confirmed as above) shows it did not, and the clearing of that connection, which has just read
// it all, is tried once more (then kMemoryReadElsewhere, the notes kept). "No record" to the first
// read ends the upload uncleared, since a record the controller takes meanwhile would go unread.
// A read whose reply broke off or came late (the library counts them, Pellogen_UnreceivedBatches)
// may have cost the batch the controller handed out: a confirming pass over a new connection
// shows whether the controller hands its stored records out again (then it handed that batch out
// again too); where it does not, the upload ends with kRecordsMayBeMissing instead of success.
// One upload at a time reads a memory (a lock the system lets go of when a program ends): two
// readers over two connections would each make the controller start the memory again for the other.

#include "access/service/AccessRecords.h"
#include "access/service/ServiceTypes.h"
#include "protocol/include/Pellogen.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

class CControllerData;
class CDataBase;

// The access plug-in's unattended upload (CAcServer::UploadRecordSilently on `stopFlag`), for its
// exported entry point: kSilentRecordsMayBeMissing when a memory of a controller ended with
// kRecordsMayBeMissing (the scheduler tells it in its status text).
inline constexpr int kSilentRecordsMayBeMissing = 1;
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

// An upload that finds the memory read by another upload (MemoryClaim), or a clearing that did
// not take (a pass over a new connection hands out again every record noted as stored), ends with
// this: the memory is not cleared, what was read is stored.
inline constexpr int kMemoryReadElsewhere = -3521;

// A read whose batch went unreceived (a reply cut or late) on a controller that keeps its read
// position: that batch is not handed out again. What was read is stored and the memory cleared,
// and the upload ends with this instead of success.
inline constexpr int kRecordsMayBeMissing = -3530;

// Clearings an upload tries in all while a pass over a new connection shows that the last one did
// not take.
inline constexpr int kClearAttempts = 2;

// A batch the database refuses is tried this many times in all, this far apart (less once the
// stop flag is set), before the upload gives up on it and keeps it.
inline constexpr int kStoreAttempts = 3;
inline constexpr int kStoreRetryMs = 100;

// Where an upload puts the records it reads. A record is its bytes as the batch holds them
// (RecordMemory::recordSize of them).
class BatchStore {
public:
    virtual ~BatchStore() = default;
    // Every record as it is read, once and in the order read: fills in what its row carries from
    // the records read before it, and gives its key (RecordKey: its time and values).
    virtual QString Prepare(uint8_t* record) = 0;
    // Writes the rows of prepared records on the upload's connection, inside the caller's
    // transaction: 0 or the database error.
    virtual int Write(const std::vector<QByteArray>& records) = 0;
    // The transaction was rolled back: forgets what Write took into account.
    virtual void Forget() = 0;
    // The transaction is committed: hands the written records on. A negative result ends the upload.
    virtual int Committed() = 0;
};

class OpenedController;

// Uploads `memory` of the opened `controller` through `store` on `db`; `batchRead`, when given,
// hears of each batch the controller hands out. To see its clearing take, the upload opens the
// controller again (`device` then holds the new handle, or none when that failed). `stop` cuts
// the waits between the tries of a refused batch and goes to that open (the device calls see the
// handle's own flag). Before each read, no transaction open, it waits at its worker's gate
// (core/WorkerGate.h) while the Stop question is up. The result of clearing, or kEmptyRecordMemory when the first read finds
// nothing (the memory is then not cleared); kMemoryReadElsewhere when another upload reads the
// memory, or the clearing did not take; kRecordsMayBeMissing when a batch went unreceived and the
// controller does not hand it out again; else the first error: of a read (batches stored before it
// stay), of the store (its records are kept), of a Committed, of the clearing, or of seeing it take.
int UploadRecordMemory(OpenedController& device, const RecordMemory& memory, const CControllerData& controller,
                       CDataBase& db, const std::atomic<int>* stop, BatchStore& store,
                       const std::function<void()>& batchRead = {});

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
// A record's key for the notes of what was stored: its time text and the values that make two
// records equal (never a secret).
QString RecordKey(const QString& time, const QVariantList& values);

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
// the upload pane shows. An event without a card, PIN or employee number stores no value, or with
// `carryLastValue` the value the last event with one stored before it in this store's run.
class EventStore {
public:
    using Record = CtrlEventRecord;
    using Shown = CEventRecordData;
    static constexpr const RecordMemory& kMemory = kEventMemory;

    EventStore(CDataBase& db, const CControllerData& controller, bool withTexts, bool carryLastValue = false);

    // Reads what the store needs before the first record: 0 or the database error.
    int Begin();
    // As BatchStore::Prepare: the event's key, and the value its row stores when it has none.
    QString Prepare(CtrlEventRecord& event);
    // Stores one prepared event and fills `shown` when texts are asked for: 0 or the database
    // error. The row may wait for Flush.
    int Store(const CtrlEventRecord& event, CEventRecordData& shown);
    int Flush() { return m_rows.Flush(m_db); }
    void Forget() { m_rows.Drop(); }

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
    bool m_carry;
    quint32 m_lastLow = 0; // the value carried to events without one
    quint32 m_lastHigh = 0;
    int m_cardFormat = 0;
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

    AlarmStore(CDataBase& db, const CControllerData& controller);
    int Begin();
    QString Prepare(CtrlAlarmRecord& alarm);
    // Stores one alarm and fills `shown`: 0 or the database error. The row may wait for Flush.
    int Store(const CtrlAlarmRecord& alarm, CAlarmRecordData& shown);
    int Flush() { return m_rows.Flush(m_db); }
    void Forget() { m_rows.Drop(); }

private:
    int PointName(const CtrlAlarmRecord& alarm, QString& name);

    CDataBase& m_db;
    int m_ctrlId;
    QString m_ctrlName;
    PendingRows m_rows;
    QHash<qint64, QString> m_pointNames;
};

// Uploads the memory of `store` (an EventStore or AlarmStore) of an opened controller: every
// record read that is not one stored before is stored, then numbered in `shown` and handed to
// `callback` (when given; a negative result ends the upload) once its transaction is committed.
// `device`, `stop` and `batchRead` as UploadRecordMemory's; the result too.
template <class Store>
int UploadThrough(OpenedController& device, CDataBase& db, const CControllerData& controller, Store& store,
                  const std::atomic<int>* stop, RecordCallback<typename Store::Shown> callback, void* context,
                  const std::function<void()>& batchRead = {})
{
    using Record = typename Store::Record;
    class Target : public BatchStore {
    public:
        Target(Store& store, RecordCallback<typename Store::Shown> callback, void* context)
            : m_store(store), m_callback(callback), m_context(context) {}
        QString Prepare(uint8_t* bytes) override
        {
            Record record;
            std::memcpy(&record, bytes, sizeof record);
            QString key = m_store.Prepare(record);
            std::memcpy(bytes, &record, sizeof record);
            return key;
        }
        int Write(const std::vector<QByteArray>& records) override
        {
            for (const QByteArray& bytes : records) {
                Record record;
                std::memcpy(&record, bytes.constData(), sizeof record);
                typename Store::Shown shown;
                const int r = m_store.Store(record, shown);
                if (r < 0)
                    return r;
                if (m_callback)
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
            std::vector<typename Store::Shown> shown;
            shown.swap(m_shown);
            for (typename Store::Shown& one : shown) {
                one.Serial = m_serial++;
                const int r = m_callback(m_context, one);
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
    return UploadRecordMemory(device, Store::kMemory, controller, db, stop, target, batchRead);
}
