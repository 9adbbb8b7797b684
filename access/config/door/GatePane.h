#pragma once

// The door site's list pane: every door of every controller under one root, labelled with or
// without its controller's name, and the live door commands (keep open, keep closed, back to
// normal, open once) sent to the selected doors on the pane's worker. Doors come and go with
// their controllers: the pane adds and deletes none.

#include "access/monitor/map/DoorCommands.h"
#include "access/personnel/frame/RecordPane.h"
#include "controller/ControllerData.h"

#include <functional>

class CAcDockGateProp;

class CAcDockGatePane : public RecordPane<CGateData> {
public:
    static constexpr unsigned kMenuSection = 0xD0001776;
    static constexpr unsigned kHelpTopic = 121;
    static constexpr int kDoorImage = 11;

    static constexpr unsigned kCmdShowCtrlName = 2;
    // The commands and rights of every door menu.
    static constexpr unsigned kCmdKeepOpen = DoorCommands::kKeepOpen;
    static constexpr unsigned kCmdKeepClosed = DoorCommands::kKeepClosed;
    static constexpr unsigned kCmdCancelKeep = DoorCommands::kEndKeep;
    static constexpr unsigned kCmdOpenOnce = DoorCommands::kOpen;

    CAcDockGatePane();
    // The door commands call this pane's functions on the worker: it ends before it goes.
    ~CAcDockGatePane() override { EndWorker(); }

    QString ItemText(const CGateData& g) const override;
    // A save names the door by its name; only its done line shows the item's label.
    QString RecordName(const CGateData& g) const override { return g.DoorName; }
    int ItemImage(const CGateData&) const override { return kDoorImage; }
    bool IsNew(const CGateData&) const override { return false; }
    qint64 RowKey(const CGateData& g) const override { return g.DoorID; }
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>*, const CGateData&) override { return 0; }
    bool DeleteEnabled() const override { return false; }

    bool ShowsCtrlName() const { return m_showCtrlName; }
    // Flips the label form and relabels every door.
    void ToggleCtrlName();

    // The door commands over the selected doors.
    void KeepOpen();
    void KeepClosed();
    void CancelKeep();
    void OpenOnce();

protected:
    void AddToolButtons(CPaneToolBar& bar) override;

private:
    using DoorCommand = std::function<int(std::atomic<int>* stop, const CGateData& door)>;
    void StartDoorWalk(unsigned firstText, DoorCommand command);

    bool m_showCtrlName = true;
};
