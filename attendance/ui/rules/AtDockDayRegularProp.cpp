/*
 * Edits the selected day rules in a property grid, with m_model holding the working values and
 * deciding which rows are shown, enabled or mixed. ShowRecords hands the selection to the model
 * and loads the rows from it. OnPropertyModified passes an edit to the model, writes back the
 * other rows it moved and rebuilds the change mask. OnSave runs the model's checks and copies the
 * working rule and check result before the base class saves; PrepareWrite builds each record from
 * them and WriteRecord sends it to the server.
 */
#include "attendance/ui/rules/AtDockDayRegularProp.h"

#include "access/personnel/frame/NameProperty.h"
#include "attendance/engine/AtServer.h"
#include "attendance/ui/rules/AtRuleListPane.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/PropList.h"

using namespace day_rule;
using namespace record_frame;

namespace {

constexpr int kDayRuleNameMax = 100;
constexpr int kMinutesMin = 5;
// 24 x 60, one whole day.
constexpr int kMinutesMax = 1440;
constexpr unsigned kPageTopic = 152;
constexpr unsigned kOnDutyTopic = 167;
constexpr unsigned kOffDutyTopic = 168;

QString DayRuleText(unsigned id) { return LangText(1, CAtDockDayRegularProp::kSection, id); }

// The kind decides how a row is created, loaded in ShowValue and read in RowValue; these three
// must agree for each kind.
enum class DayRowKind { Name, List, Time, Minutes };

DayRowKind DayRowKindOf(int id)
{
    switch (id) {
    case kName: return DayRowKind::Name;
    case kWorkTime:
    case kShiftOTLimit: return DayRowKind::Minutes;
    case kValidLeft:
    case kValidRight:
    case kArriveLimit: return DayRowKind::Time;
    // An id that is neither named above nor a segment counts as a list, so a new row of another
    // kind needs its own case.
    default: return IsSegmentId(id) ? DayRowKind::Time : DayRowKind::List;
    }
}

// Label ids of the rows (segments: 28 and 29 with the segment's number).
unsigned LabelOf(int id)
{
    // Indexed directly by row id, with entries for 0 to 13; segment ids are answered before the
    // lookup and must not reach it.
    static const unsigned labels[] = {7, 8, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27};
    if (IsSegmentId(id))
        return (id - kFirstSegment) % 2 == 0 ? 28 : 29;
    return labels[id];
}

unsigned DayRowTopic(uint32_t id)
{
    // Topics follow the ids, so row 0 has 153 and row 3 has 156. The segment rows share two
    // topics, even offsets from the first segment taking one and odd offsets the other.
    if (id <= kShiftOTLimit || id == kShiftCount)
        return 153 + id;
    if (IsSegmentId(int(id)))
        return (id - kFirstSegment) % 2 == 0 ? kOnDutyTopic : kOffDutyTopic;
    return kPageTopic;
}

PropertyPageSpec DayPageSpec()
{
    PropertyPageSpec spec;
    spec.save = TextIds{CAtDockDayRegularProp::kSection, 110, 111, 232, 112, 114, 113, 102, 103};
    spec.helpTopic = kPageTopic;
    spec.rowHelpTopic = DayRowTopic;
    spec.saveQuestionStyle = kSaveChangesQuestion;
    return spec;
}

bool Expert()
{
    const CVersionControl* version = GetVersionControl();
    // Without a version object the page behaves as in expert mode.
    return version == nullptr || version->m_bExpertMode != 0;
}

} // namespace

CAtDockDayRegularProp::CAtDockDayRegularProp() : PropertyPage(DayPageSpec(), day_rule::Fields()) {}

CAtDockDayRegularPane* CAtDockDayRegularProp::DayPane() const
{
    // Null when the pane is of another type; ShowRecords then falls back to basic mode.
    return dynamic_cast<CAtDockDayRegularPane*>(Pane());
}

// Creates every row once, whatever the rule needs, and leaves it hidden; ApplyStates later shows
// those the model asks for. Row ids index m_rows, so they run from 0 to kPropCount - 1 without
// gaps.
void CAtDockDayRegularProp::CreateRows()
{
    m_groups[kMainGroup] = new CProperty(DayRuleText(6), 0x100, false);
    m_groups[kSegmentGroup] = new CProperty(DayRuleText(26), 0x101, false);
    for (int id = 0; id < kPropCount; ++id) {
        const QString label = IsSegmentId(id) ? Fmt(DayRuleText(LabelOf(id)), SegmentOf(id)) : DayRuleText(LabelOf(id));
        CProperty* row = nullptr;
        switch (DayRowKindOf(id)) {
        case DayRowKind::Name:
            row = new CNameProperty(label, uint32_t(id), kDayRuleNameMax);
            break;
        case DayRowKind::Time:
            row = new CPropTime(label, 0, QString(), uint32_t(id), false);
            break;
        case DayRowKind::Minutes:
            row = new CProperty(label, PropVariant::Int(0), QString(), uint32_t(id));
            row->EnableSpinControl(true, kMinutesMin, kMinutesMax);
            break;
        case DayRowKind::List:
            row = new CProperty(label, PropVariant::Bstr(QString()), QString(), uint32_t(id));
            if (id == kType) {
                row->AddOption(DayRuleText(10), 0);
                row->AddOption(DayRuleText(11), 1);
            } else if (id == kShiftCount) {
                // The option data is the count itself, so the chosen data can go to the model
                // without conversion.
                for (int n = 1; n <= CDayRegular::kMaxSegments; ++n)
                    row->AddOption(QString::number(n), uint32_t(n));
            } else {
                row->AddOption(LangText(0, 0, 4), 0);
                row->AddOption(LangText(0, 0, 5), 1);
            }
            row->AllowEdit(false);
            // Keeps the options in the order they were added.
            row->SetSortList(false);
            break;
        }
        row->Show(false, false);
        m_rows[size_t(id)] = row;
        // The ids are split at kShiftCount: smaller ones go to the main group, kShiftCount and all
        // above it to the segment group.
        m_groups[id < kShiftCount ? kMainGroup : kSegmentGroup]->AddSubItem(row);
    }
    for (CProperty* group : m_groups) {
        group->Show(false, false);
        PropList().AddProperty(group, false, false);
    }
}

void CAtDockDayRegularProp::ShowValue(int id, bool mixed)
{
    CProperty* row = Row(id);
    const CDayRegular& w = m_model.Working();
    PropVariant value;
    switch (DayRowKindOf(id)) {
    case DayRowKind::Name:
        value = PropVariant::Bstr(w.RegularName);
        break;
    case DayRowKind::Time:
        value = PropVariant::UI2(uint16_t(ValueOf(w, id)));
        break;
    case DayRowKind::Minutes:
        value = PropVariant::Int(ValueOf(w, id));
        break;
    case DayRowKind::List:
        value = PropVariant::Bstr(row->GetOptionByData(uint32_t(ValueOf(w, id))));
        // The option data is set along with the text because RowValue reads a list row by its
        // data.
        row->SetCurOptionItemData(uint32_t(ValueOf(w, id)));
        break;
    }
    // A mixed row gets no value, so one rule's value is not presented as common to the whole
    // selection.
    LoadRow(row, mixed ? nullptr : &value, mixed, m_model.Shown(id), m_model.Enabled(id));
}

void CAtDockDayRegularProp::ApplyStates()
{
    // A group shows or hides its rows with it: groups first.
    m_groups[kMainGroup]->Show(m_model.GroupShown(kMainGroup), false);
    m_groups[kSegmentGroup]->Show(m_model.GroupShown(kSegmentGroup), false);
    for (int id = 0; id < kPropCount; ++id) {
        CProperty* row = Row(id);
        row->Show(m_model.Shown(id), false);
        row->Enable(m_model.Enabled(id));
        // Only time rows have an hour range, and the model may change it after an edit, so it is
        // set again on every pass.
        if (auto* time = dynamic_cast<CPropTime*>(row))
            time->Set48Hour(m_model.Uses48Hours(id));
    }
    PropList().AdjustLayout();
    PropList().viewport()->update();
}

void CAtDockDayRegularProp::ShowRecords(const CDayRegular&, uint32_t, int count)
{
    // The selection is collected again from the pane, since the model needs all the records and
    // the call brings just one. Items without a record are left out.
    RecordPane<CDayRegular>* pane = TypedPane();
    std::vector<const CDayRegular*> selection;
    for (QTreeWidgetItem* item : pane->Selection())
        if (const CDayRegular* rule = pane->RecordOf(item))
            selection.push_back(rule);
    CAtDockDayRegularPane* dayPane = DayPane();
    m_model.Take(selection, {dayPane ? dayPane->BasicMode() : true, Expert()});
    CPropList& grid = PropList();
    grid.setUpdatesEnabled(false);
    if (!m_groups[0])
        CreateRows();
    // A single rule with id -1 has not been stored yet. The count must agree with the pane's
    // selection, as front() needs an entry.
    const bool newOne = count == 1 && selection.front()->RegularID == -1;
    // Values are loaded before ApplyStates sets the final visibility, with grid updates off so
    // that the steps in between are not drawn.
    for (int id = 0; id < kPropCount; ++id) {
        ShowValue(id, m_model.Differs(id));
        Row(id)->ToggleModify(newOne);
    }
    ApplyStates();
    grid.setUpdatesEnabled(true);
}

int CAtDockDayRegularProp::RowValue(int id) const
{
    const CProperty* row = Row(id);
    switch (DayRowKindOf(id)) {
    case DayRowKind::List: return int(row->GetCurOptionItemData());
    case DayRowKind::Time: return int(row->GetValue().ToUInt64());
    // Serves the minute rows, where text that is no number gives 0. The name row is handled before
    // this is called.
    default: return row->GetValue().ToString().toInt();
    }
}

int CAtDockDayRegularProp::OnPropertyModified(int, CProperty* row)
{
    const int id = int(row->GetData());
    // The range test keeps the lookup inside m_rows, and the pointer test rejects a property that
    // merely carries the same number, leaving only this page's own rows.
    if (id >= 0 && id < kPropCount && Row(id) == row) {
        if (id == kName) {
            m_model.EditName(row->GetValue().ToString());
        } else {
            // One edit can move other times of the rule; Edit returns their ids, and each is
            // copied back from the working rule as a 16-bit value.
            for (int moved : m_model.Edit(id, RowValue(id))) {
                CProperty* other = Row(moved);
                // Asked before SetValue, so that it reflects the row's state before the write.
                const bool wasMixed = other->IsMultiValue();
                other->SetValue(PropVariant::UI2(uint16_t(ValueOf(m_model.Working(), moved))));
                if (wasMixed)
                    other->ClearMultiValue();
                // Marks the moved row as changed too, so the mask built below includes it.
                other->SetModifiedFlag();
                other->Redraw();
            }
            ApplyStates();
        }
    }
    // The mask is built anew from all rows because one edit can mark several. Bit i stands for row
    // i: rows 1 and 3 give binary 1010, which is 10. The model then trims it.
    uint32_t marks = 0;
    for (int i = 0; i < kPropCount; ++i)
        if (Row(i) && Row(i)->IsModified())
            marks |= uint32_t(1) << i;
    m_modifiedMask = m_model.TrimMask(marks);
    UpdateCommandUI();
    return 0;
}

void CAtDockDayRegularProp::OnSave()
{
    if (!TypedPane() || m_model.Count() == 0)
        return;
    // Errors end the save at once, while skipped checks only ask; any answer but Yes leaves the
    // edits unsaved in the grid.
    const DayRuleEditModel::Checks checks = m_model.Check(Modified());
    if (checks.errors != 0) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, checks.errors), MB_OK | MB_ICONERROR);
        return;
    }
    if (checks.skipped() && ExMessageBox(DayRuleText(kSkippedChecksQuestion), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Both copies must be in place before the base class starts, because PrepareWrite reads them.
    m_saving = m_model.Working();
    m_savingChecks = checks;
    PropertyPage::OnSave();
}

void CAtDockDayRegularProp::PrepareWrite(const CDayRegular& stored, CDayRegular& written, int count) const
{
    const bool singleNew = count == 1 && stored.RegularID == -1;
    // A single new rule takes over the whole working copy first. In all other cases `written` is
    // left as passed in, and the model's PrepareWrite alone applies the edits.
    if (singleNew)
        written = m_saving;
    m_model.PrepareWrite(stored, written, singleNew, m_savingChecks);
}

int CAtDockDayRegularProp::WriteRecord(std::atomic<int>* stop, CDayRegular& written, SaveKind kind,
                                       uint32_t& errorFlags)
{
    CAtServer server(stop);
    const int r = kind == SaveKind::Add ? server.DayRegularAdd(written) : server.DayRegularUpdate(written);
    // The check mask is handed back whatever the result, so a refused record can be explained by
    // its flags.
    errorFlags = written.CheckMask;
    return r;
}
