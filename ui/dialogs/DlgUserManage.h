#pragma once

#include "core/HarbixApi.h"
#include "ui/panes/MultiTree.h"
#include "ui/dialogs/DlgBase.h"
#include "ui/dialogs/UserManageModel.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <memory>

class CProperty;
class CPropList;
class CUserManagePage;
class QMenu;
class QTreeWidgetItem;

// The user management: the operators in a tree on the left, the selected operators' name,
// password and rights of one subsystem in a property page on the right. The caller fills the four
// inputs from the active subsystem before exec(); exec() gives IDOK when the logged-in operator's
// own record was saved (reload his rights), else IDCANCEL; m_bUserChanged tells whether any
// operator was added, changed or deleted.
class HARBIX_API CDlgUserManage : public CDlgBase, public IMultiTreeOwner {
    Q_OBJECT
public:
    static constexpr unsigned kCmdGroup = 7, kCmdSort = 8, kCmdSave = 9, kCmdClearAll = 10, kCmdGrantAll = 11;
    static constexpr unsigned kCmdSelectAll = 32785, kCmdInvert = 32786, kCmdAdd = 32787, kCmdDelete = 32788;

    explicit CDlgUserManage(QWidget* parent = nullptr);
    ~CDlgUserManage() override;

    int m_nSystemID = 0;
    const int* m_pRightTable = nullptr;
    int m_nRightCount = 0;
    QString m_strRightField;
    int m_bUserChanged = 0;

    int IsModified() const;
    void ClearModify();
    int ChangeItem();
    void OnPropertyModified(CProperty* row);
    int OnTreeNotify(CMultiTree* tree, int code) override;

    // The commands of the tool bar and of the tree's context menu.
    void OnSave();
    void OnClearAll();
    void OnGrantAll();
    void OnAddUser();
    void OnDeleteUsers();
    bool CanDeleteSelection() const;

    void reject() override;  // closing (Esc, Enter, the close box) asks about unsaved edits first
    void accept() override { reject(); }  // no OK button: ends as a cancel does

    CMultiTree& Tree() { return *m_tree; }
    CPropList& PropList();
    CUserManagePage& Page() { return *m_page; }
    // The grid rows: name, password, confirmation, then one per right table entry.
    CProperty* NameRow() const { return m_nameRow; }
    CProperty* PasswordRow() const { return m_passwordRow; }
    CProperty* ConfirmRow() const { return m_confirmRow; }
    CProperty* RightRow(int entry) const { return m_rightRows.value(entry); }
    const UserManageModel* Model() const { return m_model.get(); }
    QTreeWidgetItem* ItemOf(int key) const;

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int SelChanging();
    void SelChanged();
    void CreateRows();
    void SetRightRow(CProperty* row, bool granted, bool asBase);
    bool RowGranted(const CProperty* row) const;
    void SetModifyBit(int bit, bool on);
    void RemoveUser(int key);
    UserManageModel::Edit CollectEdit() const;
    QList<int> SelectedKeys() const;
    int KeyOf(const QTreeWidgetItem* item) const;
    // A tree item for the operator of the model's key, under the root.
    QTreeWidgetItem* AddUserItem(int key);
    void ShowContextMenu(const QPoint& pos);
    // The tree on the left, the page filling the rest.
    void LayOut();
    // At least the template's size; wider where the rights' names need it, taller for every row
    // the screen leaves room for.
    QSize DefaultSize() const;

    std::unique_ptr<UserManageModel> m_model;
    CMultiTree* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QList<QIcon> m_treeImages;  // the root's image, then the operators'
    CUserManagePage* m_page = nullptr;
    CProperty* m_operatorGroup = nullptr;
    CProperty* m_rightsGroup = nullptr;
    CProperty* m_nameRow = nullptr;
    CProperty* m_passwordRow = nullptr;
    CProperty* m_confirmRow = nullptr;
    QList<CProperty*> m_rightRows;
    QList<int> m_selected;    // keys of the selection at the last change, in tree order
    RightWords m_modify{0, 0, 0};  // bit 0 name, 1 password, 2 confirmation, 3 + i right entry i
    int m_dropKey = 0;        // an unsaved new operator to drop at the next selection change
    bool m_ownSaved = false;
};

// Entry for the shell's user-management command: fills the inputs and runs the dialog.
// Returns the dialog's result; `userChanged` (may be null) receives m_bUserChanged.
HARBIX_API int RunUserManage(QWidget* parent, int systemId, const int* rightTable, int rightCount,
                             const QString& rightField, int* userChanged = nullptr);
