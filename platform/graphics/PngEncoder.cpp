#include "platform/graphics/PngEncoder.h"

#include "platform/base/SystemLog.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace gfx {

namespace {

// Pictures of the screen are flat colour fields and text: the Up filter on every row and zlib's
// fastest level take a small part of the time of trying every filter on every row at the
// default level. The pixels are the same either way.
constexpr int kCompressionLevel = 1;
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

} // namespace

std::vector<uint8_t> PngEncoder::encode(const Image& image) {
    const size_t width = size_t(image.pixelWidth()), height = size_t(image.pixelHeight()),
                 rowBytes = width * 4;
    // PNG stores straight alpha. Rounding to nearest here means decoding and premultiplying
    // again gives back the very same bytes. Each row is stored as its difference from the row
    // above (filter Up), after its filter byte.
    const size_t filteredBytes = height * (1 + rowBytes);
    auto filtered = std::make_unique_for_overwrite<uint8_t[]>(filteredBytes);
    std::vector<uint8_t> above(rowBytes, 0), row(rowBytes);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* src = image.pixels().data() + y * image.bytesPerRow();
        std::memcpy(row.data(), src, rowBytes);
        for (size_t i = 0; i < rowBytes; i += 4) {
            const unsigned a = row[i + 3];
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                row[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (row[i + c] * 255u + a / 2) / a));
        }
        uint8_t* out = filtered.get() + y * (1 + rowBytes);
        out[0] = 2; // Up
        for (size_t i = 0; i < rowBytes; ++i)
            out[1 + i] = uint8_t(row[i] - above[i]);
        std::swap(row, above);
    }

    // Run-length matches only: after the Up filter a screen's rows are mostly runs of zeros, and
    // looking for longer matches would cost several times as long for a few per cent of size.
    // Raw deflate inside a zlib wrapper of our own: libdeflate's Adler-32 is several times zlib's.
    z_stream z{};
    if (deflateInit2(&z, kCompressionLevel, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        base::log("PngEncoder: no memory to compress a " + std::to_string(width) + " x " +
                  std::to_string(height) + " image");
        return {};
    }
    const size_t bound = 2 + deflateBound(&z, uLong(filteredBytes)) + 4;
    auto stream = std::make_unique_for_overwrite<uint8_t[]>(bound);
    stream[0] = 0x78, stream[1] = 0x01; // deflate, 32 KB window, fastest
    z.next_in = filtered.get();
    z.avail_in = uInt(filteredBytes);
    z.next_out = stream.get() + 2;
    z.avail_out = uInt(bound - 6);
    const int result = deflate(&z, Z_FINISH);
    size_t streamBytes = 2 + z.total_out;
    deflateEnd(&z);
    const uint32_t check = libdeflate_adler32(1, filtered.get(), filteredBytes);
    for (int shift = 24; shift >= 0; shift -= 8)
        stream[streamBytes++] = uint8_t(check >> shift);
    if (result != Z_STREAM_END) {
        base::log("PngEncoder: could not compress a " + std::to_string(width) + " x " +
                  std::to_string(height) + " image");
        return {};
    }

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    putChunk(png, "IHDR", header.data(), header.size());
    png.reserve(png.size() + header.size() + streamBytes + 12 * (3 + streamBytes / kIdatChunkBytes));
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
