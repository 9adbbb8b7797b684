#pragma once

// The start-up upload: the event and alarm memories of every controller into the database, as
// the program asks for it when it starts. Each batch is stored as it is read and a memory is
// cleared only once all it held is stored (UploadRecordMemory), so a run cut anywhere loses
// nothing and a re-run stores nothing twice.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

inline constexpr quint64 kStartupEvents = 1u << 0;
inline constexpr quint64 kStartupAlarms = 1u << 1;

// How a run reports (called on the worker).
class StartupProgress {
public:
    virtual ~StartupProgress() = default;
    virtual void Status(const QString& text) = 0;   // the controller in hand
    virtual void Step() = 0;                        // one step of the bar
    virtual void SetPosition(int percent) = 0;
    // A memory of the controller lost records to a reply cut while they were read (kRecordsMayBeMissing).
    virtual void RecordsMayBeMissing(const QString& /*controller*/) {}
};

// The bar steps after every this many batches read.
inline constexpr int kBatchesPerStep = 8;
// The pause between a controller's event and alarm phases.
inline constexpr int kPhasePauseMs = 1000;

// Waits `ms`, or less once the stop flag is set.
using PhasePause = std::function<void(int ms, const std::atomic<int>& stop)>;
void WaitUnlessStopped(int ms, const std::atomic<int>& stop);

// Uploads the memories that `tasks` names (kStartupEvents, kStartupAlarms) of every controller of
// table Controller. 0 when all went well or the run was stopped, 1 when a controller, a read, a
// store or a clearing failed (the others were still served), or the negative code of opening the
// database or of the controller query (no controller touched).
int StartupUpload(quint64 tasks, std::atomic<int>* stop, StartupProgress& progress,
                  const PhasePause& pause = WaitUnlessStopped);
