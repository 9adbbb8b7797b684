/*
 * Keeps a column header whose columns can be hidden, dragged and sized in step with a model,
 * m_columns. ReadState takes the order from the header into the model, and ApplyOrder pushes the
 * model's order and widths back to the sections. Hidden columns are gathered behind the visible
 * ones after a drag. Sizing by mouse runs through the model as well: a press near a divider begins
 * it, moves and the release feed it, and a lost capture cancels it.
 */
#include "ui/grid/ExHeaderCtrl.h"

#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int kDividerGrip = 4;  // pixels either side of a divider that grab it
}

CExHeaderCtrl::CExHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_capture(viewport(), [this] { OnCaptureLost(); })
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Hidden columns remain as sections of width 0, which a larger minimum would not allow.
    setMinimumSectionSize(0);
    // Moves that ApplyOrder makes itself are left out, so applying an order does not post another
    // reorder.
    connect(this, &QHeaderView::sectionMoved, this, [this] {
        if (!m_applying)
            PostReorder();
    });
}

void CExHeaderCtrl::OnColumnInserted(int column, int width)
{
    m_columns.Insert(column, width);
    ReadState();
}

void CExHeaderCtrl::OnColumnDeleted(int column)
{
    m_columns.Remove(column);
}

void CExHeaderCtrl::ReadState()
{
    // The header's own order is the truth after a drag; widths after a live resize.
    std::vector<int> order;
    for (int v = 0; v < count(); ++v)
        order.push_back(logicalIndex(v));
    m_columns.SetOrder(order);
}

void CExHeaderCtrl::ApplyOrder()
{
    m_applying = true;
    const std::vector<int>& order = m_columns.Order();
    // Places are filled from the left, so sections already placed stay put. The second bound
    // covers a model and a header that hold different numbers of columns.
    for (int v = 0; v < int(order.size()) && v < count(); ++v)
        if (visualIndex(order[size_t(v)]) != v)
            moveSection(visualIndex(order[size_t(v)]), v);
    for (int c = 0; c < m_columns.Count() && c < count(); ++c)
        if (sectionSize(c) != m_columns.Width(c))
            resizeSection(c, m_columns.Width(c));
    m_applying = false;
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

void CExHeaderCtrl::ShowColumn(int column, bool visible)
{
    ReadState();
    // ApplyOrder sets the sections to the model's widths, so live widths are copied in first;
    // otherwise showing one column would undo a resize of another.
    for (int c = 0; c < m_columns.Count() && c < count(); ++c)
        m_columns.SetWidth(c, sectionSize(c));
    if (m_columns.ShowColumn(column, visible))
        ApplyOrder();
}

void CExHeaderCtrl::SortHiddenToEnd()
{
    ReadState();
    m_columns.SortHiddenToEnd();
    ApplyOrder();
}

void CExHeaderCtrl::PostReorder()
{
    // Waits for the event loop, so the move being reported is finished before sections are moved
    // again. The timer is bound to this header and is dropped with it.
    QTimer::singleShot(0, this, &CExHeaderCtrl::SortHiddenToEnd);
}

// With a column ending at 100 and a zero-width one behind it, a press at 98 is within the grip of
// both, and the later, zero-width one is returned. zeroWidth is written only on a hit, so callers
// set it beforehand.
int CExHeaderCtrl::DividerAt(int x, bool& zeroWidth) const
{
    // The last divider in display order wins, so the zero-width items piled at the end are found.
    int found = -1;
    for (int v = 0; v < count(); ++v) {
        const int column = logicalIndex(v);
        const int right = sectionViewportPosition(column) + sectionSize(column);
        if (std::abs(x - right) <= kDividerGrip) {
            found = column;
            zeroWidth = sectionSize(column) == 0;
        }
    }
    return found;
}

void CExHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int x = event->position().toPoint().x();
        bool zeroWidth = false;
        const int hit = DividerAt(x, zeroWidth);
        if (hit >= 0) {
            // Sizing works on the model's widths, so they are brought up to date before it begins.
            for (int c = 0; c < m_columns.Count() && c < count(); ++c)
                m_columns.SetWidth(c, sectionSize(c));
            // A negative answer means that no sizing began, and the press goes on to the base
            // class as an ordinary one.
            if (m_columns.BeginSizing(hit, zeroWidth, x) >= 0) {
                m_capture.Start();
                event->accept();
                return;
            }
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CExHeaderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const int sized = m_columns.SizingColumn();
    if (sized < 0) {
        // With no visible column left, moves are not passed on.
        if (GetVisibleCount() > 0)
            QHeaderView::mouseMoveEvent(event);
        return;
    }
    m_columns.MoveSizing(event->position().toPoint().x());
    resizeSection(sized, m_columns.Width(sized));
}

void CExHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The column is noted before EndSizing, so that its final width can still be applied to the
    // section.
    const int sized = m_columns.SizingColumn();
    if (sized < 0) {
        QHeaderView::mouseReleaseEvent(event);
        viewport()->update();
        return;
    }
    // Sizing ends with the left button that began it.
    if (event->button() != Qt::LeftButton)
        return;
    m_capture.Stop();
    m_columns.EndSizing(event->position().toPoint().x());
    resizeSection(sized, m_columns.Width(sized));
    viewport()->update();
}

// Does nothing when no sizing is under way. Otherwise the section gets the width the model holds
// after the cancel.
void CExHeaderCtrl::OnCaptureLost()
{
    const int sized = m_columns.SizingColumn();
    if (sized < 0)
        return;
    m_columns.CancelSizing();
    resizeSection(sized, m_columns.Width(sized));
    viewport()->update();
}

void CExHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    bool zeroWidth = false;
    const int hit = DividerAt(event->position().toPoint().x(), zeroWidth);
    if (hit >= 0) {
        // The hit may be a zero-width column, so a visible one is looked up for it. The event ends
        // here even if none is found, so a double click on a divider is not taken for a press that
        // sorts.
        const int column = FindVisibleColumn(hit);
        if (column >= 0 && sectionSize(column) > 0)
            emit DividerDoubleClicked(column);
        return;
    }
    // Elsewhere the header takes no double click: the second press of a quick pair is a press
    // of its own, so its click sorts again.
    mousePressEvent(event);
}

#include "moc_ExHeaderCtrl.cpp"
