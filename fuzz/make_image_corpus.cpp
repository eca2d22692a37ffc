// Writes the decoder fuzzer's seed corpus: one tiny file per kind of image
// the decoder understands, made here rather than downloaded.
#include "ImageFixtures.h"
#include "fuzz/CorpusFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

// Samples come out interleaved, row by row, w * h * channels of them. Sums past 255 wrap in the
// cast: x = 6, y = 4, c = 1 gives 222 + 44 + 70 = 336, stored as 80.
std::vector<uint8_t> pattern(int w, int h, int channels) {
    std::vector<uint8_t> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                s.push_back(uint8_t(x * 37 + y * 11 + c * 70));
    return s;
}

// Noise compresses badly: files past 64 KB at a few hundred pixels a side.
std::vector<uint8_t> noise(int w, int h, int channels) {
    // Widening w first makes the whole product a size_t rather than an int.
    std::vector<uint8_t> s(size_t(w) * h * channels);
    // The fixed start makes every run produce the same bytes. The loop takes the top byte of the
    // state because the low bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (auto& b : s)
        b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    return s;
}

// A small progressive JPEG whose frame header claims 8000 × 8000: within the pixel limit, but
// its coefficients alone would take 183 MB.
std::vector<uint8_t> progressiveClaimingHuge() {
    std::vector<uint8_t> bytes = fixtures::jpeg(64, 64, noise(64, 64, 3), {.progressive = true});
    // Looks for FF C2, the marker of a progressive frame header. After it come two length bytes
    // and one precision byte, so height sits at i + 5 and width at i + 7, high byte first: 8000 is
    // 0x1F40, written as 1F 40. The i + 9 bound keeps the last write, at i + 8, inside the vector.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2) {
            bytes[i + 5] = 8000 >> 8, bytes[i + 6] = 8000 & 0xFF, bytes[i + 7] = 8000 >> 8,
                      bytes[i + 8] = 8000 & 0xFF;
            break;
        }
    }
    return bytes;
}

bool writeSeeds(const std::filesystem::path& folder) {
    // Sample bytes must match each format's packing. rgb16 is 3 pixels wide but takes a pattern 6
    // wide, since each sample has two bytes. A grey1 row is 8 one-bit pixels in one byte; a
    // palette row is two 4-bit indices, so 0x01 means entry 0, then entry 1.
    struct Seed {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"rgb.jpg", fixtures::jpeg(16, 12, pattern(16, 12, 3))},
        {"progressive.jpg", fixtures::jpeg(17, 9, pattern(17, 9, 3), {.progressive = true})},
        {"grey.jpg", fixtures::jpeg(8, 8, pattern(8, 8, 1), {.components = 1})},
        {"cmyk.jpg", fixtures::jpeg(8, 8, pattern(8, 8, 4), {.components = 4})},
        {"rgba.png", fixtures::png(5, 4, pattern(5, 4, 4))},
        {"rgb.png", fixtures::png(7, 5, pattern(7, 5, 3), {.colorType = 2, .idatBytes = 32})},
        {"rgb16.png", fixtures::png(3, 2, pattern(6, 2, 3), {.colorType = 2, .bitDepth = 16})},
        {"grey1.png", fixtures::png(8, 2, {0xA5, 0x5A}, {.colorType = 0, .bitDepth = 1})},
        {"palette.png",
         fixtures::png(
             2, 2, {0x01, 0x10},
             {.colorType = 3, .bitDepth = 4, .palette = {255, 0, 0, 0, 0, 255}, .trns = {255, 100}})},
        {"interlaced.png", fixtures::png(9, 9, pattern(9, 9, 4), {.interlaced = true})},
        {"large-progressive.jpg", fixtures::jpeg(300, 300, noise(300, 300, 3), {.progressive = true})},
        {"large-rgba.png", fixtures::png(160, 160, noise(160, 160, 4))},
        {"progressive-claiming-8000.jpg", progressiveClaimingHuge()},
    };
    bool ok = true;
    // A failed write clears ok but does not end the loop, so the remaining seeds are still
    // written.
    for (const Seed& seed : seeds)
        ok &= corpus::write(
            folder / seed.name,
            std::string_view(reinterpret_cast<const char*>(seed.bytes.data()), seed.bytes.size()));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    return corpus::makerMain(argc, argv, writeSeeds);
}
