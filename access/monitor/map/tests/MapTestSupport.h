#pragma once

// Mouse input sent straight to a widget, and a look at what part of the skin picture a window
// shows.

#include "MapProbes.h"
#include "access/monitor/map/MapCameraList.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/skin/Picture.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <map>

namespace map_test {

// A stored point of a map; a camera's controller is 0 and its camera its own channel.
inline MapStoredPoint StoredPoint(int type, int ctrlId, int ordinal, QPoint at, int video = -1)
{
    MapStoredPoint p;
    p.point.type = type;
    p.point.ctrlId = type == kElemCamera ? 0 : ctrlId;
    p.point.ordinal = ordinal;
    p.position = at;
    p.videoId = type == kElemCamera ? ordinal : video;
    return p;
}

// A camera list whose channel under the mouse the test decides.
struct FakeCameraList : IMapCameraList {
    int channelUnderMouse = -1;
    int selected = -1;
    int channels = 16;
    std::map<MapLinkItem, int> links;  // item -> channel
    MapLinkItem next = 1;

    int ChannelFromScreenPoint(QPoint) override { return channelUnderMouse; }
    void SelectChannel(int channel) override { selected = channel; }
    MapLinkItem AddLink(int channel, int, const QString&) override
    {
        links[next] = channel;
        return next++;
    }
    void RemoveLink(MapLinkItem item) override { links.erase(item); }
    void ExpandChannel(int) override {}
    bool HasChannel(int channel) const override { return channel >= 0 && channel < channels; }
    void RemoveAllLinks() override { links.clear(); }
};

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
inline void Press(QWidget* w, QPoint at)
{
    SendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void DragTo(QWidget* w, QPoint at)
{
    SendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
inline void Release(QWidget* w, QPoint at)
{
    SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
inline void Hover(QWidget* w, QPoint at)
{
    SendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
inline void DoubleClick(QWidget* w, QPoint at)
{
    SendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

// The skin picture of the build, loaded for the life of a test.
class SkinPicture {
public:
    SkinPicture() { GetGlobalPicture()->Load(TestProgramDir() + QStringLiteral("/ioskin.dat")); }
    ~SkinPicture() { GetGlobalPicture()->Unload(); }
    bool Loaded() const { return GetGlobalPicture()->HasLoad() != 0; }
};

// Whether a picture shows the piece `source` of the skin picture with its top-left at `at`.
inline bool ShowsSkinPiece(const QImage& picture, QPoint at, const QRect& source)
{
    const QImage skin = GetGlobalPicture()->Image().convertToFormat(QImage::Format_RGB32);
    return picture.convertToFormat(QImage::Format_RGB32).copy(QRect(at, source.size())) == skin.copy(source);
}

// Pixels of a text or line: darker than mid grey.
inline int DarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixelColor(x, y).lightness() < 100;
    return count;
}

} // namespace map_test
