#pragma once
// Small encoded images made on the spot with libjpeg and libpng, so tests
// and the fuzz corpus need no binary files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

struct JpegOptions {
    int components = 3; // 1 grey, 3 RGB, 4 CMYK (with the Adobe marker)
    bool progressive = false;
    int quality = 95;
};
// `samples` holds width × height × components bytes.
std::vector<uint8_t> jpeg(int width, int height, const std::vector<uint8_t>& samples,
                          JpegOptions options = {});
// A uniform RGB JPEG.
std::vector<uint8_t> solidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

struct PngOptions {
    int colorType = 6; // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> palette = {}; // RGB triples for colour type 3
    std::vector<uint8_t> trns = {};    // alpha per palette entry for colour type 3
    int filter = -1;                   // 0 None … 4 Paeth on every row; -1 libpng's choice per row
    size_t idatBytes = 0;              // largest IDAT chunk; 0 libpng's default (8 KB)
};
// `rows` holds the packed rows exactly as PNG stores them (bit depth and
// channels of the colour type, 16-bit samples big-endian).
std::vector<uint8_t> png(int width, int height, const std::vector<uint8_t>& rows, PngOptions options = {});
// An 8-bit RGB or RGBA PNG's rows as libpng reads them, RGB given an opaque
// alpha: width × height × 4 bytes, not premultiplied. Empty when libpng refuses it.
std::vector<uint8_t> libpngRgbaRows(const std::vector<uint8_t>& png);

} // namespace fixtures
