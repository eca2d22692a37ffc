/*
 * Converts colours between doubles and bytes, with one clamp shared by both outputs.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
double clampUnit(double v) {
    // NaN is caught first because std::clamp would return it unchanged.
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}
uint8_t toByte(double v) {
    // 0.5 gives 127.5, which rounds to 128.
    return uint8_t(std::lround(clampUnit(v) * 255));
}
} // namespace

Color Color::fromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

std::array<uint8_t, 4> Color::toBytes() const {
    return {toByte(red), toByte(green), toByte(blue), toByte(alpha)};
}

Color Color::clamped() const {
    return {clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)};
}

} // namespace gfx
