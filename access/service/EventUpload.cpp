// Event upload: the controllers' event memories into table EventRecord, and the unattended upload
// of events and alarms that the program's scheduler runs.
#include "access/service/EventUpload.h"

#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/PinSecret.h"
#include "access/service/ServiceCards.h"
#include "access/service/ServiceStop.h"
#include "access/service/Transaction.h"
#include "controller/ControllerData.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

enum class OwnerLookup { None, Card, EmployeeNumber, Pin };

// How an event of a type names its owner.
OwnerLookup OwnerLookupOf(int type)
{
    switch (type) {
    case 0:
    case 1:
    case 6: return OwnerLookup::Card;
    case 11:
    case 12: return OwnerLookup::EmployeeNumber;
    case 2:
    case 3: return OwnerLookup::Pin;
    default: return OwnerLookup::None;
    }
}

constexpr int kDoorEvent = 4;
constexpr int kStateEvent = 9;
constexpr int kStateShownFrom = 7; // a state event is shown as type state + 7
constexpr int kNoState = 255;      // State of the events that carry none

// The 64-bit value of an event: card number, employee number or PIN by type.
qint64 EventValue(const CtrlEventRecord& e) { return CardFromWords(e.cardHigh, e.cardLow); }

// The PIN as it was keyed: one decimal digit per hex nibble, six of them.
QString KeyedPin(qint64 value) { return QString::asprintf("%06llx", static_cast<unsigned long long>(value)); }

} // namespace

namespace {

// The batches whose store the database refused, by controller and memory, until an upload of the
// same memory stores them. The key names the database, the controller and its link, so that a
// batch never reaches another database or a controller that merely took over the CtrlID.
class KeptBatches {
public:
    static QString KeyOf(const CControllerData& controller, int kind)
    {
        const CommParams link = LinkOf(controller);
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(DatabaseFilePath(QStringLiteral("Property2.mdb")))
            .arg(controller.CtrlID)
            .arg(link.linkKind)
            .arg(link.portOrAddress)
            .arg(link.tcpPort)
            .arg(controller.CommAddress)
            .arg(kind);
    }
    static void Keep(const QString& key, QByteArray batch)
    {
        std::lock_guard lock(s_lock);
        s_batches[key] = std::move(batch);
    }
    // The kept batch of `key` (taken out), or an empty array.
    static QByteArray Take(const QString& key)
    {
        std::lock_guard lock(s_lock);
        auto it = s_batches.find(key);
        if (it == s_batches.end())
            return {};
        QByteArray batch = std::move(it->second);
        s_batches.erase(it);
        return batch;
    }

private:
    static inline std::mutex s_lock;
    static inline std::map<QString, QByteArray> s_batches;
};

// The batch's header and records as bytes (the record structures have no padding).
QByteArray BatchBytes(const MonitorRecord& batch, size_t recordSize)
{
    const size_t records = size_t(std::max(batch.count, 0));
    return QByteArray(reinterpret_cast<const char*>(&batch), qsizetype(sizeof(MonitorRecord) + records * recordSize));
}

// Waits `ms`, or less once the stop flag is set.
void PauseUnlessStopped(int ms, const std::atomic<int>* stop)
{
    constexpr int kSliceMs = 10;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!AnyStopRequested(stop) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
}

// Stores one batch in a transaction of its own, trying again a little later while the database
// refuses: 0, or the last error (the batch is then not stored).
int StoreBatch(const MonitorRecord& batch, CDataBase& db, const std::atomic<int>* stop, BatchStore& store)
{
    int r = 0;
    for (int attempt = 0; attempt < kStoreAttempts; ++attempt) {
        if (attempt > 0) {
            if (AnyStopRequested(stop))
                break;
            PauseUnlessStopped(kStoreRetryMs, stop);
        }
        Transaction transaction(db);
        r = transaction.Begun();
        if (r >= 0 && (r = store.Write(batch)) >= 0 && (r = transaction.Commit()) >= 0)
            return 0;
        store.Forget();
    }
    return r;
}

} // namespace

namespace {

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The uploads of one memory that gave way to another reader, counted in UploadedRecord under the
// empty key: of two readers that time out together, the first to give way ends; the other sees the
// count moved since it looked and reads on.
class GiveWay {
public:
    GiveWay(CDataBase& db, int ctrlId, int memory) : m_db(db), m_ctrlId(ctrlId), m_memory(memory) {}
    // Notes the count as it stands: 0 or the database error.
    int Begin() { return Count(m_seen); }
    // 1 when this reader gives way (counted), 0 when another gave way since Begin or the last
    // call, or the database error.
    int Decide()
    {
        Transaction transaction(m_db);
        int r = transaction.Begun();
        int now = 0;
        if (r < 0 || (r = Count(now)) < 0)
            return r;
        if (now != m_seen) {
            m_seen = now;
            return 0;
        }
        r = m_db.Excute(QStringLiteral("INSERT INTO UploadedRecord (CtrlID, Memory, RecordKey, Stored) VALUES (?, ?, '', 1) "
                                       "ON CONFLICT (CtrlID, Memory, RecordKey) "
                                       "DO UPDATE SET Stored = UploadedRecord.Stored + 1"),
                        {m_ctrlId, m_memory});
        if (r < 0 || (r = transaction.Commit()) < 0)
            return r;
        return 1;
    }

private:
    int Count(int& count)
    {
        const int r = m_db.Query(
            QStringLiteral("SELECT Stored FROM UploadedRecord WHERE CtrlID = ? AND Memory = ? AND RecordKey = ''"),
            {m_ctrlId, m_memory});
        if (r < 0)
            return r;
        count = m_db.HasData() ? m_db.GetField(0).toInt() : 0;
        return 0;
    }

    CDataBase& m_db;
    int m_ctrlId;
    int m_memory;
    int m_seen = 0;
};

} // namespace

int UploadRecordMemory(CtrlHandle handle, const RecordMemory& memory, const CControllerData& controller, CDataBase& db,
                       const std::atomic<int>* stop, BatchStore& store, const std::function<void()>& batchRead,
                       const RecordReadClock& clock)
{
    const RecordReadClock now = clock ? clock : RecordReadClock(SteadyMilliseconds);
    std::vector<uint64_t> buffer((PELLOGEN_BATCH_BUFFER_SIZE + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    auto* batch = reinterpret_cast<MonitorRecord*>(buffer.data());
    const QString key = KeptBatches::KeyOf(controller, memory.kind);
    // The batches this upload has had (stored, or passed over as records stored before): one
    // handed out again (after a reconnection, or a read of another program, the controller reads
    // its memory from the oldest record on) is passed over.
    QSet<QByteArray> had;
    const auto storeOrKeep = [&](const MonitorRecord& b) {
        QByteArray bytes = BatchBytes(b, memory.recordSize);
        int r = StoreBatch(b, db, stop, store);
        if (r < 0) {
            KeptBatches::Keep(key, std::move(bytes));
            return r;
        }
        had.insert(std::move(bytes));
        return store.Committed();
    };
    GiveWay giveWay(db, controller.CtrlID, memory.kind);
    if (const int r = giveWay.Begin(); r < 0)
        return r;

    if (const QByteArray kept = KeptBatches::Take(key); !kept.isEmpty()) {
        std::memcpy(batch, kept.constData(), size_t(kept.size()));
        const int r = storeOrKeep(*batch);
        if (r < 0)
            return r;
    }
    int64_t lastNew = 0;
    for (bool first = true;; first = false) {
        const int64_t at = now();
        if (first)
            lastNew = at;
        const int read = memory.read(handle, batch);
        // "No record" after a batch (a full one, with nothing behind it) ends the memory. To the
        // first read it ends the upload and leaves the memory alone: a record the controller takes
        // after that answer would be cleared unread.
        if (read == kEmptyRecordMemory && !first)
            break;
        if (read < 0)
            return read;
        if (batchRead)
            batchRead();
        if (!had.contains(BatchBytes(*batch, memory.recordSize))) {
            lastNew = at;
            if (const int r = storeOrKeep(*batch); r < 0)
                return r;
        } else if (at - lastNew >= kReadElsewhereMs) {
            const int r = giveWay.Decide();
            if (r != 0)
                return r < 0 ? r : kMemoryReadElsewhere;
            lastNew = at;
        }
        if (read == 0)
            break;
    }
    // Everything read is stored: the memory may go.
    const int cleared = memory.clear(handle);
    if (cleared < 0)
        return cleared;
    // A controller clears only what it handed to the connection that read it last, and answers
    // every clearing alike: the clearing took when the memory no longer begins with a batch this
    // upload had. Until it is known to have taken, what was stored stays noted.
    const int check = memory.read(handle, batch);
    if (check >= 0 && had.contains(BatchBytes(*batch, memory.recordSize)))
        return kMemoryReadElsewhere;
    if (check < 0 && check != kEmptyRecordMemory)
        return check;
    const int r = db.Excute(QStringLiteral("DELETE FROM UploadedRecord WHERE CtrlID = ? AND Memory = ?"),
                            {controller.CtrlID, memory.kind});
    return r < 0 ? r : cleared;
}

QString RecordTimeText(const SystemTime& t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

int RepeatGuard::Admit(const QString& key)
{
    m_batch << key;
    const int seen = ++m_seen[key];
    const int r = m_db.Query(
        QStringLiteral("SELECT Stored FROM UploadedRecord WHERE CtrlID = ? AND Memory = ? AND RecordKey = ?"),
        {m_ctrlId, m_memory, key});
    if (r < 0)
        return r;
    const int stored = (m_db.HasData() ? m_db.GetField(0).toInt() : 0) + m_admitted.value(key);
    if (seen <= stored)
        return 0;
    ++m_admitted[key];
    return 1;
}

int RepeatGuard::Flush()
{
    for (auto it = m_admitted.cbegin(); it != m_admitted.cend(); ++it) {
        const int r = m_db.Excute(QStringLiteral("INSERT INTO UploadedRecord (CtrlID, Memory, RecordKey, Stored) "
                                                 "VALUES (?, ?, ?, ?) ON CONFLICT (CtrlID, Memory, RecordKey) "
                                                 "DO UPDATE SET Stored = UploadedRecord.Stored + excluded.Stored"),
                                  {m_ctrlId, m_memory, it.key(), it.value()});
        if (r < 0)
            return r;
    }
    m_admitted.clear();
    return 0;
}

void RepeatGuard::Keep()
{
    m_batch.clear();
    m_admitted.clear();
}

void RepeatGuard::Forget()
{
    for (const QString& key : std::as_const(m_batch))
        --m_seen[key];
    m_batch.clear();
    m_admitted.clear();
}

// A record's key: its time and the values that make two records equal.
QString RecordKey(const QString& time, const QVariantList& values)
{
    QStringList parts{time};
    for (const QVariant& value : values)
        parts << value.toString();
    return parts.join(u'|');
}

int PendingRows::Add(CDataBase& db, const QVariantList& row)
{
    m_values += row;
    return ++m_rows < kRowsPerStatement ? 0 : Flush(db);
}

void PendingRows::Drop()
{
    m_values.clear();
    m_rows = 0;
}

int PendingRows::Flush(CDataBase& db)
{
    if (m_rows == 0)
        return 0;
    const QString one = u'(' + QStringList(int(m_columns.size()), QStringLiteral("?")).join(u',') + u')';
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(m_table, m_columns.join(QStringLiteral(", ")), QStringList(m_rows, one).join(u','));
    const int r = db.Excute(sql, m_values);
    m_values.clear();
    m_rows = 0;
    return r;
}

EventStore::EventStore(CDataBase& db, const CControllerData& controller, bool withTexts)
    : m_db(db), m_ctrlId(controller.CtrlID), m_ctrlName(controller.CtrlName), m_withTexts(withTexts),
      m_repeats(db, kEventMemory.kind, controller.CtrlID),
      m_rows(QStringLiteral("EventRecord"),
             {QStringLiteral("EventType"), QStringLiteral("CardLow"), QStringLiteral("CardHigh"), QStringLiteral("EmployeeID"),
              QStringLiteral("CtrlID"), QStringLiteral("AriseTime"), QStringLiteral("Ordinal"), QStringLiteral("State")})
{
}

int EventStore::Begin()
{
    m_cardFormat = GetVersionControl()->m_nCardFormat;
    return 0;
}

int EventStore::FindOwner(const CtrlEventRecord& e, const Owner*& owner)
{
    static const Owner kNone;
    owner = &kNone;
    const OwnerLookup lookup = OwnerLookupOf(e.type);
    if (lookup == OwnerLookup::None)
        return 0;
    const qint64 value = EventValue(e);
    const qint64 key = qint64(lookup) << 48 | value;
    auto it = m_owners.find(key);
    if (it == m_owners.end()) {
        int r = 0;
        switch (lookup) {
        case OwnerLookup::Card:
            r = m_db.Query(QStringLiteral("SELECT e.EmployeeID, e.EmployeeName, e.Code FROM Card c "
                                          "JOIN Employee e ON e.EmployeeID = c.EmployeeID WHERE c.CardLow = ? AND c.CardHigh = ?"),
                           {CardLowWord(value), CardHighWord(value)});
            break;
        case OwnerLookup::EmployeeNumber:
            r = m_db.Query(QStringLiteral("SELECT EmployeeID, EmployeeName, Code FROM Employee WHERE EmployeeID = ?"),
                           {qint64(e.cardLow)});
            break;
        case OwnerLookup::Pin: {
            // The PIN is stored protected: its owner is found by the keyed hash beside it.
            const QString pinKey = PinLookupKey(KeyedPin(value));
            r = m_db.Query(QStringLiteral("SELECT EmployeeID, EmployeeName, Code FROM Employee WHERE PinKey = ? "
                                          "ORDER BY EmployeeID LIMIT 1"),
                           {pinKey.isEmpty() ? QStringLiteral("-") : pinKey});
            break;
        }
        case OwnerLookup::None: break;
        }
        if (r < 0)
            return r;
        Owner found;
        if (m_db.HasData()) {
            found.employeeId = m_db.GetField(0).toInt();
            found.name = m_db.GetField(1).toString();
            found.code = m_db.GetField(2).toString();
        }
        it = m_owners.insert(key, found);
    }
    owner = &it.value();
    return 0;
}

int EventStore::FindPlace(const CtrlEventRecord& e, const PlaceNames*& place)
{
    static const PlaceNames kNowhere;
    place = &kNowhere;
    if (e.type == kStateEvent || e.index < 0)
        return 0;
    const bool door = e.type == kDoorEvent;
    const qint64 key = qint64(door ? 1 : 0) << 32 | quint32(e.index);
    auto it = m_places.find(key);
    if (it == m_places.end()) {
        PlaceNames names;
        int r = 0;
        if (door) {
            r = m_db.Query(QStringLiteral("SELECT DoorName FROM Door WHERE CtrlID = ? AND Ordinal = ?"), {m_ctrlId, e.index});
            if (r >= 0 && m_db.HasData())
                names.door = m_db.GetField(0).toString();
        } else {
            r = m_db.Query(QStringLiteral("SELECT r.ReaderName, d.DoorName FROM Reader r LEFT JOIN Door d ON d.DoorID = r.DoorID "
                                          "WHERE d.CtrlID = ? AND r.Ordinal = ?"),
                           {m_ctrlId, e.index});
            if (r >= 0 && m_db.HasData()) {
                names.reader = m_db.GetField(0).toString();
                names.door = m_db.GetField(1).toString();
            }
            if (names.reader.isEmpty())
                names.reader = QString::number(e.index + 1);
        }
        if (r < 0)
            return r;
        it = m_places.insert(key, names);
    }
    place = &it.value();
    return 0;
}

int EventStore::Store(const CtrlEventRecord& e, CEventRecordData& shown)
{
    const Owner* owner = nullptr;
    int r = FindOwner(e, owner);
    if (r < 0)
        return r;
    // Only a card or an employee number is kept: a PIN is a secret (EmployeeID names its owner),
    // and an event without a value keeps none.
    const OwnerLookup lookup = OwnerLookupOf(e.type);
    const bool keepsValue = lookup == OwnerLookup::Card || lookup == OwnerLookup::EmployeeNumber;
    const qint32 low = keepsValue ? qint32(e.cardLow) : 0;
    const qint32 high = keepsValue ? qint32(e.cardHigh) : 0;
    const int ordinal = e.type == kStateEvent ? 0 : e.index;
    const int state = e.type == kStateEvent ? e.state : kNoState;
    const QString time = RecordTimeText(e.time);
    r = m_repeats.Admit(RecordKey(time, {e.type, ordinal, low, high, state}));
    if (r <= 0)
        return r;
    if ((r = m_rows.Add(m_db, {e.type, low, high, owner->employeeId >= 0 ? QVariant(owner->employeeId) : QVariant(),
                               m_ctrlId, time, ordinal, state}))
        < 0)
        return r;
    if (!m_withTexts)
        return 1;
    const PlaceNames* place = nullptr;
    if ((r = FindPlace(e, place)) < 0)
        return r;
    shown.Type = e.type == kStateEvent ? e.state + kStateShownFrom : e.type;
    shown.CardText = OwnerLookupOf(e.type) == OwnerLookup::Card ? CardDisplayText(quint64(EventValue(e)), m_cardFormat) : QString();
    shown.EmployeeName = owner->name;
    shown.Code = owner->code;
    shown.TimeText = time;
    shown.CtrlName = m_ctrlName;
    shown.DoorName = place->door;
    shown.ReaderName = place->reader;
    return 1;
}

int CDataService::UploadFromController(
    int ctrlId, const std::function<int(CDataBase& db, const CControllerData& controller, CtrlHandle handle)>& upload) const
{
    CDataBase db;
    int r = OpenDatabase(db);
    CControllerData controller;
    if (r >= 0)
        r = ReadController(db, ctrlId, controller);
    if (r <= 0)
        return r;
    OpenedController device;
    if ((r = device.Open(controller, m_stop)) < 0)
        return r;
    return upload(db, controller, device.Handle());
}

int CDataService::EventUpload(int ctrlId, RecordCallback<CEventRecordData> callback, void* context)
{
    return UploadFromController(ctrlId, [&](CDataBase& db, const CControllerData& controller, CtrlHandle handle) {
        EventStore store(db, controller, true);
        return UploadThrough(handle, db, controller, store, StopFlag(), callback, context, {}, UploadReadClock());
    });
}

namespace {

// Runs `upload` on every controller in the table's order, whatever each one gives: 0, -53 when
// the stop flag is set between two controllers, or the error of the controller query.
int EachController(std::atomic<int>* stop, const std::function<void(int ctrlId)>& upload)
{
    std::vector<int> ids;
    CDataBase db(stop);
    int r = OpenServiceDatabase(db);
    for (r = r < 0 ? r : db.Query(QStringLiteral("SELECT CtrlID FROM Controller")); r >= 0 && db.HasData(); r = db.MoveNext())
        ids.push_back(db.GetField(0).toInt());
    db.Close();
    for (int id : ids) {
        if (StopRequested(stop))
            return ServiceError::Stopped;
        upload(id);
    }
    return r < 0 ? r : 0;
}

} // namespace

int CAcServer::AllEventUpload(RecordCallback<CEventRecordData> callback, void* context)
{
    return EachController(StopFlag(), [&](int ctrlId) { EventUpload(ctrlId, callback, context); });
}

int CAcServer::AllAlarmUpload(RecordCallback<CAlarmRecordData> callback, void* context)
{
    return EachController(StopFlag(), [&](int ctrlId) { AlarmUpload(ctrlId, callback, context); });
}

namespace {

// The types the silent upload serves: the D family's range, and the lift controller's type by
// name as well.
constexpr int kFirstDType = 0x10215;
constexpr int kLastDType = 0x10310;
constexpr int kUploadLiftControllerType = 0x10216;

} // namespace

int CAcServer::UploadRecordSilently(SilentUploadCallback callback, intptr_t user)
{
    CDataBase list(StopFlag());
    // The stop reaches the device calls, not the stores: a batch the controller handed out is
    // stored whole before the upload ends.
    CDataBase store;
    int r = OpenDatabase(list);
    if (r < 0 || (r = OpenDatabase(store)) < 0)
        return r;
    std::vector<CControllerData> controllers;
    int listed = 0;
    for (listed = list.Query(QStringLiteral("SELECT * FROM Controller WHERE (CtrlType >= ? AND CtrlType <= ?) OR CtrlType = ?"),
                             {kFirstDType, kLastDType, kUploadLiftControllerType});
         listed >= 0 && list.HasData(); listed = list.MoveNext()) {
        controllers.emplace_back();
        ControllerFromRow(list, controllers.back());
    }
    list.Close();
    // A list that fails midway still serves the controllers read before; its error ends the run.
    if (listed == ServiceError::Stopped)
        return listed;
    for (const CControllerData& controller : controllers) {
        if (callback)
            callback(user, &controller);
        OpenedController device;
        r = StoppedIfCancelled(device.Open(controller, StopFlag()));
        if (r >= 0) {
            EventStore events(store, controller, false);
            r = StoppedIfCancelled(UploadThrough(device.Handle(), store, controller, events, StopFlag(), nullptr, nullptr, {},
                                                   UploadReadClock()));
        }
        // The alarms follow whatever became of the events, unless the run was stopped.
        if (device.Handle() && r != ServiceError::Stopped) {
            AlarmStore alarms(store, controller);
            r = StoppedIfCancelled(UploadThrough(device.Handle(), store, controller, alarms, StopFlag(), nullptr, nullptr, {},
                                                   UploadReadClock()));
        }
        // A controller that fails is passed over; only a stop ends the run.
        if (r == ServiceError::Stopped || Stopped())
            return ServiceError::Stopped;
    }
    return listed < 0 ? listed : 0;
}

int SilentRecordUpload(std::atomic<int>* stopFlag, SilentUploadCallback callback, intptr_t user)
{
    CAcServer server(stopFlag);
    return server.UploadRecordSilently(callback, user);
}
