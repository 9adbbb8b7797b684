// Employees: table Employee with the binding of each employee's card in table Card.
#include "access/service/DataService.h"
#include "access/service/ControllerDates.h"
#include "access/service/ModifyFlag.h"
#include "access/service/PagedList.h"
#include "access/service/PhotoFiles.h"
#include "access/service/PinSecret.h"
#include "access/service/RecordIds.h"
#include "access/service/ServiceCards.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QFile>

namespace {

// The places of the PIN and its lookup key among EmployeeColumns().
constexpr int kPinColumn = 11, kPinKeyColumn = 12;

QString LikeContains(QString fragment)
{
    // The backslash must be escaped first, or the backslashes put before % and _ would be doubled.
    // The fragment 50%_a becomes %50\%\_a%, which matches the literal text anywhere in the name;
    // the condition has to name the backslash in its ESCAPE clause.
    fragment.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + fragment + u'%';
}

// The level an update raises the employee to: 3 credential or rights, 1 data the controllers keep.
int EmployeeUpdateLevel(quint32 changes, ServiceFlavour flavour)
{
    using namespace EmployeeChange;
    // Tested first, so a change of card and name together gets the higher level, 3.
    if (changes & (Card | Password | Group))
        return ModifyFlagRule::EmployeeCredentials;
    quint32 data = Name | Remark | Flag0 | Flag1 | Flag3 | ValidDate | Flag4;
    // NFC numbers are stored only in the Access flavour, so elsewhere the NFC bit raises nothing.
    // Bits outside both sets, such as Code or Photo alone, yield InStep.
    if (flavour == ServiceFlavour::Access)
        data |= NFC;
    return (changes & data) ? ModifyFlagRule::EmployeeData : ModifyFlagRule::InStep;
}

} // namespace

// The order is a contract: EmployeeValues() must return its values in the same sequence, and
// kPinColumn (11) and kPinKeyColumn (12) count from EmployeeName as 0. A column inserted before
// Password shifts both constants. EmployeeID and ModifyFlag are left out, because insert and
// update add them themselves.
QStringList CDataService::EmployeeColumns() const
{
    QStringList columns{QStringLiteral("EmployeeName"), QStringLiteral("Code"),      QStringLiteral("DepartmentID"),
                        QStringLiteral("Gender"),       QStringLiteral("Birthday"),  QStringLiteral("Job"),
                        QStringLiteral("Education"),    QStringLiteral("Telephone"), QStringLiteral("Address"),
                        QStringLiteral("Remark"),       QStringLiteral("Photo"),     QStringLiteral("Password"),
                        QStringLiteral("PinKey"),       QStringLiteral("EmployeesID"), QStringLiteral("Flag"),
                        QStringLiteral("ValidNum"),     QStringLiteral("ValidDate"), QStringLiteral("ExtInfo1"),
                        QStringLiteral("ExtInfo2"),     QStringLiteral("ExtInfo3"),  QStringLiteral("ExtInfo4")};
    // The columns that depend on the flavour come last, so the positions before them are the same
    // in both flavours.
    if (m_flavour == ServiceFlavour::Access)
        columns << QStringLiteral("NFCHigh") << QStringLiteral("NFCLow");
    else
        columns << QStringLiteral("Care");
    return columns;
}

QVariantList CDataService::EmployeeValues(const CEmployeeData& e, const QString& photo) const
{
    // Texts are stored as typed, an empty one as '' (so that name and code compare as typed).
    auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
    // The PIN goes into the row as protected text plus a lookup key. Callers treat an empty
    // protected text for a PIN that was given as a failure and store nothing.
    const StoredPin pin = StorePin(e.Password);
    QDateTime validHour = e.ValidDate;
    // The validity is kept to the full hour: 17:45:30 is stored as 17:00:00.
    validHour.setTime(QTime(e.ValidDate.time().hour(), 0));
    // Must follow EmployeeColumns() item by item. A department id of 0 or less is stored as NULL,
    // and only the date part of the birthday is kept.
    QVariantList values{text(e.EmployeeName),
                        text(e.Code),
                        e.DepartmentID > 0 ? QVariant(e.DepartmentID) : QVariant(),
                        int(e.Gender),
                        DbDateText(e.Birthday.date()),
                        text(e.Job),
                        text(e.Education),
                        text(e.Telephone),
                        text(e.Address),
                        text(e.Remark),
                        text(photo),
                        pin.protectedText,
                        pin.key,
                        e.EmployeesID,
                        int(e.Flag),
                        int(e.ValidNum),
                        DbDateText(validHour),
                        text(e.ExtInfo[0]),
                        text(e.ExtInfo[1]),
                        text(e.ExtInfo[2]),
                        text(e.ExtInfo[3])};
    // A missing NFC number is written as -1 in both halves; any other number is split into its
    // high and low words.
    if (m_flavour == ServiceFlavour::Access)
        values << (e.NFCNumber == kNoCardNumber ? -1 : CardHighWord(e.NFCNumber))
               << (e.NFCNumber == kNoCardNumber ? -1 : CardLowWord(e.NFCNumber));
    else
        values << e.Care;
    return values;
}

EmployeeListTerms EmployeeListFilter(const CEmployeeFilter* filter, ServiceFlavour flavour)
{
    EmployeeListTerms terms;
    // Without a filter there are no conditions and no values, so the list covers all employees.
    if (!filter)
        return terms;
    if (!filter->Name.isEmpty()) {
        terms.employee << QStringLiteral("e.EmployeeName LIKE ? ESCAPE '\\'");
        terms.employeeValues << LikeContains(filter->Name);
    }
    // 0 stands for any department, whereas the employee number below uses -1 for any and is
    // ignored outside the Access flavour.
    if (filter->DepartmentID != 0) {
        terms.employee << QStringLiteral("e.DepartmentID = ?");
        terms.employeeValues << filter->DepartmentID;
    }
    if (filter->EmployeesID != -1 && flavour == ServiceFlavour::Access) {
        terms.employee << QStringLiteral("e.EmployeesID = ?");
        terms.employeeValues << filter->EmployeesID;
    }
    // Any other state adds no condition, so those who left and those present are not told apart.
    if (filter->State == 0 || filter->State == 1)
        terms.state = filter->State;
    if (!filter->Card.isEmpty()) {
        // Parsed as unsigned and then cast, so numbers above the signed 64-bit range keep their
        // bits. Text that is not a decimal number parses as 0, and the filter then looks for card
        // 0.
        const qint64 card = qint64(filter->Card.trimmed().toULongLong());
        terms.card = QStringLiteral("c.CardLow = ? AND c.CardHigh = ?");
        terms.cardValues << CardLowWord(card) << CardHighWord(card);
    }
    return terms;
}

QString EmployeeListTerms::EmployeeTerms() const
{
    // The card condition is left out on purpose: these terms use only the alias e, so they also
    // fit queries that do not join Card. Neither state condition adds a parameter, so
    // employeeValues alone fills the placeholders.
    QStringList conditions = employee;
    if (state == 0)
        conditions << QStringLiteral("e.ModifyFlag NOT IN (2, 4)");
    else if (state == 1)
        conditions << kLeftCondition;
    return conditions.join(QStringLiteral(" AND "));
}

QString EmployeeListTerms::Where(QVariantList& params) const
{
    const QString own = EmployeeTerms();
    QStringList conditions;
    if (!own.isEmpty())
        conditions << own;
    // Values are appended in the order of their placeholders, the employee terms first and the
    // card second. The list is not cleared, so a caller may have put earlier parameters in it.
    params << employeeValues;
    if (!card.isEmpty()) {
        conditions << card;
        params << cardValues;
    }
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString EmployeeListCondition(const CEmployeeFilter* filter, ServiceFlavour flavour, QVariantList& params)
{
    // The query that takes this text must use the aliases e for Employee and, with a card filter,
    // c for Card. The text is empty or starts with its own WHERE.
    return EmployeeListFilter(filter, flavour).Where(params);
}

namespace {

// The count of an employee list without a card filter: the employees it lists, plus the further
// cards of those with several (each card of an employee is a row of its own). Present employees
// are counted as all but those who left, which the state index finds without reading the others;
// the further cards are looked for only where some owner has more than one card. OneRowEach
// tells whether each listed employee is one row.
BoundStatement EmployeeListCount(const EmployeeListTerms& terms)
{
    auto where = [](const QStringList& conditions) {
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    };
    const QString employees = QStringLiteral("(SELECT count(*) FROM Employee e%1)");
    QString listed = employees.arg(where(terms.employee));
    QVariantList values = terms.employeeValues;
    // Present employees are a difference of two counts under the same filter: with 500 matching
    // employees of whom 40 left, 500 - 40 = 460. The filter's placeholders thus appear twice, so
    // its values are bound twice.
    if (terms.state == 0) {
        listed += QStringLiteral(" - ") + employees.arg(where(terms.employee + QStringList{kLeftCondition}));
        values << terms.employeeValues;
    } else if (terms.state == 1) {
        // Replaces the plain count instead of subtracting from it; the filter appears once, so the
        // values stand as they are.
        listed = employees.arg(where(terms.employee + QStringList{kLeftCondition}));
    }
    const QString own = terms.EmployeeTerms();
    // The CASE first compares owned cards with distinct owners. With 10 cards, 2 of them free, and
    // 8 owners, 10 - 2 = 8 and the answer is 0 at once. With 7 owners the ELSE part runs and
    // counts card rows less their owners, under the same filter: an employee with 3 cards adds 2
    // to the rows he already has in Listed.
    const QString further = QStringLiteral(
        "CASE WHEN (SELECT count(*) FROM Card) - (SELECT count(*) FROM Card WHERE EmployeeID IS NULL) "
        "= (SELECT count(DISTINCT EmployeeID) FROM Card) THEN 0 "
        "ELSE (SELECT count(*) - count(DISTINCT c.EmployeeID) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID "
        "WHERE c.EmployeeID IN (SELECT EmployeeID FROM Card WHERE EmployeeID IS NOT NULL GROUP BY EmployeeID "
        "HAVING count(*) > 1)%1) END")
                                .arg(own.isEmpty() ? QString() : QStringLiteral(" AND ") + own);
    // The further-cards part stands after Listed in the statement, so its values go last. With
    // state 0 the filter values are bound three times in all.
    values << terms.employeeValues;
    return {QStringLiteral("SELECT Listed + Further AS TotalNum, Further = 0 AS OneRowEach FROM "
                           "(SELECT %1 AS Listed, %2 AS Further) AS Counted")
                .arg(listed, further),
            values};
}

} // namespace

void EmployeeListHeader(CEmployeeData& e, const QueryPage& span)
{
    // The header travels in an ordinary employee record: DepartmentID carries the page,
    // EmployeesID the number of pages, and EmployeeID -1 tells it from an employee.
    e = CEmployeeData();
    e.EmployeeID = -1;
    e.DepartmentID = span.page;
    e.EmployeesID = span.pages;
}

namespace {

// An employee of a row of Employee joined to his card (CardLow, CardHigh).
void EmployeeFromRow(CDataBase& row, CEmployeeData& e, ServiceFlavour flavour)
{
    // Fields are read by name because the queries select e.*, whose column order is that of the
    // table.
    auto text = [&row](const char* name) { return row.GetField(QString::fromLatin1(name)).toString(); };
    auto number = [&row](const char* name, int ifNull) {
        const QString column = QString::fromLatin1(name);
        return row.IsNullField(column) ? ifNull : row.GetField(column).toInt();
    };
    // Reset first, so nothing of a previous row remains when the same record is filled again.
    e = CEmployeeData();
    e.EmployeeID = number("EmployeeID", -1);
    e.EmployeeName = text("EmployeeName");
    e.Code = text("Code");
    // Reverses EmployeeValues(), which writes NULL for an employee without a department.
    e.DepartmentID = number("DepartmentID", -1);
    e.Gender = quint8(number("Gender", 0));
    e.Birthday = ParseDbDate(text("Birthday"));
    e.Job = text("Job");
    e.Education = text("Education");
    e.Telephone = text("Telephone");
    e.Address = text("Address");
    e.Remark = text("Remark");
    e.Photo = text("Photo");
    // Both halves come from the LEFT JOIN and are NULL for an employee without a card.
    e.CardNumber = CardFromRow(row, QStringLiteral("CardHigh"), QStringLiteral("CardLow"));
    if (flavour == ServiceFlavour::Access)
        e.NFCNumber = CardFromRow(row, QStringLiteral("NFCHigh"), QStringLiteral("NFCLow"));
    else
        e.Care = number("Care", 0);
    e.Password = ReadPin(text("Password"));
    e.EmployeesID = number("EmployeesID", -1);
    e.Flag = quint8(number("Flag", 0));
    e.ValidNum = quint8(number("ValidNum", 0));
    e.ValidDate = ParseDbDate(text("ValidDate"));
    // The columns are numbered from 1 and the array from 0, so ExtInfo1 fills ExtInfo[0]. The
    // temporary byte array lives until the call has returned, so the pointer stays valid.
    for (int i = 0; i < 4; ++i)
        e.ExtInfo[i] = text(QStringLiteral("ExtInfo%1").arg(i + 1).toLatin1().constData());
    // Someone who left counts as left both before and after his removal; a NULL mark reads as 0,
    // which is not left.
    const int mark = number("ModifyFlag", 0);
    e.Left = mark == ModifyFlagRule::EmployeeLeft || mark == ModifyFlagRule::EmployeeRemoved ? 1 : 0;
}

} // namespace

int CDataService::EmployeeList(int page, int pageSize, RecordCallback<CEmployeeData> callback, void* context,
                               const CEmployeeFilter* filter)
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    const EmployeeListTerms terms = EmployeeListFilter(filter, m_flavour);
    QVariantList params;
    const QString where = terms.Where(params);
    // The LEFT JOIN keeps employees without a card. One with two cards gives two rows, so rows and
    // employees can differ in number.
    const QString tables = QStringLiteral("Employee e LEFT JOIN Card c ON c.EmployeeID = e.EmployeeID");
    const QString columns = QStringLiteral("e.*, c.CardLow, c.CardHigh");
    // Name ties in the order of the keys below; an employee's cards by their numbers.
    PagedQuery query{QStringLiteral("SELECT COUNT(*) AS TotalNum FROM ") + tables + where,
                     QStringLiteral("SELECT %1 FROM %2%3 ORDER BY e.EmployeeName, e.EmployeeID, c.CardHigh, "
                                    "c.CardLow & 4294967295")
                         .arg(columns, tables, where),
                     params};
    // A card filter lists one row at most. Otherwise, while each listed employee is one row, the
    // pages are found by the employees' keys alone (the name index, or the index of the present
    // ones), and the card joined for the rows of the page only.
    if (terms.card.isEmpty()) {
        const BoundStatement count = EmployeeListCount(terms);
        // The plain count over the join is replaced, and so are its parameters, since this
        // statement can repeat the filter values.
        query.countSql = count.sql;
        query.countParams = count.params;
        PageSeek& seek = query.seek;
        // Names can repeat, so EmployeeID completes the key and gives each employee a definite
        // place between pages.
        seek.keys = QStringList{QStringLiteral("e.EmployeeName"), QStringLiteral("e.EmployeeID")};
        seek.keyTables = QStringLiteral("Employee e");
        seek.columns = columns;
        seek.tables = tables;
        // The same terms serve all three positions. They name only e, so they are valid on
        // keyTables, where Card is not joined.
        seek.where = seek.whereAfter = seek.whereBefore = terms.EmployeeTerms();
        // Names the column of the count statement that tells whether the key search applies; it is
        // 0 as soon as a listed employee has a further card.
        seek.oneRowEach = QStringLiteral("OneRowEach");
    }
    const ServiceFlavour flavour = m_flavour;
    const PagedRecord<CEmployeeData> fill{
        EmployeeListHeader,
        [flavour](CDataBase& row, CEmployeeData& e) { EmployeeFromRow(row, e, flavour); }};
    return ListPaged(db, query, page, pageSize, m_stop, fill, callback, context);
}

int CDataService::EmployeeRead(int employeeId, CEmployeeData& employee)
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // Takes the first card in the same order as the list. The mask sorts a low word stored as a
    // negative number by its unsigned value: -1 counts as 4294967295 and comes after 5, not before
    // it.
    result = db.Query(QStringLiteral("SELECT e.*, c.CardLow, c.CardHigh FROM Employee e LEFT JOIN Card c ON "
                                     "c.EmployeeID = e.EmployeeID WHERE e.EmployeeID = ? ORDER BY c.CardHigh, "
                                     "c.CardLow & 4294967295 LIMIT 1"),
                      {employeeId});
    if (result < 0)
        return result;
    // An unknown id is not an error: the result is 0 and the caller's record is left untouched. A
    // found employee gives 1.
    if (!db.HasData())
        return 0;
    EmployeeFromRow(db, employee, m_flavour);
    return 1;
}

// The checks of add and update; freeCard: 1 when the record's card has a Card row without owner.
int CDataService::ValidateEmployee(CDataBase& db, CEmployeeData& e, bool adding, int& freeCard) const
{
    freeCard = 0;
    int result = 0;
    if (adding || (e.ChangeMask & (EmployeeChange::Name | EmployeeChange::Code))) {
        // Name and code must be unique as a pair, not each by itself. A null code is compared as
        // '' because that is how it is stored. The record's own row is excluded; a new record
        // comes with -1.
        result = db.Query(QStringLiteral("SELECT EmployeeID FROM Employee WHERE EmployeeName = ? AND Code = ? AND EmployeeID <> ?"),
                          {e.EmployeeName, e.Code.isNull() ? QStringLiteral("") : e.Code, e.EmployeeID});
        if (result < 0)
            return result;
        // Only flagged here, so the card check below still runs and both problems can be reported
        // together.
        if (db.HasData())
            e.ErrorFlags |= EmployeeInvalid::DuplicateNameAndCode;
    }
    if ((adding || (e.ChangeMask & EmployeeChange::Card)) && e.CardNumber != kNoCardNumber) {
        // Three outcomes: no row leaves freeCard at 0 and BindCard() will insert one; a row
        // without owner sets it to 1 and the row is reused; a row with an owner is either refused
        // or his own.
        result = db.Query(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = ? AND CardHigh = ?"),
                          {CardLowWord(e.CardNumber), CardHighWord(e.CardNumber)});
        if (result < 0)
            return result;
        if (db.HasData()) {
            if (!db.IsNullField(0) && db.GetField(0).toInt() != e.EmployeeID) {
                e.ErrorFlags |= EmployeeInvalid::CardOwned;
                return ServiceError::InvalidFields;
            }
            // For his own card the Card bit is cleared in the record itself, so EmployeeUpdate()
            // then neither releases nor binds a card, nor raises the level on its account.
            if (db.IsNullField(0))
                freeCard = 1;
            else
                e.ChangeMask &= ~EmployeeChange::Card; // his own card: nothing to change
        }
    }
    return (e.ErrorFlags & EmployeeInvalid::DuplicateNameAndCode) ? ServiceError::InvalidFields : 0;
}

int CDataService::BindCard(CDataBase& db, const CEmployeeData& e, bool freeCardRow) const
{
    // freeCardRow has to be what ValidateEmployee() found for this card: it chooses between taking
    // over the existing row and inserting a new one. A reused row keeps its AddTime and AddNum.
    if (freeCardRow)
        return db.Excute(QStringLiteral("UPDATE Card SET EmployeeID = ? WHERE CardLow = ? AND CardHigh = ?"),
                         {e.EmployeeID, CardLowWord(e.CardNumber), CardHighWord(e.CardNumber)});
    return db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddTime, AddNum) "
                                    "VALUES (?, ?, ?, 0, ?, ?)"),
                     {CardLowWord(e.CardNumber), CardHighWord(e.CardNumber), e.EmployeeID,
                      DbDateText(QDateTime::currentDateTime()), TakeCardAddNum()});
}

namespace {

// Trims name and PIN; 0, or -3502 for an empty name, a PIN that is not 6 characters, or a card
// that expires at a date the controllers cannot hold (checked when the record is new or either of
// its two fields changes: a stored one is sent as the nearest date they hold).
int CheckNameAndPin(CEmployeeData& e, bool adding)
{
    // Problems are collected as flags rather than returned one by one, so an empty name and a bad
    // PIN are reported in one call.
    e.ErrorFlags = 0;
    e.EmployeeName = e.EmployeeName.trimmed();
    e.Password = e.Password.trimmed();
    if (e.EmployeeName.isEmpty())
        e.ErrorFlags |= EmployeeInvalid::EmptyName;
    // An empty PIN means none and is allowed. The length counts after trimming, so five digits and
    // a space are refused, and a PIN of spaces becomes no PIN.
    if (!e.Password.isEmpty() && e.Password.size() != 6)
        e.ErrorFlags |= EmployeeInvalid::PinLength;
    const bool validityChanged = adding || (e.ChangeMask & (EmployeeChange::Flag3 | EmployeeChange::ValidDate));
    if (validityChanged && (e.Flag & EmployeeFlag::Expires) && !controller_dates::HoldsValidity(e.ValidDate))
        e.ErrorFlags |= EmployeeInvalid::ValidDate;
    return e.ErrorFlags ? ServiceError::InvalidFields : 0;
}

} // namespace

int CDataService::InsertEmployee(CDataBase& tx, CEmployeeData& added, bool freeCardRow, const QString& givenPhoto,
                                 const IdRange& ids) const
{
    // The id comes first because the photo name, the row and the card binding all use it.
    int r = AllocateId(added.EmployeeID, tx, ids);
    if (r < 0)
        return r;
    added.Photo = givenPhoto.isEmpty() ? QString() : PhotoNameFor(added.EmployeeID, givenPhoto);
    // A new employee with a card, a PIN or, in the Access flavour, an NFC number starts at the
    // credentials level; one without any of them starts at 0.
    const bool credential = added.CardNumber != kNoCardNumber || !added.Password.isEmpty()
                            || (m_flavour == ServiceFlavour::Access && added.NFCNumber != kNoCardNumber);
    // EmployeeID is put in front and ModifyFlag behind, in columns and values alike. This moves
    // the PIN by one place, to 1 + 11 = 12 in the check below.
    const QStringList columns = QStringList{QStringLiteral("EmployeeID")} + EmployeeColumns()
                                + QStringList{QStringLiteral("ModifyFlag")};
    const QVariantList values = QVariantList{added.EmployeeID} + EmployeeValues(added, added.Photo)
                                + QVariantList{credential ? ModifyFlagRule::EmployeeCredentials : 0};
    if (!added.Password.isEmpty() && values[1 + kPinColumn].toString().isEmpty())
        return int(DbError::Failed); // the PIN cannot be protected: store nothing
    // One placeholder is made for each column, so a column added to EmployeeColumns() needs no
    // change here.
    r = tx.Excute(QStringLiteral("INSERT INTO Employee (%1) VALUES (%2)")
                      .arg(columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                  values);
    if (r < 0 || added.CardNumber == kNoCardNumber)
        return r;
    return BindCard(tx, added, freeCardRow);
}

int CDataService::EmployeeAdd(CEmployeeData& e)
{
    int result = CheckNameAndPin(e, true);
    if (result < 0)
        return result;
    CDataBase db(m_stop);
    if ((result = OpenDatabase(db)) < 0)
        return result;
    int freeCard = 0;
    // The checks and the insert work on a copy, so after a failure the caller's record has no new
    // id or photo name, only the error flags.
    CEmployeeData added = e;
    added.EmployeeID = -1;
    if ((result = ValidateEmployee(db, added, true, freeCard)) < 0) {
        e.ErrorFlags = added.ErrorFlags;
        return result;
    }
    // The connection used for the checks is closed before the transaction starts its own work.
    db.Close();
    result = InTransaction(
        [&](CDataBase& tx) { return InsertEmployee(tx, added, freeCard != 0, e.Photo, IdRanges::Employee); });
    if (result < 0)
        return result;
    e.EmployeeID = added.EmployeeID;
    e.Photo = added.Photo;
    return result;
}

// ChangeMask does not limit which columns are written: apart from the PIN, all of
// EmployeeColumns() is stored from the record. Callers must therefore pass a complete record, as
// from EmployeeRead(), with the mask naming what differs. The mask decides the checks, the PIN,
// the card, the photo name and the level raised.
int CDataService::EmployeeUpdate(CEmployeeData& e)
{
    int result = CheckNameAndPin(e, false);
    if (result < 0)
        return result;
    CDataBase db(m_stop);
    if ((result = OpenDatabase(db)) < 0)
        return result;
    int freeCard = 0;
    if ((result = ValidateEmployee(db, e, false, freeCard)) < 0)
        return result;
    db.Close();
    // The new name is held in a local and reaches the caller's record only when the transaction
    // has succeeded.
    QString photo = e.Photo;
    result = InTransaction([&](CDataBase& tx) {
        int r = 0;
        if (e.ChangeMask & (EmployeeChange::Name | EmployeeChange::Card)) {
            if ((r = ModifyFlagRule::MarkFaceChanged(tx, e.EmployeeID)) < 0)
                return r;
        }
        // His present cards are released before the new one is bound; in the reverse order this
        // statement would free the new card as well. With kNoCardNumber it is the whole change:
        // the cards stay in the table without an owner.
        if ((e.ChangeMask & EmployeeChange::Card)
            && (r = tx.Excute(QStringLiteral("UPDATE Card SET EmployeeID = NULL, CardState = 0 WHERE EmployeeID = ?"),
                              {e.EmployeeID}))
                   < 0)
            return r;
        // A new name is made only for a changed, non-empty photo. Otherwise the text in the record
        // is stored as it is, and an empty one clears the column.
        if ((e.ChangeMask & EmployeeChange::Photo) && !e.Photo.isEmpty())
            photo = PhotoNameFor(e.EmployeeID, e.Photo);
        // The PIN is written only when it was changed: a stored PIN this installation's key cannot
        // open reads as none, and writing that back would lose it.
        const bool pinChanged = (e.ChangeMask & EmployeeChange::Password) != 0;
        const QStringList columns = EmployeeColumns();
        const QVariantList all = EmployeeValues(e, photo);
        // Returning an error here fails the step before the employee's row is written.
        if (pinChanged && !e.Password.isEmpty() && all[kPinColumn].toString().isEmpty())
            return int(DbError::Failed);
        QStringList assignments;
        QVariantList values;
        // Columns and values run in parallel by index, so both must skip the same two places, the
        // PIN and its key.
        for (int i = 0; i < columns.size(); ++i) {
            if (!pinChanged && (i == kPinColumn || i == kPinKeyColumn))
                continue;
            assignments << columns[i] + QStringLiteral(" = ?");
            values << all[i];
        }
        const auto raise = ModifyFlagRule::RaiseUnlessLeft(EmployeeUpdateLevel(e.ChangeMask, m_flavour));
        assignments << raise.sql;
        // The parameters follow the placeholders: the column values, then those of the raise
        // expression, then the id of the WHERE clause.
        r = tx.Excute(QStringLiteral("UPDATE Employee SET %1 WHERE EmployeeID = ?").arg(assignments.join(QStringLiteral(", "))),
                      values + raise.params + QVariantList{e.EmployeeID});
        // The Card bit may have been cleared by ValidateEmployee() when the card was already his,
        // and then there is nothing to bind.
        if (r < 0 || !(e.ChangeMask & EmployeeChange::Card) || e.CardNumber == kNoCardNumber)
            return r;
        return BindCard(tx, e, freeCard != 0);
    });
    if (result >= 0)
        e.Photo = photo;
    return result;
}

namespace {

// The steps of one employee, inside the caller's transaction.
int LeaveOn(CDataBase& db, int employeeId)
{
    // The mark is set outright, whatever it was, and it is what DeleteOn() later checks.
    const int r = db.Excute(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"),
                            {ModifyFlagRule::EmployeeLeft, employeeId});
    return r < 0 ? r : db.Excute(QStringLiteral("UPDATE BioFeature SET ModifyFlag = 0 WHERE EmployeeID = ?"), {employeeId});
}

int ReturnOn(CDataBase& db, int employeeId)
{
    // Replaces the mark of someone who left, which an ordinary update does not do, and puts him at
    // the credentials level.
    return db.Excute(QStringLiteral("UPDATE Employee SET ModifyFlag = ? WHERE EmployeeID = ?"),
                     {ModifyFlagRule::EmployeeCredentials, employeeId});
}

// photo: the stored name of the deleted employee's photo, removed by the caller once the delete
// is stored.
int DeleteOn(CDataBase& db, int employeeId, QString& photo)
{
    int r = db.Query(QStringLiteral("SELECT Photo, ModifyFlag FROM Employee WHERE EmployeeID = ?"), {employeeId});
    // An id without a row returns the query's own result, so deleting a missing employee is not
    // reported as an error and no photo name is set.
    if (r < 0 || !db.HasData())
        return r;
    // Set even when the checks below refuse the delete, so the caller must look at the result
    // before it removes the file.
    photo = db.GetField(0).toString();
    const int mark = db.GetField(1).toInt();
    // Deleting needs the mark EmployeeRemoved. One who left but is not yet marked removed gives
    // NotRemoved, and any other mark gives NotLeft.
    if (mark == ModifyFlagRule::EmployeeLeft)
        return EmployeeError::NotRemoved;
    if (mark != ModifyFlagRule::EmployeeRemoved)
        return EmployeeError::NotLeft;
    // Cards and event records outlive the employee and only lose the reference to him. Each later
    // step runs only while r is not negative, so the first failure is what gets returned.
    r = db.Excute(QStringLiteral("UPDATE Card SET EmployeeID = NULL, CardState = 0 WHERE EmployeeID = ?"), {employeeId});
    for (const char* table : {"EventRecord", "EventRecordRT"}) {
        if (r >= 0)
            r = db.Excute(QStringLiteral("UPDATE %1 SET EmployeeID = NULL WHERE EmployeeID = ?").arg(QLatin1String(table)),
                          {employeeId});
    }
    if (r >= 0)
        r = db.Excute(QStringLiteral("DELETE FROM Employee WHERE EmployeeID = ?"), {employeeId});
    // His face registration is handled: the next face pass removes him from the terminals.
    if (r >= 0)
        r = db.Excute(QStringLiteral("UPDATE BioFeature SET ModifyFlag = 0 WHERE EmployeeID = ?"), {employeeId});
    return r;
}

} // namespace

int CDataService::EmployeeBatch(EmployeeStep step, const std::vector<int>& employeeIds, std::vector<int>& results,
                                const std::function<bool()>& goOn)
{
    // One slot for each id, at the same index as its result; only the Delete step fills them.
    std::vector<QString> photos(employeeIds.size());
    const int result = InBatch(int(employeeIds.size()), goOn, [&](CDataBase& db, int i) {
        const int id = employeeIds[size_t(i)];
        switch (step) {
        case EmployeeStep::Delete: return DeleteOn(db, id, photos[size_t(i)]);
        case EmployeeStep::Leave: return LeaveOn(db, id);
        case EmployeeStep::Return: return ReturnOn(db, id);
        }
        // Reached only by a step value outside the three cases.
        return DbError::Failed;
    }, results);
    // Files are removed after the batch has returned, since a deleted file could not be brought
    // back if the database work failed. A file that cannot be removed does not change the result.
    for (size_t i = 0; i < results.size(); ++i) {
        if (const QString path = PhotoPath(photos[i]); results[i] >= 0 && !path.isEmpty())
            QFile::remove(path);
    }
    return result;
}

int CDataService::EmployeeStepOne(EmployeeStep step, int employeeId)
{
    std::vector<int> results;
    // A single step is a batch of one, so it follows the same rules as a larger one; OneResult()
    // turns the batch result and the one entry into a single code.
    return OneResult(EmployeeBatch(step, {employeeId}, results, Always), results);
}

int CDataService::EmployeeLeft(int employeeId)
{
    return EmployeeStepOne(EmployeeStep::Leave, employeeId);
}

int CDataService::EmployeeReinstated(int employeeId)
{
    return EmployeeStepOne(EmployeeStep::Return, employeeId);
}

int CDataService::EmployeeDel(int employeeId)
{
    // Called straight after EmployeeLeft() this gives NotRemoved; it succeeds once the employee's
    // mark has become EmployeeRemoved.
    return EmployeeStepOne(EmployeeStep::Delete, employeeId);
}
