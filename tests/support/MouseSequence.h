#pragma once

// Mouse input as an operator gives it, step by step, sent to one widget (a view's viewport, a
// window): presses, moves with the buttons held, releases and double clicks, with the keyboard's
// modifiers. Tests keep their sequences in tables.

#include "tests/support/ScrollBarParts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <initializer_list>
#include <vector>

struct MouseStep {
    enum Kind { Press, Move, Release, DoubleClick } kind;
    Qt::MouseButton button;
    QPoint at;
    Qt::KeyboardModifiers modifiers = {};
};

using MouseSteps = std::vector<MouseStep>;

inline MouseSteps MouseClick(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    return {{MouseStep::Press, button, at, modifiers}, {MouseStep::Release, button, at, modifiers}};
}

// Two clicks in a row: the second press comes as the double click.
inline MouseSteps MouseDoubleClick(Qt::MouseButton button, QPoint at)
{
    return {{MouseStep::Press, button, at},
            {MouseStep::Release, button, at},
            {MouseStep::DoubleClick, button, at},
            {MouseStep::Release, button, at}};
}

// A press, moves through the points with the button held, and the release at the last one.
inline MouseSteps MouseDrag(Qt::MouseButton button, QPoint from, std::initializer_list<QPoint> through)
{
    MouseSteps steps{{MouseStep::Press, button, from}};
    QPoint at = from;
    for (QPoint p : through) {
        steps.push_back({MouseStep::Move, button, p});
        at = p;
    }
    steps.push_back({MouseStep::Release, button, at});
    return steps;
}

// Sends one step to target, at step.at in target's coordinates.
inline void SendMouseStep(QWidget* target, const MouseStep& step)
{
    QEvent::Type type = QEvent::MouseButtonPress;
    Qt::MouseButton button = step.button;
    Qt::MouseButtons buttons = step.button;
    switch (step.kind) {
    case MouseStep::Press: break;
    case MouseStep::DoubleClick: type = QEvent::MouseButtonDblClick; break;
    case MouseStep::Move:
        type = QEvent::MouseMove;
        button = Qt::NoButton;
        break;
    case MouseStep::Release:
        type = QEvent::MouseButtonRelease;
        buttons = Qt::NoButton;
        break;
    }
    QMouseEvent e(type, QPointF(step.at), QPointF(target->mapToGlobal(step.at)), button, buttons, step.modifiers);
    QApplication::sendEvent(target, &e);
}

inline void SendMouseSteps(QWidget* target, const MouseSteps& steps)
{
    for (const MouseStep& step : steps)
        SendMouseStep(target, step);
}

// Sends the steps as the window system delivers them: a press goes to the widget under the
// mouse inside root (root's point), which then gets the moves and the release.
inline void SendMouseStepsUnder(QWidget* root, const MouseSteps& steps)
{
    QWidget* held = nullptr;
    for (const MouseStep& step : steps) {
        QWidget* under = root->childAt(step.at);
        QWidget* target = held != nullptr ? held : (under != nullptr ? under : root);
        if (step.kind == MouseStep::Press || step.kind == MouseStep::DoubleClick)
            held = target;
        else if (step.kind == MouseStep::Release)
            held = nullptr;
        MouseStep local = step;
        local.at = target->mapFrom(root, step.at);
        SendMouseStep(target, local);
    }
}

// A turn of the wheel over target at `at`, as the window system gives it: a widget that ignores
// it passes it on to its parents, up to its window or a widget that keeps its mouse input. (The
// toolkit walks up so only for the window system's own events, so the walk is made here.)
inline void SendWheel(QWidget* target, QPoint at, QPoint angleDelta)
{
    for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
        QWheelEvent e(QPointF(at), w->mapToGlobal(QPointF(at)), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        if (e.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            return;
        at = w->mapToParent(at);
    }
}

