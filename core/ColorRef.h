#pragma once

#include <QColor>
#include <cstdint>

// A colour packed as 0x00BBGGRR, the layout stored in the language files, the profile and the
// status lines. Kept as a value so that stored numbers round-trip unchanged.
struct ColorRef {
    uint32_t value = 0;

    constexpr ColorRef() = default;
    constexpr explicit ColorRef(uint32_t packed) : value(packed & 0x00FFFFFFu) {}

    static constexpr ColorRef FromRgb(int red, int green, int blue)
    {
        return ColorRef(uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16);
    }
    static ColorRef FromQColor(const QColor& color) { return FromRgb(color.red(), color.green(), color.blue()); }

    constexpr int Red() const { return int(value & 0xFF); }
    constexpr int Green() const { return int(value >> 8 & 0xFF); }
    constexpr int Blue() const { return int(value >> 16 & 0xFF); }
    QColor ToQColor() const { return QColor(Red(), Green(), Blue()); }

    constexpr bool operator==(const ColorRef&) const = default;
};
