#pragma once

// Where a recorder kit shows a stream: a video window, or a stub in tests. Frames arrive on the
// user-interface thread only; a surface never sees a kit's own threads.

#include <QImage>
#include <QSize>

class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    // The newest frame of the stream shown here.
    virtual void ShowFrame(const QImage& frame) = 0;
    // The stream ended: the surface goes back to its own background.
    virtual void ClearFrame() = 0;
    // The area a picture may fill.
    virtual QSize SurfaceSize() const { return QSize(352, 288); }
};
