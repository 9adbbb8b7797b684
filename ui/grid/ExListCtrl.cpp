/*
 * Shows rows of text as a plain report list and, once a cell description is set, as a grid edited
 * in place. Texts live in a ListTextModel and cell states in a GridCells object that the derived
 * list supplies, so SetCells has to run before the first paint. A left press on a grid cell first
 * commits the open editor, then makes the cell current and opens an editor if the cell takes one.
 * The cell model hands its texts to CellTextChanged, which also drops a refused value and leads to
 * a later column fit. Painting records which cells are cut off, and mouse tracking reads that to
 * place the tip.
 */
#include "ui/grid/ExListCtrl.h"

#include "core/Language.h"
#include "ui/TextFit.h"
#include "ui/grid/ListTextModel.h"
#include "ui/panes/ContextHelp.h"
#include "ui/panes/ItemViewMouse.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/propgrid/InplaceControls.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kTextPadding = 6;           // cell text from the cell's left edge
constexpr int kTruncateSlack = 12;        // a text wider than the cell less this is cut
constexpr int kTruncateSlackFirst = 8;    // ... in the first column
constexpr int kTipMargin = 7;             // text margin of the tip over a cell (1 pixel left of it)
constexpr int kTipMarginFirst = 8;        // ... over the first column

} // namespace

// Paints the cells: colours by the cell's state in grid mode, own grid lines in both modes.
class GridCellDelegate : public QStyledItemDelegate {
public:
    GridCellDelegate(ExListView& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const QPalette& pal = m_list.palette();
        const bool windowEnabled = m_list.isEnabled();
        const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
        const QRect rect = option.rect;
        // A disabled list starts from the button colour and grey text in both modes; the cell
        // states below count only while the list is enabled.
        QColor background = windowEnabled ? pal.color(QPalette::Base) : pal.color(QPalette::Button);
        QColor text = windowEnabled ? pal.color(QPalette::Text) : grey;
        QFont font = m_list.NormalFont();
        // Dereferenced without a null check, in list mode too, so the derived constructor must
        // have called SetCells by now.
        GridCells& cells = *m_list.m_cells;
        const bool grid = cells.IsGridMode();

        if (grid && windowEnabled) {
            // A multi-value cell counts as such only until it is modified; after that it is
            // coloured like an ordinary cell.
            const bool multiShown = cells.CellMultiValue(row, column) && !cells.CellModified(row, column);
            // Column 0 of a grid acts as a row header: button background here and raised edges
            // below.
            if (column == 0) {
                background = pal.color(QPalette::Button);
                text = cells.CellEnabled(row, 0) ? pal.color(QPalette::Text) : grey;
            } else if (cells.CellEnabled(row, column)) {
                // An enabled cell that is read-only or still multi-value keeps the normal
                // background and only greys its text.
                if (cells.LineKind(row, column) == kGridReadOnly || multiShown)
                    text = grey;
            } else {
                // A disabled cell takes the button background only when it is multi-value;
                // otherwise grey text alone marks it.
                if (multiShown)
                    background = pal.color(QPalette::Button);
                text = grey;
            }
            // The bold font chosen here is also the one measured below, so eliding and the cut-off
            // test match the text drawn.
            if (cells.CellModified(row, column))
                font = m_list.BoldFont();
        } else if (grid) {
            background = pal.color(QPalette::Button);
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The view uses one painter for its cells, so the font and pen set here must not leak into
        // the next cell.
        painter->save();
        painter->fillRect(rect, selected ? pal.color(QPalette::Highlight) : background);
        if (selected)
            text = pal.color(QPalette::HighlightedText);

        // A value the cell refused shows as typed, red.
        const auto refused = m_list.m_refused.find({row, column});
        const QString label = refused != m_list.m_refused.end() ? refused->second : index.data().toString();
        // In a selected row the highlight text colour wins, since red could be hard to read on the
        // highlight.
        if (refused != m_list.m_refused.end() && !selected)
            text = QColor(Qt::red);
        painter->setFont(font);
        painter->setPen(text);
        // Six pixels go on the left and two on the right, so a cell 100 wide leaves 92 for the
        // text before it is elided.
        const QRect textRect = rect.adjusted(kTextPadding, 0, -2, 0);
        const QFontMetrics metrics(font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(label, Qt::ElideRight, textRect.width()));

        // The dark bottom and right edges are drawn after the light ones and so own the shared
        // corners, which gives the raised look.
        if (grid && column == 0) {
            painter->setPen(pal.color(QPalette::Light));
            painter->drawLine(rect.topLeft(), rect.topRight());
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
            painter->setPen(pal.color(QPalette::Shadow));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        } else {
            // Only the bottom and right edges are drawn; the cells above and to the left supply
            // the others, so no line is doubled.
            painter->setPen(pal.color(QPalette::Midlight));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        }
        painter->restore();
        // The flag is as fresh as the cell's last paint. In a cell 100 wide, a text over 88 pixels
        // counts as cut, or over 92 in the first column.
        if (grid)
            cells.SetCellTruncated(row, column,
                                   metrics.horizontalAdvance(label) >
                                       rect.width() - (column == 0 ? kTruncateSlackFirst : kTruncateSlack));
    }

private:
    ExListView& m_list;
};

// --- ExListView ---

ExListView::ExListView(QWidget* parent) : QTableView(parent)
{
    m_texts = new ListTextModel(this);
    setModel(m_texts);
    // Any press on a grid ends the open edit; only the left and right buttons do more.
    new ItemViewMouseRules(this, [this] { CloseEditor(); });
    // The view does not take ownership of a delegate; this one is freed because its constructor
    // makes the list its parent.
    setItemDelegate(new GridCellDelegate(*this));
    // The delegate draws the lines itself, so Qt's own grid would add a second set.
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's delegate editing stays off because mousePressEvent opens the list's own editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrows move within it.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header presses go to the header's viewport and not to this view, so eventFilter has to watch
    // for them.
    horizontalHeader()->viewport()->installEventFilter(this);
    // Presses on the scroll bars ask for help as the rows do (the frame's in event()).
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    if (const QFont* font = g_language.GetFont())
        setFont(*font);
    verticalHeader()->setMinimumSectionSize(1);
    // The row height follows the font: a font 16 pixels high gives rows of 20. EnterGridMode
    // applies the same rule.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(NormalFont()).height() + 4);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ExListView::OnColumnClick);
    // A grid's columns follow its texts once a batch of changes is done.
    const auto fitLater = [this] {
        // A fit visits every row of the shown columns, so a burst of changes, such as 1000 cell
        // texts set in a loop, queues just one.
        if (m_fitPending || !IsGridMode())
            return;
        m_fitPending = true;
        // The flag is tested again on arrival: a direct FitColumnsToCells call in between clears
        // it, and the queued one then has nothing to do.
        QMetaObject::invokeMethod(this, [this] { if (m_fitPending) FitColumnsToCells(); }, Qt::QueuedConnection);
    };
    connect(m_texts, &QAbstractItemModel::dataChanged, this, fitLater);
    connect(m_texts, &QAbstractItemModel::rowsInserted, this, fitLater);
    connect(m_texts, &QAbstractItemModel::modelReset, this, fitLater);
}

ExListView::~ExListView() = default;

QFont ExListView::NormalFont() const
{
    // The font is asked for on each call, not cached, so a changed language font shows at the next
    // paint.
    const QFont* font = g_language.GetFont();
    return font != nullptr ? *font : this->font();
}

QFont ExListView::BoldFont() const
{
    if (const QFont* font = g_language.GetBoldFont())
        return *font;
    // Without a bold language font, the widget's own font is copied and made bold; the widget's
    // font itself is unchanged.
    QFont bold = this->font();
    bold.setBold(true);
    return bold;
}

QString ExListView::PlaceholderText() const
{
    return LangText(0, 0, 6, QStringLiteral("Multi-Value"));
}

int ExListView::InsertColumn(int column, const QString& title, int width)
{
    // The model answers with the index the column got, and the width goes to that index, not to
    // the one asked for.
    const int at = m_texts->InsertColumn(column, title);
    setColumnWidth(at, FitColumnWidth(this, title, width));
    return at;
}

bool ExListView::DeleteColumn(int column)
{
    return m_texts->DeleteColumn(column);
}

int ExListView::InsertItem(int row, const QString& text)
{
    return m_texts->InsertRow(row, text);
}

bool ExListView::DeleteItem(int row)
{
    return m_texts->DeleteRow(row);
}

void ExListView::DeleteAllItems()
{
    m_texts->Clear();
}

bool ExListView::SetItemText(int row, int column, const QString& text)
{
    return m_texts->SetText(row, column, text);
}

QString ExListView::GetItemText(int row, int column) const
{
    return m_texts->Text(row, column);
}

int ExListView::GetItemCount() const
{
    return m_texts->rowCount();
}

int ExListView::GetColumnCount() const
{
    return m_texts->columnCount();
}

bool ExListView::SetItemData(int row, uint64_t data)
{
    return m_texts->SetData(row, data);
}

uint64_t ExListView::GetItemData(int row) const
{
    return m_texts->Data(row);
}

std::vector<int> ExListView::GetSelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model does not promise row order: rows picked as 7, then 2 must come out as 2,
    // 7. GetFirstSelected relies on this by taking the front.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ExListView::GetSelectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

int ExListView::GetFirstSelected() const
{
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool ExListView::SetItemSelected(int row, bool selected)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    // The Rows flag extends the change to all columns; selectedRows() reports only rows selected
    // in full, so a single cell would not count.
    const auto flags = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                       | QItemSelectionModel::Rows;
    selectionModel()->select(m_texts->index(row, 0), flags);
    // NoUpdate moves the current row without touching the selection, so rows selected earlier stay
    // selected.
    if (selected)
        selectionModel()->setCurrentIndex(m_texts->index(row, 0), QItemSelectionModel::NoUpdate);
    return true;
}

bool ExListView::EnsureVisible(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    scrollTo(m_texts->index(row, 0), QAbstractItemView::EnsureVisible);
    return true;
}

QString ExListView::GetColumnTitle(int column) const
{
    return m_texts->Title(column);
}

void ExListView::CellTextChanged(int row, int column, const QString& text)
{
    // A value given to the cell takes the place of one it refused.
    if (m_refused.erase({row, column}) != 0)
        viewport()->update();
    SetItemText(row, column, text);
}

void ExListView::SetSort(bool enable, uint32_t numericColumns)
{
    // m_directions is left as it is, so turning sorting off and on again keeps the direction each
    // column uses next.
    m_sorting = enable;
    m_numeric = numericColumns;
}

void ExListView::OnColumnClick(int column)
{
    if (!m_sorting || IsGridMode())
        return;
    // Recorded before the range check, so GetClickColumn also reports a column past 31 that does
    // not sort.
    m_clickColumn = column;
    // Directions and numeric flags are bits of 32-bit masks; shifting by 32 or more would be
    // undefined.
    if (column < 0 || column >= 32)
        return;
    const bool numeric = IsDigitColumn(column);
    // Read before the bit is flipped below. With m_directions at 0, the first click on column 3
    // passes false and leaves 8; the second passes true and returns it to 0.
    const bool ascending = GetDirection(column);
    m_texts->Sort(column, [&](const QString& a, const QString& b) {
        return CompareListTexts(a, b, numeric, ascending) < 0;
    });
    m_directions ^= 1u << column;
}

void ExListView::SortByColumn(int column, const std::function<int(const QString&, const QString&)>& compare)
{
    // The three-way result becomes a strict "less than": equal texts give false both ways, as a
    // sort predicate must.
    m_texts->Sort(column, [&](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

bool ExListView::SetItemHeight(int height)
{
    if (height <= 0)
        return false;
    // ItemHeight() returns 0 until the first successful call here, because the constructor sets
    // its height on the header directly.
    m_rowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
    return true;
}

void ExListView::FitColumnsToCells()
{
    // Cleared first, so a fit still waiting in the event queue lapses when this one was called
    // directly.
    m_fitPending = false;
    const QFontMetrics normal(NormalFont());
    const QFontMetrics bold(BoldFont());
    const bool grid = IsGridMode();
    for (int column = 0; column < m_texts->columnCount(); ++column) {
        // A column of zero width counts as hidden and must not be widened back into view.
        if (isColumnHidden(column) || columnWidth(column) <= 0)
            continue;
        int needed = 0;
        for (int row = 0; row < m_texts->rowCount(); ++row) {
            const QString text = m_texts->Text(row, column);
            if (text.isEmpty())
                continue;
            // Modified cells are painted bold, which usually runs wider, so they are measured in
            // bold. The grid test comes first because it also proves m_cells is not null.
            const QFontMetrics& metrics = grid && m_cells->CellModified(row, column) ? bold : normal;
            // The slack matches the one in the paint test: a text 90 wide asks for 102, and 90 is
            // not more than 102 less 12, so the cell is not flagged as cut.
            needed = std::max(needed, metrics.horizontalAdvance(text) + kTruncateSlack);
        }
        // A text past the limit stays cut off, and the tip then shows it in full.
        needed = std::min(needed, kGrownColumnLimit);
        if (needed > columnWidth(column))
            setColumnWidth(column, needed);
    }
}

void ExListView::EnterGridMode()
{
    // The model must already hold its description here, since the fit asks it for grid mode and
    // for modified cells.
    FitColumnsToCells();
    SetItemHeight(QFontMetrics(NormalFont()).height() + 4);
    setSelectionMode(QAbstractItemView::NoSelection);  // a clicked row is never shown selected
    // A list may be given a description more than once; the tip is created only the first time.
    if (m_toolTip == nullptr)
        m_toolTip = new CInplaceToolTip(viewport());
    viewport()->setMouseTracking(true);  // the tip follows the mouse at once
    CreateEditors();
    viewport()->update();
}

void ExListView::SendContextHelp(QPoint viewportPoint, bool onHeader)
{
    const int column = onHeader ? horizontalHeader()->logicalIndexAt(viewportPoint) : columnAt(viewportPoint.x());
    const int item = onHeader ? -1 : rowAt(viewportPoint.y());
    // Column 2 goes out as 0x80000002. With no column under the mouse the index is -1, whose bits
    // are all set already, so the value equals the one sent for the frame.
    emit ContextHelp(item, unsigned(column) | kHelpColumnBit);
}

bool ExListView::IsOutsideRowsPress(const QEvent* event) const
{
    // Only presses from the window system count, not events sent by code. The type is tested
    // before the cast, which is valid for mouse events only.
    return event->type() == QEvent::MouseButtonPress && event->spontaneous() && isEnabled() &&
           IsHelpButton(static_cast<const QMouseEvent*>(event)->button());
}

void ExListView::SendOutsideRowsHelp()
{
    // No item and no column lie under the frame or a scroll bar.
    HideToolTip();
    emit ContextHelp(-1, ~0u);
}

bool ExListView::event(QEvent* event)
{
    if (IsOutsideRowsPress(event))
        SendOutsideRowsHelp();
    return QTableView::event(event);
}

void ExListView::mousePressEvent(QMouseEvent* event)
{
    HideToolTip();
    const QPoint point = event->position().toPoint();
    // Help is asked for before anything else happens, so it also goes out for presses that open no
    // editor.
    if (IsHelpButton(event->button()))
        SendContextHelp(point, false);
    if (!IsGridMode()) {
        QTableView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);  // the selection stays as it is
        return;
    }
    const QModelIndex index = indexAt(point);
    // Has to come before m_editRow and m_editColumn change, because the commit belongs to the old
    // cell. The result is ignored: a refused value stays with its cell and does not block the
    // move.
    CloseEditor();
    if (!index.isValid()) {
        // A press beside the cells clears the current index, which also removes the focus line
        // from the last row.
        setCurrentIndex(QModelIndex());
        setFocus(Qt::MouseFocusReason);
        return;
    }
    // Set even when no editor opens below; m_editKind is what tells whether one is open.
    m_editRow = index.row();
    m_editColumn = index.column();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    const ItemType* type = m_cells->CellType(m_editRow, m_editColumn);
    // Column 0, cells without a type, read-only cells and disabled cells only become current; the
    // list itself takes the focus.
    if (m_editColumn == 0 || type == nullptr || type->m_kind == kGridReadOnly ||
        !m_cells->CellEnabled(m_editRow, m_editColumn)) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    OpenEditorAt(m_editRow, m_editColumn);
}

bool ExListView::eventFilter(QObject* watched, QEvent* event)
{
    // The event type first: while the view is taken down, its header may already be half
    // destroyed and must not be asked for its viewport.
    if (event->type() == QEvent::MouseButtonPress && watched == horizontalHeader()->viewport()) {
        HideToolTip();
        // Help goes out while the editor is still open; the press is then passed on, so the header
        // can still sort or resize.
        if (IsHelpButton(static_cast<QMouseEvent*>(event)->button()))
            SendContextHelp(static_cast<QMouseEvent*>(event)->position().toPoint(), true);
        CloseEditor();
        return false;
    }
    if (IsOutsideRowsPress(event) && (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        SendOutsideRowsHelp();
        return QTableView::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress)
        HideToolTip();
    // From here on the keys are those of an open editor; returning true keeps the editor from
    // handling the same key again.
    if (m_editKind >= 0 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter commits; there is no key that cancels. A refused value rings.
            if (!CloseEditor())
                QApplication::beep();
            return true;
        }
        // Without a refusal Esc is not handled here and goes on to the editor.
        if (key == Qt::Key_Escape && EditorShowsRefusal()) {
            // Esc takes a refused value back: the editor shows the cell's own value again.
            m_refused.erase({m_editRow, m_editColumn});
            OpenEditorAt(m_editRow, m_editColumn);
            return true;
        }
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Tab commits and leaves the list for the next control, as from the list itself
            // (the editors may stand anywhere in the focus chain). A refused value rings.
            if (!CloseEditor())
                QApplication::beep();
            setFocus(Qt::TabFocusReason);
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    // Focus lost while m_closing is set is ignored, so a close under way does not start another.
    // The timer is bound to the list and lapses if the list is destroyed first.
    if (m_editKind >= 0 && event->type() == QEvent::FocusOut && !m_closing)
        QTimer::singleShot(0, this, &ExListView::EditorLeft);  // once the focus has landed
    return QTableView::eventFilter(watched, event);
}

bool ExListView::viewportEvent(QEvent* event)
{
    if (m_toolTip != nullptr) {  // grid mode (the cells are not set yet while the list is built)
        switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // cut-off cells have the in-place tip instead
        case QEvent::MouseMove:
            // Moves with a button held belong to a drag and bring up no tip.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                TrackToolTip(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::WindowBlocked:     // a modal window must get the mouse
        case QEvent::WindowDeactivate:
            HideToolTip();
            break;
        default:
            break;
        }
    }
    return QTableView::viewportEvent(event);
}

void ExListView::TrackToolTip(QPoint viewportPoint)
{
    // The tip covers its cell and may reach past it; while the mouse is over it, the cell
    // underneath must not replace it.
    if (m_toolTip->isVisible() && m_toolTip->geometry().contains(viewport()->mapToGlobal(viewportPoint)))
        return;
    const QModelIndex index = indexAt(viewportPoint);
    const int row = index.row();
    const int column = index.column();
    const bool inEdit = m_editKind >= 0 && row == m_editRow && column == m_editColumn;
    // An invalid index has row and column -1; testing it first keeps the cells from being asked
    // about such a place.
    if (!index.isValid() || inEdit || !m_cells->CellTruncated(row, column)) {
        HideToolTip();
        return;
    }
    QRect cell = visualRect(index);
    // Scrolled 40 pixels to the right, the first column starts at -40; the tip starts at the
    // visible edge instead.
    if (column == 0)
        cell.setLeft(0);
    // The tip starts one pixel left of and above the cell, and its margin makes up for that: for a
    // cell at 100, text sits at 106 and the tip's at 99 plus 7, also 106.
    cell.adjust(-1, -1, 0, 0);
    const QFont font = m_cells->CellModified(row, column) ? BoldFont() : NormalFont();
    m_toolTip->SetTipFont(&font);
    m_toolTip->SetTextMargin(column == 0 ? kTipMarginFirst : kTipMargin);
    m_toolTip->Track(QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()), GetItemText(row, column));
    // Moves off the cell come back here even while the mouse is over the tip or outside the list.
    if (QWidget::mouseGrabber() != viewport())
        viewport()->grabMouse();
}

// Also ends the mouse grab that TrackToolTip took; while it lasts, other widgets get no mouse
// input. Harmless in list mode, where there is neither tip nor grab.
void ExListView::HideToolTip()
{
    if (m_toolTip != nullptr)
        m_toolTip->Deactivate();
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void ExListView::wheelEvent(QWheelEvent* event)
{
    HideToolTip();
    // The editor lies over its cell, and scrolling would move the cell away from under it, so the
    // value is committed first.
    CloseEditor();
    setFocus(Qt::MouseFocusReason);
    QTableView::wheelEvent(event);
}

void ExListView::keyPressEvent(QKeyEvent* event)
{
    HideToolTip();
    QTableView::keyPressEvent(event);
}

void ExListView::hideEvent(QHideEvent* event)
{
    // A hidden list must not go on holding the mouse grab.
    HideToolTip();
    QTableView::hideEvent(event);
}

void ExListView::paintEvent(QPaintEvent* event)
{
    // The cells are painted first; the focus line then covers the bottom grid line of its row.
    QTableView::paintEvent(event);
    // A grid underlines its focused row in black, across all its columns.
    const QModelIndex current = currentIndex();
    if (!IsGridMode() || !current.isValid() || isRowHidden(current.row()) || horizontalHeader()->length() <= 0)
        return;
    // The last pixel row of the item: a row at 40 with a height of 20 gives 59.
    const int y = rowViewportPosition(current.row()) + rowHeight(current.row()) - 1;
    // The line scrolls with the columns: with an offset of 30 and a length of 400 it runs from -30
    // to 369, ending at the last column.
    const int left = -horizontalHeader()->offset();
    QPainter painter(viewport());
    painter.setPen(QColor(Qt::black));
    painter.drawLine(left, y, left + horizontalHeader()->length() - 1, y);
}

void ExListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (IsGridMode())
        viewport()->update();  // the focused row's line moves with it
}

// --- CExListCtrl ---

CExListCtrl::CExListCtrl(QWidget* parent) : ExListView(parent)
{
    SetCells(m_model);
    // Texts the cell model produces reach the list through this call. It captures the list itself,
    // which owns the model.
    m_model.m_textSink = [this](int row, int column, const QString& text) { CellTextChanged(row, column, text); };
}

void CExListCtrl::SetGridType(GridType& grid)
{
    // The placeholder is set before the lines are taken over and read anew each time, so it
    // follows the current language; EnterGridMode comes last because it reads the new cells.
    m_model.m_placeholder = PlaceholderText();
    m_model.SetGridType(grid);
    EnterGridMode();
}

void CExListCtrl::Repaint()
{
    // update() only schedules a paint, so many SetItemValue calls in one event usually cost a
    // single repaint.
    viewport()->update();
}

// --- CExListCtrlBig ---

CExListCtrlBig::CExListCtrlBig(QWidget* parent) : ExListView(parent)
{
    // Done in the body, because m_model belongs to a base constructed after ExListView.
    SetCells(m_model);
    m_model.m_textSink = [this](int row, int column, const QString& text) { CellTextChanged(row, column, text); };
}

void CExListCtrlBig::SetGridType(GridTypeBig& grid)
{
    m_model.m_placeholder = PlaceholderText();
    m_model.SetGridType(grid);
    EnterGridMode();
}

void CExListCtrlBig::SendSetGridType(GridTypeBig& grid)
{
    // thread() is the thread the list lives in. From another one the caller blocks until that
    // thread runs the call, so it must not itself be waiting for the caller.
    if (QThread::currentThread() == thread()) {
        SetGridType(grid);
        return;
    }
    // The record belongs to the sending thread and is emptied by the call: wait for it.
    RunOnUiThread(this, [this, &grid] { SetGridType(grid); });
}

void CExListCtrlBig::Repaint()
{
    viewport()->update();
}

#include "moc_ExListCtrl.cpp"
