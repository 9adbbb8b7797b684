#pragma once

// A floating tool window holding a dock tree of its own. Dragged by its caption it docks its
// panes back into a site or a tab group; its layout is saved with its base site's.

#include "core/HarbixApi.h"
#include "ui/dock/DockSite.h"
#include "ui/dock/FloatFrameInput.h"

#include <QList>
#include <memory>

class CDockSiteBase;
class QMenu;

class HARBIX_API CDockSiteFloat : public CDockSite {
public:
    static constexpr int kCaptionHeight = 20;
    // The sizing frame around the caption and the panes.
    static constexpr int kBorder = 4;

    CDockSiteFloat();
    ~CDockSiteFloat() override;

    int Create(CDockSiteBase* base);

    int DockPane(CDockArea* area, double ratio, CDockPane* pane, int orientation, int before, int relayout) override;
    CDockArea* DetachPane(CDockPane* pane, int relayout) override;
    int OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second) override;
    void AcceptTrack() override;
    int NcHitTest(QPoint local) const override;
    DockRect TreeRect() const override;
    CDockSiteFloat* AsFloat() override { return this; }

    // Docks the whole floating tree (or its visible part) next to area of site.
    void DockToSite(CDockSite* site, CDockArea* area, double ratio, int orientation, int before, int relayout);
    CDockArea* CopyFakeTree();

    // WM_CLOSE: hides the window and its panes; the base keeps it in its hidden list.
    void OnClose();
    void ShowAgain();
    // Hides the window and asks the base to delete it (WM_SITE_DELETEFLOAT).
    void ReleaseWhenEmpty();

    const QList<CDockPane*>& PaneList() const { return m_paneList; }
    void AddToPaneList(CDockPane* pane);
    void SwapPane(CDockPane* old, CDockPane* replacement);
    void TakeTitleOfVisibleLeaf();
    CDockSiteBase* BaseSite() const { return m_base; }
    int IsOnCaption(QPoint screen) const;
    // x, y, width and height from the last move or resize.
    QRect Position() const { return m_position; }
    // Moves the window to geometry (screen coordinates), kept on its screen.
    void PlaceOnScreen(const QRect& geometry);

    // The title-bar menu's Move or Size runs: the arrow keys and the mouse move the window or its
    // edges until Enter or a click keeps it and Escape puts it back.
    int IsKeyTracking() const;
    // A drag of a sizing edge or corner is running.
    int IsSizing() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    CDockArea* CopyFakeTreeImp(CDockArea* source, CDockArea* parent, QList<QPair<CDockPane*, CDockArea*>>& panes);
    QRect CloseRect() const;
    FloatFrame Frame() const;
    // The title bar's menu: Move, Size and Close (right button on the caption, or Alt+Space).
    QMenu* CreateTitleMenu();
    void ShowTitleMenu(QPoint screen);
    void StartKeyTrack(FloatKeyTrack::Mode mode);

    QList<CDockPane*> m_paneList;
    CDockSiteBase* m_base = nullptr;
    int m_dropMoveOnly = 0;
    CDockPane* m_dropPane = nullptr;
    CDockArea* m_dropArea = nullptr;
    int m_dropBefore = 0;
    int m_dropOrientation = 0;
    int m_captionHeight = kCaptionHeight + kBorder;
    int m_insertPos = 0;
    QRect m_position;
    // The close button, the sizing edges and the title-bar menu's move and size.
    std::unique_ptr<FloatFrameInput> m_frameInput;
};
