#pragma once

// The caption bands of the attendance panes: a band in the skin's pane-title colour with a
// bold, single-line text, vertically centred and cut with an ellipsis.

#include <QRect>
#include <QString>

class QPainter;
class QWidget;

void PaintCaptionBand(QPainter& painter, const QWidget& pane, const QRect& band, const QString& text);
