#pragma once

// The add, update and delete walks of the leave, overtime and manual-sign pages as plain
// functions: the member data differs, the walks are one. They run on the page's worker, call the
// service through the member's operations, hand their lines to a StatusSink and give the rows to
// add, rewrite or remove back as values; the page applies them on the user-interface thread.

#include "access/personnel/frame/StatusLine.h"
#include "attendance/engine/AtServer.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace at_records {

// What differs between the three pages' walks.
template <class Record>
struct RecordMember {
    unsigned section = 0;
    int clashCode = 0;
    unsigned logAdd = 0, logUpdate = 0, logDelete = 0;   // operator log (0, 3, n)
    std::function<int(CAtServer&, Record&)> add;
    std::function<int(CAtServer&, Record&, const Record&)> update;
    std::function<int(CAtServer&, const Record&)> remove;
};

RecordMember<CLeave1> LeaveMember();
RecordMember<COvertime> OvertimeMember();
RecordMember<CSourceSign> SourceSignMember();

struct ChosenEmployee {
    int id = -1;
    QString name;
    QString code;
};

// A row to delete: its record key, the name and the start text its lines show.
template <class Record>
struct DeleteRow {
    Record key;
    QString name;
    QString start;
};

// Adds the record for each employee in turn while no stop is asked; `added` gets every stored record.
template <class Record>
void RunAddWalk(const RecordMember<Record>& member, Record record, const std::vector<ChosenEmployee>& employees,
                std::atomic<int>& stop, record_frame::StatusSink& sink, const std::function<void(const Record&)>& added);

// Stores the new values over the old ones unless a stop is asked first; true when it was stored.
template <class Record>
bool RunUpdateWalk(const RecordMember<Record>& member, Record record, const Record& old, std::atomic<int>& stop,
                   record_frame::StatusSink& sink);

// Deletes the rows in order while no stop is asked; the result says, per row, whether it was
// deleted. `deleted` hears of each row (its index) as soon as it is gone.
template <class Record>
std::vector<bool> RunDeleteWalk(const RecordMember<Record>& member, const std::vector<DeleteRow<Record>>& rows,
                                std::atomic<int>& stop, record_frame::StatusSink& sink,
                                const std::function<void(std::size_t)>& deleted = {});

} // namespace at_records
