#pragma once

// A property page with a list grid under its property grid: the access-group rights, the
// anti-passback readers, the week times, the lift floors and the alarm linkage pages derive
// from it. Written here once: the layout with its title bands, the grid's columns, the rows'
// record keys, the rows whose cells changed (what a save writes), the end-of-edit hook, the
// grid's context menu with Copy to Previous / Next / All, and both grids' commit and discard.
//
// A page derives from GridPage<CExListCtrlBig> or GridPage<CExListCtrl> (or from
// PropertyPage<Record, Mask, GridPage<...>> when it saves the pane's selection with the frame's
// save walk), overrides InitPropList to add its property rows after calling the base, and
// overrides OnGridEndEdit / CopyRow / GridCommandEnabled / OnGridCommand where its rules say
// more than the defaults.

#include "access/personnel/frame/GridPageRules.h"
#include "access/personnel/frame/PropertyPageBase.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "ui/grid/ExListCtrl.h"

#include <functional>
#include <vector>

class QMenu;

namespace record_frame {

struct GridColumn {
    TextRef title;
    int width = 100;
};

struct GridPageSpec {
    std::vector<TextRef> bands;     // 0, 1 or 2 title bands (see LayoutGridPage)
    int propertyRows = 1;           // rows of the property grid; 0: the page has none
    int labelWidth = 0;             // the property grid's label column in pixels; 0: its own
    std::vector<GridColumn> columns;
    bool multiSelectRows = false;   // the list grid allows several selected rows
    unsigned menuSection = 0;       // language texts of the grid's context menu
    std::vector<MenuEntry> menu;    // its items; empty: no menu
    CopyWrap wrap = CopyWrap::Stop;
    unsigned gridHeaderTopic = 0;   // help topics of a press on the header and on a row;
    unsigned gridRowTopic = 0;      // 0: the page's topic
    // When set, the help topic of a press on the list grid by its item (-1: the header, the
    // frame, a scroll bar or below the rows) and column, in place of the two above (0: the
    // page's topic).
    std::function<unsigned(int item, int column)> gridTopic;
};

} // namespace record_frame

class GridPageBase : public PropertyPageBase {
    Q_OBJECT
public:
    GridPageBase(record_frame::PropertyPageSpec spec, record_frame::GridPageSpec grid);
    ~GridPageBase() override;

    const record_frame::GridPageSpec& GridSpec() const { return m_gridSpec; }
    // The list grid's widget; null before the page is created.
    ExListView* ListView() const { return m_view; }
    int RowCount() const;
    // The language font's text height + 5: a property row and a title band.
    int RowHeight() const { return m_rowHeight; }
    // Both grids shown (one record) or hidden (none or several).
    void ShowGrids(bool show);
    bool GridsShown() const { return m_shown; }
    // False while the site is disabled by an operation.
    bool PageEnabled() const { return m_enabled; }
    // Where the parts lie now.
    record_frame::GridPageGeometry Geometry() const;
    // The height of the page's tool bar (a page with a tool bar of its own that wraps says more).
    virtual int PageToolBarHeight() const { return kToolBarHeight; }

    // ---- rows and their record keys -----------------------------------------------------------
    void SetRowKey(int row, int key);
    int RowKey(int row) const;     // -1 when the row has none
    int RowOfKey(int key) const;   // -1 when no row has the key
    const std::map<int, int>& RowKeys() const { return m_keyOfRow; }
    void ClearRowKeys();
    // The rows whose cells differ from what was loaded (the pending list edits).
    const record_frame::ChangedRows& ChangedRows() const { return m_changed; }
    void DropPendingEdits();
    // A save is refused while a cell keeps a value it refused: the operator is told which cell
    // (its row's and its column's titles) and what was typed. True when it refused.
    bool RefuseSaveForRefusedCell() const;

    // ---- editing ------------------------------------------------------------------------------
    // An in-place edit of (row, column) ended, or a copy wrote the cell: by default the row's
    // changed state follows its cells (NoteRowChange); a page with more rules runs them first.
    virtual void OnGridEndEdit(int row, int column);
    // Keeps or drops the row in the changed rows by RowModified.
    void NoteRowChange(int row);
    // Whether any of the row's cells is marked modified.
    virtual bool RowModified(int row) const;

    // ---- the grid's context menu --------------------------------------------------------------
    // The menu for a right click at a point of the grid's viewport (the caller owns it), or null:
    // the page is disabled, MenuAllowed says no, the point is on no row, or its cell is being
    // edited. The row becomes the menu row.
    QMenu* CreateGridMenu(const QPoint& viewportPoint);
    int MenuRow() const { return m_menuRow; }
    void SetMenuRow(int row) { m_menuRow = row; }
    virtual bool MenuAllowed() const { return true; }
    // Whether a menu command is offered for the menu row (the copy rule for the three copies).
    virtual bool GridCommandEnabled(unsigned command) const;
    // Runs a menu command for the menu row (the three copies by default).
    virtual void OnGridCommand(unsigned command);
    // One row of a copy: by default every editable cell takes the source's value and data word,
    // each followed by OnGridEndEdit.
    virtual void CopyRow(int from, int to);

    // ---- cells of the typed grid --------------------------------------------------------------
    virtual bool GridModified() const = 0;
    virtual void CommitGrid(bool redraw) = 0;
    // (to, column) takes the value and data word of (from, column); no end-of-edit hook.
    virtual void CopyCell(int from, int to, int column) = 0;
    virtual bool CellEditable(int row, int column) const = 0;
    virtual bool CellInEdit(int row, int column) const = 0;
    virtual bool CellModified(int row, int column) const = 0;

    // ---- the frame's view ---------------------------------------------------------------------
    // The property grid or the list grid holds a modified value, or a cell a value it refused.
    int IsModified() const override;
    // Both grids commit, the changed rows are cleared (the records shown were saved).
    void OnCommitModified() override;
    void DisableForOp(int disable) override;
    // Creates the list grid and its columns; a page adds its property rows after calling it.
    int InitPropList() override;

protected:
    // A page with a list grid has Save alone on its tool bar.
    bool HasViewButtons() const override { return false; }
    virtual ExListView* MakeListView() = 0;
    // The page's help rule; the list grid asks for its own topics.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;
    void DiscardEdits() override;
    bool EndEdit() override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void LayoutGrids();
    void ShowGridMenu(const QPoint& viewportPoint);
    void OnGridHelp(int item, unsigned column);
    unsigned GridHelpTopic(int item, int column) const;

    record_frame::GridPageSpec m_gridSpec;
    ExListView* m_view = nullptr;
    int m_rowHeight = 0;
    bool m_shown = false;
    bool m_enabled = true;
    int m_menuRow = -1;
    std::map<int, int> m_keyOfRow;
    std::map<int, int> m_rowOfKey;
    record_frame::ChangedRows m_changed;
};

// The page over one kind of list grid.
template <class Ctrl>
class GridPage : public GridPageBase {
public:
    using GridPageBase::GridPageBase;

    Ctrl& Grid() const { return *m_grid; }

    bool GridModified() const override { return m_grid != nullptr && m_grid->IsModified(); }
    void CommitGrid(bool redraw) override
    {
        if (m_grid != nullptr)
            m_grid->CommitModifiedValues(redraw);
    }
    void CopyCell(int from, int to, int column) override
    {
        m_grid->SetItemValue(to, column, m_grid->Cells().CellValue(from, column));
        m_grid->SetItemData(to, column, m_grid->GetItemData(from, column));
    }
    bool CellEditable(int row, int column) const override
    {
        const ItemType* type = m_grid->GetItemType(row, column);
        return type != nullptr && type->m_kind != kGridReadOnly;
    }
    bool CellInEdit(int row, int column) const override
    {
        const auto* cell = m_grid->Cells().GetItem(row, column);
        return cell != nullptr && cell->m_inEdit != 0;
    }
    bool CellModified(int row, int column) const override { return m_grid->IsItemModified(row, column); }

protected:
    ExListView* MakeListView() override
    {
        m_grid = new Ctrl(this);
        return m_grid;
    }

private:
    Ctrl* m_grid = nullptr;
};
