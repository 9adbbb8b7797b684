#pragma once

// The navigation trees of the attendance workspace: configuration (tab 0) and reports and
// queries (tab 1), the access workspace's tree pane with the attendance items.

#include "access/shell/AcLeftPanes.h"

const std::vector<AcNavItem>& AtManageTree();
const std::vector<AcNavItem>& AtQueryTree();

class CAtLeftPaneManage : public CAcLeftPane {
    Q_OBJECT
public:
    explicit CAtLeftPaneManage(CSubSystem* owner);
};

class CAtLeftPaneQuery : public CAcLeftPane {
    Q_OBJECT
public:
    explicit CAtLeftPaneQuery(CSubSystem* owner);
};
