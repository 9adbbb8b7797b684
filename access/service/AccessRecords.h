#pragma once

// Records the personnel and configuration panes exchange with the access data service, copied
// by value. Members carry the names of the columns they mirror.

#include <QDateTime>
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

// One changed right of an access group's edit, for the scratch rights.
struct CEmployeesReaderWrite {
    enum Kind { Add, Update, Remove };
    Kind kind = Add;
    CEmployeesReaderData right;   // ReaderID; WeekID and HolidayID for Add and Update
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

// An employee. The attendance build uses Care where the access build uses the NFC number.
struct CEmployeeData {
    quint32 ChangeMask = 0;
    quint32 ErrorFlags = 0;
    int EmployeeID = -1;
    QString EmployeeName;
    QString Code;
    int DepartmentID = -1;       // -1 none; a list's header record: the page shown
    QString DepartmentName;
    quint8 Gender = 0;
    QDateTime Birthday = QDateTime::currentDateTime();
    QString Job, Education, Telephone, Address, Remark;
    QString Photo;               // a path when set by the page; the stored bare file name after a save
    qint64 CardNumber = -1;      // -1 none
    qint64 NFCNumber = -1;       // -1 none
    int Care = 0;
    QString Password;            // the PIN: empty or 6 characters
    int EmployeesID = 1;         // the access group; a list's header record: the page count
    quint8 Flag = 0;
    quint8 ValidNum = 50;
    QDateTime ValidDate = QDateTime::currentDateTime();
    QString ExtInfo[4];
    int Left = 0;                // 1 when left or removed
    int FaceState = 0;
    int FingerEnrolled[3] = {};
};

// Bits of CEmployeeData::Flag the service reads itself.
namespace EmployeeFlag {
constexpr quint8 Expires = 0x08;   // the card expires at ValidDate
} // namespace EmployeeFlag

// Change bits of CEmployeeData::ChangeMask.
namespace EmployeeChange {
constexpr quint32 Name = 0x01, Code = 0x02, Department = 0x04, Remark = 0x200, Card = 0x400, Password = 0x800,
                  Group = 0x1000, Flag0 = 0x2000, Flag1 = 0x4000, Flag2 = 0x8000, ValidNum = 0x10000,
                  Flag3 = 0x20000, ValidDate = 0x40000, Photo = 0x80000, NFC = 0x10000000, Flag4 = 0x20000000;
} // namespace EmployeeChange

// Invalid-field bits of the employee operations.
namespace EmployeeInvalid {
constexpr quint32 EmptyName = 0x80, PinLength = 0x100, DuplicateNameAndCode = 0x200, CardOwned = 0x400;
// The card expires (Flag bit 3) at a date the controllers cannot hold.
constexpr quint32 ValidDate = 0x20000;
} // namespace EmployeeInvalid

struct CEmployeeFilter {
    QString Name;                // a fragment anywhere in the name; empty for any
    int DepartmentID = 0;        // 0 any
    int EmployeesID = -1;        // -1 any (not used by the attendance build)
    QString Card;                // decimal card number; empty for any
    int State = 0;               // 0 present, 1 left, other all
};

namespace EmployeeError {
constexpr int NotRemoved = -3516; // left but not yet removed from the controllers
constexpr int NotLeft = -3517;
} // namespace EmployeeError

namespace FaceError {
// A password change the terminal never answered: it may hold the old password or the new one.
constexpr int PasswordOutcomeUnknown = -3520;
// A Set Address the terminal never answered and that it does not confirm at the new address.
constexpr int AddressOutcomeUnknown = -3525;
// A Set Address to the address another terminal's row holds.
constexpr int AddressInUse = -3527;
// Detect: the terminal refused the network settings, or the screen orientation, it was given.
constexpr int NetworkRefused = -3528;
constexpr int ScreenRefused = -3529;
} // namespace FaceError

// A face terminal (a BioDevice row).
struct CMirovDeviceData {
    quint32 ChangeMask = 0;      // 0x04 UseType changed
    quint32 ErrorFlags = 0;      // 0x01 empty name, 0x02 duplicate name, 0x04 duplicate IP address
    int BioID = -1;
    QString BioName;
    QString IPAddress = QStringLiteral("192.168.1.88");
    quint16 IPPort = 8090;
    int UseType = 2;             // not 2: the enrolment terminal (at most one)
    QString BioPassWord;         // clear in the record; stored protected
    QString IPMask = QStringLiteral("255.255.255.0");
    QString IPGate = QStringLiteral("192.168.1.1");
    QString DNS = QStringLiteral("9.9.9.9");
    QString Company;
    int ReaderProtocol = 0;
    quint8 Voice = 1;
    quint8 DisplayName = 1;
    int Screen = 2;
};

// A department.
struct CDepartmentData {
    quint32 ErrorFlags = 0;      // 0x01 empty name, 0x02 duplicate name
    int DepartmentID = -1;
    QString DepartmentName;
};

// ---- cards, uploaded events and alarms -------------------------------------------------------

// A card (a Card row) with its owner. A list's header record carries CardNumber -1, EmployeeID
// the page shown and AddNum the page count. CardRead reports through the same record: CardState
// then holds a CardReadReport code and AddNum the error code.
struct CCardData {
    quint32 ErrorFlags = 0;      // 0x40 the card is stored already
    qint64 CardNumber = -1;      // 40 bits used
    int EmployeeID = -1;         // -1: none (employee ids start at 0)
    QString EmployeeName;
    quint8 CardState = 0;        // 0 valid, 1 lost
    QDateTime AddTime;
    int AddNum = 0;
};

// Kinds of CardList.
namespace CardKind {
constexpr quint8 All = 0, Owned = 1, FreeValid = 2, FreeLost = 3;
} // namespace CardKind

// Report codes of CardRead (CCardData::CardState of a report).
namespace CardReadReport {
constexpr quint8 Added = 0;          // the card was stored with a new owner
constexpr quint8 OutOfRange = 1;     // the number read is not a card number; AddNum: the read result
constexpr quint8 NotAdded = 2;       // AddNum: the error of adding it (-3502: stored already)
constexpr quint8 ReadFailed = 3;     // AddNum: the read error
constexpr quint8 Started = 4;        // reading has started
} // namespace CardReadReport

// One uploaded event as the upload pane shows it.
struct CEventRecordData {
    int Serial = 0;              // 0, 1, 2 ... within one upload
    int Type = 0;                // the event type; a state event: its state + 7
    QString CardText;            // card events only, in the card display format of the settings
    QString EmployeeName;        // empty when no owner was found
    QString Code;
    QString TimeText;            // "yyyy-MM-dd hh:mm:ss"
    QString CtrlName;
    QString DoorName;
    QString ReaderName;
};

// One uploaded alarm as the upload pane shows it.
struct CAlarmRecordData {
    int Serial = 0;              // 0, 1, 2 ... within one upload
    int AlarmType = 0;
    QString TimeText;            // "yyyy-MM-dd hh:mm:ss"
    QString CtrlName;
    QString PointName;           // the door's or the input's name
    int State = -1;              // -1 none
};

// ---- anti-passback groups, lift floors, monitor list -------------------------------------------

// An anti-passback group.
struct CAPGroupData {
    quint32 ChangeMask = 0;      // 0x01 name changed
    quint32 ErrorFlags = 0;      // 0x02 duplicate name
    int APGroupID = -1;          // 0..254; -1 for a new group
    QString APGroupName;
};

namespace APGroupChange {
constexpr quint32 Name = 0x01;
} // namespace APGroupChange

// A reader's membership of an anti-passback group.
struct CAPGroupReaderData {
    int APGroupID = 0;
    int ReaderID = 0;
};

// The floors an employee may reach on one lift controller: one bit per floor.
struct CEmployeeLiftData {
    int CtrlID = 0;
    QString CtrlName;
    quint32 LiftLvl1 = 0;
    quint32 LiftLvl2 = 0;
    quint32 LiftLvl3 = 0;
};

// Change bit of CEmployeeData::ChangeMask set by the lift page: the floors were edited.
namespace LiftChange {
constexpr quint32 Floors = 0x02;
} // namespace LiftChange

// A controller of the list monitor with the point counts of its type (0 for an unknown type).
struct CMonitorDevice {
    int CtrlID = 0;
    QString CtrlName;
    int CtrlType = 0;
    int DoorNum = 0;
    int AlarmInputs = 0;
    int RelayOutputs = 0;
    int ExtInputs = 0;
    int ExtOutputs = 0;
};
