#pragma once

// Drawing from the skin picture ("ioskin.dat"): bars, buttons and tabs cut their images out
// of it by source rectangles. While no skin is loaded the callers draw a plain look instead.

#include "core/HarbixApi.h"

#include <QRect>

class QPainter;

// Draws the source rectangle of the skin picture stretched over dest; false, and nothing
// drawn, while no skin picture is loaded.
HARBIX_API bool DrawSkin(QPainter& painter, const QRect& dest, const QRect& source);
HARBIX_API bool HasSkin();
