/*
 * Lists, shows, checks and saves holiday schedules through CAcServer. Selecting records leads to
 * ShowRecords, which fills the rows and tells the pane whether the built-in schedule is among
 * them; that flag in turn disables Save. On a save, CheckBeforeSave records which rows were
 * modified, and PrepareWrite, PlanSave and SkippedName rely on that record before WriteRecord adds
 * or updates the schedule. The field table ties each row id to its bit in the modified mask.
 */
#include "access/config/schedule/HolidayPane.h"

#include "access/config/schedule/ConfigPaneSpec.h"
#include "access/config/schedule/HolidayDates.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/ExMessageBox.h"
#include "ui/propgrid/PropKinds.h"

using namespace record_frame;

namespace {

constexpr int kBasicGroup = 0;
constexpr int kDatesGroup = 2;
constexpr int kHolidayNameMaxLength = 30;
constexpr unsigned kHolidayLogRemoved = 16;
constexpr unsigned kDuplicateDateText = 6;
constexpr uint32_t kHolidayEmptyNameFlag = 1;

// Date index 0 has id 4 and index 31 has id 35; OnPropertyModified reverses this.
int DateRowId(int index) { return CAcDockHolidayProp::kFirstDateRow + index; }

RecordPaneSpec HolidayPaneSpec()
{
    return ConfigPaneSpec(CAcDockHolidayPane::kSection, CAcDockHolidayPane::kMenuSection, CAcDockHolidayPane::kHelpTopic,
                          CAcDockHolidayPane::kImage, kHolidayLogRemoved, "Add Holiday Schedule",
                          {{SchedulePane<CHolidayData>::kCmdAddSpecial, "Add Special Holiday Schedule"}},
                          "Delete Holiday Schedule",
                          // The site is offered in expert mode only: the item stays.
                          DownloadSetupForm::EnableRuleOnly);
}

// Built on first use and then shared, so the constructor and PageValues work with the same
// row-to-bit mapping.
const FieldTable<CHolidayData, uint64_t>& HolidayFields()
{
    static const FieldTable<CHolidayData, uint64_t> fields = ScheduleFields(
        CAcDockHolidayProp::kNameRow, &CHolidayData::HolidayName, CAcDockHolidayProp::kFirstDateRow, &CHolidayData::Dates);
    return fields;
}

} // namespace

// ---- pane ----

CAcDockHolidayPane::CAcDockHolidayPane() : SchedulePane(HolidayPaneSpec(), kSpecialImage, {1, kSection, 36}) {}

CHolidayData CAcDockHolidayPane::MakeRecord(int id, const QString& name) const
{
    CHolidayData h;
    h.HolidayID = id;
    h.HolidayName = name;
    return h;
}

// The page arguments are ignored. The row function travels as the callback's untyped context,
// which needs the const_cast, and it must outlive the call.
int CAcDockHolidayPane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    CAcServer server(stop);
    return server.HolidayScheduleList(&ForwardRow<CHolidayData>, const_cast<RowFn*>(&row), 1);
}

int CAcDockHolidayPane::DeleteRecord(std::atomic<int>* stop, const CHolidayData& h)
{
    CAcServer server(stop);
    return server.HolidayScheduleDel(h.HolidayID);
}

// ---- page ----

CAcDockHolidayProp::CAcDockHolidayProp()
    : PropertyPage({SaveTextIds(CAcDockHolidayPane::kSection, kLogAdded, kLogChanged), kHelpTopic,
                    [](uint32_t id) -> unsigned {
                        if (id == uint32_t(kNameRow))
                            return 73;
                        return id >= uint32_t(kFirstDateRow) && id < uint32_t(kFirstDateRow + kHolidayDates) ? 74 : 0;
                    }},
                   HolidayFields())
{
    // Save needs a modified page and a selection without the built-in schedule. The second
    // condition is read from the flag ShowRecords sets on the pane.
    AddUpdate(kCmdSave, [this](CCmdUI& ui) {
        const CAcDockHolidayPane* pane = HolidayPane();
        ui.Enable(IsModified() != 0 && !(pane && pane->BuiltInShown()) ? 1 : 0);
    });
}

CAcDockHolidayPane* CAcDockHolidayProp::HolidayPane() const
{
    return dynamic_cast<CAcDockHolidayPane*>(Pane());
}

// Runs once, from the first ShowRecords; until then all row pointers are null.
void CAcDockHolidayProp::CreateRows()
{
    CPropList& grid = PropList();
    m_basicGroup = new CProperty(LangText(1, kPageSection, 1), kBasicGroup, false);
    m_name = new CNameProperty(LangText(1, kPageSection, 2), kNameRow, kHolidayNameMaxLength);
    m_basicGroup->AddSubItem(m_name);
    m_datesGroup = new CProperty(LangText(1, kPageSection, 3), kDatesGroup, false);
    // Only an initial value: ShowRecords sets every date row right after the rows are created.
    const QDateTime today = QDateTime::currentDateTime();
    for (int i = 0; i < kHolidayDates; ++i) {
        m_dates[size_t(i)] = new CPropEnableDateTime(FormatText(LangText(1, kPageSection, 5), {i + 1}), today,
                                                     QString(), uint32_t(DateRowId(i)), kDtMonth | kDtDay);
        m_datesGroup->AddSubItem(m_dates[size_t(i)]);
    }
    grid.AddProperty(m_basicGroup, false, false);
    grid.AddProperty(m_datesGroup, false, false);
}

void CAcDockHolidayProp::ShowRecords(const CHolidayData& h, uint64_t, int count)
{
    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    if (!m_name)
        CreateRows();
    // The whole selection is searched, not just the record passed in, so a multiple selection
    // containing schedule 0 also counts as built in.
    bool builtIn = false;
    if (RecordPane<CHolidayData>* pane = TypedPane())
        for (QTreeWidgetItem* item : pane->Selection())
            if (const CHolidayData* record = pane->RecordOf(item); record && record->HolidayID == CAcDockHolidayPane::kBuiltInId)
                builtIn = true;
    if (CAcDockHolidayPane* pane = HolidayPane())
        pane->SetBuiltInShown(builtIn);

    const bool one = count == 1;
    const bool editable = one && !builtIn;
    // A negative id means a record not yet stored. Its rows are marked modified below although
    // nobody has edited them.
    const bool isNew = one && h.HolidayID < 0;
    const PropVariant name = PropVariant::Bstr(h.HolidayName);
    LoadRow(m_name, &name, false, one, editable);
    m_name->ToggleModify(isNew);
    const HolidayDates dates(h.Dates);
    for (int i = 0; i < kHolidayDates; ++i) {
        CPropEnableDateTime* row = m_dates[size_t(i)];
        const QDate date = HolidayDates::Shown(dates.At(i));
        // A row without a date still needs some value, so it holds 1 January of the shown year,
        // switched off.
        const QDateTime shown(date.isValid() ? date : QDate(HolidayDates::kShownYear, 1, 1), QTime(0, 0));
        row->SetOrgDate(shown, date.isValid());
        row->ResetOriginalValue();
        row->Show(one, false);
        row->Enable(editable);
        row->ToggleModify(isNew);
    }
    m_basicGroup->Show(one, false);
    m_datesGroup->Show(one, false);
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

// Starts from the shown record and overlays only the modified rows, so unedited values pass
// through unchanged, including stored values that are no date.
CHolidayData CAcDockHolidayProp::PageValues() const
{
    CHolidayData h = Shown();
    if (!m_name)
        return h;
    const uint64_t modified = Modified();
    if (modified & HolidayFields().bitOf(kNameRow))
        h.HolidayName = m_name->GetValue().ToString();
    // 25 December is stored as 25 * 256 + 12 = 6412; a row switched off yields an invalid date and
    // so kNoDate.
    for (int i = 0; i < kHolidayDates; ++i)
        if (modified & HolidayFields().bitOf(DateRowId(i)))
            h.Dates[i] = HolidayDates::Stored(m_dates[size_t(i)]->GetDate().date());
    return h;
}

// The name is checked only when it was edited, and a name of nothing but spaces counts as empty.
// Returning false comes before m_save takes the mask.
bool CAcDockHolidayProp::CheckBeforeSave(const CHolidayData& values)
{
    if ((Modified() & HolidayFields().bitOf(kNameRow)) && values.HolidayName.trimmed().isEmpty()) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, kHolidayEmptyNameFlag), MB_ICONERROR);
        return false;
    }
    // Must happen before the records are prepared and planned, since m_save bases both on this
    // mask.
    m_save.Take(Modified());
    return true;
}

void CAcDockHolidayProp::PrepareWrite(const CHolidayData& stored, CHolidayData& written, int) const
{
    m_save.Prepare(stored, written);
}

QString CAcDockHolidayProp::SkippedName(const CHolidayData& stored, const CHolidayData& edited) const
{
    return m_save.SkippedName(stored, edited);
}

// Whether the schedule is new is asked of the pane; ScheduleSave turns that into an add only when
// a single record is saved.
SaveKind CAcDockHolidayProp::PlanSave(const CHolidayData& stored, const CHolidayData& written, int count) const
{
    return m_save.Plan(stored, written, count, TypedPane()->IsNew(stored));
}

// The error flags are read back from the same record that was passed to the service, so they are
// copied after the call, whatever it returned.
int CAcDockHolidayProp::WriteRecord(std::atomic<int>* stop, CHolidayData& written, SaveKind kind, uint32_t& errorFlags)
{
    CAcServer server(stop);
    const int r = kind == SaveKind::Add ? server.HolidayScheduleAdd(written) : server.HolidayScheduleUpdate(written);
    errorFlags = uint32_t(written.ErrorFlags);
    return r;
}

int CAcDockHolidayProp::OnPropertyModified(int controlId, CProperty* row)
{
    // Without a row the id is -1 and the index -5, so the range test below fails and only the base
    // class handles the event.
    const int id = row ? int(row->GetData()) : -1;
    const int index = id - kFirstDateRow;
    if (row && row->IsModified() && index >= 0 && index < kHolidayDates && m_dates[size_t(index)]->IsDateEnabled()) {
        // The other dates are read from the rows rather than from the record, so a clash with a
        // date edited but not yet saved is found too.
        std::array<QDate, kHolidayDates> dates;
        for (int i = 0; i < kHolidayDates; ++i)
            dates[size_t(i)] = m_dates[size_t(i)]->GetDate().date();
        if (HolidayDates::SameDateAs(dates, index) >= 0) {
            ExMessageBox(LangText(1, kPageSection, kDuplicateDateText), MB_ICONWARNING);
            CPropEnableDateTime* date = m_dates[size_t(index)];
            // The row keeps its day and month but is switched off, which removes the duplicate. It
            // is then marked modified explicitly, so that the switched-off state counts as an
            // edit.
            date->SetDate(date->GetValue().ToDate(), false);
            date->ToggleModify(true);
        }
    }
    return PropertyPage::OnPropertyModified(controlId, row);
}
