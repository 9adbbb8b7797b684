#pragma once

// What the three monitor panes share on the user-interface thread: the monitor thread, the rules
// of MonitorCore, and carrying out their intents — element states, stored rows in EventRecordRT
// and AlarmRecordRT, list rows, the employee's photo, camera pop-ups and snapshots, sounds and the
// remote door opening confirmation. A pane gives it its element maps, lists, photo pane and
// report line; the pane's own controls stay the pane's.

#include "access/monitor/live/MonitorCore.h"
#include "access/monitor/live/MonitorOptions.h"
#include "access/monitor/live/MonitorRunner.h"
#include "access/monitor/live/RemoteOpen.h"
#include "access/monitor/live/SoundSink.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <QPoint>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CAcDockAlarmList;
class CAcDockEventList;
class CDataBase;
class CDockPhoto;
class CMapElement2;
class CVideoPopWnd;
class QWidget;

// Elements found by (CtrlID, ordinal, type): registered ones (a floor map's, doors with their
// points) or those a finder gives (the door icon grid's). States are set through it.
class MonitorElementIndex : public IMonitorElements {
public:
    using Finder = std::function<CMapElement2*(int ctrlId, int ordinal, int type)>;

    void SetFinder(Finder finder) { m_finder = std::move(finder); }
    // Registers top-level elements and the points of doors.
    void Register(const std::vector<CMapElement2*>& elements);
    void Clear();
    bool Empty() const { return m_elements.empty() && !m_finder; }
    CMapElement2* Element(int ctrlId, int ordinal, int type) const;
    bool Find(int ctrlId, int ordinal, int type, MonitorElementInfo& info) const override;
    // Sets a state; nothing for an element that does not exist.
    void Apply(const StateIntent& state) const;
    // The CtrlIDs that own elements, and each one's point masks.
    std::vector<MonitorTarget> Targets() const;

private:
    Finder m_finder;
    std::unordered_map<uint64_t, CMapElement2*> m_elements;
};

// How the writer of the live rows meets a database that refuses them (another connection holds
// it, as a record upload does for its whole read).
struct LiveStoreTimings {
    int retryMs = 100;         // between two tries of the rows kept
    int reportAfterMs = 30000; // refused this long: the operator hears of it, once per spell
    int closeMs = 2000;        // after monitoring stops, how long the rows kept are still tried
};

// The stored rows of live records and the owners of events. Owners are read on the caller's
// connection; rows are written by a thread of their own, so that no commit holds the
// user-interface thread. Rows the database refuses are kept, in their order, and tried again with
// the rows that follow until it takes them; each row is written once.
class LiveRecordStore {
public:
    struct Owner {
        int employeeId = -1;
        QString name;
        QString code;
        QString photo;
    };
    // Called on the writer's thread: rows (without log lines) kept since the database began
    // refusing them reportAfterMs ago, and its last error.
    using RefusedReport = std::function<void(int rows, int error)>;

    LiveRecordStore() = default;
    ~LiveRecordStore();
    LiveRecordStore(const LiveRecordStore&) = delete;
    LiveRecordStore& operator=(const LiveRecordStore&) = delete;

    // Both are set before Open.
    void SetTimings(const LiveStoreTimings& timings) { m_timings = timings; }
    void SetRefusedReport(RefusedReport report) { m_refusedReport = std::move(report); }

    int Open();
    // Writes what is queued, trying for closeMs at most, then ends the writer. The rows it could
    // not write (without log lines), and the database's last error for them.
    struct Unwritten {
        int rows = 0;
        int error = 0;
    };
    Unwritten Close();
    int FindOwner(const RecordIntent& record, Owner& owner);
    void StoreEvent(const RecordIntent& record, int employeeId, const QString& snapshot);
    void StoreAlarm(const RecordIntent& record, const QString& snapshot);
    // An operator log line on the writer's connection (another writer would meet its lock).
    void StoreLog(const QString& text);
    // Rows written so far, and rows kept because the database refuses them now.
    int Written() const { return m_written.load(); }
    int Kept() const { return m_kept.load(); }

private:
    enum class Kind { Event, Alarm, Log };
    struct Row {
        Kind kind = Kind::Event;
        QVariantList values;
    };
    void Queue(Row row);
    void WriteRows();
    // The rows in one transaction: 0 when committed, else the error (nothing written).
    static int WriteTogether(CDataBase& db, std::span<const Row> rows);
    static int Records(std::span<const Row> rows);

    LiveStoreTimings m_timings;
    RefusedReport m_refusedReport;
    std::unique_ptr<CDataBase> m_db;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Row> m_rows;
    bool m_closing = false;
    Unwritten m_unwritten; // the writer's last word, read after it has ended
    std::atomic<int> m_written{0};
    std::atomic<int> m_kept{0};
};

class MonitorEngine : public QObject {
    Q_OBJECT
public:
    // popupOwner: the window that owns the camera pop-ups and the confirmation dialog.
    MonitorEngine(MonitorVariant variant, QWidget* popupOwner);
    ~MonitorEngine() override;

    MonitorCore& Core() { return m_core; }
    MonitorOptions& Options() { return m_options; }
    // Reads "AcMonitorOption" (at the pane's creation).
    void LoadOptions();
    void SaveOptions();
    MonitorElementIndex& StateElements() { return m_stateElements; }
    MonitorElementIndex& CameraElements() { return m_cameraElements; }

    void SetLists(CAcDockEventList* events, CAcDockAlarmList* alarms);
    void SetPhoto(CDockPhoto* photo) { m_photo = photo; }
    void SetReport(std::function<void(const QString&, uint32_t)> report) { m_report = std::move(report); }
    void SetSound(ISoundSink* sound) { m_sound = sound ? sound : &m_ownSound; }
    // The clock of the confirmation's countdown and of the confirmed opening's deadline.
    void SetTickClock(CAcDlgRemoteOpen::TickClock clock)
    {
        m_tickClock = clock;
        m_pending.SetClock(std::move(clock));
    }
    // The video monitor titles its pop-ups after its wall panes and shows a camera on the wall
    // again once its pop-up closes.
    void SetPopupTitle(std::function<QString(int camera, const QString& elementName)> title)
    {
        m_popupTitle = std::move(title);
    }
    void SetPopupClosed(std::function<void(int camera)> closed) { m_popupClosed = std::move(closed); }
    // Called before a pop-up starts showing a camera (the map monitor's camera view lets go of it).
    void SetPopupOpening(std::function<void(int camera)> opening) { m_popupOpening = std::move(opening); }
    CAcDockEventList* EventList() const { return m_events; }
    CAcDockAlarmList* AlarmList() const { return m_alarms; }

    // Starts the monitor thread on the targets; false when it cannot start.
    bool Start(std::vector<MonitorTarget> targets);
    // Asks the thread to end; ended() follows once it has cleaned up.
    void Stop();
    // The Stop question: before confirm() shows it, the hold is in force: the thread is held before
    // its next controller or round, no door command of the monitors begins (a confirmed opening
    // waits for the answer), and one under way has gone out (the wait serves events and drops
    // input). The answer goes to answered() before the thread and the door commands go on.
    void AskStop(const std::function<bool()>& confirm, const std::function<void(bool)>& answered);
    bool Running() const { return m_runner != nullptr; }
    // The monitor thread waits at its gate (a Stop question is up).
    bool HeldAtGate() const { return m_runner && m_runner->WaitingAtGate(); }
    bool Stopping() const { return m_runner && m_stopping; }
    // Serves events until the thread has ended (stop it first).
    void WaitEnded();

    // A batch of a controller (the thread posts them here). Batches that arrive together are
    // carried out together, their rows stored in one transaction.
    void OnBatch(const MonitorContext& context, const MonitorBatch& batch);
    // Carries out the batches received so far.
    void HandlePending();
    // The controllers monitored right now.
    const std::vector<MonitorContext>& Monitored() const { return m_monitored; }

    // The confirmation shown now, or null.
    CAcDlgRemoteOpen* RemoteDialog() const { return m_remoteDialog; }
    PendingOpen& Pending() { return m_pending; }
    // Shows a camera in a pop-up (the least recent one unless it shows already).
    void ShowCamera(int camera, const QString& elementName);

    // A pop-up stopped showing a camera (WM_USER+420): it was closed, or it was taken for another
    // camera. Either way the camera may show where it showed before.
    void OnPopupClosed(int popup, int camera);
    CVideoPopWnd* Popup(int index) const { return m_popups[size_t(index)]; }
    const PopupRecency& Popups() const { return m_recency; }

    int StoredEvents() const { return m_storedEvents; }
    int StoredAlarms() const { return m_storedAlarms; }
    // Rows the writer has put into the database, and rows it keeps while the database refuses them.
    int RowsWritten() const { return m_store.Written(); }
    int RowsKept() const { return m_store.Kept(); }
    // Set before Start.
    void SetStoreTimings(const LiveStoreTimings& timings) { m_store.SetTimings(timings); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

signals:
    void ended(int result);
    void recordsShown();
    // The operator asked for the menu of a pop-up's camera.
    void popupMenuRequested(int camera);

private:
    void Report(const QString& text, uint32_t colour);
    void Apply(const MonitorOutput& out);
    void ApplyRecords(const MonitorOutput& out);
    void ShowEvent(const RecordIntent& r);
    void ShowAlarm(const RecordIntent& r);
    QString TakeSnapshot(const RecordIntent& r);
    void AskRemoteOpen(int ctrlId, int door, const QString& text);
    // Another modal box or a pop-up menu of the program, open now (null: none).
    QWidget* BoxAwaitingAnswer() const;
    // Shows the confirmation of the request that waits unless a box awaits its answer; then it
    // looks again shortly (or once the door opening's box is answered).
    void ShowRemoteOpenWhenFree();
    void DropRemoteRequest();
    // Now on the clock of the countdowns.
    uint32_t Ticks() const;
    void OnEnded(int result, const std::vector<MonitorContext>& contexts);
    void RefreshSettings();

    MonitorVariant m_variant;
    QPointer<QWidget> m_owner;
    MonitorElementIndex m_stateElements;
    MonitorElementIndex m_cameraElements;
    MonitorCore m_core;
    MonitorOptions m_options;
    SoundSink m_ownSound;
    ISoundSink* m_sound;
    CAcDockEventList* m_events = nullptr;
    CAcDockAlarmList* m_alarms = nullptr;
    CDockPhoto* m_photo = nullptr;
    std::function<void(const QString&, uint32_t)> m_report;
    LiveRecordStore m_store;
    PendingOpen m_pending;
    std::unique_ptr<MonitorRunner> m_runner;
    bool m_stopping = false;
    std::vector<MonitorContext> m_monitored;
    QPointer<CAcDlgRemoteOpen> m_remoteDialog;
    PendingOpen::Request m_remoteShown;  // the door the box asks for
    PendingOpen::Request m_remoteNext;   // the door that asks next, good until its deadline
    bool m_remoteWaiting = false; // m_remoteNext waits for a box to be answered
    QPoint m_remoteAt;            // where the box was before it stepped aside
    QTimer m_remoteWait;
    CAcDlgRemoteOpen::TickClock m_tickClock;
    std::array<CVideoPopWnd*, PopupRecency::kPopups> m_popups{};
    std::function<QString(int, const QString&)> m_popupTitle;
    std::function<void(int)> m_popupClosed;
    std::function<void(int)> m_popupOpening;
    PopupRecency m_recency;
    std::vector<std::pair<MonitorContext, MonitorBatch>> m_pendingBatches;
    bool m_handling = false;
    int m_storedEvents = 0;
    int m_storedAlarms = 0;
};
