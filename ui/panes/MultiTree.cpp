/*
 * Gives a tree widget a multiple selection with a caret, a range anchor and an owner that can
 * refuse changes. Mouse and keys share one path: see whether the selection would change, Ask the
 * owner, write the changes in one go through ApplySelection, move the caret, then send the changed
 * notification. No selection is written before the answer, so a refusal leaves it as it was. The
 * caret is the view's current item; the anchor lasts through a series of Shift steps and is
 * dropped by plain clicks and moves.
 */
#include "ui/panes/MultiTree.h"
#include "ui/panes/ItemViewMouse.h"

#include <algorithm>

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

CMultiTree::CMultiTree(QWidget* parent, int controlId) : CTreeCtrl(parent), m_controlId(controlId)
{
    // The selection is ours: the view only shows it.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setHeaderHidden(true);
    // A list's header never marks the columns of selected rows; marking them would make the header
    // look through the whole selection each time the list changes.
    header()->setHighlightSections(false);
    // The buttons of the platform's tree only, and no drag selection: a press of another button,
    // a double click other than the left button's and moves with a button held never get here.
    new ItemViewMouseRules(this);
}

QTreeWidgetItem* CMultiTree::Anchor() const
{
    // The persistent index turns invalid when its item is removed, so a deleted anchor reads as
    // null instead of dangling.
    return m_anchor.isValid() ? itemFromIndex(m_anchor) : nullptr;
}

bool CMultiTree::IsSelected(const QTreeWidgetItem* item) const
{
    return item != nullptr && item->isSelected();
}

QTreeWidgetItem* CMultiTree::GetFirstSelectedItem() const
{
    for (QTreeWidgetItem* item : VisibleItems()) {
        if (item->isSelected())
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* CMultiTree::GetNextSelectedItem(const QTreeWidgetItem* after) const
{
    const QList<QTreeWidgetItem*> items = VisibleItems();
    // An item not in the list gives -1 + 1 = 0, which fails i > 0 and ends with null; an item at 2
    // starts the search at 3. The list is fetched anew on each call, so GetSelectedList is cheaper
    // for a full walk.
    for (qsizetype i = items.indexOf(const_cast<QTreeWidgetItem*>(after)) + 1; i > 0 && i < items.size(); ++i) {
        if (items[i]->isSelected())
            return items[i];
    }
    return nullptr;
}

int CMultiTree::GetSelectedCount() const
{
    int count = 0;
    for (const QTreeWidgetItem* item : VisibleItems())
        count += item->isSelected() ? 1 : 0;
    return count;
}

void CMultiTree::GetSelectedList(QList<QTreeWidgetItem*>& list) const
{
    list.clear();
    for (QTreeWidgetItem* item : VisibleItems()) {
        if (item->isSelected())
            list.append(item);
    }
}

unsigned CMultiTree::GetItemState(const QTreeWidgetItem* item, unsigned mask) const
{
    unsigned state = 0;
    if ((mask & TVIS_SELECTED) && IsSelected(item))
        state |= TVIS_SELECTED;
    if ((mask & TVIS_FOCUSED) && item != nullptr && item == currentItem())
        state |= TVIS_FOCUSED;
    return state;
}

void CMultiTree::SetCaret(QTreeWidgetItem* item)
{
    // NoUpdate moves the caret and leaves the selection alone, where setCurrentItem could alter it
    // according to the selection mode. A null item leaves the tree without a caret.
    selectionModel()->setCurrentIndex(item != nullptr ? indexFromItem(item) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

bool CMultiTree::SetItemState(QTreeWidgetItem* item, unsigned state, unsigned mask, bool notify)
{
    if (item == nullptr)
        return false;
    // Compared before the write below, after which the old state is gone. A real change is
    // announced even when the caller passed false.
    if ((mask & TVIS_SELECTED) && bool(state & TVIS_SELECTED) != item->isSelected())
        notify = true;
    if (mask & TVIS_FOCUSED) {
        if (state & TVIS_FOCUSED) {
            SetCaret(item);
        } else if (item == currentItem()) {
            SetCaret(nullptr);
            // Taking the caret away silences the call, even when the selection bit changes with
            // it.
            notify = false;
        }
    }
    if (mask & TVIS_SELECTED) {
        ApplySelection({{item, (state & TVIS_SELECTED) != 0}});
        if (notify)
            _SendSelChangeNotify();
    }
    return true;
}

void CMultiTree::SetItemStateTest(const QTreeWidgetItem* item, unsigned state, unsigned mask, int& changed) const
{
    // Sets changed but does not clear it, so one variable can gather the answer over several
    // items.
    if ((mask & TVIS_SELECTED) && bool(state & TVIS_SELECTED) != IsSelected(item))
        changed = 1;
}

void CMultiTree::SetSelectSilence(QTreeWidgetItem* item, bool select)
{
    if (item != nullptr)
        ApplySelection({{item, select}});
}

// Walks the whole tree, folded branches included, and adds the selected rows as ranges of
// neighbours under one parent. An item in wanted takes its new state from there, another keeps its
// present one. With rows 1, 2, 3 and 5 of 0 to 6 selected, row 4 closes the run 1 to 3 and row 6
// closes 5 to 5.
void CMultiTree::AppendSelectedRuns(QTreeWidgetItem* parent, const QHash<const QTreeWidgetItem*, bool>& wanted,
                                    QItemSelection& runs) const
{
    // The invisible root has no index of its own; top-level rows hang under an invalid one.
    const QModelIndex parentIndex = parent == invisibleRootItem() ? QModelIndex() : indexFromItem(parent);
    const int lastColumn = std::max(0, model()->columnCount(parentIndex) - 1);
    int first = -1;
    const auto closeRun = [&](int end) {
        if (first >= 0)
            runs.append(QItemSelectionRange(model()->index(first, 0, parentIndex), model()->index(end, lastColumn, parentIndex)));
        first = -1;
    };
    for (int row = 0; row < parent->childCount(); ++row) {
        QTreeWidgetItem* child = parent->child(row);
        const auto it = wanted.constFind(child);
        const bool selected = it != wanted.constEnd() ? it.value() : child->isSelected();
        if (selected && first < 0)
            first = row;
        else if (!selected)
            closeRun(row - 1);
        // Child ranges may be added while a run of this level is open, since a range carries its
        // own parent.
        if (child->childCount() > 0)
            AppendSelectedRuns(child, wanted, runs);
    }
    closeRun(parent->childCount() - 1);
}

// Replaces the selection in a single select call, so the model does not signal item by item. That
// costs a walk over the whole tree, so callers gather their changes first. For an item listed
// twice the last entry counts. True means the list had entries, not that a state differed.
bool CMultiTree::ApplySelection(const SelectionChanges& changes)
{
    if (changes.isEmpty())
        return false;
    QHash<const QTreeWidgetItem*, bool> wanted;
    wanted.reserve(changes.size());
    for (const auto& [item, selected] : changes)
        wanted.insert(item, selected);
    QItemSelection runs;
    AppendSelectedRuns(invisibleRootItem(), wanted, runs);
    selectionModel()->select(runs, QItemSelectionModel::ClearAndSelect);
    return true;
}

int CMultiTree::SendNotify(int code)
{
    // An explicit owner goes first, else a parent widget that implements the interface. With
    // neither, the answer is 0, which allows the change.
    IMultiTreeOwner* owner = m_owner != nullptr ? m_owner : dynamic_cast<IMultiTreeOwner*>(parentWidget());
    m_emulatedNotify = true;
    const int answer = owner != nullptr ? owner->OnTreeNotify(this, code) : 0;
    // Listeners to the signal hear of the change but have no say: the owner alone answers.
    emit selectionNotify(code);
    m_emulatedNotify = false;
    return answer;
}

int CMultiTree::_SendSelChangingNotify()
{
    return SendNotify(kSelChanging);
}

void CMultiTree::_SendSelChangeNotify()
{
    SendNotify(kSelChanged);
}

bool CMultiTree::Ask()
{
    // True means go on. With the ask option off the owner is not consulted here.
    return !m_askBeforeChanging || _SendSelChangingNotify() == 0;
}

CMultiTree::SelectionChanges CMultiTree::AllIgnoreChanges(bool select, const QTreeWidgetItem* except) const
{
    SelectionChanges changes;
    for (QTreeWidgetItem* item : VisibleItems()) {
        if (item != except && item->isSelected() != select)
            changes.append({item, select});
    }
    return changes;
}

bool CMultiTree::SelectAllIgnoreTest(bool select, const QTreeWidgetItem* except) const
{
    return !AllIgnoreChanges(select, except).isEmpty();
}

bool CMultiTree::SelectAllIgnore(bool select, QTreeWidgetItem* except)
{
    return ApplySelection(AllIgnoreChanges(select, except));
}

// A hidden child is left out with its whole subtree. A folded child is listed but not entered, so
// a recursive walk yields what shows below item when item itself is unfolded.
QList<QTreeWidgetItem*> CMultiTree::ChildrenWalked(const QTreeWidgetItem* item, bool recursive) const
{
    QList<QTreeWidgetItem*> walked;
    if (item == nullptr)
        return walked;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->isHidden())
            continue;
        walked.append(child);
        if (recursive && child->isExpanded())
            walked.append(ChildrenWalked(child, true));
    }
    return walked;
}

bool CMultiTree::SelectChildrenTest(const QTreeWidgetItem* item, bool select, bool recursive) const
{
    const QList<QTreeWidgetItem*> walked = ChildrenWalked(item, recursive);
    return std::any_of(walked.begin(), walked.end(), [select](const QTreeWidgetItem* c) {
        return c->isSelected() != select;
    });
}

// The result tells whether the caret is on a walked child, changed whether any of them had to
// change; the two are independent.
bool CMultiTree::SelectChildren(QTreeWidgetItem* item, bool& changed, bool select, bool recursive)
{
    bool caretAmong = false;
    SelectionChanges changes;
    for (QTreeWidgetItem* child : ChildrenWalked(item, recursive)) {
        caretAmong = caretAmong || child == currentItem();
        if (child->isSelected() != select)
            changes.append({child, select});
    }
    changed = ApplySelection(changes);
    return caretAmong;
}

bool CMultiTree::SelectOneItem(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return false;
    // If item is already the sole visible selection, the owner is neither asked nor told, but the
    // caret still moves. On a refusal nothing has moved.
    const bool changes = !item->isSelected() || SelectAllIgnoreTest(false, item);
    if (changes && !Ask())
        return false;
    SelectOnly(item);
    SetCaret(item);
    if (changes)
        _SendSelChangeNotify();
    return true;
}

void CMultiTree::SelectOnly(QTreeWidgetItem* item)
{
    SelectionChanges changes = AllIgnoreChanges(false, item);
    if (!item->isSelected())
        changes.append({item, true});
    ApplySelection(changes);
}

void CMultiTree::SelectAll(bool select)
{
    SelectionChanges changes;
    bool refused = false;
    for (QTreeWidgetItem* item : VisibleItems()) {
        if (item->isSelected() == select)
            continue;
        // Asked for every item, whatever the ask option: a refusal stops here, and the items
        // before it change.
        if (_SendSelChangingNotify() != 0) {
            refused = true;
            break;
        }
        changes.append({item, select});
    }
    // The changes wait until the asking is over, so the owner sees the old selection throughout.
    // With five items to select and a refusal at the third, the first two change and no changed
    // notification goes out.
    if (ApplySelection(changes) && !refused)
        _SendSelChangeNotify();
}

void CMultiTree::SelectInvert()
{
    if (!Ask())
        return;
    SelectionChanges changes;
    for (QTreeWidgetItem* item : VisibleItems())
        changes.append({item, !item->isSelected()});
    ApplySelection(changes);
    _SendSelChangeNotify();
}

CMultiTree::SelectionChanges CMultiTree::RangeChanges(const QTreeWidgetItem* a, const QTreeWidgetItem* b,
                                                     bool clearOthers) const
{
    const QList<QTreeWidgetItem*> items = VisibleItems();
    qsizetype from = items.indexOf(a), to = items.indexOf(b);
    // An end that is not among the visible items yields no changes, even with clearOthers.
    if (from < 0 || to < 0)
        return {};
    // The ends may come in either order: 5 and 2 give rows 2 to 5.
    if (from > to)
        std::swap(from, to);
    SelectionChanges changes;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool inside = i >= from && i <= to;
        if (inside && !items[i]->isSelected())
            changes.append({items[i], true});
        else if (!inside && clearOthers && items[i]->isSelected())
            changes.append({items[i], false});
    }
    return changes;
}

bool CMultiTree::SelectRangeTest(QTreeWidgetItem* a, QTreeWidgetItem* b, bool clearOthers) const
{
    return !RangeChanges(a, b, clearOthers).isEmpty();
}

bool CMultiTree::SelectRange(QTreeWidgetItem* a, QTreeWidgetItem* b, bool clearOthers)
{
    return ApplySelection(RangeChanges(a, b, clearOthers));
}

// Keeps the selection and the caret out of what a fold hides. The owner is asked when a selected
// item would vanish, and a refusal makes Fold leave the branch open. The changed notification goes
// out while the branch is still unfolded, as Fold closes it after this returns.
bool CMultiTree::AllowCollapse(QTreeWidgetItem* item)
{
    const QList<QTreeWidgetItem*> hidden = ChildrenWalked(item, true);
    bool anySelected = false;
    bool caretInside = false;
    for (QTreeWidgetItem* child : hidden) {
        anySelected = anySelected || child->isSelected();
        caretInside = caretInside || child == currentItem();
    }
    if (anySelected && !Ask())
        return false;
    SelectionChanges changes;
    for (QTreeWidgetItem* child : hidden)
        changes.append({child, false});
    ApplySelection(changes);
    if (caretInside)
        SetCaret(item);
    if (anySelected)
        _SendSelChangeNotify();
    return true;
}

void CMultiTree::mousePressEvent(QMouseEvent* e)
{
    const HitInfo hit = HitTest(e->position().toPoint());
    // Only the click that a page refused keeps the menu away, not one before it.
    m_rightClickVetoed = false;
    const bool left = e->button() == Qt::LeftButton;
    if (hit.where == Hit::Button) {
        if (left)
            Fold(hit.item, !hit.item->isExpanded());
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (!hit.OnItem() || (!left && e->button() != Qt::RightButton))
        return;
    SelectByClick(hit.item, left, e->modifiers() & Qt::ControlModifier, e->modifiers() & Qt::ShiftModifier);
    if (left && hit.where == Hit::CheckBox)
        ToggleCheck(hit.item);
}

void CMultiTree::SelectByClick(QTreeWidgetItem* item, bool left, bool ctrl, bool shift)
{
    if (!left) {
        // Ctrl with the right button sets where the next Shift range starts, whatever happens to
        // the selection below.
        if (ctrl && !shift)
            m_anchor = indexFromItem(item);
        // A right click inside the selection keeps it whole, so the menu can apply to several
        // items.
        if (item->isSelected())
            return;
        if (!Ask()) {
            m_rightClickVetoed = true;
            return;
        }
        SelectOnly(item);
        SetCaret(item);
        _SendSelChangeNotify();
        return;
    }
    if (shift) {
        QTreeWidgetItem* anchor = Anchor();
        if (anchor == nullptr) {
            // Without an anchor the range starts at the caret, and that anchor then stays for
            // further Shift clicks: with the caret on row 2, Shift at 5 selects 2 to 5, and Shift
            // at 1 then selects 1 to 2.
            anchor = currentItem() != nullptr ? currentItem() : item;
            m_anchor = indexFromItem(anchor);
        }
        // Ctrl with Shift adds the range to the selection; Shift alone drops what lies outside it.
        const bool changes = SelectRangeTest(anchor, item, !ctrl);
        if (changes && !Ask())
            return;
        SelectRange(anchor, item, !ctrl);
        SetCaret(item);
        if (changes)
            _SendSelChangeNotify();
        return;
    }
    if (ctrl) {
        if (!Ask())
            return;
        ApplySelection({{item, !item->isSelected()}});
        SetCaret(item);
        // With the anchor gone, a following Shift click starts from the caret, which is now this
        // item.
        m_anchor = QPersistentModelIndex();
        _SendSelChangeNotify();
        return;
    }
    const bool changes = !item->isSelected() || SelectAllIgnoreTest(false, item);
    if (changes && !Ask())
        return;
    SelectOnly(item);
    SetCaret(item);
    m_anchor = QPersistentModelIndex();
    if (changes)
        _SendSelChangeNotify();
}

// The press has done the selecting; an empty handler keeps the base class from acting on the
// release.
void CMultiTree::mouseReleaseEvent(QMouseEvent*) {}

void CMultiTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The left button's (the only one that gets here). On a check box it is a second click on the
    // box; elsewhere it folds and unfolds through the same rules as the keyboard, and the owner
    // hears of it.
    const HitInfo hit = HitTest(e->position().toPoint());
    if (hit.where == Hit::CheckBox) {
        mousePressEvent(e);
        return;
    }
    if (hit.item != nullptr && hit.item->childCount() > 0)
        Fold(hit.item, !hit.item->isExpanded());
    emit itemDoubleClicked(hit.item, 0);
}

void CMultiTree::Fold(QTreeWidgetItem* item, bool expand)
{
    if (item == nullptr || item->isExpanded() == expand)
        return;
    // Unfolding hides nothing, so it needs no permission.
    if (expand || AllowCollapse(item))
        item->setExpanded(expand);
}

void CMultiTree::MoveCaretTo(QTreeWidgetItem* target, bool shift)
{
    QTreeWidgetItem* old = currentItem();
    if (target == nullptr || target == old)
        return;
    // A Shift run starts where the caret stood: from row 3, two Shift+Down steps select 3 to 5,
    // and a Shift+Up goes back to 3 to 4.
    if (Anchor() == nullptr && old != nullptr)
        m_anchor = indexFromItem(old);
    if (shift && old != nullptr) {
        QTreeWidgetItem* anchor = Anchor();
        const bool changes = SelectRangeTest(anchor, target, true);
        if (changes && !Ask())
            return;
        SelectRange(anchor, target, true);
        SetCaret(target);
        scrollToItem(target);
        if (changes)
            _SendSelChangeNotify();
        return;
    }
    m_anchor = QPersistentModelIndex();
    // When target is already the sole selection, just the caret moves and the owner hears nothing.
    const bool onlyTarget = target->isSelected() && !SelectAllIgnoreTest(false, target);
    if (!onlyTarget && !Ask())
        return;
    SetCaret(target);
    SelectOnly(target);
    scrollToItem(target);
    if (!onlyTarget)
        _SendSelChangeNotify();
}

// True means the key is a navigation key, even when target comes back null because there is
// nowhere to go; the key is then used up. False leaves it to the shared keys.
bool CMultiTree::NavigationTarget(int key, Qt::KeyboardModifiers modifiers, QTreeWidgetItem*& target)
{
    QTreeWidgetItem* caret = currentItem();
    CursorAction action;
    switch (key) {
    case Qt::Key_Left:
        target = caret != nullptr ? caret->parent() : nullptr;
        return true;
    case Qt::Key_Right:
        // Into an unfolded branch: its first shown child.
        target = nullptr;
        for (int i = 0; caret != nullptr && caret->isExpanded() && i < caret->childCount(); ++i) {
            if (!caret->child(i)->isHidden()) {
                target = caret->child(i);
                break;
            }
        }
        return true;
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    default: return false;
    }
    // The view's own navigation tells where the caret would go; the rules decide the rest.
    target = itemFromIndex(moveCursor(action, modifiers));
    return true;
}

void CMultiTree::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers();
    const int key = e->key();
    if (!(modifiers & Qt::ControlModifier)) {
        const bool shift = modifiers & Qt::ShiftModifier;
        QTreeWidgetItem* caret = currentItem();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            if (shift)
                return;
            // Left folds an unfolded branch, Right unfolds a folded one; otherwise they navigate.
            const bool expand = key == Qt::Key_Right;
            if (caret != nullptr && caret->childCount() > 0 && caret->isExpanded() != expand) {
                Fold(caret, expand);
                return;
            }
        }
        QTreeWidgetItem* target = nullptr;
        if (NavigationTarget(key, modifiers, target)) {
            MoveCaretTo(target, shift);
            return;
        }
    }
    // Reached by keys held with Ctrl and by keys that do not navigate; ignore() lets the parent
    // widget have what was not taken here.
    if (!TakeSharedKey(e))
        e->ignore();
}

#include "moc_MultiTree.cpp"
