#pragma once

// Base of every docking window that moves something with the mouse: it captures the mouse,
// asks the subclass for a drag rectangle on each move, shows it and hands it back on release.

#include "core/HarbixApi.h"
#include "ui/dock/DockGeometry.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class MouseCaptureWatch;
class QRubberBand;

class HARBIX_API CDockTrack : public QWidget {
public:
    // Track flags: a press in the client area starts a drag.
    static constexpr unsigned long kTrackClient = 1;
    // A press on the caption or on a tab (hit code 100 or more) starts a drag.
    static constexpr unsigned long kTrackCaption = 2;

    CDockTrack(unsigned long trackFlags, int startFromWindow, QWidget* parent = nullptr, Qt::WindowFlags f = {});
    ~CDockTrack() override;

    // Shows the new rectangles in place of the last ones (screen coordinates; NULL: none).
    virtual void DrawDragRect(const DockRect* newRect, const DockRect* lastRect, const DockRect* newSecond,
                              const DockRect* lastSecond);
    // TRUE when drag (and second) are valid for the point (client coordinates).
    virtual int OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second) = 0;
    virtual void AcceptTrack() = 0;
    // Non-client hit code of a point in window coordinates.
    virtual int NcHitTest(QPoint local) const;

    int IsTracking() const { return m_tracking; }
    const DockRect& DragRect() const { return m_dragRect; }
    const DockRect& SecondRect() const { return m_secondRect; }

    // The mouse handlers go through these; tests and other windows may drive a drag with them.
    void TrackPress(QPoint local);
    void TrackMove(QPoint local);
    void TrackRelease();
    // Ends the drag without accepting it (capture lost, cancel mode).
    void CancelTracking();
    // Cancel mode (a modal window takes over): the drag ends without being accepted.
    virtual void OnCancelMode();

    static DockRect ToDockRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
    static QRect ToQRect(const DockRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

protected:
    // A press on a non-client part (hit code) that may start a drag; the base starts it.
    virtual void OnNcLButtonDown(int hit, QPoint local);
    void StartTracking(QPoint client);
    void StopTracking(int accept);

    // A modal window over this one cancels the mode.
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    DockRect ScreenRect() const;
    // A window rectangle (screen coordinates) kept on the screen it is on.
    DockRect KeptOnScreen(const DockRect& r) const;

    unsigned long m_trackFlags;
    int m_startFromWindow;
    int m_skipNextMove = 0;
    int m_tracking = 0;
    int m_fromCaption = 1;
    QPoint m_startPoint;
    DockRect m_dragRect;
    DockRect m_secondRect;

private:
    // Ends the drag when the mouse is taken away from it (a popup, another window).
    std::unique_ptr<MouseCaptureWatch> m_captureWatch;
    QPointer<QRubberBand> m_band;
    QPointer<QRubberBand> m_secondBand;
};

struct CDockArea;

// The splitter bar between the two children of a split node.
class HARBIX_API CDockSlider : public CDockTrack {
public:
    explicit CDockSlider(QWidget* parent);
    int Create(QWidget* parent, CDockArea* area);
    // Splits the area's rectangle between its effective children and returns it.
    DockRect CalcSize();
    CDockArea* Area() const { return m_area; }

    void DrawDragRect(const DockRect* newRect, const DockRect* lastRect, const DockRect* newSecond,
                      const DockRect* lastSecond) override;
    int OnCalcDragRect(QPoint client, DockRect& drag, DockRect& second) override;
    void AcceptTrack() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;

private:
    CDockArea* m_area = nullptr;
    QPointer<QWidget> m_bar;
};
