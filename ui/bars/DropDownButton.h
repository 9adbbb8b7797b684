#pragma once

// The small arrow button of the property grid. In drop-down mode it draws a down arrow and
// sends its id as a command to its parent when the left button goes up; otherwise it is an
// ordinary push button.

#include "core/HarbixApi.h"

#include <QPolygon>
#include <QPushButton>
#include <memory>

class MouseCaptureWatch;

class HARBIX_API CDropDownButton : public QPushButton {
    Q_OBJECT
public:
    explicit CDropDownButton(QWidget* parent = nullptr);
    ~CDropDownButton() override;

    virtual bool Create(const QString& text, QWidget* parent, const QRect& rect, unsigned id, bool dropDown);
    bool IsDropDown() const { return m_dropDown; }
    int IsHover() const { return m_hover; }

signals:
    // Drop-down mode: the button was released (its id), also sent to the parent's command route.
    void commandSent(unsigned id);

protected:
    virtual void OnMouseLeave();
    virtual void OnMouseHover();
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // The mouse went to another window, a pop-up or a box: the press and the hover end.
    void LoseMouse();

    bool m_dropDown = false;
    int m_hover = 0;
    bool m_leftDown = false;
    std::unique_ptr<MouseCaptureWatch> m_captureWatch;
};

// The arrow of a button of that rectangle: three points, pointing down.
HARBIX_API QPolygon DropDownArrow(const QRect& button);
