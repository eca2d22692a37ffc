// Writes the decoder fuzzer's seed corpus: one tiny file per kind of image
// the decoder understands, made here rather than downloaded.
#include "ImageFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::vector<uint8_t> pattern(int w, int h, int channels) {
    std::vector<uint8_t> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) s.push_back(uint8_t(x * 37 + y * 11 + c * 70));
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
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
        {"palette.png", fixtures::png(2, 2, {0x01, 0x10},
                                      {.colorType = 3, .bitDepth = 4, .palette = {255, 0, 0, 0, 0, 255},
                                       .trns = {255, 100}})},
        {"interlaced.png", fixtures::png(9, 9, pattern(9, 9, 4), {.interlaced = true})},
    };
    for (const Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
