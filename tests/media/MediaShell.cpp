#include "MediaShell.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/springboard/Shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace mediatest {

namespace {

class MediaShellEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tl-media-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        springboard::Shell::shared().boot({.deviceRoot = root_, .loadTweaks = false});
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    fs::path root_;
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new MediaShellEnvironment);

} // namespace

double absoluteNow() {
    return base::RunLoop::main().clock().absoluteTime();
}

std::vector<uint8_t> jpegOfColour(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[size_t(x) * 3] = r;
        row[size_t(x) * 3 + 1] = g;
        row[size_t(x) * 3 + 2] = b;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

} // namespace mediatest
