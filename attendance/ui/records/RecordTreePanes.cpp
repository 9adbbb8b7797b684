#include "attendance/ui/records/RecordTreePanes.h"

namespace {

// The tree's context menu (Select All, Invert Select) takes its texts from the employee menu.
constexpr unsigned kTreeMenuSection = 0xD000177Bu;
// The root of the registration sites' employee trees.
constexpr int kTreeRootImage = 32;

AtEmployeePaneSpec TreeSpec(const char* container, unsigned helpTopic)
{
    AtEmployeePaneSpec spec;
    spec.container = QString::fromLatin1(container);
    spec.helpTopic = helpTopic;
    spec.rootImage = kTreeRootImage;
    spec.menuSection = kTreeMenuSection;
    return spec;
}

} // namespace

CAtDockLeavePane::CAtDockLeavePane() : CAtEmployeeTreePane(TreeSpec("AtLeaveEdit", kHelpTopic)) {}
CAtDockOvertimePane::CAtDockOvertimePane() : CAtEmployeeTreePane(TreeSpec("AtOvertimeEdit", kHelpTopic)) {}
CAtDockSourceSignPane::CAtDockSourceSignPane() : CAtEmployeeTreePane(TreeSpec("AtSourceSignEdit", kHelpTopic)) {}

#include "moc_RecordTreePanes.cpp"
