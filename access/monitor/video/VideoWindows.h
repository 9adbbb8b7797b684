#pragma once

// The windows that show camera video: a video pane with its caption strip, the split screen of 36
// panes, the event pop-up and the playback pop-up. They get their pictures from the video
// adapter in use and run on the user-interface thread.

#include "access/monitor/video/VideoLayout.h"
#include "access/monitor/video/VideoSurface.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

class CVideoManage;

// A window that shows the frames of a stream on black, placed by FitVideoRect.
class CVideoFrameWindow : public QWidget, public VideoSurface {
    Q_OBJECT
public:
    explicit CVideoFrameWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void ShowFrame(const QImage& frame) override;
    void ClearFrame() override;
    QSize SurfaceSize() const override { return VideoArea().size(); }
    bool HasFrame() const { return !m_frame.isNull(); }

protected:
    // The part of the window the video fills.
    virtual QRect VideoArea() const { return rect(); }
    void paintEvent(QPaintEvent* e) override;
    void PaintVideo(QPainter& p);

private:
    QImage m_frame;
};

// The highest channel index windows may show plus one: min(adapter channels, 36).
int VideoChannelRange(CVideoManage* adapter);

// One pane of the split screen: an 18-pixel dark caption strip over the video. Clicks go to the
// owner as signals.
class CVideoSurface : public CVideoFrameWindow {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 18;

    CVideoSurface(QWidget* parent, int controlId);

    int ControlId() const { return m_id; }
    void SetPaneInfo(int first, int second);
    std::pair<int, int> PaneInfo() const { return m_info; }
    void SetCaption(const QString& caption);
    QString Caption() const { return m_caption; }

signals:
    // button: 0 left, 1 right.
    void selectPane(int controlId, int button);
    void zoomPane(int controlId);

protected:
    QRect VideoArea() const override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int m_id;
    std::pair<int, int> m_info{-1, -1};
    QString m_caption;
};

// The same window without click handling (the camera view of the floor maps).
class CVideoSurfaceOrg : public CVideoSurface {
    Q_OBJECT
public:
    using CVideoSurface::CVideoSurface;

protected:
    void mousePressEvent(QMouseEvent* e) override { QWidget::mousePressEvent(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { QWidget::mouseDoubleClickEvent(e); }
};

// The rotation timer of a split screen over a QTimer.
class QtRotationTimer : public IRotationTimer {
public:
    explicit QtRotationTimer(std::function<void()> tick);
    bool Start(int intervalMs) override;
    void Stop() override;

private:
    QTimer m_timer;
};

// The split screen: 36 panes (control ids 1..36) in eight layouts, paged, rotated and zoomed by
// its model.
class CVideoBackground : public QWidget {
    Q_OBJECT
public:
    // timer: the rotation timer (nullptr: a QTimer).
    explicit CVideoBackground(QWidget* parent, std::unique_ptr<IRotationTimer> timer = nullptr);
    ~CVideoBackground() override;

    int SetSplitMode(int mode);
    int StartRotate(int seconds);
    void StopRotate();
    // The rotation timer fired.
    void OnRotateTick();
    int ShowChannel(int channel);
    int SetPaneInfo(int channel, int first, int second, const QString& extra);

    VideoWallModel& Model() { return m_model; }
    CVideoSurface* Pane(int index) const { return m_panes[size_t(index)]; }

signals:
    // A right click selected a pane (0..35).
    void paneSelected(int index);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Arrange();
    void OnSelect(int controlId, int button);
    void OnZoom(int controlId);

    std::unique_ptr<IRotationTimer> m_timer;
    VideoWallModel m_model;
    std::array<CVideoSurface*, kVideoPanes> m_panes{};
    QRect m_highlight;
};

// The pop-up that shows the camera of an event; closing it only hides it.
class CVideoPopWnd : public CVideoFrameWindow {
    Q_OBJECT
public:
    CVideoPopWnd(QWidget* owner, int number);
    ~CVideoPopWnd() override;

    void ShowChannel(int channel);
    int Channel() const { return m_channel; }
    int Number() const { return m_number; }

signals:
    // The pop-up stopped showing channel (a new channel or the close box).
    void popupClosed(int number, int channel);
    // The context menu asked for channel.
    void selectChannel(int channel);

protected:
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void StopShown(bool notify);

    int m_number;
    int m_channel = -1;
};

// The pop-up that plays a recording back.
class CVideoPlayback : public CVideoFrameWindow {
    Q_OBJECT
public:
    explicit CVideoPlayback(QWidget* owner);
    ~CVideoPlayback() override;

    void Play(const QString& snapshotName);
    void SetCaption(const QString& name);

protected:
    void closeEvent(QCloseEvent* e) override;
};
