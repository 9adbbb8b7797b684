#pragma once

// What the main tool bar and the pane tool bars do alike with their controls.

#include "ui/bars/BarLayout.h"

#include <QList>
#include <QString>

class QEvent;
class QWidget;

// The sizes the bar layouts place, from a bar's controls in order (nullptr: a separator).
QList<BarEntry> BarEntries(const QList<QWidget*>& controls);
// The part of a tool-tip text a control shows: the checked part for a checked button.
QString ControlToolTipPart(const QString& text, const QWidget* control);
// Answers a control's tool-tip event: shows the tip there, or hides any tip when it is empty.
void ShowBarToolTip(QEvent* e, QWidget* control, const QString& tip);
