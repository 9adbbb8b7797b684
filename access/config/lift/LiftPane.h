#pragma once

// The lift site's list pane: the employees, one page at a time and filtered without a state
// criterion, whose floors the lift floor page edits. Its first worker loads the lift controllers
// and has the page build its floor grid; Copy and Paste copy one employee's floors onto others.

#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"
#include "controller/ControllerData.h"

#include <vector>

// The side of the lift floor page the pane's first worker fills: one row per lift controller,
// then the floor grid over them. Both run on the user-interface thread.
class ILiftFloorGrid {
public:
    virtual ~ILiftFloorGrid() = default;
    // The lift controllers (CtrlID and CtrlName), in the order listed.
    virtual void SetLiftControllers(const std::vector<CControllerData>& controllers) = 0;
    // Builds the floor grid over the controllers' rows; -51 when it cannot.
    virtual int BuildFloorGrid() = 0;
};

class CAcDockLiftPane : public RecordPane<CEmployeeData> {
public:
    static constexpr unsigned kSection = 0xD0000014;
    static constexpr unsigned kLiftSection = 0xD000002B;
    static constexpr unsigned kMenuSection = 0xD0001782;
    static constexpr unsigned kHelpTopic = 281;
    static constexpr int kEmployeeImage = 16;
    static constexpr int kFilterPicture = 1118;
    static constexpr unsigned kCmdFilter = 23;
    static constexpr unsigned kCmdCopy = 32787;
    static constexpr unsigned kCmdPaste = 32788;
    static constexpr unsigned kLogLiftChanged = 138;
    // The preparation flags: the lift controllers are loaded, the floor grid is built.
    static constexpr int kControllersLoaded = 1;
    static constexpr int kGridBuilt = 2;

    CAcDockLiftPane();
    ~CAcDockLiftPane() override { EndWorker(); }

    QString ItemText(const CEmployeeData& e) const override { return e.EmployeeName; }
    bool IsNew(const CEmployeeData&) const override { return false; }
    bool DeleteEnabled() const override { return false; }
    bool PageHeader(const CEmployeeData& row, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>*, const CEmployeeData&) override { return 0; }

    // Filter: the employee filter dialog without the state row; a change goes to the first page.
    void OnFilter();
    bool TakeFilter(const CEmployeeFilter& filter, quint32 modifiedMask);
    const CEmployeeFilter& Filter() const { return m_filter; }

    // Copy takes the one selected employee as the source; Paste copies his floors onto the
    // selection on the worker.
    void OnCopyLiftRights();
    void OnPasteLiftRights();
    bool CopyEnabled() const;
    bool PasteEnabled() const;
    int CopySource() const { return m_copySource; }

    int Preparation() const { return m_prepared; }
    const std::vector<CControllerData>& LiftControllers() const { return m_liftControllers; }

protected:
    WorkerBody MakeListWorker() override;

private:
    bool PageHasEdits() const;
    // On the worker: the lift controllers, then the page's floor grid; false ends the run.
    bool Prepare(std::atomic<int>* stop, record_frame::StatusSink& sink);

    int m_copySource = -1;
    int m_prepared = 0;
    std::vector<CControllerData> m_liftControllers;
    CEmployeeFilter m_filter;
    CEmployeeFilter m_listFilter;   // the filter of the running list
};
