/*
 * Works out where a floor map lies in its window from a zoom factor, an offset and the client size
 * passed to each call. ZoomedSize and MapRect are the base of everything else: the offset counts
 * only on an axis where the map is larger than the client, and otherwise the map is centred.
 * Zooming changes the factor first and then corrects the offset, while panning and scrolling move
 * the offset alone. A scroll position is the negated offset.
 */
#include "access/monitor/map/MapViewport.h"

#include "core/Language.h"
#include "core/TextFormat.h"

#include <algorithm>
#include <cmath>

QSize MapViewport::ZoomedSize(QSize client) const
{
    // In fit mode the client itself is the base, so zoom 1 fills the window whatever the picture's
    // proportions. At zoom 2 a client of 800 x 600 gives 1600 x 1200, while a picture of 540 x 360
    // in actual size gives 1080 x 720.
    const QSize base = m_actualSize ? m_base : client;
    return QSize(int(base.width() * m_zoom), int(base.height() * m_zoom));
}

QRect MapViewport::MapRect(QSize client) const
{
    const QSize zoomed = ZoomedSize(client);
    // A map 540 wide in a client of 800 starts at 130; the stored offset is ignored on that axis.
    const int x = client.width() < zoomed.width() ? m_offset.x() : (client.width() - zoomed.width()) >> 1;
    const int y = client.height() < zoomed.height() ? m_offset.y() : (client.height() - zoomed.height()) >> 1;
    return QRect(x, y, zoomed.width(), zoomed.height());
}

bool MapViewport::Fits(QSize client) const
{
    const QSize zoomed = ZoomedSize(client);
    return zoomed.width() <= client.width() && zoomed.height() <= client.height();
}

void MapViewport::KeepCentre(double old, QSize client)
{
    const double cx = client.width() / 2;
    const double cy = client.height() / 2;
    // The distance from the map's corner to the client centre grows with the zoom, so the spot at
    // the centre stays put. With a client 800 wide and offset 0, going from 1 to 2 gives 400 - 400
    // * 2 = -400.
    m_offset = QPoint(int(cx - (cx - m_offset.x()) * m_zoom / old), int(cy - (cy - m_offset.y()) * m_zoom / old));
}

void MapViewport::ClampFar(QSize client)
{
    const QSize zoomed = ZoomedSize(client);
    // Closes a gap behind the far edge. Client 800, map 1600 and offset -900 would end the map at
    // 700, so the offset becomes -800.
    if (zoomed.width() > client.width() && client.width() - m_offset.x() > zoomed.width())
        m_offset.setX(client.width() - zoomed.width());
    if (zoomed.height() > client.height() && client.height() - m_offset.y() > zoomed.height())
        m_offset.setY(client.height() - zoomed.height());
}

bool MapViewport::ZoomIn(QSize client)
{
    if (m_zoom >= kMapZoomLimit)
        return false;
    // The largest level not above the zoom, then the next one up.
    const auto above = std::upper_bound(kMapZoomLevels.begin(), kMapZoomLevels.end(), m_zoom);
    // The zoom can lie between two levels after a rubber band: 1.3 goes to 2, just as 1 does.
    const double next = above == kMapZoomLevels.end() ? kMapZoomLimit : *above;
    const double old = m_zoom;
    m_zoom = std::min(next, kMapZoomLimit);
    KeepCentre(old, client);
    return true;
}

bool MapViewport::ZoomOut(QSize client)
{
    if (m_zoom <= kMapZoomLevels.front())
        return false;
    // The smallest level not below the zoom, then the next one down.
    const auto notBelow = std::lower_bound(kMapZoomLevels.begin(), kMapZoomLevels.end(), m_zoom);
    // From 1.3 the level not below is 2, so the step goes to 1; from exactly 2 it goes to 1 as
    // well.
    const double next = notBelow == kMapZoomLevels.begin() ? kMapZoomLevels.front() : *(notBelow - 1);
    const double old = m_zoom;
    m_zoom = std::max(next, kMapZoomLevels.front());
    KeepCentre(old, client);
    const QSize zoomed = ZoomedSize(client);
    // Shrinking about the centre can pull an edge of the map into the window, so each axis is
    // pushed back to the far or the near edge.
    for (int axis = 0; axis < 2; ++axis) {
        const int c = axis ? client.height() : client.width();
        const int z = axis ? zoomed.height() : zoomed.width();
        int& o = axis ? m_offset.ry() : m_offset.rx();
        if (c - o > z)
            o = c - z;
        else if (o > 0)
            o = 0;
    }
    return true;
}

bool MapViewport::ZoomToBand(const QRect& band, QSize client)
{
    if (m_zoom >= kMapZoomLimit)
        return false;
    // Parts of the band beside the map do not count; a band wholly beside it, or a click without a
    // drag, leaves the zoom alone.
    const QRect area = band.normalized().intersected(MapRect(client));
    if (area.isEmpty())
        return false;
    // Taken before m_zoom changes, because the offset below is worked out from the old rectangle.
    const QRect map = MapRect(client);
    const double old = m_zoom;
    // The width alone decides. In a client 800 wide at zoom 1, a band 200 wide starting at 100
    // gives zoom 4 and, with the map at 0, the offset -400, which puts the band's left edge at the
    // window's.
    m_zoom = std::min(client.width() * old / area.width(), kMapZoomLimit);
    m_offset = QPoint(int((map.left() - area.left()) * m_zoom / old), int((map.top() - area.top()) * m_zoom / old));
    ClampFar(client);
    return true;
}

void MapViewport::ToggleActualSize(QSize client)
{
    // Resize records the client size only in fit mode. When actual size ends, the current size is
    // noted so that the next resize scales from it.
    if (m_actualSize)
        m_lastClient = client;
    m_actualSize = !m_actualSize;
    Reset();
}

void MapViewport::Pan(QPoint delta, QSize client)
{
    m_offset += delta;
    const QSize zoomed = ZoomedSize(client);
    for (int axis = 0; axis < 2; ++axis) {
        const int c = axis ? client.height() : client.width();
        const int z = axis ? zoomed.height() : zoomed.width();
        int& o = axis ? m_offset.ry() : m_offset.rx();
        // The near edge is corrected before the far one. On an axis where the map is smaller than
        // the client this ends with a positive offset, which MapRect ignores.
        if (o > 0)
            o = 0;
        if (c - o > z)
            o = c - z;
    }
}

void MapViewport::Resize(QSize client)
{
    if (!m_actualSize) {
        auto scaled = [](int offset, int now, int before) {
            // In fit mode the map grows with the window, so the offset grows in proportion: -400
            // at 800 wide becomes int(-499.55) = -499 at 1000. Without an earlier size there is
            // nothing to scale from.
            return before == 0 ? 0 : int(offset * double(now) / before + 0.45);
        };
        m_offset = QPoint(scaled(m_offset.x(), client.width(), m_lastClient.width()),
                          scaled(m_offset.y(), client.height(), m_lastClient.height()));
        m_lastClient = client;
    }
    ClampFar(client);
}

namespace {

// One axis: a bar while the zoomed map exceeds the client, its largest position the difference.
MapScrollRange RangeOf(int zoomed, int client, int offset)
{
    // The page cancels out of the largest position: map 1600 and client 800 give max 1799, and
    // 1799 - 1000 + 1 = 800 is the farthest scroll.
    constexpr int kPage = 1000;
    if (client >= zoomed)
        return {0, 0, -offset};
    return {zoomed - client + kPage - 1, kPage, -offset};
}

} // namespace

MapScrollRange MapViewport::HorizontalRange(QSize client) const
{
    return RangeOf(ZoomedSize(client).width(), client.width(), m_offset.x());
}

MapScrollRange MapViewport::VerticalRange(QSize client) const
{
    return RangeOf(ZoomedSize(client).height(), client.height(), m_offset.y());
}

bool MapViewport::Scroll(Qt::Orientation bar, MapScroll action, int trackPos, QSize client)
{
    const bool horizontal = bar == Qt::Horizontal;
    const MapScrollRange range = horizontal ? HorizontalRange(client) : VerticalRange(client);
    // The largest position is the zoomed extent less the client's.
    const int last = range.page ? range.max - range.page + 1 : 0;
    const int extent = horizontal ? client.width() : client.height();
    int pos = range.pos;
    switch (action) {
    case MapScroll::LineUp:
        if (pos <= 0)
            return false;
        --pos;
        break;
    case MapScroll::LineDown:
        if (pos >= last)
            return false;
        ++pos;
        break;
    case MapScroll::PageUp:
        // A page is one client extent, not the page value of the range.
        pos = std::max(0, pos - extent);
        break;
    case MapScroll::PageDown:
        pos = std::min(last, pos + extent);
        break;
    case MapScroll::Track:
        pos = trackPos;
        break;
    case MapScroll::Other:
        return false;
    }
    // A page step at the end or a thumb that did not move changes nothing, and the caller need not
    // repaint.
    if (pos == range.pos)
        return false;
    (horizontal ? m_offset.rx() : m_offset.ry()) = -pos;
    return true;
}

QString MapViewport::StatusText(const QString& name, bool editing, bool changed) const
{
    constexpr unsigned kSection = 0xD000001Bu;
    auto text = [](unsigned id) { return LangText(1, kSection, id); };
    QString status = QStringLiteral(" ") + (name.isEmpty() ? text(editing ? 1 : 12) : name);
    if (editing && changed)
        status += QStringLiteral(" *");
    status += QLatin1Char(' ');
    // The language texts form one format string whose placeholders are filled at the end, so zoom
    // 1.5 reads "150.00%".
    const QString format = text(editing ? 10 : 11) + QLatin1Char(' ') + text(m_actualSize ? 2 : 3) +
                           QStringLiteral("(%0.2f%%) ") + text(4) + QStringLiteral(":%dx%d");
    return status + FormatText(format, {FormatArg(m_zoom * 100), FormatArg(m_base.width()), FormatArg(m_base.height())});
}
