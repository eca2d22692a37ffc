#pragma once
// Shared set-up for the renderer's tests: virtual time on the default phone,
// small test images, pixel reads, and golden-image comparison.
//
// Goldens live in tests/platform/render/golden/<name>.png. Run the tests with
// TL_REGENERATE_GOLDEN=1 to rewrite them from the current output on purpose;
// a mismatch writes the actual picture to <build>/render-failures/.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PngEncoder.h"
#include "platform/ui/Screen.h"

namespace render::testing {

// Largest difference of any channel between a golden and the output.
inline constexpr int kGoldenTolerance = 8;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<base::VirtualClock>();
        base::RunLoop::main().setClock(clock_);
        ui::Screen::main().setProfile(ui::DeviceProfile::Phone);
    }
    void TearDown() override { base::RunLoop::main().runFor(1000); }
    double now() const { return clock_->now(); }
    void runUntil(double t) { base::RunLoop::main().runUntil(t); }

    std::shared_ptr<base::VirtualClock> clock_;
};

// Straight RGBA of one pixel (undoing the premultiplication).
inline std::array<int, 4> pixel(const gfx::Image& image, int x, int y) {
    auto p = image.pixelAt(x, y);
    if (p[3] == 0) return {0, 0, 0, 0};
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
        for (int c = 0; c < 4; ++c) bytes[i + c] = uint8_t(rgba[c] * rgba[3] / 255);
    return gfx::Image::create(w, h, std::move(bytes), scale);
}

inline ::testing::AssertionResult matchesGolden(const gfx::ImageRef& actual, const std::string& name) {
    if (!actual) return ::testing::AssertionFailure() << "nothing was rendered for " << name;
    const std::filesystem::path golden =
        std::filesystem::path(TL_SOURCE_DIR) / "tests/platform/render/golden" / (name + ".png");
    const char* regenerate = std::getenv("TL_REGENERATE_GOLDEN");
    if (regenerate && std::string(regenerate) == "1") {
        gfx::PngEncoder::writeFile(*actual, golden);
        return ::testing::AssertionSuccess() << "regenerated " << golden;
    }
    auto expected = gfx::ImageDecoder::decodeFile(golden);
    auto fail = [&]() {
        const auto dir = std::filesystem::path(TL_BINARY_DIR) / "render-failures";
        std::filesystem::create_directories(dir);
        gfx::PngEncoder::writeFile(*actual, dir / (name + ".png"));
        return ::testing::AssertionFailure() << name << ": actual picture written to " << (dir / (name + ".png"))
                                             << "; ";
    };
    if (!expected) return fail() << "no golden at " << golden << " (run with TL_REGENERATE_GOLDEN=1)";
    if (expected->pixelWidth() != actual->pixelWidth() || expected->pixelHeight() != actual->pixelHeight())
        return fail() << "size " << actual->pixelWidth() << "x" << actual->pixelHeight() << " but golden is "
                      << expected->pixelWidth() << "x" << expected->pixelHeight();
    for (int y = 0; y < actual->pixelHeight(); ++y)
        for (int x = 0; x < actual->pixelWidth(); ++x) {
            auto a = actual->pixelAt(x, y), e = expected->pixelAt(x, y);
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a[c]) - int(e[c])) > kGoldenTolerance)
                    return fail() << "pixel (" << x << ", " << y << ") channel " << c << " is " << int(a[c])
                                  << ", golden " << int(e[c]);
        }
    return ::testing::AssertionSuccess();
}

} // namespace render::testing
