/*
 * Lays elements out side by side inside one grid cell, and finds, draws and blinks them. Drawing
 * and hit testing both take their positions from GetCltPoint, so they agree on where an element
 * is.
 */
#include "access/monitor/map/GridCellIcon.h"

CGridCellIcon::CGridCellIcon(int firstX, int y, int gap) : m_firstX(firstX), m_y(y), m_gap(gap) {}

CGridCellIcon::~CGridCellIcon() = default;

void CGridCellIcon::AddElement(std::unique_ptr<CMapElement2> element)
{
    int x = m_firstX;
    // First x 10, width 30 and gap 5 put the second element at 45. Offsets stay as they are if an
    // extent changes later.
    if (!m_elements.empty())
        x = m_xOffsets.back() + m_elements.back()->GetExtent().width() + m_gap;
    m_xOffsets.push_back(x);
    m_elements.push_back(std::move(element));
}

bool CGridCellIcon::GetCltPoint(int slot, QPoint& point)
{
    if (!m_visible || slot < 0 || slot >= Count())
        return false;
    point = QPoint(m_rect.left() + m_xOffsets[size_t(slot)], m_rect.top() + m_y);
    return true;
}

CMapElement2* CGridCellIcon::GetElementFromPoint(QPoint point)
{
    for (int slot = 0; slot < Count(); ++slot) {
        QPoint origin;
        if (!GetCltPoint(slot, origin))
            return nullptr;
        if (m_elements[size_t(slot)]->GetExtent().translated(origin).contains(point))
            return m_elements[size_t(slot)].get();
    }
    return nullptr;
}

bool CGridCellIcon::Draw(IMapPainter& painter, const QRect& rect)
{
    if (!m_grid || rect.width() <= 0 || rect.height() <= 0)
        return false;
    // GetCltPoint reads m_rect, so it has to be set before the loop.
    m_rect = rect;
    for (int slot = 0; slot < Count(); ++slot) {
        QPoint origin;
        if (GetCltPoint(slot, origin))
            m_elements[size_t(slot)]->Draw(painter, origin);
    }
    return true;
}

bool CGridCellIcon::BlinkAll()
{
    bool any = false;
    // Blink stands before any, or the || would skip the remaining elements once one had stepped.
    for (auto& element : m_elements)
        any = element->Blink(true) || any;
    return any;
}
