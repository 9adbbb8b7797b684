#pragma once

// Record ids of the access tables: the allocator both data services share and the id range of
// every table.

#include <QString>
#include <QtGlobal>

class CDataBase;

// The range of a table's ids and whether the allocator fills gaps in it.
struct IdRange {
    const char* table;
    const char* column;
    int lo;
    int hi;
    bool fillsGaps;
};

namespace IdRanges {
// The controller range ends at the settings record's bound (GetVersionControl()->m_nMaxCtrlID).
IdRange Controller();
constexpr IdRange Door{"Door", "DoorID", 1, 0x4FFFFFFF, false};
constexpr IdRange Reader{"Reader", "ReaderID", 1, 0x4FFFFFFF, false};
constexpr IdRange Department{"Department", "DepartmentID", 1, 0x7FFFFFFF, false};
constexpr IdRange Map{"Map", "MapID", 1, 0x7FFFFFFF, false};
constexpr IdRange BioDevice{"BioDevice", "BioID", 1, 0x7FFFFFFF, false};
constexpr IdRange Employee{"Employee", "EmployeeID", 0, 19999, true};
constexpr IdRange AccessGroup{"Employees", "EmployeesID", 0, 199, true};
constexpr IdRange APGroup{"APGroup", "APGroupID", 0, 254, true};
// Schedules: a record id of -1 takes a number the controllers' tables hold (gaps filled); any
// other record id takes one of the service's own, from 1000 up.
constexpr IdRange WeekTable{"WeekSchedule", "WeekID", 0, 183, true};
constexpr IdRange HolidayTable{"HolidaySchedule", "HolidayID", 0, 63, true};
constexpr int kFirstOwnScheduleId = 1000;
constexpr IdRange WeekOwn{"WeekSchedule", "WeekID", kFirstOwnScheduleId, 0x1FFFFFFF, false};
constexpr IdRange HolidayOwn{"HolidaySchedule", "HolidayID", kFirstOwnScheduleId, 0x1FFFFFFF, false};
} // namespace IdRanges

// A free id of `column` in `table` within lo..hi on the caller's open connection (so inside its
// transaction when it has one); nothing is inserted. lo when the range is empty or lo is free;
// else the id after the highest one (without gap filling, while below hi); else the first gap.
// 0 with `id` set, -3501 when the range is full, or the database error. The names are code-chosen
// identifiers; anything else gives -3001.
int AllocateId(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi, bool fillGaps);
// As AllocateId with gap filling always on, counting rows whose ModifyFlag equals `mark` as free.
int AllocateIdNoDel(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi, quint8 mark);
// AllocateId over one of the ranges above.
int AllocateId(int& id, CDataBase& db, const IdRange& range);
