#include "platform/graphics/AreaAverager.h"
#include "ImageFixtures.h"
#include "platform/graphics/ImageDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace gfx;

namespace {

// Independent of the averager's bookkeeping: every output pixel against every source pixel,
// with the overlap of [x / w, (x + 1) / w) and [o / W, (o + 1) / W) counted in 1 / (w × W).
std::vector<uint8_t> bruteForce(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh) {
    auto overlap = [](int64_t i, int64_t iw, int64_t o, int64_t ow) {
        return std::max<int64_t>(0, std::min((i + 1) * iw, (o + 1) * ow) - std::max(i * iw, o * ow));
    };
    std::vector<uint8_t> out(size_t(dw) * dh * 4);
    const uint64_t divisor = uint64_t(sw) * sh;
    for (int oy = 0; oy < dh; ++oy)
        for (int ox = 0; ox < dw; ++ox)
            for (int c = 0; c < 4; ++c) {
                uint64_t sum = 0;
                for (int y = 0; y < sh; ++y)
                    for (int x = 0; x < sw; ++x)
                        sum += src[(size_t(y) * sw + x) * 4 + c] *
                               uint64_t(overlap(x, dw, ox, sw) * overlap(y, dh, oy, sh));
                out[(size_t(oy) * dw + ox) * 4 + c] = uint8_t((sum + divisor / 2) / divisor);
            }
    return out;
}

TEST(GraphicsAreaAverager, MatchesTheAreaAverageAtEverySize) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {
        {7, 5, 3, 2},  {12, 12, 4, 4}, {100, 3, 32, 2},  {375, 9, 32, 4}, {5, 5, 5, 5},  {1, 1, 4, 3},
        {3, 2, 8, 5},  {9, 1, 2, 1},   {61, 47, 13, 11}, {20, 6, 7, 9},   {4, 6, 10, 9}, {30, 20, 12, 8},
        {16, 8, 8, 4}, {32, 32, 8, 8}, {12, 8, 6, 2},    {18, 10, 6, 5},
    };
    std::mt19937 random(7);
    const auto check = [&random](const Case& c) {
        SCOPED_TRACE(testing::Message() << c.sw << " x " << c.sh << " to " << c.dw << " x " << c.dh);
        std::vector<uint8_t> src(size_t(c.sw) * c.sh * 4);
        for (auto& b : src)
            b = uint8_t(random());
        ImageRef image = Image::create(c.sw, c.sh, src);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(AreaAverager::resize(*image, c.dw, c.dh), bruteForce(src, c.sw, c.sh, c.dw, c.dh));
    };
    for (const Case& c : cases)
        check(c);
    // And a sweep of small sizes, where whole factors, common factors and none all occur.
    std::uniform_int_distribution<int> side(1, 24);
    for (int round = 0; round < 150; ++round)
        check({side(random), side(random), side(random), side(random)});
}

TEST(GraphicsAreaAverager, RowsOfEveryLayoutAverageAsTheirPremultipliedPixels) {
    // Halving and quartering (four output pixels a step, then the rest), other whole factors, a
    // factor across only, and none; widths past the SIMD steps' multiples.
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{46, 6, 23, 3}, {60, 8, 15, 2}, {36, 9, 12, 3}, {27, 4, 9, 4},
                 {37, 5, 11, 2}, {33, 3, 33, 3}, {70, 10, 35, 5}};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << " x " << c.sh << " to " << c.dw << " x " << c.dh);
        const size_t pixels = size_t(c.sw) * c.sh;
        std::vector<uint8_t> rgb(pixels * 3), rgba(pixels * 4);
        for (auto& b : rgb)
            b = uint8_t(random());
        for (size_t i = 0; i < pixels; ++i) {
            std::copy_n(&rgb[i * 3], 3, &rgba[i * 4]);
            // Runs of opaque and transparent pixels among mixed ones, as artwork has them.
            const int kind = int(i / 5 % 3);
            rgba[i * 4 + 3] = kind == 0 ? 255 : kind == 1 ? 0 : uint8_t(random());
        }
        // What each layout must average as: premultiplied RGBA, made the plain way.
        std::vector<uint8_t> widened(pixels * 4), premultiplied(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            const unsigned a = rgba[i * 4 + 3];
            for (size_t k = 0; k < 3; ++k) {
                widened[i * 4 + k] = rgb[i * 3 + k];
                premultiplied[i * 4 + k] = uint8_t((rgba[i * 4 + k] * a + 127) / 255);
            }
            widened[i * 4 + 3] = 255;
            premultiplied[i * 4 + 3] = uint8_t(a);
        }
        const auto averaged = [&c](const std::vector<uint8_t>& rows, PixelLayout layout) {
            std::vector<uint8_t> out(size_t(c.dw) * c.dh * 4);
            AreaAverager averager(c.sw, c.sh, c.dw, c.dh, out.data(), layout);
            for (int y = 0; y < c.sh; ++y)
                averager.addRow(rows.data() + size_t(y) * c.sw * bytesPerPixel(layout));
            return out;
        };
        EXPECT_EQ(averaged(rgb, PixelLayout::Opaque), bruteForce(widened, c.sw, c.sh, c.dw, c.dh));
        EXPECT_EQ(averaged(rgba, PixelLayout::Straight), bruteForce(premultiplied, c.sw, c.sh, c.dw, c.dh));
    }
}

// Rows wholly inside one output row are summed in 16 bits; more of them than 257 would wrap
// the sum if it were not moved to 64 bits in time.
TEST(GraphicsAreaAverager, ATallSourceDoesNotOverflowItsColumnSums) {
    const int rows = 1000;
    std::vector<uint8_t> out(4, 0);
    AreaAverager averager(1, rows, 1, 1, out.data());
    const uint8_t white[4] = {255, 255, 255, 255};
    for (int y = 0; y < rows; ++y)
        averager.addRow(white);
    ASSERT_TRUE(averager.finished());
    EXPECT_EQ(out, std::vector<uint8_t>(4, 255));
}

TEST(GraphicsAreaAverager, OutputRowsAreWrittenAsSoonAsTheirSourceRowsArrive) {
    std::vector<uint8_t> out(2 * 2 * 4, 0xAA);
    AreaAverager averager(2, 4, 2, 2, out.data());
    const std::vector<uint8_t> white(2 * 4, 255);
    averager.addRow(white.data());
    averager.addRow(white.data());
    EXPECT_EQ(out[0], 255);  // first output row done
    EXPECT_EQ(out[8], 0xAA); // second not touched yet
    averager.addRow(white.data());
    EXPECT_FALSE(averager.finished());
    averager.addRow(white.data());
    EXPECT_TRUE(averager.finished());
    EXPECT_EQ(out[15], 255);
}

// A PNG asked for at a smaller size comes out reduced by a whole factor, averaged over every
// pixel after premultiplying; interlaced or not gives the same bytes.
TEST(GraphicsAreaAverager, PngDecodesReducedToTheRequest) {
    const int side = 40;
    std::vector<uint8_t> rows;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t a = uint8_t((x * 7 + y) % 256);
            uint8_t r = uint8_t(x * 6), g = uint8_t(y * 6), b = 90;
            rows.insert(rows.end(), {r, g, b, a});
        }
    ImageRef full = ImageDecoder::decode(fixtures::png(side, side, rows));
    ASSERT_NE(full, nullptr);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        // 40 / 13 covers 12 with a factor of 3, rounding the sides up to 14.
        ImageRef reduced =
            ImageDecoder::decode(fixtures::png(side, side, rows, {.interlaced = interlaced}), {12, 13}, 2);
        ASSERT_NE(reduced, nullptr);
        EXPECT_EQ(reduced->pixelWidth(), 14);
        EXPECT_EQ(reduced->pixelHeight(), 14);
        EXPECT_EQ(reduced->scale(), 2);
        EXPECT_EQ(reduced->pixels(), AreaAverager::resize(*full, 14, 14));
    }
    ImageRef small = ImageDecoder::decode(fixtures::png(side, side, rows), {100, 100});
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->pixelWidth(), side);
    EXPECT_EQ(small->pixels(), full->pixels());
}

} // namespace
