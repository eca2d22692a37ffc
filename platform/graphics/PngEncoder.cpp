#include "platform/graphics/PngEncoder.h"

#include "platform/base/SystemLog.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/mman.h>

namespace gfx {

namespace {

// Pictures of the screen are flat colour fields, text and a cover or two. Rows left unfiltered and
// compressed in one call by libdeflate at its fastest level took less time than Up, Sub, Paeth or a
// choice per row, under zlib or libdeflate at any level tried, and were smaller on all but one screen
// tried: a field's repeated pixels are matches four bytes back, which a filter only turns into long
// runs of zeros that take longer to match. The pixels are the same whichever is used.
constexpr int kCompressionLevel = 1;
constexpr uint8_t kFilterNone = 0;
// Pixel data is split into chunks no larger than this, well inside every reader's limits.
constexpr size_t kIdatChunkBytes = 1 << 20;

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void putChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t length) {
    putBigEndian(out, uint32_t(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    putBigEndian(out, libdeflate_crc32(0, out.data() + start, length + 4));
}

// The unfiltered rows are written once and read once, so on ordinary pages their first touches
// cost more than compressing them: a fault per 4 KB page, 3.2 ms of faults and copying for a
// 750 x 1334 screen against 0.3 ms on the kernel's 2 MB pages, which are asked for where the block
// spans one (a smaller block or a kernel without them gets ordinary pages). data() is null when
// there is no memory.
class RowBlock {
  public:
    explicit RowBlock(size_t bytes) {
        constexpr size_t kHugePage = size_t(2) << 20;
        const bool huge = bytes >= kHugePage;
        const size_t used = huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
        mapped_ = used + (huge ? kHugePage : 0); // room to start on a huge page's boundary
        void* at = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return;
        base_ = static_cast<uint8_t*>(at);
        data_ =
            huge ? base_ + (kHugePage - reinterpret_cast<uintptr_t>(base_) % kHugePage) % kHugePage : base_;
        if (huge)
            madvise(data_, used, MADV_HUGEPAGE);
    }
    ~RowBlock() {
        if (base_)
            munmap(base_, mapped_);
    }
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;

    uint8_t* data() const { return data_; }

  private:
    uint8_t *base_ = nullptr, *data_ = nullptr;
    size_t mapped_ = 0;
};

// Most rows of a screen are opaque; this looks at their alpha two pixels at a time.
bool opaque(const uint8_t* rgba, size_t bytes) {
    constexpr uint64_t kAlpha = 0xFF000000FF000000u; // RGBA in memory, read little-endian
    uint64_t all = kAlpha;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t two;
        std::memcpy(&two, rgba + i, 8);
        all &= two;
    }
    return (all & kAlpha) == kAlpha && (i == bytes || rgba[i + 3] == 255);
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

} // namespace

std::vector<uint8_t> PngEncoder::encode(const Image& image) {
    const size_t width = size_t(image.pixelWidth()), height = size_t(image.pixelHeight()),
                 rowBytes = width * 4;
    const auto fail = [&](const char* what) {
        base::log(std::string("PngEncoder: ") + what + " a " + std::to_string(width) + " x " +
                  std::to_string(height) + " image");
        return std::vector<uint8_t>{};
    };
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor)
        return fail("no memory to compress");

    // PNG stores straight alpha. Rounding to nearest here means decoding and premultiplying
    // again gives back the very same bytes. Each row follows its filter byte.
    const size_t rawBytes = height * (1 + rowBytes);
    RowBlock raw(rawBytes);
    if (!raw.data())
        return fail("no memory for");
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + y * (1 + rowBytes);
        row[0] = kFilterNone;
        std::memcpy(row + 1, image.pixels().data() + y * image.bytesPerRow(), rowBytes);
        if (opaque(row + 1, rowBytes))
            continue;
        for (uint8_t* px = row + 1; px < row + 1 + rowBytes; px += 4) {
            const unsigned a = px[3];
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                px[c] = a == 0 ? 0 : uint8_t(std::min(255u, (px[c] * 255u + a / 2) / a));
        }
    }

    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawBytes);
    auto stream = std::make_unique_for_overwrite<uint8_t[]>(bound);
    const size_t streamBytes =
        libdeflate_zlib_compress(compressor.get(), raw.data(), rawBytes, stream.get(), bound);
    if (streamBytes == 0)
        return fail("could not compress");

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    putChunk(png, "IHDR", header.data(), header.size());
    png.reserve(png.size() + streamBytes + 12 * (2 + streamBytes / kIdatChunkBytes));
    for (size_t at = 0; at < streamBytes; at += kIdatChunkBytes)
        putChunk(png, "IDAT", stream.get() + at, std::min(kIdatChunkBytes, streamBytes - at));
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

bool PngEncoder::writeFile(const Image& image, const std::filesystem::path& path) {
    std::vector<uint8_t> bytes = encode(image);
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        base::log("PngEncoder: cannot write " + path.string());
        return false;
    }
    return true;
}

} // namespace gfx
