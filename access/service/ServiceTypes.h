#pragma once

// What every member of the data services shares: result codes, validation bits, the shapes of
// the record and progress callbacks, and the progress codes of long device operations.

#include <QtGlobal>
#include <cstdint>

// Result codes of the data services (besides the database and controller library codes, which
// pass through unchanged).
namespace ServiceError {
constexpr int IdRangeFull = -3501;    // GetID / GetGapIDNoDel: no free id in the table's range
constexpr int InvalidFields = -3502;  // the record's validation mask names the fields
constexpr int Stopped = -53;          // stopped through the stop flag
constexpr int OutOfMemory = -51;
constexpr int ValidityNotHeld = -3524; // a card's validity end outside the dates controllers hold
constexpr int ClockNotHeld = -3526;    // a clock outside the years controllers hold
} // namespace ServiceError

// Validation mask bits shared by the records (employee records add their own).
namespace InvalidField {
constexpr quint32 EmptyName = 0x01;       // empty after trimming
constexpr quint32 DuplicateName = 0x02;   // used by another row, or the text of a built-in row
constexpr quint32 DuplicateAddress = 0x04; // link address or IP address already used
constexpr quint32 DuplicateDoorName = 0x10; // on the same controller
constexpr quint32 CardExists = 0x40;
} // namespace InvalidField

// A list calls back once per row with one reused record; a negative result ends the list and
// becomes the member's result.
template <class Record>
using RecordCallback = int (*)(void* context, Record& record);

// Long device operations report their steps. `first` names the item or is null; for the
// failure codes 2000..2006 `second` carries the negative error code as a pointer-sized integer
// (read it with ProgressErrorCode, never as text); for 119 and 120 it is the controller's name.
// The texts live only during the call. The result is ignored.
using ProgressCallback = int (*)(void* context, int code, const char16_t* first, const char16_t* second);

// The silent record upload's report of the controller it turns to next.
class CControllerData;
using SilentUploadCallback = void (*)(intptr_t user, const CControllerData* controller);

enum DownloadProgressCode : int {
    ProgressCtrlParameters = 0,     // reader protocol, program-card mode and LED text
    ProgressInterlock = 1,
    ProgressLocalAntiPassback = 2,
    ProgressAlarmInputTypes = 3,
    ProgressOutputLinks = 4,
    ProgressExtOutputLinks = 5,
    ProgressDoorLockRelay = 6,      // first: door name
    ProgressDoorLockTime = 7,
    ProgressDoorSensor = 8,
    ProgressDoorExitSwitch = 9,
    ProgressDoorOpenMode = 10,
    ProgressReaderSettings = 11,    // first: reader number (ordinal + 1) as decimal text
    ProgressExtAlarmInputTypes = 17,
    ProgressIncrementalStart = 100,
    ProgressFullDownloadStart = 101, // first: controller
    ProgressChangedParameters = 102,
    ProgressCtrlParametersOf = 103,  // first: controller
    ProgressAlarmPoints = 104,
    ProgressAlarmPointsOf = 105,     // first: controller
    ProgressDoors = 106,
    ProgressDoorsOf = 107,           // first: controller
    ProgressReaders = 108,
    ProgressReadersOf = 109,         // first: controller
    ProgressWeekSchedules = 110,
    ProgressWeekSchedule = 111,      // first: schedule name
    ProgressHolidaySchedules = 113,
    ProgressHolidaySchedule = 114,   // first: schedule name
    ProgressGroupRights = 116,
    ProgressGroupRightsOn = 117,     // first: controller
    ProgressGroupGranted = 119,      // first: group name, second: controller
    ProgressGroupMembers = 120,      // first: group name, second: controller
    ProgressEmployees = 121,
    ProgressEmployee = 122,          // first: employee name
    ProgressAPServicePush = 125,
    ProgressAPReaderPush = 126,
    ProgressFaceTerminals = 127,
    ProgressFaceTerminalFull = 128,  // first: terminal
    ProgressCtrlFailed = 2000,       // full download failed, or a record refused (marked for full download)
    ProgressMarkNotWritten = 2001,   // a change mark could not be written back
    ProgressStepFailed = 2002,
    ProgressAPServiceFailed = 2003,
    ProgressAPReaderFailed = 2004,
    ProgressFaceTerminalFailed = 2005,
    ProgressFacePersonRefused = 2006, // first: the person a face terminal refused (or his face)
    ProgressCardValidityMoved = 2007, // first: the card holder whose validity end went as the nearest one held
};

// Codes from 2000 carry an error code in `second`. A card whose validity went as the nearest one
// the controller holds was taken: it is named as a warning, not counted as a failure.
constexpr bool CarriesProgressError(int code) { return code >= ProgressCtrlFailed && code <= ProgressCardValidityMoved; }
constexpr bool IsProgressFailure(int code) { return CarriesProgressError(code) && code != ProgressCardValidityMoved; }

// The error code carried in `second` of a failure report, and the pointer that carries it.
inline int ProgressErrorCode(const char16_t* second) { return int(reinterpret_cast<intptr_t>(second)); }
inline const char16_t* ProgressErrorText(int error) { return reinterpret_cast<const char16_t*>(intptr_t(error)); }
