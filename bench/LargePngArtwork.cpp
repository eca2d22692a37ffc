// Writes one of the benchmarks' large artworks: an 8-bit RGB picture of SIDE × SIDE pixels,
// smooth colour fields under a little grain, like a photograph saved as PNG (libpng's choice of
// filter per row, so all five occur), or as a JPEG (quality 95) when OUTPUT ends in .jpg. The demo artworks
// stop at 1500 px; these show how reading scales with size and that memory does not.
//   bench_png_artwork OUTPUT SIDE
#include "ImageFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int side = argc == 3 ? std::atoi(argv[2]) : 0;
    if (side <= 0 || side > 10000) {
        std::fprintf(stderr, "usage: bench_png_artwork OUTPUT SIDE (1 to 10000)\n");
        return 2;
    }
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> grain(-2, 2);
    std::vector<uint8_t> rgb(size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double u = double(x) / side, v = double(y) / side;
            const double base[3] = {200 * u + 40 * std::sin(9 * v), 180 * v + 50 * std::cos(7 * u),
                                    230 - 150 * u * v};
            uint8_t* p = &rgb[(size_t(y) * side + x) * 3];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(int(base[c]) + grain(random), 0, 255));
        }
    const std::string output = argv[1];
    const bool jpeg = output.size() > 4 && output.compare(output.size() - 4, 4, ".jpg") == 0;
    const std::vector<uint8_t> bytes =
        jpeg ? fixtures::jpeg(side, side, rgb) : fixtures::png(side, side, rgb, {.colorType = 2});
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bench_png_artwork: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
