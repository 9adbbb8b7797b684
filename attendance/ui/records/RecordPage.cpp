/*
 * Drives three record-list pages with one code path: a base page holds the filter, tool bar,
 * paging, selection and worker slot, and a typed page loads, adds, updates and deletes through the
 * functions that a factory puts into its member. A new choice of employees or a reload leads to
 * LoadList, which clears the grid and calls StartLoad; the worker then sends rows and page numbers
 * back to the user-interface thread. Edits run their dialog first and a walk on the worker
 * afterwards, and change the grid through RunOnUiThread. Build has to run before the bar or the
 * filter is used, so entry points call it, and it does its work once.
 */
#include "attendance/ui/records/RecordPage.h"

#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/PagingCommands.h"
#include "attendance/engine/GlobalRegular.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/records/RecordDialogs.h"
#include "attendance/ui/records/RecordRows.h"
#include "attendance/ui/shift/AtEmployeeTreePane.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/TextFit.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PageBox.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/propgrid/PropKinds.h"

#include <QApplication>
#include <QMenu>
#include <QResizeEvent>

using namespace at_records;
using record_frame::GridColumn;

namespace {

constexpr int kBarMinWidth = 120;
constexpr int kFilterLabelWidth = 80;
constexpr int kListRowPadding = 3;
constexpr unsigned kPageDateOnly = kDtYear | kDtMonth | kDtDay;
constexpr unsigned kLoadBegin = 62, kLoadDone = 63, kRecordLoadFailed = 64;
constexpr unsigned kFilterBand = 11, kListBand = 12, kFromLabel = 21, kToLabel = 22;
constexpr unsigned kDeleteQuestion = 80;

int RuleMode()
{
    // The rule is asked for anew at each call and not kept here, so row texts and dialogs work
    // with the mode as it stands when they are made.
    CGlobalRegular rule;
    GetGlobalRegular(rule);
    return rule.Mode;
}

record_frame::PropertyPageSpec PageSpecOf(const RecordPageSpec& member)
{
    record_frame::PropertyPageSpec spec;
    spec.helpTopic = member.helpTopic;
    // Only the two filter rows have a topic of their own; another id yields 0.
    spec.rowHelpTopic = [](uint32_t id) -> unsigned {
        return id == CAtRecordPageBase::kFromId ? CAtRecordPageBase::kFromTopic
               : id == CAtRecordPageBase::kToId ? CAtRecordPageBase::kToTopic
                                                : 0u;
    };
    spec.saveQuestionStyle = record_frame::kSaveChangesQuestion;
    return spec;
}

record_frame::GridPageSpec GridSpecOf(const RecordPageSpec& member)
{
    record_frame::GridPageSpec grid;
    grid.bands = {{1, member.section, kFilterBand}, {1, member.section, kListBand}};
    // Matches the From and To properties that Build adds. Build also turns the vertical scroll bar
    // off, so a further property needs a larger count here to be reachable.
    grid.propertyRows = 2;
    grid.labelWidth = kFilterLabelWidth;
    grid.columns = member.columns;
    grid.multiSelectRows = true;
    return grid;
}

// Each pair is a text number in the section and a width: {31, 70} becomes a column titled by text
// (1, section, 31) and 70 wide. The order of the pairs is the column order that the row functions
// rely on.
std::vector<GridColumn> Columns(unsigned section, std::initializer_list<std::pair<unsigned, int>> columns)
{
    std::vector<GridColumn> out;
    for (const auto& [label, width] : columns)
        out.push_back({{1, section, label}, width});
    return out;
}

// The three commands of a kind are consecutive from firstCommand: 32792 gives 32792 for add, 32793
// for update and 32794 for delete. The next kind therefore starts at 32795, and a new one must
// leave room for three.
RecordPageSpec Spec(unsigned section, std::vector<GridColumn> columns, unsigned menuSection, unsigned firstCommand,
                    const char* add, const char* update, const char* remove, const char* container, unsigned topic,
                    int startColumn)
{
    RecordPageSpec spec;
    spec.section = section;
    spec.columns = std::move(columns);
    spec.menuSection = menuSection;
    spec.cmdAdd = firstCommand;
    spec.cmdUpdate = firstCommand + 1;
    spec.cmdDelete = firstCommand + 2;
    spec.addCaption = add;
    spec.updateCaption = update;
    spec.deleteCaption = remove;
    spec.container = QString::fromLatin1(container);
    spec.helpTopic = topic;
    spec.startColumn = startColumn;
    return spec;
}

// The dialog of a record kind run modally; the record to write when it was confirmed.
template <class Dialog, class Record, class... More>
std::optional<Record> RunDialog(QWidget* parent, const Record& record, bool edit, int count, More... more)
{
    // Extra arguments go between the count and the parent, so a dialog that needs the rule mode
    // takes it there and the others take none.
    Dialog dialog(record, edit, count, more..., parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Record();
}

// The list callbacks of the service, forwarding to the member's row function.
template <class Record>
using ListRow = typename RecordPageMember<Record>::ListRow;

QDateTime TodayAt(const QTime& time)
{
    return QDateTime(AtToday(), time);
}

} // namespace

namespace at_records {

std::vector<record_frame::MenuEntry> PageMenu(const RecordPageSpec& spec)
{
    return {{CListPaneShell::kCmdSelectAll, "Select All"},
            {CListPaneShell::kCmdSelectInvert, "Invert Select"},
            {0, ""},
            {spec.cmdAdd, spec.addCaption},
            {spec.cmdUpdate, spec.updateCaption},
            {spec.cmdDelete, spec.deleteCaption}};
}

std::pair<QDate, QDate> MonthOf(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // Going to the next month's first day and back by one finds the last day whatever the month's
    // length: a day in February of a leap year gives 1 and 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

RecordPageMember<CLeave1> LeavePage()
{
    RecordPageMember<CLeave1> m;
    m.spec = Spec(kLeaveSection,
                  Columns(kLeaveSection, {{31, 70}, {32, 80}, {33, 80}, {34, 108}, {35, 108}, {36, 80}, {37, 105},
                                          {39, 85}, {40, 185}}),
                  0xD0011771u, 32792, "Add Leave", "Update Leave", "Delete Leave", "AtLeaveEdit", 213, 3);
    // The type's name, and a part-day leave's start and end with their times.
    QStringList types;
    // Both ends of the range are included, and the text number is built as in rowTexts below, so
    // the samples are the very names the type column can show for these kinds.
    for (unsigned type = LeaveKind::WholeDays; type <= LeaveKind::DaySettings; ++type)
        types << LangText(1, kLeaveSection, kLeaveTypeText + type);
    m.spec.columnSamples = {{2, types}, {3, {DateTimeSample()}}, {4, {DateTimeSample()}}};
    m.walks = LeaveMember();
    // The service calls back through a plain function and a user pointer, so the row function
    // travels by address and must live until the call returns; StartLoad holds it as a local
    // around the call. The const_cast only fits it into void*, and the callback casts it back to
    // const.
    m.list = [](CAtServer& s, const QDateTime& from, const QDateTime& to, const QVector<int>& ids, int page,
                int pageSize, const ListRow<CLeave1>& row) {
        return s.LeaveList(from, to, ids, page, pageSize,
                           [](void* user, CLeave1& r, int pages, int shown) {
                               // An EmployeeID of -1 marks the header, which is no leave but
                               // carries the page count and the page shown.
                               return (*static_cast<const ListRow<CLeave1>*>(user))(r, r.EmployeeID == -1, pages, shown);
                           },
                           const_cast<ListRow<CLeave1>*>(&row));
    };
    m.rowTexts = [](const CLeave1& r) { return LeaveRow(r, LangText(1, kLeaveSection, kLeaveTypeText + r.LeaveType)); };
    // The cast to 32 bits first keeps a negative id from filling the upper half of the row data:
    // -1 is stored as 4294967295, and int(data) turns it back into -1.
    m.itemData = [](const CLeave1& r) { return quint64(uint32_t(r.LeaveID)); };
    // A leave is deleted by its id alone, so the row's texts are not needed for the key.
    m.keyOfRow = [](const QStringList&, quint64 data) {
        CLeave1 key;
        key.LeaveID = int(data);
        return key;
    };
    // Unlike the other two kinds, a leave is read again from the service before it is edited,
    // because the row holds only its id and display texts. The call is made directly, not on the
    // page's worker.
    m.recordOfRow = [](const QStringList& row, quint64 data) -> std::optional<CLeave1> {
        CLeave1 leave;
        leave.LeaveID = int(data);
        leave.Code = row.value(0);
        leave.EmployeeName = row.value(1);
        CAtServer server;
        const int rc = server.LeaveFind(leave);
        // Only a positive result counts as found. Zero or a negative one shows a message, and the
        // empty result then makes Update leave without a dialog.
        if (rc > 0)
            return leave;
        ExMessageBox(LeaveFindMessage(rc), MB_ICONERROR);
        return std::nullopt;
    };
    m.newRecord = [] {
        CLeave1 leave;
        leave.LDateStart = leave.LDateEnd = TodayAt(QTime(0, 0));
        return leave;
    };
    m.edit = [](QWidget* parent, const CLeave1& r, bool edit, int count) {
        return RunDialog<CAtDlgLeave>(parent, r, edit, count, RuleMode());
    };
    return m;
}

RecordPageMember<COvertime> OvertimePage()
{
    RecordPageMember<COvertime> m;
    m.spec = Spec(kOvertimeSection,
                  Columns(kOvertimeSection,
                          {{31, 70}, {32, 80}, {33, 115}, {34, 110}, {36, 80}, {37, 50}, {39, 85}, {40, 185}}),
                  0xD0011772u, 32795, "Add Overtime", "Update Overtime", "Delete Overtime", "AtOvertimeEdit", 233, 2);
    m.spec.columnSamples = {{2, {DateTimeSample()}}, {3, {DateTimeSample()}}};
    m.walks = OvertimeMember();
    m.list = [](CAtServer& s, const QDateTime& from, const QDateTime& to, const QVector<int>& ids, int page,
                int pageSize, const ListRow<COvertime>& row) {
        return s.OvertimeList(from, to, ids, page, pageSize,
                              [](void* user, COvertime& r, int pages) {
                                  // The header carries the page shown in its minutes.
                                  const bool header = r.EmployeeID == -1;
                                  // A real record passes 0 as the page, so its own minutes cannot
                                  // be taken for a page number.
                                  return (*static_cast<const ListRow<COvertime>*>(user))(r, header, pages,
                                                                                        header ? r.OMinutes : 0);
                              },
                              const_cast<ListRow<COvertime>*>(&row));
    };
    m.rowTexts = [](const COvertime& r) { return OvertimeRow(r); };
    // The row data is the employee's id, not an id of the overtime, so two rows of one employee
    // carry the same number. What tells them apart has to come from the row's texts.
    m.itemData = [](const COvertime& r) { return quint64(uint32_t(r.EmployeeID)); };
    m.keyOfRow = [](const QStringList& row, quint64 data) { return OvertimeFromRow(row, int(data)); };
    // The record is rebuilt from the row without asking the service, so this kind always has one
    // to edit.
    m.recordOfRow = [](const QStringList& row, quint64 data) -> std::optional<COvertime> {
        return OvertimeFromRow(row, int(data));
    };
    m.newRecord = [] {
        COvertime overtime;
        overtime.ODateStart = TodayAt(QTime(0, 0));
        overtime.ODateEnd = TodayAt(QTime(23, 59, 59));
        // Worked out from the two times just set, so the dialog opens with minutes that agree with
        // its start and end. A change to either default must stay above this line.
        overtime.OMinutes = OvertimeForm::MinutesOf(overtime.ODateStart, overtime.ODateEnd);
        return overtime;
    };
    m.edit = [](QWidget* parent, const COvertime& r, bool edit, int count) {
        return RunDialog<CAtDlgOvertime>(parent, r, edit, count);
    };
    return m;
}

RecordPageMember<CSourceSign> SourceSignPage()
{
    RecordPageMember<CSourceSign> m;
    m.spec = Spec(kSourceSignSection,
                  Columns(kSourceSignSection, {{31, 70}, {32, 80}, {33, 115}, {34, 80}, {39, 85}, {40, 185}}),
                  0xD0011773u, 32798, "Add SourceSign", "Update SourceSign", "Delete SourceSign", "AtSourceSignEdit",
                  253, 2);
    m.spec.columnSamples = {{2, {DateTimeSample()}}};
    m.walks = SourceSignMember();
    m.list = [](CAtServer& s, const QDateTime& from, const QDateTime& to, const QVector<int>& ids, int page,
                int pageSize, const ListRow<CSourceSign>& row) {
        return s.SourceSignList(from, to, ids, page, pageSize,
                                [](void* user, CSourceSign& r, int pages, int shown) {
                                    // As with leaves, the header is the entry whose EmployeeID is
                                    // -1; here the page shown comes as an argument of its own.
                                    return (*static_cast<const ListRow<CSourceSign>*>(user))(r, r.EmployeeID == -1,
                                                                                            pages, shown);
                                },
                                const_cast<ListRow<CSourceSign>*>(&row));
    };
    // The ordinal picks the text: 0 shows text 8 and 1 shows text 9.
    m.rowTexts = [](const CSourceSign& r) { return SourceSignRow(r, RuleMode(), LangText(0, 0, 8u + r.Ordinal)); };
    m.itemData = [](const CSourceSign& r) { return SourceSignRowData(r); };
    // Text 9 is the one rowTexts shows for an Ordinal of 1; it is handed over with the row so that
    // the shown text can be turned back into a record.
    m.keyOfRow = [](const QStringList& row, quint64 data) { return SourceSignFromRow(row, data, LangText(0, 0, 9)); };
    m.recordOfRow = [](const QStringList& row, quint64 data) -> std::optional<CSourceSign> {
        return SourceSignFromRow(row, data, LangText(0, 0, 9));
    };
    m.newRecord = [] {
        CSourceSign sign;
        sign.AriseTime = TodayAt(QTime(0, 0));
        return sign;
    };
    m.edit = [](QWidget* parent, const CSourceSign& r, bool edit, int count) {
        return RunDialog<CAtDlgSourceSign>(parent, r, edit, count, RuleMode());
    };
    return m;
}

} // namespace at_records

// ---- the shared page ----

CAtRecordPageBase::CAtRecordPageBase(RecordPageSpec spec)
    : GridPage<CExListCtrl>(PageSpecOf(spec), GridSpecOf(spec)), m_member(std::move(spec))
{
    // Each kind has its own container, so the page size chosen on one page does not change the
    // others, while the cap is the employee tree's.
    m_pageSize = record_frame::PageSizeSetting{m_member.container, CAtEmployeeTreePane::kPageSizeCap}.read();
    // Needs m_member filled, because the add, update and delete ids come from it.
    AddPageCommands();
    record_frame::JoinSite(m_slot, *this);
    // The end of a worker changes which commands are possible without any click or selection, so
    // the bar is refreshed from here.
    m_slot.setCollected([this] { UpdateBar(); });
}

CAtRecordPageBase::~CAtRecordPageBase()
{
    // The typed page's destructor has already ended the worker when this runs, so endNow must
    // accept an idle slot.
    m_slot.endNow();
}

void CAtRecordPageBase::AddPageCommands()
{
    AddCommand(kCmdReload, [this] { LoadList(); });
    // Without a chosen employee there is nothing to ask the service for.
    AddUpdate(kCmdReload, [this](CCmdUI& ui) { ui.Enable(ChosenCount() > 0 ? 1 : 0); });
    AddCommand(kCmdStop, [this] { OnStop(); });
    AddUpdate(kCmdStop, [this](CCmdUI& ui) { ui.Enable(m_slot.canStop() ? 1 : 0); });
    AddCommand(CListPaneShell::kCmdSelectAll, [this] { SelectRows(false); });
    AddCommand(CListPaneShell::kCmdSelectInvert, [this] { SelectRows(true); });
    const auto anyRow = [this](CCmdUI& ui) { ui.Enable(RowCount() > 0 ? 1 : 0); };
    AddUpdate(CListPaneShell::kCmdSelectAll, anyRow);
    AddUpdate(CListPaneShell::kCmdSelectInvert, anyRow);
    AddCommand(m_member.cmdAdd, [this] { Add(); });
    // Depends on the employees and not on the rows, so the first record can be added to an empty
    // list.
    AddUpdate(m_member.cmdAdd, [this](CCmdUI& ui) { ui.Enable(ChosenCount() > 0 ? 1 : 0); });
    AddCommand(m_member.cmdUpdate, [this] { Update(); });
    // Update edits one record, so two selected rows disable it while Delete stays enabled. A
    // missing list counts as nothing selected.
    AddUpdate(m_member.cmdUpdate,
              [this](CCmdUI& ui) { ui.Enable(ListView() && ListView()->GetSelectedCount() == 1 ? 1 : 0); });
    AddCommand(m_member.cmdDelete, [this] { OnDelete(); });
    AddUpdate(m_member.cmdDelete,
              [this](CCmdUI& ui) { ui.Enable(ListView() && ListView()->GetSelectedCount() > 0 ? 1 : 0); });
}

void CAtRecordPageBase::SetPeer(IAcSitePane* peer)
{
    Build();
    // Only an employee tree is remembered here; another kind of pane leaves the link as it is, and
    // the base is told of every peer.
    if (auto* employees = dynamic_cast<CAtEmployeeTreePane*>(peer))
        m_employees = employees;
    GridPage::SetPeer(peer);
}

void CAtRecordPageBase::Build()
{
    // The bar doubles as the sign that the page is built, which lets SetPeer, LoadList, SetRange
    // and others call Build freely.
    if (m_bar)
        return;
    OnCreate();
    // The page's own tool bar (reload, stop and paging) stands in place of the grid's.
    if (m_toolBar)
        m_toolBar->hide();
    m_bar = new CExPaneToolBar(this);
    m_bar->SetToolTipSection(int(m_member.section));
    m_bar->SetOwner(this);
    // The rectangle is provisional: resizeEvent gives the bar its real place once the layout is
    // known.
    m_bar->Create(this, QRect(0, 0, 65535, 65535), kToolBarId);
    record_frame::AddRefreshStopAndPaging(*m_bar, kCmdReload, kCmdStop);
    m_bar->SetMinWidth(kBarMinWidth);
    // Go needs a page count; the shared paging commands offer it always.
    AddUpdate(RecordPaneBase::kCmdGoPage, [this](CCmdUI& ui) { ui.Enable(m_totalPages > 0 ? 1 : 0); });
    // Paging reads its pages through LoadList, so a page step meets the same busy and open-edit
    // checks as a reload.
    record_frame::AddPagingCommands(*this, *m_bar, m_currentPage, m_totalPages, [this] { LoadList(); },
                                    [this] { AskPageSize(); });
    m_bar->installEventFilter(this);
    m_bar->show();

    const auto [first, last] = MonthOf(AtToday());
    // The filter starts with the whole current month. The mask shows year, month and day only, and
    // the time behind them is kept at midnight.
    m_from = new CPropDateTime(LangText(1, m_member.section, kFromLabel), QDateTime(first, QTime(0, 0)), QString(),
                               kFromId, kPageDateOnly);
    m_to = new CPropDateTime(LangText(1, m_member.section, kToLabel), QDateTime(last, QTime(0, 0)), QString(), kToId,
                             kPageDateOnly);
    PropList().AddProperty(m_from);
    PropList().AddProperty(m_to);
    // The two dates fill the filter's rows exactly.
    PropList().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    CExListCtrl& list = Grid();
    // The row height follows the list's font: a font 15 pixels high gives rows of 18.
    list.SetItemHeight(QFontMetrics(list.font()).height() + kListRowPadding);
    for (const auto& [column, samples] : m_member.columnSamples)
        SetFittedColumnWidth(&list, column, list.columnWidth(column), samples);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setShowGrid(true);
    // A double click does not pass through the command routing, so the command's state is asked
    // here; otherwise it would open the dialog during a running operation.
    connect(&list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && IsCommandEnabled(m_member.cmdUpdate))
            Update();
    });
    connect(&list, &QWidget::customContextMenuRequested, this, &CAtRecordPageBase::ShowMenu);
    // The connection belongs to the selection model the list has now. Qt gives a view a new one
    // when its model is set, so a later change of model would need this connection again.
    connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateBar(); });
    // Zero of zero keeps Go disabled until the first header brings a page count.
    ShowPage(0, 0);
    Relayout();
}

void CAtRecordPageBase::resizeEvent(QResizeEvent* e)
{
    // The order matters: the bar's height for this width is found first, the base then lays the
    // page out with it through PageToolBarHeight, and only then is the bar's rectangle known.
    if (m_bar)
        m_barHeight = m_bar->Relayout(std::max(0, contentsRect().width()));
    GridPage::resizeEvent(e);
    if (m_bar)
        m_bar->setGeometry(Geometry().toolBar);
}

void CAtRecordPageBase::Relayout()
{
    // An event with equal old and new sizes runs the layout at once, for the case where the bar's
    // height may have changed though the page's size has not.
    QResizeEvent now(size(), size());
    resizeEvent(&now);
}

int CAtRecordPageBase::StopValue() const
{
    return m_slot.worker().StopValue();
}

void CAtRecordPageBase::SetStop(int value)
{
    // Both flags are set because the page's walks and loads watch the employee pane's flag when
    // that pane is linked, while StopValue reads the page's own.
    m_slot.worker().SetStop(value);
    if (m_employees)
        m_employees->SetStop(value);
}

std::atomic<int>* CAtRecordPageBase::StopFlag()
{
    // Callers take this pointer before the worker starts and keep it for the whole run, so the
    // slot that owns the flag must outlive the run.
    return m_employees ? m_employees->Slot().stopFlag() : m_slot.stopFlag();
}

void CAtRecordPageBase::DisableForOp(int op)
{
    GridPage::DisableForOp(op);
    if (!m_bar)
        return;
    // A nonzero op leaves Stop as the only allowed command; op 0 lifts the lock and clears the
    // allowed command.
    m_bar->DisableForOp(op ? kCmdStop : 0, op ? 1 : 0);
    UpdateBar();
}

void CAtRecordPageBase::UpdateBar()
{
    if (m_bar)
        m_bar->RunIdleUpdate();
}

bool CAtRecordPageBase::IsCommandEnabled(unsigned command)
{
    // During an operation only the command the bar allows gets past this point, and it still has
    // to satisfy its own update handler below.
    if (m_bar && m_bar->IsOpRunning() && command != m_bar->AllowedCommand())
        return false;
    CCmdUI ui(command);
    OnUpdateCmdMsg(ui);
    return ui.Enabled() != 0;
}

// ---- selection and list ----

int CAtRecordPageBase::ChangeItem(CMultiTree*, QTreeWidgetItem*)
{
    // The arguments are not used: the whole selection is read again from the tree, which is why
    // ShowSelection can pass nulls.
    Build();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<ChosenEmployee> chosen;
    if (m_employees) {
        // Renews the pane's stored selection first, since the loop below reads that one and not
        // the tree's highlighted items.
        m_employees->SetSelection(m_employees->SelectedRecordItems());
        // Items without an employee record are skipped. Id, name and code are copied, so the
        // choice does not depend on the tree's items afterwards.
        for (QTreeWidgetItem* item : m_employees->Selection())
            if (const CEmployeeData* e = m_employees->RecordOf(item))
                chosen.push_back({e->EmployeeID, e->EmployeeName, e->Code});
    }
    QApplication::restoreOverrideCursor();
    SetChosen(std::move(chosen));
    return 1;
}

void CAtRecordPageBase::SetChosen(std::vector<ChosenEmployee> chosen)
{
    Build();
    m_chosen = std::move(chosen);
    ShowGrids(true);
    // With employees chosen, the current page number is kept and passed on, and the header of the
    // answer sets the page really shown. With none chosen nothing is asked, and both the pager and
    // the rows are reset.
    if (!m_chosen.empty()) {
        LoadList();
    } else {
        m_currentPage = 0;
        ShowPage(0, 0);
        Grid().DeleteAllItems();
    }
    UpdateBar();
}

void CAtRecordPageBase::ShowSelection()
{
    ChangeItem(nullptr, nullptr);
}

std::vector<ChosenEmployee> CAtRecordPageBase::ChosenEmployees() const
{
    return m_chosen;
}

QVector<int> CAtRecordPageBase::ChosenIds() const
{
    QVector<int> ids;
    ids.reserve(int(m_chosen.size()));
    for (const ChosenEmployee& e : m_chosen)
        ids.push_back(e.id);
    return ids;
}

QDate CAtRecordPageBase::From() const
{
    // Before Build there is no filter, and the result is a null date.
    return m_from ? m_from->GetDate().date() : QDate();
}

QDate CAtRecordPageBase::To() const
{
    return m_to ? m_to->GetDate().date() : QDate();
}

// Only sets the filter; the rows stay until LoadList is called.
void CAtRecordPageBase::SetRange(const QDate& from, const QDate& to)
{
    Build();
    m_from->SetDate(QDateTime(from, QTime(0, 0)));
    m_to->SetDate(QDateTime(to, QTime(0, 0)));
    PropList().update();
}

void CAtRecordPageBase::LoadList()
{
    Build();
    // Both checks come before the rows are cleared, so a load refused because of a running worker
    // or a date edit that will not close leaves the list as it was.
    if (m_slot.busy() || !PropList().EndEditForCommand())
        return;
    Grid().DeleteAllItems();
    StartLoad(QDateTime(From(), QTime(0, 0)), QDateTime(To(), QTime(0, 0)));
}

QString CAtRecordPageBase::PageText() const
{
    return m_bar ? m_bar->InfoText() : QString();
}

void CAtRecordPageBase::ShowPage(int current, int total)
{
    // The numbers are kept even without a bar, since CurrentPage and the paging commands work from
    // them.
    m_currentPage = current;
    m_totalPages = total;
    if (!m_bar)
        return;
    page_box::ShowPage(*m_bar, current, total);
    // The new page text can change the room the bar needs, so the layout is run again.
    Relayout();
}

void CAtRecordPageBase::RecountPager()
{
    const record_frame::PagerState now =
        record_frame::pagerAfterListChange({m_currentPage, m_totalPages}, List().GetItemCount());
    // The bar is redrawn and laid out again only when the row count really changed the pager.
    if (now != record_frame::PagerState{m_currentPage, m_totalPages})
        ShowPage(now.current, now.total);
}

QStringList CAtRecordPageBase::RowTexts(int row) const
{
    // Update and Delete rebuild records from these texts by position, so a change in the order of
    // the columns must be matched in the functions that read a row.
    QStringList texts;
    for (int column = 0; column < Grid().GetColumnCount(); ++column)
        texts.push_back(Grid().GetItemText(row, column));
    return texts;
}

void CAtRecordPageBase::WriteRow(int row, const QStringList& texts, quint64 data)
{
    CExListCtrl& list = Grid();
    // Stops at the shorter of the two: surplus texts are dropped, and columns without a text keep
    // what they had.
    for (int column = 0; column < texts.size() && column < list.GetColumnCount(); ++column) {
        list.SetItemText(row, column, texts[column]);
        // The columns grow to the records listed (codes, names, approvers).
        WidenColumnToText(&list, column, texts[column]);
    }
    // The qualified name matches the reads in Update and Delete, which also go through ExListView;
    // writing and reading must stay paired.
    list.ExListView::SetItemData(row, data);
}

void CAtRecordPageBase::SelectRows(bool invert)
{
    CExListCtrl& list = Grid();
    // Taken before the loop changes the selection, and in ascending order, as binary_search
    // requires.
    const std::vector<int> selected = list.GetSelectedRows();
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const bool was = std::binary_search(selected.begin(), selected.end(), row);
        // With four rows and row 1 selected, inverting leaves rows 0, 2 and 3 selected, while the
        // plain form selects all four.
        list.SetItemSelected(row, invert ? !was : true);
    }
    UpdateBar();
}

// ---- workers ----

int CAtRecordPageBase::StartPageWorker(std::function<void(record_frame::StatusSink&)> body)
{
    // The flag is shared with the employee pane, so a stop left over from an earlier run would end
    // the new one at its start.
    if (m_employees)
        m_employees->SetStop(0);
    const int started = record_frame::StartSiteWorker(m_slot, *this, std::move(body));
    UpdateBar();
    return started;
}

void CAtRecordPageBase::OnStop()
{
    // The question is asked by the slot through the callback. The pane's flag is passed only when
    // there is a pane, since otherwise the slot's own flag is the one in use.
    m_slot.askStop([] { return ExMessageBox(LangText(1, 2, 51), MB_OKCANCEL | MB_ICONWARNING) == IDOK; },
                   m_employees ? StopFlag() : nullptr);
    UpdateBar();
}

void CAtRecordPageBase::OnDelete()
{
    const std::vector<int> rows = Grid().GetSelectedRows();
    // The busy test comes first, so no question is asked while a worker runs.
    if (m_slot.busy() || ExMessageBox(LangText(1, m_member.section, kDeleteQuestion), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    Delete(rows);
}

void CAtRecordPageBase::AskPageSize()
{
    CDlgPageNum dialog(this);
    dialog.m_nPageNum = m_pageSize;
    dialog.m_nMaxPageNum = CAtEmployeeTreePane::kPageSizeCap;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The size is stored in the page and the profile but does not reload here; StartLoad reads it
    // when it is next called.
    m_pageSize = dialog.m_nPageNum;
    record_frame::PageSizeSetting{m_member.container, CAtEmployeeTreePane::kPageSizeCap}.write(m_pageSize);
}

// ---- menu ----

QMenu* CAtRecordPageBase::CreatePageMenu()
{
    Build();
    if (!Grid().isEnabled())
        return nullptr;
    auto* menu = new QMenu(this);
    // A command of 0 becomes a separator, and the other actions carry their command id as data.
    for (const auto& [command, caption] : at_records::PageMenu(m_member)) {
        if (command == 0)
            menu->addSeparator();
        else
            menu->addAction(QString::fromUtf8(caption))->setData(command);
    }
    HarbixChangeMenu(menu, m_member.menuSection, 0, 0);
    AttachPopupMenu(menu);
    return menu;
}

void CAtRecordPageBase::ShowMenu(const QPoint& viewportPoint)
{
    QMenu* menu = CreatePageMenu();
    if (!menu)
        return;
    // For a scroll area such as this list, Qt reports the point in viewport coordinates, so it is
    // mapped through the viewport and not through the list.
    menu->exec(Grid().viewport()->mapToGlobal(viewportPoint));
    // The page is the menu's parent, so without this each right click would leave a menu behind
    // until the page is destroyed.
    delete menu;
}

// ---- the typed page ----

template <class Record>
CAtRecordPage<Record>::CAtRecordPage(RecordPageMember<Record> member)
    : CAtRecordPageBase(member.spec), m_record(std::move(member))
{
}

template <class Record>
CAtRecordPage<Record>::~CAtRecordPage()
{
    // The worker calls this page's members: it ends before they go.
    Slot().endNow();
}

template <class Record>
void CAtRecordPage<Record>::AppendRecords(std::vector<Record>&& records)
{
    CExListCtrl& list = List();
    // One repaint for the batch.
    list.setUpdatesEnabled(false);
    for (const Record& record : records) {
        // An empty row goes in at the end and is then filled, so records stand in the order the
        // service sent them.
        const int row = list.InsertItem(list.GetItemCount(), QString());
        WriteRow(row, m_record.rowTexts(record), m_record.itemData(record));
    }
    list.setUpdatesEnabled(true);
}

template <class Record>
void CAtRecordPage<Record>::StartLoad(const QDateTime& from, const QDateTime& to)
{
    // All that depends on the page's state is read here and captured by value, so the worker does
    // not read the filter or the selection while they may change.
    const QVector<int> ids = ChosenIds();
    const int page = CurrentPage();
    const int pageSize = PageSize();
    std::atomic<int>* stop = StopFlag();
    const unsigned section = Member().section;
    StartPageWorker([this, ids, page, pageSize, stop, from, to, section](record_frame::StatusSink& sink) {
        sink.toTop();
        sink.line({{1, section, kLoadBegin}, {}, 0, record_frame::kBlack});
        int rc = 0;
        {
            // The inner block ends the row sink before the closing line is reported.
            record_frame::RowSink<Record> rows(this, [this](std::vector<Record>&& batch) { AppendRecords(std::move(batch)); });
            const typename RecordPageMember<Record>::ListRow row = [&](Record& record, bool header, int pages,
                                                                         int shown) {
                // The records waiting in the sink are flushed first, so the pager is set after
                // them. The order of the numbers turns around: a header with 5 pages and page 2
                // shown becomes ShowPage(2, 5).
                if (header) {
                    rows.flush();
                    RunOnUiThread(this, [this, pages, shown] { ShowPage(shown, pages); });
                    return 0;
                }
                rows.add(record);
                return 0;
            };
            // The server gets the stop flag itself, so a stop can reach a list call that is under
            // way.
            CAtServer server(stop);
            rc = m_record.list(server, from, to, ids, page, pageSize, row);
        }
        // Zero and positive results count as done. A failure writes two red lines, the code and
        // then its reason, with a stop worded differently from an error; rows already listed stay.
        if (rc < 0) {
            sink.line({{}, {}, rc, record_frame::kRed});
            sink.line({rc == record_frame::kStopped ? record_frame::kStoppedText
                                                    : record_frame::TextRef{1, section, kRecordLoadFailed},
                       {}, 0, record_frame::kRed});
        } else {
            sink.line({{1, section, kLoadDone}, {}, 0, record_frame::kBlack});
        }
    });
}

template <class Record>
void CAtRecordPage<Record>::Add()
{
    const std::vector<ChosenEmployee> employees = ChosenEmployees();
    if (employees.empty() || Slot().busy())
        return;
    Record record = m_record.newRecord();
    // With one employee the dialog opens on that person. With several, the fields stay as
    // newRecord left them, and the walk receives the whole list of employees.
    if (employees.size() == 1) {
        record.EmployeeID = employees.front().id;
        record.EmployeeName = employees.front().name;
        record.Code = employees.front().code;
    }
    const std::optional<Record> written = m_record.edit(this, record, false, int(employees.size()));
    if (!written)
        return;
    std::atomic<int>* stop = StopFlag();
    StartPageWorker([this, employees, stop, record = *written](record_frame::StatusSink& sink) {
        sink.toTop();
        RunAddWalk<Record>(m_record.walks, record, employees, *stop, sink, [this](const Record& added) {
            // The record is captured by reference, which relies on RunOnUiThread returning only
            // after the lambda has run; a call that was merely queued could outlive it.
            RunOnUiThread(this, [this, &added] {
                // New records go to the top of the list, and the pager is recounted once the row
                // is filled.
                List().InsertItem(0, QString());
                WriteRow(0, m_record.rowTexts(added), m_record.itemData(added));
                RecountPager();
            });
        });
    });
}

template <class Record>
void CAtRecordPage<Record>::Update()
{
    const int row = List().GetFirstSelected();
    if (row < 0 || Slot().busy())
        return;
    const QStringList texts = RowTexts(row);
    const quint64 data = List().ExListView::GetItemData(row);
    // The stored record serves twice: the dialog starts from it, and the walk later needs it
    // beside the new one.
    const std::optional<Record> old = m_record.recordOfRow(texts, data);
    if (!old)
        return;
    const std::optional<Record> written = m_record.edit(this, *old, true, ChosenCount());
    if (!written)
        return;
    std::atomic<int>* stop = StopFlag();
    StartPageWorker([this, row, stop, old = *old, record = *written](record_frame::StatusSink& sink) {
        sink.toTop();
        // When the walk reports no success, the row keeps its old texts.
        if (!RunUpdateWalk<Record>(m_record.walks, record, old, *stop, sink))
            return;
        RunOnUiThread(this, [this, row, &record] {
            // The row number was taken before the worker started, and SetChosen can empty the list
            // in the meantime, so it is checked again.
            if (row < List().GetItemCount())
                WriteRow(row, m_record.rowTexts(record), m_record.itemData(record));
        });
    });
}

template <class Record>
void CAtRecordPage<Record>::Delete(const std::vector<int>& rows)
{
    std::vector<DeleteRow<Record>> walk;
    const int startColumn = Member().startColumn;
    for (int row : rows) {
        const QStringList texts = RowTexts(row);
        // Keys and texts are gathered before the worker starts, because rows move once deletion
        // begins. The lines name a row by column 1 and the start column, which is 3 for leaves,
        // where column 2 holds the type, and 2 for the other kinds.
        walk.push_back({m_record.keyOfRow(texts, List().ExListView::GetItemData(row)), texts.value(1),
                        texts.value(startColumn)});
    }
    std::atomic<int>* stop = StopFlag();
    StartPageWorker([this, walk, rows, stop](record_frame::StatusSink& sink) {
        sink.toTop();
        // Each deleted row goes at once; the rows after it move up.
        std::vector<int> at = rows;
        RunDeleteWalk<Record>(m_record.walks, walk, *stop, sink, [this, &at](std::size_t i) {
            RunOnUiThread(this, [this, &at, i] {
                List().DeleteItem(at[i]);
                // Rows 2, 5 and 7 show the rule: after row 2 goes, the others become 4 and 6. Only
                // a row really deleted shifts the later ones, so a skipped record does not disturb
                // them; this needs the rows in ascending order.
                for (std::size_t later = i + 1; later < at.size(); ++later)
                    --at[later];
                RecountPager();
            });
        });
    });
}

// The template's bodies are in this source file only, so a further record kind needs its own line
// here to link.
template class CAtRecordPage<CLeave1>;
template class CAtRecordPage<COvertime>;
template class CAtRecordPage<CSourceSign>;

// The factory runs while the page is constructed and reads the type names for the column samples
// then, so the language texts must be loaded before a page is made.
CAtDockLeaveProp::CAtDockLeaveProp() : CAtRecordPage(LeavePage()) {}
CAtDockOvertimeProp::CAtDockOvertimeProp() : CAtRecordPage(OvertimePage()) {}
CAtDockSourceSignProp::CAtDockSourceSignProp() : CAtRecordPage(SourceSignPage()) {}

#include "moc_RecordPage.cpp"
