#pragma once

// Context help: a pane asks the main window to show the help page of a topic in the site's
// help pane.

#include "core/HarbixApi.h"

#include <Qt>

class CDockPane;
class QEvent;
class QWidget;

// What a pane's help rule gives for input that asks for nothing.
inline constexpr int kNoHelpTopic = -1;

// Asks the main window (the outermost window above from, also for a pane in a floating window)
// to show a help topic: its OnContextHelp, reached by name, so that libraries need not know the
// program. Nothing without one.
HARBIX_API void SendContextHelp(QWidget* from, unsigned topic);

// The buttons whose press asks for a pane's help topic: left and right.
HARBIX_API bool IsHelpButton(Qt::MouseButton button);
// A press of a help button from the window system (a double click is not a press, and neither
// is the copy of a press that a child passes on to its parent).
HARBIX_API bool IsHelpPress(const QEvent& e);

// Where on its frame (caption, border, tabs) a press asks: the frame's rule takes only the right
// button there, and the left one when its release ends the click outside the client area.
enum class FramePress { RightOnly, LeftAndRight };

// Whether input on its way to pane or a child of it asks for the pane's help topic by the
// frame's rule: a left or right press inside the client area (children and their scroll bars
// included), a press on the frame as framePress says, and a left release outside the client
// area (the end of a click on the caption). Only input from the window system counts, once.
HARBIX_API bool IsPaneHelpInput(const CDockPane& pane, const QEvent& e,
                                FramePress framePress = FramePress::RightOnly);
// Any mouse button pressed anywhere in the pane, its frame included.
HARBIX_API bool IsPanePress(const QEvent& e);

// Whether target is widget or lies inside it (its viewport, header, scroll bars, editors).
HARBIX_API bool IsWithin(const QWidget* target, const QWidget* widget);
