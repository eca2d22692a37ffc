/*
 * Checks the artwork shipped under the device root by decoding the real files, so a missing,
 * damaged or wrongly generated picture fails here. Device paths go through DeviceRoot::resolve
 * first, and the host path it gives is what gets read. One test follows the playlist's own paths,
 * one compares demo covers with a table of size, format and pixel checks, and one loads the
 * default artworks and bundle icon by name at each scale.
 */
#include "platform/base/DeviceRoot.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/mediaremote/DemoPlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {

// Null stands for both a path that does not resolve and, as the playlist test relies on, a file
// that does not decode.
gfx::ImageRef decodePhonePath(const std::string& phonePath) {
    const auto path = base::DeviceRoot::resolve(phonePath);
    return path ? gfx::ImageDecoder::decodeFile(*path) : nullptr;
}

} // namespace

TEST(GeneratedArtwork, EveryPlaylistArtworkDecodes) {
    for (const auto& track : DemoPlayer::builtInPlaylist()) {
        // A track may have no artwork path, which is not a failure; only paths that are given must
        // decode.
        if (!track.artworkPath)
            continue;
        EXPECT_NE(decodePhonePath(*track.artworkPath), nullptr) << *track.artworkPath;
    }
}

TEST(GeneratedArtwork, DemoArtworksHaveTheirSizesEncodingsAndPalettes) {
    using Pixels = std::function<void(const gfx::Image&)>;
    // Sampled two pixels in from the edges. The JPEG checks compare with limits, not exact values,
    // since lossy coding shifts colours slightly.
    auto corner = [](const gfx::Image& image) { return image.pixelAt(2, 2); };
    const struct {
        const char* file;
        int side;
        gfx::ImageDecoder::Format format;
        Pixels check;
    } artworks[] = {
        {"midnight.jpg", 600, gfx::ImageDecoder::Format::Jpeg,
         [&](const gfx::Image& image) {
             for (int channel = 0; channel < 3; ++channel)
                 EXPECT_LT(corner(image)[channel], 30);
         }},
        {"paper.jpg", 1500, gfx::ImageDecoder::Format::Jpeg,
         [&](const gfx::Image& image) {
             for (int channel = 0; channel < 3; ++channel)
                 EXPECT_GT(corner(image)[channel], 230);
         }},
        {"shake.jpg", 600, gfx::ImageDecoder::Format::Jpeg,
         [&](const gfx::Image& image) {
             const auto pixel = corner(image);
             EXPECT_GT(pixel[0], 200);
             EXPECT_LT(pixel[1], 40);
             EXPECT_LT(pixel[2], 60);
         }},
        {"mosaic.png", 1500, gfx::ImageDecoder::Format::Png,
         [](const gfx::Image& image) {
             std::set<std::array<uint8_t, 4>> colours;
             // Samples the centre of each cell in a 6 by 6 grid of 250 pixel cells: column 0 reads
             // x = 125 and column 5 reads x = 1375, inside the 1500 pixel side.
             for (int row = 0; row < 6; ++row)
                 for (int column = 0; column < 6; ++column)
                     colours.insert(image.pixelAt(column * 250 + 125, row * 250 + 125));
             // 36 samples are taken, so up to six may repeat a colour already seen.
             EXPECT_GE(colours.size(), 30u);
         }},
        {"halo.png", 800, gfx::ImageDecoder::Format::Png,
         [&](const gfx::Image& image) {
             EXPECT_EQ(corner(image)[3], 0);
             EXPECT_EQ(image.pixelAt(400, 400)[3], 255);
             // This point lies 304 pixels right of the centre at (400, 400). Its alpha must be
             // strictly between 0 and 255, so an image whose alpha is only on or off fails.
             const int ring = image.pixelAt(704, 400)[3];
             EXPECT_GT(ring, 0);
             EXPECT_LT(ring, 255);
         }},
        {"dusk.jpg", 3000, gfx::ImageDecoder::Format::Jpeg, [](const gfx::Image&) {}},
        {"tide.jpg", 600, gfx::ImageDecoder::Format::Jpeg, [](const gfx::Image&) {}},
    };
    for (const auto& artwork : artworks) {
        SCOPED_TRACE(artwork.file);
        const auto path =
            base::DeviceRoot::resolve(std::string("/Library/Tunelet/DemoTracks/") + artwork.file);
        // A fatal check, because the path is dereferenced next; it ends the whole test, so later
        // table rows are not tried.
        ASSERT_TRUE(path);
        std::ifstream file(*path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
        // Only the bytes are handed over, so the format is told from the content and the file
        // extension plays no part.
        EXPECT_EQ(gfx::ImageDecoder::sniff(bytes), artwork.format);
        const auto image = gfx::ImageDecoder::decode(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), artwork.side);
        EXPECT_EQ(image->pixelHeight(), artwork.side);
        artwork.check(*image);
    }
}

TEST(GeneratedArtwork, DefaultArtworksAndTheBundleIconComeAtThreeScales) {
    const struct {
        const char* folder;
        const char* name;
        // The expected width and height in points, which stay the same at scales 1, 2 and 3.
        double points;
    } sets[] = {
        {"/Library/Application Support/Tunelet", "defaultArtworkDark", 170},
        {"/Library/Application Support/Tunelet", "defaultArtworkLight", 170},
        {"/Library/PreferenceBundles/Tunelet12Prefs.bundle", "icon", 29},
    };
    for (const auto& set : sets) {
        const auto folder = base::DeviceRoot::resolve(set.folder);
        ASSERT_TRUE(folder);
        for (double scale : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << set.name << " at " << scale << "x");
            const auto image = gfx::Image::named(set.name, *folder, scale);
            ASSERT_NE(image, nullptr);
            // Exact comparison of doubles is fine here, as 1, 2 and 3 are represented exactly.
            EXPECT_EQ(image->scale(), scale);
            EXPECT_EQ(image->size(), (gfx::Size{set.points, set.points}));
        }
    }
    // Dark and light really differ where the background shows.
    const auto folder = *base::DeviceRoot::resolve("/Library/Application Support/Tunelet");
    // Dereferenced below without a check of their own: the loop above has already loaded both
    // names at scale 1 and would have ended the test on null.
    const auto dark = gfx::Image::named("defaultArtworkDark", folder, 1);
    const auto light = gfx::Image::named("defaultArtworkLight", folder, 1);
    EXPECT_LT(dark->pixelAt(5, 5)[0], 80);
    EXPECT_GT(light->pixelAt(5, 5)[0], 200);
}
