#pragma once

// The two dialogs over the access groups: the name filter of the group lists, and the picker
// that chooses one group from a paged tree (the employee page and the employee query use it).
// Neither starts a worker: the picker reads its page of groups on the user-interface thread.

#include "access/personnel/frame/PagedPickerDialog.h"
#include "access/personnel/frame/PropertyDialogBase.h"
#include "access/service/AccessRecords.h"
#include "ui/panes/MultiTree.h"

#include <map>
#include <memory>

class CNameProperty;
class QTreeWidgetItem;

class CAcDlgGroupFilter : public PropertyDialogBase {
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = 100;

    CAcDlgGroupFilter(QWidget* parent, const QString& filterText);
    ~CAcDlgGroupFilter() override;

    // After OK: the caller's text, or the name row's value when it was changed (mask bit 0).
    const QString& FilterText() const { return m_filterText; }
    CNameProperty* NameRow() const { return m_name; }
    void accept() override;

private:
    CNameProperty* m_name = nullptr;
    QString m_filterText;
};

class CAcDlgSelGroup : public PagedPickerDialog, public IMultiTreeOwner {
    Q_OBJECT
public:
    static constexpr unsigned kCmdFilter = 23;
    static constexpr unsigned kCmdRefresh = 11;
    static constexpr int kPageSizeCap = 65535;

    explicit CAcDlgSelGroup(QWidget* parent = nullptr);
    ~CAcDlgSelGroup() override;

    // After OK: the chosen group, or "" and -1 when the root or nothing was chosen. The caller
    // may preset the id; the dialog does not preselect by it.
    const QString& ChosenName() const { return m_chosenName; }
    int ChosenId() const { return m_chosenId; }
    void SetChosenId(int id) { m_chosenId = id; }

    // Lists the current page again (commands 11, 15 to 21 and the filter end here).
    void Load() override;
    const QString& FilterText() const { return m_filterText; }
    // A filter text from the filter dialog: taken when the mask is not 0, then the first page.
    bool TakeFilter(const QString& text, uint32_t modifiedMask);
    CMultiTree& Tree() { return *m_tree; }
    QTreeWidgetItem* Root() const { return m_root; }
    // The group shown by a tree item; null for the root.
    const CEmployeesData* RecordOf(const QTreeWidgetItem* item) const;

    void accept() override;
    int OnTreeNotify(CMultiTree* tree, int code) override;

private:
    void OnFilter();
    void UpdateCommands();

    static const record_frame::PageSizeSetting kPageSizeSetting;

    CMultiTree* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    std::map<const QTreeWidgetItem*, CEmployeesData> m_records;
    QString m_chosenName;
    int m_chosenId = -1;
    QString m_filterText;
};
