#pragma once

// The alarm site's list pane: the controllers with alarm points (lift controllers are never
// listed), and the device commands on the selected ones: release the current alarm, switch the
// guard on and off. Its page edits the alarm points and their output linkage.

#include "access/personnel/frame/RecordPane.h"
#include "controller/ControllerData.h"

#include <functional>

class CAcDockAlarmPane : public RecordPane<CAlarmData> {
public:
    static constexpr unsigned kSection = 0xD0000002;
    static constexpr unsigned kCommandSection = 0xD0000009;
    static constexpr unsigned kMenuSection = 0xD0001775;
    static constexpr unsigned kHelpTopic = 101;
    static constexpr int kCtrlImage = 9;

    static constexpr unsigned kCmdReleaseAlarm = 32799;
    static constexpr unsigned kCmdEnableGuard = 32841;
    static constexpr unsigned kCmdDisableGuard = 32842;
    static constexpr int kRightReleaseAlarm = 23;
    static constexpr int kRightGuard = 26;

    CAcDockAlarmPane();
    ~CAcDockAlarmPane() override { EndWorker(); }

    QString ItemText(const CAlarmData& a) const override { return a.CtrlName; }
    bool IsNew(const CAlarmData&) const override { return false; }
    bool DeleteEnabled() const override { return false; }
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>*, const CAlarmData&) override { return 0; }

    // The device commands on the selection, each on the pane's worker.
    void ReleaseAlarm();
    void EnableGuard();
    void DisableGuard();
    bool CommandEnabled(unsigned command) const;

private:
    using Operation = std::function<int(std::atomic<int>* stop, int ctrlId)>;
    void StartCommand(const record_frame::TextIds& ids, Operation operation);
};
