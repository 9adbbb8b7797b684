/*
 * Turns a pane's class name into a new pane object for the attendance workspace.
 * InstallAtPaneMaker registers MakeAtPane with the access shell, which can then ask for panes by
 * name without knowing the attendance classes. Panes written for attendance are built plainly,
 * while those shared with the access workspace receive an attendance flavour or service here, so
 * this table is where their form is decided.
 */
#include "attendance/ui/AtPanes.h"

#include "access/config/controller/CtrlPage.h"
#include "access/config/controller/CtrlPane.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/query/panes/QueryPanes.h"
#include "access/shell/AcSitePane.h"
#include "access/transfer/TransferPanes.h"
#include "attendance/engine/AtServer.h"
#include "attendance/ui/AtDockCountPane.h"
#include "attendance/ui/records/RecordPage.h"
#include "attendance/ui/records/RecordTreePanes.h"
#include "attendance/ui/report/ReportForms.h"
#include "attendance/ui/rules/AtDockCareProp.h"
#include "attendance/ui/rules/AtDockDayRegularProp.h"
#include "attendance/ui/rules/AtDockGRegularProp.h"
#include "attendance/ui/rules/AtDockHolidayProp.h"
#include "attendance/ui/rules/AtRuleListPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPane.h"
#include "attendance/ui/shift/AtDockTeamRegularPaneDay.h"
#include "attendance/ui/shift/AtDockTeamRegularPropCal.h"

#include <functional>
#include <utility>

// The caller owns the returned pane. Calling twice with the same name gives two separate objects,
// since nothing is cached.
std::unique_ptr<CDockPane> MakeAtPane(const QString& className)
{
    using Maker = std::function<std::unique_ptr<CDockPane>()>;
    // The table is built once, on the first call, but a pane is constructed only when its entry is
    // run. The compiler does not compare the name string with the class beside it, so a new row
    // needs both spelled with care. The upload pane gets a new service object for each pane made,
    // bound to CAtServer.
    static const std::pair<const char*, Maker> kMakers[] = {
        {"CAtDockCountPane", [] { return std::make_unique<CAtDockCountPane>(); }},
        // The rule editors.
        {"CAtDockGRegularProp", [] { return std::make_unique<CAtDockGRegularProp>(); }},
        {"CAtDockDayRegularPane", [] { return std::make_unique<CAtDockDayRegularPane>(); }},
        {"CAtDockDayRegularProp", [] { return std::make_unique<CAtDockDayRegularProp>(); }},
        {"CAtDockHolidayPane", [] { return std::make_unique<CAtDockHolidayPane>(); }},
        {"CAtDockHolidayProp", [] { return std::make_unique<CAtDockHolidayProp>(); }},
        {"CAtDockCareProp", [] { return std::make_unique<CAtDockCareProp>(); }},
        {"CAtDockTeamRegularPane", [] { return std::make_unique<CAtDockTeamRegularPane>(); }},
        {"CAtDockTeamRegularPaneDay", [] { return std::make_unique<CAtDockTeamRegularPaneDay>(); }},
        {"CAtDockTeamRegularPropCal", [] { return std::make_unique<CAtDockTeamRegularPropCal>(); }},
        {"CAtDockLeavePane", [] { return std::make_unique<CAtDockLeavePane>(); }},
        {"CAtDockLeaveProp", [] { return std::make_unique<CAtDockLeaveProp>(); }},
        {"CAtDockOvertimePane", [] { return std::make_unique<CAtDockOvertimePane>(); }},
        {"CAtDockOvertimeProp", [] { return std::make_unique<CAtDockOvertimeProp>(); }},
        {"CAtDockSourceSignPane", [] { return std::make_unique<CAtDockSourceSignPane>(); }},
        {"CAtDockSourceSignProp", [] { return std::make_unique<CAtDockSourceSignProp>(); }},
        {"CAtDockQueryDuty", [] { return std::make_unique<CAtDockQueryDuty>(); }},
        {"CAtDockQueryWorkResult", [] { return std::make_unique<CAtDockQueryWorkResult>(); }},
        {"CAtDockQueryLeave", [] { return std::make_unique<CAtDockQueryLeave>(); }},
        {"CAtDockQueryOtNote", [] { return std::make_unique<CAtDockQueryOtNote>(); }},
        {"CAtDockQuerySourceSign", [] { return std::make_unique<CAtDockQuerySourceSign>(); }},
        // The event-upload site lists and uploads through the attendance service.
        {"CAcDockEventUploadPane",
         [] { return std::make_unique<CAcDockEventUploadPane>(std::make_shared<TransferServiceOf<CAtServer>>()); }},
        // The controller site in its attendance form.
        {"CAcDockCtrlPane", [] { return std::make_unique<CAcDockCtrlPane>(ServiceFlavour::Attendance); }},
        {"CAcDockCtrlProp", [] { return std::make_unique<CAcDockCtrlProp>(ServiceFlavour::Attendance); }},
        // The employee site in its attendance form (care flag, no access groups).
        {"CAcDockEmployeePane", [] { return std::make_unique<CAcDockEmployeePane>(ServiceFlavour::Attendance); }},
        {"CAcDockEmployeeProp", [] { return std::make_unique<CAcDockEmployeeProp>(ServiceFlavour::Attendance); }},
        // The employee query offers the access groups in a list: the attendance build has no picker.
        {"CAcDockQueryEmployee", [] { return std::make_unique<CAcDockQueryEmployee>(ServiceFlavour::Attendance); }},
    };
    // The comparison is exact and case-sensitive, and the search stops at the first match.
    // "CAcDockCtrlPane", for example, passes over the attendance panes and builds the controller
    // pane with ServiceFlavour::Attendance.
    for (const auto& [name, make] : kMakers)
        if (className == QLatin1String(name))
            return make();
    // A name that is not in the table yields null and constructs nothing.
    return nullptr;
}

// Run this before the shell is asked for a pane by name, because only then does it hold this
// table's maker. It passes on the function alone; the table itself is still built at the first
// request.
void InstallAtPaneMaker()
{
    SetAcPaneMaker(MakeAtPane);
}
