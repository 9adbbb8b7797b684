/*
 * Asks for a name filter and lets the user pick one group from a tree under a single root. Load is
 * the hub of the picker: it reads one page from the server with the current filter, rebuilds the
 * tree and refills m_records, where accept later looks up the focused item. A new filter text
 * comes in through TakeFilter, which goes back to the first page. The OK button follows the
 * focused item, both after a load and on a selection change.
 */
#include "access/personnel/group/GroupDialogs.h"

#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/frame/RecordPaneBase.h"
#include "access/personnel/group/GroupRights.h"
#include "access/service/AcServer.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/ListPaneShell.h"

#include <QPushButton>
#include <QTreeWidgetItem>

using group_rights::kPaneSection;

namespace {

constexpr QSize kFilterDialogSize(262, 185);
constexpr int kFilterPicture = 1118;
constexpr int kRefreshPicture = 451;
constexpr unsigned kListFailedText = 22;
constexpr unsigned kListFailedSection = 0xD0000011;

// The context is the vector whose address Load passes; push_back copies the record, so the row
// stays usable after the call that delivered it.
int CollectGroup(void* context, CEmployeesData& group)
{
    static_cast<std::vector<CEmployeesData>*>(context)->push_back(group);
    return 0;
}

} // namespace

// ---- filter ----

CAcDlgGroupFilter::CAcDlgGroupFilter(QWidget* parent, const QString& filterText)
    : PropertyDialogBase(parent, {1, 10, 2023}, kFilterDialogSize), m_filterText(filterText)
{
    m_name = new CNameProperty(LangText(1, kPaneSection, 0), 0, kNameMaxLength);
    m_name->SetOriginalValue(PropVariant::Bstr(filterText));
    m_name->ResetOriginalValue();
    AddRow(m_name);
}

CAcDlgGroupFilter::~CAcDlgGroupFilter() = default;

void CAcDlgGroupFilter::accept()
{
    // Without an edit m_filterText keeps the text given to the constructor, so FilterText is
    // usable either way.
    if (ModifiedMask() & 1u)
        m_filterText = m_name->GetValue().ToString();
    PropertyDialogBase::accept();
}

// ---- picker ----

const record_frame::PageSizeSetting CAcDlgSelGroup::kPageSizeSetting{QStringLiteral("AcGroupSel"), kPageSizeCap};

CAcDlgSelGroup::CAcDlgSelGroup(QWidget* parent)
    : PagedPickerDialog(parent, LangText(1, kPaneSection, 1), kPageSizeSetting,
                        {{kFilterPicture, kCmdFilter}, {kRefreshPicture, kCmdRefresh}})
{
    m_tree = new CMultiTree(this);
    m_tree->SetOwner(this);
    m_tree->setHeaderHidden(true);
    m_tree->setFont(UiFont());
    PlaceView(m_tree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    const auto always = [](CCmdUI& ui) { ui.Enable(1); };
    AddCommand(kCmdFilter, [this] { OnFilter(); });
    AddUpdate(kCmdFilter, always);
    AddCommand(kCmdRefresh, [this] { Load(); });
    AddUpdate(kCmdRefresh, always);
    ApplyLanguageFont();
}

CAcDlgSelGroup::~CAcDlgSelGroup() = default;

const CEmployeesData* CAcDlgSelGroup::RecordOf(const QTreeWidgetItem* item) const
{
    const auto it = m_records.find(item);
    return it == m_records.end() ? nullptr : &it->second;
}

void CAcDlgSelGroup::Load()
{
    m_tree->clear();
    // The map is keyed by item pointers, and the tree has just deleted those items. A stale key
    // could match a new item at a reused address, and emplace would then keep the old record.
    m_records.clear();
    m_root = new QTreeWidgetItem(m_tree, QStringList{LangText(1, kPaneSection, 1)});
    m_root->setIcon(0, PaneImage(RecordPaneBase::kRootImage));
    std::vector<CEmployeesData> rows;
    CEmployeesFilter filter;
    filter.Name = m_filterText;
    const int r = CAcServer().EmployeesList(CurrentPage(), PageSize(), &CollectGroup, &rows, &filter);
    for (const CEmployeesData& group : rows) {
        // A row with id -1 is no group: it carries the page position, so it goes to ShowPage and
        // gets no tree item.
        if (group.EmployeesID == -1) {
            ShowPage(group.Page, group.PageCount);
            continue;
        }
        auto* item = new QTreeWidgetItem(m_root, QStringList{group.EmployeesName});
        item->setIcon(0, PaneImage(group_rights::kGroupImage));
        m_records.emplace(item, group);
    }
    m_root->setExpanded(true);
    if (r < 0)
        ExMessageBox(LangText(1, kListFailedSection, kListFailedText), MB_ICONERROR);
    UpdateCommands();
    m_tree->setEnabled(true);
    m_tree->SetItemState(m_root, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
    m_tree->setFocus();
}

void CAcDlgSelGroup::UpdateCommands()
{
    Bar().RunIdleUpdate();
    QTreeWidgetItem* caret = m_tree->GetFocusedItem();
    // Group items have no children, so OK goes off just for a root with groups under it: with 3
    // groups the root counts 3, on an empty page it counts 0 and can be confirmed.
    OkButton()->setEnabled(caret == nullptr || caret->childCount() == 0);
}

bool CAcDlgSelGroup::TakeFilter(const QString& text, uint32_t modifiedMask)
{
    if (modifiedMask == 0)
        return false;
    m_filterText = text;
    GoToPage(0);
    return true;
}

void CAcDlgSelGroup::OnFilter()
{
    CAcDlgGroupFilter dialog(this, m_filterText);
    if (dialog.exec() == QDialog::Accepted)
        TakeFilter(dialog.FilterText(), dialog.ModifiedMask());
}

int CAcDlgSelGroup::OnTreeNotify(CMultiTree*, int code)
{
    if (code == CMultiTree::kSelChanged) {
        QTreeWidgetItem* caret = m_tree->GetFocusedItem();
        OkButton()->setEnabled(caret == nullptr || caret->childCount() == 0);
    }
    return 0;
}

void CAcDlgSelGroup::accept()
{
    // The root has no entry in m_records and a null focus finds none either, so both end as an
    // empty name and -1.
    const CEmployeesData* group = RecordOf(m_tree->GetFocusedItem());
    m_chosenName = group != nullptr ? group->EmployeesName : QString();
    m_chosenId = group != nullptr ? group->EmployeesID : -1;
    done(IDOK);
}

#include "moc_GroupDialogs.cpp"
