#pragma once

// The mouse on a toolkit item view as on the platform's list and tree controls.

#include "core/HarbixApi.h"
#include "ui/MouseButtons.h"

#include <QObject>
#include <QPoint>
#include <functional>

class QAbstractItemView;

// Keeps from an item view what the platform's controls never do: a press, release or double
// click of another button than left and right, a double click of the right button, the view's
// drag selection (moves with a button held), and the click that a release after a drag would
// make. otherPress, when given, runs for a press of another button (a grid closes its editor).
// Sits on the view's viewport and goes with the view.
class HARBIX_API ItemViewMouseRules : public QObject {
public:
    explicit ItemViewMouseRules(QAbstractItemView* view, std::function<void()> otherPress = {});

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void()> m_otherPress;
    QPoint m_pressAt;
    bool m_dragged = false;
};
