#pragma once

#include "core/HarbixApi.h"
#include "ui/grid/GridListModel.h"

#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class CInplaceToolTip;
class QComboBox;
class CInplaceDateTime;
class QLineEdit;
class QToolButton;
class ListTextModel;
class GridSpinBox;

// A report list with the framework's look (language font, thin grid lines, sorting by a header
// click) that becomes an editable grid once a grid description is set: a click on a cell opens an
// editor for the cell's kind on top of it, and leaving the editor commits the value, marks the
// cell modified when it differs from its original and tells the owner (GridEndEdit).
//
// The caller inserts the columns and rows, then sets the description and the cell values.
// Sorting compares a column's texts; in grid mode header clicks do not sort, because the cells
// of the description do not move with the rows.
class HARBIX_API ExListView : public QTableView {
    Q_OBJECT
public:
    // Kinds of the context-help request: the column carries this bit, unlike a property row.
    static constexpr unsigned kHelpColumnBit = 0x80000000u;

    // List texts.
    int InsertColumn(int column, const QString& title, int width);
    bool DeleteColumn(int column);
    int InsertItem(int row, const QString& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const;
    int GetColumnCount() const;
    QString GetColumnTitle(int column) const;

    // The caller's value kept with each row (a record id, a type, a card number); it moves with
    // its row when the list is sorted. 0 for a row that has none or does not exist.
    bool SetItemData(int row, uint64_t data);
    uint64_t GetItemData(int row) const;

    // Selected rows, ascending; the first selected row or -1.
    std::vector<int> GetSelectedRows() const;
    int GetSelectedCount() const;
    int GetFirstSelected() const;
    // Adds a row to the selection (and makes it current) or takes it out; false for no such row.
    bool SetItemSelected(int row, bool selected = true);
    // Scrolls the row into view; false for no such row.
    bool EnsureVisible(int row);

    // Header-click sorting: `numericColumns` has bit n for column n (columns 0..31 sort).
    void SetSort(bool enable, uint32_t numericColumns);
    bool GetDirection(int column) const { return column >= 0 && column < 32 && (m_directions >> column & 1u) != 0; }
    bool IsDigitColumn(int column) const { return column >= 0 && column < 32 && (m_numeric >> column & 1u) != 0; }
    int GetClickColumn() const { return m_clickColumn; }
    // Sorts by a column as a header click does.
    void OnColumnClick(int column);
    // Sorts the rows by a column with a three-way comparison of two texts (stable for equal ones).
    void SortByColumn(int column, const std::function<int(const QString&, const QString&)>& compare);

    bool SetItemHeight(int height);
    int ItemHeight() const { return m_rowHeight; }
    bool IsGridMode() const { return m_cells != nullptr && m_cells->IsGridMode(); }
    // Widens each shown column of a grid so that every cell's text shows whole (never narrows,
    // at most kGrownColumnLimit); a grid does this by itself after its texts change.
    void FitColumnsToCells();
    // The cell being edited, (-1, -1) before the first click.
    int EditRow() const { return m_editRow; }
    int EditColumn() const { return m_editColumn; }
    // The editor open on the edited cell, or null.
    QWidget* OpenEditor() const;
    // Closes the open editor; it commits as when it is left. A value the cell refuses (a number out
    // of its range, a date the picker cannot hold) is not stored: the cell keeps it as typed, red,
    // until it is given a value it holds, and opens on it again (false then).
    bool CloseEditor();
    // The cells that keep a value they refused: (row, column) and the text typed.
    using CellKey = std::pair<int, int>;
    const std::map<CellKey, QString>& RefusedCells() const { return m_refused; }
    // The refused values are dropped: the edits are discarded, or the cells take other records.
    void DropRefusedCells();

    // Opens the list part of a drop-down cell; a derived list may open a dialog instead.
    virtual void OnClickButton();

    QFont NormalFont() const;
    QFont BoldFont() const;
    QString PlaceholderText() const;

signals:
    // A value was committed into (row, column).
    void GridEndEdit(int row, int column);
    // A left or right button pressed anywhere in the list, its header, frame and scroll bars
    // included: the item under the mouse (-1 for none, the header, the frame or a scroll bar) and
    // the column with kHelpColumnBit set (all bits on the frame or a scroll bar).
    void ContextHelp(int item, unsigned column);

protected:
    explicit ExListView(QWidget* parent);
    ~ExListView() override;
    // The cells shown; a derived list that owns them sets them once they are built, in its
    // constructor's body (its members do not exist yet while this base is constructed).
    void SetCells(GridCells& cells) { m_cells = &cells; }

    // Switches to grid mode after the description was taken over.
    void EnterGridMode();
    void CellTextChanged(int row, int column, const QString& text);

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class GridCellDelegate;
    void SendContextHelp(QPoint viewportPoint, bool onHeader);
    // A help press of the window system on the list's frame or a scroll bar, and its request.
    bool IsOutsideRowsPress(const QEvent* event) const;
    void SendOutsideRowsHelp();
    void OpenEditorAt(int row, int column);
    void HideEditors();
    void CreateEditors();
    void PlaceEditor(QWidget* editor, const QRect& rect);
    void OnSpinStep();
    void OnOptionChosen(int index);
    bool FocusStaysInEditor(QWidget* next) const;
    // Whether the open editor's cell holds the value typed.
    bool EditorValueFits();
    // The text the open editor shows.
    QString EditorText() const;
    // Whether the open editor shows a value its cell refuses.
    bool EditorShowsRefusal() const;
    void EditorLeft();
    void TrackToolTip(QPoint viewportPoint);
    void HideToolTip();

    GridCells* m_cells = nullptr;
    ListTextModel* m_texts = nullptr;
    uint32_t m_directions = 0;
    uint32_t m_numeric = 0;
    bool m_sorting = false;
    int m_clickColumn = -1;
    int m_rowHeight = 0;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_editKind = -1;  // kind of the open editor, -1 when none is open

    QLineEdit* m_edit = nullptr;
    GridSpinBox* m_spin = nullptr;
    QWidget* m_optionBox = nullptr;  // read-only edit and "..." button
    QLineEdit* m_optionEdit = nullptr;
    QToolButton* m_button = nullptr;
    QComboBox* m_combo = nullptr;
    CInplaceDateTime* m_date = nullptr;
    CInplaceToolTip* m_toolTip = nullptr;  // owned by the viewport
    std::map<CellKey, QString> m_refused;
    bool m_closing = false;
    bool m_fitPending = false;
};

// The cell operations of a grid list, shared by both list kinds.
template <class Model>
class GridListApi {
public:
    Model& Cells() { return m_model; }
    const Model& Cells() const { return m_model; }
    auto& GetGridtype() { return m_model.GetGridtype(); }
    auto* GetItem(int row, int column) { return m_model.GetItem(row, column); }
    auto* GetLine(int row, int column) { return m_model.GetLine(row, column); }
    const ItemType* GetItemType(int row, int column) const { return m_model.GetItemType(row, column); }
    void SetItemValue(int row, int column, const QVariant& value) { m_model.SetItemValue(row, column, value); Repaint(); }
    void SetItemOrgValue(int row, int column, const QVariant& value) { m_model.SetItemOrgValue(row, column, value); }
    void SetItemData(int row, int column, uint32_t data) { m_model.SetItemData(row, column, data); }
    uint32_t GetItemData(int row, int column) const { return m_model.GetItemData(row, column); }
    void EnableItem(int row, int column, bool enable) { m_model.EnableItem(row, column, enable); }
    void EnableRow(int row, bool enable) { m_model.EnableRow(row, enable); }
    void EnableColumn(int column, bool enable) { m_model.EnableColumn(column, enable); }
    bool IsRowEnable(int row) const { return m_model.IsRowEnable(row); }
    bool IsColumnEnable(int column) const { return m_model.IsColumnEnable(column); }
    bool IsItemEnable(int row, int column) const { return m_model.IsItemEnable(row, column); }
    bool IsItemModified(int row, int column) const { return m_model.IsItemModified(row, column); }
    int CalcItemModified(int row, int column) { return m_model.CalcItemModified(row, column); }
    void ToggleItemModify(int row, int column, bool modified) { m_model.ToggleItemModify(row, column, modified); }
    void SetItemMultiValue(int row, int column, bool multi) { m_model.SetItemMultiValue(row, column, multi); Repaint(); }
    bool IsItemMultiValue(int row, int column) const { return m_model.IsItemMultiValue(row, column); }
    bool IsModified() const { return m_model.IsModified(); }
    void CommitModifiedValues(bool redraw)
    {
        m_model.CommitModifiedValues();
        if (redraw)
            Repaint();
    }
    static QString FormatValue(uint8_t kind, const QVariant& value) { return FormatGridValue(kind, value); }

protected:
    virtual ~GridListApi() = default;
    virtual void Repaint() = 0;
    Model m_model;
};

// The grid list with lines of either orientation; each line has its own cell count.
class HARBIX_API CExListCtrl : public ExListView, public GridListApi<GridListModel> {
    Q_OBJECT
public:
    using ExListView::GetItemData;
    using ExListView::SetItemData;
    using GridListApi<GridListModel>::GetItemData;
    using GridListApi<GridListModel>::SetItemData;
    explicit CExListCtrl(QWidget* parent = nullptr);
    // Takes the lines over; `grid` is left empty.
    void SetGridType(GridType& grid);

protected:
    void Repaint() override;
};

// The grid list for many rows: lines are columns and each counts its modified cells.
class HARBIX_API CExListCtrlBig : public ExListView, public GridListApi<GridListModelBig> {
    Q_OBJECT
public:
    using ExListView::GetItemData;
    using ExListView::SetItemData;
    using GridListApi<GridListModelBig>::GetItemData;
    using GridListApi<GridListModelBig>::SetItemData;
    explicit CExListCtrlBig(QWidget* parent = nullptr);
    // On the list's own thread. Takes the lines over; `grid` is left empty.
    void SetGridType(GridTypeBig& grid);
    // From any thread: a worker thread waits until the list's thread has taken the description.
    void SendSetGridType(GridTypeBig& grid);

protected:
    void Repaint() override;
};
