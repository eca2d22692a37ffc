// Feeds arbitrary bytes to the image decoder, at full size and DCT-scaled,
// and samples whatever decodes the way artwork is sampled for its colours.
#include "platform/base/SystemLog.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nearly every input is refused with a log line; keep them off the terminal.
    base::SystemLog::shared().setMirrorsToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    for (gfx::Size atLeast : {gfx::Size{}, gfx::Size{32, 32}}) {
        gfx::ImageRef image = gfx::ImageDecoder::decode(bytes, atLeast);
        if (!image) continue;
        std::vector<uint8_t> sample(32 * 32 * 4, 0);
        gfx::BitmapContext context(sample.data(), 32, 32);
        context.drawImage(image.get(), {0, 0, 32, 32});
    }
    return 0;
}
