/*
 * Turns what a monitoring thread reports into map states, list rows, sounds, camera pop-ups,
 * stored records and the question whether to open a door remotely. Start gives a runner callbacks
 * into the engine; batches gather in a queue, HandlePending carries them out, and records pass
 * through ShowEvent or ShowAlarm. These queue rows in a store whose own thread writes them and
 * retries after a refusal. Stop asks the runner to end; OnEnded comes later, closes the store and
 * makes a new Start possible. A confirmed door opening goes back to the runner through m_pending.
 */
#include "access/monitor/live/MonitorEngine.h"

#include "access/monitor/live/PopupPlaces.h"

#include "access/monitor/live/DockLiveLists.h"
#include "access/monitor/live/DockPhoto.h"
#include "access/monitor/map/DoorCommandGate.h"
#include "access/monitor/map/MapElement.h"
#include "access/monitor/video/SnapshotName.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"
#include "access/monitor/video/VideoWindows.h"
#include "access/service/DataService.h"
#include "access/service/PinSecret.h"
#include "access/service/ServiceCards.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "core/WaitStopThread.h"
#include "core/db/DataBase.h"
#include "ui/FrameworkMessages.h"
#include "ui/ScreenPlacement.h"
#include "ui/UiServices.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/UiThreadPost.h"

#include <QTimer>
#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <span>
#include <QDateTime>
#include <QWidget>

namespace {

constexpr unsigned kEngineEventTexts = 0xD0000018;
constexpr unsigned kEngineAlarmTexts = 0xD0000019;
constexpr unsigned kEngineReportTexts = 0xD000001A;
constexpr int kRowsKeptText = 23;
constexpr size_t kRowsPerTransaction = 500;  // live rows written together
constexpr int kRowsNotStoredText = 24;
constexpr int kNotOpenedStoppedText = 25;
constexpr int kLateText = 22;
constexpr int kRightRemoteOpen = 22;
// How often a confirmation that waits for another box looks whether that box was answered.
constexpr int kRemoteWaitMs = 100;
// Offsets into the text tables: a result is added to one of these to find its text, so result 3 of
// an event reads text 43, and state 2 of a controller reads text 19.
constexpr int kResultTexts = 40;
constexpr int kStateEventTexts = 17;

// Lower-case hex, padded with zeros to six digits: 0x1234 gives "001234". A larger value gets more
// digits and is not cut. PinLookupKey hashes exactly this text, so another format would find no
// owner.
QString KeyedPin(uint64_t value)
{
    return QString::asprintf("%06llx", static_cast<unsigned long long>(value));
}

QDateTime TimeOf(const SystemTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// The snapshot numbers run on per kind of monitor, across openings of its site (UI thread).
SnapshotCounter& SnapshotsOf(MonitorVariant variant)
{
    // Indexed by the variant's number, which must therefore lie in 0 to 2. The counters are static
    // and so outlive each engine; a number given out by one engine is not given out again by the
    // next of the same kind.
    static SnapshotCounter counters[3];
    return counters[static_cast<int>(variant)];
}

} // namespace

// ---- elements ----

void MonitorElementIndex::Register(const std::vector<CMapElement2*>& elements)
{
    // An element listed itself takes its key, replacing what stood there; a group's child is added
    // just where the key is still free. The map keeps plain pointers, so Clear has to be called
    // before the elements are destroyed.
    for (CMapElement2* e : elements) {
        if (!e)
            continue;
        m_elements[e->Key()] = e;
        if (auto* group = dynamic_cast<CElemGroup*>(e))
            for (int i = 0; i < group->ChildCount(); ++i)
                if (CMapElement2* child = group->Child(i))
                    m_elements.emplace(child->Key(), child);
    }
}

void MonitorElementIndex::Clear()
{
    m_elements.clear();
}

// Once a finder is set it answers alone, and the registered map is not consulted even when the
// finder returns null.
CMapElement2* MonitorElementIndex::Element(int ctrlId, int ordinal, int type) const
{
    if (m_finder)
        return m_finder(ctrlId, ordinal, type);
    const auto it = m_elements.find(MapElementKey(ctrlId, ordinal, type));
    return it == m_elements.end() ? nullptr : it->second;
}

// Fills in the names and camera for a record. A door, or an element whose parent is a door,
// reports the door's name, ordinal and camera; others report their own camera and door ordinal -1.
// When the element is unknown the result is false and info stays as the caller left it.
bool MonitorElementIndex::Find(int ctrlId, int ordinal, int type, MonitorElementInfo& info) const
{
    CMapElement2* e = Element(ctrlId, ordinal, type);
    if (!e)
        return false;
    info.name = e->Name();
    CMapElement2* door = e->Type() == kElemDoor ? e : e->Parent();
    if (door && door->Type() == kElemDoor) {
        info.doorOrdinal = door->Ordinal();
        info.doorName = door->Name();
        info.camera = door->VideoId();
        info.cameraElement = door->Name();
    } else {
        info.doorOrdinal = -1;
        info.doorName.clear();
        info.camera = e->VideoId();
        info.cameraElement = e->Name();
    }
    return true;
}

// Sets the element's state and, for a group, its children's. withChildren passes the same state to
// every child and wins when both flags are set; withReaders puts readers to state 1, whatever the
// group's own state is.
void MonitorElementIndex::Apply(const StateIntent& s) const
{
    CMapElement2* e = Element(s.ctrlId, s.ordinal, s.type);
    if (!e)
        return;
    e->SetState(s.state, true);
    auto* group = dynamic_cast<CElemGroup*>(e);
    if (!group || (!s.withReaders && !s.withChildren))
        return;
    for (int i = 0; i < group->ChildCount(); ++i) {
        CMapElement2* child = group->Child(i);
        if (s.withChildren)
            child->SetState(s.state, true);
        else if (child->Type() == kElemReader)
            child->SetState(1, true);
    }
}

// Gathers the registered elements into one target per controller, in ascending controller number,
// with one byte of ordinals for each kind of element. Doors 0 and 3 of a controller give the door
// mask 0x09. Cameras are left out, so a controller known by a camera alone gets no target.
std::vector<MonitorTarget> MonitorElementIndex::Targets() const
{
    std::map<int, MonitorTarget> byCtrl;
    for (const auto& [key, e] : m_elements) {
        if (e->Type() == kElemCamera)
            continue;
        MonitorTarget& t = byCtrl[e->CtrlId()];
        t.ctrlId = e->CtrlId();
        const int ordinal = e->Ordinal();
        // A mask has eight bits, so other ordinals cannot be marked. The controller's target was
        // created just before and stays, even if its masks remain empty.
        if (ordinal < 0 || ordinal >= 8)
            continue;
        const auto mark = [&t, ordinal](int mask) { t.masks[size_t(mask)] |= uint8_t(1u << ordinal); };
        switch (e->Type()) {
        case kElemDoor: mark(MonitorContext::kDoors); break;
        case kElemReader: mark(MonitorContext::kReaders); break;
        case kElemAlarmInput: mark(MonitorContext::kInputs); break;
        case kElemExtAlarmInput: mark(MonitorContext::kExtInputs); break;
        case kElemRelay: mark(MonitorContext::kRelays); break;
        case kElemExtRelay: mark(MonitorContext::kExtRelays); break;
        default: break;
        }
    }
    std::vector<MonitorTarget> targets;
    for (auto& [id, t] : byCtrl)
        targets.push_back(t);
    return targets;
}

// ---- stored rows ----

LiveRecordStore::~LiveRecordStore()
{
    Close();
}

// Opens the connection used for owner lookups and starts the writer, which opens a second one for
// itself, so that the two threads do not share a connection. On failure the error is returned and
// no writer runs. Calling it on an open store closes that one first.
int LiveRecordStore::Open()
{
    Close();
    m_db = std::make_unique<CDataBase>();
    const int r = OpenServiceDatabase(*m_db);
    if (r < 0) {
        m_db.reset();
        return r;
    }
    // Set before the thread exists, so no lock is needed here; a flag left over from the last
    // Close would send the new writer into its closing path at once.
    m_closing = false;
    m_unwritten = {};
    m_writer = std::thread(&LiveRecordStore::WriteRows, this);
    return 0;
}

// Lets the writer finish what is queued and waits for it, which may take a while if the database
// refuses. Returns the records given up and the last error, or an empty result if no writer was
// running, so a second call does no harm.
LiveRecordStore::Unwritten LiveRecordStore::Close()
{
    Unwritten unwritten;
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        m_writer.join();
        // Read without the lock: after the join no other thread touches it.
        unwritten = m_unwritten;
    }
    m_db.reset();
    return unwritten;
}

// Hands the row to the writer and returns without waiting for the database, so a slow or refusing
// database does not hold up the caller.
void LiveRecordStore::Queue(Row row)
{
    {
        std::lock_guard lock(m_mutex);
        m_rows.push_back(std::move(row));
    }
    m_wake.notify_all();
}

// Counts events and alarms but not log lines. The numbers given to the operator are therefore lost
// or waiting records, and can be 0 while log lines are still queued.
int LiveRecordStore::Records(std::span<const Row> rows)
{
    return int(std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.kind != Kind::Log; }));
}

// Writes the rows as one transaction: the first failing row ends the loop and all are rolled back,
// so the caller can try the same rows again without storing any twice. Returns 0 or the negative
// error of the step that failed, not the result of the rollback.
int LiveRecordStore::WriteTogether(CDataBase& db, std::span<const Row> rows)
{
    static const QString event = QStringLiteral("INSERT INTO EventRecordRT (EventType, CardLow, CardHigh, EmployeeID, CtrlID, "
                                                "AriseTime, Ordinal, Snapshot, State) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    static const QString alarm = QStringLiteral("INSERT INTO AlarmRecordRT (AlarmType, CtrlID, AriseTime, Ordinal, Snapshot, "
                                                "State) VALUES (?, ?, ?, ?, ?, ?)");
    int r = db.TransBegin();
    for (auto row = rows.begin(); r >= 0 && row != rows.end(); ++row)
        r = row->kind == Kind::Log ? InsertLog(db, row->values.value(0).toString())
                                   : db.Excute(row->kind == Kind::Alarm ? alarm : event, row->values);
    if (r >= 0)
        r = db.TransCommit();
    if (r >= 0)
        return 0;
    db.TransRollback();
    return r;
}

// Body of the writer thread. Each round moves the queue to the end of kept, tries the first rows
// of it and removes them once committed. With 1200 rows waiting it writes 500, 500 and 200. After
// a refusal the rows stay at the front, so the order of storing is the order of queueing.
void LiveRecordStore::WriteRows()
{
    using Clock = std::chrono::steady_clock;
    const auto retry = std::chrono::milliseconds(m_timings.retryMs);
    CDataBase db;
    int opened = OpenServiceDatabase(db);
    std::vector<Row> kept; // taken from the queue, not written yet, in their order
    bool refusing = false; // the database refused the rows kept at the last try
    Clock::time_point refusedSince;
    bool reported = false;
    std::optional<Clock::time_point> closeBy;
    for (;;) {
        bool closing = false;
        {
            std::unique_lock lock(m_mutex);
            // Three cases: with nothing kept it sleeps until a row or the close comes; after a
            // refusal it pauses for the retry time; with rows left over from a successful round it
            // goes on without waiting.
            if (kept.empty())
                m_wake.wait(lock, [this] { return m_closing || !m_rows.empty(); });
            else if (refusing && !m_closing)
                m_wake.wait_for(lock, retry, [this] { return m_closing; }); // a stop tries again at once
            // Read under the same lock that empties the queue. If nothing is kept afterwards, the
            // wait above can have ended just because of the close, which makes the return below
            // correct.
            closing = m_closing;
            std::move(m_rows.begin(), m_rows.end(), std::back_inserter(kept));
            m_rows.clear();
        }
        if (kept.empty())
            return; // closing, and everything is written
        // A connection that could not be opened is tried again each round, and its error counts as
        // a refusal of the rows.
        if (opened < 0)
            opened = OpenServiceDatabase(db);
        // A transaction of a bounded size, so that another writer's wait for its turn stays short.
        const std::span<const Row> next(kept.data(), std::min(kept.size(), kRowsPerTransaction));
        const int r = opened < 0 ? opened : WriteTogether(db, next);
        const Clock::time_point now = Clock::now();
        if (r >= 0) {
            m_written += Records(next);
            kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(next.size()));
            m_kept = 0;
            refusing = false;
            continue;
        }
        // Marks the start of a run of refusals. One successful write ends the run, so the time
        // before a report is measured afresh for the next one.
        if (!refusing) {
            refusing = true;
            refusedSince = now;
            reported = false;
        }
        const int keptRecords = Records(kept);
        m_kept = keptRecords;
        // Told once per run of refusals, and not before it has lasted reportAfterMs, so a short
        // lock by another writer goes unmentioned. The callback runs on this thread, not on the UI
        // thread.
        if (!reported && now - refusedSince >= std::chrono::milliseconds(m_timings.reportAfterMs)) {
            reported = true;
            if (m_refusedReport)
                m_refusedReport(keptRecords, r);
        }
        // The time limit starts at the first refusal seen while closing, not at the call of Close.
        // Once it has passed, the remaining rows are given up and their count and error left for
        // Close to return.
        if (closing) {
            if (!closeBy)
                closeBy = now + std::chrono::milliseconds(m_timings.closeMs);
            if (now >= *closeBy) {
                m_unwritten = {keptRecords, r};
                m_kept = 0;
                return;
            }
            // While closing, the timed wait at the top of the loop is skipped; without this sleep
            // the tries would follow one another with no pause.
            std::this_thread::sleep_for(retry);
        }
    }
}

// Looks up who a card, PIN or employee number belongs to, on the store's own connection and thus
// in the caller's thread. Returns a negative value on a database error, otherwise 0. Not finding
// anybody is no error: owner then keeps its default values, as it does on failure.
int LiveRecordStore::FindOwner(const RecordIntent& r, Owner& owner)
{
    owner = Owner();
    if (!m_db || r.owner == OwnerBy::None)
        return 0;
    int result = 0;
    switch (r.owner) {
    case OwnerBy::Card:
        result = m_db->Query(QStringLiteral("SELECT e.EmployeeID, e.EmployeeName, e.Code, e.Photo FROM Card c "
                                            "JOIN Employee e ON e.EmployeeID = c.EmployeeID "
                                            "WHERE c.CardLow = ? AND c.CardHigh = ?"),
                             {CardLowWord(qint64(r.value)), CardHighWord(qint64(r.value))});
        break;
    case OwnerBy::Pin: {
        // The PIN is stored protected; its owner is found by the keyed hash beside it.
        const QString key = PinLookupKey(KeyedPin(r.value));
        // If several employees match, the lowest EmployeeID is taken, so the answer is the same
        // each time. When no key could be made, a dash is searched for, which does not match rows
        // whose PinKey is an empty text.
        result = m_db->Query(QStringLiteral("SELECT EmployeeID, EmployeeName, Code, Photo FROM Employee WHERE PinKey = ? "
                                            "ORDER BY EmployeeID LIMIT 1"),
                             {key.isEmpty() ? QStringLiteral("-") : key});
        break;
    }
    case OwnerBy::EmployeeId:
        result = m_db->Query(QStringLiteral("SELECT EmployeeID, EmployeeName, Code, Photo FROM Employee WHERE EmployeeID = ?"),
                             {qint64(r.value & 0xFFFFFFFFu)});
        break;
    case OwnerBy::None: break;
    }
    if (result < 0)
        return result;
    if (m_db->HasData()) {
        owner.employeeId = m_db->GetField(0).toInt();
        owner.name = m_db->GetField(1).toString();
        owner.code = m_db->GetField(2).toString();
        owner.photo = m_db->IsNullField(3) ? QString() : m_db->GetField(3).toString();
    }
    return 0;
}

// The values must stand in the order of the placeholders in WriteTogether. A negative employee
// number is stored as NULL, a controller's own event gets ordinal 0, and the result keeps its low
// byte, so -1 is stored as 255.
void LiveRecordStore::StoreEvent(const RecordIntent& r, int employeeId, const QString& snapshot)
{
    Queue({Kind::Event,
           {r.type, qint32(r.cardLow), qint32(r.cardHigh), employeeId >= 0 ? QVariant(employeeId) : QVariant(), r.ctrlId,
            r.time, r.controllerEvent ? 0 : r.ordinal, snapshot, r.result & 0xFF}});
}

// Same rule as for events: the order follows the alarm statement in WriteTogether, and a result of
// -1 becomes 255.
void LiveRecordStore::StoreAlarm(const RecordIntent& r, const QString& snapshot)
{
    Queue({Kind::Alarm, {r.type, r.ctrlId, r.time, r.ordinal, snapshot, r.result & 0xFF}});
}

void LiveRecordStore::StoreLog(const QString& text)
{
    Queue({Kind::Log, {text}});
}

// ---- the engine ----

MonitorEngine::MonitorEngine(MonitorVariant variant, QWidget* popupOwner)
    : m_variant(variant), m_owner(popupOwner), m_core(variant, &m_stateElements, &m_cameraElements), m_sound(&m_ownSound)
{
    // The store calls this from its writer thread, while Report and the text belong to the UI
    // thread, hence the post.
    m_store.SetRefusedReport([this](int rows, int error) {
        PostToUiThread(this, [this, rows, error] {
            Report(FailureLine(Fmt(LangText(1, kEngineReportTexts, kRowsKeptText), rows), error), kColourRed);
        });
    });
    m_remoteWait.setSingleShot(true);
    m_remoteWait.setInterval(kRemoteWaitMs);
    connect(&m_remoteWait, &QTimer::timeout, this, &MonitorEngine::ShowRemoteOpenWhenFree);
}

// The runner is stopped and joined first, because its callbacks use this object and the store.
// Closing the store then still writes the rows queued up to that point. The pop-ups' places are
// read before the windows are deleted.
MonitorEngine::~MonitorEngine()
{
    if (m_runner) {
        m_runner->Stop();
        m_runner->Join();
        m_runner.reset();
    }
    m_store.Close();
    std::vector<std::pair<int, QRect>> places;
    for (int k = 0; k < PopupRecency::kPopups; ++k)
        if (m_popups[size_t(k)])
            places.emplace_back(k, m_popups[size_t(k)]->geometry());
    StorePopupRects(UiProfile(), QString::fromLatin1(MonitorPolicy::Of(m_variant).popupContainer), places);
    for (CVideoPopWnd*& p : m_popups)
        delete p;
}

void MonitorEngine::LoadOptions()
{
    LoadMonitorOptions(UiProfile(), m_options);
    RefreshSettings();
}

void MonitorEngine::SaveOptions()
{
    SaveMonitorOptions(UiProfile(), m_options);
    RefreshSettings();
}

// Carries the options over to the core and the sound. Start calls it too, so a run begins with the
// present options.
void MonitorEngine::RefreshSettings()
{
    m_core.Settings().typeMask = m_options.TypeMask;
    m_ownSound.SetBeep(m_options.SoundDevice == 1);
}

void MonitorEngine::SetLists(CAcDockEventList* events, CAcDockAlarmList* alarms)
{
    m_events = events;
    m_alarms = alarms;
}

void MonitorEngine::Report(const QString& text, uint32_t colour)
{
    if (m_report)
        m_report(text, colour);
}

// Begins monitoring the given targets. Returns false if a runner exists, even one that is already
// stopping, or if the new one does not start; in the latter case the store is closed again. The
// store is opened before the runner starts, since its callbacks queue rows there.
bool MonitorEngine::Start(std::vector<MonitorTarget> targets)
{
    if (m_runner)
        return false;
    RefreshSettings();
    MonitorSettings& s = m_core.Settings();
    s.mayOpenRemotely = g_user.HasRight(kRightRemoteOpen) != 0;
    s.videoDevice = !GlobalDvrLink().NoDevice;
    m_core.Reset();
    m_monitored.clear();
    m_stopping = false;
    m_store.Open();
    MonitorRunnerHost host;
    host.receiver = this;
    host.report = [this](const QString& text, uint32_t colour) { Report(text, colour); };
    host.log = [this](const QString& text) { m_store.StoreLog(text); };
    host.started = [this](const MonitorContext& c) { m_monitored.push_back(c); };
    host.batch = [this](const MonitorContext& c, const MonitorBatch& b) { OnBatch(c, b); };
    host.ended = [this](int result, const std::vector<MonitorContext>& contexts) { OnEnded(result, contexts); };
    m_runner = std::make_unique<MonitorRunner>(std::move(host), m_pending);
    if (!m_runner->Start(std::move(targets))) {
        m_runner.reset();
        m_store.Close();
        return false;
    }
    return true;
}

// Asks the runner to end and returns at once; m_runner stays set until OnEnded. From here on
// m_stopping keeps new door questions from appearing and a late OK from being sent.
void MonitorEngine::Stop()
{
    if (!m_runner)
        return;
    m_stopping = true;
    // An opening confirmed but not yet sent (it waited for the Stop question's answer) goes with
    // the monitoring, and the operator hears of it.
    PendingOpen::Request dropped;
    if (m_pending.Take(dropped) != PendingOpen::Taken::Nothing)
        Report(Fmt(LangText(1, kEngineReportTexts, kNotOpenedStoppedText), dropped.text), kColourRed);
    // A request still waiting for another box to be answered goes with the monitoring.
    m_remoteWaiting = false;
    m_remoteWait.stop();
    m_runner->Stop();
}

// Asks whether to stop while door commands are held back. answered is called with the reply before
// the hold is lifted, so a stop made there takes effect before another opening can begin.
void MonitorEngine::AskStop(const std::function<bool()>& confirm, const std::function<void(bool)>& answered)
{
    MonitorRunner* held = m_runner.get();
    {
        // The hold is in force before the question shows: no door command begins from now on, and
        // one under way (a door opening confirmed a moment ago) has gone out first.
        DoorCommandHold doors;
        if (held)
            held->Hold();
        WaitWhileNoDeadLock([] { return DoorCommandGate::CommandUnderWay(); });
        const bool stop = confirm();
        answered(stop);
    }
    // The thread may have ended meanwhile (and gone with its gate).
    if (held && m_runner.get() == held)
        held->Release();
}

void MonitorEngine::WaitEnded()
{
    // As every wait for a worker: the program's own events go on (the end arrives as one), the
    // operator's input is dropped until the monitor has ended.
    WaitWhileNoDeadLock([this] {
        // The thread is through, but its end still waits as a posted event. Delivering it here
        // runs OnEnded, which clears m_runner and so ends this wait.
        if (m_runner && m_runner->Finished())
            QCoreApplication::sendPostedEvents(this);
        return m_runner != nullptr;
    });
}

// Finishes a run, whether asked for or not. Offline records are applied while the store is still
// open, so that they are written too. The signal comes last, when m_runner is empty, so its
// receiver may call Start again.
void MonitorEngine::OnEnded(int result, const std::vector<MonitorContext>& contexts)
{
    // Batches posted before the end are carried out first.
    HandlePending();
    MonitorOutput out;
    for (const MonitorContext& c : contexts)
        m_core.Offline(c, out);
    Apply(out);
    if (m_runner)
        m_runner->Join();
    m_runner.reset();
    m_monitored.clear();
    m_stopping = false;
    const LiveRecordStore::Unwritten unwritten = m_store.Close();
    if (unwritten.rows > 0)
        Report(FailureLine(Fmt(LangText(1, kEngineReportTexts, kRowsNotStoredText), unwritten.rows), unwritten.error),
               kColourRed);
    DropRemoteRequest();
    emit ended(result);
}

// Posts once, for the first batch in an empty queue; five batches arriving before the UI thread
// gets round to them are carried out by one call of HandlePending.
void MonitorEngine::OnBatch(const MonitorContext& context, const MonitorBatch& batch)
{
    m_pendingBatches.emplace_back(context, batch);
    if (m_pendingBatches.size() == 1)
        PostToUiThread(this, [this] { HandlePending(); });
}

// Carries out the waiting batches in their order. Showing a record can run events and lead back
// here, so a nested call returns at once and leaves its batches in the queue.
void MonitorEngine::HandlePending()
{
    if (m_handling || m_pendingBatches.empty())
        return;
    m_handling = true;
    std::vector<std::pair<MonitorContext, MonitorBatch>> batches;
    // The queue is swapped out first: OnBatch may add to m_pendingBatches during the loop, which
    // would upset an iteration over that same vector.
    batches.swap(m_pendingBatches);
    bool shown = false;
    for (const auto& [context, batch] : batches) {
        const MonitorOutput out = m_core.Handle(context, batch);
        ApplyRecords(out);
        shown = shown || !out.records.empty();
    }
    m_handling = false;
    if (shown)
        emit recordsShown();
    // Batches that came in during the loop had their post used up by a nested call that returned
    // early; without another post they would lie there until the end of the run.
    if (!m_pendingBatches.empty())
        PostToUiThread(this, [this] { HandlePending(); });
}

// States go first, so the map already shows the new state when a record opens a pop-up. No signal
// is sent from here: HandlePending sends one for all its batches, Apply one for its output.
void MonitorEngine::ApplyRecords(const MonitorOutput& out)
{
    for (const StateIntent& s : out.states)
        m_stateElements.Apply(s);
    for (const ReportIntent& r : out.reports)
        Report(r.text, r.colour);
    for (const RecordIntent& r : out.records) {
        if (r.alarm)
            ShowAlarm(r);
        else
            ShowEvent(r);
    }
}

void MonitorEngine::Apply(const MonitorOutput& out)
{
    ApplyRecords(out);
    if (!out.records.empty())
        emit recordsShown();
}

// Brings up the record's camera and starts a recording under a new name, which is returned for the
// row. The name is empty without a camera, without a video device or if the recording does not
// start. In that last case the number is used up all the same, so gaps can occur.
QString MonitorEngine::TakeSnapshot(const RecordIntent& r)
{
    if (r.camera < 0 || !m_core.Settings().videoDevice)
        return {};
    ShowCamera(r.camera, r.cameraElement);
    const int n = SnapshotsOf(m_variant).Next();
    const QDateTime at = TimeOf(r.at);
    QString name = VideoSystemSetting() != 0 ? RecorderSnapshotName(at, n, r.camera) : PictureSnapshotName(at, n);
    if (GetVideoManage()->StartRecord(r.camera, name) < 0)
        name.clear();
    return name;
}

// Stores an event, shows it in the list and sets off what belongs to it. An event of the
// controller itself takes the short way: no owner, snapshot, photo or door question. Both ways
// build twelve columns in the same order, which the list depends on.
void MonitorEngine::ShowEvent(const RecordIntent& r)
{
    QStringList row;
    if (r.controllerEvent) {
        m_store.StoreEvent(r, -1, QString());
        ++m_storedEvents;
        row = {LangText(1, kEngineEventTexts, unsigned(r.result + kStateEventTexts)), QString(), QString(), QString(), r.time,
               r.ctrlName, QString(), QString(), QString(), QString(), QStringLiteral("-1"), QString()};
        if (m_events)
            m_events->AddRow(row, GrantedRowColour());
        if (r.sound)
            m_sound->Play(MonitorSound::Event);
        return;
    }
    const QString snapshot = TakeSnapshot(r);
    LiveRecordStore::Owner owner;
    // The result is not checked: after a failed lookup the owner has its default values, and the
    // event is stored and shown nonetheless.
    m_store.FindOwner(r, owner);
    m_store.StoreEvent(r, owner.employeeId, snapshot);
    ++m_storedEvents;

    QString type = LangText(1, kEngineEventTexts, unsigned(r.type + 10));
    // Type 4 has a reason added to its text: result 3 gives text 14 followed by text 43. A result
    // of -1 means there is none to add.
    if (r.type == 4 && r.result != -1)
        type += LangText(1, kEngineEventTexts, unsigned(r.result + kResultTexts));
    const QString card = r.owner == OwnerBy::Card
                             ? CardDisplayText(r.value, GetVersionControl()->m_nCardFormat)
                             : QString();
    const QString camera = r.camera >= 0 ? QString::number(r.camera)
                                         : m_core.Policy().cameraNoneAsDash ? QStringLiteral("-1") : QString();
    const QString employee = QString::number(owner.employeeId);
    row = {type,       card,        owner.name, owner.code, r.time,   r.ctrlName,
           r.doorName, r.pointName, snapshot,   owner.photo, camera, employee};
    if (m_events)
        m_events->AddRow(row, r.refused ? RefusedRowColour() : GrantedRowColour());
    if (m_photo)
        m_photo->ShowEmployee(employee);
    if (r.remoteOpen) {
        const QString text = r.ctrlName + QStringLiteral("-") + r.doorName;
        // Put off by a post, so that the question does not come up in the middle of this record.
        // The values are copied because r belongs to an output that is gone by then.
        PostToUiThread(this, [this, id = r.ctrlId, door = r.remoteDoor, text] { AskRemoteOpen(id, door, text); });
    }
    if (r.sound)
        m_sound->Play(MonitorSound::Event);
}

void MonitorEngine::ShowAlarm(const RecordIntent& r)
{
    // Taken before the row is stored, because the snapshot's name is part of the row. The alarm is
    // stored even when no list is set.
    const QString snapshot = TakeSnapshot(r);
    m_store.StoreAlarm(r, snapshot);
    ++m_storedAlarms;
    QString type = LangText(1, kEngineAlarmTexts, unsigned(r.type + 10));
    if (r.result != -1)
        type += LangText(1, kEngineAlarmTexts, unsigned(r.result + kResultTexts));
    if (m_alarms)
        m_alarms->AddRow({type, r.time, r.ctrlName, r.pointName, snapshot, QString::number(r.camera)}, GrantedRowColour());
    if (r.sound)
        m_sound->Play(MonitorSound::Alarm);
}

// Shows a camera in one of a fixed number of pop-ups; m_recency chooses which and reports through
// fresh whether it must change to this camera. Windows are made at first use and kept for reuse,
// so title and channel are set again just when fresh is true.
void MonitorEngine::ShowCamera(int camera, const QString& elementName)
{
    bool fresh = false;
    const int index = m_recency.Take(camera, fresh);
    // A reference to the slot, so that the new window below is entered in m_popups, where the
    // destructor finds it.
    CVideoPopWnd*& popup = m_popups[size_t(index)];
    if (!popup) {
        popup = new CVideoPopWnd(m_owner, index);
        PlaceWindowOnScreen(
            popup, PopupStartRect(UiProfile(), QString::fromLatin1(MonitorPolicy::Of(m_variant).popupContainer), index));
        connect(popup, &CVideoPopWnd::popupClosed, this, &MonitorEngine::OnPopupClosed);
        connect(popup, &CVideoPopWnd::selectChannel, this, &MonitorEngine::popupMenuRequested);
    }
    if (fresh) {
        QString title;
        if (m_popupTitle) {
            title = m_popupTitle(camera, elementName);
        } else {
            title = GetVideoManage()->GetChannelName(camera);
            if (!elementName.isEmpty())
                title += QStringLiteral(" | ") + elementName;
        }
        popup->setWindowTitle(title);
        if (m_popupOpening)
            m_popupOpening(camera);
        popup->ShowChannel(camera);
    }
    // A box awaiting an answer (the door opening's above all) stays over the pop-up. The keys stay
    // with the window that has them (a box, the window the operator works in): events that pop up
    // cameras one after another never take them away.
    QWidget* box = BoxAwaitingAnswer();
    if (!box && m_remoteDialog)
        box = m_remoteDialog;
    QWidget* keys = QApplication::activeWindow();
    popup->setAttribute(Qt::WA_ShowWithoutActivating, true);
    popup->show();
    popup->raise();
    if (box)
        box->raise();
    if (keys && keys != popup)
        keys->activateWindow();
}

void MonitorEngine::OnPopupClosed(int popup, int camera)
{
    if (popup < 0 || popup >= PopupRecency::kPopups)
        return;
    m_recency.Closed(popup, camera);
    if (m_popupClosed && camera >= 0)
        m_popupClosed(camera);
}

// Takes a request to open a door. The same door as in the box restarts that box; any other is
// noted as next, replacing one already waiting. While a box for door 1 is shown, requests for 2
// and then 3 leave 3 to be asked.
void MonitorEngine::AskRemoteOpen(int ctrlId, int door, const QString& text)
{
    if (!m_runner || m_stopping)
        return;
    // Its countdown runs from its arrival, also while it waits for another box to be answered.
    const PendingOpen::Request request{ctrlId, door, text, Ticks() + uint32_t(RemoteOpenCountdown::kStartMs)};
    if (m_remoteDialog && m_remoteShown.ctrlId == ctrlId && m_remoteShown.door == door) {
        // The door shown asks again: its countdown starts again.
        m_remoteDialog->Restart(text);
        return;
    }
    // Another door waits for the answer to the one shown, so that no answer lands on a door the
    // operator has not read; of those waiting, the last one asks next.
    m_remoteNext = request;
    m_remoteWaiting = true;
    ShowRemoteOpenWhenFree();
}

// Finds an open modal box or menu other than the door question itself, which would otherwise be
// taken for the box it has to wait for.
QWidget* MonitorEngine::BoxAwaitingAnswer() const
{
    QWidget* box = QApplication::activeModalWidget();
    if (!box)
        box = QApplication::activePopupWidget();
    return box && box != m_remoteDialog ? box : nullptr;
}

// Installed on the application while a door question exists, so it sees the events of every
// object; the test of the event type comes first to keep that cheap. It passes the event on and
// does not swallow it.
bool MonitorEngine::eventFilter(QObject* watched, QEvent* e)
{
    // Another box or a menu of the program comes up while the door opening's box asks: the box,
    // which stays over the program's windows, steps aside until that one is answered.
    if (e->type() == QEvent::Show && watched->isWidgetType() && watched != m_remoteDialog && m_remoteDialog &&
        m_remoteDialog->isVisible()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && (w->isModal() || w->windowType() == Qt::Popup)) {
            // Remembered because a window shown again after hiding may be placed elsewhere by the
            // window system.
            m_remoteAt = m_remoteDialog->pos();
            m_remoteDialog->hide();
            m_remoteWait.start();
        }
    }
    return QObject::eventFilter(watched, e);
}

// Shows the door question as soon as no other box is open, and otherwise starts the timer to look
// again. A box that stepped aside comes before a waiting request. It can be called at any moment,
// since with nothing to show it does nothing.
void MonitorEngine::ShowRemoteOpenWhenFree()
{
    if (m_remoteDialog && !m_remoteDialog->isVisible()) {
        // The box that stepped aside comes back once the other box is answered, as if anew.
        if (BoxAwaitingAnswer()) {
            m_remoteWait.start();
            return;
        }
        m_remoteDialog->move(m_remoteAt);
        m_remoteDialog->show();
        m_remoteDialog->activateWindow();
        return;
    }
    if (!m_remoteWaiting || m_remoteDialog)
        return;
    // A click meant for another box must not land on this one: it comes once that box is answered.
    if (BoxAwaitingAnswer()) {
        m_remoteWait.start();
        return;
    }
    m_remoteWaiting = false;
    // The signed difference stays right when the 32-bit tick count wraps: with deadline 5 and
    // ticks at 0xFFFFFFF0 it is -21, so 21 ticks remain. A plain comparison would call that too
    // late.
    if (int32_t(Ticks() - m_remoteNext.deadline) >= 0) {
        // It ran out while it waited: nothing opens, and the operator hears that it came too late.
        Report(Fmt(LangText(1, kEngineReportTexts, kLateText), m_remoteNext.text), kColourRed);
        return;
    }
    m_remoteShown = m_remoteNext;
    auto* dialog = new CAcDlgRemoteOpen(m_remoteShown.text, m_owner, m_tickClock);
    dialog->CountUntil(m_remoteShown.deadline);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_remoteDialog = dialog;
    // The door is captured by value, so the answer belongs to the door this box showed. An OK
    // after the monitoring has ended or begun to stop sends nothing. The request is set before
    // Wake, so that the runner finds it when it looks.
    connect(dialog, &QDialog::finished, this, [this, dialog, shown = m_remoteShown](int answer) {
        if (answer == IDOK && m_runner && !m_stopping) {
            PendingOpen::Request request = shown;
            // The opening is good as long as the countdown would have run.
            request.deadline = dialog->Deadline();
            m_pending.Set(request);
            m_runner->Wake();
        }
        // Cleared before the next question is posted, because ShowRemoteOpenWhenFree returns while
        // a dialog is still set.
        m_remoteDialog = nullptr;
        qApp->removeEventFilter(this);
        // The door that waited asks now.
        if (m_remoteWaiting)
            PostToUiThread(this, [this] { ShowRemoteOpenWhenFree(); });
    });
    // It holds no window: the operator reads the lists and can stop monitoring while it asks. It
    // comes up with the keys, so that Esc answers it at once (OK waits until the door was seen).
    qApp->installEventFilter(this);
    dialog->show();
    dialog->activateWindow();
}

// A clock set from outside replaces the system's, and the dialog is given the same one, so
// deadline and countdown agree.
uint32_t MonitorEngine::Ticks() const
{
    return m_tickClock ? m_tickClock() : RemoteOpenTicks();
}

void MonitorEngine::DropRemoteRequest()
{
    // Cleared before the reject below, whose finished handler would otherwise post the next
    // waiting question. The rejected box counts as not confirmed, so no opening is sent.
    m_remoteWaiting = false;
    m_remoteWait.stop();
    if (m_remoteDialog)
        m_remoteDialog->reject();
}

#include "moc_MonitorEngine.cpp"
