#pragma once
// A colour in device RGB: straight (not premultiplied) red, green, blue and
// alpha as doubles from 0 to 1. A plain value; copy freely.
#include <array>
#include <cstdint>

namespace gfx {

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;

    static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // The platform's colorWithWhite:alpha:.
    static constexpr Color grey(double white, double a = 1) { return {white, white, white, a}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }

    // Each byte divided by 255 (straight channels).
    static Color fromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // Each component clamped to 0..1, times 255, rounded to nearest. NaN counts as 0.
    std::array<uint8_t, 4> toBytes() const;
    // The same colour with its components clamped to 0..1 (NaN becomes 0).
    Color clamped() const;
    Color withAlpha(double a) const { return {red, green, blue, a}; }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace gfx
