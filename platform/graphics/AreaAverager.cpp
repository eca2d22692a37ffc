#include "platform/graphics/AreaAverager.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

// GCC and Clang vector types: the compiler keeps them in SIMD registers where it can and
// splits them where it cannot, so the sums below stay exact on every target. The helpers that
// pass them by value are local to this file, so the calling convention a wider vector would
// have without AVX never matters.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint32_t Pixel32 __attribute__((vector_size(16)));
typedef uint64_t Pixel64 __attribute__((vector_size(32)));

// Whole rows are summed in 32 bits: 255 × 2^24 still fits, so they are moved to 64 bits at
// the latest after this many.
constexpr uint32_t kMaxWholeRows = 1u << 24;

Pixel64 loadPixel(const uint8_t* p) {
    const Pixel32 v{p[0], p[1], p[2], p[3]};
    return __builtin_convertvector(v, Pixel64);
}

Pixel64 loadPixel(const uint32_t* p) {
    Pixel32 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Pixel64);
}

Pixel64 loadPixel(const uint64_t* p) {
    Pixel64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Pixel64 splat(uint64_t s) { return Pixel64{s, s, s, s}; }

} // namespace

// Lengths are counted in units of 1 / (from × to) of the whole side: source
// pixel i spans [i × to, (i + 1) × to) and output pixel o spans
// [o × from, (o + 1) × from), so every overlap is a whole number of units and
// each output pixel gathers exactly `from` units.
void AreaAverager::shares(int from, int to, std::vector<uint32_t>& starts, std::vector<Share>& list) {
    starts.assign(size_t(from) + 1, 0);
    list.clear();
    for (int64_t i = 0; i < from; ++i) {
        starts[size_t(i)] = uint32_t(list.size());
        const int64_t begin = i * to, end = begin + to;
        for (int64_t o = begin / from; o < to && o * from < end; ++o) {
            int64_t overlap = std::min(end, (o + 1) * from) - std::max(begin, o * from);
            if (overlap > 0) list.push_back({int(o), uint32_t(overlap)});
        }
    }
    starts[size_t(from)] = uint32_t(list.size());
}

AreaAverager::AreaAverager(int sourceWidth, int sourceHeight, int width, int height, uint8_t* out)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height), out_(out),
      whole_(size_t(sourceWidth) * 4), across_(size_t(width) * 4), pending_(size_t(width) * 4),
      divisor_(uint64_t(sourceWidth) * uint64_t(sourceHeight)), halfDivisor_(divisor_ / 2),
      reciprocal_(1.0 / double(divisor_)) {
    assert(sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0 && height <= (1 << 24) && out);
    if (width <= sourceWidth) {
        spans_.resize(size_t(width));
        for (int64_t o = 0; o < width; ++o) {
            const int64_t begin = o * sourceWidth, end = begin + sourceWidth;
            const int64_t start = begin / width, stop = (end + width - 1) / width;
            spans_[size_t(o)] = {uint32_t(start), uint32_t(stop), uint32_t((start + 1) * width - begin),
                                 uint32_t(end - (stop - 1) * width)};
        }
    } else {
        shares(sourceWidth, width, columnStart_, columnShares_);
    }
}

void AreaAverager::addWholeRow(const uint8_t* rgba) {
    const size_t n = whole_.size();
    uint32_t* sums = whole_.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, widened to 32 bits by interleaving with zeros.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + i));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        auto* target = reinterpret_cast<__m128i*>(sums + i);
        const auto add = [target](int k, __m128i words) {
            _mm_storeu_si128(target + k, _mm_add_epi32(_mm_loadu_si128(target + k), words));
        };
        add(0, _mm_unpacklo_epi16(low, zero));
        add(1, _mm_unpackhi_epi16(low, zero));
        add(2, _mm_unpacklo_epi16(high, zero));
        add(3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; i < n; ++i) sums[i] += rgba[i];
    if (++wholeRows_ == kMaxWholeRows) flushWholeRows();
}

void AreaAverager::flushWholeRows() {
    if (wholeRows_ == 0) return;
    averageAcross(whole_.data());
    addAcross(uint64_t(height_));
    std::fill(whole_.begin(), whole_.end(), 0);
    wholeRows_ = 0;
}

void AreaAverager::addAcross(uint64_t units) {
    for (size_t i = 0; i < pending_.size(); ++i) pending_[i] += across_[i] * units;
}

template <typename Sum> void AreaAverager::averageAcross(const Sum* columns) {
    if (!spans_.empty()) {
        // Each output column is a run of whole source columns (width_ units each) between two
        // partly covered ones.
        for (size_t o = 0; o < spans_.size(); ++o) {
            const Span& span = spans_[o];
            const Sum* first = columns + size_t(span.start) * 4;
            const Sum* last = columns + size_t(span.stop - 1) * 4;
            Pixel64 acc;
            if (first == last) {
                acc = loadPixel(first) * splat(uint64_t(sourceWidth_));
            } else {
                Pixel64 run{};
                for (const Sum* p = first + 4; p < last; p += 4) run += loadPixel(p);
                acc = run * splat(uint64_t(width_)) + loadPixel(first) * splat(span.firstWeight) +
                      loadPixel(last) * splat(span.lastWeight);
            }
            std::memcpy(&across_[o * 4], &acc, sizeof acc);
        }
        return;
    }
    std::fill(across_.begin(), across_.end(), 0);
    for (int x = 0; x < sourceWidth_; ++x) {
        const Pixel64 column = loadPixel(columns + size_t(x) * 4);
        for (uint32_t s = columnStart_[size_t(x)]; s < columnStart_[size_t(x) + 1]; ++s) {
            uint64_t* target = &across_[size_t(columnShares_[s].target) * 4];
            const Pixel64 sum = loadPixel(target) + column * splat(columnShares_[s].weight);
            std::memcpy(target, &sum, sizeof sum);
        }
    }
}

void AreaAverager::writeRow(int row) {
    flushWholeRows();
    // Rounded to nearest: (sum + divisor / 2) / divisor, the quotient estimated with the
    // reciprocal and corrected by one either way, which makes it exact.
    uint8_t* target = out_ + size_t(row) * size_t(width_) * 4;
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Sums stay far below 2^63, and signed conversions are the cheap ones.
        const uint64_t n = pending_[i] + halfDivisor_;
        uint64_t q = uint64_t(int64_t(double(int64_t(n)) * reciprocal_));
        if (q * divisor_ > n)
            --q;
        else if ((q + 1) * divisor_ <= n)
            ++q;
        target[i] = uint8_t(q);
    }
    std::fill(pending_.begin(), pending_.end(), 0);
}

void AreaAverager::addRow(const uint8_t* rgba) {
    if (finished()) return;
    // The same unit split as across, done down the rows: this source row
    // covers output rows from nextRow_ on, and all but possibly the last of
    // them are complete once it is added.
    const int64_t begin = int64_t(sourceRow_) * height_, end = begin + height_;
    const int64_t from = sourceHeight_;
    bool averagedAcross = false;
    for (int64_t o = nextRow_; o < height_ && o * from < end; ++o) {
        const int64_t overlap = std::min(end, (o + 1) * from) - std::max(begin, o * from);
        if (overlap == height_) {
            addWholeRow(rgba); // the row lies in this output row alone
        } else {
            if (!averagedAcross) {
                flushWholeRows(); // it shares across_
                averageAcross(rgba);
                averagedAcross = true;
            }
            addAcross(uint64_t(overlap));
        }
        if ((o + 1) * from > end) break;
        writeRow(int(o));
        nextRow_ = int(o) + 1;
    }
    ++sourceRow_;
}

std::vector<uint8_t> AreaAverager::resize(const Image& image, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    AreaAverager averager(image.pixelWidth(), image.pixelHeight(), width, height, out.data());
    const uint8_t* pixels = image.pixels().data();
    for (int y = 0; y < image.pixelHeight(); ++y) averager.addRow(pixels + size_t(y) * image.bytesPerRow());
    return out;
}

} // namespace gfx
