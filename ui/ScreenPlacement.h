#pragma once

// Keeping the windows the program places on the screen: floating sites, pop-ups, tips.

#include "core/HarbixApi.h"

#include <QRect>

class QWidget;

// The frame moved, and first shrunk where it is larger, so that it lies within available. An
// invalid available leaves the frame as it is.
HARBIX_API QRect KeepFrameOnScreen(const QRect& frame, const QRect& available);

// The available geometry of the screen a frame is on: the screen under its centre, else the one
// it overlaps most, else the screen of fallback, else the primary screen. Invalid without any.
HARBIX_API QRect AvailableScreenGeometry(const QRect& frame, const QWidget* fallback = nullptr);

// The frame kept within the available geometry of the screen it is on.
HARBIX_API QRect KeepFrameOnItsScreen(const QRect& frame, const QWidget* fallback = nullptr);

// Places a top-level window at geometry (its client area) so that its frame lies on its screen.
// The frame counted is what the platform can tell before the window shows.
HARBIX_API void PlaceWindowOnScreen(QWidget* window, const QRect& geometry);

// Moves a top-level window's frame to framePos, kept on the screen it lands on.
HARBIX_API void MoveWindowOnScreen(QWidget* window, QPoint framePos);
