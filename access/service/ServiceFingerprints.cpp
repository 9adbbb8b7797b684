// Fingerprints: the templates of table Fingerprint, the fingerprint controllers and the choice
// of the enrolment controller, and reading a template at that controller.
#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/HostAddress.h"
#include "access/service/ModifyFlag.h"
#include "access/service/PagedList.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"

namespace {

// A UseType other than this makes a controller the enrolment one, because the statements below
// test with <> and not against one enrolment value.
constexpr int kFingerprintNotEnrolment = 2;
// Returned by FingerprintRead when no Controller row qualifies. It is negative, so the usual check
// for a failed call catches it.
constexpr int kNoEnrolmentController = -1;
// Both ends belong to the range, since FingerprintReaderList passes them to BETWEEN.
constexpr quint32 kFirstFingerprintType = 0x10260, kLastFingerprintType = 0x10280;
constexpr unsigned kFingerprintLogTexts = 3; // operator log lines (type 0)
constexpr unsigned kLogFingerprintStored = 148, kLogFingerprintsDeleted = 149;

// Fingers 1 and 2 have columns of their own and any other number, 0 included, goes to Template.
// The result is pasted into SQL text as an identifier, so it must stay one of these fixed names
// and never come from a caller.
QString TemplateColumn(int finger)
{
    switch (finger) {
    case 1: return QStringLiteral("Template1");
    case 2: return QStringLiteral("Template2");
    default: return QStringLiteral("Template");
    }
}

void LogFingerprint(unsigned textId, const QString& employeeName)
{
    InsertLog(FormatText(LangText(0, kFingerprintLogTexts, textId), {employeeName}));
}

} // namespace

// Hands every controller of the fingerprint types to the callback in CtrlID order. One record
// serves all rows, so a callback that wants to keep a controller has to copy it before returning.
int CAcServer::FingerprintReaderList(RecordCallback<CControllerData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CControllerData c;
    return ForEachRow(db, QStringLiteral("SELECT * FROM Controller WHERE CtrlType BETWEEN ? AND ? ORDER BY CtrlID"),
                      {kFirstFingerprintType, kLastFingerprintType}, [&] {
                          ControllerFromRow(db, c);
                          // Set after ControllerFromRow, so the callback sees exactly the column
                          // that FingerprintReaderUpdate writes.
                          c.UseType = db.GetField(QStringLiteral("UseType")).toInt();
                          return callback(context, c);
                      });
}

// Both updates run in one transaction. With controller 3 at UseType 0 and controller 5 at 2, a
// call for controller 5 with UseType 0 first sets 3 to 2 and then 5 to 0. A call with UseType 2
// skips the first statement and leaves the other controllers alone, so there may be no enrolment
// controller afterwards.
int CAcServer::FingerprintReaderUpdate(CControllerData& controller)
{
    return InTransaction([&](CDataBase& db) {
        int r = 0;
        // At most one enrolment controller: the one there was steps down.
        if (controller.UseType != kFingerprintNotEnrolment
            && (r = db.Excute(QStringLiteral("UPDATE Controller SET UseType = ? WHERE UseType <> ? AND CtrlID <> ?"),
                              {kFingerprintNotEnrolment, kFingerprintNotEnrolment, controller.CtrlID}))
                   < 0)
            return r;
        return db.Excute(QStringLiteral("UPDATE Controller SET UseType = ? WHERE CtrlID = ?"),
                         {controller.UseType, controller.CtrlID});
    });
}

// Whether a row exists decides between insert and update, not which public member was called. An
// employee has one row for all fingers: for employee 7 without a row, finger 1 inserts (7,
// Template1), and finger 2 then updates Template2 of that row and leaves Template1 as it was.
int CAcServer::StoreFingerprint(int employeeId, int finger, const uint8_t* fingerprint, const QString& employeeName)
{
    // Only null can be caught here. No length is passed, so the caller's buffer must hold
    // PELLOGEN_FINGERPRINT_BYTES bytes.
    if (!fingerprint)
        return ServiceError::InvalidFields;
    const QString text = BytesToHexString(fingerprint, PELLOGEN_FINGERPRINT_BYTES);
    const int result = InTransaction([&](CDataBase& db) {
        int r = db.Query(QStringLiteral("SELECT EmpID FROM Fingerprint WHERE EmpID = ?"), {employeeId});
        if (r < 0)
            return r;
        const QString column = TemplateColumn(finger);
        // The order of the bound values differs: the template comes first in the UPDATE and the
        // employee id first in the INSERT.
        r = db.HasData() ? db.Excute(QStringLiteral("UPDATE Fingerprint SET %1 = ? WHERE EmpID = ?").arg(column),
                                     {text, employeeId})
                         : db.Excute(QStringLiteral("INSERT INTO Fingerprint (EmpID, %1) VALUES (?, ?)").arg(column),
                                     {employeeId, text});
        // The employee is marked in the same transaction as the template, so a failed mark makes
        // the whole store fail.
        return r < 0 ? r : ModifyFlagRule::MarkEmployee(db, employeeId, ModifyFlagRule::CredentialsUnlessDeparted());
    });
    // Logged only once the transaction has succeeded, so a failed store leaves no line saying that
    // it was done.
    if (result >= 0)
        LogFingerprint(kLogFingerprintStored, employeeName);
    return result;
}

int CAcServer::FingerprintAdd(int employeeId, int finger, const uint8_t* fingerprint, const QString& employeeName)
{
    return StoreFingerprint(employeeId, finger, fingerprint, employeeName);
}

int CAcServer::FingerprintUpdate(int employeeId, int finger, const uint8_t* fingerprint, const QString& employeeName)
{
    return StoreFingerprint(employeeId, finger, fingerprint, employeeName);
}

// The finger number is ignored: the employee's row goes, and with it the templates of all fingers.
int CAcServer::FingerprintDel(int employeeId, int /*finger*/, const QString& employeeName)
{
    const int result = InTransaction([&](CDataBase& db) {
        const int r = db.Excute(QStringLiteral("DELETE FROM Fingerprint WHERE EmpID = ?"), {employeeId});
        return r < 0 ? r : ModifyFlagRule::MarkEmployee(db, employeeId, ModifyFlagRule::CredentialsUnlessDeparted());
    });
    if (result >= 0)
        LogFingerprint(kLogFingerprintsDeleted, employeeName);
    return result;
}

int CAcServer::FingerprintList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                               const CEmployeeFilter* filter)
{
    return MarkedEmployeeList(page, pageSize, callback, context, filter,
                              QStringLiteral(" LEFT JOIN Fingerprint f ON f.EmpID = e.EmployeeID"),
                              QStringLiteral("f.Template, f.Template1, f.Template2"),
                              [](CDataBase& row, int first, CEmployeeData& e) {
                                  // The columns are selected in finger order, so with first = 8
                                  // finger 0 reads column 8, finger 1 column 9 and finger 2 column
                                  // 10. An employee without a Fingerprint row comes through the
                                  // LEFT JOIN with nulls and shows no finger enrolled.
                                  for (int finger = 0; finger < 3; ++finger)
                                      e.FingerEnrolled[finger] = row.IsNullField(first + finger) ? 0 : 1;
                              });
}

// Pages through employees with extra columns supplied by the caller. `join`, `markColumns` and
// `marks` must agree: `marks` gets the index of the first extra column and reads on from there.
// The join should match at most one row per employee, or employees repeat and the total grows.
int CAcServer::MarkedEmployeeList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                                  const CEmployeeFilter* filter, const QString& join, const QString& markColumns,
                                  const std::function<void(CDataBase&, int, CEmployeeData&)>& marks)
{
    CDataBase db(StopFlag());
    const int r = OpenDatabase(db);
    if (r < 0)
        return r;
    QVariantList params;
    // EmployeeListCondition fills `params`, so this has to run before `query` copies them. The
    // count and the page share the same text and values, which keeps the total in step with the
    // rows. `join` can't contain placeholders, as nothing binds values for it.
    const QString from = QStringLiteral(" FROM Employee e LEFT JOIN Card c ON c.EmployeeID = e.EmployeeID "
                                        "LEFT JOIN Department d ON d.DepartmentID = e.DepartmentID")
                         + join + EmployeeListCondition(filter, Flavour(), params);
    // The fixed column list ends in a comma, so `markColumns` must name at least one column.
    const PagedQuery query{QStringLiteral("SELECT COUNT(*) AS TotalNum") + from,
                           QStringLiteral("SELECT e.EmployeeID, e.EmployeeName, e.Code, d.DepartmentName, "
                                          "c.CardLow, c.CardHigh, e.NFCLow, e.NFCHigh, ")
                               + markColumns + from + QStringLiteral(" ORDER BY e.EmployeeName"),
                           params};
    // Columns 0 to 7 are the fixed ones selected above; adding one there moves this index.
    constexpr int kFirstMark = 8;
    // Joins two 32-bit halves, low column first: low 5 and high 1 give 4294967301. If either half
    // is null the number is -1. The cast to quint32 keeps a low half stored as a negative number
    // from spilling into the high half.
    auto number = [](CDataBase& row, int low) -> qint64 {
        if (row.IsNullField(low) || row.IsNullField(low + 1))
            return -1;
        return qint64(quint64(quint32(row.GetField(low + 1).toLongLong())) << 32 | quint32(row.GetField(low).toLongLong()));
    };
    const PagedRecord<CEmployeeData> fill{
        EmployeeListHeader,
        [&](CDataBase& row, CEmployeeData& e) {
            // The record is reused from row to row, so it is reset before filling.
            e = CEmployeeData();
            e.EmployeeID = row.GetField(0).toInt();
            e.EmployeeName = row.GetField(1).toString();
            e.Code = row.GetField(2).toString();
            e.DepartmentName = row.GetField(3).toString();
            e.CardNumber = number(row, 4);
            e.NFCNumber = number(row, 6);
            marks(row, kFirstMark, e);
        }};
    return ListPaged(db, query, page, pageSize, StopFlag(), fill, callback, context);
}

// Works in three steps: find the enrolment controller, read the template from the device, store
// it. Each step ends the call on a negative result, so nothing is stored unless the device read
// succeeded.
int CAcServer::FingerprintRead(int employeeId, int finger, const QString& employeeName, int update)
{
    CControllerData enrolment;
    {
        // The block ends the connection object's life before the device is opened; storing opens
        // its own transaction later.
        CDataBase db(StopFlag());
        int r = OpenDatabase(db);
        if (r < 0)
            return r;
        if ((r = db.Query(QStringLiteral("SELECT * FROM Controller WHERE UseType <> ? ORDER BY CtrlID"), {kFingerprintNotEnrolment}))
            < 0)
            return r;
        if (!db.HasData())
            return kNoEnrolmentController;
        // Only the first row is read, so the lowest CtrlID wins if several controllers qualify.
        ControllerFromRow(db, enrolment);
    }
    uint8_t fingerprint[PELLOGEN_FINGERPRINT_BYTES] = {};
    {
        // The device object is likewise gone before the database is written.
        OpenedController device;
        int r = device.Open(enrolment, StopFlag());
        if (r < 0)
            return r;
        if ((r = QV_CT_ReadFingerprint(device.Handle(), fingerprint)) < 0)
            return r;
    }
    // `update` only picks the entry point; both lead to StoreFingerprint and give the same result.
    return update ? FingerprintUpdate(employeeId, finger, fingerprint, employeeName)
                  : FingerprintAdd(employeeId, finger, fingerprint, employeeName);
}
