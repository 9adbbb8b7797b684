/*
 * Shows one anti-passback group at a time and saves what the operator changed in it. ChangeItem
 * reads the pane's selection, asks the service which readers are free for that group, rebuilds
 * rows and cells, and then lays the stored members over them. OnSave works only on a group loaded
 * this way: it gathers the edits on the user-interface thread and gives a worker plain copies for
 * RunAPGroupSave. The hooks of that walk come back through RunOnUiThread to refresh the tree
 * record, m_stored and the modified marks.
 */
#include "access/config/antipassback/APGroupPage.h"

#include "access/config/antipassback/APGroupPane.h"
#include "access/config/antipassback/APGroupSave.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>

#include <set>

using namespace record_frame;

namespace {

constexpr int kGroupNameMaxLength = 30;
constexpr int kLabelWidth = 60;
constexpr unsigned kReaderColumns = 0xD000000E;
// Set by OnSave itself, before a worker starts. A name already taken is found later, by the
// service, and comes back through the refused hook.
constexpr uint32_t kGroupEmptyNameFlag = 1;
constexpr int kColumns = 5;
constexpr int kOutOfMemory = -51;

GridPageSpec APGridSpec()
{
    GridPageSpec spec;
    spec.bands = {{1, CAcDockAPGroupProp::kPageSection, 1}, {1, CAcDockAPGroupProp::kPageSection, 3}};
    spec.labelWidth = kLabelWidth;
    // The five columns must agree with kColumns; the fifth, index 4, is kMemberColumn and the one
    // column the operator can edit.
    spec.columns = {{{1, kReaderColumns, 5}, 60},
                    {{1, kReaderColumns, 6}, 80},
                    {{1, kReaderColumns, 7}, 70},
                    {{1, kReaderColumns, 8}, 80},
                    {{1, CAcDockAPGroupProp::kPageSection, 4}, 100}};
    spec.multiSelectRows = true;
    spec.menuSection = 0xD0001778;
    spec.menu = {{kCmdCopyToPrevious, "Copy to Previous"}, {kCmdCopyToNext, "Copy to Next"}, {kCmdCopyToAll, "Copy to All"}};
    spec.wrap = CopyWrap::Stop;
    spec.gridHeaderTopic = CAcDockAPGroupProp::kHelpTopic;
    spec.gridRowTopic = CAcDockAPGroupProp::kCellHelpTopic;
    return spec;
}

QString MemberText(bool member) { return LangText(0, 0, member ? 5 : 4); }

// Row callback for the service's list calls. The context must be a std::vector of the same Row
// type, as the cast is unchecked.
template <class Row>
int Collect(void* context, Row& row)
{
    static_cast<std::vector<Row>*>(context)->push_back(row);
    return 0;
}

} // namespace

CAcDockAPGroupProp::CAcDockAPGroupProp()
    : GridPage({{}, kHelpTopic, [](uint32_t id) -> unsigned { return id == uint32_t(kNameRow) ? kNameHelpTopic : 0; }},
               APGridSpec()) {}

// Null when the page has no pane or one of another type, so callers test the result before use.
CAcDockAPGroupPane* CAcDockAPGroupProp::GroupPane() const
{
    return dynamic_cast<CAcDockAPGroupPane*>(Pane());
}

// The test of m_name keeps a repeated call from adding a second name row.
int CAcDockAPGroupProp::InitPropList()
{
    GridPage::InitPropList();
    if (!m_name) {
        m_name = new CNameProperty(LangText(1, kPageSection, 2), kNameRow, kGroupNameMaxLength);
        PropList().AddProperty(m_name);
    }
    return 0;
}

bool CAcDockAPGroupProp::IsMember(int row) const
{
    return Grid().GetItemData(row, kMemberColumn) != 0;
}

// Text and item data must change together: the grid shows the text, while IsMember reads the data.
// With `loaded` the text also becomes the cell's original value, so that filling the page does not
// count as an edit.
void CAcDockAPGroupProp::SetMember(int row, bool member, bool loaded)
{
    if (loaded)
        Grid().SetItemOrgValue(row, kMemberColumn, MemberText(member));
    Grid().SetItemValue(row, kMemberColumn, MemberText(member));
    Grid().SetItemData(row, kMemberColumn, member ? 1 : 0);
}

// Keys are cleared with the rows, since a key left from the former list would tie a row to the
// wrong reader. The ordinal is stored from 0 and shown from 1, so ordinal 0 reads "1".
void CAcDockAPGroupProp::SetReaderRows(const std::vector<CReaderData>& readers)
{
    ListView()->DeleteAllItems();
    ClearRowKeys();
    for (const CReaderData& r : readers) {
        const QString texts[] = {r.ReaderName, r.CtrlName, QString::number(r.Ordinal + 1), r.DoorName};
        const int row = ListView()->InsertItem(RowCount(), texts[0]);
        if (row < 0)
            break;
        // `texts` holds the columns before kMemberColumn, 0 to 3; a column added there needs its
        // text too.
        for (int c = 1; c < kMemberColumn; ++c)
            ListView()->SetItemText(row, c, texts[c]);
        SetRowKey(row, r.ReaderID);
    }
}

// Copies the texts of the list rows into cells, so SetReaderRows has to run first, and the layout
// has to be made again whenever the rows change.
int CAcDockAPGroupProp::LayOutGrid()
{
    const int rows = RowCount();
    GridTypeBig grid;
    if (!grid.Init(kColumns))
        return kOutOfMemory;
    for (int c = 0; c < kMemberColumn; ++c)
        if (!grid.m_lines[size_t(c)].Init(rows, kGridReadOnly, c))
            return kOutOfMemory;
    if (!grid.m_lines[kMemberColumn].Init(rows, kGridOption, kMemberColumn))
        return kOutOfMemory;
    // The option numbers 0 and 1 are the same ones SetMember stores as item data.
    grid.m_lines[kMemberColumn].AddOption(MemberText(false), 0);
    grid.m_lines[kMemberColumn].AddOption(MemberText(true), 1);
    Grid().SetGridType(grid);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < kMemberColumn; ++c) {
            const QString text = ListView()->GetItemText(row, c);
            Grid().SetItemOrgValue(row, c, text);
            Grid().SetItemValue(row, c, text);
        }
        // Non-member is the loaded state here; ChangeItem afterwards sets the stored members, also
        // as loaded.
        SetMember(row, false, true);
    }
    return 0;
}

// Any selection other than exactly one group hides the grids and clears m_loaded, which makes
// OnSave return at once.
int CAcDockAPGroupProp::ChangeItem()
{
    CAcDockAPGroupPane* pane = GroupPane();
    if (!pane || !pane->IsBuilt() || !m_name)
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    std::deque<QTreeWidgetItem*> queue = pane->SelectedRecordItems();
    const int count = int(queue.size());
    // The record is copied, and the count taken, before the queue is moved into the pane on the
    // next line.
    const CAPGroupData group = count == 1 ? *pane->RecordOf(queue.front()) : CAPGroupData();
    pane->SetSelection(std::move(queue));
    DropPendingEdits();
    if (count != 1) {
        m_loaded = false;
        ShowGrids(false);
        return 1;
    }

    // The readers free for this group: those of no other group. On the user-interface thread,
    // without a stop flag, as the selection changes.
    ReportLine(LangText(1, apgroup::kSection, 22), ColorRef(kBlack));
    std::vector<CReaderData> readers;
    const int listed = CAcServer().APReaderList2(group.APGroupID, &Collect<CReaderData>, &readers);
    if (listed < 0) {
        ReportLine(HarbixGetErrorMessage(listed), kReportFailure);
        ReportLine(LangText(1, apgroup::kSection, 24), kReportFailure);
    } else {
        ReportLine(LangText(1, apgroup::kSection, 23), ColorRef(kBlack));
    }
    SetReaderRows(readers);
    LayOutGrid();

    const PropVariant name = PropVariant::Bstr(group.APGroupName);
    LoadRow(m_name, &name, false, true, true);
    // The name of a new group counts as modified from the start, so that saving it untouched still
    // sends the name through the service's test.
    m_name->ToggleModify(group.APGroupID < 0);
    if (group.APGroupID >= 0) {
        std::vector<CAPGroupReaderData> members;
        const int r = CAcServer().APGroupReaderList(group.APGroupID, &Collect<CAPGroupReaderData>, &members);
        if (r < 0) {
            ReportLine(LangText(1, apgroup::kSection, 60) + HarbixGetErrorMessage(r) + LangText(1, apgroup::kSection, 61),
                       kReportFailure);
            PropList().viewport()->update();
            m_loaded = false;
            // Without its members the page would show every reader as a non-member, so the
            // selection is dropped and nothing can be saved from it.
            pane->SetSelection({});
            return -1;
        }
        // A member whose reader has no row in the free list is passed over.
        for (const CAPGroupReaderData& member : members)
            if (const int row = RowOfKey(member.ReaderID); row >= 0)
                SetMember(row, true, true);
    }
    // Comes after all rows are filled, so that the filling leaves no marks on a stored group,
    // while a new one can be saved as it stands.
    if (group.APGroupID < 0)
        MarkAllModified();
    else
        ClearModify();
    m_loaded = true;
    m_stored = group;
    ShowGrids(true);
    ListView()->viewport()->update();
    return 0;
}

void CAcDockAPGroupProp::OnSave()
{
    CAcDockAPGroupPane* pane = GroupPane();
    if (!pane || !m_loaded || pane->Selection().empty())
        return;
    if (!EndEdit())
        return;
    // Starting from m_stored keeps the group's id, by which the walk chooses between adding and
    // updating.
    CAPGroupData edited = m_stored;
    edited.ChangeMask = 0;
    edited.ErrorFlags = 0;
    if (m_name->IsModified()) {
        edited.APGroupName = m_name->GetValue().ToString();
        edited.ChangeMask |= APGroupChange::Name;
        if (edited.APGroupName.isEmpty())
            edited.ErrorFlags |= kGroupEmptyNameFlag;
    }
    if (edited.ErrorFlags) {
        ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, uint32_t(edited.ErrorFlags)), MB_ICONERROR);
        return;
    }
    // The steps are worked out here because both functions read the grid, which belongs to the
    // user-interface thread; the worker sees only the finished vector.
    const std::vector<apgroup::MemberStep> steps = apgroup::MemberSteps(
        ChangedRows().Rows(), [this](int row) { return IsMember(row); },
        [this](int row) { return Grid().IsItemModified(row, kMemberColumn); });
    QTreeWidgetItem* item = pane->Selection().front();
    const QString nameBefore = m_stored.APGroupName;
    pane->StartSinkWorker([this, pane, item, edited, nameBefore, steps](StatusSink& sink) {
        apgroup::SaveHooks hooks;
        hooks.refused = [this](uint32_t flags) {
            RunOnUiThread(this, [flags] { ExMessageBox(HarbixGetErrorMessage(kRefusedRecord, flags), MB_OK); });
        };
        // Runs before the members are written. m_stored now has the id, so a save repeated after a
        // failed member step updates this group and does not add a second one. The inner capture
        // by reference relies on RunOnUiThread returning only after the call has run.
        hooks.groupSaved = [this, pane, item](const CAPGroupData& saved) {
            RunOnUiThread(this, [&] {
                pane->StoreRecord(item, saved);
                m_stored = saved;
                m_stored.ChangeMask = 0;
                m_stored.ErrorFlags = 0;
            });
        };
        // The marks are cleared only after the last step; after a failure the edits stay marked
        // and can be saved again.
        hooks.committed = [this] { RunOnUiThread(this, [this] { OnCommitModified(); }); };
        apgroup::RunAPGroupSave(sink, edited, nameBefore, steps, hooks);
    });
}

void CAcDockAPGroupProp::SetPendingRemoval()
{
    if (CAcDockAPGroupPane* pane = GroupPane(); pane && !pane->Selection().empty())
        pane->SetPendingRemoval(pane->Selection().front());
}

void CAcDockAPGroupProp::RemovePending()
{
    if (CAcDockAPGroupPane* pane = GroupPane())
        pane->RemovePending();
}
