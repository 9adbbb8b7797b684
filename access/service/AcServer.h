#pragma once

// CAcServer: the data and device service of the access plug-in. Every pane, page and dialog of
// the access subsystems keeps the access tables and commands controllers and face terminals
// through it. The members it shares with the attendance service are those of CDataService.

#include "access/service/AccessRecords.h"
#include "access/service/DataService.h"
#include "Faxtrel.h"

#include <functional>

class CAlarmData;
class CControllerData;
class CGateData;
class CHolidayData;
class CWeekData;

class CAcServer : public CDataService {
public:
    explicit CAcServer(std::atomic<int>* stopFlag = nullptr) : CDataService(stopFlag, ServiceFlavour::Access) {}

    // ---- week and holiday schedules ----------------------------------------------------------
    // A record id of -1 takes a controller table number (weeks 0..183, holidays 0..63), any other
    // one an id from 1000 up. -3502 with ErrorFlags for an empty, reserved or duplicate name.
    int WeekScheduleAdd(CWeekData& week);
    // Raises the row to the record's change level (1 segments changed, 0 a rename) and marks the
    // doors and controllers that use the week.
    int WeekScheduleUpdate(CWeekData& week);
    // Points every user of the week to week 1 and deletes it. The built-in weeks 0 and 1 are
    // not deleted (-3502).
    int WeekScheduleDel(int weekId);
    // Ids below 1000 unless `all` is set.
    int WeekScheduleList(RecordCallback<CWeekData> callback, void* context, int all);
    int HolidayScheduleAdd(CHolidayData& holiday);
    int HolidayScheduleUpdate(CHolidayData& holiday);
    // Points every user to holiday schedule 0 and deletes it; schedule 0 is not deleted (-3502).
    int HolidayScheduleDel(int holidayId);
    int HolidayScheduleList(RecordCallback<CHolidayData> callback, void* context, int all);

    // ---- access groups and reader rights -----------------------------------------------------
    int EmployeesList(int page, int pageSize, RecordCallback<CEmployeesData> callback, void* context,
                      const CEmployeesFilter* filter = nullptr);
    int ReaderList(RecordCallback<CReaderData> callback, void* context);
    int EmployeesReaderList(int groupId, RecordCallback<CEmployeesReaderData> callback, void* context);
    // Sets DuplicateName and returns -3502 for a reserved or used name; the mask is not cleared.
    int EmployeesRegular(CEmployeesData& group);
    int EmployeesAdd(CEmployeesData& group);
    int EmployeesUpdate(CEmployeesData& group);
    // Members move to group 0; the built-in groups 0 and 1 are not deleted (-3502).
    int EmployeesDel(int groupId);
    // The scratch rights of the group under edit (one edit at a time).
    int EmployeesInitReader(int groupId);
    int EmployeesAddReader(CEmployeesReaderData& right);
    int EmployeesUpdateReader(CEmployeesReaderData& right);
    int EmployeesDelReader(int readerId);

    // ---- doors, readers and alarm points -----------------------------------------------------
    int GateUpdate(CGateData& gate);
    int GateList(RecordCallback<CGateData> callback, void* context);
    int AlarmUpdate(CAlarmData& alarm);
    int AlarmList(RecordCallback<CAlarmData> callback, void* context);
    int AlarmClear(int ctrlId);
    int AlarmGuard(int ctrlId, int state);
    // One door by its controller and door ordinal; a door without a row gives 0.
    int ToggleGateState(int ctrlId, int ordinal, int state);
    int CancelGateToggle(int ctrlId, int ordinal);
    int OpenGate(int ctrlId, int ordinal);
    // Every door of every controller; controllers that cannot be reached are passed over.
    int ToggleAllGateState(int state);
    int CancelAllGateToggle();
    int OpenAllGate();

    // ---- downloads -----------------------------------------------------------------------------
    // Loads one controller in full and clears its marks; on failure its mark is raised to 1
    // (before the alarm step) or 2. The open's error leaves the mark as it was.
    int SetupDownload(CControllerData& controller, ProgressCallback progress, void* context);
    // Sends what the change marks ask for and clears them: negative when the run ended early,
    // else 1 when a controller failed a step, else 0.
    int SmartDownload(ProgressCallback progress, void* context);
    // A full download of every controller; the number of controllers that failed.
    int AllDownload(ProgressCallback progress, void* context);

    // ---- face terminals --------------------------------------------------------------------------
    int MirovDeviceList(RecordCallback<CMirovDeviceData> callback, void* context);
    int MirovDeviceAdd(CMirovDeviceData& terminal);
    int MirovDeviceUpdate(CMirovDeviceData& terminal);
    int MirovDeviceDel(int bioId);
    int BioDetect(CMirovDeviceData& terminal);
    // The employee list with each employee's face state (FaceState: the BioFeature mark, 0 none)
    // and department name; paged and filtered as EmployeeList.
    int FaceList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                 const CEmployeeFilter* filter = nullptr);
    // Enrolment on the one enrolment terminal (-1 when there is none).
    int BioCreatePerson(const PersonParam* person);
    int BioFaceSave(int employeeId);
    int BioDelPerson(int employeeId);
    int BioFaceCreate(const PersonParam* person, int faceId, const QString& photoPath);
    // Marks the employee's face for removal by the next face pass.
    int BioDelRegister(int employeeId);
    int BioDownload(CMirovDeviceData& terminal, ProgressCallback progress, void* context);
    int BioAllDownload(ProgressCallback progress, void* context);
    // The face phase of the incremental download.
    int BioSmartDownload(ProgressCallback progress, void* context);
    int ChangePassword(CMirovDeviceData& terminal, const QString& newPassword);
    int SetIPAddress(CMirovDeviceData& terminal, const QString& ip, const QString& mask, const QString& gateway,
                     const QString& dns);
    int AdjustBioTime(CMirovDeviceData& terminal, const BioSystemTime& time);

    // ---- event and alarm upload ----------------------------------------------------------------
    // EventUpload for every controller; a failing one does not stop the others. 0, or the error
    // of the controller query.
    int AllEventUpload(RecordCallback<CEventRecordData> callback, void* context);
    // Moves the controller's alarm memory into AlarmRecord, as EventUpload does with events.
    int AlarmUpload(int ctrlId, RecordCallback<CAlarmRecordData> callback, void* context);
    int AllAlarmUpload(RecordCallback<CAlarmRecordData> callback, void* context);
    // The unattended upload of the events and alarms of every D-family controller, on this
    // object's stop flag (for the database and the devices). `callback`, when given, hears of each
    // controller before it is reached. A controller that fails is passed over; -53 when stopped,
    // else 0 or more, or the error of the controller query.
    int UploadRecordSilently(SilentUploadCallback callback, intptr_t user);

private:
    int EnrolmentTerminal(CMirovDeviceData& terminal);
    int WriteTerminal(CMirovDeviceData& terminal, bool adding);
    using DeviceCommand = std::function<int(CtrlHandle)>;
    int OneDoorCommand(int ctrlId, int ordinal, unsigned logTextId, const DeviceCommand& command);
    int AllDoorCommand(unsigned logTextId, const DeviceCommand& command);
    int ControllerCommand(int ctrlId, const DeviceCommand& command);
};
