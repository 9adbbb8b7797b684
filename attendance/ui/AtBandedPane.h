#pragma once

// A list pane of the attendance workspace with a property grid above its tree (the count pane's
// date range, the rotating pattern's definition): below the tool bar a caption band, the grid, a
// second band and the tree down to the bottom.

#include "access/shell/AcSitePane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/propgrid/PropList.h"

class CAtBandedPane : public CListPaneShell, public IAcSitePane, public IPropListOwner {
    Q_OBJECT
public:
    using CListPaneShell::CListPaneShell;
    ~CAtBandedPane() override;

    CPropList* Grid() const { return m_grid; }
    // The site's default layout: the pane widens until its tree's widest item shows whole.
    void FitToContent() override { FitWidthToItems(); }
    // The grid's names and values whole.
    int LeastWidth() const override;

protected:
    // Builds the tool bar, the tree and the grid (once).
    void BuildBanded(int gridId, int labelWidth);
    // The bands' height: the language font's text height and 5 pixels.
    int RowHeight() const;
    virtual int GridHeight() const = 0;
    virtual QString GridBandText() const = 0;
    virtual QString TreeBandText() const = 0;
    void PlaceControls();

    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    CPropList* m_grid = nullptr;
};
