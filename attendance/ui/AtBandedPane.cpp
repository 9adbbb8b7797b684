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
