/*
 * Saves one employee's edited floors in two stages and reports each to the sink. The edited rows
 * go to the scratch table first, and only when that went well does LiftUpdate replace the stored
 * rows, so an error or a stop in the first stage leaves them as they were.
 */
#include "access/config/lift/LiftSave.h"

#include "access/service/AcServer.h"

namespace lift_save {

namespace {

using namespace record_frame;

StatusLine Line(unsigned id, uint32_t colour, const QString& name = QString(), int error = 0)
{
    return {{1, kSection, id}, name, error, colour};
}

// The scratch table holds the employee's rows with the edited ones replaced.
int PrepareScratch(CAcServer& server, int employeeId, const std::vector<FloorRow>& rows, const std::atomic<int>& stop)
{
    // A failure here skips the loop and is returned as it is.
    int r = server.EmployeeInitLift(employeeId);
    for (size_t i = 0; r >= 0 && i < rows.size(); ++i) {
        // While the Stop question is up no further row is written.
        if (StopAsked(stop))
            return ServiceError::Stopped;
        CEmployeeLiftData floors;
        floors.CtrlID = rows[i].ctrlId;
        floors.LiftLvl1 = rows[i].floors.Lvl1();
        floors.LiftLvl2 = rows[i].floors.Lvl2();
        floors.LiftLvl3 = rows[i].floors.Lvl3();
        r = server.EmployeeUpdateLift(floors);
    }
    return r;
}

} // namespace

int RunLiftSave(CEmployeeData employee, const std::vector<FloorRow>& editedRows, std::atomic<int>* stop,
                StatusSink& sink, const std::function<void(const CEmployeeData&)>& saved)
{
    sink.toTop();
    CAcServer server(stop);
    if (!editedRows.empty()) {
        // Set on the by-value copy, which LiftUpdate and then `saved` receive. Without edited rows
        // neither this bit nor the scratch table is touched, yet LiftUpdate is still called.
        employee.ChangeMask |= LiftChange::Floors;
        sink.line(Line(32, kBlack));
        const int r = PrepareScratch(server, employee.EmployeeID, editedRows, *stop);
        if (r < 0) {
            sink.line(Line(34, kRed, QString(), r));
            return r;
        }
        sink.line(Line(33, kBlack));
    }
    sink.line(Line(10, kBlack));
    // Asked once more because the Stop question may have come up after the last row was written.
    const int r = StopAsked(*stop) ? ServiceError::Stopped : server.LiftUpdate(employee);
    if (r < 0) {
        sink.line(Line(14, kRed, employee.EmployeeName, r));
        return r;
    }
    if (saved)
        saved(employee);
    sink.operatorLog({0, 3, kLogChanged}, employee.EmployeeName);
    sink.line(Line(11, kGreen, employee.EmployeeName));
    return 0;
}

} // namespace lift_save
