#pragma once

// What the panes of the floor-map sites tell their site: a camera channel was chosen (with the
// select bit from the map window, so that the site selects it in the camera list), a camera was
// renamed, the recorder settings changed. The access sites implement it.

#include <QString>

inline constexpr unsigned kCameraSelectBit = 0x80000000u;

class IMapSiteEvents {
public:
    virtual ~IMapSiteEvents() = default;
    virtual int OnCameraChannel(unsigned channel) = 0;
    virtual int OnCameraCaption(const QString& caption) = 0;
    virtual int OnCameraSettingsChanged() = 0;
};
