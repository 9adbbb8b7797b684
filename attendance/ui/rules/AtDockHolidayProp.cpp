/*
 * Edits the selected attendance holidays: name, first day, last day and memo of one, or just the
 * memo of several. ShowRecords creates the rows on its first call and refills them on later ones,
 * PageValues lays the edited rows over the shown record, and WriteRecord passes the result to the
 * server as an addition or an update. The ids in PropId are at once indexes into m_rows and bit
 * numbers of the modified mask, so their order matters to all of these.
 */
#include "attendance/ui/rules/AtDockHolidayProp.h"

#include "access/personnel/frame/NameProperty.h"
#include "attendance/engine/AtServer.h"
#include "core/Language.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"

using namespace holiday_page;
using namespace record_frame;

namespace {

constexpr int kHolidayNameMax = 100;
constexpr int kMemoMax = 50;
constexpr unsigned kHolidayDateFields = kDtYear | kDtMonth | kDtDay;

QString HolidayText(unsigned id) { return LangText(1, CAtDockHolidayProp::kSection, id); }

unsigned HolidayRowTopic(uint32_t id)
{
    switch (id) {
    case kName: return 203;
    case kStart:
    case kEnd: return 204;
    case kMemo: return 205;
    default: return 202;
    }
}

PropertyPageSpec HolidayPageSpec()
{
    PropertyPageSpec spec;
    spec.save = TextIds{CAtDockHolidayProp::kSection, 10, 11, 15, 12, 14, 13, 109, 110};
    spec.helpTopic = 202;
    spec.rowHelpTopic = HolidayRowTopic;
    spec.saveQuestionStyle = kSaveChangesQuestion;
    return spec;
}

// Sets the time to midnight, since a holiday counts in whole days.
QDateTime DayOf(const QVariant& v) { return QDateTime(v.toDate(), QTime(0, 0)); }

} // namespace

namespace holiday_page {

// The getters of both days return the date alone, so two values that differ only in their time of
// day, such as 08:00 and 00:00 on 1 May, compare as equal.
const FieldTable<CHoliday>& Fields()
{
    static const FieldTable<CHoliday> table({
        {kName, FieldCompare::Exact, [](const CHoliday& h) { return QVariant(h.HolidayName); },
         [](CHoliday& h, const QVariant& v) { h.HolidayName = v.toString(); }},
        {kStart, FieldCompare::Exact, [](const CHoliday& h) { return QVariant(h.HolidayStart.date()); },
         [](CHoliday& h, const QVariant& v) { h.HolidayStart = DayOf(v); }},
        {kEnd, FieldCompare::Exact, [](const CHoliday& h) { return QVariant(h.HolidayEnd.date()); },
         [](CHoliday& h, const QVariant& v) { h.HolidayEnd = DayOf(v); }},
        {kMemo, FieldCompare::Exact, [](const CHoliday& h) { return QVariant(h.Memo); },
         [](CHoliday& h, const QVariant& v) { h.Memo = v.toString(); }},
    });
    return table;
}

} // namespace holiday_page

CAtDockHolidayProp::CAtDockHolidayProp() : PropertyPage(HolidayPageSpec(), holiday_page::Fields()) {}

CPropDateTime* CAtDockHolidayProp::DateRow(int id) const
{
    return static_cast<CPropDateTime*>(Row(id));
}

void CAtDockHolidayProp::ShowRecords(const CHoliday& shown, uint32_t, int count)
{
    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    // The group stands for all rows: they are created together, and PageValues tests the same
    // entry to see whether they exist.
    if (!m_rows[kGroup]) {
        m_rows[kGroup] = new CProperty(HolidayText(3), kGroup, false);
        m_rows[kName] = new CNameProperty(HolidayText(4), kName, kHolidayNameMax);
        m_rows[kStart] = new CPropDateTime(HolidayText(5), shown.HolidayStart, QString(), kStart, kHolidayDateFields);
        m_rows[kEnd] = new CPropDateTime(HolidayText(51), shown.HolidayEnd, QString(), kEnd, kHolidayDateFields);
        m_rows[kMemo] = new CNameProperty(HolidayText(6), kMemo, kMemoMax);
        for (int id = kName; id <= kMemo; ++id)
            m_rows[kGroup]->AddSubItem(m_rows[size_t(id)]);
        m_rows[kGroup]->Show(false, false);
        grid.AddProperty(m_rows[kGroup], false, false);
    }
    const bool one = count == 1;
    const bool newOne = one && shown.HolidayID == -1;
    // Indexed by PropId; the empty first entry stands in for the group, which has no value.
    const PropVariant values[] = {PropVariant(), PropVariant::Bstr(shown.HolidayName),
                                  PropVariant::Date(shown.HolidayStart), PropVariant::Date(shown.HolidayEnd),
                                  PropVariant::Bstr(shown.Memo)};
    for (int id = kName; id <= kMemo; ++id) {
        // With several holidays no value is passed, and the last argument stays true for the memo
        // alone. With an empty selection it is false for every row.
        LoadRow(Row(id), one ? &values[id] : nullptr, count > 1, count > 0, one || (id == kMemo && count > 0));
        // A new holiday, with id -1, starts with all its rows marked, so its preset values are
        // saved even if the operator touches nothing.
        Row(id)->ToggleModify(newOne);
    }
    m_rows[kGroup]->Show(count > 0, false);
    grid.setUpdatesEnabled(true);
    grid.AdjustLayout();
    grid.viewport()->update();
}

CHoliday CAtDockHolidayProp::PageValues() const
{
    // Fields whose rows are not marked keep the shown record's values. Before the first
    // ShowRecords there are no rows to read, and the record is returned as it is.
    CHoliday values = Shown();
    if (!m_rows[kGroup])
        return values;
    const uint32_t mask = Modified();
    const auto has = [mask](int id) { return (mask & (1u << id)) != 0; };
    if (has(kName))
        values.HolidayName = Row(kName)->GetValue().ToString();
    if (has(kMemo))
        values.Memo = Row(kMemo)->GetValue().ToString();
    if (has(kStart))
        values.HolidayStart = DateRow(kStart)->GetDate();
    if (has(kEnd))
        values.HolidayEnd = DateRow(kEnd)->GetDate();
    return values;
}

bool CAtDockHolidayProp::CheckBeforeSave(const CHoliday& values)
{
    // The name is checked only when it was edited, so a memo written to several holidays is not
    // held up by it. A name of blanks counts as empty.
    if ((Modified() & (1u << kName)) && values.HolidayName.trimmed().isEmpty()) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, HolidayError::NameEmpty), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

int CAtDockHolidayProp::OnPropertyModified(int controlId, CProperty* row)
{
    PropertyPage::OnPropertyModified(controlId, row);
    const int id = int(row->GetData());
    if ((id != kStart && id != kEnd) || Row(id) != row)
        return 0;
    CPropDateTime* start = DateRow(kStart);
    CPropDateTime* end = DateRow(kEnd);
    // Equal days pass, which makes a holiday of one day.
    if (start->GetDate().date() <= end->GetDate().date())
        return 0;
    // The day that was not edited follows the edited one. With 10 May to 12 May, moving the first
    // day to 15 May makes the last day 15 May too; moving the last day to 8 May instead pulls the
    // first day back to 8 May.
    CPropDateTime* follower = id == kStart ? end : start;
    follower->SetDate(row == start ? start->GetDate() : end->GetDate());
    if (follower->IsMultiValue())
        follower->ClearMultiValue();
    follower->SetModifiedFlag();
    follower->Redraw();
    // The follower is reported as an edit of its own, because PageValues takes a date only if its
    // bit is in the mask.
    PropertyPage::OnPropertyModified(controlId, follower);
    return 0;
}

int CAtDockHolidayProp::WriteRecord(std::atomic<int>* stop, CHoliday& written, SaveKind kind, uint32_t& errorFlags)
{
    CAtServer server(stop);
    const int r = kind == SaveKind::Add ? server.HolidayAdd(written) : server.HolidayUpdate(written);
    // The mask is handed out whatever the result, so the caller can tell which checks refused the
    // record.
    errorFlags = uint32_t(written.ErrorMask);
    return r;
}

SaveKind CAtDockHolidayProp::PlanSave(const CHoliday& stored, const CHoliday& written, int count) const
{
    // Only Unchanged is replaced; an addition planned by the base stays an addition.
    const SaveKind kind = PropertyPage::PlanSave(stored, written, count);
    return kind == SaveKind::Unchanged ? SaveKind::Update : kind;
}
