/*
 * Lists the controllers that have alarm records and runs device commands on the selected ones. The
 * constructor ties three commands to their handlers and to CommandEnabled. Each handler passes its
 * message texts and one server call to StartCommand, which copies the selection into a
 * ControllerCommand and starts a worker. There runCommandWalk takes the targets one by one,
 * sharing the pane's stop flag with the server calls.
 */
#include "access/config/alarm/AlarmPane.h"

#include "access/service/AcServer.h"
#include "core/User.h"

using namespace record_frame;

namespace {

RecordPaneSpec AlarmPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = CAcDockAlarmPane::kSection;
    spec.menuSection = CAcDockAlarmPane::kMenuSection;
    spec.toolTipSection = int(CAcDockAlarmPane::kSection);
    spec.helpTopic = CAcDockAlarmPane::kHelpTopic;
    spec.rootText = {1, CAcDockAlarmPane::kSection, 1};
    spec.recordImage = CAcDockAlarmPane::kCtrlImage;
    spec.newRecordText = {-1, 0, 0};
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {kCmdDownloadSetup, "Download Alarm Setup"},
                 {CAcDockAlarmPane::kCmdReleaseAlarm, "Release Alarm"},
                 {CAcDockAlarmPane::kCmdEnableGuard, "Enable Guard"},
                 {CAcDockAlarmPane::kCmdDisableGuard, "Disable Guard"}};
    spec.hasDownloadSetup = true;
    // Kept in the menu in every mode.
    spec.downloadForm = DownloadSetupForm::EnableRuleOnly;
    // Matches DeleteEnabled and DeleteRecord, which refuse and do nothing: controllers can't be
    // removed from this list.
    spec.deleteCommand = false;
    return spec;
}

// The texts of the device commands in the command section.
constexpr unsigned S = CAcDockAlarmPane::kCommandSection;
const TextIds kReleaseIds{.section = S, .begin = 16, .done = 17, .anyFailed = 20, .itemDone = 19, .itemFailed = 18,
                          .logChanged = 25, .itemUnknown = 37, .anyUnknown = 38};
const TextIds kGuardOnIds{.section = S, .begin = 27, .done = 28, .anyFailed = 31, .itemDone = 30, .itemFailed = 29,
                          .logChanged = 27, .itemUnknown = 39, .anyUnknown = 40};
const TextIds kGuardOffIds{.section = S, .begin = 32, .done = 33, .anyFailed = 36, .itemDone = 35, .itemFailed = 34,
                           .logChanged = 26, .itemUnknown = 41, .anyUnknown = 42};

// A device command over copies of the selected controllers' ids and names.
struct ControllerCommand : CommandWalkTarget {
    // Holds values rather than tree items or record pointers, so the worker doesn't depend on the
    // list staying unchanged during the walk.
    struct Target {
        int ctrlId;
        QString name;
    };
    int count() const override { return int(targets.size()); }
    QString name(int index) const override { return targets[size_t(index)].name; }
    int run(int index) override { return operation(stop, targets[size_t(index)].ctrlId); }

    std::vector<Target> targets;
    std::function<int(std::atomic<int>*, int)> operation;
    // Null until StartCommand sets it, which must happen before the worker starts because the walk
    // dereferences it.
    std::atomic<int>* stop = nullptr;
};

} // namespace

CAcDockAlarmPane::CAcDockAlarmPane() : RecordPane(AlarmPaneSpec())
{
    AddCommand(kCmdReleaseAlarm, [this] { ReleaseAlarm(); });
    AddCommand(kCmdEnableGuard, [this] { EnableGuard(); });
    AddCommand(kCmdDisableGuard, [this] { DisableGuard(); });
    // Each update handler captures its own command id by value, since the loop variable is gone by
    // the time the handler runs.
    for (unsigned command : {kCmdReleaseAlarm, kCmdEnableGuard, kCmdDisableGuard})
        AddUpdate(command, [this, command](CCmdUI& ui) { ui.Enable(CommandEnabled(command) ? 1 : 0); });
}

int CAcDockAlarmPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CAcServer server(stop);
    // The whole list comes from one call, so the page arguments go unused. The row function
    // travels as an untyped context pointer, which is why its const is cast away; ForwardRow
    // receives it with each record.
    return server.AlarmList(&ForwardRow<CAlarmData>, const_cast<RowFn*>(&row));
}

bool CAcDockAlarmPane::CommandEnabled(unsigned command) const
{
    // Releasing has a right of its own, while switching the guard on and off share one.
    const int right = command == kCmdReleaseAlarm ? kRightReleaseAlarm : kRightGuard;
    return m_selectedCount > 0 && g_user.HasRight(right) != 0;
}

void CAcDockAlarmPane::StartCommand(const TextIds& ids, Operation operation)
{
    auto walk = std::make_shared<ControllerCommand>();
    // Items without a record are skipped, so the walk can have fewer targets than the selection
    // has items.
    for (QTreeWidgetItem* item : Selection())
        if (const CAlarmData* a = RecordOf(item))
            walk->targets.push_back({a->CtrlID, a->CtrlName});
    walk->operation = std::move(operation);
    walk->stop = Slot().stopFlag();
    // Captures the shared pointer and a copy of the texts, so both outlive this call and stay
    // valid until the worker is done.
    StartSinkWorker([walk, ids](StatusSink& sink) { runCommandWalk(ids, *walk->stop, sink, *walk); });
}

void CAcDockAlarmPane::ReleaseAlarm()
{
    StartCommand(kReleaseIds, [](std::atomic<int>* stop, int ctrlId) {
        // The server object is created inside the operation, so each controller gets its own, on
        // the worker, tied to the same stop flag.
        CAcServer server(stop);
        return server.AlarmClear(ctrlId);
    });
}

void CAcDockAlarmPane::EnableGuard()
{
    StartCommand(kGuardOnIds, [](std::atomic<int>* stop, int ctrlId) {
        CAcServer server(stop);
        // 1 switches the guard on; DisableGuard makes the same call with 0.
        return server.AlarmGuard(ctrlId, 1);
    });
}

void CAcDockAlarmPane::DisableGuard()
{
    StartCommand(kGuardOffIds, [](std::atomic<int>* stop, int ctrlId) {
        CAcServer server(stop);
        return server.AlarmGuard(ctrlId, 0);
    });
}
