/*
 * Shows a table whose cells hold rows of map icons, with the name column drawn by the vertical
 * header. Callers count rows and columns from 1, column 0 being the name column, while the model
 * counts its cells from 0, so the methods of CGridCtrl shift by one. The model owns the cells and
 * the delegate draws them; each cell also keeps its rectangle and visible mark for finding and
 * repainting its elements. Those go stale when sections move, so scrolling, resizing and changes
 * of columns, row heights or cells end in AdjustAllCellVisbleMark.
 */
#include "access/monitor/map/GridCtrl.h"

#include "access/monitor/map/SkinMapPainter.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>

// Rows of names and icon cells; the view's headers show the column titles and the row names.
class CIconGridModel : public QAbstractTableModel {
public:
    // cells has one entry per model column; a null entry is a place where no cell was set.
    struct Row {
        QString name;
        std::vector<std::unique_ptr<CGridCellIcon>> cells;
    };

    explicit CIconGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The name column is not a model column, so four columns give three here; max keeps an
        // empty list from giving -1.
        return parent.isValid() ? 0 : std::max(0, int(m_columns.size()) - 1);
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Section 0 is the second entry of m_columns, the first one after the name column.
        if (orientation == Qt::Horizontal)
            return section + 1 < int(m_columns.size()) ? m_columns[size_t(section + 1)].title : QString();
        return section < int(m_rows.size()) ? m_rows[size_t(section)].name : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    void SetColumns(const std::vector<CGridCtrl::Column>& columns)
    {
        beginResetModel();
        m_columns = columns;
        // Rows keep as many entries as there are model columns: new ones come empty, and cells
        // beyond a smaller count are destroyed with their elements.
        for (Row& row : m_rows)
            row.cells.resize(size_t(columnCount()));
        endResetModel();
    }
    const std::vector<CGridCtrl::Column>& Columns() const { return m_columns; }
    int AddRow(const QString& name)
    {
        const int at = int(m_rows.size());
        beginInsertRows({}, at, at);
        m_rows.push_back(Row{name, {}});
        m_rows.back().cells.resize(size_t(columnCount()));
        endInsertRows();
        return at;
    }
    void Clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    Row* RowAt(int row) { return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr; }
    const Row* RowAt(int row) const { return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr; }
    // Null both for a place outside the table and for one without a cell.
    CGridCellIcon* CellAt(int row, int column) const
    {
        const Row* r = RowAt(row);
        return r && column >= 0 && column < int(r->cells.size()) ? r->cells[size_t(column)].get() : nullptr;
    }
    template <class F>
    void ForEachCell(F f)
    {
        for (int row = 0; row < int(m_rows.size()); ++row)
            for (int column = 0; column < int(m_rows[size_t(row)].cells.size()); ++column)
                if (CGridCellIcon* cell = m_rows[size_t(row)].cells[size_t(column)].get())
                    f(row, column, *cell);
    }

private:
    std::vector<CGridCtrl::Column> m_columns;
    std::vector<Row> m_rows;
};

namespace {

// The icon cells draw their elements into the cell rectangle.
class IconCellDelegate : public QStyledItemDelegate {
public:
    IconCellDelegate(CGridCtrl& grid, CIconGridModel& model) : QStyledItemDelegate(&grid), m_model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        CGridCellIcon* cell = m_model.CellAt(index.row(), index.column());
        if (!cell)
            return;
        painter->save();
        // Elements are placed without regard to the cell's width; the clip keeps them out of the
        // neighbouring cells.
        painter->setClipRect(option.rect);
        CSkinMapPainter mapPainter(*painter);
        cell->Draw(mapPainter, option.rect);
        painter->restore();
    }

private:
    CIconGridModel& m_model;
};

} // namespace

CGridCtrl::CGridCtrl(QWidget* parent) : QTableView(parent), m_model(new CIconGridModel(this))
{
    setObjectName(QStringLiteral("ExTableCtrl"));
    setModel(m_model);
    setItemDelegate(new IconCellDelegate(*this, *m_model));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(UiFont());
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setTextElideMode(Qt::ElideRight);
    }
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // QTableView has no getter for its corner button, so it is found by type; eventFilter then
    // paints the title on it.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

// The model is a child object and goes later, in the base destructor, so its cells outlive this
// body.
CGridCtrl::~CGridCtrl()
{
    // The cells' elements must not reach this grid while it goes.
    m_model->ForEachCell([](int, int, CGridCellIcon& cell) { cell.SetGrid(nullptr); });
}

void CGridCtrl::SetColumns(const std::vector<Column>& columns)
{
    m_model->SetColumns(columns);
    if (!columns.empty())
        verticalHeader()->setFixedWidth(columns.front().width);
    // Entry 0 went to the vertical header, so entry c is model column c - 1.
    for (size_t c = 1; c < columns.size(); ++c)
        SetFittedColumnWidth(this, int(c) - 1, columns[c].width);
    AdjustAllCellVisbleMark();
}

int CGridCtrl::ColumnCount() const
{
    return int(m_model->Columns().size());
}

QString CGridCtrl::ColumnTitle(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_model->Columns()[size_t(column)].title : QString();
}

int CGridCtrl::RowCount() const
{
    return m_model->rowCount();
}

int CGridCtrl::InsertRow(const QString& name)
{
    // The first row has model index 0 and is returned as 1.
    const int row = m_model->AddRow(name) + 1;
    // The fixed column grows, never shrinks, so that a longer row name shows whole.
    const int needed = std::min(HeaderTitleWidth(verticalHeader(), name), kGrownColumnLimit);
    if (needed > verticalHeader()->width())
        verticalHeader()->setFixedWidth(needed);
    AdjustAllCellVisbleMark();
    return row;
}

QString CGridCtrl::RowName(int row) const
{
    const CIconGridModel::Row* r = m_model->RowAt(row - 1);
    return r ? r->name : QString();
}

void CGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 1 || row > RowCount())
        return;
    verticalHeader()->resizeSection(row - 1, height);
    AdjustAllCellVisbleMark();
}

int CGridCtrl::RowHeight(int row) const
{
    return row >= 1 && row <= RowCount() ? verticalHeader()->sectionSize(row - 1) : 0;
}

void CGridCtrl::DeleteAllRows()
{
    // The cells are destroyed with their rows, so pointers obtained from Cell end here; the name
    // column keeps its grown width.
    m_model->Clear();
}

bool CGridCtrl::SetCell(int row, int column, std::unique_ptr<CGridCellIcon> cell)
{
    CIconGridModel::Row* r = m_model->RowAt(row - 1);
    // A refused cell is destroyed on return, since the caller has already handed it over.
    if (!r || !cell || column < 1 || column > int(r->cells.size()))
        return false;
    cell->SetGrid(this);
    // A cell that was in this place before is destroyed.
    r->cells[size_t(column - 1)] = std::move(cell);
    AdjustAllCellVisbleMark();
    // The model sends no change signal for a new cell, so the repaint is asked for here.
    viewport()->update();
    return true;
}

CGridCellIcon* CGridCtrl::Cell(int row, int column) const
{
    return m_model->CellAt(row - 1, column - 1);
}

CGridCellIcon* CGridCtrl::GetCellFromScreenPt(QPoint screen, int* row, int* column) const
{
    const QPoint client = viewport()->mapFromGlobal(screen);
    // When the grid is scrolled, a point over the headers could otherwise match a cell hidden
    // beneath them.
    if (!viewport()->rect().contains(client))
        return nullptr;
    const QModelIndex index = indexAt(client);
    if (!index.isValid())
        return nullptr;
    // Row and column are filled in even when the place holds no cell and null is returned; outside
    // the table they stay untouched.
    if (row)
        *row = index.row() + 1;
    if (column)
        *column = index.column() + 1;
    return m_model->CellAt(index.row(), index.column());
}

void CGridCtrl::AdjustAllCellVisbleMark()
{
    const QRect client = viewport()->rect();
    m_model->ForEachCell([&](int row, int column, CGridCellIcon& cell) {
        // visualRect gives viewport coordinates after scrolling. In a viewport 300 high, a row
        // from -20 to 30 is partly in view and gets the mark; one that starts at 320 does not.
        const QRect rect = visualRect(m_model->index(row, column));
        cell.SetCellRect(rect);
        cell.SetVisibleMark(!rect.isEmpty() && rect.intersects(client));
    });
}

void CGridCtrl::BlinkAll()
{
    m_model->ForEachCell([](int, int, CGridCellIcon& cell) { cell.BlinkAll(); });
}

void CGridCtrl::Invalidate(const QRect& area)
{
    // The area is in viewport coordinates, the same that the cells' rectangles and slot points
    // use.
    viewport()->update(area);
}

QSize CGridCtrl::TextSize(const QString& text) const
{
    return MapLabelSize(font(), text);
}

void CGridCtrl::scrollContentsBy(int dx, int dy)
{
    // The base moves the headers' offsets first, and visualRect depends on them.
    QTableView::scrollContentsBy(dx, dy);
    AdjustAllCellVisbleMark();
}

void CGridCtrl::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    AdjustAllCellVisbleMark();
}

void CGridCtrl::updateGeometries()
{
    // The base lays out the headers and scroll bars here, which can move or resize the viewport,
    // so the marks are taken afterwards.
    QTableView::updateGeometries();
    AdjustAllCellVisbleMark();
}

bool CGridCtrl::eventFilter(QObject* watched, QEvent* e)
{
    // The corner above the row names shows the title of the fixed column.
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    // Without columns there is no title, and the button paints itself.
    if (corner && e->type() == QEvent::Paint && ColumnCount() > 0) {
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = ColumnTitle(0);
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        QStylePainter painter(corner);
        painter.setFont(font());
        painter.drawControl(QStyle::CE_Header, option);
        // True keeps the button from painting itself over the title.
        return true;
    }
    return QTableView::eventFilter(watched, e);
}

#include "moc_GridCtrl.cpp"
