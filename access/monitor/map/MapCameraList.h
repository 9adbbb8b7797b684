#pragma once

// What a map window asks of the camera list while an element is dragged onto a camera channel.
// The camera list pane of the map editor implements it.

#include "access/monitor/map/MapElement.h"

#include <QPoint>
#include <QString>

class IMapCameraList {
public:
    virtual ~IMapCameraList() = default;
    // The channel whose item row holds the screen point; -1 when the point is over no channel item
    // (or not over the list at all).
    virtual int ChannelFromScreenPoint(QPoint screen) = 0;
    virtual void SelectChannel(int channel) = 0;
    // A link item for an element under the channel's item.
    virtual MapLinkItem AddLink(int channel, int elementType, const QString& elementName) = 0;
    // Deletes a link item the list knows; others are ignored.
    virtual void RemoveLink(MapLinkItem item) = 0;
    virtual void ExpandChannel(int channel) = 0;
    // Whether the list has an item for the channel.
    virtual bool HasChannel(int channel) const = 0;
    // Deletes every link item.
    virtual void RemoveAllLinks() = 0;
};
