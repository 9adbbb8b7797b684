#pragma once

// Zoom, scrolling and the map rectangle of a floor-map window, without the window: the zoom
// levels, zoom about the client centre, the rubber band, fit and actual size, pan clamping, the
// rescale on resize and the scroll ranges.

#include <QRect>
#include <QSize>
#include <QString>
#include <array>

inline constexpr std::array<double, 20> kMapZoomLevels = {0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 0.75, 1, 2,  3,
                                                          4,    5,    6,    7,   8,    9,   10,   12, 14, 16};
inline constexpr double kMapZoomLimit = 16;
inline constexpr int kMapDefaultWidth = 540;
inline constexpr int kMapDefaultHeight = 360;

struct MapScrollRange {
    int max = 0;   // 0 .. max
    int page = 0;  // 0: no bar
    int pos = 0;
    bool operator==(const MapScrollRange&) const = default;
};

enum class MapScroll { LineUp, LineDown, PageUp, PageDown, Track, Other };

class MapViewport {
public:
    double Zoom() const { return m_zoom; }
    QPoint Offset() const { return m_offset; }
    bool ActualSize() const { return m_actualSize; }
    QSize BaseSize() const { return m_base; }
    // The map's own size (its picture's, or 540 x 360 without one).
    void SetBaseSize(QSize size) { m_base = size; }
    void Reset() { m_zoom = 1.0, m_offset = QPoint(); }
    // A new map: zoom 1, no offset, the base size without a picture; the size mode stays.
    void NewMap() { Reset(), m_base = QSize(kMapDefaultWidth, kMapDefaultHeight); }
    void SetView(double zoom, QPoint offset) { m_zoom = zoom, m_offset = offset; }
    void SetLastClient(QSize size) { m_lastClient = size; }

    QSize ZoomedSize(QSize client) const;
    QRect MapRect(QSize client) const;
    // Whether the zoomed map fits the client on both axes.
    bool Fits(QSize client) const;

    // False when nothing changed (at a limit).
    bool ZoomIn(QSize client);
    bool ZoomOut(QSize client);
    // Zooms so that the band (client coordinates, any corner order) fills the client width.
    bool ZoomToBand(const QRect& band, QSize client);
    void ToggleActualSize(QSize client);
    // Moves the map by delta and keeps it inside the client.
    void Pan(QPoint delta, QSize client);
    // The window was resized to client.
    void Resize(QSize client);

    MapScrollRange HorizontalRange(QSize client) const;
    MapScrollRange VerticalRange(QSize client) const;
    // A scroll bar action; true when the offset changed.
    bool Scroll(Qt::Orientation bar, MapScroll action, int trackPos, QSize client);

    // The status line: name (or the untitled text of the mode), change star, mode, size mode,
    // zoom and base size, from the language texts of section 0xD000001B.
    QString StatusText(const QString& name, bool editing, bool changed) const;

private:
    void ClampFar(QSize client);
    void KeepCentre(double old, QSize client);

    double m_zoom = 1.0;
    QPoint m_offset;
    bool m_actualSize = false;
    QSize m_base{kMapDefaultWidth, kMapDefaultHeight};
    QSize m_lastClient;
};
