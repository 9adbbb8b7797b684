/*
 * Builds a property list from a form's record and keeps the two in step. A constructor first puts
 * the record into the form, then adds one row per property under the form's property number, so
 * rows, switch cases and mask bits share one numbering. Each edit arrives in OnRowChanged, which
 * passes the value to the form, writes back whatever other value the form had to move, and ends in
 * Refresh. Whether OK is available, and what it does, is decided by the form and not by the rows.
 */
#include "attendance/ui/records/RecordDialogs.h"

#include "access/personnel/frame/NameProperty.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QPushButton>

using namespace at_records;

namespace {

const QSize kTemplateSize(230, 230);
// The names' column: the rest of the list is the values', so that the longest type shows whole.
constexpr int kPropertyColumnWidth = 120;
constexpr unsigned kDialogDateOnly = kDtYear | kDtMonth | kDtDay;
constexpr unsigned kDayAndMinute = kDialogDateOnly | kDtHour | kDtMinute;

// In add mode the approver in the passed record is replaced by the stored one; in edit mode the
// record keeps its own. This runs before the form is built, so the form's opening values and its
// working record both start with the same approver.
template <class Record>
Record WithStoredApprover(Record record, bool edit)
{
    if (!edit)
        record.Subscriber = StoredApprover();
    return record;
}

// The item data 0 and 1 are what OnRowChanged tests to set a flag, so they must stay tied to texts
// 4 and 5. The list is left unsorted to keep the order given here.
void AddNoYesOptions(CProperty* row)
{
    row->AddOption(LangText(0, 0, 4), 0);
    row->AddOption(LangText(0, 0, 5), 1);
    row->AllowEdit(false);
    row->SetSortList(false);
}


// The row's value is hour * 256 + minute, so 08:30 is 8 * 256 + 30 = 2078. The largest hour a form
// allows still fits 16 bits.
uint16_t TimeOf(const CProperty* row)
{
    return uint16_t(row->GetValue().ToUInt64());
}

// The cast is unchecked: pass only rows that were created as CPropDateTime.
QDateTime DateOf(const CProperty* row)
{
    return static_cast<const CPropDateTime*>(row)->GetDate();
}

// Same precondition as DateOf: the row must be a CPropDateTime.
void WriteDate(CProperty* row, const QDateTime& date)
{
    static_cast<CPropDateTime*>(row)->SetDate(date);
}

} // namespace


// ---- shared ----

CAtRecordDialog::CAtRecordDialog(QWidget* parent, unsigned section, bool edit)
    : PropertyDialogBase(parent, {1, section, edit ? 3u : 0u}, kTemplateSize), m_section(section), m_edit(edit)
{
    PropList().SetPropertyColumnWidth(kPropertyColumnWidth);
}

// Looks only in the dialog's own section. Texts shared between sections, such as those of the flag
// options, are fetched with LangText(0, 0, id) instead.
QString CAtRecordDialog::Text(unsigned id) const
{
    return LangText(1, m_section, id);
}

// The data id must be unique within a dialog, because a second row with the same id would replace
// the first in m_rows and Row would no longer find it.
CProperty* CAtRecordDialog::Add(CProperty* row)
{
    if (!m_edit)
        row->ToggleModify(true);
    m_rows.insert(row->GetData(), row);
    AddRow(row);
    return row;
}

// An enabled row is an editable CNameProperty, a disabled one a plain CProperty. Value and
// original value are set to the same text, so the row opens with no difference between them.
CProperty* CAtRecordDialog::AddText(unsigned label, uint32_t data, const QString& value, int limit, bool enabled)
{
    CProperty* row = enabled ? new CNameProperty(Text(label), data, limit)
                             : new CProperty(Text(label), PropVariant::Bstr(value), QString(), data);
    row->SetValue(PropVariant::Bstr(value));
    row->SetOriginalValue(PropVariant::Bstr(value));
    row->SetLimitText(limit);
    row->Enable(enabled);
    return Add(row);
}

// Call this after every edit and once at the end of a constructor, when all rows exist. In add
// mode the marks set by Add are left alone.
void CAtRecordDialog::Refresh()
{
    if (m_edit) {
        for (CProperty* row : std::as_const(m_rows))
            row->SetModifiedFlag();
    }
    // The form's mask decides, not the row marks. In add mode the mask is nonzero from the start,
    // so a new record can be confirmed without any edit.
    OkButton()->setEnabled(Mask() != 0);
    PropList().update();
}

void CAtRecordDialog::accept()
{
    // Stored before the outcome is known, so the approver is kept even if nothing changed, the
    // record is refused or the confirmation is cancelled.
    StoreApprover(Approver());
    switch (OnOk()) {
    case OkOutcome::Unchanged:
        reject();
        return;
    case OkOutcome::Refused:
        // LeaveForm is the one form that can refuse, hence its text number here. The dialog stays
        // open so that the entry can be completed.
        ExMessageBox(Text(LeaveForm::kRefusalText), MB_ICONERROR);
        return;
    case OkOutcome::Confirm:
        // Any answer but OK returns without closing, and the edits remain in the form.
        if (ExMessageBox(Text(51), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
            PropertyDialogBase::accept();
        return;
    }
}

// ---- leave ----

CAtDlgLeave::CAtDlgLeave(const CLeave1& record, bool edit, int count, int ruleMode, QWidget* parent)
    : CAtFormDialog(parent, kLeaveSection, LeaveForm(WithStoredApprover(record, edit), edit, ruleMode))
{
    // Read from the form and not from the parameter: only the form's copy holds the stored
    // approver.
    const CLeave1& r = m_form.Record();
    AddText(31, LeaveForm::Code, r.Code, kCodeLimit, false);
    CProperty* name = AddText(32, LeaveForm::Name, r.EmployeeName, kTextLimit, false);
    if (count > 1)
        name->SetMultiValue(true);

    // The item data of each option is the leave type itself, and its name is text 24 + type, so
    // type 2 is text 26. TypeOptions decides which types the rule's mode offers.
    auto* type =
        new CProperty(Text(33), PropVariant::Bstr(Text(kLeaveTypeText + r.LeaveType)), QString(), LeaveForm::Type);
    for (int option : m_form.TypeOptions())
        type->AddOption(Text(kLeaveTypeText + unsigned(option)), uint32_t(option));
    type->AllowEdit(false);
    type->SetSortList(false);
    type->SetCurOptionItemData(r.LeaveType);
    Add(type);

    // Rows for all leave types are created here, whatever the current type. ShowForType and the
    // write-back in OnRowChanged use Row without a null check, so leaving one out would crash
    // them.
    Add(new CPropDateTime(Text(34), r.LDateStart, QString(), LeaveForm::DateStart, kDialogDateOnly));
    Add(new CPropDateTime(Text(35), r.LDateEnd, QString(), LeaveForm::DateEnd, kDialogDateOnly));
    Add(new CPropTime(Text(41), r.TimeStart, QString(), LeaveForm::TimeStart, m_form.Hours48()));
    // Text 35 labels both the end date and the end time. They don't appear together, since the
    // first belongs to whole days and the second to part of a day.
    Add(new CPropTime(Text(35), r.TimeEnd, QString(), LeaveForm::TimeEnd, m_form.Hours48()));

    auto* arriveFlag = new CProperty(Text(42), PropVariant::Bstr(LangText(0, 0, r.ArriveLimitFlag ? 5 : 4)), QString(),
                                     LeaveForm::ArriveFlag);
    AddNoYesOptions(arriveFlag);
    arriveFlag->SetCurOptionItemData(r.ArriveLimitFlag ? 1 : 0);
    Add(arriveFlag);
    Add(new CPropTime(Text(36), r.ArriveLimit, QString(), LeaveForm::ArriveLimit, m_form.Hours48()));

    auto* workFlag = new CProperty(Text(43), PropVariant::Bstr(LangText(0, 0, r.WorkTimesFlag ? 5 : 4)), QString(),
                                   LeaveForm::WorkFlag);
    AddNoYesOptions(workFlag);
    workFlag->SetCurOptionItemData(r.WorkTimesFlag ? 1 : 0);
    Add(workFlag);
    auto* minutes = new CProperty(Text(37), PropVariant::UI2(r.WorkTimes), QString(), LeaveForm::WorkTimes);
    // The same limits as in LeaveForm::SetWorkTimes; change them through the shared constants so
    // that row and record agree.
    minutes->EnableSpinControl(true, kWorkMinutesMin, kWorkMinutesMax);
    Add(minutes);

    AddText(39, LeaveForm::Subscriber, r.Subscriber, kTextLimit, true);
    AddText(40, LeaveForm::Memo, r.Memo, kTextLimit, true);
    // Must follow the last Add, because it reaches for rows by id.
    ShowForType();
    Refresh();
}

// The loop depends on the order of LeaveForm::Property: DateEnd to WorkTimes must stay contiguous
// and hold exactly the rows that vary with type or flags. For type 2 with the arrival flag off,
// rows 7 to 10 are shown and the arrival limit is disabled. Updates are held back so that the list
// is repainted once, after the layout.
void CAtDlgLeave::ShowForType()
{
    PropList().setUpdatesEnabled(false);
    for (int property = LeaveForm::DateEnd; property <= LeaveForm::WorkTimes; ++property) {
        Row(uint32_t(property))->Show(m_form.Shown(property), false);
        Row(uint32_t(property))->Enable(m_form.Enabled(property));
    }
    PropList().AdjustLayout();
    PropList().setUpdatesEnabled(true);
}

// The setters for dates and times return the other property when they had to move it; -1 means
// that no second row needs rewriting.
void CAtDlgLeave::OnRowChanged(CProperty* row)
{
    const int property = int(row->GetData());
    int moved = -1;
    switch (property) {
    case LeaveForm::Type:
        m_form.SetType(int(row->GetCurOptionItemData()));
        ShowForType();
        break;
    case LeaveForm::DateStart: moved = m_form.SetStartDate(DateOf(row).date()); break;
    case LeaveForm::DateEnd: moved = m_form.SetEndDate(DateOf(row).date()); break;
    case LeaveForm::TimeStart: moved = m_form.SetStartTime(TimeOf(row)); break;
    case LeaveForm::TimeEnd: moved = m_form.SetEndTime(TimeOf(row)); break;
    case LeaveForm::ArriveFlag:
        // A flag changes whether its value row can be edited, so visibility and enabling are
        // worked out again.
        m_form.SetArriveFlag(row->GetCurOptionItemData() != 0);
        ShowForType();
        break;
    case LeaveForm::WorkFlag:
        m_form.SetWorkFlag(row->GetCurOptionItemData() != 0);
        ShowForType();
        break;
    case LeaveForm::ArriveLimit: m_form.SetArriveLimit(TimeOf(row)); break;
    case LeaveForm::WorkTimes: m_form.SetWorkTimes(int(row->GetValue().ToInt64())); break;
    case LeaveForm::Subscriber: m_form.SetSubscriber(row->GetValue().ToString()); break;
    case LeaveForm::Memo: m_form.SetMemo(row->GetValue().ToString()); break;
    default: break;
    }
    const CLeave1& r = m_form.Record();
    // The record already holds the moved value; this brings its row into line. Date rows take a
    // date, time rows the packed 16-bit value.
    if (moved == LeaveForm::DateStart || moved == LeaveForm::DateEnd)
        WriteDate(Row(uint32_t(moved)), moved == LeaveForm::DateStart ? r.LDateStart : r.LDateEnd);
    else if (moved == LeaveForm::TimeStart || moved == LeaveForm::TimeEnd)
        Row(uint32_t(moved))->SetValue(PropVariant::UI2(moved == LeaveForm::TimeStart ? r.TimeStart : r.TimeEnd));
    Refresh();
}

// ---- overtime ----

CAtDlgOvertime::CAtDlgOvertime(const COvertime& record, bool edit, int count, QWidget* parent)
    : CAtFormDialog(parent, kOvertimeSection, OvertimeForm(WithStoredApprover(record, edit), edit))
{
    const COvertime& r = m_form.Record();
    AddText(31, OvertimeForm::Code, r.Code, kCodeLimit, false);
    CProperty* name = AddText(32, OvertimeForm::Name, r.EmployeeName, kTextLimit, false);
    if (count > 1)
        name->SetMultiValue(true);
    Add(new CPropDateTime(Text(33), r.ODateStart, QString(), OvertimeForm::Start, kDayAndMinute));
    Add(new CPropDateTime(Text(34), r.ODateEnd, QString(), OvertimeForm::End, kDayAndMinute));
    // Derived from start and end, so it is disabled, and the form leaves it out of its mask.
    auto* minutes = new CProperty(Text(36), PropVariant::Int(r.OMinutes), QString(), OvertimeForm::Minutes);
    minutes->Enable(false);
    Add(minutes);
    // The row is given the rate as two bare digits, "23" for 2.3, and RateFromText turns its text
    // back into tenths.
    Add(new CPropDPointD(Text(37), PropVariant::Bstr(RateDigits(r.OTRate)), QString(), OvertimeForm::Rate,
                         QStringLiteral("d d"), QStringLiteral("_._"), QString(), QString()));
    AddText(39, OvertimeForm::Subscriber, r.Subscriber, kTextLimit, true);
    AddText(40, OvertimeForm::Memo, r.Memo, kTextLimit, true);
    Refresh();
}

void CAtDlgOvertime::OnRowChanged(CProperty* row)
{
    int moved = -1;
    switch (int(row->GetData())) {
    case OvertimeForm::Start: moved = m_form.SetStart(DateOf(row)); break;
    case OvertimeForm::End: moved = m_form.SetEnd(DateOf(row)); break;
    case OvertimeForm::Rate: m_form.SetRate(RateFromText(row->GetValue().ToString())); break;
    case OvertimeForm::Subscriber: m_form.SetSubscriber(row->GetValue().ToString()); break;
    case OvertimeForm::Memo: m_form.SetMemo(row->GetValue().ToString()); break;
    default: break;
    }
    const COvertime& r = m_form.Record();
    // The moved property can also be the one just edited: an end too far after its start is cut
    // back by the form, and the row must show the cut value.
    if (moved >= 0)
        WriteDate(Row(uint32_t(moved)), moved == OvertimeForm::Start ? r.ODateStart : r.ODateEnd);
    // Both date setters recompute the minutes, so the row is refreshed from the record here.
    Row(OvertimeForm::Minutes)->SetValue(PropVariant::Int(r.OMinutes));
    Refresh();
}

// ---- manual sign ----

CAtDlgSourceSign::CAtDlgSourceSign(const CSourceSign& record, bool edit, int count, int ruleMode, QWidget* parent)
    : CAtFormDialog(parent, kSourceSignSection, SourceSignForm(WithStoredApprover(record, edit), edit, ruleMode))
{
    const CSourceSign& r = m_form.Record();
    AddText(31, SourceSignForm::Code, r.Code, kCodeLimit, false);
    CProperty* name = AddText(32, SourceSignForm::Name, r.EmployeeName, kTextLimit, false);
    if (count > 1)
        name->SetMultiValue(true);
    Add(new CPropDateTime(Text(33), r.AriseTime, QString(), SourceSignForm::Time, kDayAndMinute));
    // Texts 8 and 9 name the ordinals 0 and 1, which are also the item data.
    auto* role = new CProperty(Text(34), PropVariant::Bstr(LangText(0, 0, 8u + r.Ordinal)), QString(),
                               SourceSignForm::Role);
    role->AddOption(LangText(0, 0, 8), 0);
    role->AddOption(LangText(0, 0, 9), 1);
    role->AllowEdit(false);
    role->SetSortList(false);
    role->SetCurOptionItemData(r.Ordinal);
    Add(role);
    // The row exists in both modes and is only hidden in basic mode, where the record keeps the
    // ordinal it came with.
    role->Show(m_form.RoleShown());
    AddText(39, SourceSignForm::Subscriber, r.Subscriber, kTextLimit, true);
    AddText(40, SourceSignForm::Memo, r.Memo, kTextLimit, true);
    Refresh();
}

// No write-back is needed: none of these properties moves another.
void CAtDlgSourceSign::OnRowChanged(CProperty* row)
{
    switch (int(row->GetData())) {
    case SourceSignForm::Time: m_form.SetTime(DateOf(row)); break;
    case SourceSignForm::Role: m_form.SetOrdinal(int(row->GetCurOptionItemData())); break;
    case SourceSignForm::Subscriber: m_form.SetSubscriber(row->GetValue().ToString()); break;
    case SourceSignForm::Memo: m_form.SetMemo(row->GetValue().ToString()); break;
    default: break;
    }
    Refresh();
}
