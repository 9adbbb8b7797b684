#pragma once

// The sections of the language tables that the query forms read their texts from (table type 1).

namespace QueryTexts {
constexpr unsigned kSchedules = 0xD0000005;    // the built-in week schedules (id = schedule + 3)
constexpr unsigned kGroups = 0xD000000D;       // the built-in access groups (id = group + 3)
constexpr unsigned kReaders = 0xD000000E;
constexpr unsigned kCards = 0xD0000011;        // card states
constexpr unsigned kEmployees = 0xD0000015;    // employee rows and status
constexpr unsigned kEvents = 0xD0000018;       // event columns, types and results
constexpr unsigned kAlarms = 0xD0000019;       // alarm columns, types and states
constexpr unsigned kSnapshots = 0xD000001A;
constexpr unsigned kResultNames = 0xD000001D;
constexpr unsigned kControllers = 0xD000001E;  // controller rows and columns, the conditions group
constexpr unsigned kDoors = 0xD000001F;        // door columns
constexpr unsigned kEmployeeColumns = 0xD0000020;
constexpr unsigned kCardColumns = 0xD0000021;
constexpr unsigned kForm = 0xD0000022;         // shared rows: all readers, all types, from, to
constexpr unsigned kAllControllers = 0xD0000023;
constexpr unsigned kLog = 0xD0000024;
} // namespace QueryTexts
