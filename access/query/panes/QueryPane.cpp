/*
 * Drives a query form: a tool bar and filter rows in this pane, a result list in another one, and
 * a worker that feeds the list. A Query command closes the open edit, lets ReadForm take the
 * filter values and calls StartQuery, which hands the job from MakeJob to the worker; paging
 * enters at StartQuery and leaves the form unread. Page, rows, failure and end come back as worker
 * signals and are handled on the pane's thread. The Add helpers build filter rows under an id, and
 * the Of helpers read them back by that id.
 */
#include "access/query/panes/QueryPane.h"

#include "access/personnel/card/CardNumberRow.h"
#include "access/query/QueryTexts.h"
#include "access/service/DataService.h"
#include "communication/CommSite.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/panes/ContextHelp.h"
#include "ui/FrameworkMessages.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace {
// Tool bar buttons: index, picture column of the skin, command, check style.
struct BarButton {
    int imageX;
    unsigned command;
    int check;
};
constexpr BarButton kGroupButton{359, CDockPropPane::kCmdGroup, 1};
constexpr BarButton kSortButton{382, CDockPropPane::kCmdSort, 1};
constexpr BarButton kStopButton{497, CAcDockQueryPane::kCmdStop, 0};
constexpr BarButton kQueryButton{1118, CAcDockQueryPane::kCmdQuery, 0};
constexpr BarButton kFuzzyButton{1141, CAcDockQueryPane::kCmdFuzzy, 0};
// The buttons' tool tips: language texts (1, 15, 2000 + command), for the access queries and the
// attendance report forms alike.
constexpr int kFormToolTipSection = 15;

constexpr QueryText kFormGroupName{1, QueryTexts::kControllers, 1};
constexpr QueryText kRowNumberTitle{0, 0, 16};
constexpr QueryText kFromName{1, QueryTexts::kForm, 3};
constexpr QueryText kToName{1, QueryTexts::kForm, 4};
constexpr QueryText kStopQuestion{1, 2, 51};
constexpr QueryText kNoThread{0, 0, 7};
// Seconds are not among the fields of the date rows, though the range set by AddDateRange ends at
// second 59.
constexpr unsigned kDateFields = kDtYear | kDtMonth | kDtDay | kDtHour | kDtMinute;
const QString kNoQuotes = QStringLiteral("\"'");
// The mask, the template and the digit limit describe the same input field and have to change
// together.
const QString kCardMask = QStringLiteral("DDDDDDDDDDDDD");
const QString kCardTemplate = QStringLiteral("_____________");
constexpr int kCardDigits = 13;

} // namespace

QString QueryText::Get() const
{
    QString text;
    UiGetString(type, mainId, stringId, text);
    return text;
}

// ---- columns ----

QueryColumns::QueryColumns(QueryText name, const std::vector<QueryColumnSpec>& columns) : m_name(name)
{
    // The row number goes in front of the form's own columns, so the form's first column has index
    // 1 in the list.
    m_specs.push_back({kRowNumberTitle, 44, 4, true});
    m_specs.insert(m_specs.end(), columns.begin(), columns.end());
    m_columns.resize(m_specs.size());
    for (size_t i = 0; i < m_specs.size(); ++i) {
        m_columns[i].order = int(i);
        m_columns[i].width = m_specs[i].width;
        m_columns[i].printWidth = m_specs[i].printWidth;
        m_columns[i].numeric = m_specs[i].numeric ? 1 : 0;
    }
    m_info.columnCount = int(m_columns.size());
    // This points into the vector's own storage: m_columns must not be resized after this line, or
    // the list would read freed memory.
    m_info.columns = m_columns.data();
}

// The titles are looked up anew on each call, so a later call picks up the current texts. The
// returned pointer belongs to this object.
tagInfoQuery* QueryColumns::Info(const QStringList& extraFieldNames)
{
    m_info.title = m_name.Get();
    for (size_t i = 0; i < m_specs.size(); ++i) {
        const QueryText& title = m_specs[i].title;
        // A title with a type but mainId 0 is no language text: its stringId is an index into the
        // extra field names. {1, 0, 2} takes the third name, while {0, 0, 16} is still a language
        // text. An index past the end gives an empty title.
        m_columns[i].title = title.mainId != 0 || title.type == 0 ? title.Get()
                                                                  : extraFieldNames.value(int(title.stringId));
    }
    return &m_info;
}

// ---- pane ----

CAcDockQueryPane::CAcDockQueryPane()
{
    QObject::connect(&m_worker, &QueryWorker::PageFound, this, [this](const QueryPageInfo& info) { OnPageFound(info); });
    QObject::connect(&m_worker, &QueryWorker::RowFound, this, [this](const QStringList& cells) { OnRowFound(cells); });
    QObject::connect(&m_worker, &QueryWorker::Failed, this, [this](int code) { OnFailed(code); });
    // By the time Finished arrives the slot is free again, so this refresh is the one that turns
    // Stop off after a run.
    QObject::connect(&m_worker, &QueryWorker::Finished, this, [this] { UpdateCommandUI(); });
    m_worker.Slot().setSiteDisable([this](int disable) { DisableHomeForOp(disable); });
}

CAcDockQueryPane::~CAcDockQueryPane()
{
    // The worker may be inside a call to this pane: end it before the pane goes.
    m_worker.Slot().endNow();
    // The result pane may live on; without this it would keep a pointer to a destroyed owner and
    // send its page requests there.
    if (m_result != nullptr)
        m_result->SetOwner(nullptr);
}

void CAcDockQueryPane::OnPaneCreated()
{
    // The property list doubles as the sign that the pane is built; a second call would create a
    // second list and tool bar.
    if (m_propList != nullptr)
        return;
    if (m_result != nullptr) {
        m_result->SetQueryInfo(Columns().Info(ExtraFieldNames()));
        m_result->SetOwner(this);
    }
    CreateToolBar();
    m_propList = new CPropList(this, kPropListId);
    m_propList->SetOwner(this);
    // Updates stay off while the rows are added, so the list is laid out and painted once.
    m_propList->setUpdatesEnabled(false);
    // m_group is set before AddFilterRows runs, so FilterRow can already find the rows added so
    // far.
    m_group = new CProperty(kFormGroupName.Get(), kGroupRowId, false);
    AddFilterRows(*m_group);
    m_propList->AddProperty(m_group, false, false);
    m_propList->setUpdatesEnabled(true);
    m_propList->AdjustLayout();
    m_propList->show();
    // The pane may have its final size already, and then Qt sends no resize event; this one places
    // the new tool bar and list.
    QResizeEvent layout(size(), size());
    resizeEvent(&layout);
    UpdateCommandUI();
}

void CAcDockQueryPane::CreateToolBar()
{
    AddCommand(kCmdGroup, [this] { OnGroup(); });
    AddCommand(kCmdSort, [this] { OnSort(); });
    AddCommand(kCmdStop, [this] { OnStop(); });
    AddCommand(kCmdQuery, [this] { OnQuery(false); });
    // Stop is offered while a query runs and goes off once the stop value is 1, so it can't be
    // asked for twice.
    AddUpdate(kCmdStop, [this](CCmdUI& ui) { ui.Enable(m_worker.IsRunning() && StopValue() != 1); });
    // The fuzzy command and its button further down hang on the same condition; one without the
    // other would leave a dead button or a command with no button.
    if (HasFuzzy())
        AddCommand(kCmdFuzzy, [this] { OnQuery(true); });
    m_toolBar = new CPaneToolBar(this);
    m_toolBar->SetToolTipSection(kFormToolTipSection);
    m_toolBar->SetOwner(this);
    m_toolBar->Create(this, QRect(), kToolBarId);
    int index = 0;
    auto add = [&](const BarButton& b) { m_toolBar->AddButton(index++, b.imageX, 0, b.command, b.check); };
    add(kGroupButton);
    add(kSortButton);
    // The index has already moved on, so index - 1 is the button just added: 1 for Sort here, 2
    // for Stop below.
    m_toolBar->AddSeparator(index - 1);
    add(kStopButton);
    m_toolBar->AddSeparator(index - 1);
    add(kQueryButton);
    if (HasFuzzy())
        add(kFuzzyButton);
    // Button 0 is Group because it was added first; a button put before it would receive this
    // check mark instead.
    if (CExButton* group = m_toolBar->GetButton(0))
        group->SetCheck(1);
    m_toolBar->show();
}

void CAcDockQueryPane::DisableForOp(int disable)
{
    if (m_propList != nullptr)
        m_propList->setEnabled(disable == 0);
    if (m_toolBar != nullptr)
        m_toolBar->DisableForOp(kCmdStop, disable);
    UpdateCommandUI();
}

int CAcDockQueryPane::StopValue() const
{
    return m_worker.Slot().worker().StopValue();
}

void CAcDockQueryPane::SetStop(int value)
{
    // The value goes in before the release, so a worker held by the Stop question reads it when it
    // wakes.
    m_worker.Slot().worker().SetStop(value);
    m_worker.Release();
}

// ---- running ----

void CAcDockQueryPane::OnQuery(bool fuzzy)
{
    // The edit is ended last, after the cheaper tests: it brings a value still being typed into
    // its row before ReadForm looks, and if that fails no query starts.
    if (m_worker.IsRunning() || m_propList == nullptr || !m_propList->EndEditForCommand())
        return;
    m_fuzzy = fuzzy;
    ReadForm();
    StartQuery(0);
}

void CAcDockQueryPane::OnQueryRefresh(CDockQueryResult*, int page)
{
    if (m_worker.IsRunning())
        return;
    // Paging reuses the filter values of the last Query (the initial ones before the first);
    // the form is read by the Query commands only.
    StartQuery(page);
}

void CAcDockQueryPane::StartQuery(int page)
{
    // The job is built from the values ReadForm stored, not from the rows on screen, so edits made
    // since the last Query don't change what paging shows.
    QueryJob job = MakeJob();
    job.page = page;
    job.pageSize = m_result != nullptr ? m_result->m_pageSize : CDockQueryResult::kDefaultPageSize;
    // Both callers have ruled out a running query, so a refusal here means that no thread could be
    // made, and the message says so.
    if (!m_worker.Start(std::move(job))) {
        // The list stays as it was.
        CDockSiteBase* site = HomeSite();
        const QString text = kNoThread.Get();
        // The report pane is preferred because it needs no answer; the message box is used when
        // the pane has no site or the site no report pane.
        if (site != nullptr && site->ReportPane() != nullptr)
            SendReportLine(site->ReportPane(), &text, kReportFailure);
        else
            ShowError(text);
        UpdateCommandUI();
        return;
    }
    // The worker's page and rows reach this thread as queued calls, after the list is cleared.
    if (m_result != nullptr && m_result->GetList() != nullptr)
        m_result->GetList()->DeleteAllItems();
    UpdateCommandUI();
}

void CAcDockQueryPane::OnPageFound(const QueryPageInfo& info)
{
    // The form also works without a result pane: page and rows are then dropped.
    if (m_result == nullptr)
        return;
    m_result->ShowPage(info.page, info.pages);
}

void CAcDockQueryPane::OnRowFound(const QStringList& cells)
{
    CQueryResultList* list = m_result != nullptr ? m_result->GetList() : nullptr;
    // An empty row has to be turned away here, since first() needs at least one cell.
    if (list == nullptr || cells.isEmpty())
        return;
    // The first cell is the item text and belongs to the row number column that QueryColumns puts
    // in front; the others are set as sub-items from column 1.
    const int row = list->InsertItem(list->GetItemCount(), cells.first());
    for (int column = 1; column < cells.size(); ++column)
        list->SetItemText(row, column, cells[column]);
    // A column grows to show what the records hold (date-times, names), within bounds.
    for (int column = 0; column < cells.size(); ++column)
        WidenColumnToText(list, column, cells[column]);
}

void CAcDockQueryPane::OnFailed(int code)
{
    // Rows that arrived before the error stay in the list.
    ShowError(HarbixGetErrorMessage(code));
}

void CAcDockQueryPane::OnStop()
{
    // The slot calls ConfirmStop back for the operator's answer; the refresh afterwards shows Stop
    // as off if the stop was accepted.
    m_worker.Slot().askStop([this] { return ConfirmStop(); });
    UpdateCommandUI();
}

bool CAcDockQueryPane::ConfirmStop()
{
    return ExMessageBox(kStopQuestion.Get(), MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void CAcDockQueryPane::ShowError(const QString& text)
{
    ExMessageBox(text, MB_ICONERROR);
}

// ---- form ----

int CAcDockQueryPane::OnPropertyModified(int, CProperty* row)
{
    if (row == nullptr)
        return 0;
    const uint32_t id = row->GetData();
    // Equal ids count as a form without a date range, which has nothing to keep in order.
    if ((id == m_fromId || id == m_toId) && m_fromId != m_toId) {
        // The casts rely on both ids belonging to the date rows that AddDateRange made, and on
        // those rows lying in the form's group.
        auto* from = static_cast<CPropDateTime*>(FilterRow(m_fromId));
        auto* to = static_cast<CPropDateTime*>(FilterRow(m_toId));
        QDateTime first = from->GetDate();
        QDateTime last = to->GetDate();
        // The last argument tells which end the operator has just changed. Only an end that comes
        // back with another value is written to its row.
        KeepRangeOrdered(first, last, id == m_fromId);
        if (first != from->GetDate())
            from->SetDate(first);
        if (last != to->GetDate())
            to->SetDate(last);
    }
    return 0;
}

int CAcDockQueryPane::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e) ? int(kHelpTopic) : kNoHelpTopic;
}

CProperty* CAcDockQueryPane::FilterRow(uint32_t id) const
{
    // Before OnPaneCreated there is no group and the result is null; the Of helpers then return
    // their defaults.
    return m_group != nullptr ? m_group->FindSubItemByData(id) : nullptr;
}

CProperty* CAcDockQueryPane::AddTextRow(CProperty& group, const QueryText& name, uint32_t id, int maxLength)
{
    auto* row = new CProperty(name.Get(), PropVariant::Bstr(QString()), QString(), id, QString(), QString(),
                              QString(), kNoQuotes);
    row->SetLimitText(maxLength);
    group.AddSubItem(row);
    return row;
}

CProperty* CAcDockQueryPane::AddCardRow(CProperty& group, const QueryText& name, uint32_t id)
{
    auto* row = new CPropCardNumber(name.Get(), PropVariant::Bstr(QString()), QString(), id, kCardMask, kCardTemplate);
    row->SetLimitText(kCardDigits);
    group.AddSubItem(row);
    return row;
}

CProperty* CAcDockQueryPane::AddOptionRow(CProperty& group, const QueryText& name, uint32_t id, const QueryText& none,
                                          uint32_t noneData)
{
    // The text for no choice is both the row's starting value and its first option, with noneData
    // as its data, so OptionOf returns noneData until something else is chosen.
    const QString noneText = none.Get();
    auto* row = new CProperty(name.Get(), PropVariant::Bstr(noneText), QString(), id);
    row->AddOption(noneText, noneData);
    row->SetCurOptionItemData(noneData);
    row->AllowEdit(false);
    // The options keep the order in which they were added, so the entry for no choice stays on
    // top.
    row->SetSortList(false);
    group.AddSubItem(row);
    return row;
}

void CAcDockQueryPane::AddLookupOptions(CProperty& row, const QString& sql, uint32_t numberFrom)
{
    CDataBase db;
    int result = OpenServiceDatabase(db);
    if (result >= 0)
        result = db.Query(sql);
    // Column 0 of the query is the option text and column 1 its data. With numberFrom other than 0
    // the data is counted instead: from 21, three rows get 21, 22 and 23, and column 1 is not
    // read. An error ends the loop, keeps the options added so far and is shown after the
    // connection is closed.
    while (result >= 0 && db.HasData()) {
        const uint32_t data = numberFrom != 0 ? numberFrom++ : uint32_t(db.GetField(1).toLongLong());
        row.AddOption(db.GetField(0).toString(), data);
        result = db.MoveNext();
    }
    db.Close();
    if (result < 0)
        ShowError(HarbixGetErrorMessage(result));
}

CProperty* CAcDockQueryPane::AddSpinRow(CProperty& group, const QueryText& name, uint32_t id, int value, int min,
                                        int max)
{
    auto* row = new CProperty(name.Get(), PropVariant::I4(value), QString(), id);
    row->EnableSpinControl(true, min, max);
    group.AddSubItem(row);
    return row;
}

void CAcDockQueryPane::AddDateRange(CProperty& group, uint32_t fromId, uint32_t toId)
{
    // The range starts as the whole of today, 00:00:00 to 23:59:59.
    const QDate today = QDate::currentDate();
    group.AddSubItem(new CPropDateTime(kFromName.Get(), QDateTime(today, QTime(0, 0, 0)), QString(), fromId, kDateFields));
    group.AddSubItem(new CPropDateTime(kToName.Get(), QDateTime(today, QTime(23, 59, 59)), QString(), toId, kDateFields));
    // OnPropertyModified knows the range by these two ids. There is room for one pair, so a second
    // call would take the first range out of the ordering.
    m_fromId = fromId;
    m_toId = toId;
}

QString CAcDockQueryPane::TextOf(uint32_t id) const
{
    const CProperty* row = FilterRow(id);
    // Outer spaces are dropped, so a row holding only spaces reads as empty.
    return row != nullptr ? row->GetValue().ToString().trimmed() : QString();
}

int CAcDockQueryPane::OptionOf(uint32_t id) const
{
    const CProperty* row = FilterRow(id);
    // Option data is unsigned: a choice of -1 is kept as 4294967295, and the cast turns it back
    // into -1. A missing row reads as 0.
    return row != nullptr ? int(row->GetCurOptionItemData()) : 0;
}

QDateTime CAcDockQueryPane::DateOf(uint32_t id) const
{
    const CProperty* row = FilterRow(id);
    // A missing row gives an invalid date-time, not the current time.
    return row != nullptr ? row->GetValue().ToDate() : QDateTime();
}

quint64 CAcDockQueryPane::CardOf(uint32_t id, int& refused) const
{
    quint64 card = card_number::kNoCard;
    const int r = card_number::ParseTypedCard(TextOf(id), CardFormat(), card);
    // The code is written only on an error, so the caller has to start it at 0. One variable can
    // serve several card rows; the last refused one wins.
    if (r < 0)
        refused = r;
    return card;
}

int CAcDockQueryPane::CardFormat()
{
    return card_number::CurrentCardFormat();
}
