// Writes the benchmarks' high-entropy artwork: a 3000 × 3000 JPEG of a gradient under strong
// per-pixel grain, like a photograph of fine texture. Such a file is what makes a decoder's
// Huffman stage, not its transforms, the floor; the demo artworks are smooth and compress well.
//   bench_grain_artwork OUTPUT
#include "ImageFixtures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_grain_artwork OUTPUT\n");
        return 2;
    }
    constexpr int kSide = 3000;
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> grain(-64, 64);
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int base[3] = {x * 255 / kSide, y * 255 / kSide, 255 - (x + y) * 255 / (2 * kSide)};
            uint8_t* p = &rgb[(size_t(y) * kSide + x) * 3];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(base[c] + grain(random), 0, 255));
        }
    const std::vector<uint8_t> bytes = fixtures::jpeg(kSide, kSide, rgb, {.quality = 90});
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bench_grain_artwork: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
