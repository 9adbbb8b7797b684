#pragma once

// The employee tree panes of the leave, overtime and manual-sign sites: the paged employee tree,
// each with its page size container and help topic.

#include "attendance/ui/shift/AtEmployeeTreePane.h"

class CAtDockLeavePane : public CAtEmployeeTreePane {
    Q_OBJECT
public:
    static constexpr unsigned kHelpTopic = 211;
    CAtDockLeavePane();
};

class CAtDockOvertimePane : public CAtEmployeeTreePane {
    Q_OBJECT
public:
    static constexpr unsigned kHelpTopic = 231;
    CAtDockOvertimePane();
};

class CAtDockSourceSignPane : public CAtEmployeeTreePane {
    Q_OBJECT
public:
    static constexpr unsigned kHelpTopic = 251;
    CAtDockSourceSignPane();
};
