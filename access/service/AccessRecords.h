#pragma once

// Records the personnel and configuration panes exchange with the access data service, copied
// by value. Members carry the names of the columns they mirror.

#include <QString>
#include <QtGlobal>

// An access group. A list's header record carries EmployeesID -1 with the page and page count.
struct CEmployeesData {
    quint32 ChangeMask = 0;  // bit 0 name changed, bit 1 reader rights changed
    quint32 ErrorFlags = 0;
    int EmployeesID = -1;
    QString EmployeesName;
    int PageCount = 0;       // header record only
    int Page = 0;            // header record only
};

namespace GroupChange {
constexpr quint32 Name = 0x1;
constexpr quint32 Rights = 0x2;
} // namespace GroupChange

// One reader right of an access group.
struct CEmployeesReaderData {
    int ReaderID = 0;
    int WeekID = 0;
    int HolidayID = 0;
    int Removed = 0;         // 1 when the right waits for its removal from the controllers
    QString WeekName;
    QString HolidayName;
};

// A reader with the names of its door and controller.
struct CReaderData {
    int ReaderID = 0;
    int Ordinal = 0;
    QString ReaderName;
    QString DoorName;
    QString CtrlName;
};

struct CEmployeesFilter {
    QString Name;            // a fragment matched anywhere in the group name; empty for all
};
