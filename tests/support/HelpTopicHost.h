#pragma once

// The main window stand-in of widget tests: panes reach the main window's OnContextHelp by name,
// and this one records the help topics they ask for.

#include <QWidget>

#include <vector>

class HelpTopicHost : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE int OnContextHelp(unsigned topic);
    std::vector<int> topics;
};
