#pragma once

// Moving a controller's record memory into the database. Both memories (events, alarms) are read
// batch by batch and stored inside one transaction; the memory is cleared only after the commit,
// so an upload cut at any point loses no record. A clearing that fails after the commit leaves the
// records on the controller: the next upload reads them again, and RepeatGuard keeps them from
// being stored twice.

#include "access/service/AccessRecords.h"
#include "access/service/ServiceTypes.h"
#include "protocol/include/Pellogen.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>

class CControllerData;
class CDataBase;

// The access plug-in's unattended upload (CAcServer::UploadRecordSilently on `stopFlag`), for its
// exported entry point.
int SilentRecordUpload(std::atomic<int>* stopFlag, SilentUploadCallback callback, intptr_t user);

// The library's answer for an empty record memory, and an upload's result with it counted as
// nothing to do.
inline constexpr int kEmptyRecordMemory = -625;
inline int EmptyMemoryIsDone(int result) { return result == kEmptyRecordMemory ? 0 : result; }

// The commands of one record memory.
struct RecordMemory {
    int (*read)(CtrlHandle, MonitorRecord*);
    int (*clear)(CtrlHandle);
};
inline constexpr RecordMemory kEventMemory{QV_CT_GetEventRecord, QV_CT_ClearAllEventRecord};
inline constexpr RecordMemory kAlarmMemory{QV_CT_GetAlarmRecord, QV_CT_ClearAllAlarmRecord};

// Reads every batch of `memory` and hands it to `storeBatch` inside one transaction on `db`;
// after the last batch, commits and clears the memory. The result of clearing, or the first error
// (of a read, of `storeBatch` or of the commit), after which the transaction is rolled back and
// the memory is left as it was.
int UploadRecordMemory(CtrlHandle handle, const RecordMemory& memory, CDataBase& db,
                       const std::function<int(const MonitorRecord& batch)>& storeBatch);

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

// Tells the records of this upload that are repeats of rows an earlier upload stored (its
// clearing failed after the commit). Records newer than every stored row of the controller are
// new; for the others, the stored rows equal to a record are counted once per upload, and a record
// is a repeat while this upload has seen no more equal records than are stored.
class RepeatGuard {
public:
    // The table's rows (CtrlID, AriseTime and the columns a record fills) of one controller.
    RepeatGuard(CDataBase& db, QString table, int ctrlId) : m_db(db), m_table(std::move(table)), m_ctrlId(ctrlId) {}
    // Reads the latest time stored for the controller: 0 or the database error.
    int Begin();
    // 1 to store the record, 0 for a repeat, or the database error. `columns` names the columns
    // besides CtrlID and AriseTime that make two rows equal, `values` their values.
    int Admit(const QString& time, const QStringList& columns, const QVariantList& values);

private:
    struct Seen {
        int stored = 0;
        int seen = 0;
    };
    CDataBase& m_db;
    QString m_table;
    int m_ctrlId;
    QString m_newest;
    QHash<QString, Seen> m_seen;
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

private:
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    int m_rows = 0;
};

// Stores uploaded events of one controller on a connection (inside the caller's transaction):
// finds each event's owner by its card, employee number or PIN, and with `withTexts` builds what
// the upload pane shows.
class EventStore {
public:
    using Record = CtrlEventRecord;
    using Shown = CEventRecordData;
    static constexpr const RecordMemory& kMemory = kEventMemory;
    static const Record* Records(const MonitorRecord& batch) { return BatchEventRecords(batch); }

    EventStore(CDataBase& db, const CControllerData& controller, bool withTexts);

    // Reads what the store needs before the first record: 0 or the database error.
    int Begin();
    // Stores one event (unless it is a repeat) and fills `shown` when texts are asked for:
    // 0 or more, or the database error. The row may wait for Flush.
    int Store(const CtrlEventRecord& event, CEventRecordData& shown);
    int Flush() { return m_rows.Flush(m_db); }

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
    // Stores one alarm (unless it is a repeat) and fills `shown`: 0 or more, or the database error.
    // The row may wait for Flush.
    int Store(const CtrlAlarmRecord& alarm, CAlarmRecordData& shown);
    int Flush() { return m_rows.Flush(m_db); }

private:
    int PointName(const CtrlAlarmRecord& alarm, QString& name);

    CDataBase& m_db;
    int m_ctrlId;
    QString m_ctrlName;
    RepeatGuard m_repeats;
    PendingRows m_rows;
    QHash<qint64, QString> m_pointNames;
};

// Uploads the memory of `store` (an EventStore or AlarmStore) on an open controller: every record
// stored, numbered in `shown` and handed to `callback` (when given; a negative result ends the
// upload); `batchRead`, when given, hears of each batch before it is stored. The result as
// UploadRecordMemory's.
template <class Store>
int UploadThrough(CtrlHandle handle, CDataBase& db, Store& store, RecordCallback<typename Store::Shown> callback,
                  void* context, const std::function<void()>& batchRead = {})
{
    int result = store.Begin();
    if (result < 0)
        return result;
    typename Store::Shown shown;
    int serial = 0;
    return UploadRecordMemory(handle, Store::kMemory, db, [&](const MonitorRecord& batch) {
        if (batchRead)
            batchRead();
        const typename Store::Record* records = Store::Records(batch);
        for (int i = 0; i < batch.count; ++i) {
            int r = store.Store(records[i], shown);
            if (r < 0)
                return r;
            shown.Serial = serial++;
            if (callback && (r = callback(context, shown)) < 0)
                return r;
        }
        return store.Flush();
    });
}
