/*
 * Runs adds, updates and deletes of registration records against the service and reports each step
 * as status lines. LeaveMember, OvertimeMember and SourceSignMember supply the service calls,
 * clash code and log ids, and the three walks take what differs between the records from there. A
 * walk writes a begin line, makes its service calls, writes a line per result and closes with one
 * end line. A negative return code is a failure; only a success goes to the operator log. The
 * shared stop flag is tested before a service call and also handed to the CAtServer that makes it.
 */
#include "attendance/ui/records/RecordWalks.h"

#include "attendance/ui/records/RecordForms.h"

namespace at_records {

using record_frame::kGreen;
using record_frame::kRed;
using record_frame::kStopped;
using record_frame::StatusLine;
using record_frame::TextRef;

namespace {
// Text ids every member's section holds.
enum : unsigned {
    kAddClash = 57, kAddAnyFailed = 58, kAdded = 59, kAddDone = 60, kDeleteFailed = 65, kDeleted = 66,
    kDeleteDone = 67, kDeleteAnyFailed = 68, kDeleteBegin = 69, kUpdateDone = 70, kUpdateFailedEnd = 71,
    kUpdated = 72, kUpdateBegin = 73, kAddBegin = 74, kAddFailed = 75, kUpdateFailed = 76
};

TextRef In(unsigned section, unsigned id)
{
    return {1, section, id};
}

// A line without arguments.
StatusLine Plain(const TextRef& text, uint32_t colour = record_frame::kBlack)
{
    StatusLine line;
    line.text = text;
    line.colour = colour;
    return line;
}
// The page's edit laid over the row as stored now (another program may have changed other fields
// since the page listed it), then written.
template <class Record>
int UpdateOverStored(CAtServer& server, Record& record, const Record& old, int (CAtServer::*overStored)(Record&, const Record&),
                     int (CAtServer::*update)(Record&, const Record&))
{
    // The first call may rewrite record, which it gets by reference, so the second has to come
    // after it and write that same object. A negative code ends here without the update call.
    const int rc = (server.*overStored)(record, old);
    return rc < 0 ? rc : (server.*update)(record, old);
}
} // namespace

RecordMember<CLeave1> LeaveMember()
{
    // The values follow RecordMember's field order: section, clash code, log ids for add, update
    // and delete, then the three operations. Two swapped log ids would still compile and log the
    // wrong action.
    return {kLeaveSection, -3508, 112, 113, 114,
            [](CAtServer& s, CLeave1& r) { return s.LeaveAdd(r); },
            [](CAtServer& s, CLeave1& r, const CLeave1& old) { return UpdateOverStored(s, r, old, &CAtServer::LeaveOverStored, &CAtServer::LeaveUpdate); },
            [](CAtServer& s, const CLeave1& r) { return s.LeaveDel(r); }};
}

RecordMember<COvertime> OvertimeMember()
{
    return {kOvertimeSection, -3509, 115, 116, 117,
            [](CAtServer& s, COvertime& r) { return s.OvertimeAdd(r); },
            [](CAtServer& s, COvertime& r, const COvertime& old) { return UpdateOverStored(s, r, old, &CAtServer::OvertimeOverStored, &CAtServer::OvertimeUpdate); },
            [](CAtServer& s, const COvertime& r) { return s.OvertimeDel(r); }};
}

RecordMember<CSourceSign> SourceSignMember()
{
    return {kSourceSignSection, -3510, 118, 119, 120,
            [](CAtServer& s, CSourceSign& r) { return s.SourceSignAdd(r); },
            [](CAtServer& s, CSourceSign& r, const CSourceSign& old) { return UpdateOverStored(s, r, old, &CAtServer::SourceSignOverStored, &CAtServer::SourceSignUpdate); },
            [](CAtServer& s, const CSourceSign& r) { return s.SourceSignDel(r); }};
}

// A failed employee does not end the walk; the remaining ones are still tried and the end line
// tells that some failed. There is no test for an empty added, so the caller has to pass a real
// function.
template <class Record>
void RunAddWalk(const RecordMember<Record>& member, Record record, const std::vector<ChosenEmployee>& employees,
                std::atomic<int>& stop, record_frame::StatusSink& sink, const std::function<void(const Record&)>& added)
{
    const unsigned s = member.section;
    sink.line(Plain(In(s, kAddBegin)));
    bool failed = false;
    int lastError = 0;
    bool stopped = false;
    for (const ChosenEmployee& employee : employees) {
        if (record_frame::StopAsked(stop)) {
            stopped = true;
            break;
        }
        // One record serves the whole loop: only these three fields are set per employee, so
        // whatever else member.add writes into it is still there on the next turn.
        record.EmployeeID = employee.id;
        record.EmployeeName = employee.name;
        record.Code = employee.code;
        CAtServer server(&stop);
        const int rc = member.add(server, record);
        if (rc >= 0) {
            sink.line({In(s, kAdded), employee.name, 0, kGreen});
            sink.operatorLog({0, 3, member.logAdd}, employee.name);
            added(record);
            continue;
        }
        failed = true;
        lastError = rc;
        // A clash has its own text and shows no code; other failures show rc.
        if (rc == member.clashCode)
            sink.line({In(s, kAddClash), employee.name, 0, kRed});
        else
            sink.line({In(s, kAddFailed), employee.name, rc, kRed});
    }
    // A stop can also arrive during the last add, after the loop's own test has run for the last
    // time; the kStopped code then selects the stopped line. Being stopped takes precedence over
    // earlier failures.
    if (stopped || lastError == kStopped)
        sink.line(Plain(record_frame::kStoppedText, kRed));
    else if (failed)
        sink.line(Plain(In(s, kAddAnyFailed), kRed));
    else
        sink.line(Plain(In(s, kAddDone)));
}

template <class Record>
bool RunUpdateWalk(const RecordMember<Record>& member, Record record, const Record& old, std::atomic<int>& stop,
                   record_frame::StatusSink& sink)
{
    const unsigned s = member.section;
    sink.line(Plain(In(s, kUpdateBegin)));
    // Starting from kStopped sends a walk stopped before its call down the same path as one
    // stopped inside it: a failure line, then the stopped line and false.
    int rc = kStopped;
    if (!record_frame::StopAsked(stop)) {
        CAtServer server(&stop);
        rc = member.update(server, record, old);
    }
    if (rc >= 0) {
        sink.line({In(s, kUpdated), record.EmployeeName, 0, kGreen});
        sink.operatorLog({0, 3, member.logUpdate}, record.EmployeeName);
        sink.line(Plain(In(s, kUpdateDone)));
        return true;
    }
    if (rc == member.clashCode)
        sink.line({In(s, kAddClash), record.EmployeeName, 0, kRed});
    else
        sink.line({In(s, kUpdateFailed), record.EmployeeName, rc, kRed});
    sink.line(Plain(rc == kStopped ? record_frame::kStoppedText : In(s, kUpdateFailedEnd), kRed));
    return false;
}

template <class Record>
std::vector<bool> RunDeleteWalk(const RecordMember<Record>& member, const std::vector<DeleteRow<Record>>& rows,
                                std::atomic<int>& stop, record_frame::StatusSink& sink,
                                const std::function<void(std::size_t)>& gone)
{
    const unsigned s = member.section;
    // Sized for all rows at the start, so rows the walk never reaches stay false and the indexes
    // match those of rows.
    std::vector<bool> deleted(rows.size(), false);
    sink.line(Plain(In(s, kDeleteBegin)));
    bool failed = false;
    bool stopped = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (record_frame::StopAsked(stop)) {
            stopped = true;
            break;
        }
        CAtServer server(&stop);
        const int rc = member.remove(server, rows[i].key);
        if (rc >= 0) {
            deleted[i] = true;
            sink.line({In(s, kDeleted), rows[i].name, 0, kGreen, 0, {}, rows[i].start});
            // gone may be empty, as it is by default in the declaration. It runs only after a
            // success and before the log entry.
            if (gone)
                gone(i);
            sink.operatorLog({0, 3, member.logDelete}, rows[i].name);
            continue;
        }
        failed = true;
        sink.line({In(s, kDeleteFailed), rows[i].name, rc, kRed, 0, {}, rows[i].start});
        // Unlike the add walk, this one leaves the loop at once on kStopped. The row that returned
        // it stays false in the result.
        if (rc == kStopped) {
            stopped = true;
            break;
        }
    }
    if (stopped)
        sink.line(Plain(record_frame::kStoppedText, kRed));
    else if (failed)
        sink.line(Plain(In(s, kDeleteAnyFailed), kRed));
    else
        sink.line(Plain(In(s, kDeleteDone)));
    return deleted;
}

// The templates are defined here and only declared in the header, so other sources link against
// these instantiations. A further record type needs its own AT_RECORD_WALKS line.
#define AT_RECORD_WALKS(Record)                                                                                         \
    template void RunAddWalk<Record>(const RecordMember<Record>&, Record, const std::vector<ChosenEmployee>&,            \
                                     std::atomic<int>&, record_frame::StatusSink&,                                       \
                                     const std::function<void(const Record&)>&);                                         \
    template bool RunUpdateWalk<Record>(const RecordMember<Record>&, Record, const Record&, std::atomic<int>&,           \
                                        record_frame::StatusSink&);                                                     \
    template std::vector<bool> RunDeleteWalk<Record>(const RecordMember<Record>&,                                        \
                                                     const std::vector<DeleteRow<Record>>&, std::atomic<int>&,           \
                                                     record_frame::StatusSink&,                                          \
                                                     const std::function<void(std::size_t)>&);
AT_RECORD_WALKS(CLeave1)
AT_RECORD_WALKS(COvertime)
AT_RECORD_WALKS(CSourceSign)
#undef AT_RECORD_WALKS

} // namespace at_records
