#pragma once

// A tree that shows a part of the skin picture behind its items, bottom-left aligned (the
// navigation trees and the camera lists). It takes the mouse and the keys as the platform's tree
// does: a left press selects only on an item itself (its check box, icon and label) and a right
// press selects as the left one, other buttons do nothing, a double click is the left button's,
// and a drag or Ctrl with a move key never moves the selection. Before the operator moves the
// selection the owner may refuse it; a refused change shows nowhere.

#include "core/HarbixApi.h"
#include "ui/panes/TreeCtrl.h"

#include <QRect>
#include <functional>

class HARBIX_API CBgTree : public CTreeCtrl {
    Q_OBJECT
public:
    // Asked before the operator's click, key or typing moves the selection to another item;
    // nonzero refuses the change.
    using SelChanging = std::function<int(QTreeWidgetItem* next)>;

    explicit CBgTree(QWidget* parent = nullptr);
    ~CBgTree() override;

    // The part of the skin picture behind the items; empty: none (a plain white tree).
    void SetBackground(const QRect& skinPart);
    QRect Background() const { return m_background; }
    void SetSelChanging(SelChanging ask) { m_selChanging = std::move(ask); }
    // Called once a mouse press was taken (a selection change it asked for was decided).
    void SetPressTaken(std::function<void()> taken) { m_pressTaken = std::move(taken); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The view's navigation keys: a refused move leaves the caret where it is.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void MoveToSearched(QTreeWidgetItem* target) override;

private:
    // Whether the owner refuses moving the selection to next (never when it stays).
    bool Refused(QTreeWidgetItem* next) const;
    void TakePress(QMouseEvent* e);

    QRect m_background;
    SelChanging m_selChanging;
    std::function<void()> m_pressTaken;
};

// y of a background part of partHeight in a client of clientHeight: at the bottom, or at the
// top when the part is taller.
HARBIX_API int BgTreePictureY(int clientHeight, int partHeight);
