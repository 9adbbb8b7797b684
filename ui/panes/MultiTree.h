#pragma once

#include "core/HarbixApi.h"
#include "ui/panes/TreeCtrl.h"

#include <QHash>
#include <QItemSelection>
#include <QList>

#include <utility>

class CMultiTree;

// The window that answers the tree's selection hand-shake. A send on the user-interface thread
// is a direct call here: code -450 before a change (nonzero refuses it), -451 after it.
class HARBIX_API IMultiTreeOwner {
public:
    virtual ~IMultiTreeOwner() = default;
    virtual int OnTreeNotify(CMultiTree* tree, int code) = 0;
};

// Item state bits as the tree's callers pass them.
inline constexpr unsigned TVIS_FOCUSED = 0x0001;   // the caret
inline constexpr unsigned TVIS_SELECTED = 0x0002;

// A tree in which any number of items can be selected: a click selects one item, Ctrl+click
// toggles one, Shift+click and Shift+arrows select a range, and folding a branch deselects what
// it hides. Before a change made by the user the owner may refuse it; afterwards it is told. A
// click on an item's check box ticks it as well.
class HARBIX_API CMultiTree : public CTreeCtrl {
    Q_OBJECT
public:
    static constexpr int kSelChanging = -450;
    static constexpr int kSelChanged = -451;

    explicit CMultiTree(QWidget* parent = nullptr, int controlId = 0);

    void SetOwner(IMultiTreeOwner* owner) { m_owner = owner; }
    int GetDlgCtrlID() const { return m_controlId; }
    // User actions ask the owner first (on by default).
    void SetAskBeforeChanging(bool ask) { m_askBeforeChanging = ask; }
    bool IsRightClickVetoed() const { return m_rightClickVetoed; }

    bool IsSelected(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetFocusedItem() const { return currentItem(); }
    // Selected items among the visible ones (inside expanded branches), in display order.
    QTreeWidgetItem* GetFirstSelectedItem() const;
    QTreeWidgetItem* GetNextSelectedItem(const QTreeWidgetItem* item) const;
    int GetSelectedCount() const;
    void GetSelectedList(QList<QTreeWidgetItem*>& list) const;

    unsigned GetItemState(const QTreeWidgetItem* item, unsigned mask) const;
    bool SetItemState(QTreeWidgetItem* item, unsigned state, unsigned mask, bool notify = true);
    void SetItemStateTest(const QTreeWidgetItem* item, unsigned state, unsigned mask, int& changed) const;
    void SetSelectSilence(QTreeWidgetItem* item, bool select);

    // The item alone selected and the caret, after asking the owner; false when refused.
    bool SelectOneItem(QTreeWidgetItem* item);
    void SelectAll(bool select = true);
    void SelectInvert();
    // The base class's single selection is not used here: does nothing.
    bool SelectItem(QTreeWidgetItem*) { return false; }

    // -450 to the owner; nonzero when it refused.
    int _SendSelChangingNotify();
    void _SendSelChangeNotify();
    bool IsEmulatedNotify() const { return m_emulatedNotify; }

    // Ranges and bulk changes over the visible items; each returns whether anything changed.
    bool SelectRange(QTreeWidgetItem* a, QTreeWidgetItem* b, bool clearOthers);
    bool SelectRangeTest(QTreeWidgetItem* a, QTreeWidgetItem* b, bool clearOthers) const;
    bool SelectAllIgnore(bool select, QTreeWidgetItem* except);
    bool SelectAllIgnoreTest(bool select, const QTreeWidgetItem* except) const;
    // Sets the children of item (and, when recursive, the children of its expanded children);
    // changed tells whether any selection changed. Returns whether the caret was among them.
    bool SelectChildren(QTreeWidgetItem* item, bool& changed, bool select = true, bool recursive = true);
    bool SelectChildrenTest(const QTreeWidgetItem* item, bool select = true, bool recursive = true) const;

signals:
    void selectionNotify(int code);

protected:
    // The press does all a click does; the view's own handling of the release that follows it
    // (clicks) never runs, and moves with a button held never reach the view (ItemViewMouseRules).
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // The tree's own keys only (navigation, folding, check boxes, typing; Ctrl with a move key
    // scrolls); the view's other key handling never runs, and other keys go on to the parent.
    void keyPressEvent(QKeyEvent* e) override;
    // Unfolds, or folds through the fold rules.
    void Fold(QTreeWidgetItem* item, bool expand) override;
    // A typed search moves the caret by the rules without Shift.
    void MoveToSearched(QTreeWidgetItem* target) override { MoveCaretTo(target, false); }

private:
    int SendNotify(int code);
    bool Ask();
    void SetCaret(QTreeWidgetItem* item);
    // Runs the fold rules before the item collapses; false when the owner refused.
    bool AllowCollapse(QTreeWidgetItem* item);
    // A click of a button with the modifiers on an item: the selection rules.
    void SelectByClick(QTreeWidgetItem* item, bool left, bool ctrl, bool shift);
    // Caret moved to target by the keyboard (or a search): the rules without Shift.
    void MoveCaretTo(QTreeWidgetItem* target, bool shift);
    // Where a navigation key takes the caret; false for a key that does not navigate.
    bool NavigationTarget(int key, Qt::KeyboardModifiers modifiers, QTreeWidgetItem*& target);
    // The visible items whose selection the range or the bulk change alters, with their new
    // state, in display order: what the changes do and what their tests report.
    using SelectionChanges = QList<std::pair<QTreeWidgetItem*, bool>>;
    SelectionChanges RangeChanges(const QTreeWidgetItem* a, const QTreeWidgetItem* b, bool clearOthers) const;
    SelectionChanges AllIgnoreChanges(bool select, const QTreeWidgetItem* except) const;
    // The children SelectChildren walks, with the changes among them.
    QList<QTreeWidgetItem*> ChildrenWalked(const QTreeWidgetItem* item, bool recursive) const;
    // Every selection change goes through here, in one step: the view is given the runs of
    // consecutive selected rows as its whole selection. The view keeps its selection as the ranges
    // it was given and walks them all for each question about it (each painted row, each removed
    // row), so they never outnumber the runs: a walk over thousands of selected rows then
    // costs each row the same. Returns whether there were changes.
    bool ApplySelection(const SelectionChanges& changes);
    // The runs of the children of parent (and of theirs) with the wanted states applied.
    void AppendSelectedRuns(QTreeWidgetItem* parent, const QHash<const QTreeWidgetItem*, bool>& wanted,
                            QItemSelection& runs) const;
    // The item alone selected.
    void SelectOnly(QTreeWidgetItem* item);

    int m_controlId;
    IMultiTreeOwner* m_owner = nullptr;
    bool m_askBeforeChanging = true;
    bool m_rightClickVetoed = false;
    QPersistentModelIndex m_anchor;  // start of Shift ranges; follows item removal
    QTreeWidgetItem* Anchor() const;
    bool m_emulatedNotify = false;
};
