#pragma once

// The employee site's list pane: the employees that match the pane's filter, one page at a
// time, with Filter, Add, Employee Left, Employee Return, Delete and the import from a workbook.
// Its page is CAcDockEmployeeProp (EmployeePage.h).

#include "access/personnel/employee/EmpImportParam.h"
#include "access/personnel/employee/EmployeePaneRules.h"
#include "access/personnel/employee/EmployeeWalks.h"
#include "access/personnel/frame/PropertyPage.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/DataService.h"

class CAcDockEmployeePane : public RecordPane<CEmployeeData> {
public:
    static constexpr int kFilterPicture = 1118;
    static constexpr unsigned kLogRemoved = 49;
    static constexpr unsigned kDeleteQuestion = 16;
    static constexpr unsigned kLeaveQuestion = 66;

    explicit CAcDockEmployeePane(ServiceFlavour flavour = ServiceFlavour::Access);
    ~CAcDockEmployeePane() override;

    QString ItemText(const CEmployeeData& e) const override { return e.EmployeeName; }
    int ItemImage(const CEmployeeData& e) const override { return employee_pane::ItemImage(e); }
    bool IsNew(const CEmployeeData& e) const override { return e.EmployeeID == -1; }
    CEmployeeData NewRecord(const QString& name) const override;
    bool PageHeader(const CEmployeeData& row, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CEmployeeData& e) override;
    bool ReadRowNow(std::atomic<int>* stop, CEmployeeData& e) override;

    // The selected, present and left employees, with the page's unsaved edits.
    employee_pane::Selection Counts() const;
    bool DeleteEnabled() const override { return employee_pane::CanDelete(Counts()); }

    // The filter; a change from the dialog (mask not 0) goes back to the first page and reloads.
    const CEmployeeFilter& Filter() const { return m_filter; }
    void OnFilter();
    bool TakeFilter(const CEmployeeFilter& filter, quint32 modifiedMask);

    // Employee Left (asked first) and Employee Return over the selection, on the worker.
    void OnLeave();
    void OnReturn();

    // Import from a workbook: the settings dialog, the question, the file; then the worker.
    const CEmpImportParam& ImportParam() const { return m_importParam; }
    void SetImportParam(const CEmpImportParam& param) { m_importParam = param; }
    void OnImport();
    // Runs the import of the workbook at path with the pane's settings on the worker; the list is
    // reloaded when anything was imported. 0, or -1 when the worker could not start.
    int StartImport(const QString& path);

protected:
    void OnSelectionChanged() override { Recount(); }
    // The counts without the employee that goes, without counting the rest again.
    void OnSelectedItemRemoved(const QTreeWidgetItem* item) override;
    WorkerBody MakeListWorker() override;
    WorkerBody MakeDeleteWorker() override { return MakeWalkWorker(employee_pane::WalkKind::Delete); }

private:
    class WalkSelection;
    class ImportLines;

    void AddEmployeeCommands();
    WorkerBody MakeWalkWorker(employee_pane::WalkKind kind);
    bool OnlyNewSelected() const;
    void Recount();
    // A walk changed the selected employee of item to record (left or back).
    void StoreWalked(QTreeWidgetItem* item, const CEmployeeData& record);

    ServiceFlavour m_flavour;
    CEmpImportParam m_importParam;
    QString m_lastFile;
    employee_pane::Selection m_counts;
    CEmployeeFilter m_filter;
    CEmployeeFilter m_listFilter;   // the filter of the running list
};
