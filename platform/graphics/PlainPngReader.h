#pragma once
// Reads the common PNG in one go, much faster than libpng row by row: 8-bit
// RGB or RGBA, not interlaced, no tRNS, IHDR first, only ancillary chunks
// besides IHDR, IDAT and IEND, the IDAT chunks consecutive, IEND last with
// nothing after it, and every chunk's CRC right. The pixel data is inflated
// whole and every row's filter byte checked when the reader is opened, so
// once open() has answered, every row can be read.
//
// Anything else, and anything wrong, is declined without a log line, so the
// caller can hand the file to libpng and keep its answer: also images with
// more than kMaxFilteredBytes of filtered rows, and those past libpng's own
// limits, which it refuses: sides over 1,000,000 pixels, and IDAT chunks over
// 8,000,000 bytes (beyond that libpng weighs them against the image size).
//
// Memory: the filtered rows are held whole (at most kMaxFilteredBytes) until
// the reader is destroyed. Not thread-safe; one instance per read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace gfx {

class PlainPngReader {
public:
    static constexpr size_t kMaxFilteredBytes = 64ull * 1024 * 1024;
    static constexpr uint32_t kMaxSide = 1'000'000;
    static constexpr uint32_t kMaxIdatChunkBytes = 8'000'000;

    // Checks the whole file and inflates its pixel data; nothing when declined.
    // `bytes` need not outlive the reader.
    static std::optional<PlainPngReader> open(std::span<const uint8_t> bytes);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Whether the file has no alpha channel.
    bool opaque() const { return channels_ == 3; }

    // Writes the next row, top to bottom, into `rgba` as width × 4 bytes, not
    // premultiplied (alpha 255 without an alpha channel). At most height() calls.
    void readRow(uint8_t* rgba);

private:
    PlainPngReader(uint32_t width, uint32_t height, int channels, std::unique_ptr<uint8_t[]> rows);

    uint32_t width_, height_;
    int channels_;
    size_t stride_; // one filter byte and the row's samples
    std::unique_ptr<uint8_t[]> rows_;
    std::vector<uint8_t> zeros_; // the row above the first
    uint32_t next_ = 0;
};

} // namespace gfx
