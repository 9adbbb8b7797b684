#pragma once

// A flat image button of the tool bars. It paints itself from a vertical strip of seven state
// images in the skin picture (normal, hot, pressed, disabled, checked, checked hot, checked
// pressed) and sends its control id as a command to its owner when a click ends over it.

#include "core/HarbixApi.h"

#include <QWidget>
#include <memory>

class MouseCaptureWatch;

class HARBIX_API CExButton : public QWidget {
    Q_OBJECT
public:
    explicit CExButton(QWidget* parent = nullptr);
    ~CExButton() override;

    // A child of parent at rect with the command id as control id; a check button stays
    // pressed after a click. Created visible or hidden, enabled or not, as the bar asks.
    bool Create(QWidget* parent, const QRect& rect, unsigned id, bool checkButton, bool visible, bool enabled);

    void SetCheck(int state);
    int GetCheck() const { return m_checked; }
    bool IsCheckButton() const { return m_checkButton; }
    // Placement (x, y, width, height) and the strip's top-left corner in the skin picture;
    // with reposition the window moves there at once.
    void SetAppearance(int x, int y, int width, int height, int imageX, int imageY, bool reposition);
    QRect Placement() const { return m_placement; }
    QPoint ImageOrigin() const { return {m_imageX, m_imageY}; }
    int IsHover() const { return m_hover; }
    // The strip row drawn now.
    int StateIndex() const;

protected:
    virtual void OnMouseLeave();
    virtual void OnMouseHover();

    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The mouse went to another window, a pop-up or a box: the press and the hover end.
    void LoseMouse();

    int m_tracking = 0;
    int m_hover = 0;
    QRect m_placement;
    int m_imageX = 0;
    int m_imageY = 0;
    bool m_checkButton = false;
    int m_checked = 0;
    bool m_leftDown = false;
    std::unique_ptr<MouseCaptureWatch> m_captureWatch;
};
