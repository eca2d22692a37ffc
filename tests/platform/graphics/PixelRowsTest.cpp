#include "platform/graphics/PixelRows.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gfx;

TEST(GraphicsPixelRows, PremultipliesEveryColourAndAlphaRoundedToNearest) {
    // Every byte under every alpha in one row, so the four-pixel steps and the last few pixels
    // both see all of them; c × a / 255 never lies halfway, so (c × a + 127) / 255 rounds it.
    std::vector<uint8_t> in;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            in.insert(in.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ 0x5A), uint8_t(a)});
    in.insert(in.end(), {200, 100, 50, 77, 1, 2, 3, 254}); // and a tail of two pixels
    std::vector<uint8_t> out(in.size());
    toPremultipliedRgba(in.data(), PixelLayout::Straight, out.data(), in.size() / 4);
    for (size_t i = 0; i < in.size(); i += 4) {
        const unsigned a = in[i + 3];
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(out[i + k], (in[i + k] * a + 127) / 255)
                << "colour " << int(in[i + k]) << ", alpha " << a;
        ASSERT_EQ(out[i + 3], a);
    }
    // In place too, as the libpng path does it.
    toPremultipliedRgba(in.data(), PixelLayout::Straight, in.data(), in.size() / 4);
    EXPECT_EQ(in, out);
}

TEST(GraphicsPixelRows, WidensRgbToOpaqueRgbaAtEveryLength) {
    for (size_t width = 1; width <= 13; ++width) {
        std::vector<uint8_t> rgb(width * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 37 + 1);
        std::vector<uint8_t> want;
        for (size_t x = 0; x < width; ++x)
            want.insert(want.end(), {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], 255});
        // Nothing past the row is read or written: the row ends where its allocation does.
        std::vector<uint8_t> got(width * 4);
        toPremultipliedRgba(rgb.data(), PixelLayout::Opaque, got.data(), width);
        EXPECT_EQ(got, want) << width;
    }
}
