/*
 * Bridges real widgets to the plain layout and tool-tip rules, turning controls into sizes and
 * check states into text choices.
 */
#include "ui/bars/BarControls.h"

#include "ui/bars/ExButton.h"

#include <QHelpEvent>
#include <QToolTip>

QList<BarEntry> BarEntries(const QList<QWidget*>& controls)
{
    QList<BarEntry> entries;
    for (QWidget* w : controls)
        entries.append(w ? BarEntry{false, w->width(), w->height()} : BarEntry{true, 0, 0});
    return entries;
}

QString ControlToolTipPart(const QString& text, const QWidget* control)
{
    auto* button = qobject_cast<const CExButton*>(control);
    // A null control or one that is not a CExButton counts as unchecked.
    return ToolTipPart(text, button && button->GetCheck() != 0);
}

void ShowBarToolTip(QEvent* e, QWidget* control, const QString& tip)
{
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, control);
}
