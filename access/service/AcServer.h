#pragma once

// CAcServer: the data and device service of the access plug-in. Every pane, page and dialog of
// the access subsystems keeps the access tables and commands controllers and face terminals
// through it. The members it shares with the attendance service are those of CDataService.

#include "access/service/AccessRecords.h"
#include "access/service/DataService.h"
#include "Faxtrel.h"

#include <functional>
#include <vector>

class CAlarmData;
class CControllerData;
class CGateData;
class CHolidayData;
class CWeekData;

// Progress codes of ChangeAllCommPassword, one per controller.
enum CommPasswordProgress : int {
    CommPasswordDefaultSet = 0,    // the controller took the default password
    CommPasswordNewSet = 1,        // the controller took another password
    CommPasswordDefaultFailed = 2,
    CommPasswordNewFailed = 3,
};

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
    // The changed rights of a whole edit in their order, each written as the three above write
    // it, in one transaction (a failure leaves the scratch rights as they were).
    int EmployeesWriteReaders(const std::vector<CEmployeesReaderWrite>& writes);
    // The target group's reader rights become the source's (added, or pending removal where the
    // source's are); target rights the source lacks are marked for removal from the controllers.
    int EmployeesCopy(int sourceGroupId, int targetGroupId);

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
    // Every door of every controller; controllers that cannot be reached or refuse are passed
    // over, each told to passedOver (its row and the error) when given. A stop ends the walk
    // (-53, nothing logged).
    using PassedOver = std::function<void(const CControllerData& controller, int result)>;
    int ToggleAllGateState(int state, const PassedOver& passedOver = {});
    int CancelAllGateToggle(const PassedOver& passedOver = {});
    int OpenAllGate(const PassedOver& passedOver = {});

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
    // The full download of one terminal, marked for a full download before its memory is cleared
    // and in step only once the last person is in. A refused person is reported (2006) and the
    // others go on; the result is then the first refusal. A terminal that stops answering ends it
    // (-5000, no person reported); a stop ends the wait for the terminal (-53).
    int BioDownload(CMirovDeviceData& terminal, ProgressCallback progress, void* context);
    // BioDownload for every terminal (a failed one is reported with 2005), then the removed faces'
    // rows go: the first terminal's failure, else the result of that clean-up.
    int BioAllDownload(ProgressCallback progress, void* context);
    // The face phase of the incremental download. A terminal that cannot take every person of a
    // step is reported (2005; each refused person 2006) and marked for a full download.
    int BioSmartDownload(ProgressCallback progress, void* context);
    // The terminal takes the new password, then the row (whatever the stop flag, which the terminal
    // is not given). A change whose answer never came and that the terminal does not confirm right
    // after gives -3520: the row keeps the old password and the new one is kept aside, for the next
    // open to try when the old one is refused.
    int ChangePassword(CMirovDeviceData& terminal, const QString& newPassword);
    // New network settings. The row takes them when the terminal accepts them, or when its answer
    // is lost and it answers right after at the new address. Otherwise a change without an answer
    // gives -3525: the row keeps the old settings and the new ones are kept aside, for the next
    // open to try when the old address gives no answer. An address another terminal's row holds
    // gives -3527 before any request.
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

    // ---- fingerprints ------------------------------------------------------------------------------
    // Templates are PELLOGEN_FINGERPRINT_BYTES long and stored as upper-case hex text; finger 1 and 2
    // name their own column, any other number the first. Every change marks the employee for the
    // next incremental download (unless he has left) and writes an operator log line.
    // The fingerprint controllers, each with its UseType (not 2: the enrolment controller).
    int FingerprintReaderList(RecordCallback<CControllerData> callback, void* context);
    // Stores UseType; a value other than 2 makes this the only enrolment controller.
    int FingerprintReaderUpdate(CControllerData& controller);
    // Both store the finger's template, adding the employee's row when he has none.
    int FingerprintAdd(int employeeId, int finger, const uint8_t* fingerprint, const QString& employeeName);
    int FingerprintUpdate(int employeeId, int finger, const uint8_t* fingerprint, const QString& employeeName);
    // Removes every finger of the employee (the finger number is not used).
    int FingerprintDel(int employeeId, int finger, const QString& employeeName);
    // The employee list with department names and FingerEnrolled marks; paged and filtered as
    // EmployeeList.
    int FingerprintList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                        const CEmployeeFilter* filter = nullptr);
    // Reads one template at the enrolment controller (-1 when there is none) and stores it.
    int FingerprintRead(int employeeId, int finger, const QString& employeeName, int update);

    // ---- communication password --------------------------------------------------------------------
    // Opens the controller with the password in force (GetCommPassword) and gives it the new one.
    // Nothing is stored and the password is never logged: the caller keeps it with SetCommPassword.
    int ChangeCtrlCommPassword(CControllerData& controller, quint16 newPassword);
    // As above, opened with each password of openWith in turn: the next one is tried only when the
    // controller refused the one before (a controller that may still hold another password).
    int ChangeCtrlCommPassword(CControllerData& controller, quint16 newPassword, const std::vector<quint16>& openWith);
    // Every controller in turn, reported as CommPasswordProgress with the controller's name and, on
    // failure, the error (ProgressErrorText). 0 without controllers, else 1 + the failures.
    int ChangeAllCommPassword(quint16 newPassword, ProgressCallback progress, void* context);
    int ChangeAllCommPassword(quint16 newPassword, const std::vector<quint16>& openWith, ProgressCallback progress,
                              void* context);

    // ---- anti-passback groups ------------------------------------------------------------------------
    int APGroupList(RecordCallback<CAPGroupData> callback, void* context);
    // APGroupID 0..254 (-3501 when every id is taken); requests the anti-passback pushes.
    int APGroupAdd(CAPGroupData& group);
    int APGroupUpdate(CAPGroupData& group);
    // The group goes with its readers and passage records.
    int APGroupDel(int groupId);
    // -3502 with DuplicateName when another group has the name.
    int APGroupRegular(CAPGroupData& group);
    int APGroupReaderList(int groupId, RecordCallback<CAPGroupReaderData> callback, void* context);
    int APGroupAddReader(CAPGroupReaderData& member);
    // The reader leaves its group; the group's passage records are cleared.
    int APGroupDelReader(int readerId);
    // The readers of the controllers that take part in anti-passback; List2 leaves out those of
    // groups other than `groupId`.
    int APReaderList(RecordCallback<CReaderData> callback, void* context);
    int APReaderList2(int groupId, RecordCallback<CReaderData> callback, void* context);

    // ---- lift floors -----------------------------------------------------------------------------------
    // The floors of one employee are edited in the scratch table (one edit at a time): Init, then
    // UpdateLift per lift controller, then LiftUpdate with LiftChange::Floors saves them.
    int EmployeeLiftList(int employeeId, RecordCallback<CEmployeeLiftData> callback, void* context);
    // -1: an edit that starts without floors.
    int EmployeeInitLift(int employeeId);
    int EmployeeUpdateLift(CEmployeeLiftData& floors);
    int LiftUpdate(CEmployeeData& employee);
    int LiftCopy(int sourceEmployeeId, int targetEmployeeId);
    // The lift controllers (CtrlID and CtrlName).
    int LiftList(RecordCallback<CControllerData> callback, void* context);

    // ---- list monitor ----------------------------------------------------------------------------------
    int MonitorDeviceList(RecordCallback<CMonitorDevice> callback, void* context);

private:
    int EnrolmentTerminal(CMirovDeviceData& terminal);
    int WriteTerminal(CMirovDeviceData& terminal, bool adding);
    using DeviceCommand = std::function<int(CtrlHandle)>;
    int OneDoorCommand(int ctrlId, int ordinal, unsigned logTextId, const DeviceCommand& command);
    int AllDoorCommand(unsigned logTextId, const DeviceCommand& command, const PassedOver& passedOver);
    int ControllerCommand(int ctrlId, const DeviceCommand& command);
    // The readers with door and controller names, ordered by controller name and ordinal;
    // `condition` (" WHERE ...") over Reader r, Door d and Controller c narrows them.
    int ListReaders(const QString& condition, const QVariantList& params, RecordCallback<CReaderData> callback,
                    void* context);
    int StoreFingerprint(int employeeId, int finger, const uint8_t* fingerprint, const QString& employeeName);
    // The employee lists of the biometric pages: Employee with Card, Department and `join`; the
    // columns EmployeeID, EmployeeName, Code, DepartmentName, card and NFC numbers, then
    // `markColumns`, from which `marks` fills the record (given the index of the first).
    int MarkedEmployeeList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                           const CEmployeeFilter* filter, const QString& join, const QString& markColumns,
                           const std::function<void(CDataBase&, int, CEmployeeData&)>& marks);
};
