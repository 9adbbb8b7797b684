#pragma once

// The tree control the system's trees build on (CBgTree, CMultiTree): where a point lies on an
// item as the platform's tree reports it, the items' check boxes, and the keys both trees take
// alike. What a hit selects is the derived tree's rule.

#include "core/HarbixApi.h"
#include "ui/panes/TypedSearch.h"

#include <QElapsedTimer>
#include <QList>
#include <QTreeWidget>

class HARBIX_API CTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // Where a point of the viewport lies.
    enum class Hit {
        Nowhere,   // below the items
        Button,    // the expand button of an item with children
        Indent,    // left of the item, not on its button
        CheckBox,  // the item's check box
        Label,     // the item itself: its icon and label; in the list form any cell of the row
        Right,     // right of the label
    };
    struct HitInfo {
        QTreeWidgetItem* item = nullptr;
        Hit where = Hit::Nowhere;
        // A click here is a click on the item.
        bool OnItem() const { return where == Hit::CheckBox || where == Hit::Label; }
    };

    explicit CTreeCtrl(QWidget* parent = nullptr);
    ~CTreeCtrl() override;

    HitInfo HitTest(QPoint pos) const;
    // The item itself in the viewport: its check box, icon and label as drawn, or in the list form
    // its whole row; empty when the item is not shown.
    QRect ItemArea(const QTreeWidgetItem* item) const;
    // The drawn check box of an item; empty when it has none.
    QRect CheckBoxRect(const QTreeWidgetItem* item) const;
    // An item shows a check box when it can be checked and carries a check state: only the trees
    // with check boxes give their items one.
    static bool HasCheckBox(const QTreeWidgetItem* item);
    // The list form (columns instead of a tree) shows and selects its rows whole.
    bool IsListForm() const { return allColumnsShowFocus(); }

    // The visible items (inside expanded branches, not hidden) in display order.
    QList<QTreeWidgetItem*> VisibleItems() const;

    // Where the typed text leads from the caret; null when no shown label starts with it.
    QTreeWidgetItem* TypedSearchTarget(const QString& typed);
    // The typed search moves the caret by the derived tree's rule.
    void keyboardSearch(const QString& search) override;

protected:
    // The keys both trees take alike: Ctrl with a move key scrolls and leaves caret and selection
    // alone, the keypad's +, - and * unfold, fold and unfold every level, Space ticks the caret's
    // check box, and a typed character searches. True when the key was taken.
    bool TakeSharedKey(QKeyEvent* e);
    // Checks or clears the item's check box, as a click on it or Space does.
    void ToggleCheck(QTreeWidgetItem* item);
    // Unfolds or folds the item as the operator asked (the base: at once).
    virtual void Fold(QTreeWidgetItem* item, bool expand);
    // The caret goes to an item found by typing.
    virtual void MoveToSearched(QTreeWidgetItem* target) = 0;

private:
    // The only column of a tree without a header grows with its items, so that a narrow pane
    // scrolls instead of cutting their labels; each shown column of the list form grows (never
    // narrows) to its cells, up to the common limit.
    bool FitsColumnToItems() const;
    void GrowColumnTo(const QModelIndex& parent, int first, int last);
    void GrowListColumnsTo(int first, int last);
    bool ScrollByKey(int key);
    bool FoldByKeypad(int key);

    TypedSearch m_search;
    QElapsedTimer m_clock;
    int m_leastColumn = 0;  // the header's own least section size
};
