#pragma once

#include <Qt>

// The buttons that act on a control (a list, a tree, a grid, an edit box, a calendar): left and
// right. The middle and extra buttons do nothing there.
inline bool IsControlButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton;
}
