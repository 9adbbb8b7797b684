/*
 * Turns the operator's filter form into a database query, with one pane class for each kind of
 * record. When a form is built, AddFilterRows creates its rows and fills their options from
 * language texts, fixed numbers or look-up statements. On Query, ReadForm copies the rows into the
 * pane's filter by row id, and MakeJob then makes a job from that filter: a statement, a reader
 * that turns a database row into cells, and in some forms a refusal code. MakeJob does not read
 * the rows, so paging repeats the last query even after the form was edited. Column lists are
 * function statics shared by all panes of a class, and MakeAcQueryPane creates the panes by class
 * name.
 */
#include "access/query/panes/QueryPanes.h"

#include "access/query/QueryTexts.h"

#include "access/query/panes/RealTimeResult.h"

#include "access/personnel/employee/EmployeePickers.h"

#include "access/service/DataService.h"
#include "controller/ControllerFactory.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"
#include "ui/propgrid/PropKinds.h"

namespace {
using namespace QueryTexts;

// Stands for no filter where 0 is a real value: the status row numbers its options from 0. The
// access group rows use it too.
constexpr uint32_t kAnyStatus = 0xFFFFFFFFu; // -1 as option data
// The field numbers run from 0 to 3. The statement in ReadExtraFieldNames has that range written
// out, so a change here must be made there as well.
constexpr int kExtraFields = 4;

// Shorthand for a text of language type 1. Texts of another type, such as kTimeTitle, are written
// out in full.
constexpr QueryText T(unsigned mainId, unsigned id)
{
    return QueryText{1, mainId, id};
}

// Has main id 0 like the extra field titles in EmployeeColumns, but type 0 where those have type
// 1.
constexpr QueryText kTimeTitle{0, 0, 17};
constexpr QueryText kSnapshotTitle{1, kSnapshots, 4};
constexpr QueryText kDepartmentRow = T(kEmployees, 4);
constexpr QueryText kNameRow = T(kEmployees, 2);
constexpr QueryText kCodeRow = T(kEmployees, 3);
constexpr QueryText kCardRow = T(kEmployees, 13);
constexpr QueryText kLinkRow = T(kControllers, 2);

std::vector<QueryColumnSpec> EventColumns(bool realTime)
{
    std::vector<QueryColumnSpec> columns{
        {T(kEvents, 2), 110, 10, false}, {T(kEvents, 3), 70, 8, true},  {T(kEvents, 4), 70, 4, false},
        {T(kEmployees, 3), 70, 8, false}, {kTimeTitle, 130, 4, false},      {T(kEvents, 5), 70, 4, false},
        {T(kEvents, 6), 70, 4, false},    {T(kEvents, 7), 70, 4, false}};
    // The extra column goes last, so the eight before it keep the same positions in the stored and
    // the real-time list.
    if (realTime)
        columns.push_back({kSnapshotTitle, 135, 4, false});
    return columns;
}

std::vector<QueryColumnSpec> AlarmColumns(bool realTime)
{
    std::vector<QueryColumnSpec> columns{{T(kAlarms, 2), 110, 10, false},
                                         {kTimeTitle, 140, 8, false},
                                         {T(kAlarms, 3), 80, 4, false},
                                         {T(kAlarms, 4), 110, 4, false}};
    if (realTime)
        columns.push_back({kSnapshotTitle, 135, 4, false});
    return columns;
}

// The door's ten columns, as the door and the doors-of-a-person queries list them.
std::vector<QueryColumnSpec> DoorColumns()
{
    // One width for each pass of the loop below, so both must change together.
    const int widths[] = {90, 90, 70, 85, 65, 90, 65, 110, 60, 55};
    std::vector<QueryColumnSpec> columns;
    // Text ids start at 1 while the widths start at 0. For i = 7 this gives text 8, width 110,
    // print width 4 and numeric sorting; the last three columns sort as numbers.
    for (unsigned i = 0; i < 10; ++i)
        columns.push_back({T(kDoors, i + 1), widths[i], i == 0 ? 10 : i == 1 ? 8 : 4, i >= 7});
    return columns;
}

// The employee columns, with or without the status and the access build's group, flags and valid
// date; the extra fields take their names last.
std::vector<QueryColumnSpec> EmployeeColumns(bool withStatus, bool accessFields = true)
{
    // The order here is the column order of the result. EmployeeRowCells is given the same two
    // choices, status and access fields, so a column added here has to be checked against that
    // reader.
    std::vector<QueryColumnSpec> columns{{T(kEmployeeColumns, 6), 80, 4, false},
                                         {T(kEmployeeColumns, 7), 60, 10, false}};
    if (withStatus)
        columns.push_back({T(kEmployees, 24), 60, 8, false});
    columns.push_back({T(kEmployeeColumns, 8), 80, 8, false});
    columns.push_back({T(kEmployeeColumns, 9), 60, 4, true});
    // Pairs of text id and width. The gaps in the ids are intended: only the listed texts become
    // columns.
    const std::pair<unsigned, int> rest[] = {{10, 66}, {11, 44}, {12, 66}, {14, 80},  {15, 44}, {16, 80},
                                             {17, 100}, {18, 66}, {19, 80}, {20, 100}, {23, 100}};
    // Without the access fields the ids 10, 11, 12 and 14 drop out and 15 and above stay. With the
    // status column this makes 20 columns for the access build and 16 for the attendance build.
    for (const auto& [id, width] : rest)
        if (accessFields || id > 14)
            columns.push_back({T(kEmployeeColumns, id), width, 4, false});
    // Main id 0 marks the title as an extra field name, and i is the number of the field, not a
    // text id.
    for (unsigned i = 0; i < kExtraFields; ++i)
        columns.push_back({QueryText{1, 0, i}, 100, 4, false});
    return columns;
}

std::vector<QueryColumnSpec> Joined(std::vector<QueryColumnSpec> first, const std::vector<QueryColumnSpec>& second)
{
    // The first list is taken by value, so appending leaves the caller's list alone.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Options numbered from data 1 with consecutive texts.
void AddNumberedOptions(CProperty& row, unsigned mainId, unsigned firstText, int count, uint32_t firstData = 1)
{
    // Text and data advance together. First text 10 with count 7 gives texts 10 to 16 the data 1
    // to 7; the employee status passes first text 25, count 2 and first data 0, so texts 25 and 26
    // get 0 and 1.
    for (int i = 0; i < count; ++i)
        row.AddOption(T(mainId, firstText + unsigned(i)).Get(), firstData + uint32_t(i));
}

// The link row: the serial ports, then each TCP address of the controllers by its text.
CProperty* AddLinkRow(CAcDockQueryPane& pane, CProperty& group, uint32_t id)
{
    // The no-filter option has data 0, which leaves 1 upwards for the links.
    CProperty* row = pane.AddOptionRow(group, kLinkRow, id, T(kControllers, 6));
    const QString com = LangText(0, 0, 10);
    // A serial port's data is its port number, from 1 to kSerialLinkCount. LinkOf relies on this
    // split.
    for (int port = 1; port <= kSerialLinkCount; ++port)
        row->AddOption(com + QStringLiteral(" %1").arg(port), uint32_t(port));
    // Addresses are numbered after the last serial port. Such a number is just the place in this
    // list and may mean another address once the controllers change, so it must not be stored or
    // used as a key.
    pane.AddLookupOptions(*row,
                          QStringLiteral("SELECT DISTINCT CommString FROM Controller WHERE CommMode = 1 ORDER BY CommString"),
                          kSerialLinkCount + 1);
    return row;
}

// Row cells that show card numbers in the given card format.
QueryRowCells InCardFormat(QStringList (*cells)(CDataBase&, int), int cardFormat)
{
    // The function pointer and the format are captured by value. The format is read once when the
    // job is made, so all rows of that job show their cards alike, and the reader holds no
    // reference to the pane.
    return [cells, cardFormat](CDataBase& db) { return cells(db, cardFormat); };
}

QueryLink LinkOf(const CProperty* row)
{
    // A missing row gives a default link.
    QueryLink link;
    if (row != nullptr) {
        link.data = int(row->GetCurOptionItemData());
        // Data above kSerialLinkCount is an address, whose number has no meaning outside the list,
        // so the option's text is taken along. The value kSerialLinkCount + 1 is the first
        // address; for a serial port or no filter the text stays empty.
        if (link.data > kSerialLinkCount)
            link.text = row->GetOptionByData(uint32_t(link.data));
    }
    return link;
}
} // namespace

// ---- events ----

QueryColumns& CAcDockQueryEvent::Columns()
{
    // Two statics, not one set up from m_realTime: a static is built once, so the first form
    // opened would otherwise fix the columns for both kinds. It also keeps the width and order
    // changes of the two lists apart.
    static QueryColumns stored(T(kResultNames, 5), EventColumns(false));
    static QueryColumns realTime(T(kResultNames, 7), EventColumns(true));
    return m_realTime ? realTime : stored;
}

void CAcDockQueryEvent::AddFilterRows(CProperty& group)
{
    CProperty* department = AddOptionRow(group, kDepartmentRow, kDepartment, T(kEmployeeColumns, 1));
    // Look-up statements give the text first and the data second; AddLookupOptions depends on that
    // order.
    AddLookupOptions(*department, QStringLiteral("SELECT DepartmentName, DepartmentID FROM Department ORDER BY DepartmentID"));
    AddTextRow(group, kNameRow, kName, 100);
    AddTextRow(group, kCodeRow, kCode, 20);
    AddTextRow(group, T(kEvents, 6), kDoor, 100);
    CProperty* reader = AddOptionRow(group, T(kReaders, 5), kReader, T(kForm, 1));
    // The left joins keep readers that have no door or controller. COALESCE is needed because
    // joining a NULL with || makes the whole text NULL; a reader In without a door shows as
    // "--In".
    AddLookupOptions(*reader, QStringLiteral(
        "SELECT COALESCE(Controller.CtrlName, '') || '-' || COALESCE(Door.DoorName, '') || '-' || COALESCE(Reader.ReaderName, ''),"
        " Reader.ReaderID FROM Reader LEFT JOIN Door ON Door.DoorID = Reader.DoorID"
        " LEFT JOIN Controller ON Controller.CtrlID = Door.CtrlID ORDER BY Reader.ReaderID"));
    CProperty* type = AddOptionRow(group, T(kEvents, 2), kType, T(kForm, 2));
    // Texts 10 to 16 become data 1 to 7.
    AddNumberedOptions(*type, kEvents, 10, 7);
    // These data are fixed values that EventQuery receives as they are, not list positions; 8, 9
    // and 11 have no option here. Renumbering them would change what is asked for.
    type->AddOption(T(kEvents, 19).Get(), 10);  // the controller's state events: named as a type, not a door result
    type->AddOption(T(kEvents, 21).Get(), 12);
    type->AddOption(T(kEvents, 22).Get(), 13);
    AddDateRange(group, kFrom, kTo);
}

void CAcDockQueryEvent::ReadForm()
{
    m_filter.departmentId = OptionOf(kDepartment);
    m_filter.employeeName = TextOf(kName);
    m_filter.employeeCode = TextOf(kCode);
    m_filter.doorName = TextOf(kDoor);
    m_filter.readerId = OptionOf(kReader);
    m_filter.eventOption = OptionOf(kType);
    m_filter.from = DateOf(kFrom);
    m_filter.to = DateOf(kTo);
    // Depends on the command that started the query, not on a row, so it has to be copied here for
    // later pages to search the same way.
    m_filter.fuzzy = Fuzzy();
}

QueryJob CAcDockQueryEvent::MakeJob() const
{
    QueryJob job;
    // The statement and the row reader below are chosen by the same flag. They must stay a pair,
    // since the reader takes its fields from the rows of this statement.
    job.statement = m_realTime ? RealTimeEventQuery(m_filter) : EventQuery(m_filter);
    job.cells = InCardFormat(m_realTime ? RealTimeEventRowCells : EventRowCells, CardFormat());
    return job;
}

// ---- alarms ----

QueryColumns& CAcDockQueryAlarm::Columns()
{
    static QueryColumns stored(T(kResultNames, 6), AlarmColumns(false));
    static QueryColumns realTime(T(kResultNames, 8), AlarmColumns(true));
    return m_realTime ? realTime : stored;
}

void CAcDockQueryAlarm::AddFilterRows(CProperty& group)
{
    CProperty* controller = AddOptionRow(group, T(kAlarms, 3), kController, T(kAllControllers, 1));
    AddLookupOptions(*controller, QStringLiteral("SELECT CtrlName, CtrlID FROM Controller ORDER BY CtrlID"));
    CProperty* type = AddOptionRow(group, T(kAlarms, 2), kType, T(kForm, 2));
    // Texts 10 to 14 become data 1 to 5; 0 is left to the no-filter option.
    AddNumberedOptions(*type, kAlarms, 10, 5);
    AddDateRange(group, kFrom, kTo);
}

void CAcDockQueryAlarm::ReadForm()
{
    m_filter.ctrlId = OptionOf(kController);
    m_filter.alarmOption = OptionOf(kType);
    m_filter.from = DateOf(kFrom);
    m_filter.to = DateOf(kTo);
}

QueryJob CAcDockQueryAlarm::MakeJob() const
{
    QueryJob job;
    // The real-time choice goes in as an argument here, while the reader is chosen on the next
    // line; both must follow m_realTime.
    job.statement = AlarmQuery(m_filter, m_realTime);
    job.cells = m_realTime ? QueryRowCells(RealTimeAlarmRowCells) : QueryRowCells(AlarmRowCells);
    return job;
}

// ---- cards ----

QueryColumns& CAcDockQueryCard::Columns()
{
    static QueryColumns columns(T(kResultNames, 4), {{T(kEmployeeColumns, 9), 90, 10, true},
                                                     {T(kCardColumns, 2), 110, 8, false},
                                                     {T(kCardColumns, 5), 110, 8, false},
                                                     {T(kCardColumns, 3), 60, 4, false},
                                                     {T(kCardColumns, 4), 180, 4, false}});
    return columns;
}

void CAcDockQueryCard::AddFilterRows(CProperty& group)
{
    AddCardRow(group, kCardRow, kCard);
    AddTextRow(group, kNameRow, kName, 100);
    CProperty* state = AddOptionRow(group, T(kCards, 3), kState, T(kCardColumns, 1));
    // Texts 12 to 14 become data 1 to 3.
    AddNumberedOptions(*state, kCards, 12, 3);
}

void CAcDockQueryCard::ReadForm()
{
    // Cleared first because CardOf reports through this reference. A refusal from an earlier query
    // must not stick to a card that is now accepted.
    m_refused = 0;
    m_filter.card = CardOf(kCard, m_refused);
    m_filter.employeeName = TextOf(kName);
    m_filter.stateOption = OptionOf(kState);
    m_filter.fuzzy = Fuzzy();
}

QueryJob CAcDockQueryCard::MakeJob() const
{
    QueryJob job;
    job.statement = CardQuery(m_filter);
    job.cells = InCardFormat(CardRowCells, CardFormat());
    // The refusal travels with the job, as MakeJob is const and has no way to stop the query
    // itself.
    job.refused = m_refused;
    return job;
}

// ---- controllers ----

QueryColumns& CAcDockQueryCtrl::Columns()
{
    static QueryColumns columns(T(kResultNames, 1), {{T(kControllers, 3), 113, 10, false},
                                                     {T(kControllers, 2), 138, 8, false},
                                                     {T(kControllers, 9), 46, 4, true},
                                                     {T(kControllers, 4), 66, 4, false},
                                                     {T(kControllers, 5), 44, 4, true}});
    return columns;
}

void CAcDockQueryCtrl::AddFilterRows(CProperty& group)
{
    // Rows appear in the order of these calls. The ids only serve to find a row again, so the link
    // row comes first although its id is 3.
    AddLinkRow(*this, group, kLink);
    AddTextRow(group, T(kControllers, 3), kName, 30);
    CProperty* type = AddOptionRow(group, T(kControllers, 4), kType, T(kControllers, 7));
    const CControllerFactory* factory = GetControllerFactory();
    _tagCtrlTypeInfo info{};
    // The first call passes no cursor, and each later one passes the cursor just returned; a null
    // cursor ends the list. The same info record is overwritten on each round, so its values are
    // used before the next call.
    for (void* cursor = factory->EnumSupportDevice(&info, nullptr, 1); cursor != nullptr;
         cursor = factory->EnumSupportDevice(&info, cursor, 1)) {
        // Types without a name are left out, as their option would be blank.
        if (!info.Name().isEmpty())
            type->AddOption(info.Name(), info.type);
    }
    CProperty* doors = AddOptionRow(group, T(kControllers, 5), kDoors, T(kControllers, 8));
    // The data is the door count itself, so the filter gets 1, 2 or 4 directly and 0 means no
    // filter.
    for (uint32_t count : {1u, 2u, 4u})
        doors->AddOption(QString::number(count), count);
}

void CAcDockQueryCtrl::ReadForm()
{
    // Read through LinkOf, not OptionOf, because an address needs its text as well as its number.
    m_filter.link = LinkOf(FilterRow(kLink));
    m_filter.name = TextOf(kName);
    m_filter.type = OptionOf(kType);
    m_filter.doors = OptionOf(kDoors);
    m_filter.fuzzy = Fuzzy();
}

QueryJob CAcDockQueryCtrl::MakeJob() const
{
    QueryJob job;
    job.statement = ControllerQuery(m_filter);
    job.cells = ControllerRowCells;
    return job;
}

// ---- doors ----

QueryColumns& CAcDockQueryDoor::Columns()
{
    static QueryColumns columns(T(kResultNames, 2), DoorColumns());
    return columns;
}

void CAcDockQueryDoor::AddFilterRows(CProperty& group)
{
    AddLinkRow(*this, group, kLink);
    AddTextRow(group, T(kDoors, 1), kDoorName, 30);
    AddTextRow(group, T(kDoors, 2), kCtrlName, 30);
}

void CAcDockQueryDoor::ReadForm()
{
    m_filter.link = LinkOf(FilterRow(kLink));
    m_filter.doorName = TextOf(kDoorName);
    m_filter.ctrlName = TextOf(kCtrlName);
    m_filter.fuzzy = Fuzzy();
}

QueryJob CAcDockQueryDoor::MakeJob() const
{
    QueryJob job;
    job.statement = DoorQuery(m_filter);
    job.cells = DoorRowCells;
    return job;
}

// ---- employees ----

QStringList ReadExtraFieldNames(const std::function<void(const QString&)>& showError)
{
    QStringList names;
    // Default names count from 1 while the fields count from 0, so field 0 is named with the
    // number 1.
    for (int i = 1; i <= kExtraFields; ++i)
        names << Fmt(LangText(1, 16, 8), i);
    CDataBase db;
    int result = OpenServiceDatabase(db);
    // The range in the statement also guards the list access below: ExtID is used as an index into
    // the four names.
    if (result >= 0)
        result = db.Query(QStringLiteral("SELECT ExtID, ExtInfoName FROM EmpExtInfo WHERE ExtID BETWEEN 0 AND 3"));
    // The loop ends at the last row or at the first error. Names read before an error are kept.
    while (result >= 0 && db.HasData()) {
        const QString name = FieldText(db, QStringLiteral("ExtInfoName")).trimmed();
        // An empty, blank or NULL stored name leaves the default in place.
        if (!name.isEmpty())
            names[db.GetField(QStringLiteral("ExtID")).toInt()] = name;
        result = db.MoveNext();
    }
    // Reached after a failed open or query too, so there is one place that closes the database.
    db.Close();
    // The caller may pass an empty function, in which case a failure is silent and the names are
    // still returned.
    if (result < 0 && showError)
        showError(LangText(1, kEmployees, 67) + HarbixGetErrorMessage(result));
    return names;
}

QueryColumns& CAcDockQueryEmployee::Columns()
{
    // One list for each build, under the same result name. The flag given here must agree with
    // accessFields in MakeJob, or the cells would not fit the columns.
    static QueryColumns access(T(kResultNames, 3), EmployeeColumns(true));
    static QueryColumns attendance(T(kResultNames, 3), EmployeeColumns(true, false));
    return m_flavour == ServiceFlavour::Access ? access : attendance;
}

QStringList CAcDockQueryEmployeeListing::ExtraFieldNames()
{
    // ReadExtraFieldNames returns four names even on failure, so an empty list means not read yet.
    // The names are read once per form: a failure is shown one time, and names changed later
    // appear in a new form.
    if (m_extraNames.isEmpty())
        m_extraNames = ReadExtraFieldNames([this](const QString& text) { ShowError(text); });
    return m_extraNames;
}

void CAcDockQueryEmployee::AddFilterRows(CProperty& group)
{
    AddTextRow(group, kNameRow, kName, 100);
    AddTextRow(group, kCodeRow, kCode, 20);
    // The no-filter data is -1 because 0 is the first real status.
    CProperty* status = AddOptionRow(group, T(kEmployees, 24), kStatus, T(kEmployees, 27), kAnyStatus);
    // Texts 25 and 26 get the data 0 and 1.
    AddNumberedOptions(*status, kEmployees, 25, 2, 0);
    AddCardRow(group, kCardRow, kCard);
    CProperty* department = AddOptionRow(group, kDepartmentRow, kDepartment, T(kEmployeeColumns, 1));
    AddLookupOptions(*department, QStringLiteral("SELECT DepartmentName, DepartmentID FROM Department ORDER BY DepartmentID"));
    if (m_flavour == ServiceFlavour::Access) {
        // The access group comes from the group picker; no group is -1.
        auto* accessGroup = new CPropFunc(T(kEmployees, 15).Get(), PropVariant::Bstr(QString()), QString(), kGroup);
        // The text can be changed only through the picker, so it cannot drift from the group id
        // held as option data.
        accessGroup->AllowEdit(false);
        // This row has no option list to start from, so its no-filter value is set by hand.
        // Without it ReadForm would not get the -1 that the other build's row gives.
        accessGroup->SetCurOptionItemData(kAnyStatus);
        accessGroup->SetFunction(&PickGroupFilterOfRow);
        // The row is its own parameter, which tells the picker function which row it was opened
        // for.
        accessGroup->SetParam(accessGroup);
        group.AddSubItem(accessGroup);
    } else {
        // The attendance build offers the access groups by name; any group is -1.
        CProperty* accessGroup = AddOptionRow(group, T(kEmployees, 15), kGroup, T(kEmployeeColumns, 2), kAnyStatus);
        // Both builds use the row id kGroup and -1 for no filter, so ReadForm needs no case for
        // the build.
        AddLookupOptions(*accessGroup, QStringLiteral("SELECT EmployeesName, EmployeesID FROM Employees ORDER BY EmployeesID"));
    }
    CProperty* gender = AddOptionRow(group, T(kEmployees, 5), kGender, T(kEmployeeColumns, 3));
    gender->AddOption(LangText(0, 0, 14), 1);
    gender->AddOption(LangText(0, 0, 15), 2);
    // The two ages start at the full range, 0 to 100.
    AddSpinRow(group, T(kEmployeeColumns, 4), kAgeFrom, 0, 0, 100);
    AddSpinRow(group, T(kEmployeeColumns, 5), kAgeTo, 100, 0, 100);
    const QStringList names = ExtraFieldNames();
    // Rows 20 to 23 belong to the fields 0 to 3. They are created with an empty text id and then
    // named, since their names come from the database and not from the language tables.
    for (int i = 0; i < kExtraFields; ++i)
        AddTextRow(group, QueryText{}, kExtra + uint32_t(i), 100)->SetName(names.value(i), false);
}

int CAcDockQueryEmployee::OnPropertyModified(int controlId, CProperty* row)
{
    // Keeps the age range ordered while the operator edits it.
    if (row != nullptr && (row->GetData() == kAgeFrom || row->GetData() == kAgeTo)) {
        CProperty* from = FilterRow(kAgeFrom);
        CProperty* to = FilterRow(kAgeTo);
        const int first = int(from->GetValue().ToInt64());
        const int last = int(to->GetValue().ToInt64());
        // The row just changed wins and the other follows. With 20 to 30, setting the lower age to
        // 40 gives 40 to 40; setting the upper age to 10 gives 10 to 10. Equal ages pass the test,
        // so a further call for the adjusted row changes nothing.
        if (first > last) {
            if (row == from)
                to->SetValue(PropVariant::I4(first));
            else
                from->SetValue(PropVariant::I4(last));
        }
    }
    // The base gets the change in every case, so its own handling of rows still runs.
    return CAcDockQueryPane::OnPropertyModified(controlId, row);
}

void CAcDockQueryEmployee::ReadForm()
{
    // Reset before CardOf, as in the card form, so an old refusal does not carry over.
    m_refused = 0;
    m_filter.name = TextOf(kName);
    m_filter.code = TextOf(kCode);
    m_filter.status = OptionOf(kStatus);
    m_filter.card = CardOf(kCard, m_refused);
    m_filter.departmentId = OptionOf(kDepartment);
    m_filter.groupId = OptionOf(kGroup);
    m_filter.genderOption = OptionOf(kGender);
    m_filter.ageFrom = int(FilterRow(kAgeFrom)->GetValue().ToInt64());
    m_filter.ageTo = int(FilterRow(kAgeTo)->GetValue().ToInt64());
    // The place in the filter is the field number: row 20 fills extra[0] and row 23 fills
    // extra[3].
    for (int i = 0; i < kExtraFields; ++i)
        m_filter.extra[size_t(i)] = TextOf(kExtra + uint32_t(i));
    m_filter.fuzzy = Fuzzy();
}

QueryJob CAcDockQueryEmployee::MakeJob() const
{
    QueryJob job;
    const int cardFormat = CardFormat();
    job.statement = EmployeeQuery(m_filter);
    // Copied into a local so that the reader captures two plain values and not the pane. The
    // literal true in the reader asks for the status cell, to match EmployeeColumns(true) in
    // Columns.
    const bool accessFields = m_flavour == ServiceFlavour::Access;
    job.cells = [cardFormat, accessFields](CDataBase& db) { return EmployeeRowCells(db, cardFormat, true, accessFields); };
    job.refused = m_refused;
    return job;
}

// ---- operator log ----

QueryColumns& CAcDockQueryLog::Columns()
{
    static QueryColumns columns(T(kResultNames, 9), {{kTimeTitle, 138, 10, false},
                                                     {T(kLog, 1), 100, 8, false},
                                                     {T(kLog, 3), 280, 4, false}});
    return columns;
}

void CAcDockQueryLog::AddFilterRows(CProperty& group)
{
    CProperty* user = AddOptionRow(group, T(kLog, 1), kOperator, T(kLog, 2));
    // User is a reserved word in SQL, so the table name needs its quotes.
    AddLookupOptions(*user, QStringLiteral("SELECT UserName, UserID FROM \"User\" ORDER BY UserID"));
    AddDateRange(group, kFrom, kTo);
}

void CAcDockQueryLog::ReadForm()
{
    m_filter.userId = OptionOf(kOperator);
    m_filter.from = DateOf(kFrom);
    m_filter.to = DateOf(kTo);
}

QueryJob CAcDockQueryLog::MakeJob() const
{
    QueryJob job;
    job.statement = LogQuery(m_filter);
    job.cells = LogRowCells;
    return job;
}

// ---- who passes where ----

QueryColumns& CAcDockQueryEmpPassDoor::Columns()
{
    // Two employee columns in front of the ten door columns. The order matters, as each result row
    // names the person first and then the door.
    static QueryColumns columns(T(kResultNames, 2), Joined({{T(kEmployeeColumns, 6), 80, 4, false},
                                                            {T(kEmployeeColumns, 7), 60, 10, false}},
                                                           DoorColumns()));
    return columns;
}

void CAcDockQueryEmpPassDoor::AddFilterRows(CProperty& group)
{
    AddTextRow(group, kNameRow, kName, 100);
    AddTextRow(group, kCodeRow, kCode, 20);
}

void CAcDockQueryEmpPassDoor::ReadForm()
{
    m_filter.name = TextOf(kName);
    m_filter.code = TextOf(kCode);
    m_filter.fuzzy = Fuzzy();
}

QueryJob CAcDockQueryEmpPassDoor::MakeJob() const
{
    QueryJob job;
    job.statement = EmployeePassQuery(m_filter);
    job.cells = EmployeePassRowCells;
    // The check works on the copied filter, so a job made for another page gets the same answer as
    // the first.
    job.refused = CheckEmployeePass(m_filter);
    return job;
}

QueryColumns& CAcDockQueryDoorPassEmp::Columns()
{
    // No status column here, but the access fields are included, which gives 19 columns.
    static QueryColumns columns(T(kResultNames, 3), EmployeeColumns(false));
    return columns;
}

void CAcDockQueryDoorPassEmp::AddFilterRows(CProperty& group)
{
    // No no-filter option: the row starts empty, and a query without a door is refused.
    auto* door = new CProperty(T(kEvents, 6).Get(), PropVariant::Bstr(QString()), QString(), kDoor);
    door->AllowEdit(false);
    door->SetSortList(false);
    group.AddSubItem(door);
    // The left join keeps doors without a controller; such a door named Gate shows as "-Gate".
    AddLookupOptions(*door, QStringLiteral(
        "SELECT COALESCE(Controller.CtrlName, '') || '-' || COALESCE(Door.DoorName, ''), Door.DoorID"
        " FROM Door LEFT JOIN Controller ON Controller.CtrlID = Door.CtrlID ORDER BY Door.DoorID"));
}

void CAcDockQueryDoorPassEmp::ReadForm()
{
    // The text tells whether a door was chosen, because this row has no option that stands for
    // none. Door id 0 then means no choice.
    m_doorId = TextOf(kDoor).isEmpty() ? 0 : OptionOf(kDoor);
}

QueryJob CAcDockQueryDoorPassEmp::MakeJob() const
{
    QueryJob job;
    job.statement = DoorPassQuery(m_doorId);
    job.cells = InCardFormat(DoorPassRowCells, CardFormat());
    // The statement is built even for door 0; the refusal beside it marks the job as one without a
    // door.
    job.refused = CheckDoorPass(m_doorId);
    return job;
}

// ---- the plug-in's query forms by class name ----

namespace {
template <class Pane>
std::unique_ptr<CDockPane> Make()
{
    // Uses the default constructor, so the employee form made this way is the one of the access
    // build and the event and alarm forms read stored records. The real-time classes exist to give
    // the other choice a default constructor.
    return std::make_unique<Pane>();
}
} // namespace

std::unique_ptr<CDockPane> MakeAcQueryPane(const QString& className)
{
    using Maker = std::unique_ptr<CDockPane> (*)();
    // Names map to makers of one common signature. A new form needs a line here and a default
    // constructor to be created by name.
    static const std::pair<const char*, Maker> makers[] = {
        {"CAcDockQueryEvent", &Make<CAcDockQueryEvent>},
        {"CAcDockQueryRTEvent", &Make<CAcDockQueryRTEvent>},
        {"CAcDockQueryAlarm", &Make<CAcDockQueryAlarm>},
        {"CAcDockQueryRTAlarm", &Make<CAcDockQueryRTAlarm>},
        {"CAcDockQueryCard", &Make<CAcDockQueryCard>},
        {"CAcDockQueryCtrl", &Make<CAcDockQueryCtrl>},
        {"CAcDockQueryDoor", &Make<CAcDockQueryDoor>},
        {"CAcDockQueryEmployee", &Make<CAcDockQueryEmployee>},
        {"CAcDockQueryLog", &Make<CAcDockQueryLog>},
        {"CAcDockQueryEmpPassDoor", &Make<CAcDockQueryEmpPassDoor>},
        {"CAcDockQueryDoorPassEmp", &Make<CAcDockQueryDoorPassEmp>},
        {"CAcDockQueryRTResult", &Make<CAcDockQueryRTResult>},
    };
    // Names are compared exactly, including upper and lower case.
    for (const auto& [name, make] : makers)
        if (className == QLatin1String(name))
            return make();
    return nullptr;
}
