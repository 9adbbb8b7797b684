#pragma once

// The strip right of the employee page's grid: the photo of the one employee shown (96 x 128,
// stretched), the text "no photo" or "photo not found" without one, a black frame while the
// photo counts as changed, and the Import / Clear menu.

#include <QWidget>

class CAcDockEmployeeProp;

class EmployeePhotoStrip : public QWidget {
    Q_OBJECT
public:
    explicit EmployeePhotoStrip(CAcDockEmployeeProp& page);

    // The photo area inside the strip.
    QRect PhotoArea() const;
    // Whether the menu is offered at a point of the strip.
    bool MenuOffered(const QPoint& at) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CAcDockEmployeeProp& m_page;
};
