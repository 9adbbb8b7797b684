/*
 * Runs a property page that carries a list grid below its property grid: creation, layout,
 * painting, row keys, context menu and the tracking of unsaved rows. An ended cell edit or a
 * copied cell goes through OnGridEndEdit to NoteRowChange, which refreshes the set of changed rows
 * and then the commands. Saving and discarding both commit the list grid and empty that set. Cell
 * access is left to virtual methods of the typed page, and the list view exists only after
 * InitPropList, so many methods test it for null.
 */
#include "access/personnel/frame/GridPageBase.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/MenuModel.h"
#include "ui/bars/PaneToolBar.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int kListGridId = 3;
constexpr int kBandIndent = 4;
// "%s, %s: %s cannot be stored there..." (row, column, text typed).
constexpr unsigned kRefusedCellText = 23;

} // namespace

GridPageBase::GridPageBase(record_frame::PropertyPageSpec spec, record_frame::GridPageSpec grid)
    : PropertyPageBase(std::move(spec)), m_gridSpec(std::move(grid))
{
    // Used for property rows and title bands alike: a font 15 pixels high gives 20.
    m_rowHeight = QFontMetrics(UiFont()).height() + 5;
}

GridPageBase::~GridPageBase() = default;

int GridPageBase::InitPropList()
{
    CListPageShell::InitPropList();
    // A repeated call stops here, so the view, its signal connections and the commands are set up
    // once.
    if (m_view != nullptr)
        return 0;
    if (m_gridSpec.labelWidth > 0)
        PropList().SetPropertyColumnWidth(m_gridSpec.labelWidth);
    m_view = MakeListView();
    SetControlId(m_view, kListGridId);
    m_view->setFont(UiFont());
    m_view->setFrameShape(QFrame::StyledPanel);
    m_view->setSelectionMode(m_gridSpec.multiSelectRows ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
    for (size_t i = 0; i < m_gridSpec.columns.size(); ++i) {
        const record_frame::GridColumn& c = m_gridSpec.columns[i];
        m_view->InsertColumn(int(i), RecordPaneBase::TextOf(c.title), c.width);
    }
    connect(m_view, &ExListView::GridEndEdit, this, [this](int row, int column) { OnGridEndEdit(row, column); });
    connect(m_view, &ExListView::ContextHelp, this, &GridPageBase::OnGridHelp);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &GridPageBase::ShowGridMenu);
    for (const record_frame::MenuEntry& entry : m_gridSpec.menu) {
        if (entry.command == 0)
            continue;
        // The handlers run long after this loop, so they capture the id by value. They act on
        // whatever m_menuRow holds when they run.
        const unsigned command = entry.command;
        AddCommand(command, [this, command] { OnGridCommand(command); });
        AddUpdate(command, [this, command](CCmdUI& ui) { ui.Enable(GridCommandEnabled(command)); });
    }
    // The page starts with its grids hidden, until ShowGrids(true) is called for a record.
    ShowGrids(false);
    LayoutGrids();
    return 0;
}

int GridPageBase::RowCount() const
{
    return m_view != nullptr ? m_view->GetItemCount() : 0;
}

void GridPageBase::ShowGrids(bool show)
{
    m_shown = show;
    // With propertyRows at 0 the property grid stays hidden even when the page is shown.
    if (m_propList != nullptr)
        m_propList->setVisible(show && m_gridSpec.propertyRows > 0);
    if (m_view != nullptr)
        m_view->setVisible(show);
    update();
}

record_frame::GridPageGeometry GridPageBase::Geometry() const
{
    // Worked out afresh on each call; layout and painting both use it, so the painted bands match
    // the placed grids.
    return record_frame::LayoutGridPage(contentsRect(), PageToolBarHeight(), m_rowHeight, m_gridSpec.propertyRows,
                                        int(m_gridSpec.bands.size()));
}

void GridPageBase::LayoutGrids()
{
    const record_frame::GridPageGeometry g = Geometry();
    if (m_propList != nullptr && m_gridSpec.propertyRows > 0)
        m_propList->setGeometry(g.propertyGrid);
    if (m_view != nullptr)
        m_view->setGeometry(g.listGrid);
    update();
}

void GridPageBase::resizeEvent(QResizeEvent* e)
{
    PropertyPageBase::resizeEvent(e);
    LayoutGrids();
}

void GridPageBase::paintEvent(QPaintEvent* e)
{
    CDockPane::paintEvent(e);
    QPainter p(this);
    const record_frame::GridPageGeometry g = Geometry();
    // QRect::bottom() is the last row inside the rectangle. With the tool bar's bottom at 27 and
    // the contents' at 299, the area starts at 28 and is 272 high, ending at 299. The max gives
    // height 0 when the page is shorter than its tool bar.
    const QRect below(g.toolBar.left(), g.toolBar.bottom() + 1, g.toolBar.width(),
                      std::max(0, contentsRect().bottom() - g.toolBar.bottom()));
    // Without visible grids the whole area below the tool bar is filled and no band is drawn.
    if (!m_shown || m_view == nullptr) {
        p.fillRect(below, m_enabled ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        return;
    }
    // This fill must come before the bands, which it would otherwise cover.
    if (!m_enabled)
        p.fillRect(below, palette().color(QPalette::Button));
    p.setFont(UiBoldFont());
    p.setPen(palette().color(QPalette::Shadow));
    // Both limits are needed, since each step indexes the computed rectangles and the titles of
    // the spec.
    for (size_t i = 0; i < g.bands.size() && i < m_gridSpec.bands.size(); ++i) {
        const QRect band = g.bands[i];
        p.fillRect(band, UiPaneTitleColor(0));
        const QRect text = band.adjusted(kBandIndent, 0, 0, 0);
        const QString title = RecordPaneBase::TextOf(m_gridSpec.bands[i]);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    }
}

// ---- rows ----

void GridPageBase::SetRowKey(int row, int key)
{
    // Both directions are written together. If two rows are given the same key, RowOfKey returns
    // the row set last.
    m_keyOfRow[row] = key;
    m_rowOfKey[key] = row;
}

int GridPageBase::RowKey(int row) const
{
    const auto it = m_keyOfRow.find(row);
    return it == m_keyOfRow.end() ? -1 : it->second;
}

int GridPageBase::RowOfKey(int key) const
{
    const auto it = m_rowOfKey.find(key);
    return it == m_rowOfKey.end() ? -1 : it->second;
}

void GridPageBase::ClearRowKeys()
{
    m_keyOfRow.clear();
    m_rowOfKey.clear();
}

void GridPageBase::DropPendingEdits()
{
    // Refused cells go together with the changed rows, because IsModified counts them as unsaved
    // edits too.
    m_changed.Clear();
    if (m_view != nullptr)
        m_view->DropRefusedCells();
}

bool GridPageBase::RefuseSaveForRefusedCell() const
{
    if (m_view == nullptr || m_view->RefusedCells().empty())
        return false;
    // Only the first refused cell is reported, so with several the operator meets them one save at
    // a time. Column 0 supplies the row's title.
    const auto& [cell, typed] = *m_view->RefusedCells().begin();
    const auto [row, column] = cell;
    ExMessageBox(Fmt(LangText(1, 2, kRefusedCellText), m_view->GetItemText(row, 0), m_view->GetColumnTitle(column), typed),
                 MB_ICONERROR);
    return true;
}

void GridPageBase::OnGridEndEdit(int row, int)
{
    NoteRowChange(row);
}

void GridPageBase::NoteRowChange(int row)
{
    // RowModified is asked again on each change, so a row whose cells are no longer marked
    // modified can drop out. A row without a key is noted with -1. The commands are updated
    // afterwards so that they see the new state.
    m_changed.Note(row, RowKey(row), RowModified(row));
    UpdateCommandUI();
}

bool GridPageBase::RowModified(int row) const
{
    // The null test comes first in the condition because CellModified of the typed page uses its
    // grid unchecked.
    for (int column = 0; m_view != nullptr && column < m_view->GetColumnCount(); ++column)
        if (CellModified(row, column))
            return true;
    return false;
}

// ---- menu ----

QMenu* GridPageBase::CreateGridMenu(const QPoint& viewportPoint)
{
    if (m_view == nullptr || !m_enabled || m_gridSpec.menu.empty() || !MenuAllowed())
        return nullptr;
    const QModelIndex hit = m_view->indexAt(viewportPoint);
    if (!hit.isValid() || CellInEdit(hit.row(), hit.column()))
        return nullptr;
    // Set before the menu is built, because GridCommandEnabled and OnGridCommand take their source
    // row from it. A refused right click returns earlier and leaves the old menu row in place.
    m_menuRow = hit.row();
    auto* menu = new QMenu(this);
    for (const record_frame::MenuEntry& entry : m_gridSpec.menu) {
        if (entry.command == 0)
            menu->addSeparator();
        else
            menu->addAction(QString::fromUtf8(entry.caption))->setData(entry.command);
    }
    HarbixChangeMenu(menu, m_gridSpec.menuSection, 0, 0);
    AttachPopupMenu(menu);
    return menu;
}

void GridPageBase::ShowGridMenu(const QPoint& viewportPoint)
{
    QMenu* menu = CreateGridMenu(viewportPoint);
    if (menu == nullptr)
        return;
    // exec runs its own event loop, in which m_menuRow may be changed. The local copy makes sure
    // the row selected for the menu is the one deselected afterwards.
    const int row = m_menuRow;
    m_view->SetItemSelected(row, true);
    menu->exec(m_view->viewport()->mapToGlobal(viewportPoint));
    delete menu;
    m_view->SetItemSelected(row, false);
}

bool GridPageBase::GridCommandEnabled(unsigned command) const
{
    return record_frame::CopyCommandEnabled(command, m_menuRow, RowCount(), m_gridSpec.wrap);
}

void GridPageBase::OnGridCommand(unsigned command)
{
    // The rule is checked again here, so a command that arrives without a fresh menu update still
    // cannot copy where it is disabled.
    if (!GridCommandEnabled(command))
        return;
    // The target rows are worked out once, before the first copy; the source stays the menu row
    // throughout.
    for (const int row : record_frame::CopyTargetRows(command, m_menuRow, RowCount(), m_gridSpec.wrap))
        CopyRow(m_menuRow, row);
    if (m_view != nullptr)
        m_view->viewport()->update();
}

void GridPageBase::CopyRow(int from, int to)
{
    for (int column = 0; column < m_view->GetColumnCount(); ++column) {
        // The target cell decides, not the source: a read-only target keeps its value even if the
        // source cell is editable.
        if (!CellEditable(to, column))
            continue;
        CopyCell(from, to, column);
        // CopyCell does not run the end-of-edit hook itself. Calling it after each cell lets a
        // page's own rules react and keeps the row's changed state current.
        OnGridEndEdit(to, column);
    }
}

void GridPageBase::OnGridHelp(int item, unsigned column)
{
    // The column carries the list's flag bit; all bits set: no column.
    const int columnIndex = column == ~0u ? -1 : int(column & ~ExListView::kHelpColumnBit);
    // A topic of 0, from the spec's function or its fixed topics, falls back to the page's topic.
    const unsigned topic = GridHelpTopic(item, columnIndex);
    SendContextHelp(this, topic != 0 ? topic : HelpTopic());
}

unsigned GridPageBase::GridHelpTopic(int item, int column) const
{
    if (m_gridSpec.gridTopic)
        return m_gridSpec.gridTopic(item, column);
    return item < 0 ? m_gridSpec.gridHeaderTopic : m_gridSpec.gridRowTopic;
}

int GridPageBase::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    // The list grid raises its own help signal, handled in OnGridHelp, so a press inside it gets
    // no topic here.
    return IsWithin(&target, m_view) ? kNoHelpTopic : PropertyPageBase::ContextHelpTopic(target, e);
}

// ---- the frame ----

int GridPageBase::IsModified() const
{
    const bool refused = m_view != nullptr && !m_view->RefusedCells().empty();
    // The conditional applies to the whole "or" chain, so one true part is enough for 1.
    return PropertyPageBase::IsModified() != 0 || GridModified() || refused ? 1 : 0;
}

void GridPageBase::OnCommitModified()
{
    CommitSaved();
    // The grid is committed and the pending edits dropped before the commands are updated, so that
    // they see a page without unsaved edits.
    CommitGrid(true);
    DropPendingEdits();
    UpdateCommandUI();
}

void GridPageBase::DiscardEdits()
{
    PropertyPageBase::DiscardEdits();
    CommitGrid(false);
    DropPendingEdits();
    UpdateCommandUI();
}

bool GridPageBase::EndEdit()
{
    // If the property grid cannot end its edit, the list grid's editor stays open and the caller
    // gets false.
    if (!PropertyPageBase::EndEdit())
        return false;
    // A value a cell refused stays with the cell, an unsaved edit that a save refuses.
    if (m_view != nullptr)
        m_view->CloseEditor();
    return true;
}

void GridPageBase::DisableForOp(int disable)
{
    // Set first, since CreateGridMenu and paintEvent read it: a disabled page offers no menu and
    // paints the button colour.
    m_enabled = disable == 0;
    if (m_view != nullptr)
        m_view->setEnabled(m_enabled);
    PropertyPageBase::DisableForOp(disable);
    update();
}

#include "moc_GridPageBase.cpp"
