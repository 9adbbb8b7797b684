/*
 * Shows one or several employees in a property grid with a photo strip beside it, and turns the
 * operator's edits into a record to save. ShowRecords() creates the rows at its first success and
 * fills them; edits set bits in a mask with one bit for each property id. For a save, PageValues()
 * lays the edited rows over the shown record, CheckBeforeSave() may refuse it, PrepareWrite()
 * turns the mask into the change mask of the service, and WriteRecord() stores the record and then
 * copies the photo. A timer feeds identity cards from a reader into the same rows.
 */
#include "access/personnel/employee/EmployeePage.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/card/CardRules.h"
#include "access/personnel/employee/EmployeePhotoStrip.h"
#include "access/personnel/employee/EmployeePickers.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerDates.h"
#include "access/service/PhotoFiles.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/ProgramFolder.h"
#include "core/SafeFileWrite.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/DockReportPane.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

using namespace record_frame;
using namespace employee_page;

namespace {

constexpr unsigned kPageSection = CAcDockEmployeeProp::kSection;
constexpr unsigned kDateFlags = 7;        // year, month, day
constexpr unsigned kDateHourFlags = 23;   // year, month, day, hour
constexpr unsigned kLogAdded = 47;
constexpr unsigned kLogChanged = 48;
constexpr uint32_t kEmptyNameFlag = EmployeeInvalid::EmptyName;
constexpr uint32_t kPinFlag = EmployeeInvalid::PinLength;
constexpr unsigned kPhotoNotCopied = 69;
constexpr unsigned kSaveFailedText = 14;   // of the save section: "Saving employee %s failed"
constexpr unsigned kNotACardText = 44;     // of the card section
constexpr unsigned kCareSection = 0xD0010018;
constexpr int kStripWidth = 97;
const QString kPageCardMask = QStringLiteral("DDDDDDDDDDDDD");
const QString kPageCardTemplate = QStringLiteral("_____________");

QString PageText(unsigned id) { return LangText(1, kPageSection, id); }
PropVariant Text(const QString& s) { return PropVariant::Bstr(s); }
QDate DateOf(const QDateTime& d) { return d.date(); }
// Drops minutes and seconds, so 14:45 becomes 14:00. Comparing, showing and saving the validity
// date all go through this, otherwise an untouched date could look changed.
QDateTime ToHour(const QDateTime& d) { return QDateTime(d.date(), QTime(d.time().hour(), 0)); }

// Whether a file loads as a picture (what its content says, whatever its name).
bool IsPicture(const QString& path)
{
    // Decodes the whole image rather than just its header, so a file that is cut off in a way the
    // decoder rejects does not pass as a picture.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return !reader.read().isNull();
}

// Wraps a typed getter and setter into the QVariant form the field table works with. The shift
// matters for FieldCompare::Bit, where it says which bit of the value the property stands for.
template <class Get, class Set>
FieldRow<CEmployeeData> Field(int id, Get get, Set set, FieldCompare compare = FieldCompare::Exact, int shift = 0)
{
    return {id, compare, [get](const CEmployeeData& e) { return QVariant::fromValue(get(e)); },
            [set](CEmployeeData& e, const QVariant& v) { set(e, v); }, shift};
}

// The getter and setter handle the whole Flag byte; the bit number passed as shift is what narrows
// the comparison to one flag. The setter therefore replaces all flags at once.
FieldRow<CEmployeeData> FlagField(int id, int bit)
{
    return Field(
        id, [](const CEmployeeData& e) { return int(e.Flag); }, [](CEmployeeData& e, const QVariant& v) { e.Flag = quint8(v.toUInt()); },
        FieldCompare::Bit, bit);
}

FieldRow<CEmployeeData> TextField(int id, QString CEmployeeData::*member)
{
    return Field(
        id, [member](const CEmployeeData& e) { return e.*member; }, [member](CEmployeeData& e, const QVariant& v) { e.*member = v.toString(); });
}

// Property 29: Flag bit 4 in the access build, the care flag (nonzero = yes) in the attendance build.
FieldRow<CEmployeeData> CareField()
{
    // Folds any nonzero care value to 1, so records holding 1 and 2 both count as yes and do not
    // appear as different.
    return Field(
        Prop::Flag4, [](const CEmployeeData& e) { return e.Care != 0 ? 1 : 0; },
        [](CEmployeeData& e, const QVariant& v) { e.Care = v.toInt(); });
}

// Property 29 is handed in because it is the one row in which the two builds differ. The photo has
// no row here: its bit is kept by ApplyPhotoRule(), and PlanSave() has to look at it separately.
std::vector<FieldRow<CEmployeeData>> EmployeeFieldRows(FieldRow<CEmployeeData> row29)
{
    using E = CEmployeeData;
    std::vector<FieldRow<E>> rows = {
        TextField(Prop::Name, &E::EmployeeName),
        TextField(Prop::Code, &E::Code),
        Field(Prop::Department, [](const E& e) { return e.DepartmentID; }, [](E& e, const QVariant& v) { e.DepartmentID = v.toInt(); }),
        Field(Prop::Gender, [](const E& e) { return int(e.Gender); }, [](E& e, const QVariant& v) { e.Gender = quint8(v.toUInt()); }),
        Field(Prop::Birthday, [](const E& e) { return DateOf(e.Birthday); },
              [](E& e, const QVariant& v) { e.Birthday = QDateTime(v.toDate(), QTime(0, 0)); }),
        TextField(Prop::Job, &E::Job),
        TextField(Prop::Education, &E::Education),
        TextField(Prop::Telephone, &E::Telephone),
        TextField(Prop::Address, &E::Address),
        TextField(Prop::Remark, &E::Remark),
        Field(Prop::Card, [](const E& e) { return e.CardNumber; }, [](E& e, const QVariant& v) { e.CardNumber = v.toLongLong(); }),
        TextField(Prop::Pin, &E::Password),
        Field(Prop::Group, [](const E& e) { return e.EmployeesID; }, [](E& e, const QVariant& v) { e.EmployeesID = v.toInt(); }),
        FlagField(Prop::Flag0, 0),
        FlagField(Prop::Flag1, 1),
        std::move(row29),
        FlagField(Prop::Flag2, 2),
        Field(Prop::ValidNum, [](const E& e) { return int(e.ValidNum); }, [](E& e, const QVariant& v) { e.ValidNum = quint8(v.toUInt()); }),
        FlagField(Prop::Flag3, 3),
        Field(Prop::ValidDate, [](const E& e) { return ToHour(e.ValidDate); }, [](E& e, const QVariant& v) { e.ValidDate = v.toDateTime(); }),
    };
    // The index is captured by value, as the functions outlive the loop.
    for (int i = 0; i < 4; ++i)
        rows.push_back(Field(
            Prop::Ext1 + i, [i](const E& e) { return e.ExtInfo[i]; }, [i](E& e, const QVariant& v) { e.ExtInfo[i] = v.toString(); }));
    return rows;
}

// Both tables are built once at the first call and live until the program ends, so the returned
// reference stays valid for the pages that use it.
const FieldTable<CEmployeeData>& EmployeeFields(ServiceFlavour flavour)
{
    static const FieldTable<CEmployeeData> access(EmployeeFieldRows(FlagField(Prop::Flag4, 4)));
    static const FieldTable<CEmployeeData> attendance(EmployeeFieldRows(CareField()));
    return flavour == ServiceFlavour::Access ? access : attendance;
}

uint32_t BitOf(int id)
{
    return FieldTable<CEmployeeData>::bitOf(id);
}

unsigned EmployeeRowHelpTopic(uint32_t id)
{
    // Topics run in step with the ids up to ValidDate. Flag4 and the extra fields do not follow
    // that pattern and are picked out below; what remains, headings included, gets the topic of
    // the page.
    if (id <= uint32_t(Prop::ValidDate))
        return 1193 + id;
    if (id == uint32_t(Prop::Flag4))
        return 1214;
    if (id >= uint32_t(Prop::Ext1) && id <= uint32_t(Prop::Ext4))
        return 1213;
    return CAcDockEmployeeProp::kHelpTopic;
}

// The context is the map that ReadChoices() passes along with the callback; a repeated id would
// overwrite the earlier name.
int CollectDepartment(void* context, CDepartmentData& d)
{
    (*static_cast<std::map<int, QString>*>(context))[d.DepartmentID] = d.DepartmentName;
    return 0;
}

int CollectGroup(void* context, CEmployeesData& g)
{
    // The group with id -1 is left out of the choices.
    if (g.EmployeesID != -1)
        (*static_cast<std::map<int, QString>*>(context))[g.EmployeesID] = g.EmployeesName;
    return 0;
}

// A no/yes list; typed reports whether a typed text may choose its entry.
void AddYesNo(CProperty* row, bool typed)
{
    row->AddOption(LangText(0, 0, 4), 0);
    row->AddOption(LangText(0, 0, 5), 1);
    row->AllowEdit(typed);
    row->SetSortList(false);
}

QString OptionText(const CProperty* row, uint32_t data)
{
    return row->GetOptionByData(data);
}

// The temporary folder of the reader's pictures: the program's own.
const QTemporaryDir& ReaderFolder()
{
    // Made at first use and shared by all pages of the program. QTemporaryDir removes it with its
    // contents when the static is destroyed at exit.
    static const QTemporaryDir folder;
    return folder;
}

} // namespace

CAcDockEmployeeProp::CAcDockEmployeeProp(ServiceFlavour flavour)
    : PropertyPage({SaveTextIds(kSaveSection, kLogAdded, kLogChanged), kHelpTopic, &EmployeeRowHelpTopic},
                   EmployeeFields(flavour)),
      m_flavour(flavour), m_clock([] { return QDateTime::currentDateTime(); })
{
    m_strip = new EmployeePhotoStrip(*this);
    // The interval is set here, but the timer starts in InitPropList() and only if the reader
    // could be opened.
    m_readerTimer.setInterval(kReaderPollMs);
    connect(&m_readerTimer, &QTimer::timeout, this, [this] { PollReader(); });
    AddCommand(kCmdImportPhoto, [this] { ImportPhoto(); });
    AddCommand(kCmdClearPhoto, [this] { ClearPhoto(); });
    AddUpdate(kCmdImportPhoto, [](CCmdUI& ui) { ui.Enable(1); });
    // Clearing needs a photo path, even one whose file is missing. ApplyPhotoRule() refreshes the
    // commands after each change of the path.
    AddUpdate(kCmdClearPhoto, [this](CCmdUI& ui) { ui.Enable(m_photoPath.isEmpty() ? 0 : 1); });
}

CAcDockEmployeeProp::~CAcDockEmployeeProp()
{
    // Stopped first, so that no poll can reach the reader once it is closed.
    m_readerTimer.stop();
    if (m_reader && m_readerOpen)
        m_reader->close();
}

int CAcDockEmployeeProp::InitPropList()
{
    // A reader that does not open is no error for the page: the timer stays off and m_readerOpen
    // keeps both PollReader() and the destructor away from it.
    m_reader = MakeIdCardReader();
    if (m_reader->open() == 0) {
        m_readerOpen = true;
        m_readerTimer.start();
    }
    return PropertyPage::InitPropList();
}

CProperty* CAcDockEmployeeProp::Row(int id) const
{
    // Gives null for all ids until CreateRows() has succeeded, so callers that may run earlier
    // have to check.
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

void CAcDockEmployeeProp::AddDepartmentChoice(int departmentId, const QString& name)
{
    // Before the first read the page reads every department itself.
    if (m_departments.empty() || m_departments.count(departmentId))
        return;
    // Goes into the map as well as into the open row: ShowRecords() takes the department's text
    // from the map and would show an empty one for an employee of the new department.
    m_departments[departmentId] = name;
    if (CProperty* department = Row(Prop::Department))
        department->AddOption(name, uint32_t(departmentId));
}

bool CAcDockEmployeeProp::ReadChoices()
{
    // The attendance build has no group list: its group row only carries the stored id.
    const bool groupList = m_flavour == ServiceFlavour::Access;
    // A department map that was read is not empty even if the table is, because of the entry for
    // -1 added below. An empty map thus means "not read yet".
    if (!m_departments.empty() && (!groupList || !m_accessGroups.empty()))
        return true;
    CAcServer server;
    // Read into local maps and moved into the members when both reads have succeeded. After a
    // failure the members are still empty, and the next call tries again.
    std::map<int, QString> departments;
    int r = server.DepartmentList(&CollectDepartment, &departments);
    if (r < 0) {
        ReportLine(PageText(60) + HarbixGetErrorMessage(r) + PageText(61), ColorRef{kRed});
        return false;
    }
    std::map<int, QString> groups;
    r = groupList ? server.EmployeesList(0, 0, &CollectGroup, &groups) : 0;
    if (r < 0) {
        ReportLine(PageText(62) + HarbixGetErrorMessage(r) + PageText(63), ColorRef{kRed});
        return false;
    }
    m_departments = std::move(departments);
    // Stands for "no department" and gives the operator an empty entry to choose.
    m_departments[-1] = QString();
    m_accessGroups = std::move(groups);
    return true;
}

void CAcDockEmployeeProp::ReadExtNames()
{
    // The default names set below are enough to make this true, so the names are read once and a
    // failed read is not repeated on each record shown.
    if (!m_extNames[0].isEmpty())
        return;
    for (int i = 0; i < 4; ++i)
        m_extNames[i] = Fmt(LangText(1, 0x10, 8), i + 1);
    CDataBase db;
    int r = db.Open(QStringLiteral("Property2.mdb"), 1, 0);
    if (r >= 0)
        r = db.Query(QStringLiteral("SELECT ExtID, ExtInfoName FROM EmpExtInfo"));
    // Names read in part are not shown: a failed read leaves the default names, as a failed open does.
    std::array<QString, 4> names;
    std::copy(std::begin(m_extNames), std::end(m_extNames), names.begin());
    for (; r >= 0 && db.HasData(); r = db.MoveNext()) {
        const int id = db.GetField(0).toInt();
        const QString name = db.IsNullField(1) ? QString() : db.GetField(1).toString().trimmed();
        // There are four extra fields, with ids 0 to 3. Rows with another id are ignored, and a
        // blank or NULL name keeps the numbered default.
        if (id >= 0 && id < 4 && !name.isEmpty())
            names[size_t(id)] = name;
    }
    if (r < 0) {
        ReportLine(PageText(67) + HarbixGetErrorMessage(r), ColorRef{kRed});
        return;
    }
    std::copy(names.begin(), names.end(), std::begin(m_extNames));
}

bool CAcDockEmployeeProp::CreateRows()
{
    // ShowRecords() calls this each time, so it must be cheap once the rows exist. While the
    // choices cannot be read it returns false with no row created, and the next call starts over.
    if (!m_rows.empty())
        return true;
    if (!ReadChoices())
        return false;
    ReadExtNames();
    CPropList& grid = PropList();
    m_groups[0] = new CProperty(PageText(1), 31, false);
    m_groups[1] = new CProperty(PageText(12), 30, false);
    m_groups[2] = new CProperty(PageText(22), 30, false);
    // Puts a row under its heading and also into m_rows, through which the rest of the page finds
    // it. A row missing from that map would not be filled, nor would its edits be read.
    const auto add = [this](int group, int id, CProperty* row) {
        m_groups[group]->AddSubItem(row);
        m_rows[id] = row;
        return row;
    };
    add(0, Prop::Name, new CNameProperty(PageText(2), Prop::Name, 100));
    add(0, Prop::Code, new CNameProperty(PageText(3), Prop::Code, 20));
    CProperty* department = add(0, Prop::Department, new CProperty(PageText(4), Text({}), {}, Prop::Department));
    // The id travels as unsigned option data: -1 becomes 0xFFFFFFFF and is turned back into -1 by
    // the cast to int in PageValues().
    for (const auto& [id, name] : m_departments)
        department->AddOption(name, uint32_t(id));
    department->AllowEdit(false);
    department->SetSortList(true);
    CProperty* gender = add(0, Prop::Gender, new CProperty(PageText(5), Text({}), {}, Prop::Gender));
    gender->AddOption(LangText(0, 0, 14), 0);
    gender->AddOption(LangText(0, 0, 15), 1);
    gender->SetSortList(false);
    add(0, Prop::Birthday, new CPropDateTime(PageText(6), QDateTime::currentDateTime(), {}, Prop::Birthday, kDateFlags));
    const std::pair<int, int> texts[] = {{Prop::Job, 50}, {Prop::Education, 50}, {Prop::Telephone, 20}, {Prop::Address, 200},
                                         {Prop::Remark, 200}};
    // The label texts of these five rows are numbered two above their property ids, so the ids and
    // the texts have to stay in step.
    for (const auto& [id, length] : texts)
        add(0, id, new CNameProperty(PageText(unsigned(id) + 2), uint32_t(id), length));

    // The picker function receives the page itself as its parameter, which is what PickCard()
    // casts back.
    auto* card = new CPropFunc(PageText(13), Text({}), {}, Prop::Card, kPageCardMask, kPageCardTemplate);
    card->SetLimitText(card_number::kTypedDigits);
    card->SetFunction(&PickCard);
    card->SetParam(this);
    add(1, Prop::Card, card);
    CProperty* pin = add(1, Prop::Pin, new CProperty(PageText(14), Text({}), {}, Prop::Pin));
    pin->SetLimitText(kPinLength);
    pin->ForceNumber();
    pin->EnablePassword();
    if (m_flavour == ServiceFlavour::Access) {
        // The group is chosen in its picker alone: the row keeps the group's id as its option data.
        auto* group = new CPropFunc(PageText(15), Text({}), {}, Prop::Group);
        group->AllowEdit(false);
        group->SetFunction(&PickGroupOfRow);
        // Here the parameter is the row, not the page as for the card: the picker stores the
        // chosen group's id in it as option data.
        group->SetParam(group);
        add(1, Prop::Group, group);
    } else {
        add(1, Prop::Group, new CProperty(PageText(15), Text({}), {}, Prop::Group));
    }
    // Property 29 is the care flag in the attendance build.
    const QString row29 = m_flavour == ServiceFlavour::Access ? PageText(23) : LangText(1, kCareSection, 0);
    // The flags take a typed entry as the gender does; the two that enable a further row do not.
    const std::tuple<int, QString, bool> flags[] = {{Prop::Flag0, PageText(16), true},
                                                    {Prop::Flag1, PageText(17), true},
                                                    {Prop::Flag4, row29, true},
                                                    {Prop::Flag2, PageText(18), false}};
    for (const auto& [id, label, typed] : flags)
        AddYesNo(add(1, id, new CProperty(label, Text({}), {}, uint32_t(id))), typed);
    CProperty* validNum = add(1, Prop::ValidNum, new CProperty(PageText(19), PropVariant::UI4(1), {}, Prop::ValidNum));
    // Holds the count between 1 and 50, which also keeps it within the single byte it is saved in.
    validNum->EnableSpinControl(true, 1, 50);
    AddYesNo(add(1, Prop::Flag3, new CProperty(PageText(20), Text({}), {}, Prop::Flag3)), false);
    add(1, Prop::ValidDate, new CPropDateTime(PageText(21), QDateTime::currentDateTime(), {}, Prop::ValidDate, kDateHourFlags));
    for (int i = 0; i < 4; ++i)
        add(2, Prop::Ext1 + i, new CNameProperty(m_extNames[i], uint32_t(Prop::Ext1 + i), 50));
    // Added hidden, so nothing appears until ShowRecords() has filled the rows and shows the
    // headings.
    for (CProperty* g : m_groups) {
        g->Show(false, false);
        grid.AddProperty(g, false, false);
    }
    return true;
}

void CAcDockEmployeeProp::ShowRecords(const CEmployeeData& e, uint32_t mixed, int count)
{
    CPropList& grid = PropList();
    // Painting is held back while the rows change one after another. Both ways out of this method
    // have to switch it on again, or the grid would stay frozen.
    grid.setUpdatesEnabled(false);
    const bool created = CreateRows();
    const bool newOne = count == 1 && e.EmployeeID == -1;
    // The photo of the one shown employee.
    m_storedPhotoPath = count == 1 && !e.Photo.isEmpty() ? ::PhotoPath(e.Photo) : QString();
    m_photoPath = m_storedPhotoPath;
    // Forgets the card last read. One still lying on the reader is then applied to the employee
    // now shown, at the next poll, instead of being taken for already done.
    m_lastCard.clear();
    LoadPhoto(m_photoPath);
    ApplyPhotoRule();
    // Without rows the lookups below would yield null pointers, so the page stops here; the photo
    // is already shown by then.
    if (!created) {
        grid.setUpdatesEnabled(true);
        return;
    }
    const bool shown = count > 0;
    const bool single = count == 1;
    const CVersionControl* version = GetVersionControl();
    const bool expert = version && version->m_bExpertMode != 0;
    const bool access = m_flavour == ServiceFlavour::Access;
    // Property 29: Flag bit 4 in expert mode, or the care flag, shown with its group.
    const uint32_t row29 = access ? (e.Flag >> 4) & 1U : uint32_t(e.Care != 0);
    const auto flagText = [&](int id, int bit) { return Text(OptionText(Row(id), (e.Flag >> bit) & 1U)); };
    const QString cardText =
        e.CardNumber < 0 ? QString() : card_number::FormatCardNumber(quint64(e.CardNumber), card_number::CurrentCardFormat());
    struct Plan {
        int id;
        PropVariant value;
        bool show;
        bool enable;
        uint32_t option;   // option data for option rows
    };
    // A row that depends on a flag is open when the flag is set and the same in all shown records.
    // With Flag 0x0C both are on; if Flag3 is mixed among the records, ValidDate is disabled all
    // the same.
    const bool flag2 = (e.Flag & 0x4) && !(mixed & BitOf(Prop::Flag2));
    const bool flag3 = (e.Flag & 0x8) && !(mixed & BitOf(Prop::Flag3));
    // Values, visibility and enabling of all rows in one table. Name, code and card are editable
    // for a single employee alone, since they tell people apart; the other fields may be set for
    // several at once. Flag2 and ValidNum stay hidden but are filled, so the values read back from
    // them are right.
    std::vector<Plan> plans = {
        {Prop::Name, Text(e.EmployeeName), shown, single, 0},
        {Prop::Code, Text(e.Code), shown, single, 0},
        {Prop::Department, Text(m_departments.count(e.DepartmentID) ? m_departments[e.DepartmentID] : QString()), shown, shown,
         uint32_t(e.DepartmentID)},
        {Prop::Gender, Text(OptionText(Row(Prop::Gender), e.Gender)), shown, shown, e.Gender},
        {Prop::Birthday, PropVariant::Date(e.Birthday), shown, shown, 0},
        {Prop::Job, Text(e.Job), shown, shown, 0},
        {Prop::Education, Text(e.Education), shown, shown, 0},
        {Prop::Telephone, Text(e.Telephone), shown, shown, 0},
        {Prop::Address, Text(e.Address), shown, shown, 0},
        {Prop::Remark, Text(e.Remark), shown, shown, 0},
        {Prop::Card, Text(cardText), shown, single, 0},
        {Prop::Pin, Text(e.Password), shown, shown, 0},
        {Prop::Group, Text(m_accessGroups.count(e.EmployeesID) ? m_accessGroups[e.EmployeesID] : QString()),
         shown && access, shown && access, uint32_t(e.EmployeesID)},
        {Prop::Flag0, flagText(Prop::Flag0, 0), shown && expert, shown, (e.Flag >> 0) & 1U},
        {Prop::Flag1, flagText(Prop::Flag1, 1), shown && expert, shown, (e.Flag >> 1) & 1U},
        {Prop::Flag4, Text(OptionText(Row(Prop::Flag4), row29)), shown && (expert || !access), shown, row29},
        {Prop::Flag2, flagText(Prop::Flag2, 2), false, shown, (e.Flag >> 2) & 1U},
        {Prop::ValidNum, PropVariant::UI4(e.ValidNum), false, shown && flag2, 0},
        {Prop::Flag3, flagText(Prop::Flag3, 3), shown && expert, shown, (e.Flag >> 3) & 1U},
        {Prop::ValidDate, PropVariant::Date(ToHour(e.ValidDate)), shown && expert, shown && flag3, 0},
    };
    for (int i = 0; i < 4; ++i)
        plans.push_back({Prop::Ext1 + i, Text(e.ExtInfo[i]), shown, true, 0});
    // A group shows its rows: the groups first, then each row as its rule says.
    for (CProperty* g : m_groups)
        g->Show(shown, false);
    for (const Plan& p : plans) {
        CProperty* row = Row(p.id);
        // The mixed mask has a meaning for several records alone, so it is ignored for a single
        // one.
        const bool rowMixed = count > 1 && (mixed & BitOf(p.id)) != 0;
        LoadRow(row, shown && !rowMixed ? &p.value : nullptr, rowMixed, p.show, p.enable);
        // Set after the value, so that text and data name the same entry. The group row has no
        // options to count, yet carries its id in the same place and is therefore named
        // explicitly.
        if (shown && !rowMixed && (row->GetOptionCount() > 0 || p.id == Prop::Group))
            row->SetCurOptionItemData(p.option);
        row->ToggleModify(newOne);
    }
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

int CAcDockEmployeeProp::OnPropertyModified(int controlId, CProperty* row)
{
    // The card text is brought into its normal form before the base class sees it, so that its
    // comparison works on the text that will be saved.
    if (row && int(row->GetData()) == Prop::Card) {
        const QString text = row->GetValue().ToString();
        const QString normalized = NormalizedCardText(text);
        if (normalized != text)
            row->SetValue(Text(normalized));
    }
    const int r = PropertyPage::OnPropertyModified(controlId, row);
    // Done after the base class has recorded the change, because switching a flag off also
    // withdraws the recorded change of the row that depends on it.
    if (row && int(row->GetData()) == Prop::Flag2)
        EnableDependent(Prop::Flag2, Prop::ValidNum);
    if (row && int(row->GetData()) == Prop::Flag3)
        EnableDependent(Prop::Flag3, Prop::ValidDate);
    return r;
}

void CAcDockEmployeeProp::EnableDependent(int flagId, int dependentId)
{
    CProperty* dependent = Row(dependentId);
    const bool on = Row(flagId)->GetCurOptionItemData() != 0;
    dependent->Enable(on);
    // A date or count edited while its flag was on must not be saved once the flag is off: the row
    // goes back to its original value and its bit leaves the mask.
    if (!on) {
        dependent->ResetOriginalValue();
        m_modifiedMask &= ~uint64_t(BitOf(dependentId));
    }
}

CEmployeeData CAcDockEmployeeProp::PageValues() const
{
    // Starts from the shown record and replaces edited fields alone. With several employees shown,
    // untouched fields thus keep the shown values, and the mask decides what is really written.
    CEmployeeData e = Shown();
    if (m_rows.empty())
        return e;
    const uint32_t modified = Modified();
    const auto edited = [&](int id) { return (modified & BitOf(id)) != 0; };
    const auto text = [this](int id) { return Row(id)->GetValue().ToString(); };
    const auto option = [this](int id) { return Row(id)->GetCurOptionItemData(); };
    // Changes one bit and leaves the others: with Flag 0x05, switching bit 3 on gives 0x0D, and
    // switching bit 2 off gives 0x01.
    const auto setFlag = [&](int id, int bit) {
        if (edited(id))
            e.Flag = quint8(option(id) ? (e.Flag | (1U << bit)) : (e.Flag & ~(1U << bit)));
    };
    if (edited(Prop::Name))
        e.EmployeeName = text(Prop::Name);
    if (edited(Prop::Pin))
        e.Password = text(Prop::Pin);
    // Comes before the date, which is taken over only if the flag is set in the result. Flag2 and
    // ValidNum below follow the same order.
    setFlag(Prop::Flag3, 3);
    if ((e.Flag & 0x8) && edited(Prop::ValidDate))
        e.ValidDate = ToHour(Row(Prop::ValidDate)->GetValue().ToDate());
    if (edited(Prop::Code))
        e.Code = text(Prop::Code);
    if (edited(Prop::Department))
        e.DepartmentID = int(option(Prop::Department));
    if (edited(Prop::Gender))
        e.Gender = quint8(option(Prop::Gender) & 0xFF);
    if (edited(Prop::Birthday))
        e.Birthday = QDateTime(Row(Prop::Birthday)->GetValue().ToDate().date(), QTime(0, 0));
    const std::pair<int, QString CEmployeeData::*> texts[] = {{Prop::Job, &CEmployeeData::Job},
                                                              {Prop::Education, &CEmployeeData::Education},
                                                              {Prop::Telephone, &CEmployeeData::Telephone},
                                                              {Prop::Address, &CEmployeeData::Address},
                                                              {Prop::Remark, &CEmployeeData::Remark}};
    for (const auto& [id, member] : texts)
        if (edited(id))
            e.*member = text(id);
    // A text that is no valid card leaves the stored number in place here. The refusal is up to
    // CheckBeforeSave(), which reads the row again.
    if (edited(Prop::Card)) {
        qint64 card = -1;
        if (CardOfRowText(text(Prop::Card), card_number::CurrentCardFormat(), card) >= 0)
            e.CardNumber = card;
    }
    if (edited(Prop::Group))
        e.EmployeesID = int(option(Prop::Group));
    setFlag(Prop::Flag0, 0);
    setFlag(Prop::Flag1, 1);
    // The row is the same in both builds but its target differs: bit 4 of Flag in one, the
    // separate care field in the other.
    if (m_flavour == ServiceFlavour::Access)
        setFlag(Prop::Flag4, 4);
    else if (edited(Prop::Flag4))
        e.Care = option(Prop::Flag4) != 0 ? 1 : 0;
    setFlag(Prop::Flag2, 2);
    if ((e.Flag & 0x4) && edited(Prop::ValidNum))
        e.ValidNum = quint8(Row(Prop::ValidNum)->GetValue().ToUInt64());
    for (int i = 0; i < 4; ++i)
        if (edited(Prop::Ext1 + i))
            e.ExtInfo[i] = text(Prop::Ext1 + i);
    return e;
}

bool CAcDockEmployeeProp::CheckBeforeSave(const CEmployeeData& values)
{
    const uint32_t modified = Modified();
    const auto edited = [&](int id) { return (modified & BitOf(id)) != 0; };
    // Errors are gathered first, so one message names all of them. The bits are those
    // HarbixGetErrorMessage() expects with kRefusedRecord.
    uint32_t flags = 0;
    if (edited(Prop::Name) && values.EmployeeName.trimmed().isEmpty())
        flags |= kEmptyNameFlag;
    if (edited(Prop::Pin) && !PinAccepted(values.Password))
        flags |= kPinFlag;
    // A date the controllers cannot hold would reach them as another one.
    if ((values.Flag & EmployeeFlag::Expires) && (edited(Prop::ValidDate) || edited(Prop::Flag3))
        && !controller_dates::HoldsValidity(values.ValidDate))
        flags |= EmployeeInvalid::ValidDate;
    if (flags) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, flags), MB_ICONERROR);
        return false;
    }
    // Asked after the hard errors, so the operator is not questioned about a record that is
    // refused anyway. Anything but OK stops the save.
    if ((values.Flag & 0x8) && edited(Prop::ValidDate) && ValidityAsks(values.ValidDate, m_clock())
        && ExMessageBox(PageText(66), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;
    if (edited(Prop::Card)) {
        // A number that names no card is refused as the Cards pane refuses it, with a red line:
        // never made into another card.
        qint64 card = -1;
        // Parsed again from the row, because PageValues() keeps the old number when the text is
        // wrong and so hides the error.
        const int r = CardOfRowText(Row(Prop::Card)->GetValue().ToString(), card_number::CurrentCardFormat(), card);
        if (r < 0) {
            const QString reason =
                r == card_number::Error::NotNumber ? LangText(1, card_rules::kCardSection, kNotACardText) : HarbixGetErrorMessage(r);
            ReportLine(Fmt(LangText(1, kSaveSection, kSaveFailedText), values.EmployeeName) + QStringLiteral("----") + reason,
                       ColorRef{kRed});
            return false;
        }
    }
    // The attendance build's record has no second card.
    if (m_flavour == ServiceFlavour::Access && SecondCardWithoutFirst(values.CardNumber, values.NFCNumber)) {
        ExMessageBox(PageText(kNoSecondCardWithoutFirst), MB_ICONERROR);
        return false;
    }
    return true;
}

void CAcDockEmployeeProp::PrepareWrite(const CEmployeeData& stored, CEmployeeData& written, int count) const
{
    // Bits the service looks at: the property ids, the photo at bit 19.
    if (count == 1 && stored.EmployeeID == -1) {
        // A new employee has no stored values to leave alone, so all fields are marked as written.
        written.ChangeMask = ~0u;
    } else {
        written.ChangeMask = 0;
        const uint32_t modified = Modified();
        for (int id = 0; id < 32; ++id)
            if (modified & (1u << id))
                written.ChangeMask |= 1u << id;
    }
    // The path chosen on the page travels in Photo up to WriteRecord(). After a clear it is empty,
    // while the change bit still tells the service that the photo changed.
    if (Modified() & (1u << Prop::Photo))
        written.Photo = m_photoPath;
}

SaveKind CAcDockEmployeeProp::PlanSave(const CEmployeeData& stored, const CEmployeeData& written, int count) const
{
    // The base class compares the fields of the table, and the photo is not among them. A save
    // that changes nothing but the photo would be dropped as unchanged without the correction
    // below.
    const SaveKind kind = PropertyPage::PlanSave(stored, written, count);
    if (kind == SaveKind::Unchanged && (Modified() & (1u << Prop::Photo)))
        return SaveKind::Update;
    return kind;
}

int CAcDockEmployeeProp::WriteRecord(std::atomic<int>* stop, CEmployeeData& written, SaveKind kind, uint32_t& errorFlags)
{
    // Taken before the service call, which puts the stored name into written.Photo; afterwards the
    // source path would be lost. A photo that was not changed gives an empty path and no copy.
    const QString chosenPhoto = (written.ChangeMask & (1u << Prop::Photo)) ? written.Photo : QString();
    CDataService service(stop, m_flavour);
    const int r = kind == SaveKind::Add ? service.EmployeeAdd(written) : service.EmployeeUpdate(written);
    // Handed over before the result is looked at, so the caller has the details of a failure too.
    errorFlags = written.ErrorFlags;
    if (r < 0 || chosenPhoto.isEmpty())
        return r;
    // The chosen picture goes into Photos/ under the stored name the service gave it; a file
    // that is no picture is not copied.
    const QString target = ::PhotoPath(written.Photo);
    bool copied = IsPicture(chosenPhoto) && !target.isEmpty() && QDir().mkpath(QFileInfo(target).absolutePath());
    // A chosen file that already is the target needs no copy, and copying a file onto itself is
    // avoided.
    if (copied && QFileInfo(chosenPhoto).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
        copied = CopyFileSafely(chosenPhoto, target);  // a failed copy leaves the stored photo as it was
    // The employee is stored by now, so a failed copy is reported in a red line and does not turn
    // the save into a failure. Without a pane there is nowhere to report it.
    if (!copied && Pane()) {
        ReportSink sink = Pane()->SiteSink();
        sink.line({{1, kPageSection, kPhotoNotCopied}, written.EmployeeName, 0, kRed});
    }
    return r;
}

// ---- the photo ----

void CAcDockEmployeeProp::LoadPhoto(const QString& path)
{
    // The old picture is dropped first: a path that is empty, missing or unreadable must leave the
    // strip empty rather than show the previous employee's face.
    m_picture = QImage();
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_picture.load(path);
    if (m_strip)
        m_strip->update();
}

void CAcDockEmployeeProp::ApplyPhotoRule()
{
    // The photo has no row in the grid to track its edits, so its bit is worked out here from the
    // chosen and the stored path. Going back to the stored photo clears the bit again. This must
    // follow each change of m_photoPath.
    const bool changed = PhotoChanged(m_photoPath, m_storedPhotoPath, ShowsOneNewRecord());
    const uint64_t bit = uint64_t(1) << Prop::Photo;
    m_modifiedMask = changed ? (m_modifiedMask | bit) : (m_modifiedMask & ~bit);
    if (m_strip)
        m_strip->update();
    UpdateCommandUI();
}

bool CAcDockEmployeeProp::OneShownAndIdle() const
{
    // The condition for taking a picture or a card: with several employees it would be unclear
    // whom it belongs to, and during an operation the record is in use.
    return ShownCount() == 1 && !m_busy;
}

void CAcDockEmployeeProp::TakePhoto(const QString& chosen)
{
    const QString path = chosen.trimmed();
    // An empty path means the file dialog was cancelled. A path that differs in case alone counts
    // as the same file.
    if (path.isEmpty() || path.compare(m_photoPath, Qt::CaseInsensitive) == 0)
        return;
    m_photoPath = path;
    LoadPhoto(path);
    ApplyPhotoRule();
}

void CAcDockEmployeeProp::ClearPhoto()
{
    // Clears the choice on the page and leaves the files alone; the change takes effect with the
    // next save.
    m_photoPath.clear();
    LoadPhoto(QString());
    ApplyPhotoRule();
}

QString CAcDockEmployeeProp::ChoosePhotoFile()
{
    const QString filter = QStringLiteral(
        "All Supported Formats(*.jpg *.bmp *.gif *.png *.tif);;JPEG Files(*.jpg);;Bitmap Files(*.bmp);;"
        "GIF Files(*.gif);;Portable Network Graphic Files(*.png);;Tagged Image File Format(TIFF)(*.tif)");
    return QFileDialog::getOpenFileName(this, PageText(52), QString(), filter);
}

void CAcDockEmployeeProp::ImportPhoto()
{
    // Checked before the file dialog opens, so the operator does not pick a file that could not be
    // used.
    if (!OneShownAndIdle())
        return;
    TakePhoto(ChoosePhotoFile());
}

void CAcDockEmployeeProp::DisableForOp(int disable)
{
    PropertyPage::DisableForOp(disable);
    m_busy = disable != 0;
    // The picture is put away during an operation but its path is kept, which is how it is loaded
    // again afterwards. The check for a null picture avoids loading it twice.
    if (m_busy)
        m_picture = QImage();
    else if (ShownCount() == 1 && !m_photoPath.isEmpty() && m_picture.isNull())
        LoadPhoto(m_photoPath);
    if (m_strip)
        m_strip->update();
}

void CAcDockEmployeeProp::resizeEvent(QResizeEvent* e)
{
    PropertyPage::resizeEvent(e);
    const QRect area = contentsRect();
    const int top = area.top() + CDockPropPane::kToolBarHeight;
    // The strip takes its 97 pixels first and the grid gets the rest: a width of 400 gives the
    // grid 303. At a width of 80 the grid shrinks to 0 and the strip to 80, as neither may become
    // negative or overlap the edge.
    const int gridWidth = std::max(0, area.width() - kStripWidth);
    PropList().setGeometry(area.left(), top, gridWidth, std::max(0, area.height() - CDockPropPane::kToolBarHeight));
    m_strip->setGeometry(area.left() + gridWidth, top, std::min(kStripWidth, area.width()),
                         std::max(0, area.height() - CDockPropPane::kToolBarHeight));
}

int CAcDockEmployeeProp::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    const int topic = PropertyPage::ContextHelpTopic(target, e);
    // The event type is tested before the cast below, which holds for mouse events alone. Keyboard
    // help and clicks outside the strip keep the topic of the base class.
    if (topic == kNoHelpTopic || e.type() != QEvent::MouseButtonPress || !IsWithin(&target, m_strip))
        return topic;
    const QPoint at = m_strip->mapFromGlobal(static_cast<const QMouseEvent&>(e).globalPosition().toPoint());
    return m_strip->PhotoArea().contains(at) ? int(kPhotoHelpTopic) : topic;
}

// ---- the identity-card reader ----

void CAcDockEmployeeProp::PollReader()
{
    // Called by the timer. While the page is busy or does not show exactly one employee the reader
    // is not asked at all, so a card laid on it meanwhile is picked up later.
    if (!m_readerOpen || !OneShownAndIdle())
        return;
    const QString photo = QDir(ReaderFolder().path()).filePath(QStringLiteral("korveltmp.bmp"));
    QByteArray bytes;
    if (m_reader->read(bytes, photo) != 0) {
        // With no card read, the last one is forgotten, so the same card laid on again is applied
        // again, for instance after the operator changed the rows by hand.
        m_lastCard.clear();
        return;
    }
    if (bytes == m_lastCard)
        return;   // the card still lying on the reader was applied already
    // Remembered before decoding, so a card that cannot be decoded is tried once and not at each
    // tick.
    m_lastCard = bytes;
    IdCardRecord card;
    if (!DecodeIdCardRecord(bytes, card) || m_rows.empty())
        return;
    CPropList& grid = PropList();
    // As if typed: a row whose text changes reaches OnPropertyModified through the grid.
    const auto typed = [&](int id, const QString& text) {
        CProperty* row = Row(id);
        row->UpdateValue(text);
        row->Redraw();
    };
    typed(Prop::Name, card.name);
    typed(Prop::Code, card.code);
    typed(Prop::Address, card.address);
    CProperty* gender = Row(Prop::Gender);
    // The option data is set first, so it already fits when the changed text is reported and the
    // handlers look at it.
    gender->SetCurOptionItemData(uint32_t(card.gender));
    typed(Prop::Gender, OptionText(gender, uint32_t(card.gender)));
    // A birthday the card does not give leaves the row as it is. The date is set as a value and
    // not as text, so the grid has to be told of the change by hand.
    if (card.birthday.isValid()) {
        Row(Prop::Birthday)->SetValue(PropVariant::Date(QDateTime(card.birthday, QTime(0, 0))));
        grid.OnPropertyChanged(Row(Prop::Birthday));
    }
    // The reader's picture is the employee's photo, whether or not it wrote one: a card without
    // one shows that no picture could be loaded.
    m_photoPath = photo.trimmed();
    // TakePhoto() would not do here: the reader writes to the same path for each card, and an
    // equal path is ignored there, which would leave the previous card's picture on show.
    LoadPhoto(m_photoPath);
    ApplyPhotoRule();
}

// ---- pickers ----

int CAcDockEmployeeProp::PickCard(QString& text, void* page)
{
    // The pointer is the page given to SetParam() in CreateRows(). The result tells the row
    // whether a card was picked, 1, or not, 0.
    return RunCardPicker(static_cast<CAcDockEmployeeProp*>(page), text) ? 1 : 0;
}

#include "moc_EmployeePage.cpp"
