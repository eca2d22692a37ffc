#include "platform/graphics/PlainPngReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr uint32_t tag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// ---- unfiltering, in place, `prev` being the row above already unfiltered ----

void unfilterSub(uint8_t* cur, size_t n, size_t bpp) {
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a running sum across the register in two shifted adds, plus the
    // last pixel of the block before.
    if (bpp == 4) {
        __m128i carry = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            auto* at = reinterpret_cast<__m128i*>(cur + i);
            __m128i x = _mm_loadu_si128(at);
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, carry);
            _mm_storeu_si128(at, x);
            carry = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
        }
    }
#endif
    for (i = std::max(i, bpp); i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
}

void unfilterUp(uint8_t* cur, const uint8_t* prev, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(cur + i);
        _mm_storeu_si128(at, _mm_add_epi8(_mm_loadu_si128(at),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
    }
#endif
    for (; i < n; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
}

void unfilterAverage(uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp) {
    for (size_t i = 0; i < bpp; ++i) cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
    for (size_t i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + ((unsigned(cur[i - bpp]) + prev[i]) >> 1));
}

void unfilterPaeth(uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp) {
    // Left of the first pixel everything is zero, so the predictor is the byte above.
    for (size_t i = 0; i < bpp; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
    for (size_t i = bpp; i < n; ++i) {
        const int a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        cur[i] = uint8_t(cur[i] + predictor);
    }
}

void rgbToRgba(const uint8_t* rgb, uint8_t* rgba, size_t width) {
    // Each pixel but the last is read as four bytes, the fourth (the next pixel's red) replaced
    // by an opaque alpha; the mask is made from bytes so it holds on either byte order.
    const uint8_t opaqueBytes[4] = {0, 0, 0, 255};
    uint32_t opaque;
    std::memcpy(&opaque, opaqueBytes, 4);
    size_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time from a 16-byte load: pixel k moves k bytes up, each by its own
    // shift and mask.
    const auto mask = [](int from, int to) {
        alignas(16) uint8_t bytes[16] = {};
        for (int i = from; i < to; ++i) bytes[i] = 0xFF;
        return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    const __m128i first = mask(0, 3), second = mask(4, 7), third = mask(8, 11), fourth = mask(12, 15);
    const __m128i alpha = _mm_set1_epi32(int32_t(opaque));
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x));
        __m128i out = _mm_or_si128(_mm_and_si128(in, first), _mm_and_si128(_mm_slli_si128(in, 1), second));
        out = _mm_or_si128(out, _mm_and_si128(_mm_slli_si128(in, 2), third));
        out = _mm_or_si128(out, _mm_and_si128(_mm_slli_si128(in, 3), fourth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + 4 * x), _mm_or_si128(out, alpha));
    }
#endif
    for (; x + 1 < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, rgb + 3 * x, 4);
        pixel |= opaque;
        std::memcpy(rgba + 4 * x, &pixel, 4);
    }
    rgba[4 * x] = rgb[3 * x], rgba[4 * x + 1] = rgb[3 * x + 1], rgba[4 * x + 2] = rgb[3 * x + 2];
    rgba[4 * x + 3] = 255;
}

} // namespace

PlainPngReader::PlainPngReader(uint32_t width, uint32_t height, int channels, std::unique_ptr<uint8_t[]> rows)
    : width_(width), height_(height), channels_(channels), stride_(1 + size_t(width) * size_t(channels)),
      rows_(std::move(rows)), zeros_(stride_ - 1, 0) {}

std::optional<PlainPngReader> PlainPngReader::open(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;

    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<std::span<const uint8_t>> idat;
    enum { BeforeData, InData, AfterData } stage = BeforeData;
    bool sawHeader = false, sawEnd = false;
    for (size_t at = 8; at < bytes.size();) {
        if (sawEnd || bytes.size() - at < 12) return std::nullopt;
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t length = bigEndian(chunk);
        if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length) return std::nullopt;
        if (!std::all_of(chunk + 4, chunk + 8, isLetter)) return std::nullopt;
        if (libdeflate_crc32(0, chunk + 4, 4 + size_t(length)) != bigEndian(chunk + 8 + length)) return std::nullopt;
        const uint32_t type = bigEndian(chunk + 4);
        const uint8_t* data = chunk + 8;
        at += 12 + size_t(length);

        if (!sawHeader) {
            // Width, height, bit depth, colour type, compression, filter method, interlace.
            if (type != tag("IHDR") || length != 13) return std::nullopt;
            width = bigEndian(data);
            height = bigEndian(data + 4);
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return std::nullopt;
            channels = data[9] == 2 ? 3 : 4;
            sawHeader = true;
        } else if (type == tag("IDAT")) {
            if (stage == AfterData || length > kMaxIdatChunkBytes) return std::nullopt;
            stage = InData;
            idat.emplace_back(data, length);
        } else {
            if (stage == InData) stage = AfterData;
            const bool critical = !(chunk[4] & 0x20);
            if (type == tag("IEND")) {
                if (length != 0 || idat.empty()) return std::nullopt;
                sawEnd = true;
            } else if (critical || type == tag("tRNS")) {
                return std::nullopt;
            }
        }
    }
    if (!sawEnd) return std::nullopt;

    const size_t stride = 1 + size_t(width) * size_t(channels);
    if (size_t(height) > kMaxFilteredBytes / stride) return std::nullopt;
    const size_t total = size_t(height) * stride;
    // Deflate packs at most 258 bytes into a little under two bits (about 1032 to 1), so data
    // that claims more than that cannot hold the image; a tiny file naming a huge one is
    // declined before the buffer is made.
    size_t compressed = 0;
    for (auto part : idat) compressed += part.size();
    if (total / 1032 > compressed + 64) return std::nullopt;

    // libdeflate takes the stream whole: one IDAT is inflated where it lies, several are joined.
    std::vector<uint8_t> joined;
    std::span<const uint8_t> stream = idat.front();
    if (idat.size() > 1) {
        for (auto part : idat) joined.insert(joined.end(), part.begin(), part.end());
        stream = joined;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return std::nullopt;
    auto rows = std::make_unique_for_overwrite<uint8_t[]>(total);
    size_t consumed = 0, produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(),
                                                                   rows.get(), total, &consumed, &produced);
    if (result != LIBDEFLATE_SUCCESS || consumed != stream.size() || produced != total) return std::nullopt;
    for (size_t y = 0; y < height; ++y)
        if (rows[y * stride] > 4) return std::nullopt;
    return PlainPngReader(width, height, channels, std::move(rows));
}

void PlainPngReader::readRow(uint8_t* rgba) {
    if (next_ >= height_) return;
    uint8_t* row = rows_.get() + size_t(next_) * stride_;
    uint8_t* cur = row + 1;
    const uint8_t* prev = next_ == 0 ? zeros_.data() : row - stride_ + 1;
    const size_t n = stride_ - 1, bpp = size_t(channels_);
    switch (row[0]) {
    case 1: unfilterSub(cur, n, bpp); break;
    case 2: unfilterUp(cur, prev, n); break;
    case 3: unfilterAverage(cur, prev, n, bpp); break;
    case 4: unfilterPaeth(cur, prev, n, bpp); break;
    default: break; // None; open() let no other value through
    }
    if (channels_ == 4)
        std::memcpy(rgba, cur, n);
    else
        rgbToRgba(cur, rgba, width_);
    ++next_;
}

} // namespace gfx
