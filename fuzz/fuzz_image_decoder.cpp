// Feeds arbitrary bytes to the image decoder, at full size and DCT-scaled,
// and samples whatever decodes the way artwork is sampled for its colours.
// Half of the mutated inputs have their PNG chunk checksums made right again:
// a checksum that fails stops the plain PNG reader at once, so without this
// the mutations would rarely reach its chunk rules, the inflater or the row
// filters.
#include "platform/base/SystemLog.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nearly every input is refused with a log line; keep them off the terminal.
    base::SystemLog::shared().setMirrorsToStderr(false);
    return 0;
}

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Rewrites the checksum of every whole chunk after a PNG signature.
void fixPngChecksums(uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return;
    for (size_t at = 8; size - at >= 12;) {
        const uint32_t length = bigEndian(data + at);
        if (length > size - at - 12)
            return;
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), data + at + 4, uInt(length) + 4));
        uint8_t* out = data + at + 8 + length;
        out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8),
        out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed & 1)
        fixPngChecksums(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    for (gfx::Size atLeast : {gfx::Size{}, gfx::Size{32, 32}}) {
        gfx::ImageRef image = gfx::ImageDecoder::decode(bytes, atLeast);
        if (!image)
            continue;
        std::vector<uint8_t> sample(32 * 32 * 4, 0);
        gfx::BitmapContext context(sample.data(), 32, 32);
        context.drawImage(image.get(), {0, 0, 32, 32});
    }
    return 0;
}
