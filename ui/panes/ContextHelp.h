#pragma once

// Context help: a pane asks the main window to show the help page of a topic in the site's
// help pane.

#include "core/HarbixApi.h"

#include <Qt>

class CDockPane;
class QEvent;
class QWidget;

// Asks the main window (the outermost window above from, also for a pane in a floating window)
// to show a help topic: its OnContextHelp, reached by name, so that libraries need not know the
// program. Nothing without one.
HARBIX_API void SendContextHelp(QWidget* from, unsigned topic);

// The buttons whose press asks for a pane's help topic: left and right.
HARBIX_API bool IsHelpButton(Qt::MouseButton button);
// A press of a help button (a double click is not a press).
HARBIX_API bool IsHelpPress(const QEvent& e);

// Whether input on its way to pane or a child of it asks for the pane's help topic: a left or
// right button pressed anywhere in the pane, or the left button released outside its client
// area.
HARBIX_API bool IsPaneHelpInput(const CDockPane& pane, const QEvent& e);
