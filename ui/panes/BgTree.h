#pragma once

// A tree that shows a part of the skin picture behind its items, bottom-left aligned (the
// navigation trees and the camera lists). It takes the mouse and the keys as the platform's tree
// does: a left press selects only on an item itself (its check box, icon and label) and a right
// press selects as the left one, other buttons do nothing, a double click is the left button's,
// and a drag or Ctrl with a move key never moves the selection.

#include "core/HarbixApi.h"

#include <QRect>
#include <QTreeWidget>

class HARBIX_API CBgTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CBgTree(QWidget* parent = nullptr);
    ~CBgTree() override;

    // The part of the skin picture behind the items; empty: none (a plain white tree).
    void SetBackground(const QRect& skinPart);
    QRect Background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Where the item itself lies in the viewport: its check box, icon and label, not the indent
    // or the free space beside the label; empty when the item is not shown.
    QRect ItemArea(const QTreeWidgetItem* item) const;

    QRect m_background;
};

// y of a background part of partHeight in a client of clientHeight: at the bottom, or at the
// top when the part is taller.
HARBIX_API int BgTreePictureY(int clientHeight, int partHeight);
