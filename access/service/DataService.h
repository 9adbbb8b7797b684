#pragma once

#include <atomic>

// The common base of the two data services: the access plug-in's CAcServer and the attendance
// plug-in's CAtServer. It holds the stop flag and the flavour, and the members both carry
// (record ids, controllers; departments, cards, employees and event upload join them). Where the
// attendance build differs, the member asks Flavour().
//
// One object per operation, on the thread that runs it. Every member opens its own connection to
// "Property2.mdb" and its own controller handles and closes them before it returns; no state
// outlives a call, so objects on different threads may run at once. Results: 0 or more success,
// a negative code otherwise (database, controller library, or ServiceError).

#include "access/service/AccessRecords.h"
#include "access/service/ServiceTypes.h"
#include "protocol/include/Pellogen.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class CControllerData;
class CDataBase;
class OpenedController;
struct IdRange;

// Opens "Property2.mdb" with the database kind of the settings (construct `db` with the
// service's stop flag).
int OpenServiceDatabase(CDataBase& db);

enum class ServiceFlavour {
    Access,     // Velmora
    Attendance, // Quentil
};

// The conditions of an employee list's filter: on the employee (Employee e) and on his card (Card c).
struct EmployeeListTerms {
    QStringList employee; // but his state
    QVariantList employeeValues;
    int state = -1;       // 0 present employees, 1 those who left, else both
    QString card;         // empty: no card filter
    QVariantList cardValues;

    // The employee's conditions, his state among them, joined with AND (empty: none).
    QString EmployeeTerms() const;
    // The WHERE clause (empty or " WHERE ...") over Employee e left-joined with Card c; its values
    // are appended to `params`.
    QString Where(QVariantList& params) const;
};
// An employee who left (ModifyFlag 2, or 4 once removed from the controllers).
inline const QString kLeftCondition = QStringLiteral("e.ModifyFlag IN (2, 4)");
EmployeeListTerms EmployeeListFilter(const CEmployeeFilter* filter, ServiceFlavour flavour);
// EmployeeListFilter(filter, flavour).Where(params).
QString EmployeeListCondition(const CEmployeeFilter* filter, ServiceFlavour flavour, QVariantList& params);
// The header record of the employee lists: EmployeeID -1, DepartmentID the page shown,
// EmployeesID the page count.
struct QueryPage;
void EmployeeListHeader(CEmployeeData& header, const QueryPage& span);

class CDataService {
public:
    // The stop flag: the caller writes 1 (atomically) to cancel. Null: no flag.
    explicit CDataService(std::atomic<int>* stopFlag = nullptr, ServiceFlavour flavour = ServiceFlavour::Access);

    ServiceFlavour Flavour() const { return m_flavour; }
    std::atomic<int>* StopFlag() const { return m_stop; }

    // ---- record ids --------------------------------------------------------------------------
    // A free id of `column` in `table` within lo..hi, on the caller's open connection (inside its
    // transaction when it has one); nothing is inserted. 0, -3501 when the range is full, or the
    // database error.
    static int GetID(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi,
                     int fillGaps);
    // Gap filling always on; rows whose ModifyFlag equals `mark` count as free.
    static int GetGapIDNoDel(int& id, CDataBase& db, const QString& table, const QString& column, int lo, int hi,
                             quint8 mark);

    // ---- controllers ---------------------------------------------------------------------------
    // Adds the controller with its Alarm row, doors, readers and the rights of access group 1 on
    // them, in one transaction; CtrlID receives the new id. -3502 with ErrorFlags for an empty
    // name, an empty IP text, a duplicate name or a duplicate link address.
    int CtrlAdd(CControllerData& controller);
    // Writes the fields that ChangeMask names; a changed type or door count rebuilds the
    // controller's rows under the same id.
    int CtrlUpdate(CControllerData& controller);
    // Deletes the controller; its events and alarms stay, without a controller.
    int CtrlDel(int ctrlId);
    int CtrlCount();
    int CtrlList(RecordCallback<CControllerData> callback, void* context);
    int CtrlDetect(CControllerData& controller, tagCtrlTypeInfo* info);
    int CtrlsFind(CControllerData& controller, uint16_t first, uint16_t last, PellogenDetectCallback callback,
                  void* context);
    // Initialises the controller and marks it for a full download.
    int InitCtrl(CControllerData& controller);
    int GetCtrlTime(CControllerData& controller, SystemTime& time);
    // Sets the controller's clock; -3526 for a year it cannot hold (nothing is sent).
    int AdjustCtrlTime(CControllerData& controller, const SystemTime& time);
    int VideoGetName(int videoId, QString& name);
    int VideoUpdateName(int videoId, const QString& name);
    // 1 when another map has the name, 0 when it is free.
    int MapNameIsExist(int mapId, const QString& name);

    // ---- departments -------------------------------------------------------------------------
    // -3502 with ErrorFlags for an empty or duplicate name; DepartmentID set on success.
    int DepartmentAdd(CDepartmentData& department);
    int DepartmentUpdate(CDepartmentData& department);
    // Its employees stay, without a department.
    int DepartmentDel(int departmentId);
    int DepartmentList(RecordCallback<CDepartmentData> callback, void* context);

    // ---- employees -----------------------------------------------------------------------------
    // Paged list (header: EmployeeID -1, DepartmentID the page shown, EmployeesID the page count).
    int EmployeeList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                     const CEmployeeFilter* filter = nullptr);
    // One employee's row as the list gives it: 1, or 0 when there is none.
    int EmployeeRead(int employeeId, CEmployeeData& employee);
    // -3502 with ErrorFlags (EmployeeInvalid::), -3501 when every id is taken. EmployeeID and
    // Photo (the stored bare name) are set on success; the card is bound in the same transaction.
    int EmployeeAdd(CEmployeeData& employee);
    int EmployeeUpdate(CEmployeeData& employee);
    int EmployeeLeft(int employeeId);
    int EmployeeReinstated(int employeeId);
    // Only an employee removed from the controllers (mark 4) is deleted: -3516 while he waits for
    // it (2), -3517 when he has not left.
    int EmployeeDel(int employeeId);
    // EmployeeDel, EmployeeLeft or EmployeeReinstated for many employees at once, in order, as
    // InBatch runs them (one transaction, a savepoint each, goOn before each after the first).
    enum class EmployeeStep { Delete, Leave, Return };
    int EmployeeBatch(EmployeeStep step, const std::vector<int>& employeeIds, std::vector<int>& results,
                      const std::function<bool()>& goOn);

    // ---- cards and event upload -----------------------------------------------------------------
    // Paged list of a CardKind (header: CardNumber -1, EmployeeID the page shown, AddNum the page
    // count), ordered by number.
    int CardList(int page, int pageSize, quint8 kind, RecordCallback<CCardData> callback, void* context);
    // Deleting a card, or setting it lost, frees it and marks its owner for the next download.
    int CardDel(qint64 cardNumber);
    int CardSetLost(qint64 cardNumber);
    // The card becomes valid again and stays free.
    int CardCancelLost(qint64 cardNumber);
    // CardDel, CardSetLost or CardCancelLost for many cards at once, in order, as InBatch runs
    // them (one transaction, a savepoint each, goOn before each after the first).
    enum class CardChange { Delete, Lost, Valid };
    int CardChangeBatch(CardChange change, const std::vector<qint64>& cards, std::vector<int>& results,
                        const std::function<bool()>& goOn);
    // -3502 with CardExists for a stored number. Without an owner (EmployeeID -1) a new
    // employee is added for the card (AutoOwnerName); the record then names him. AddTime and
    // AddNum are set on success.
    int CardAdd(CCardData& card);
    // Adds cards as CardAdd does, all on one connection in one transaction (a range of new cards
    // without a connection per card and owner). results receives one result per card tried, in
    // order, and each card the fields CardAdd sets; a refused or failing card leaves nothing behind
    // and the next one is tried. -3501 (no id left for an owner) ends the batch at that card. The
    // stop flag is looked at before each card after the first: when it is set the batch ends
    // there, the cards added so far stay, and the result is -53. When the batch cannot be stored
    // (open, begin or commit failed) every card tried gets that error, which is also the result;
    // else 0.
    int CardAddBatch(std::vector<CCardData>& cards, std::vector<int>& results);
    // Enrols the cards held to the controller's readers, each with a new owner, until the stop
    // flag holds 1; every outcome is reported through `callback` (CardReadReport codes) on the
    // caller's thread. The controller is opened with the stop flag, so a stop also cuts a wait
    // short. 0 when the controller has no row; the first error of starting card reading (-53 when
    // a stop cut it short); else the result of opening the controller again, without the flag, to
    // end its card reading.
    int CardRead(int ctrlId, RecordCallback<CCardData> callback, void* context);
    // Moves the controller's event memory into EventRecord, each batch stored (and then handed to
    // the callback, row by row) before the next is read; the memory is cleared once everything
    // read is stored (UploadRecordMemory). An upload that ends early keeps the rows it stored and
    // leaves the rest on the controller; records read again are not stored twice. 0 when the
    // controller has no row; -625 when the first read finds nothing (the memory is not cleared);
    // -3521 when another upload reads the memory, or the clearing did not take (what was read is
    // stored, the memory is not cleared); else the result of clearing, or the first error (open,
    // read, database, a negative callback result).
    int EventUpload(int ctrlId, RecordCallback<CEventRecordData> callback, void* context);

    // Fills `controller` from the current row of a "SELECT * FROM Controller" result (CommData1 is
    // -1 for TCP/IP controllers).
    void ControllerFromRow(CDataBase& db, CControllerData& controller) const;

protected:
    // Opens "Property2.mdb" with the database kind of the settings on this object's stop flag
    // (construct `db` with StopFlag()).
    static int OpenDatabase(CDataBase& db);
    bool Stopped() const;
    // Opens the database on the stop flag and runs `steps` in one transaction, committed when
    // they return 0 or more and rolled back otherwise; their result, or the commit's error.
    int InTransaction(const std::function<int(CDataBase&)>& steps) const;
    // Runs step(db, i) for the items i = 0..count-1 on one connection in one transaction, each in a
    // savepoint of its own: an item that fails leaves nothing behind and the next is tried. goOn is
    // asked before each item after the first (an item once begun is finished); false ends the
    // batch there. results receives one result per item run, in order. When the batch cannot be
    // stored (open, begin or commit failed) every item, run or not, gets that error, which is also
    // the result; else 0. The connection has no stop flag: a stop is goOn's to see.
    int InBatch(int count, const std::function<bool()>& goOn, const std::function<int(CDataBase&, int)>& step,
                std::vector<int>& results) const;
    // Runs a query and calls `row` on each row: -53 when the stop flag holds 1 before a row, a
    // negative result of `row`, a database error, or the last step's result.
    int ForEachRow(CDataBase& db, const QString& sql, const QVariantList& params, const std::function<int()>& row) const;

    // The frame of a record upload: the controller row of `ctrlId` read on a connection without
    // the stop flag (a stop reaches the device calls only, so a store never ends half done), the
    // controller opened on the stop flag, then `upload` on both. 0 when there is no row.
    int UploadFromController(
        int ctrlId,
        const std::function<int(CDataBase& db, const CControllerData& controller, OpenedController& device)>& upload) const;
    // Reads the controller row of `ctrlId`: 1 found, 0 no row, or the database error.
    int ReadController(CDataBase& db, int ctrlId, CControllerData& controller) const;

private:
    int ValidateController(CControllerData& controller, bool adding);
    // Columns of a controller row read as stored, to be written back as they were.
    struct StoredColumns {
        QStringList names;
        QVariantList values;
    };
    // The insert of a controller row: the columns this build owns from the record, `kept` as given.
    int InsertController(CDataBase& db, const CControllerData& controller, const StoredColumns& kept) const;
    // What a rebuild keeps of the stored row: the columns this build does not read, and the
    // fingerprint reader use while the new type is a fingerprint controller.
    int KeptByRebuild(CDataBase& db, const CControllerData& controller, StoredColumns& kept) const;
    int BuildControllerRows(CDataBase& db, const CControllerData& controller) const;
    int UpdateControllerRow(CDataBase& db, const CControllerData& controller) const;
    int RebuildController(CDataBase& db, const CControllerData& controller) const;
    int DetachRecords(CDataBase& db, int ctrlId) const;
    // One employee's or one card's step as a batch of one; its result.
    int EmployeeStepOne(EmployeeStep step, int employeeId);
    int CardChangeOne(CardChange change, qint64 cardNumber);
    // The result of a batch of one: its item's, or the batch's when the item was not run.
    static int OneResult(int batchResult, const std::vector<int>& results)
    {
        return results.empty() ? batchResult : results.front();
    }
    static bool Always() { return true; }
    int ValidateEmployee(CDataBase& db, CEmployeeData& employee, bool adding, int& freeCard) const;
    int BindCard(CDataBase& db, const CEmployeeData& employee, bool freeCardRow) const;
    // The insert of a validated new employee inside the caller's transaction: an id of `ids`, the
    // stored photo name (from `givenPhoto`) and the card binding are set in `added`.
    int InsertEmployee(CDataBase& tx, CEmployeeData& added, bool freeCardRow, const QString& givenPhoto,
                       const IdRange& ids) const;
    // CardAdd's steps inside the caller's transaction. Owner ids are taken from `ownerIds.lo` up;
    // it is raised past each id taken, since every id below a taken one is in use.
    int AddCardOn(CDataBase& db, CCardData& card, IdRange& ownerIds) const;
    QStringList EmployeeColumns() const;
    QVariantList EmployeeValues(const CEmployeeData& employee, const QString& photo) const;

    std::atomic<int>* m_stop = nullptr;
    ServiceFlavour m_flavour = ServiceFlavour::Access;
};
