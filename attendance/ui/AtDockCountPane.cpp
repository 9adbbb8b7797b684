/*
 * Lets the user pick a date range and departments and runs the attendance count for them on a
 * worker. Selecting in the tree rebuilds m_chosen, and editing a date updates m_range; Count
 * copies both into a request before the worker starts. Loading departments and counting share one
 * worker slot, so either is ignored while the other runs. Both report through SendLine, which
 * carries the worker's text to the report pane on the UI thread.
 */
#include "attendance/ui/AtDockCountPane.h"

#include "access/personnel/frame/WorkerSinks.h"
#include "attendance/engine/AtServer.h"
#include "attendance/ui/CountJob.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/SystemAttendance.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/propgrid/PropKinds.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

namespace {

using namespace count_pane;

constexpr int kCountReloadPicture = 451;
constexpr int kCountRootImage = 0;
constexpr int kDepartmentImage = 15;
constexpr unsigned kCountDateFlags = 7;
constexpr int kCountLabelWidth = 100;
// Department load texts (1, 0xD000000F, n).
constexpr unsigned kLoading = 7;
constexpr unsigned kLoaded = 8;
constexpr unsigned kCountLoadFailed = 9;

} // namespace

CAtDockCountPane::CAtDockCountPane() : CAtBandedPane(kCmdStop)
{
    AddCommand(kCmdReload, [this] { LoadDepartments(); });
    AddCommand(kCmdCount, [this] { Count(false); });
    AddCommand(kCmdCountAll, [this] { Count(true); });
    // The command for chosen departments is off while nothing is chosen; counting everyone needs
    // no choice.
    AddUpdate(kCmdCount, [this](CCmdUI& ui) { ui.Enable(m_chosen.empty() ? 0 : 1); });
    // Gives Range() a usable value before the grid rows exist.
    m_range = PreviousMonth(AtToday());
}

CAtDockCountPane::~CAtDockCountPane()
{
    // The worker may still post to this pane: it ends before the records go.
    EndWorker();
}

// Reached from both StartFirstLoad and LoadDepartments, so a repeated call must leave the existing
// rows alone.
void CAtDockCountPane::Build()
{
    if (IsBuilt())
        return;
    BuildBanded(kGridId, kCountLabelWidth);
    // Taken again because the day may have changed since construction; the rows below show this
    // value, and a range set before the build is replaced.
    m_range = PreviousMonth(AtToday());
    m_startRow = new CPropDateTime(LangText(1, kTexts, kStartRow), QDateTime(m_range.start, QTime()), QString(),
                                   kStartDateRow, kCountDateFlags);
    m_endRow = new CPropDateTime(LangText(1, kTexts, kEndRow), QDateTime(m_range.end, QTime()), QString(), kEndDateRow,
                                 kCountDateFlags);
    m_grid->AddProperty(m_startRow);
    m_grid->AddProperty(m_endRow);
    m_grid->show();
    Tree().setIconSize(QSize(16, 16));
    Tree().setEnabled(false);
    PlaceControls();
}

void CAtDockCountPane::AddToolButtons(CPaneToolBar& bar)
{
    bar.AddButton(0, kCountReloadPicture, 0, kCmdReload, 0);
    bar.AddSeparator(0);
    bar.AddButton(1, kStopPicture, 0, kCmdStop, 0);
}

void CAtDockCountPane::FillMenu(QMenu& menu) const
{
    CListPaneShell::FillMenu(menu);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Count Result All"))->setData(kCmdCountAll);
    menu.addAction(QStringLiteral("Count Result "))->setData(kCmdCount);
}

QString CAtDockCountPane::GridBandText() const
{
    return LangText(1, kTexts, kRangeBand);
}

QString CAtDockCountPane::TreeBandText() const
{
    return LangText(1, kTexts, kTreeBand);
}

void CAtDockCountPane::StartFirstLoad()
{
    Build();
    LoadDepartments();
}

void CAtDockCountPane::DisableForOp(int disable)
{
    CListPaneShell::DisableForOp(disable);
    if (m_grid)
        m_grid->setEnabled(disable == 0);
}

void CAtDockCountPane::LoadDepartments()
{
    Build();
    if (Slot().busy())
        return;
    // The list holds plain pointers to tree items, so it is emptied before the tree is reset.
    m_chosen.clear();
    QTreeWidgetItem* root = m_departments.Reset(Tree(), LangText(1, kTexts, kRootItem), GetAtImage(kCountRootImage));
    ReportToTop();
    std::atomic<int>* stop = Slot().stopFlag();
    // This body runs on the worker. The sink hands over departments in batches that are moved into
    // the tree, and the closing lines are chosen from the result, so a failed load also ends with
    // a report.
    const int started = StartWorker([this, stop] {
        SendLine({LangText(1, kDepartmentTexts, kLoading), kBlack});
        record_frame::RowSink<CDepartmentData> rows(this, [this](std::vector<CDepartmentData>&& batch) {
            m_departments.Add(std::move(batch), [](const CDepartmentData& d) { return d.DepartmentName; },
                              GetAtImage(kDepartmentImage));
        });
        const int result = ListIntoTree(rows, [stop](auto callback, void* context) {
            return CAtServer(stop).DepartmentList(callback, context);
        });
        for (const ReportLine& line : ListEndLines(result, LangText(1, kDepartmentTexts, kLoaded),
                                                   LangText(1, kDepartmentTexts, kCountLoadFailed)))
            SendLine(line);
    });
    // A result of 0 means that the worker started; only then is the new root selected and focused.
    if (started == 0)
        Tree().SetItemState(root, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED, false);
}

const CDepartmentData* CAtDockCountPane::DepartmentOf(QTreeWidgetItem* item) const
{
    return m_departments.Of(item);
}

int CAtDockCountPane::OnTreeNotify(CMultiTree*, int code)
{
    if (code == CMultiTree::kSelChanged)
        RebuildChosen();
    return 0;
}

void CAtDockCountPane::RebuildChosen()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_chosen.clear();
    // The root is skipped because it stands for no department: selecting it alone leaves the list
    // empty and the count command off.
    for (QTreeWidgetItem* item : Tree().VisibleItems())
        if (item != Root() && Tree().IsSelected(item) && DepartmentOf(item))
            m_chosen.push_back(item);
    QApplication::restoreOverrideCursor();
}

void CAtDockCountPane::SetRange(const DateRange& range)
{
    m_range = range;
    // Before the build there are no rows to refresh, and the range is just remembered.
    if (m_startRow && m_endRow) {
        m_startRow->SetDate(QDateTime(range.start, QTime()));
        m_endRow->SetDate(QDateTime(range.end, QTime()));
        m_grid->update();
    }
}

int CAtDockCountPane::OnPropertyModified(int, CProperty* row)
{
    const DateRange entered{m_startRow->GetDate().date(), m_endRow->GetDate().date()};
    // The row's data tells which end was edited, so that KeepOrdered knows it when start and end
    // are out of order. A null row is treated as an edit of the end date.
    const int changed = row ? int(row->GetData()) : kEndDateRow;
    const DateRange kept = KeepOrdered(entered, changed);
    m_range = kept;
    // The rows are written back only when the entered dates had to be adjusted.
    if (kept != entered)
        SetRange(kept);
    return 0;
}

void CAtDockCountPane::OnContextHelp(uint32_t data)
{
    // Data 1 and 2 lead to topics 273 and 274; other values open the pane's own topic, 272.
    SendContextHelp(this, data == 1 || data == 2 ? kHelpTopic + data : kHelpTopic);
}

void CAtDockCountPane::Count(bool all)
{
    if (Slot().busy())
        return;
    if (ExMessageBox(LangText(1, kTexts, kConfirm), MB_OKCANCEL) != IDOK)
        return;
    // The request carries department IDs and a copy of the range, so the worker does not read tree
    // items or m_range, which may change on the UI thread during the count.
    CountRequest request;
    request.all = all;
    request.range = m_range;
    if (!all)
        for (QTreeWidgetItem* item : m_chosen)
            if (const CDepartmentData* department = DepartmentOf(item))
                request.departments.push_back(department->DepartmentID);
    ReportToTop();
    std::atomic<int>* stop = Slot().stopFlag();
    StartWorker([this, request, stop] { RunCount(request, stop, [this](const ReportLine& line) { SendLine(line); }); });
}

void CAtDockCountPane::ReportToTop()
{
    // The null text marks this as a call without a line to add.
    if (CDockReportPane* report = Report())
        report->OnReportLine(nullptr, ColorRef());
}

void CAtDockCountPane::SendLine(const ReportLine& line)
{
    // The line is captured by reference, which holds only because the call returns after the text
    // has been shown.
    RunOnUiThread(this, [this, &line] {
        const QString text = line.text + QLatin1Char('\n');
        if (CDockReportPane* report = Report())
            report->OnReportLine(&text, ColorRef(line.colour));
    });
}

#include "moc_AtDockCountPane.cpp"
