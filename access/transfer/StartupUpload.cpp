#include "access/transfer/StartupUpload.h"

#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/EventUpload.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/WorkerGate.h"
#include "core/db/DataBase.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kStartupEventSection = 0xD0000018;
constexpr unsigned kStartupAlarmSection = 0xD0000019;
constexpr int kDonePercent = 100;
constexpr int kPauseSliceMs = 10;

// One memory of an open controller through `Store`, counting the batches read.
template <class Store>
int UploadMemory(OpenedController& device, CDataBase& db, const CControllerData& controller, Store& store,
                 const std::atomic<int>& stop, int& batches, StartupProgress& progress)
{
    // The events may have left the controller closed (it is opened again to see its clearing take).
    if (!device.Handle()) {
        const int r = device.Open(controller, &stop);
        if (r < 0)
            return r;
    }
    const int r = UploadThrough(device, db, controller, store, &stop, nullptr, nullptr, [&] {
        if (++batches % kBatchesPerStep == 0)
            progress.Step();
    });
    return EmptyMemoryIsDone(r);
}

// A memory's result, with records that may be missing told to `progress` by the controller's name.
int Told(int result, const CControllerData& controller, StartupProgress& progress)
{
    if (result == kRecordsMayBeMissing)
        progress.RecordsMayBeMissing(controller.CtrlName);
    return result;
}

} // namespace

void WaitUnlessStopped(int ms, const std::atomic<int>& stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (stop.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseSliceMs));
}

int StartupUpload(quint64 tasks, std::atomic<int>* stop, StartupProgress& progress, const PhasePause& pause)
{
    const std::atomic<int> never{0};
    const std::atomic<int>& stopFlag = stop ? *stop : never;
    // One connection reads the controllers, the other stores the records.
    CDataBase list;
    CDataBase store;
    int r = OpenServiceDatabase(list);
    if (r < 0 || (r = OpenServiceDatabase(store)) < 0)
        return r;
    std::vector<CControllerData> controllers;
    const CAcServer rows;
    for (r = list.Query(QStringLiteral("SELECT * FROM Controller")); r >= 0 && list.HasData(); r = list.MoveNext()) {
        controllers.emplace_back();
        rows.ControllerFromRow(list, controllers.back());
    }
    if (r < 0)
        return r;
    list.Close();

    bool failed = false;
    for (const CControllerData& controller : controllers) {
        // Before each controller, between its two memories and before each read (in
        // UploadRecordMemory) it waits at its worker's gate while the Stop question is up.
        WaitAtWorkerGate();
        if (stopFlag.load() != 0)
            break;
        OpenedController device;
        if (device.Open(controller, &stopFlag) < 0) {
            failed = true;
            continue;
        }
        int batches = 0;
        if (tasks & kStartupEvents) {
            progress.Status(Fmt(LangText(1, kStartupEventSection, 66), controller.CtrlName));
            // Events without a card, PIN or employee number keep the value of the last one with one.
            EventStore events(store, controller, false, true);
            failed |= Told(UploadMemory(device, store, controller, events, stopFlag, batches, progress), controller, progress) < 0;
        }
        if (tasks & kStartupAlarms) {
            if (tasks & kStartupEvents) {
                pause(kPhasePauseMs, stopFlag);
                WaitAtWorkerGate();
                if (stopFlag.load() != 0)
                    break;
            }
            progress.Status(Fmt(LangText(1, kStartupAlarmSection, 25), controller.CtrlName));
            AlarmStore alarms(store, controller);
            failed |= Told(UploadMemory(device, store, controller, alarms, stopFlag, batches, progress), controller, progress) < 0;
        }
    }
    progress.SetPosition(kDonePercent);
    // A stopped run warns of nothing.
    return failed && stopFlag.load() == 0 ? 1 : 0;
}
