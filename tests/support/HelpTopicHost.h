#pragma once

// The main window stand-in of widget tests: panes reach the main window's OnContextHelp by name,
// and this one records the help topics they ask for. Clicks reach the panes through the window
// that shows them, as the window system delivers them.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <vector>

class HelpTopicHost : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE int OnContextHelp(unsigned topic);
    std::vector<int> topics;
};

// Shows a widget that the test owns (a site) inside a help host while this lives, then makes it a
// window of its own again (when it still exists).
class HelpHostFor {
public:
    explicit HelpHostFor(QWidget& shown);
    ~HelpHostFor();
    HelpTopicHost& Host() { return m_host; }

private:
    HelpTopicHost m_host;
    QPointer<QWidget> m_shown;
};

// A point of a pane outside its client area (its caption or border), or (-1, -1). Never (0, 0),
// which the test library takes for the middle of a widget.
template <class Pane>
QPoint OutsideClient(const Pane& pane)
{
    for (int y = 1; y < pane.height(); ++y)
        for (int x = 1; x < pane.width(); x += 7)
            if (!pane.ClientRect().contains(x, y))
                return {x, y};
    return {-1, -1};
}

// Presses a button at a point of widget and releases it at another (widget coordinates), through
// the window that shows widget.
void ClickThroughWindow(QWidget* widget, QPoint at, Qt::MouseButton button, QPoint releaseAt);

// A row of a table of clicks: where the click lands (released where pressed), which button, and
// the topics the main window is asked for, in order (none: empty).
struct HelpClick {
    const char* what;
    QWidget* widget;
    QPoint at;
    Qt::MouseButton button;
    std::vector<int> topics;
};
// Clicks each row and expects the topics that the main window records in topics; a context menu
// that a click opens is closed again.
void ExpectHelpTopics(std::vector<int>& topics, const std::vector<HelpClick>& clicks);
