#pragma once

#include "core/HarbixApi.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Watches a drag that holds the mouse on a widget (from the button-down on it) and tells once
// when the mouse is taken away before the button-up: a pop-up opens, a modal window blocks the
// widget's window, that window loses activation, the widget is hidden, or mouse input reaches
// another widget. The loss is told once per Start, and never after Stop.
class HARBIX_API MouseCaptureWatch : public QObject {
public:
    MouseCaptureWatch(QWidget* holder, std::function<void()> lost);
    ~MouseCaptureWatch() override;

    void Start();
    void Stop();
    bool IsWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TakesTheMouse(QWidget* widget, const QEvent* event) const;

    QPointer<QWidget> m_holder;
    std::function<void()> m_lost;
    bool m_watching = false;
};
