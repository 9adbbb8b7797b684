#pragma once

// Base of every pane: a child window of a site with its own caption and close button, able to
// share a leaf of the area tree with other panes as a tab group, dragged by its caption or a
// tab to dock elsewhere, join another group or float.

#include "core/HarbixApi.h"
#include "ui/dock/DockTrack.h"
#include "ui/panes/ContextHelp.h"

#include <QList>
#include <QPointer>

class QMenu;
struct CDockArea;
class CDockSite;
class CDockSiteBase;
class CDockSiteFloat;
class OperatorInputWatch;

class HARBIX_API CDockPane : public CDockTrack {
public:
    // Low style bits set by derived panes: not draggable; with both bits no close button.
    static constexpr int kStyleNoDrag = 0x0001;
    static constexpr int kStyleNoClose = 0x0003;

    CDockPane();
    ~CDockPane() override;

    int Create(CDockSiteBase* site, const QString& title, unsigned paneId, int thinBorder);

    // Docks the pane (with its group) next to area of site; ratio is its own share of the area
    // (0 or less: from the drag preview).
    void DockToSite(CDockSite* site, CDockArea* area, double ratio, int orientation, int before, int relayout);
    int DockToSiteImp(CDockSite* site, CDockArea* area, double ratio, int orientation, int before, int relayout);
    // Puts pane (and its group with wholeGroup) into this pane's tab group before position.
    int DockPane(CDockPane* pane, int position, int wholeGroup);
    void ActivePane();
    // Brings the pane's tab forward in its group without taking the keys or the active mark from
    // another pane: they move with the tab only where the group held them.
    void BringForward();
    void ChangePos(int position, int repaint);
    CDockPane* PosToPane(int position) const;
    int PaneToPos(const CDockPane* pane) const;
    int ShowPane(int relayout);
    int HidePane(int relayout);
    int IsVisible() const;
    int IsDisplay() const;
    int HasTitle() const;
    // The tab-insert marker for a drop at screen on this pane's tabs. ownPosition is the list
    // position of a tab of this group that is being dragged, else -1.
    DockRect GetInsertRect(QPoint screen, int& position, int ownPosition) const;

    // Derived panes disable their controls while a worker operation runs.
    virtual void DisableForOp(int disable);
    // The width below which the pane's content is drawn cut (0: none known); a group widened
    // across leaves its neighbour this much.
    virtual int LeastWidth() const { return 0; }
    // What a worker of this pane disables: its home site, or the pane alone. The keyboard focus
    // that the disabling moves (the toolkit passes it on, to the left tree) goes back where the
    // operator had it once enabled again, unless the operator moved it meanwhile.
    void DisableHomeForOp(int disable);
    bool IsDisabledForOp() const { return m_disabledForOp; }

    // Makes popup a menu of this pane (the pane is its owner): before it shows, OnInitMenuPopup
    // runs, and a chosen item runs as a command of the pane.
    void AttachPopupMenu(QMenu* popup);
    // A popup of this pane is about to show: an open combo-box drop-down of the pane closes,
    // then every item (those of sub-menus too) takes its state from the pane's own command
    // handlers; an item without an update handler is enabled exactly when the pane handles it.
    virtual void OnInitMenuPopup(QMenu* popup);

    // Group and docking state.
    unsigned PaneId() const { return m_paneId; }
    CDockSite* Site() const { return m_site; }
    CDockSiteBase* HomeSite() const { return m_homeSite; }
    CDockArea* Area() const { return m_area; }
    CDockPane* Owner() const { return m_owner; }
    CDockPane* Holder() const { return m_owner ? m_owner : const_cast<CDockPane*>(this); }
    const QList<CDockPane*>& Group() const { return m_group; }
    int VisibleMembers() const { return m_visibleMembers; }
    int IsHiddenMember() const { return m_hidden; }
    int IsHighlighted() const { return m_highlighted; }
    int PaneStyle() const { return m_style; }
    void SetPaneStyle(int style);
    unsigned TabIcon() const { return m_tabIcon; }
    void SetTabIcon(unsigned icon) { m_tabIcon = icon; }
    const DockRect& PlacedRect() const { return m_rect; }
    static CDockPane* ActivePaneOf() { return s_activePane; }
    // No pane is active until the next click (a floating window was activated).
    static void DeactivateActivePane();
    void AddVisibleMembers(int delta) { m_visibleMembers += delta; }

    // Used by sites and the layout loader.
    void SetSite(CDockSite* site) { m_site = site; }
    void SetArea(CDockArea* area) { m_area = area; }
    void PlaceOver(const DockRect& r);
    void RecalcFrame();
    // Makes this pane a lone, undocked pane (the site's DetachAllPane).
    void ResetToLone();
    // Rebuilds this pane as the holder of members (text order, this pane included).
    void SetGroupFromLayout(const QList<CDockPane*>& members);
    void SetHiddenMark(int hidden) { m_hidden = hidden; }
    // This pane becomes the highlighted, active pane (any click or key in it).
    void MakeActive();
    // A mouse button pressed or released, or a key pressed, in this pane or a child of it
    // (target), before the target handles it: the base asks the main window for the topic of
    // ContextHelpTopic, then makes this the active pane on a press or a key.
    virtual void PreTranslateMessage(QWidget* target, const QEvent& e);
    // The help topic that input on its way to target asks the main window for (the pane's help
    // rule), or kNoHelpTopic (-1); the base asks for none.
    virtual int ContextHelpTopic(const QWidget& target, const QEvent& e) const;
    // The caption drawn active or not; the pane stays the active one.
    void SetHighlight(int on);
    // Contents rectangle inside the caption, border and tab strip (widget coordinates).
    QRect ClientRect() const;

    // Also ends the close button's hover.
    void OnCancelMode() override;
    int NcHitTest(QPoint local) const override;
    int OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second) override;
    void AcceptTrack() override;

protected:
    void OnNcLButtonDown(int hit, QPoint local) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The frame's geometry at the pane's size: border, caption, close button and tabs.
    PaneFrame Frame() const;
    void DockPaneImp(CDockPane* pane, int position);
    void DetachPaneImp(CDockPane* pane);
    int DetachPane(CDockPane* pane, CDockPane** newHolder, int reposition);
    CDockPane* FindVisibleBrother(const CDockPane* pane) const;
    void ActivePane(CDockPane* pane, int focus);
    void ActivePaneImp(CDockPane* newHolder);
    // Leaves the tab group alone (only this pane moves); its brothers keep the group's place.
    void LeaveGroup();
    // The site releases this pane's leaf (and an emptied floating site goes away).
    CDockArea* ReleaseFromSite(int relayout);
    CDockArea* GroupArea() const { return Holder()->m_area; }
    void CancelDrop(DockRect& drag, DockRect& second);
    // The close button's look: 0 normal, 1 hot, 2 pressed; a hot or pressed button ends when the
    // mouse is taken away.
    void SetCloseState(int state);

    QString m_title;
    CDockSite* m_site = nullptr;
    int m_thinBorder = 0;
    int m_highlighted = 0;
    unsigned m_paneId = 0;
    int m_dropFloat = 0;
    int m_dropOrientation = 0;
    int m_dropBefore = 0;
    CDockArea* m_dropArea = nullptr;
    CDockPane* m_dropPane = nullptr;
    int m_dropInsertPos = 0;
    CDockSiteBase* m_homeSite = nullptr;
    DockRect m_rect;
    int m_closeHover = 0;
    int m_closeState = 0;
    std::unique_ptr<MouseCaptureWatch> m_closeWatch;
    CDockPane* m_owner = nullptr;
    QList<CDockPane*> m_group;
    unsigned m_tabIcon = 132;
    int m_hidden = 0;
    int m_visibleMembers = 1;
    CDockArea* m_area = nullptr;
    int m_style = 0;
    bool m_disabledForOp = false;
    QPointer<QWidget> m_focusBeforeOp;
    QPointer<QWidget> m_focusDuringOp;
    bool m_hadFocusBeforeOp = false;
    std::unique_ptr<OperatorInputWatch> m_inputDuringOp;

    static CDockPane* s_activePane;
};
