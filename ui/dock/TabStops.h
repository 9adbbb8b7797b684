#pragma once

// Where the keyboard focus may go in a window of docking sites: the controls the operator can
// see, in the order Tab visits them, and the control a pane's work takes the focus in.

#include "core/HarbixApi.h"

#include <QList>

#include <functional>

class QWidget;

// Whether the operator sees the control: it is shown, its parents do not cut it away, and no
// sibling nor a floating window of the program lies over its middle.
HARBIX_API bool IsSeenByOperator(const QWidget* w);

// Whether Tab may stop at the control: it takes Tab, is enabled and seen.
HARBIX_API bool IsTabStop(const QWidget* w);

// Whether the control sits on a pane's tool bar.
HARBIX_API bool IsOnPaneToolBar(const QWidget* w);

// The control Tab (next) or Shift+Tab (not next) goes to from `from`: the next Tab stop of its
// window's focus chain. A control inside a stop (the editor of a grid) counts as that stop;
// NULL when there is no other stop.
HARBIX_API QWidget* NextTabStop(QWidget* from, bool next);

// The first Tab stop inside `scope` that is not on a pane's tool bar nor `aside`; NULL when none.
HARBIX_API QWidget* FirstWorkControl(QWidget* scope, const std::function<bool(const QWidget*)>& aside);
