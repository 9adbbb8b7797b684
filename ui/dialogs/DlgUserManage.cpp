/*
 * Manages the operators: a tree lists them, and a property grid edits the name, password and
 * rights of the selected ones. m_selected holds the keys the grid is showing, and m_modify one bit
 * per changed row. A selection change runs in two steps: SelChanging settles unsaved edits and may
 * refuse, then SelChanged has ChangeItem load the new selection. Saving goes the other way, from
 * the rows through CollectEdit into the model. The public fields must be filled before exec, since
 * OnInitDialog builds the model and rows from them.
 */
#include "ui/dialogs/DlgUserManage.h"

#include "core/Language.h"
#include "core/User.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropList.h"
#include "ui/skin/FrameworkBitmaps.h"

#include <QMenu>
#include <QScreen>
#include <QTreeWidgetItem>

namespace {

constexpr int kTreeId = 5006;
constexpr int kTemplateWidth = 373, kTemplateHeight = 222, kTreeWidth = 130;  // dialog units
constexpr int kRootImage = 0, kOperatorImage = 1;  // of the tree's bitmap
// The data of a row is also its bit number in m_modify, so right i has bit 3 + i. Three words of
// 32 bits hold bits 0 to 95, which leaves room for 93 rights.
constexpr int kNameBit = 0, kPasswordBit = 1, kConfirmBit = 2, kFirstRightBit = 3;
// The same limits as in the login dialog; a longer password set here could not be typed there.
constexpr int kUserNameLimit = 100, kUserPasswordLimit = 20;
constexpr int kClearAllImageX = 359, kGrantAllImageX = 382, kRightsImageY = 282;
const QString kForbiddenNameChars = QStringLiteral("'\"");

} // namespace

// The right half of the dialog: the property page's tool bar (group, sort, save) with the two
// rights buttons added, over the grid. It hands every notice to the dialog.
class CUserManagePage : public CDockPropPane {
public:
    explicit CUserManagePage(CDlgUserManage* dialog) : m_dialog(dialog) {}

    int InitPropList() override
    {
        ToolBar().AddSeparator(2);
        ToolBar().AddButton(3, kClearAllImageX, kRightsImageY, CDlgUserManage::kCmdClearAll, 0);
        ToolBar().AddButton(4, kGrantAllImageX, kRightsImageY, CDlgUserManage::kCmdGrantAll, 0);
        AddCommand(CDlgUserManage::kCmdClearAll, [this] { m_dialog->OnClearAll(); });
        AddCommand(CDlgUserManage::kCmdGrantAll, [this] { m_dialog->OnGrantAll(); });
        for (unsigned id : {CDlgUserManage::kCmdClearAll, CDlgUserManage::kCmdGrantAll})
            AddUpdate(id, [this](CCmdUI& ui) { ui.Enable(m_rightsEnabled ? 1 : 0); });
        return 0;
    }
    int OnPropertyModified(int, CProperty* row) override
    {
        m_dialog->OnPropertyModified(row);
        return 0;
    }
    int IsModified() const override { return m_dialog->IsModified(); }
    void OnSave() override { m_dialog->OnSave(); }

    void SetRightsEnabled(bool enabled)
    {
        m_rightsEnabled = enabled;
        UpdateCommandUI();
    }
    bool ButtonEnabled(unsigned id) const { return IsButtonEnabled(id); }

private:
    CDlgUserManage* m_dialog;
    bool m_rightsEnabled = false;
};

CDlgUserManage::CDlgUserManage(QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(1, 0, 0));
    setMinimumSize(DluX(kTemplateWidth), DluY(kTemplateHeight));
    resize(minimumSize());
    m_tree = new CMultiTree(this, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->SetOwner(this);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CDlgUserManage::ShowContextMenu);
    m_page = new CUserManagePage(this);
    m_page->setParent(this);
    LayOut();
    m_page->OnCreate();
    m_page->PropList().MarkModifiedProperties(true);
    ApplyLanguageFont();
    SetDefID(IDCANCEL);
}

CDlgUserManage::~CDlgUserManage() = default;

void CDlgUserManage::LayOut()
{
    const int margin = DluX(7), treeWidth = DluX(kTreeWidth);
    m_tree->setGeometry(margin, margin, treeWidth, height() - 2 * margin);
    // The page lies one pixel inside its area on each side. With width 600, margin 10 and tree 200
    // the area runs from 220 to 590, and the page starts at 221 and is 368 wide.
    const int pageLeft = margin + treeWidth + margin;
    m_page->setGeometry(pageLeft + 1, margin + 1, width() - pageLeft - margin - 2, height() - 2 * margin - 2);
}

void CDlgUserManage::resizeEvent(QResizeEvent* event)
{
    CDlgBase::resizeEvent(event);
    if (m_page != nullptr)
        LayOut();
}

// Gives the present size plus what the viewport lacks to show the names and rows. Names 201 pixels
// wide need (201 * 3 + 1) / 2 = 302, so a viewport of 240 makes the dialog 62 wider; a large
// enough one adds nothing. The minimum size is applied after the screen limit, so it wins on a
// small screen.
QSize CDlgUserManage::DefaultSize() const
{
    CPropList& grid = m_page->PropList();
    const QSize viewport = grid.viewport()->size();
    // The grid gives its names at most two thirds of its width.
    const int namesFit = (grid.NamesWidth() * 3 + 1) / 2;
    const int rowsFit = grid.GetTotalItems(false) * grid.GetRowHeight() + grid.GetRowHeight() / 2;
    QSize size(width() + std::max(0, namesFit - viewport.width()), height() + std::max(0, rowsFit - viewport.height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        size = size.boundedTo(QSize(room.width() * 9 / 10, room.height() * 9 / 10));
    }
    return size.expandedTo(minimumSize());
}

CPropList& CDlgUserManage::PropList() { return m_page->PropList(); }

void CDlgUserManage::OnInitDialog()
{
    QVector<int> table;
    // A null table gives a model without rights, and entries from CUser::kRightCount on are left
    // out.
    for (int i = 0; i < m_nRightCount && m_pRightTable != nullptr && i < CUser::kRightCount; ++i)
        table << m_pRightTable[i];
    m_model = std::make_unique<UserManageModel>(g_user.m_nUserID, m_strRightField, table);
    m_treeImages = ResourceImages(skin::kBitmapUserTree);
    m_root = new QTreeWidgetItem(m_tree, {LangText(1, 0, 1)});
    m_root->setIcon(0, m_treeImages.value(kRootImage));
    // Key 0 marks the root. KeyOf gives 0 for a null item too, and SelectedKeys leaves both out.
    m_root->setData(0, Qt::UserRole, 0);
    m_root->setExpanded(true);
    if (int rc = m_model->Load(); rc < 0) {
        ShowMessage(DlgMessage::Error(rc));
        // Queued, so that the dialog closes from the event loop after this handler has returned,
        // not in the middle of being set up.
        QMetaObject::invokeMethod(this, [this] { done(IDCANCEL); }, Qt::QueuedConnection);
        return;
    }
    for (int key : m_model->Keys())
        AddUserItem(key);
    m_root->setExpanded(true);
    CreateRows();  // every row shown, for the box's first size; the selection then decides
    resize(DefaultSize());
    ChangeItem();
}

QTreeWidgetItem* CDlgUserManage::AddUserItem(int key)
{
    auto* item = new QTreeWidgetItem(m_root, {m_model->User(key)->m_strUserName});
    item->setIcon(0, m_treeImages.value(kOperatorImage));
    item->setData(0, Qt::UserRole, key);
    return item;
}

int CDlgUserManage::KeyOf(const QTreeWidgetItem* item) const
{
    return item == nullptr ? 0 : item->data(0, Qt::UserRole).toInt();
}

QTreeWidgetItem* CDlgUserManage::ItemOf(int key) const
{
    for (int i = 0; m_root != nullptr && i < m_root->childCount(); ++i) {
        if (KeyOf(m_root->child(i)) == key)
            return m_root->child(i);
    }
    return nullptr;
}

QList<int> CDlgUserManage::SelectedKeys() const
{
    QList<QTreeWidgetItem*> items;
    m_tree->GetSelectedList(items);
    QList<int> keys;
    for (const QTreeWidgetItem* item : items) {
        if (const int key = KeyOf(item); key > 0 && m_model->User(key) != nullptr)
            keys << key;
    }
    return keys;
}

int CDlgUserManage::IsModified() const { return (m_modify[0] | m_modify[1] | m_modify[2]) != 0 ? 1 : 0; }

void CDlgUserManage::ClearModify()
{
    m_modify = {0, 0, 0};
    m_page->UpdateCommandUI();
}

void CDlgUserManage::SetModifyBit(int bit, bool on)
{
    // Bit 35, for example, is word 35 / 32 = 1 with the mask 1 << 3.
    const uint32_t mask = 1u << (bit % 32);
    if (on)
        m_modify[size_t(bit / 32)] |= mask;
    else
        m_modify[size_t(bit / 32)] &= ~mask;
}

void CDlgUserManage::CreateRows()
{
    if (m_operatorGroup != nullptr)
        return;
    m_operatorGroup = new CProperty(LangText(1, 0, 2), 0, false);
    m_nameRow = new CProperty(LangText(1, 0, 3), PropVariant::Bstr(QString()), QString(), kNameBit, QString(),
                              QString(), QString(), kForbiddenNameChars);
    m_nameRow->SetLimitText(kUserNameLimit);
    // A password only ever travels as a parameter: every key typed is taken, as the login and the
    // password change take it (a key dropped behind the stars would lock the operator out).
    m_passwordRow = new CProperty(LangText(1, 0, 4), PropVariant::Bstr(QString()), QString(), kPasswordBit);
    m_confirmRow = new CProperty(LangText(1, 0, 5), PropVariant::Bstr(QString()), QString(), kConfirmBit);
    for (CProperty* row : {m_passwordRow, m_confirmRow}) {
        row->SetLimitText(kUserPasswordLimit);
        row->EnablePassword(true);
        row->EnableSpace(true);  // compared as typed, like the login
    }
    m_operatorGroup->AddSubItem(m_nameRow);
    m_operatorGroup->AddSubItem(m_passwordRow);
    m_operatorGroup->AddSubItem(m_confirmRow);
    m_rightsGroup = new CProperty(LangText(1, 0, 6), 0, false);
    // The system number goes into the high 16 bits and 4 into the low ones: system 2 gives
    // 0x20004.
    const unsigned rightsSection = (unsigned(m_nSystemID) << 16) | 4u;
    const QVector<int>& table = m_model->RightTable();
    for (int i = 0; i < table.size(); ++i) {
        auto* row = new CProperty(LangText(0, rightsSection, unsigned(i)), PropVariant::Bstr(QString()), QString(),
                                  uint32_t(kFirstRightBit + i));
        // Option data 1 stands for granted, 0 for not granted. RowGranted compares the texts, so
        // the two options need different ones.
        row->AddOption(LangText(0, 0, 20), 0);
        row->AddOption(LangText(0, 0, 21), 1);
        row->AllowEdit(false);
        row->SetSortList(false);
        m_rightsGroup->AddSubItem(row);
        m_rightRows << row;
    }
    PropList().AddProperty(m_operatorGroup);
    PropList().AddProperty(m_rightsGroup);
}

void CDlgUserManage::SetRightRow(CProperty* row, bool granted, bool asBase)
{
    const QString text = row->GetOptionByData(granted ? 1 : 0);
    if (asBase)
        row->SetOriginalValue(PropVariant::Bstr(text));
    row->SetValue(PropVariant::Bstr(text));
    row->SetCurOptionItemData(granted ? 1 : 0);
}

bool CDlgUserManage::RowGranted(const CProperty* row) const
{
    return row->GetValue().ToString() == row->GetOptionByData(1);
}

// Loads the tree's selection into the grid and renews m_selected, on which saving and deleting
// work until the next call. Unsaved edits are lost here, so they have to be settled before.
int CDlgUserManage::ChangeItem()
{
    CWaitCursor wait;
    m_selected = SelectedKeys();
    const UserManageModel::Selection sel = m_model->Analyse(m_selected);
    CreateRows();
    m_modify = {0, 0, 0};
    const bool several = sel.count > 1;
    const QString name = sel.count == 1 ? m_model->User(m_selected.first())->m_strUserName : QString();
    auto setText = [&](CProperty* row, const QString& text) {
        row->SetMultiValue(several);
        row->SetOriginalValue(PropVariant::Bstr(text));
        row->SetValue(PropVariant::Bstr(text));
    };
    setText(m_nameRow, name);
    setText(m_passwordRow, QString());
    setText(m_confirmRow, QString());
    for (int i = 0; i < m_rightRows.size(); ++i) {
        CProperty* row = m_rightRows[i];
        // A right that just some of the selected operators hold is shown as mixed and gets no
        // value.
        row->SetMultiValue(sel.mixed[i]);
        if (sel.count > 0 && !sel.mixed[i])
            SetRightRow(row, sel.granted[i], true);
    }
    QList<CProperty*> rows{m_nameRow, m_passwordRow, m_confirmRow};
    rows << m_rightRows;
    for (CProperty* row : rows) {
        // For a single new operator each row counts as modified, so a save takes the whole record,
        // and leaving him unsaved raises the question in SelChanging.
        row->ToggleModify(sel.singleNew);
        row->SetModifiedFlag();
        if (sel.singleNew)
            SetModifyBit(int(row->GetData()), true);
    }
    const bool shown = sel.count > 0;
    for (CProperty* group : {m_operatorGroup, m_rightsGroup})
        group->Show(shown, true);
    for (CProperty* row : {m_nameRow, m_passwordRow, m_confirmRow})
        row->Enable(sel.NameEditable());
    for (CProperty* row : m_rightRows)
        row->Enable(sel.RightsEditable());
    // This also refreshes the tool bar, which is why the bits could be cleared above without
    // ClearModify.
    m_page->SetRightsEnabled(sel.RightsEditable());
    PropList().viewport()->update();
    return 0;
}

// The bit follows the row's own state, so a row that is no longer modified loses its bit again.
void CDlgUserManage::OnPropertyModified(CProperty* row)
{
    if (row == nullptr)
        return;
    SetModifyBit(int(row->GetData()), row->IsModified());
    m_page->UpdateCommandUI();
}

// Rights go into the edit as two sets: changed holds the touched ones, granted those of them now
// granted. An untouched right, mixed or not, stays out of both. If row 2 is modified, bit 5 is on
// and right table[2] enters changed, and granted as well if the row says so.
UserManageModel::Edit CDlgUserManage::CollectEdit() const
{
    auto bit = [this](int n) { return (m_modify[size_t(n / 32)] >> (n % 32) & 1u) != 0; };
    UserManageModel::Edit edit;
    edit.nameModified = bit(kNameBit);
    edit.name = m_nameRow->GetValue().ToString();
    edit.passwordModified = bit(kPasswordBit) || bit(kConfirmBit);
    edit.password = m_passwordRow->GetValue().ToString();
    edit.confirm = m_confirmRow->GetValue().ToString();
    const QVector<int>& table = m_model->RightTable();
    for (int i = 0; i < m_rightRows.size(); ++i) {
        if (!bit(kFirstRightBit + i))
            continue;
        CUser::SetRight(edit.changed.data(), table[i], 1);
        if (RowGranted(m_rightRows[i]))
            CUser::SetRight(edit.granted.data(), table[i], 1);
    }
    return edit;
}

void CDlgUserManage::OnSave()
{
    // Ends an open cell edit first, so that its text is part of what CollectEdit reads.
    PropList().EndEditItem(true);
    UserManageModel::SaveResult result;
    {
        CWaitCursor wait;
        result = m_model->Save(m_selected, CollectEdit());
    }
    if (result.userChanged)
        m_bUserChanged = 1;
    if (result.ownRecordSaved)
        m_ownSaved = true;
    // The names are refreshed after a failure too, since some operators may have been saved before
    // it.
    for (int key : m_selected) {
        if (QTreeWidgetItem* item = ItemOf(key))
            item->setText(0, m_model->User(key)->m_strUserName);
    }
    if (result.rc < 0) {
        ShowMessage(DlgMessage::Error(result.rc, result.fieldMask));
        // The rows and their bits stay, so the user can correct them and save again. SelChanging
        // recognises a failed save by these bits.
        return;
    }
    ChangeItem();
    m_page->UpdateCommandUI();
}

// Changes the rows as an edit: the original values stay, unlike in SetRightRow with asBase, and
// nothing is stored before OnSave.
void CDlgUserManage::OnClearAll()
{
    for (CProperty* row : m_rightRows) {
        row->SetCurOptionItemData(0);
        row->UpdateValue(row->GetOptionByData(0));
    }
}

void CDlgUserManage::OnGrantAll()
{
    for (CProperty* row : m_rightRows) {
        row->SetCurOptionItemData(1);
        row->UpdateValue(row->GetOptionByData(1));
    }
}

int CDlgUserManage::OnTreeNotify(CMultiTree*, int code)
{
    if (code == CMultiTree::kSelChanging)
        return SelChanging();
    if (code == CMultiTree::kSelChanged)
        SelChanged();
    return 0;
}

// Gives 0 to let the selection change and 1 to refuse. After 0 no modify bit is set: there was
// none, the save cleared them, or the edits were dropped.
int CDlgUserManage::SelChanging()
{
    int refuse = 0;
    if (IsModified()) {
        int answer = ShowMessage(DlgMessage::Text(1, 2, 20, MB_SAVECHANGES | MB_ICONWARNING));
        if (answer == IDYES) {
            OnSave();
            // Bits left after OnSave mean that it failed. IDOK on the second question gives up the
            // edits, just as IDNO on the first; any other answer keeps the selection.
            if (IsModified())
                answer = ShowMessage(DlgMessage::Text(1, 2, 21, MB_OKCANCEL | MB_ICONERROR)) == IDOK ? IDNO : IDCANCEL;
        }
        if (answer == IDNO) {
            PropList().CommitModifiedValues(true);
            ClearModify();
            // The id -1 marks a new operator who was not saved. He is still the selected item
            // here, so his key is noted and SelChanged removes him once the selection has moved.
            if (m_selected.size() == 1 && m_model->User(m_selected.first())->m_nUserID == -1)
                m_dropKey = m_selected.first();
        } else if (answer != IDYES) {
            refuse = 1;
        }
    }
    m_tree->setFocus();
    return refuse;
}

void CDlgUserManage::SelChanged()
{
    if (m_dropKey != 0) {
        RemoveUser(m_dropKey);
        m_dropKey = 0;
    }
    ChangeItem();
}

void CDlgUserManage::RemoveUser(int key)
{
    delete ItemOf(key);
    m_model->Forget(key);
}

void CDlgUserManage::OnAddUser()
{
    // The old selection's edits are settled before the new operator exists. If selecting his item
    // leads to SelChanging again, no bit is set and no second question appears.
    if (SelChanging() != 0)
        return;
    const int key = m_model->AddNew(LangText(1, 0, 7));
    QTreeWidgetItem* item = AddUserItem(key);
    // If his item cannot be selected, the new operator is taken out of the tree and the model
    // again.
    if (!m_tree->SelectOneItem(item)) {
        RemoveUser(key);
        return;
    }
    ChangeItem();
}

bool CDlgUserManage::CanDeleteSelection() const { return m_model && m_model->Analyse(SelectedKeys()).CanDelete(); }

void CDlgUserManage::OnDeleteUsers()
{
    const UserManageModel::Selection sel = m_model->Analyse(m_selected);
    // A new operator has no stored record, so he goes without a question and without a call of
    // Delete.
    if (sel.singleNew) {
        RemoveUser(m_selected.first());
        ClearModify();
        ChangeItem();
        return;
    }
    if (!sel.CanDelete())
        return;
    if (ShowMessage(DlgMessage::Text(1, 0, 8, MB_OKCANCEL)) != IDOK)
        return;
    QList<int> deleted;
    int rc = 0;
    {
        CWaitCursor wait;
        rc = m_model->Delete(m_selected, deleted);
    }
    // The list is used even when Delete failed: those who are gone must leave the tree and
    // m_selected too.
    for (int key : deleted) {
        delete ItemOf(key);
        m_selected.removeOne(key);
    }
    if (!deleted.isEmpty())
        m_bUserChanged = 1;
    if (rc < 0)
        ShowMessage(DlgMessage::Error(rc));
    // The edits belong to the first selected operator's view: they go when he went, or when the
    // failure hit him after the others went. A failure before him keeps them for a save.
    const bool firstReached = rc >= 0 || (!deleted.isEmpty() && m_selected.size() == 1);
    // Of three selected, a failure after two went leaves one, and the view is reset; a failure
    // after one went leaves two, and the edits stay.
    if (!firstReached)
        return;
    ClearModify();
    ChangeItem();
}

void CDlgUserManage::ShowContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    auto add = [&](unsigned id, auto handler) {
        QAction* action = menu.addAction(LangText(2, 6001, id));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // This command and the next change the selection themselves, so they first send the notice
    // that can refuse it; 0 allows the change, and ChangeItem then loads the result.
    add(kCmdSelectAll, [this] {
        if (m_tree->_SendSelChangingNotify() == 0) {
            m_tree->SelectAll(true);
            ChangeItem();
        }
    });
    add(kCmdInvert, [this] {
        if (m_tree->_SendSelChangingNotify() == 0) {
            m_tree->SelectInvert();
            ChangeItem();
        }
    });
    menu.addSeparator();
    add(kCmdAdd, [this] { OnAddUser(); });
    add(kCmdDelete, [this] { OnDeleteUsers(); })->setEnabled(CanDeleteSelection());
    menu.exec(m_tree->viewport()->mapToGlobal(pos));
}

// Closing counts as leaving the selection, so unsaved edits raise the same question and can keep
// the dialog open. An open cell edit is ended first, so that its text counts too.
void CDlgUserManage::reject()
{
    PropList().EndEditItem(true);
    if (SelChanging() != 0)
        return;
    done(m_ownSaved ? IDOK : IDCANCEL);
}

// The return value is IDOK when the logged-in operator's own record was saved, and IDCANCEL
// otherwise. Changes to the operators are reported through userChanged, which may be null.
int RunUserManage(QWidget* parent, int systemId, const int* rightTable, int rightCount, const QString& rightField,
                  int* userChanged)
{
    CDlgUserManage dialog(parent);
    dialog.m_nSystemID = systemId;
    dialog.m_pRightTable = rightTable;
    dialog.m_nRightCount = rightCount;
    dialog.m_strRightField = rightField;
    const int result = dialog.exec();
    if (userChanged != nullptr)
        *userChanged = dialog.m_bUserChanged;
    return result;
}

#include "moc_DlgUserManage.cpp"
