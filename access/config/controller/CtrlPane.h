#pragma once

// The controller site's list pane: the stored controllers under one root, and the commands that
// work on the devices themselves: search a bus for controllers, detect, initialise, set and read
// their clocks, and manage the communication password. Both plug-ins carry it; the flavour says
// where the attendance build differs.

#include "access/config/controller/CtrlLines.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/DataService.h"
#include "controller/ControllerData.h"

#include <functional>
#include <vector>

class CAcDockCtrlProp;
struct CtrlSearchTarget;

class CAcDockCtrlPane : public RecordPane<CControllerData> {
public:
    static constexpr unsigned kSection = ctrl_lines::kSection;
    static constexpr unsigned kPasswordSection = 0xD0000028;
    static constexpr unsigned kMenuSection = 0xD0001771;
    static constexpr unsigned kHelpTopic = 1081;
    static constexpr int kCtrlImage = 9;
    static constexpr unsigned kLogRemoved = 23;

    static constexpr unsigned kCmdAutoAdd = 32884;
    static constexpr unsigned kCmdSearch = 32789;
    static constexpr unsigned kCmdDetect = 32795;
    static constexpr unsigned kCmdInit = 32791;
    static constexpr unsigned kCmdAdjustTime = 32792;
    static constexpr unsigned kCmdGetTime = 32793;
    static constexpr unsigned kCmdChangePassword = 32862;
    static constexpr unsigned kCmdAdjustPassword = 32863;
    static constexpr unsigned kCmdAdjustAllPasswords = 32864;

    explicit CAcDockCtrlPane(ServiceFlavour flavour = ServiceFlavour::Access);
    // The workers call this pane's own functions: they end before it goes.
    ~CAcDockCtrlPane() override { EndWorker(); }

    QString ItemText(const CControllerData& c) const override { return c.CtrlName; }
    bool IsNew(const CControllerData& c) const override { return c.CtrlID == -1; }
    qint64 RowKey(const CControllerData& c) const override { return c.CtrlID; }
    CControllerData NewRecord(const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CControllerData& c) override;

    ServiceFlavour Flavour() const { return m_flavour; }
    // The controller that raises the alarms (the last listed with IsAlarmCtrl), or null.
    CControllerData* AlarmController() const;

    // The commands; each worker reports to the site's report pane.
    void Search();                                   // asks the search dialog first
    void SearchRange(const CtrlSearchTarget& target);
    void Detect();
    void Initialise();                               // asks first
    void AdjustTime();
    void GetTime();
    void ChangePassword();                           // the password dialog first
    // The password worker (the dialog's answer: the new password and whether the controllers
    // take it too).
    void ChangePasswordTo(quint16 password, bool apply);
    void AdjustPassword();
    void AdjustAllPasswords();
    void AutoAdd();

protected:
    void FilterMenu(std::vector<unsigned>& commands) const override;

private:
    using Command = std::function<int(std::atomic<int>* stop, CControllerData& c, int index)>;
    using ResultLine = std::function<record_frame::StatusLine(int index, const QString& name, int result,
                                                              const record_frame::TextIds& ids)>;

    void AddControllerCommands();
    void StartDetect(std::vector<CControllerData> records);
    bool Expert() const;
    bool PageHasEdits() const;
    bool HasRight(int accessRight, int attendanceRight) const;
    CAcDockCtrlProp* CtrlPage() const;
    std::vector<CControllerData> SelectedRecords() const;
    // Runs command for each record on the worker, in order, with the walk's lines.
    void StartWalk(const record_frame::TextIds& ids, std::vector<CControllerData> records, Command command,
                   ResultLine line = {});

    ServiceFlavour m_flavour;
};
