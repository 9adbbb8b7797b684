/*
 * Builds and places a property grid over a tree, with a painted caption band above each.
 * BuildBanded must run first; until then placing and band painting do nothing, because resize and
 * paint events can arrive before the grid exists. Placing and painting both compute their
 * rectangles from LayOutBands with the same arguments, so the painted bands fit the gaps between
 * the child widgets.
 */
#include "attendance/ui/AtBandedPane.h"

#include "attendance/ui/AtCaptionBand.h"
#include "ui/UiServices.h"

#include <QPainter>

CAtBandedPane::~CAtBandedPane() = default;

void CAtBandedPane::BuildBanded(int gridId, int labelWidth)
{
    if (IsBuilt())
        return;
    BuildShell();
    m_grid = new CPropList(this, gridId);
    m_grid->SetOwner(this);
    m_grid->SetPropertyColumnWidth(labelWidth);
}

int CAtBandedPane::RowHeight() const
{
    return QFontMetrics(UiFont()).height() + 5;
}

void CAtBandedPane::PlaceControls()
{
    if (!m_grid)
        return;
    const AtBandedLayout layout = LayOutBands(contentsRect(), kToolBarHeight, RowHeight(), GridHeight());
    m_grid->setGeometry(layout.grid);
    Tree().setGeometry(layout.tree);
}

int CAtBandedPane::LeastWidth() const
{
    if (!m_grid)
        return 0;
    // The grid's width minus its viewport's is what frame and scroll bar take; the next line adds
    // the pane's own margins in the same way.
    const int grid = m_grid->NamesWidth() + m_grid->ValuesWidth() + m_grid->width() - m_grid->viewport()->width();
    return grid + width() - contentsRect().width();
}

void CAtBandedPane::resizeEvent(QResizeEvent* e)
{
    CListPaneShell::resizeEvent(e);
    PlaceControls();
}

void CAtBandedPane::paintEvent(QPaintEvent* e)
{
    CListPaneShell::paintEvent(e);
    if (!m_grid)
        return;
    QPainter painter(this);
    PaintBands(painter, *this, LayOutBands(contentsRect(), kToolBarHeight, RowHeight(), GridHeight()), GridBandText(),
               TreeBandText());
}

#include "moc_AtBandedPane.cpp"
