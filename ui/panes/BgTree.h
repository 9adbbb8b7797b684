#pragma once

// A tree that shows a part of the skin picture behind its items, bottom-left aligned (the
// navigation trees and the camera lists).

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

private:
    QRect m_background;
};

// y of a background part of partHeight in a client of clientHeight: at the bottom, or at the
// top when the part is taller.
HARBIX_API int BgTreePictureY(int clientHeight, int partHeight);
