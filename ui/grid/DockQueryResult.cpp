/*
 * Shows the rows of a query page by page in a list below a tool bar, and exports the loaded rows
 * to a workbook. The pane runs no query itself: a paging command sets m_curPage, SendRefresh hands
 * it to the owner, and the owner refills the list and writes the page numbers back. OnCreate has
 * to run first, since it makes the bar and the list. SetQueryInfo then builds the columns from a
 * description that the pane only points to, so it must stay alive while it is set. Button states
 * and OnCommand both follow IsCommandEnabled.
 */
#include "ui/grid/DockQueryResult.h"

#include "core/Language.h"
#include "core/Paging.h"
#include "core/TextConvert.h"
#include "core/TextFormat.h"
#include "core/XlsWriter.h"
#include "ui/ExMessageBox.h"
#include "ui/TextFit.h"
#include "ui/FrameworkMessages.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/bars/PageBox.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/ContextHelp.h"
#include "ui/UiServices.h"
#include "ui/dialogs/DlgPrintOption.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>

namespace {

constexpr int kToolTipSection = 10;
constexpr unsigned kToolBarId = 1;
constexpr unsigned kListId = 3;
constexpr int kToolBarMinWidth = 100;
constexpr int kPageBoxWidth = 55;
// Button faces in the skin picture (row 0).
constexpr int kQueryRefreshImageX = 451;
constexpr int kExportImageX = 1095;
constexpr int kFirstPageImageX = 543;
constexpr int kPrevPageImageX = 405;
constexpr int kNextPageImageX = 428;
constexpr int kLastPageImageX = 566;
constexpr int kGoPageImageX = 589;
constexpr int kPageSizeImageX = 612;
// The page box is the tenth control of the bar.
constexpr int kPageBoxMinControls = 10;
constexpr int kFitPadding = 12;
constexpr int kMaxHeaderText = 255;
constexpr int kMaxMenuTitle = 63;
// OnCreate reads the page size under these two names and OnPageNum writes it there, so a changed
// name loses the stored value.
const QString kProfileContainer = QStringLiteral("QueryResult");
const QString kProfilePageSize = QStringLiteral("PageNum");

// Null means no bar, a bar not yet filled, or a control that is no line edit, so callers test the
// result. The nine controls before the box are refresh, export, the four page buttons and three
// separators.
QLineEdit* PageBox(const CExPaneToolBar* bar)
{
    if (bar == nullptr || bar->CtrlCount() < kPageBoxMinControls)
        return nullptr;
    return qobject_cast<QLineEdit*>(bar->GetCtrlByID(CDockQueryResult::kCmdPageBox));
}

} // namespace

// --- CQueryResultList ---

// The query list is never an editable grid.
class CQueryResultList::NoCells : public GridCells {
public:
    bool IsGridMode() const override { return false; }
    bool HasCell(int, int) const override { return false; }
    const ItemType* CellType(int, int) const override { return nullptr; }
    uint8_t LineKind(int, int) const override { return kGridReadOnly; }
    bool CellEnabled(int, int) const override { return false; }
    bool CellMultiValue(int, int) const override { return false; }
    bool CellMultiReplaced(int, int) const override { return false; }
    bool CellModified(int, int) const override { return false; }
    QVariant CellValue(int, int) const override { return {}; }
    void SetCellInEdit(int, int, bool) override {}
    void SetCellTruncated(int, int, bool) override {}
    bool CellTruncated(int, int) const override { return false; }
    // The commits report failure and the setters do nothing, so no edit can reach the rows through
    // this interface.
    bool CommitText(int, int, const QString&, const QString&) override { return false; }
    bool CommitNumber(int, int, const QString&, const QString&) override { return false; }
    bool CommitOption(int, int, int) override { return false; }
    bool CommitDate(int, int, const QDateTime&, bool) override { return false; }
};

CQueryResultList::NoCells& CQueryResultList::Cells()
{
    // The object holds no data of its own, so one instance serves all lists. Being static, it is
    // there for as long as a list may point to it.
    static NoCells cells;
    return cells;
}

CQueryResultList::CQueryResultList(QWidget* parent) : ExListView(parent)
{
    SetCells(Cells());
    m_header = new CExHeaderCtrl(this);
    setHorizontalHeader(m_header);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The entries are built anew at each opening, so the check marks show the present state of
        // the columns.
        const QList<MenuEntry> entries = ColumnMenuEntries();
        for (int i = 0; i < entries.size(); ++i) {
            QAction* action = menu.addAction(entries[i].title);
            action->setCheckable(true);
            action->setChecked(entries[i].checked);
            action->setEnabled(entries[i].enabled);
            // Carries the 1-based item number that OnColumnMenu expects. A menu closed without a
            // choice yields no action, and nothing is toggled.
            action->setData(i + 1);
        }
        if (QAction* chosen = menu.exec(m_header->mapToGlobal(at)))
            OnColumnMenu(chosen->data().toInt());
    });
    connect(m_header, &CExHeaderCtrl::DividerDoubleClicked, this, &CQueryResultList::OnDividerDoubleClicked);
}

int CQueryResultList::InsertQueryColumn(int column, const QString& title, int width)
{
    width = FitColumnWidth(this, title, width);
    // The header is told the index that InsertColumn returned, not the one asked for, so its
    // records stay in step with the list's columns. The section must exist by then, because
    // OnColumnInserted reads the order back from the header.
    const int at = InsertColumn(column, title, width);
    m_header->OnColumnInserted(at, width);
    return at;
}

bool CQueryResultList::DeleteQueryColumn(int column)
{
    // If the list refuses, the header keeps its record too; dropping it alone would shift the
    // records against the columns.
    if (!DeleteColumn(column))
        return false;
    m_header->OnColumnDeleted(column);
    return true;
}

QList<CQueryResultList::MenuEntry> CQueryResultList::ColumnMenuEntries() const
{
    QList<MenuEntry> entries;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const HeaderColumnsModel::Record* record = m_header->Columns().GetRecord(c);
        MenuEntry entry;
        entry.title = LeftWhole(GetColumnTitle(c), kMaxMenuTitle);
        entry.checked = record != nullptr && record->shown != 0;
        // A column that may not be hidden appears checked and greyed, whatever its shown flag
        // says. A column without a record stays unchecked but can be chosen.
        if (record != nullptr && record->mayHide == 0) {
            entry.checked = true;
            entry.enabled = false;
        }
        entries.append(entry);
    }
    return entries;
}

void CQueryResultList::OnColumnMenu(int item)
{
    // Item 3 stands for column 2. The menu greys out fixed columns, but the test below also covers
    // direct calls.
    const int column = item - 1;
    const HeaderColumnsModel::Record* record = m_header->Columns().GetRecord(column);
    if (record == nullptr || record->mayHide == 0)
        return;
    m_header->ShowColumn(column, record->shown == 0);
}

// Measures the text of each row in the column, so the cost grows with the page size. The title
// does not count: a longest text of 80 pixels gives 92, even under a wider title.
int CQueryResultList::FitWidth(int column) const
{
    if (GetItemCount() == 0)
        return -1;
    const QFontMetrics metrics(NormalFont());
    int widest = 0;
    for (int r = 0; r < GetItemCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(GetItemText(r, column)));
    return widest + kFitPadding;
}

void CQueryResultList::OnDividerDoubleClicked(int column)
{
    const int width = FitWidth(column);
    // The -1 of an empty list leaves the width alone. A column with nothing but blank cells
    // shrinks to the 12 pixels of padding.
    if (column >= 0 && width >= 0)
        m_header->resizeSection(column, width);
}

// --- CDockQueryResult ---

CDockQueryResult::CDockQueryResult() = default;

CDockQueryResult::~CDockQueryResult() = default;

void CDockQueryResult::AddBarButton(int imageX, int command)
{
    m_toolBar->AddButton(imageX, 0, unsigned(command), 0);
}

int CDockQueryResult::OnCreate()
{
    if (m_toolBar != nullptr)
        return 1;
    m_toolBar = new CExPaneToolBar(this);
    m_toolBar->SetToolTipSection(kToolTipSection);
    m_toolBar->SetOwner(this);
    if (!m_toolBar->Create(this, QRect(0, 0, 65535, 65535), kToolBarId))
        return 0;

    // Without a profile or a stored value the default of 500 rows stays. A stored value is
    // clamped, so 70000 becomes 65535 and a negative one becomes 0, which means no paging.
    if (CUiProfile* profile = UiProfile(); profile != nullptr && profile->FindContainer(kProfileContainer, 1) > 0) {
        int stored = 0;
        if (profile->GetProperty(kProfilePageSize, stored) > 0)
            m_pageSize = std::clamp(stored, 0, kMaxPageSize);
    }

    AddBarButton(kQueryRefreshImageX, kCmdRefresh);
    m_toolBar->AddSeparator();
    AddBarButton(kExportImageX, kCmdExport);
    m_toolBar->AddSeparator();
    AddBarButton(kFirstPageImageX, kCmdFirstPage);
    AddBarButton(kPrevPageImageX, kCmdPrevPage);
    AddBarButton(kNextPageImageX, kCmdNextPage);
    AddBarButton(kLastPageImageX, kCmdLastPage);
    m_toolBar->AddSeparator();
    // The PageBox helper relies on at least ten controls being present, so controls removed ahead
    // of this one have to be matched in kPageBoxMinControls.
    page_box::AddPageBox(*m_toolBar, kPageBoxWidth);
    AddBarButton(kGoPageImageX, kCmdGoPage);
    m_toolBar->AddSeparator();
    AddBarButton(kPageSizeImageX, kCmdPageSize);
    m_toolBar->SetMinWidth(kToolBarMinWidth);

    for (int command : {kCmdRefresh, kCmdExport, kCmdFirstPage, kCmdPrevPage, kCmdNextPage, kCmdLastPage, kCmdPageBox,
                        kCmdGoPage, kCmdPageSize}) {
        // The page box gets an update handler, so that it is greyed with the rest, but no command:
        // typing in it runs nothing until kCmdGoPage reads its text.
        if (command != kCmdPageBox)
            AddCommand(unsigned(command), [this, command] { OnCommand(command); });
        AddUpdate(unsigned(command), [this](CCmdUI& ui) { ui.Enable(IsCommandEnabled(int(ui.Id())) ? 1 : 0); });
    }

    m_list = new CQueryResultList(this);
    SetControlId(m_list, kListId);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_list->Header(), &QHeaderView::sectionClicked, this, &CDockQueryResult::OnColumnClick);
    m_list->show();
    Relayout();
    // With no pages and no rows yet, this first pass leaves only the page box and the page size
    // button enabled.
    UpdateCommandUI();
    return 1;
}

int CDockQueryResult::ContextHelpTopic(const QWidget&, const QEvent& e) const
{
    return IsPaneHelpInput(*this, e) ? int(kHelpTopic) : kNoHelpTopic;
}

void CDockQueryResult::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    Relayout();
}

void CDockQueryResult::Relayout()
{
    const QRect client = ClientRect();
    int barHeight = 0;
    if (m_toolBar != nullptr) {
        // The bar's height depends on the width it is given, so it is asked first and the list
        // gets what is left below.
        barHeight = m_toolBar->Relayout(client.width());
        m_toolBar->setGeometry(client.x(), client.y(), client.width(), barHeight);
    }
    // An empty client area leaves the list's last geometry in place. The height is held at 0 when
    // the bar is taller than the pane. Both pointers are tested because a resize can come before
    // OnCreate.
    if (m_list != nullptr && client.width() > 0 && client.height() > 0)
        m_list->setGeometry(client.x(), client.y() + barHeight, client.width(),
                            std::max(0, client.height() - barHeight));
}

void CDockQueryResult::UpdateInfo(const QString& text)
{
    if (m_toolBar != nullptr)
        m_toolBar->UpdateInfo(text);
}

QString CDockQueryResult::GetInfo() const
{
    return m_toolBar != nullptr ? m_toolBar->InfoText() : QString();
}

void CDockQueryResult::ShowPage(int current, int count)
{
    // The numbers are stored before the update pass, which decides from them which page buttons
    // are enabled.
    m_curPage = current;
    m_pageCount = count;
    if (m_toolBar != nullptr)
        page_box::ShowPage(*m_toolBar, current, count);
    UpdateCommandUI();
}

void CDockQueryResult::SetPageBoxText(const QString& text)
{
    if (auto* box = PageBox(m_toolBar))
        box->setText(text);
}

int CDockQueryResult::ItemCount() const
{
    return m_list != nullptr ? m_list->GetItemCount() : 0;
}

// On page 1 of 3, refresh, go, next and last are enabled while first and previous are not; on page
// 3 of 3 it is next and last that are off. While an operation has the pane disabled, the answer is
// false for every command.
bool CDockQueryResult::IsCommandEnabled(int command) const
{
    if (m_disabled)
        return false;
    switch (command) {
    case kCmdRefresh:
    case kCmdGoPage: return m_pageCount >= 1;
    case kCmdExport: return ItemCount() >= 1;
    case kCmdFirstPage:
    case kCmdPrevPage: return m_curPage >= 2;
    case kCmdNextPage:
    case kCmdLastPage: return m_curPage < m_pageCount;
    default: return true;
    }
}

void CDockQueryResult::UpdateCommandUI()
{
    if (m_toolBar != nullptr)
        m_toolBar->OnUpdateCmdUI(this, 1);
}

void CDockQueryResult::DisableForOp(int disable)
{
    // Set before the update pass, because IsCommandEnabled reads it there.
    m_disabled = disable != 0;
    if (m_list != nullptr)
        m_list->setEnabled(!m_disabled);
    if (m_toolBar != nullptr)
        m_toolBar->DisableForOp(0, disable);
    UpdateCommandUI();
}

void CDockQueryResult::SendRefresh(int page)
{
    // The owner writes the page numbers during this call, so the buttons are updated after it and
    // not before.
    if (m_owner != nullptr)
        m_owner->OnQueryRefresh(this, page);
    UpdateCommandUI();
}

void CDockQueryResult::OnCommand(int command)
{
    // Repeats the test behind the button states, since the method can also be called directly. It
    // also bounds the steps below: previous needs page 2 or higher and next needs a page below the
    // count.
    if (!IsCommandEnabled(command))
        return;
    switch (command) {
    case kCmdRefresh: SendRefresh(m_curPage); break;
    // From here until the owner writes the real number, m_curPage holds a request and not a page:
    // 0 for the first, -1 for the last. The page count need not be known for that.
    case kCmdFirstPage: m_curPage = 0; SendRefresh(m_curPage); break;
    case kCmdPrevPage: SendRefresh(--m_curPage); break;
    case kCmdNextPage: SendRefresh(++m_curPage); break;
    case kCmdLastPage: m_curPage = -1; SendRefresh(m_curPage); break;
    case kCmdGoPage:
        if (auto* box = PageBox(m_toolBar)) {
            m_curPage = TypedPageNumber(box->text());
            SendRefresh(m_curPage);
        }
        break;
    case kCmdPageSize: OnPageNum(); break;
    case kCmdExport: OnExportExcel(); break;
    default: break;
    }
}

bool CDockQueryResult::AskPageSize(int current, int& value)
{
    CDlgPageNum dialog(this);
    dialog.m_nPageNum = current;
    // A cancelled dialog leaves value as the caller set it.
    if (dialog.exec() != IDOK)
        return false;
    value = dialog.m_nPageNum;
    return true;
}

void CDockQueryResult::OnPageNum()
{
    int value = m_pageSize;
    if (!AskPageSize(m_pageSize, value))
        return;
    // No refresh is sent, so the rows on show stay as they are and the new size counts from the
    // owner's next query. The clamped number is stored, not the one typed.
    m_pageSize = std::clamp(value, 0, kMaxPageSize);
    if (CUiProfile* profile = UiProfile(); profile != nullptr && profile->FindContainer(kProfileContainer, 1) > 0)
        profile->SetProperty(kProfilePageSize, m_pageSize);
}

void CDockQueryResult::SetQueryInfo(tagInfoQuery* info)
{
    if (m_list == nullptr)
        return;
    if (m_info != nullptr) {
        // Has to come before the columns are deleted, because it reads order, width and visibility
        // from the header.
        SaveColumnInfo();
        // Always index 0: after a deletion the remaining columns move down by one.
        for (int i = 0; i < m_info->columnCount; ++i)
            m_list->DeleteQueryColumn(0);
    }
    m_info = info;
    m_sortColumn = -1;
    if (info == nullptr || info->columns == nullptr)
        return;
    CExHeaderCtrl* header = m_list->Header();
    for (int i = 0; i < info->columnCount; ++i) {
        const tagInfoQueryColumn& column = info->columns[i];
        m_list->InsertQueryColumn(i, column.title, column.width);
        header->ShowColumn(i, column.hidden == 0);
    }
    // Turns the positions around, from "column i stands at p" to "place p shows column i".
    // Positions 2, 0, 1 give the order {1, 2, 0}. If n columns pass the test below, each place is
    // taken exactly once and no -1 is left.
    std::vector<int> order(size_t(info->columnCount), -1);
    bool complete = true;
    for (int i = 0; i < info->columnCount; ++i) {
        const int position = info->columns[i].order;
        if (position < 0 || position >= info->columnCount || order[size_t(position)] >= 0) {
            complete = false;  // unknown or clashing orders: keep the inserted order
            break;
        }
        order[size_t(position)] = i;
    }
    if (complete) {
        // Fills the places from the left. A section taken from further right does not disturb the
        // places already filled, but it shifts those after them, so visualIndex is asked again for
        // each move.
        for (int v = 0; v < int(order.size()); ++v)
            header->moveSection(header->visualIndex(order[size_t(v)]), v);
        // A saved order may have hidden columns between visible ones. The moves above also post
        // this step for later; calling it here settles the order at once.
        header->SortHiddenToEnd();
    }
    UpdateCommandUI();
}

// Writes the present layout into the owner's description; within this class it runs when
// SetQueryInfo replaces that description. A column without a section gets order -1, which makes a
// later SetQueryInfo keep the inserted order.
void CDockQueryResult::SaveColumnInfo()
{
    if (m_info == nullptr || m_info->columns == nullptr || m_list == nullptr)
        return;
    CExHeaderCtrl* header = m_list->Header();
    for (int i = 0; i < m_info->columnCount; ++i) {
        tagInfoQueryColumn& column = m_info->columns[i];
        const bool exists = i < header->count();
        column.order = exists ? header->visualIndex(i) : -1;
        column.width = exists ? header->sectionSize(i) : 0;
        const HeaderColumnsModel::Record* record = header->Columns().GetRecord(i);
        column.hidden = record == nullptr || record->shown == 0 ? 1 : 0;
    }
}

void CDockQueryResult::OnColumnClick(int column)
{
    m_sortColumn = column;
    if (m_info == nullptr || column < 0 || column >= m_info->columnCount || m_list == nullptr)
        return;
    const bool numeric = m_info->columns[column].numeric != 0;
    // Each column has its own direction bit, flipped after each sort. The bits start at 0, so a
    // column's first click sorts with ascending false and its second with true. The mask keeps the
    // shift inside 32 bits, so columns 1 and 33 share a bit.
    const bool ascending = (m_sortDirections >> (column & 31) & 1u) != 0;
    // Equal values compare equal, so the order is a strict weak ordering and equal rows keep
    // their places.
    m_list->SortByColumn(column, [numeric, ascending](const QString& a, const QString& b) {
        return CompareListTexts(a, b, numeric, ascending);
    });
    m_sortDirections ^= 1u << (column & 31);
}

// Gives back the name as chosen, not the one that will be written; ShowExportResult compares the
// two. After a false return path may still hold a name the operator declined, so the caller must
// not use it.
bool CDockQueryResult::AskExportPath(QString& path)
{
    QString title;
    QString filter;
    UiGetString(1, 14, 0, title);
    UiGetString(1, 14, 1, filter);
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter + QStringLiteral(" (*.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The box would ask about the name typed; the question is asked here, about the file the
    // export really writes (a typed ".xls" is written as ".xlsx"). No goes back to the box.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Ends when the dialog is cancelled, when the target does not exist yet, or when overwriting
    // is confirmed.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().constFirst();
        if (path.isEmpty())
            return false;
        const QString written = CXlsWriter::WrittenPath(path);
        if (!QFileInfo::exists(written))
            return true;
        QString question;
        UiGetString(1, 14, 5, question);
        if (ExMessageBox(Fmt(question, QDir::toNativeSeparators(written)), MB_YESNO | MB_ICONWARNING) == IDYES)
            return true;
        // Puts the declined name back into the box, so that it can be changed instead of typed
        // again.
        dialog.selectFile(path);
    }
}

// Both paths are cleaned before they are compared, so a doubled slash does not count as another
// name. A failure message names no file.
void CDockQueryResult::ShowExportResult(bool ok, const QString& typedPath, const QString& writtenPath)
{
    QString text;
    UiGetString(1, 14, ok ? 2u : 4u, text);
    // The workbook's name is told only where it is not the name typed (".xls" written as ".xlsx").
    if (ok && QDir::cleanPath(writtenPath) != QDir::cleanPath(typedPath))
        text += QLatin1Char('\n') + QDir::toNativeSeparators(writtenPath);
    // Success is news, not a warning: the information icon (a box without icon bits shows the
    // exclamation mark).
    ExMessageBox(text, ok ? MB_OK | MB_ICONINFORMATION : MB_ICONERROR);
}

void CDockQueryResult::OnExportExcel()
{
    QString path;
    if (m_list == nullptr || !AskExportPath(path))
        return;
    // Has to be matched by the restore below, so no return may be added in between.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    QString written;
    {
        // The block ends the writer's life before the cursor is restored and the result box opens.
        // Its path is copied out first, because the message needs it afterwards.
        CXlsWriter writer(path, QStringLiteral("Sheet1"), true);
        written = writer.GetPath();
        QStringList header;
        for (int c = 0; c < m_list->GetColumnCount(); ++c)  // hidden columns included
            header.append(LeftWhole(m_list->GetColumnTitle(c), kMaxHeaderText).remove(QLatin1Char('.')));
        // A failed header row skips both the rows and Save. The rows come from the list in its
        // present sort order, so the workbook holds the loaded page and not the whole query.
        ok = writer.SetHeaderRow(header);
        for (int r = 0; ok && r < m_list->GetItemCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m_list->GetColumnCount(); ++c)
                row.append(m_list->GetItemText(r, c));
            writer.AppendRow(row, 0, false);
        }
        ok = ok && writer.Save();
    }
    QApplication::restoreOverrideCursor();
    ShowExportResult(ok, path, written);
}

#include "moc_DockQueryResult.cpp"
