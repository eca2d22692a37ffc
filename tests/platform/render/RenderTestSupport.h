#pragma once
// Shared set-up for the renderer's tests: virtual time on the default phone,
// small test images and pixel reads.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/UiTestSupport.h"

namespace render::testing {

// Virtual time on the default phone, as the toolkit's tests have it.
class RenderTest : public ui::testing::VirtualTimeTest {};

// Straight RGBA of one pixel (undoing the premultiplication).
inline std::array<int, 4> pixel(const gfx::Image& image, int x, int y) {
    auto p = image.pixelAt(x, y);
    if (p[3] == 0)
        return {0, 0, 0, 0};
    auto un = [&](uint8_t c) { return int(std::lround(c * 255.0 / p[3])); };
    return {un(p[0]), un(p[1]), un(p[2]), p[3]};
}

// Pixel at a point of an image drawn at `scale`.
inline std::array<int, 4> pixelAtPoint(const gfx::Image& image, double x, double y) {
    return pixel(image, int(x * image.scale()), int(y * image.scale()));
}

inline gfx::ImageRef solidImage(int w, int h, std::array<uint8_t, 4> rgba, double scale = 1) {
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    for (size_t i = 0; i < bytes.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            bytes[i + c] = uint8_t(rgba[c] * rgba[3] / 255);
    return gfx::Image::create(w, h, std::move(bytes), scale);
}

} // namespace render::testing
