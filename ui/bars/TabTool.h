#pragma once

// The bar under the main tool bar with one tab button per tab of the active subsystem.
// Clicking an unselected tab asks the frame first whether the current site may be left
// (WM_TAB_CLICKING); then the command 0xDD00 + tab goes to the frame.

#include "core/HarbixApi.h"
#include "ui/frame/CommandTarget.h"

#include <QWidget>
#include <map>
#include <memory>

class MouseCaptureWatch;

// A window that can veto a tab click: nonzero refuses it.
class HARBIX_API CTabClickHost {
public:
    virtual ~CTabClickHost() = default;
    virtual int OnTabClicking(unsigned commandId) = 0;
};

class HARBIX_API CExTabButton : public QWidget {
    Q_OBJECT
public:
    explicit CExTabButton(QWidget* parent = nullptr);
    ~CExTabButton() override;

    // Caption text (1, textSection, commandId - 0xDD00); placed later by the tab tool.
    bool Create(QWidget* parent, unsigned textSection, unsigned commandId, int first, int last,
                bool autoCheck = false);
    // Width: caption width + 48 (+ 50 when selected); height 27 (29 when selected).
    bool GetSize(QSize& size) const;
    void SetCheck(int selected) { m_selected = selected; }
    int GetCheck() const { return m_selected; }
    unsigned CommandId() const { return m_commandId; }
    QString Caption() const;
    int IsHot() const { return m_hot; }

protected:
    virtual void OnMouseLeave();
    virtual void OnMouseHover();
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // The mouse went to another window, a pop-up or a box: the press and the hover end.
    void LoseMouse();

    int m_capture = 0;
    int m_hot = 0;
    int m_autoCheck = 0;
    unsigned m_textSection = 0;
    unsigned m_commandId = 0;
    int m_selected = 0;
    int m_first = 0;
    int m_last = 0;
    bool m_leftDown = false;
    std::unique_ptr<MouseCaptureWatch> m_captureWatch;
};

class HARBIX_API CTabTool : public QWidget, public CCommandTarget, public CTabClickHost {
    Q_OBJECT
public:
    explicit CTabTool(QWidget* parent = nullptr);
    ~CTabTool() override;

    bool Create(QWidget* parent, unsigned id);
    // One button per tab (command 0xDD00 + tabs[i]); none selected afterwards.
    void SetTool(unsigned textSection, int count, const int* tabs);
    void Clear();
    // Selects the button of tab; false when there is none.
    bool SetCurrent(unsigned tab);
    CExTabButton* Current() const { return m_current; }
    CExTabButton* Button(unsigned tab) const;
    int ButtonCount() const { return int(m_buttons.size()); }
    void Relayout();
    // Height 30, or 4 while the bar holds no button.
    QSize CalcFixedLayout(bool stretch, bool horizontal) const;
    QSize sizeHint() const override { return CalcFixedLayout(false, true); }

    // A bare tab number selects that tab; other commands go on to the frame.
    int OnCmdMsg(unsigned id) override;
    // Passes the question on to the frame.
    int OnTabClicking(unsigned commandId) override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::map<unsigned, CExTabButton*> m_buttons;  // by command id
    CExTabButton* m_current = nullptr;
};
