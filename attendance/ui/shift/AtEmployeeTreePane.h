#pragma once

// The paged employee tree of the attendance editing sites (shift plans, leave, overtime, manual
// signs): the employees that match the pane's filter, one page at a time, in a multi-select
// tree, with Filter (without the access-group criterion), Refresh, Stop and paging. The sites
// differ only in data: the profile container of the page size, the help topic and the further
// items of the context menu.

#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"

#include <vector>

struct AtEmployeePaneSpec {
    QString container;                          // profile container of "PageNum"
    unsigned helpTopic = 0;
    int rootImage = 0;                          // the root item's image in the plug-in's strip
    unsigned menuSection = 0;                   // the context menu's language texts
    std::vector<record_frame::MenuEntry> menu;  // after Select All and Invert Select
};

class CAtEmployeeTreePane : public RecordPane<CEmployeeData> {
    Q_OBJECT
public:
    static constexpr unsigned kCmdFilter = 23;
    static constexpr int kFilterPicture = 1118;
    static constexpr int kEmployeeImage = 16;
    static constexpr int kPageSizeCap = 65535;

    explicit CAtEmployeeTreePane(const AtEmployeePaneSpec& spec);
    ~CAtEmployeeTreePane() override;

    QString ItemText(const CEmployeeData& e) const override { return e.EmployeeName; }
    bool IsNew(const CEmployeeData&) const override { return false; }
    bool PageHeader(const CEmployeeData& row, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    // The pane lists only; nothing is deleted from it.
    int DeleteRecord(std::atomic<int>*, const CEmployeeData&) override { return 0; }
    bool DeleteEnabled() const override { return false; }

    // The tree is disabled while op is not 0; Stop stays offered while op is 1 (an employee load).
    void DisableForOp(int op) override;

    const CEmployeeFilter& Filter() const { return m_filter; }
    void OnFilter();
    // A filter changed in the dialog (mask not 0) becomes the pane's and the first page loads.
    bool TakeFilter(const CEmployeeFilter& filter, quint32 modifiedMask);

protected:
    WorkerBody MakeListWorker() override;

private:
    CEmployeeFilter m_filter;
    CEmployeeFilter m_listFilter;  // the filter of the running list
};
