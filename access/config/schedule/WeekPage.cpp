/*
 * Shows the selected week schedules as seven day rows by six time columns, and turns edited cells
 * back into 16-bit times that are written through CAcServer. The field table gives the name and
 * each time a bit, and those bits tell which cells show mixed values and which fields PageValues
 * takes from the page. ShowRecords sets the pane's built-in flag, which then decides whether Save
 * and the copy menu are offered. A save runs from OnSave, which completes the modified mask, to
 * CheckBeforeSave, which hands the mask to m_save for the later steps.
 */
#include "access/config/schedule/WeekPage.h"

#include "access/config/schedule/WeekPane.h"
#include "access/config/schedule/WeekTimes.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"

#include <algorithm>

using namespace record_frame;

namespace {

constexpr int kWeekNameMaxLength = 30;
constexpr int kNameLabelWidth = 50;
constexpr int kDayColumnWidth = 50;
constexpr int kTimeColumnWidth = 75;
constexpr unsigned kDayTexts = 5000;
constexpr uint32_t kWeekEmptyNameFlag = 1;
// Read as a stored time this would be hour 255 and minute 255, so it cannot be mistaken for a time
// of day.
constexpr quint16 kNoTime = 0xFFFF;
constexpr unsigned kTimeCellHelpTopic = 64;
// Only carries the time in a QDateTime; TimeOf drops the date again.
const QDate kCellDate(2000, 1, 1);

// Day 1, column 3 has index 6 * 1 + 3 - 1 = 8 and so property id 10, the id whose bit stands for
// that cell in the masks.
int TimeRowId(int day, int column) { return CAcDockWeekProp::kFirstTimeRow + WeekTimes::Index(day, column); }

GridPageSpec WeekGridSpec()
{
    GridPageSpec spec;
    spec.bands = {{1, CAcDockWeekProp::kPageSection, 1}, {1, CAcDockWeekProp::kPageSection, 3}};
    spec.labelWidth = kNameLabelWidth;
    spec.columns.push_back({{0, 0, 5007}, kDayColumnWidth});
    for (unsigned c = 1; c <= unsigned(WeekTimes::kGridColumns); ++c)
        spec.columns.push_back({{1, CAcDockWeekProp::kPageSection, 4 + c}, kTimeColumnWidth});
    spec.menuSection = 0xD0001774;
    spec.menu = {{kCmdCopyToPrevious, "Copy to Previous"}, {kCmdCopyToNext, "Copy to Next"}, {kCmdCopyToAll, "Copy to All"}};
    spec.wrap = CopyWrap::Around;
    // A time cell has its own topic; the header, the day titles and the rest the page's.
    spec.gridTopic = [](int item, int column) -> unsigned {
        return item >= 0 && column >= 1 && column <= WeekTimes::kGridColumns ? kTimeCellHelpTopic : 0;
    };
    return spec;
}

const FieldTable<CWeekData, uint64_t>& WeekFields()
{
    static const FieldTable<CWeekData, uint64_t> fields = ScheduleFields(
        CAcDockWeekProp::kNameRow, &CWeekData::WeekName, CAcDockWeekProp::kFirstTimeRow, &CWeekData::Times);
    return fields;
}

// An hour or minute out of range makes the QTime invalid, and QDateTime then takes midnight, so a
// stored 0xFFFF is shown as 00:00.
QDateTime CellValueOf(quint16 time)
{
    return QDateTime(kCellDate, QTime(WeekTimes::Hour(time), WeekTimes::Minute(time)));
}

// Only hour and minute are kept: 10:30 becomes 30 * 256 + 10 = 7690, whatever the date or the
// seconds.
quint16 TimeOf(const QDateTime& value)
{
    return value.isValid() ? WeekTimes::Time(value.time().hour(), value.time().minute()) : kNoTime;
}

} // namespace

CAcDockWeekProp::CAcDockWeekProp()
    : PropertyPage({SaveTextIds(CAcDockWeekPane::kSection, kLogAdded, kLogChanged), kHelpTopic,
                    [](uint32_t id) -> unsigned { return id == uint32_t(kNameRow) ? 63 : 0; }},
                   WeekFields(), WeekGridSpec())
{
    // Both conditions are needed: a built-in schedule in the selection keeps Save off even when
    // fields count as modified.
    AddUpdate(kCmdSave, [this](CCmdUI& ui) { ui.Enable(IsModified() != 0 && !BuiltInShown() ? 1 : 0); });
}

CAcDockWeekPane* CAcDockWeekProp::WeekPane() const
{
    // Null when there is no pane or it is of another type, so callers test the result;
    // BuiltInShown then answers false.
    return dynamic_cast<CAcDockWeekPane*>(Pane());
}

bool CAcDockWeekProp::BuiltInShown() const
{
    const CAcDockWeekPane* pane = WeekPane();
    return pane && pane->BuiltInShown();
}

int CAcDockWeekProp::InitPropList()
{
    GridPage::InitPropList();
    // The name row doubles as the mark that the page is built. Without this return a second call
    // would insert the seven day rows again.
    if (m_name)
        return 0;
    m_name = new CNameProperty(LangText(1, kPageSection, 2), kNameRow, kWeekNameMaxLength);
    PropList().AddProperty(m_name);
    for (int d = 0; d < kWeekDays; ++d)
        ListView()->InsertItem(d, LangText(0, 0, kDayTexts + unsigned(d)));
    GridType grid;
    // The grid type is laid out by column: m_lines[0] is the read-only day title, m_lines[1] to
    // m_lines[6] are hour and minute cells, each with seven rows.
    grid.Init(1 + WeekTimes::kGridColumns, 0);
    grid.m_lines[0].Init(kWeekDays, kGridReadOnly, 0, 0);
    for (int c = 1; c <= WeekTimes::kGridColumns; ++c)
        grid.m_lines[size_t(c)].Init(kWeekDays, kGridHourMinute, c, 0);
    Grid().SetGridType(grid);
    for (int d = 0; d < kWeekDays; ++d) {
        const QString day = LangText(0, 0, kDayTexts + unsigned(d));
        Grid().SetItemOrgValue(d, 0, day);
        Grid().SetItemValue(d, 0, day);
        for (int c = 1; c <= WeekTimes::kGridColumns; ++c) {
            Grid().SetItemOrgValue(d, c, CellValueOf(0));
            Grid().SetItemValue(d, c, CellValueOf(0));
        }
    }
    return 0;
}

void CAcDockWeekProp::ShowRecords(const CWeekData& w, uint64_t mixed, int count)
{
    // Looked up in the tree's selection, since w is one record standing for the whole selection. A
    // single built-in schedule among several is enough to set the flag, and it is stored before
    // the early return below so that an empty selection clears it.
    bool builtIn = false;
    if (RecordPane<CWeekData>* pane = TypedPane())
        for (QTreeWidgetItem* item : pane->Selection())
            if (const CWeekData* record = pane->RecordOf(item); record && CAcDockWeekPane::IsBuiltIn(record->WeekID))
                builtIn = true;
    if (CAcDockWeekPane* pane = WeekPane())
        pane->SetBuiltInShown(builtIn);
    if (count == 0 || !m_name) {
        ShowGrids(false);
        return;
    }
    // A schedule not yet stored has a negative id. Its name and all its cells are marked modified
    // below, so it can be saved without an edit.
    const bool isNew = count == 1 && w.WeekID < 0;
    const PropVariant name = PropVariant::Bstr(w.WeekName);
    // The last argument holds only for a single schedule that is not built in; with several
    // selected, one name would have to serve them all.
    LoadRow(m_name, &name, count > 1, true, count == 1 && !builtIn);
    m_name->ToggleModify(isNew);
    for (int c = 1; c <= WeekTimes::kGridColumns; ++c)
        Grid().EnableColumn(c, !builtIn);
    for (int d = 0; d < kWeekDays; ++d) {
        for (int c = 1; c <= WeekTimes::kGridColumns; ++c) {
            // A mixed cell is loaded with w's time too, and the flag set below marks that this
            // time does not hold for every selected schedule.
            const QDateTime value = CellValueOf(w.Times[WeekTimes::Index(d, c)]);
            Grid().SetItemOrgValue(d, c, value);
            Grid().SetItemValue(d, c, value);
            Grid().SetItemMultiValue(d, c, (mixed & WeekFields().bitOf(TimeRowId(d, c))) != 0);
            Grid().ToggleItemModify(d, c, isNew);
        }
    }
    DropPendingEdits();
    ShowGrids(true);
    ListView()->viewport()->update();
}

quint16 CAcDockWeekProp::CellTime(int day, int column) const
{
    return TimeOf(GridValueAsDate(Grid().Cells().CellValue(day, column)));
}

CWeekData CAcDockWeekProp::PageValues() const
{
    // Starts from the record as shown and lays only the modified fields over it, so an unedited
    // time keeps its stored value and is not rebuilt from its cell.
    CWeekData w = Shown();
    const uint64_t modified = Modified();
    if (m_name && (modified & WeekFields().bitOf(kNameRow)))
        w.WeekName = m_name->GetValue().ToString();
    for (int d = 0; d < kWeekDays; ++d)
        for (int c = 1; c <= WeekTimes::kGridColumns; ++c)
            if (modified & WeekFields().bitOf(TimeRowId(d, c)))
                w.Times[WeekTimes::Index(d, c)] = CellTime(d, c);
    return w;
}

// If the open cell's edit cannot be ended, nothing is saved and the mask stays as it was. The base
// class's save comes last, because its checks and PageValues depend on the modified bits.
void CAcDockWeekProp::OnSave()
{
    // A time still being typed counts (the tool bar's click may come before the cell is left).
    if (!EndEdit())
        return;
    // The modified cells join the mask, each as the property id of its time.
    for (int d = 0; d < kWeekDays; ++d)
        for (int c = 1; c <= WeekTimes::kGridColumns; ++c)
            if (Grid().IsItemModified(d, c))
                m_modifiedMask |= WeekFields().bitOf(TimeRowId(d, c));
    PropertyPage::OnSave();
}

bool CAcDockWeekProp::CheckBeforeSave(const CWeekData& values)
{
    if (RefuseSaveForRefusedCell())
        return false;
    // The name is tested only when it is modified, and one made of blanks alone counts as empty.
    if ((Modified() & WeekFields().bitOf(kNameRow)) && values.WeekName.trimmed().isEmpty()) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, kWeekEmptyNameFlag), MB_ICONERROR);
        return false;
    }
    // Taken only after both refusals are past; PrepareWrite, PlanSave and SkippedName then all
    // work from m_save.
    m_save.Take(Modified());
    return true;
}

void CAcDockWeekProp::PrepareWrite(const CWeekData& stored, CWeekData& written, int) const
{
    m_save.Prepare(stored, written);
}

QString CAcDockWeekProp::SkippedName(const CWeekData& stored, const CWeekData& edited) const
{
    return m_save.SkippedName(stored, edited);
}

SaveKind CAcDockWeekProp::PlanSave(const CWeekData& stored, const CWeekData& written, int count) const
{
    return m_save.Plan(stored, written, count, TypedPane()->IsNew(stored));
}

// Any kind other than Add goes out as an update. The flags are copied from the record whether or
// not the call succeeded, so a failed write can be explained by them.
int CAcDockWeekProp::WriteRecord(std::atomic<int>* stop, CWeekData& written, SaveKind kind, uint32_t& errorFlags)
{
    CAcServer server(stop);
    const int r = kind == SaveKind::Add ? server.WeekScheduleAdd(written) : server.WeekScheduleUpdate(written);
    errorFlags = uint32_t(written.ErrorFlags);
    return r;
}

void CAcDockWeekProp::OnGridEndEdit(int row, int column)
{
    if (column >= 1 && column <= WeekTimes::kGridColumns) {
        const int partner = WeekTimes::PartnerColumn(column);
        const QDateTime edited = GridValueAsDate(Grid().Cells().CellValue(row, column));
        const QDateTime other = GridValueAsDate(Grid().Cells().CellValue(row, partner));
        // A mixed cell that has already been given a new value counts as an ordinary one here, and
        // its time is compared.
        const bool partnerMixed = Grid().IsItemMultiValue(row, partner) && !Grid().Cells().CellMultiReplaced(row, partner);
        // With a start moved from 08:00 to 10:00 and an end of 09:00, the end becomes 10:00 too. A
        // mixed partner has no single time to compare and takes the edit at once, which is why
        // PartnerTakesEdit is passed false. An edit that leaves no valid time does not touch the
        // partner.
        if (edited.isValid()
            && (partnerMixed
                || (other.isValid() && WeekTimes::PartnerTakesEdit(column, TimeOf(edited), TimeOf(other), false))))
            Grid().Cells().CommitDate(row, partner, edited, true);
    }
    GridPage::OnGridEndEdit(row, column);
}

void CAcDockWeekProp::CopyRow(int from, int to)
{
    for (int c = 1; c <= WeekTimes::kGridColumns; ++c) {
        // A mixed source cell has no single time to give, so the target keeps its own.
        if (Grid().IsItemMultiValue(from, c) && !Grid().Cells().CellMultiReplaced(from, c))
            continue;
        const QDateTime value = GridValueAsDate(Grid().Cells().CellValue(from, c));
        if (value.isValid())
            Grid().Cells().CommitDate(to, c, value, true);
    }
    // Called once, after all cells of the target row have been committed.
    NoteRowChange(to);
}

bool CAcDockWeekProp::MenuAllowed() const
{
    return !BuiltInShown();
}
