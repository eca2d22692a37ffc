#pragma once
// Compares a picture with its committed golden, tests/<folder>/golden/<name>.png:
// the same size, and no channel of any pixel (premultiplied RGBA) further than
// kGoldenTolerance from the golden's, which leaves room for antialiasing that
// differs between builds of the drawing libraries. Tests run under the
// project's font configuration (tests/support/fonts.conf), so text does not
// follow the machine's settings.
//
// TL_REGENERATE_GOLDEN=1 writes the goldens anew from the output instead (look
// at them before committing); on a mismatch the actual picture is written to
// <build>/golden-failures/<folder>/<name>.png.
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline constexpr int kGoldenTolerance = 8;

inline ::testing::AssertionResult matchesGolden(const gfx::ImageRef& actual, const std::string& folder,
                                                const std::string& name) {
    if (!actual)
        return ::testing::AssertionFailure() << "nothing was drawn for " << name;
    const std::filesystem::path golden =
        std::filesystem::path(TL_SOURCE_DIR) / "tests" / folder / "golden" / (name + ".png");
    if (const char* regenerate = std::getenv("TL_REGENERATE_GOLDEN");
        regenerate && std::string(regenerate) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        if (!gfx::PngEncoder::writeFile(*actual, golden))
            return ::testing::AssertionFailure() << "could not write " << golden;
        return ::testing::AssertionSuccess() << "regenerated " << golden;
    }
    auto fail = [&] {
        const auto path = std::filesystem::path(TL_BINARY_DIR) / "golden-failures" / folder / (name + ".png");
        std::filesystem::create_directories(path.parent_path());
        gfx::PngEncoder::writeFile(*actual, path);
        return ::testing::AssertionFailure() << name << ": actual picture written to " << path << "; ";
    };
    auto expected = gfx::ImageDecoder::decodeFile(golden);
    if (!expected)
        return fail() << "no golden at " << golden << " (run with TL_REGENERATE_GOLDEN=1)";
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

} // namespace testsupport
