#pragma once
// Reads the common PNG much faster than libpng row by row: 8-bit RGB or RGBA,
// not interlaced, no tRNS, IHDR first, only ancillary chunks besides IHDR,
// IDAT and IEND, the IDAT chunks consecutive, IEND last with nothing after
// it, and every chunk's CRC right. open() checks the chunks; the pixel data
// is inflated as the rows are read (ISA-L's streaming inflater) and
// unfiltered with SIMD, so the image is never held at full size. Rows of at
// most kWholeInflateBytes are inflated whole at open() by libdeflate
// instead, which is faster on such small inputs (several times on very
// compressible ones).
//
// Anything else, and anything wrong, is declined without a log line, so the
// caller can hand the file to libpng and keep its answer: also images of
// more than Image::kMaxPixels, and those past libpng's own limits, which it
// refuses: sides over 1,000,000 pixels, and IDAT chunks over 8,000,000 bytes
// (beyond that libpng weighs them against the image size). What only shows
// while inflating (a broken stream, a filter byte out of range, too little
// or too much data, a wrong checksum) makes readRow answer false; the rows
// read so far are then to be thrown away as well.
//
// Rows of more than kWholeInflateBytes are inflated by a thread of the
// reader's own while the caller unfilters and takes the rows inflated before,
// so a large file costs about its inflating in wall-clock time: the thread
// hands over blocks of whole rows of about kBlockBytes each, at most
// kInflatedBlocks of them inflated and not yet read; it ends with the reader.
// The stream's Adler-32 is summed on the caller's thread, block by block.
//
// Memory: at most kWholeInflateBytes, or else kInflatedBlocks blocks of
// kBlockBytes of inflated data (at least one row each) and the inflater's
// state; and two rows; at any size.
// Not thread-safe; one instance per read, and the bytes must outlive it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/PixelRows.h"

namespace gfx {

class PlainPngReader {
  public:
    static constexpr uint32_t kMaxSide = 1'000'000;
    static constexpr uint32_t kMaxIdatChunkBytes = 8'000'000;
    static constexpr size_t kWholeInflateBytes = 4 * 1024 * 1024;
    // Large enough that a block handed over (and the wake-up of the thread waiting for it) is
    // rare; three let the inflating run ahead while one is read. Smaller blocks, which would stay
    // in a core's second-level cache, measured slower: the hand-overs cost more than they save.
    static constexpr size_t kBlockBytes = 512 * 1024;
    static constexpr size_t kInflatedBlocks = 3;

    // Checks the file's chunks and readies the inflater; nothing when declined.
    static std::optional<PlainPngReader> open(std::span<const uint8_t> bytes);
    PlainPngReader(PlainPngReader&&) noexcept;
    ~PlainPngReader();

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Whether the file has no alpha channel.
    bool opaque() const { return channels_ == 3; }
    // How the rows come: RGB without an alpha channel, else straight RGBA.
    PixelLayout layout() const { return opaque() ? PixelLayout::Opaque : PixelLayout::Straight; }

    // The next row, top to bottom: width × 3 or 4 bytes (see layout()), the
    // reader's own until the next call. Null when the data turn out wrong
    // (after the last row too, if the stream does not end there, checksum
    // right), and after height() rows.
    const uint8_t* readRow();

  private:
    PlainPngReader(uint32_t width, uint32_t height, int channels, std::vector<std::span<const uint8_t>> idat);
    // libdeflate's inflating of all rows at once; false when the stream is not exactly them.
    bool inflateWhole();
    // Until `want` bytes wait in the window (or the inflated block); false if the stream cannot
    // give them.
    bool fill(size_t want);
    // After the last row: the stream ends here, all of it read and its checksum right.
    bool finish();
    // Room for `bytes` of inflated rows (and the slack after them), not cleared.
    void allocateWindow(size_t bytes);

    // Past every row a pixel is read or written as four bytes, even a three-byte one.
    static constexpr size_t kSlack = 16;

    uint32_t width_, height_;
    int channels_;
    size_t stride_; // one filter byte and the row's samples
    std::vector<std::span<const uint8_t>> idat_;
    // The inflating thread and the blocks of rows it hands over; none when inflated whole.
    class Inflation;
    std::unique_ptr<Inflation> inflation_;
    std::unique_ptr<uint8_t[]> window_; // inflated whole
    size_t windowBytes_ = 0;
    const uint8_t* inflated_ = nullptr; // the window or the block read now: bytes [begin_, end_) not read yet
    size_t begin_ = 0, end_ = 0;
    std::vector<uint8_t> rows_; // two unfiltered rows, this one and the one above
    // The row above, unfiltered: in rows_ (the second of them, all zeros, above the first row),
    // or in the window. Both are heap blocks, so a move of the reader keeps it valid.
    const uint8_t* above_;
    uint32_t next_ = 0;
    uint32_t adler_ = 1; // Adler-32 of the blocks of rows taken so far, when streamed
    bool failed_ = false;
};

} // namespace gfx
