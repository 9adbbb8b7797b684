#pragma once

// Where the four camera pop-ups of a monitor open: a cascade, or the rectangles a profile
// container of the monitor holds under "PopWndPos<k>" as "left:top:right:bottom". The rectangles
// are stored back only into a container that exists.

#include <QRect>
#include <QString>
#include <utility>
#include <vector>

class CUiProfile;

// Pop-up k's place in the cascade.
QRect CascadePopupRect(int k);
// Pop-up k's first rectangle: the stored one when the container holds a readable, non-empty one,
// else its place in the cascade.
QRect PopupStartRect(CUiProfile* profile, const QString& container, int k);
// Stores the rectangles of the pop-ups (k, rectangle) when the container exists.
void StorePopupRects(CUiProfile* profile, const QString& container, const std::vector<std::pair<int, QRect>>& rects);
