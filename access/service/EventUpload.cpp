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
#include "protocol/include/PellogenReads.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// A record as the upload holds it: its bytes as read (prepared) and its key.
struct HeldRecord {
    QByteArray bytes;
    QString key;
};

// What an upload could not settle in the database, by controller and memory, until an upload of
// the same memory in this program takes it: records the database refused (stored first, with the
// notes dropped first when they had been seen stale), and, when the database could not take them
// either, the records held back while it was not known whether the controller handed them out
// again (they go to the next pass; else the database holds them, UploadHeld).
struct KeptRecords {
    std::vector<HeldRecord> refused;
    bool dropNotes = false;
    bool heldKept = false; // `held` is all of them: the database's rows of them are out of date
    std::vector<HeldRecord> held;
};

// The controller's link and bus address: records held back never reach a controller that merely
// took over the CtrlID.
QString LinkKeyOf(const CControllerData& controller)
{
    const CommParams link = LinkOf(controller);
    return QStringLiteral("%1|%2|%3|%4").arg(link.linkKind).arg(link.portOrAddress).arg(link.tcpPort).arg(controller.CommAddress);
}

// The key names the database, the controller and its link, so that records never reach another
// database or a controller that merely took over the CtrlID.
class KeptStore {
public:
    static QString KeyOf(const CControllerData& controller, int kind)
    {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(DatabaseFilePath(QStringLiteral("Property2.mdb")))
            .arg(controller.CtrlID)
            .arg(LinkKeyOf(controller))
            .arg(kind);
    }
    static void Keep(const QString& key, KeptRecords kept)
    {
        std::lock_guard lock(s_lock);
        if (kept.refused.empty() && !kept.dropNotes && !kept.heldKept)
            s_kept.erase(key);
        else
            s_kept[key] = std::move(kept);
    }
    // What `key` kept (taken out), or nothing.
    static KeptRecords Take(const QString& key)
    {
        std::lock_guard lock(s_lock);
        auto it = s_kept.find(key);
        if (it == s_kept.end())
            return {};
        KeptRecords kept = std::move(it->second);
        s_kept.erase(it);
        return kept;
    }

private:
    static inline std::mutex s_lock;
    static inline std::map<QString, KeptRecords> s_kept;
};

// Waits `ms`, or less once the stop flag is set.
void PauseUnlessStopped(int ms, const std::atomic<int>* stop)
{
    constexpr int kSliceMs = 10;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!AnyStopRequested(stop) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
}

// The notes of what uploads stored from one memory since it was last seen cleared
// (UploadedRecord): how many records of each key.
class StoredNotes {
public:
    StoredNotes(CDataBase& db, int ctrlId, int memory) : m_db(db), m_ctrlId(ctrlId), m_memory(memory) {}
    int Load(QHash<QString, int>& counts)
    {
        counts.clear();
        int r = m_db.Query(QStringLiteral("SELECT RecordKey, Stored FROM UploadedRecord "
                                          "WHERE CtrlID = ? AND Memory = ? AND RecordKey <> '' AND Stored > 0"),
                           {m_ctrlId, m_memory});
        for (; r >= 0 && m_db.HasData(); r = m_db.MoveNext())
            counts.insert(m_db.GetField(0).toString(), m_db.GetField(1).toInt());
        return r < 0 ? r : 0;
    }
    // Inside the caller's transaction.
    int Add(const std::vector<HeldRecord>& records)
    {
        QHash<QString, int> counts;
        for (const HeldRecord& record : records)
            ++counts[record.key];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const int r = m_db.Excute(QStringLiteral("INSERT INTO UploadedRecord (CtrlID, Memory, RecordKey, Stored) "
                                                     "VALUES (?, ?, ?, ?) ON CONFLICT (CtrlID, Memory, RecordKey) "
                                                     "DO UPDATE SET Stored = UploadedRecord.Stored + excluded.Stored"),
                                      {m_ctrlId, m_memory, it.key(), it.value()});
            if (r < 0)
                return r;
        }
        return 0;
    }
    int DropAll()
    {
        return m_db.Excute(QStringLiteral("DELETE FROM UploadedRecord WHERE CtrlID = ? AND Memory = ?"), {m_ctrlId, m_memory});
    }

private:
    CDataBase& m_db;
    int m_ctrlId;
    int m_memory;
};

// The records an upload holds back from one memory, as the database keeps them (UploadHeld), so
// that an upload after a restart of the program decides them as the one that read them would have.
class HeldRows {
public:
    HeldRows(CDataBase& db, int ctrlId, int memory, QString link)
        : m_db(db), m_ctrlId(ctrlId), m_memory(memory), m_link(std::move(link)),
          m_rows(QStringLiteral("UploadHeld"), {QStringLiteral("CtrlID"), QStringLiteral("Memory"), QStringLiteral("Link"),
                                                QStringLiteral("Seq"), QStringLiteral("RecordKey"), QStringLiteral("Record")})
    {
    }
    int Load(std::vector<HeldRecord>& records)
    {
        records.clear();
        int r = m_db.Query(QStringLiteral("SELECT Record, RecordKey FROM UploadHeld WHERE CtrlID = ? AND Memory = ? AND Link = ? "
                                          "ORDER BY Seq"),
                           {m_ctrlId, m_memory, m_link});
        for (; r >= 0 && m_db.HasData(); r = m_db.MoveNext())
            records.push_back({QByteArray::fromHex(m_db.GetField(0).toString().toLatin1()), m_db.GetField(1).toString()});
        return r < 0 ? r : 0;
    }
    // Inside the caller's transaction: the rows become `records`, of which the first `saved` are
    // rows already unless `replace`.
    int Save(const std::vector<HeldRecord>& records, size_t saved, bool replace)
    {
        int r = 0;
        if (replace) {
            saved = 0;
            r = m_db.Excute(QStringLiteral("DELETE FROM UploadHeld WHERE CtrlID = ? AND Memory = ? AND Link = ?"),
                            {m_ctrlId, m_memory, m_link});
        }
        for (size_t i = saved; r >= 0 && i < records.size(); ++i)
            r = m_rows.Add(m_db, {m_ctrlId, m_memory, m_link, qint64(i), records[i].key, QString::fromLatin1(records[i].bytes.toHex())});
        if (r >= 0)
            r = m_rows.Flush(m_db);
        m_rows.Drop();
        return r;
    }

private:
    CDataBase& m_db;
    int m_ctrlId;
    int m_memory;
    QString m_link;
    PendingRows m_rows;
};

// One upload at a time reads a controller's memory. The claim is a lock that the system lets go
// of when the program ends, however it ends: a lock on one byte of a file beside the database
// file (a byte per controller and memory), or the server's session lock.
class MemoryClaim {
public:
    MemoryClaim(CDataBase& db, int ctrlId, int memory)
        : m_db(db), m_server(GetDBType() == DbKind::Server),
          m_key((qint64(ctrlId) << 2) | memory)
    {
    }
    ~MemoryClaim()
    {
        if (m_fd >= 0)
            close(m_fd);
        else if (m_serverHeld)
            m_db.Query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kServerKeySpace | m_key});
    }
    MemoryClaim(const MemoryClaim&) = delete;
    MemoryClaim& operator=(const MemoryClaim&) = delete;

    // 1 when taken, 0 when another upload holds it, or an error.
    int Take()
    {
        if (m_server) {
            const int r = m_db.Query(QStringLiteral("SELECT pg_try_advisory_lock(?)"), {kServerKeySpace | m_key});
            if (r < 0)
                return r;
            m_serverHeld = m_db.HasData() && m_db.GetField(0).toBool();
            return m_serverHeld ? 1 : 0;
        }
        const QByteArray path = QFile::encodeName(DatabaseFilePath(QStringLiteral("Property2.mdb")) + kLockFileSuffix);
        const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return DbError::Failed;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t(m_key);
        lock.l_len = 1;
        if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            close(fd);
            return error == EAGAIN || error == EACCES ? 0 : DbError::Failed;
        }
        m_fd = fd;
        return 1;
    }

private:
    static constexpr qint64 kServerKeySpace = qint64(0x4B52) << 48;
    static inline const QString kLockFileSuffix = QStringLiteral("-uploads");

    CDataBase& m_db;
    bool m_server;
    qint64 m_key;
    int m_fd = -1;
    bool m_serverHeld = false;
};

// One upload's reading of a memory, pass by pass (a pass: the reads over one connection, from
// where the controller starts it, to the end of the memory). At a pass's start the notes are read:
// while the pass hands out only records they cover, those are held back. Once it hands out another
// record first, or ends first, they were new: they are stored, and the notes go in the same
// transaction (what the notes cover is not at the front of what this connection reads). Once it
// has handed them all out again, they were repeats if the controller starts a connection at its
// oldest record, and new if it reads on where it left off (keeps its read position) and the
// records are equal to stored ones: a confirming pass over a new connection, after this one read
// everything, tells (it either hands them out first again, or has nothing). From then on
// everything the pass reads is new.
class MemoryReader {
public:
    MemoryReader(CDataBase& db, const CControllerData& controller, const RecordMemory& memory,
                 const std::atomic<int>* stop, BatchStore& store)
        : m_db(db), m_memory(memory), m_stop(stop), m_store(store), m_notes(db, controller.CtrlID, memory.kind),
          m_heldRows(db, controller.CtrlID, memory.kind, LinkKeyOf(controller)),
          m_keptKey(KeptStore::KeyOf(controller, memory.kind))
    {
    }
    // Whatever ends the upload, what is refused, or held back and not in the database as it is,
    // stays for the next upload here.
    ~MemoryReader()
    {
        if (HeldUnsaved()) {
            m_kept.heldKept = true;
            m_kept.held = std::move(m_held);
        }
        KeptStore::Keep(m_keptKey, std::move(m_kept));
    }

    // Takes up what an earlier upload of this memory held back, and stores what one here had to
    // keep: 0 or the error.
    int TakeKept()
    {
        KeptRecords kept = KeptStore::Take(m_keptKey);
        if (kept.heldKept) {
            m_held = std::move(kept.held);
            m_heldRowsStale = true;
        } else if (const int r = m_heldRows.Load(m_held); r < 0) {
            m_held.clear();
            m_kept = std::move(kept);
            return r;
        } else {
            m_heldSaved = m_held.size();
        }
        if (kept.refused.empty() && !kept.dropNotes)
            return 0;
        return StoreRecords(std::move(kept.refused), kept.dropNotes);
    }

    // One pass over the open `handle`, up to the end of the memory: 1 when it ended after a
    // batch, 0 when the first read found nothing, or the first error. A confirming pass settles
    // the records an earlier pass held back.
    int Pass(CtrlHandle handle, const std::function<void()>& batchRead, bool confirming = false)
    {
        m_confirming = confirming;
        std::vector<uint64_t> buffer((PELLOGEN_BATCH_BUFFER_SIZE + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        auto* batch = reinterpret_cast<MonitorRecord*>(buffer.data());
        int r = BeginPass();
        int connections = Pellogen_LinkConnections(handle);
        const int unreceived = Pellogen_UnreceivedBatches(handle);
        for (bool first = true; r >= 0; first = false) {
            // Before each read, with what was read before stored, it waits at its worker's gate
            // while the Stop question is up (records held back wait in memory, as between reads).
            WaitAtWorkerGate();
            const int read = m_memory.read(handle, batch);
            if (Pellogen_UnreceivedBatches(handle) > unreceived)
                m_missed = true;
            // "No record" ends the memory, as does the batch with the end marker.
            if (read == kEmptyRecordMemory) {
                r = EndPass();
                return r < 0 ? r : first ? 0 : 1;
            }
            if (read < 0)
                return read;
            // Over a new connection the controller may have started its memory again.
            const int now = Pellogen_LinkConnections(handle);
            if (!first && now != connections && (r = BeginPass()) < 0)
                return r;
            connections = now;
            if (batchRead)
                batchRead();
            if ((r = Take(*batch)) < 0)
                return r;
            if (read == 0) {
                r = EndPass();
                return r < 0 ? r : 1;
            }
        }
        return r;
    }

    // Whether the last pass handed out again, first, every record noted as stored before it.
    bool HandedOutAgain() const { return m_handedOutAgain; }
    // Whether it holds them back until a confirming pass.
    bool Pending() const { return m_pending; }
    // Whether a read of the passes since the last call got its batch only on a later try, or not
    // at all (the controller may have handed it out meanwhile).
    bool TakeMissed() { return std::exchange(m_missed, false); }

private:
    int BeginPass()
    {
        m_handedOutAgain = false;
        m_pending = false;
        m_left = 0;
        int r = m_notes.Load(m_remaining);
        if (r < 0)
            return r;
        for (int n : std::as_const(m_remaining))
            m_left += n;
        m_matching = m_left > 0;
        // Records held back by an earlier pass go with this one's verdict; with no notes left to
        // hand out again they cannot be repeats.
        if (!m_matching && !m_held.empty())
            return StoreRecords(TakeHeld(), false);
        return 0;
    }

    int Take(const MonitorRecord& batch)
    {
        std::vector<HeldRecord> fresh;
        bool dropNotes = false;
        const auto* bytes = reinterpret_cast<const char*>(&batch + 1);
        for (int i = 0; i < batch.count; ++i) {
            HeldRecord record{QByteArray(bytes + size_t(i) * m_memory.recordSize, qsizetype(m_memory.recordSize)), {}};
            record.key = m_store.Prepare(reinterpret_cast<uint8_t*>(record.bytes.data()));
            if (!m_matching) {
                fresh.push_back(std::move(record));
            } else if (auto it = m_remaining.find(record.key); it != m_remaining.end() && it.value() > 0) {
                --it.value();
                m_held.push_back(std::move(record));
                if (--m_left == 0) {
                    // Every noted record came again first.
                    m_matching = false;
                    m_handedOutAgain = true;
                    if (m_confirming)
                        TakeHeld();
                    else
                        m_pending = true;
                }
            } else {
                m_matching = false;
                dropNotes = true;
                fresh = TakeHeld();
                fresh.push_back(std::move(record));
            }
        }
        return fresh.empty() && !dropNotes && !HeldUnsaved() ? 0 : StoreRecords(std::move(fresh), dropNotes);
    }

    // The pass ended: records held back were new.
    int EndPass()
    {
        if (!m_matching)
            return 0;
        m_matching = false;
        return StoreRecords(TakeHeld(), true);
    }

    // The records held back, taken out (their rows go with the next transaction).
    std::vector<HeldRecord> TakeHeld()
    {
        m_heldRowsStale = true;
        m_heldSaved = 0;
        return std::exchange(m_held, {});
    }
    // Whether the database's rows of the records held back are not those held back now.
    bool HeldUnsaved() const { return m_heldRowsStale || m_heldSaved != m_held.size(); }

    // Stores records in a transaction of their own (with their notes, the stale notes dropped
    // first, and the records held back as they are now), trying again a little later while the
    // database refuses; then hands them on. 0, or the error (the records are then kept).
    int StoreRecords(std::vector<HeldRecord> records, bool dropNotes)
    {
        std::vector<QByteArray> bytes;
        bytes.reserve(records.size());
        for (const HeldRecord& record : records)
            bytes.push_back(record.bytes);
        int r = 0;
        for (int attempt = 0; attempt < kStoreAttempts; ++attempt) {
            if (attempt > 0) {
                if (AnyStopRequested(m_stop))
                    break;
                PauseUnlessStopped(kStoreRetryMs, m_stop);
            }
            Transaction transaction(m_db);
            r = transaction.Begun();
            if (r >= 0 && dropNotes)
                r = m_notes.DropAll();
            if (r >= 0 && (r = m_store.Write(bytes)) >= 0 && (r = m_notes.Add(records)) >= 0 &&
                (r = m_heldRows.Save(m_held, m_heldSaved, m_heldRowsStale)) >= 0 && (r = transaction.Commit()) >= 0) {
                m_heldRowsStale = false;
                m_heldSaved = m_held.size();
                return m_store.Committed();
            }
            m_store.Forget();
        }
        m_kept.refused = std::move(records);
        m_kept.dropNotes = dropNotes;
        m_matching = false;
        return r;
    }

    CDataBase& m_db;
    const RecordMemory& m_memory;
    const std::atomic<int>* m_stop;
    BatchStore& m_store;
    StoredNotes m_notes;
    HeldRows m_heldRows;
    QString m_keptKey;
    KeptRecords m_kept;
    QHash<QString, int> m_remaining; // notes not yet handed out again in this pass
    int m_left = 0;
    bool m_matching = false;
    bool m_handedOutAgain = false;
    bool m_pending = false;
    bool m_confirming = false;
    bool m_missed = false;
    std::vector<HeldRecord> m_held;
    size_t m_heldSaved = 0;       // the first records of m_held that the database holds as they are
    bool m_heldRowsStale = false; // the database's rows are not the front of m_held
};

} // namespace

int UploadRecordMemory(OpenedController& device, const RecordMemory& memory, const CControllerData& controller,
                       CDataBase& db, const std::atomic<int>* stop, BatchStore& store, const std::function<void()>& batchRead)
{
    MemoryClaim claim(db, controller.CtrlID, memory.kind);
    int r = claim.Take();
    if (r <= 0)
        return r < 0 ? r : kMemoryReadElsewhere;
    MemoryReader reader(db, controller, memory, stop, store);
    if ((r = reader.TakeKept()) < 0)
        return r;
    // Every pass begins over a new connection (made by its first read), also where another handle
    // (a monitor) keeps the link open: over the connection it holds, the controller would go on
    // from where its read position stands, and a clearing that did not take would look as if it had.
    const auto passOverNewConnection = [&](bool confirming) {
        int opened = Pellogen_NewLinkConnection(device.Handle());
        if (opened >= 0) {
            device.Close();
            opened = device.Open(controller, stop);
        }
        return opened < 0 ? opened : reader.Pass(device.Handle(), batchRead, confirming);
    };
    // "No record" to the first read leaves the memory alone: a record the controller takes after
    // that answer would be cleared unread.
    if ((r = Pellogen_NewLinkConnection(device.Handle())) < 0 || (r = reader.Pass(device.Handle(), batchRead)) <= 0)
        return r < 0 ? r : kEmptyRecordMemory;
    if (reader.Pending() && (r = passOverNewConnection(true)) < 0)
        return r;
    // A batch that went unreceived was handed out again on the retry's new connection only by a
    // controller that starts its memory again there; one that keeps its read position handed out
    // the next batch. A confirming pass over a new connection tells which: the first hands out
    // every stored record again first, the other does not. Then what was read is stored and the
    // memory is cleared as usual, but the upload says that records may be missing.
    bool mayBeMissing = false;
    const auto confirmAfterMiss = [&] {
        if (!reader.TakeMissed())
            return 0;
        const int confirmed = passOverNewConnection(true);
        if (confirmed < 0)
            return confirmed;
        if (!reader.HandedOutAgain())
            mayBeMissing = true;
        reader.TakeMissed();
        return 0;
    };
    const auto settled = [&](int cleared) {
        const int confirmed = confirmAfterMiss();
        return confirmed < 0 ? confirmed : mayBeMissing ? kRecordsMayBeMissing : cleared;
    };
    if ((r = confirmAfterMiss()) < 0)
        return r;
    // Everything read is stored: the memory may go. The clearing answers alike whether it
    // released anything: a pass over a new connection shows whether the memory still begins with
    // what was stored (a confirming pass tells whether it does, or the records were new ones equal
    // to them), and stores what came since. When it does, the confirming connection has just read
    // it all, and its own clearing is tried.
    for (int attempt = 1;; ++attempt) {
        const int cleared = memory.clear(device.Handle());
        if (cleared < 0)
            return cleared;
        if ((r = passOverNewConnection(false)) < 0)
            return r;
        if (!reader.Pending())
            return settled(cleared);
        if ((r = passOverNewConnection(true)) < 0)
            return r;
        if (!reader.HandedOutAgain())
            return settled(cleared);
        if (attempt == kClearAttempts)
            return mayBeMissing ? kRecordsMayBeMissing : kMemoryReadElsewhere;
    }
}

QString RecordTimeText(const SystemTime& t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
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

EventStore::EventStore(CDataBase& db, const CControllerData& controller, bool withTexts, bool carryLastValue)
    : m_db(db), m_ctrlId(controller.CtrlID), m_ctrlName(controller.CtrlName), m_withTexts(withTexts),
      m_carry(carryLastValue),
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

QString EventStore::Prepare(CtrlEventRecord& e)
{
    // Only a card or an employee number is kept: a PIN is a secret (EmployeeID names its owner).
    const OwnerLookup lookup = OwnerLookupOf(e.type);
    const bool keepsValue = lookup == OwnerLookup::Card || lookup == OwnerLookup::EmployeeNumber;
    const qint32 low = keepsValue ? qint32(e.cardLow) : 0;
    const qint32 high = keepsValue ? qint32(e.cardHigh) : 0;
    // The key holds the record's own values, never one carried from the records before it.
    const QString key = RecordKey(RecordTimeText(e.time), {e.type, e.type == kStateEvent ? 0 : e.index, low, high,
                                                           e.type == kStateEvent ? e.state : kNoState});
    if (lookup == OwnerLookup::None) {
        e.cardLow = m_carry ? m_lastLow : 0;
        e.cardHigh = m_carry ? m_lastHigh : 0;
    } else {
        m_lastLow = quint32(low);
        m_lastHigh = quint32(high);
    }
    return key;
}

int EventStore::Store(const CtrlEventRecord& e, CEventRecordData& shown)
{
    const Owner* owner = nullptr;
    int r = FindOwner(e, owner);
    if (r < 0)
        return r;
    const bool pin = OwnerLookupOf(e.type) == OwnerLookup::Pin;
    const qint32 low = pin ? 0 : qint32(e.cardLow);
    const qint32 high = pin ? 0 : qint32(e.cardHigh);
    const int ordinal = e.type == kStateEvent ? 0 : e.index;
    const int state = e.type == kStateEvent ? e.state : kNoState;
    const QString time = RecordTimeText(e.time);
    if ((r = m_rows.Add(m_db, {e.type, low, high, owner->employeeId >= 0 ? QVariant(owner->employeeId) : QVariant(),
                               m_ctrlId, time, ordinal, state}))
        < 0)
        return r;
    if (!m_withTexts)
        return 0;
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
    return 0;
}

int CDataService::UploadFromController(
    int ctrlId, const std::function<int(CDataBase& db, const CControllerData& controller, OpenedController& device)>& upload) const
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
    return upload(db, controller, device);
}

int CDataService::EventUpload(int ctrlId, RecordCallback<CEventRecordData> callback, void* context)
{
    return UploadFromController(ctrlId, [&](CDataBase& db, const CControllerData& controller, OpenedController& device) {
        EventStore store(db, controller, true);
        return UploadThrough(device, db, controller, store, StopFlag(), callback, context);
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
    bool mayBeMissing = false;
    for (const CControllerData& controller : controllers) {
        if (callback)
            callback(user, &controller);
        OpenedController device;
        r = StoppedIfCancelled(device.Open(controller, StopFlag()));
        const bool opened = r >= 0;
        if (opened) {
            EventStore events(store, controller, false);
            r = StoppedIfCancelled(UploadThrough(device, store, controller, events, StopFlag(), nullptr, nullptr));
            mayBeMissing |= r == kRecordsMayBeMissing;
        }
        // The alarms follow whatever became of the events, unless the run was stopped (the events
        // may have left the controller closed).
        if (opened && r != ServiceError::Stopped && (device.Handle() || device.Open(controller, StopFlag()) >= 0)) {
            AlarmStore alarms(store, controller);
            r = StoppedIfCancelled(UploadThrough(device, store, controller, alarms, StopFlag(), nullptr, nullptr));
            mayBeMissing |= r == kRecordsMayBeMissing;
        }
        // A controller that fails is passed over; only a stop ends the run.
        if (r == ServiceError::Stopped || Stopped())
            return ServiceError::Stopped;
    }
    return listed < 0 ? listed : mayBeMissing ? kSilentRecordsMayBeMissing : 0;
}

int SilentRecordUpload(std::atomic<int>* stopFlag, SilentUploadCallback callback, intptr_t user)
{
    CAcServer server(stopFlag);
    return server.UploadRecordSilently(callback, user);
}
