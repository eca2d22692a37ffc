/*
 * Checks how QVMediaViewController reduces an artwork to a short list of colours. The image is
 * brought down to 32 × 32 samples, equal colours are counted, and the most frequent one leads the
 * list, followed by colours far enough from those already chosen. When no far colour is found,
 * black or white is added for contrast. The tests build raw pixel buffers with known counts and
 * compare the resulting scheme exactly, or by sorted bytes where counts are equal.
 */
#include "media/QVMediaViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using Scheme = QVMediaViewController::ColorScheme;

// The colour parts must already be multiplied by alpha, so a fully transparent run is {0, 0, 0,
// 0}.
struct PixelRun {
    int count;
    std::array<uint8_t, 4> rgba; // premultiplied
};

// A 32 × 32 artwork laid out run after run, so each run's pixel count is exactly what the
// sample counts.
gfx::ImageRef artworkOfRuns(const std::vector<PixelRun>& runs) {
    std::vector<uint8_t> pixels;
    for (const PixelRun& run : runs)
        for (int i = 0; i < run.count; ++i)
            pixels.insert(pixels.end(), run.rgba.begin(), run.rgba.end());
    // The counts in a case must add up to 1024, four bytes for each pixel. Otherwise the buffer
    // wouldn't fit the 32 × 32 image and the counts would mean something else.
    EXPECT_EQ(pixels.size(), 32u * 32 * 4);
    return gfx::Image::create(32, 32, std::move(pixels));
}

gfx::ImageRef plainArtwork(int width, int height, std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return gfx::Image::create(width, height, std::move(pixels));
}

// Sample colours are made from their bytes in single precision.
gfx::Color opaque(int r, int g, int b) {
    // The division is done in float and only then widened. Dividing in double would give slightly
    // different values for most bytes, and the exact comparisons in these tests would fail.
    return {double(float(r) / 255.0f), double(float(g) / 255.0f), double(float(b) / 255.0f), 1};
}

std::array<uint8_t, 3> bytesOf(const gfx::Color& c) {
    return {QVMediaViewController::redRGBComponentFromColor(c),
            QVMediaViewController::greenRGBComponentFromColor(c),
            QVMediaViewController::blueRGBComponentFromColor(c)};
}

// Colours with equal counts may come out in any order, so both sides are sorted before they are
// compared.
std::vector<std::array<uint8_t, 3>> sortedBytes(const Scheme& scheme) {
    std::vector<std::array<uint8_t, 3>> bytes;
    for (const auto& c : scheme)
        bytes.push_back(bytesOf(c));
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

// Each byte must survive the trip through a float component and back, which a conversion that cut
// off the fraction could miss by one. Components outside 0 to 1 are held at the ends, and NaN
// gives 0.
TEST(MediaColourScheme, ChannelOperationsGiveBackEveryByte) {
    for (int byte = 0; byte < 256; ++byte) {
        float component = float(byte) / 255.0f;
        gfx::Color c{double(component), double(component), double(component), 1};
        ASSERT_EQ(QVMediaViewController::redRGBComponentFromColor(c), byte);
        ASSERT_EQ(QVMediaViewController::greenRGBComponentFromColor(c), byte);
        ASSERT_EQ(QVMediaViewController::blueRGBComponentFromColor(c), byte);
    }
    EXPECT_EQ(QVMediaViewController::redRGBComponentFromColor({2.0, 0, 0, 1}), 255);
    EXPECT_EQ(QVMediaViewController::redRGBComponentFromColor({-1.0, 0, 0, 1}), 0);
    EXPECT_EQ(QVMediaViewController::redRGBComponentFromColor({std::nan(""), 0, 0, 1}), 0);
}

// One colour at any size, including artworks big enough to be reduced in several steps, keeps
// its exact bytes and gets the contrast colour by brightness.
TEST(MediaColourScheme, OneColourGetsItsContrastColour) {
    struct Case {
        int width, height;
        uint8_t grey;
        gfx::Color second;
    };
    // The switch lies between 127 and 128: grey 127 gets white beside it and grey 128 gets black.
    // The sizes above and below 32 show that scaling doesn't shift a plain colour by even one
    // step.
    const Case cases[] = {
        {32, 32, 255, gfx::Color::black()},  {32, 32, 0, gfx::Color::white()},
        {32, 32, 128, gfx::Color::black()},  {32, 32, 127, gfx::Color::white()},
        {100, 60, 128, gfx::Color::black()}, {3000, 40, 127, gfx::Color::white()},
        {1, 1, 200, gfx::Color::black()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " grey " << int(c.grey));
        Scheme scheme = QVMediaViewController::mainColoursInImage(
            plainArtwork(c.width, c.height, {c.grey, c.grey, c.grey, 255}).get());
        ASSERT_EQ(scheme.size(), 2u);
        EXPECT_EQ(scheme[0], opaque(c.grey, c.grey, c.grey));
        EXPECT_EQ(scheme[1], c.second);
    }
}

TEST(MediaColourScheme, AbsentImageIsTransparentBlackThenWhite) {
    Scheme scheme = QVMediaViewController::mainColoursInImage(nullptr);
    EXPECT_EQ(scheme, (Scheme{gfx::Color::clear(), gfx::Color::white()}));
}

// Nearness is judged channel by channel, not by a sum. Grey 150 differs from black by 150 in all
// three channels and is still near, while {151, 0, 0} is far because one channel exceeds 150. A
// candidate is compared with the colours already kept: {20, 220, 20} is 210 from the first in
// green and 180 from the second in red, so it stays.
TEST(MediaColourScheme, SelectionByCountAndNearness) {
    const std::array<uint8_t, 4> black{0, 0, 0, 255}, clear{0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<PixelRun> runs;
        Scheme expected;
    };
    const Case cases[] = {
        {"transparent parts count as transparent black",
         {{600, clear}, {424, {200, 40, 40, 255}}},
         {gfx::Color::clear(), opaque(200, 40, 40)}},
        {"grey exactly 150 away is near black",
         {{700, black}, {324, {150, 150, 150, 255}}},
         {gfx::Color::black(), gfx::Color::white()}},
        {"151 away in one channel is far",
         {{700, black}, {324, {151, 0, 0, 255}}},
         {gfx::Color::black(), opaque(151, 0, 0)}},
        {"three colours, far from each kept one",
         {{600, {10, 10, 10, 255}}, {300, {200, 200, 200, 255}}, {124, {20, 220, 20, 255}}},
         {opaque(10, 10, 10), opaque(200, 200, 200), opaque(20, 220, 20)}},
        {"a frequent near colour is dropped before a rarer far one is kept",
         {{500, black}, {300, {100, 100, 100, 255}}, {224, {255, 255, 255, 255}}},
         {gfx::Color::black(), gfx::Color::white()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QVMediaViewController::mainColoursInImage(artworkOfRuns(c.runs).get()), c.expected);
    }
}

TEST(MediaColourScheme, EqualCountsKeepAllFarColours) {
    std::vector<PixelRun> corners;
    // The three bits of i switch red, green and blue, so i = 5 gives {255, 0, 255}. Eight runs of
    // 128 fill the 1024 samples, and any two corners differ by 255 in at least one channel.
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            {128, {uint8_t(i & 1 ? 255 : 0), uint8_t(i & 2 ? 255 : 0), uint8_t(i & 4 ? 255 : 0), 255}});
    Scheme eight = QVMediaViewController::mainColoursInImage(artworkOfRuns(corners).get());
    EXPECT_EQ(eight.size(), 8u);
    std::vector<std::array<uint8_t, 3>> expected;
    for (const PixelRun& run : corners)
        expected.push_back({run.rgba[0], run.rgba[1], run.rgba[2]});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedBytes(eight), expected);

    Scheme halves = QVMediaViewController::mainColoursInImage(
        artworkOfRuns({{512, {0, 0, 0, 255}}, {512, {255, 255, 255, 255}}}).get());
    EXPECT_EQ(sortedBytes(halves), (std::vector<std::array<uint8_t, 3>>{{0, 0, 0}, {255, 255, 255}}));
}

// A wide artwork whose every 64-pixel block has a white strip at its left and black elsewhere:
// only an average over the whole block sees the strip, a filter that looks at the block's
// middle alone would answer plain black.
TEST(MediaColourScheme, LargeArtworkIsAveragedOverEveryPixel) {
    const int width = 2048, height = 64;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // One sample covers 64 × 2 source pixels. A quarter of them are white, so the mean is
            // 255 × 16 / 64 = 63.75, which is where the expected 64 comes from; the tolerance of 8
            // leaves room for the filter.
            uint8_t v = x % 64 < 16 ? 255 : 0;
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    Scheme scheme =
        QVMediaViewController::mainColoursInImage(gfx::Image::create(width, height, pixels).get());
    ASSERT_GE(scheme.size(), 2u);
    int grey = QVMediaViewController::redRGBComponentFromColor(scheme[0]);
    EXPECT_NEAR(grey, 64, 8);
}

} // namespace
