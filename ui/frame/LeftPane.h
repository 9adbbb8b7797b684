#pragma once

// The navigation column at the left of the main frame. Its right edge is a 4-pixel grip that
// the operator drags to change the column's width; site-open commands (0xDE00 .. 0xDEFF) that
// reach it go to the frame first.

#include "core/HarbixApi.h"
#include "ui/bars/BarLayout.h"
#include "ui/frame/CommandTarget.h"
#include "ui/dock/DockTrack.h"

class CDockFrameWnd;

class HARBIX_API CLeftPane : public CDockTrack, public CCommandTarget {
    Q_OBJECT
public:
    static constexpr unsigned kWindowId = 0xE80A;

    CLeftPane();
    ~CLeftPane() override;

    // A child of the frame's client area, hidden until the frame lays it out.
    int Create(CDockFrameWnd* frame, const QString& title, int thinBorder);
    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    int BorderWidth() const { return m_thinBorder ? 1 : 2; }
    // Opens a site: the command takes the pane's routing.
    void ChangeSite(unsigned command);
    // True while ChangeSite runs: the switch is the tree's, and the focus stays in it.
    bool IsChangingSite() const { return m_changingSite; }

    int OnCmdMsg(unsigned id) override;
    int NcHitTest(QPoint local) const override;
    int OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second) override;
    void AcceptTrack() override;
    // After a width drag (screen rectangle of the bar): derived panes store the width.
    virtual void OnAcceptTrack(const QRect& drag);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QRect FrameClientOnScreen() const;

    bool m_changingSite = false;
    int m_thinBorder = 0;
    int m_width = kLeftPaneInitialWidth;
    CDockFrameWnd* m_frame = nullptr;
};
