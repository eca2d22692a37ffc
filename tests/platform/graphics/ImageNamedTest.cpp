/*
 * Checks how Image::named turns a bare name, a folder and a screen scale into an image, using PNG
 * files written to disk. The fixture gives every test its own temporary folder and removes it
 * afterwards, so no test sees another's files. The file that was picked is recognised by the red
 * byte of its one pixel, and reuse of a decoded image by comparing the returned references.
 */
#include "ImageFixtures.h"
#include "platform/graphics/Image.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace gfx;
namespace fs = std::filesystem;

namespace {

class GraphicsImageNamed : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tl-image-named-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer;
        // pattern then holds the path of the new folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Each file is 1 × 1 with its scale in the red byte, so the test sees which one was read.
    void put(const std::string& file, uint8_t marker) {
        std::vector<uint8_t> bytes = fixtures::png(1, 1, {marker, 0, 0, 255});
        std::ofstream(folder_ / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path folder_;
};

} // namespace

TEST_F(GraphicsImageNamed, PicksTheBestScaleForTheScreen) {
    struct Case {
        // Without an exact match a smaller scale wins over a larger one: {1, 3} at 2 gives 1. A
        // larger one is taken when nothing smaller is there, as {2, 3} at 1 gives 2.
        std::vector<int> present;
        double screenScale;
        int picked; // 0: nothing
    } cases[] = {
        {{1, 2, 3}, 3, 3}, {{1, 2, 3}, 2, 2}, {{1, 2, 3}, 1, 1}, {{1, 3}, 2, 1},
        {{3}, 2, 3},       {{2, 3}, 1, 2},    {{1}, 3, 1},       {{}, 2, 0},
    };
    for (const Case& c : cases) {
        // Files left by the case before would change the choice, so each case starts from an empty
        // folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (int s : c.present)
            put(s == 1 ? "icon.png" : "icon@" + std::to_string(s) + "x.png", uint8_t(s));
        // A file of another name lies beside the candidates; in the case with none present, the
        // lookup must still give nothing.
        put("other@2x.png", 99);
        ImageRef image = Image::named("icon", folder_, c.screenScale);
        if (c.picked == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelAt(0, 0)[0], c.picked) << "screen scale " << c.screenScale;
        EXPECT_EQ(image->scale(), c.picked);
    }
    put("icon.png", 1);
    EXPECT_NE(Image::named("icon.png", folder_, 2), nullptr) << "an extension is allowed";
    EXPECT_EQ(Image::named("icon", folder_ / "missing", 2), nullptr);
}

TEST_F(GraphicsImageNamed, AFileThatDoesNotDecodeGivesNothing) {
    std::ofstream(folder_ / "broken.png") << "not a picture";
    EXPECT_EQ(Image::named("broken", folder_, 2), nullptr);
}

TEST_F(GraphicsImageNamed, DecodedOnceUntilTheFileIsReplaced) {
    put("art.png", 1);
    ImageRef first = Image::named("art", folder_, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Image::named("art", folder_, 1), first) << "the same file is not decoded again";

    // Two pixels wide where the first file had one, so the width alone shows that the new file was
    // decoded.
    std::vector<uint8_t> wider = fixtures::png(2, 1, {7, 0, 0, 255, 7, 0, 0, 255});
    std::ofstream(folder_ / "art.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(wider.data()), std::streamsize(wider.size()));
    ImageRef replaced = Image::named("art", folder_, 1);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->pixelWidth(), 2);
}
