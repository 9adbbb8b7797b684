/*
 * Lists employees page by page in a tree: the RecordPane base runs the loads, while this class
 * supplies the settings, the service call and the filter. A filter accepted in the dialog goes
 * through TakeFilter, which starts again at page 0. Each load works on its own copy of the filter,
 * taken when its worker is made.
 */
#include "attendance/ui/shift/AtEmployeeTreePane.h"

#include "access/personnel/employee/EmployeeFilterDialog.h"
#include "attendance/engine/AtServer.h"
#include "ui/bars/PaneToolBar.h"

namespace {

constexpr unsigned kEmployeeTexts = 0xD0000014u;

record_frame::RecordPaneSpec FrameSpec(const AtEmployeePaneSpec& at)
{
    record_frame::RecordPaneSpec spec;
    spec.section = kEmployeeTexts;
    spec.menuSection = at.menuSection;
    spec.toolTipSection = int(kEmployeeTexts);
    spec.helpTopic = at.helpTopic;
    spec.rootText = {1, kEmployeeTexts, 1};
    spec.rootImage = at.rootImage;
    spec.recordImage = CAtEmployeeTreePane::kEmployeeImage;
    spec.newRecordText = {-1, 0, 0};
    spec.menu = {{CListPaneShell::kCmdSelectAll, "Select All"}, {CListPaneShell::kCmdSelectInvert, "Invert Select"}};
    spec.menu.insert(spec.menu.end(), at.menu.begin(), at.menu.end());
    spec.leadingButtons = {{CAtEmployeeTreePane::kCmdFilter, CAtEmployeeTreePane::kFilterPicture}};
    spec.paged = true;
    spec.pageSize = {at.container, CAtEmployeeTreePane::kPageSizeCap};
    return spec;
}

} // namespace

CAtEmployeeTreePane::CAtEmployeeTreePane(const AtEmployeePaneSpec& spec) : RecordPane(FrameSpec(spec))
{
    AddCommand(kCmdFilter, [this] { OnFilter(); });
    AddUpdate(kCmdFilter, [](CCmdUI& ui) { ui.Enable(1); });
}

CAtEmployeeTreePane::~CAtEmployeeTreePane() = default;

bool CAtEmployeeTreePane::PageHeader(const CEmployeeData& row, int& current, int& total) const
{
    // A row with EmployeeID -1 is no employee but carries the paging numbers in two other fields:
    // DepartmentID 2 and EmployeesID 9 mean current 2 and total 9.
    if (row.EmployeeID != -1)
        return false;
    current = row.DepartmentID;
    total = row.EmployeesID;
    return true;
}

RecordPaneBase::WorkerBody CAtEmployeeTreePane::MakeListWorker()
{
    // ListRecords passes this copy to the service, so a filter changed while a list is running
    // does not alter that list halfway.
    m_listFilter = m_filter;
    return RecordPane::MakeListWorker();
}

int CAtEmployeeTreePane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    CAtServer service(stop);
    // The row callback travels as the untyped context of ForwardRow; the cast only removes const
    // to fit that parameter.
    return service.EmployeeList(page, pageSize, &ForwardRow<CEmployeeData>, const_cast<RowFn*>(&row), &m_listFilter);
}

void CAtEmployeeTreePane::DisableForOp(int op)
{
    if (!IsBuilt())
        return;
    Tree().setEnabled(op == 0);
    Bar().DisableForOp(op == 1 ? StopCommand() : 0, op != 0 ? 1 : 0);
    Bar().RunIdleUpdate();
}

void CAtEmployeeTreePane::OnFilter()
{
    EmployeeFilterOffer offer;
    offer.group = false;
    CAcDlgEmpFilter dialog(this, m_filter, offer);
    if (dialog.exec() == QDialog::Accepted)
        TakeFilter(dialog.Filter(), dialog.ModifiedMask());
}

bool CAtEmployeeTreePane::TakeFilter(const CEmployeeFilter& filter, quint32 modifiedMask)
{
    // Accepting the dialog without a change gives mask 0, which keeps the current page and saves a
    // reload.
    if (modifiedMask == 0)
        return false;
    m_filter = filter;
    GoToPage(0);
    return true;
}

#include "moc_AtEmployeeTreePane.cpp"
