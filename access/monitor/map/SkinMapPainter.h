#pragma once

// Draws map elements with a QPainter: pictures cut from the skin picture at natural size, labels
// in the painter's font on a transparent background.

#include "access/monitor/map/MapElement.h"

class QFont;
class QImage;
class QPainter;

class CSkinMapPainter : public IMapPainter {
public:
    // The skin picture defaults to the framework's global one.
    explicit CSkinMapPainter(QPainter& painter, const QImage* skin = nullptr);

    void DrawPicture(const QRect& source, const QPoint& at) override;
    void DrawLabel(const QPoint& at, const QString& text) override;
    QSize TextSize(const QString& text) const override;

private:
    QPainter& m_painter;
    const QImage& m_skin;
};

// The size of a label in a font, as the painter measures it.
QSize MapLabelSize(const QFont& font, const QString& text);
