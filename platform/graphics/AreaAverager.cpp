#include "platform/graphics/AreaAverager.h"
#include "platform/graphics/SimdDispatch.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <numeric>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

// Whole rows are summed in 16 bits: 255 × 257 still fits, so they are moved to 64 bits at the
// latest after this many (only a reduction by more than 257 rows ever gets there).
constexpr uint32_t kMaxWholeRows = 257;

Pixel64 loadPixel(const uint8_t* p) {
    const Pixel32 v{p[0], p[1], p[2], p[3]};
    return __builtin_convertvector(v, Pixel64);
}

Pixel64 loadPixel(const uint16_t* p) {
    const Pixel32 v{p[0], p[1], p[2], p[3]};
    return __builtin_convertvector(v, Pixel64);
}

Pixel64 loadPixel(const uint64_t* p) {
    Pixel64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Pixel64 splat(uint64_t s) {
    return Pixel64{s, s, s, s};
}

#if defined(__SSE2__)
// A pixel's four channel sums in 32-bit lanes.
__m128i loadWords(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}
__m128i loadWords(const uint16_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Adds the four 32-bit lanes of `v` times `weight` to the 64-bit sums [low, high].
void multiplyAdd(__m128i v, uint32_t weight, __m128i& low, __m128i& high) {
    const __m128i w = _mm_set1_epi32(int32_t(weight));
    const __m128i even = _mm_mul_epu32(v, w), odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), w);
    low = _mm_add_epi64(low, _mm_unpacklo_epi64(even, odd));
    high = _mm_add_epi64(high, _mm_unpackhi_epi64(even, odd));
}
#endif

// Rounded to nearest, an average is floor(n / divisor) with n = sum + divisor / 2. n is a whole
// number, so (n + 0.5) / divisor lies at least 0.5 / divisor away from any whole number, far
// more than the error of its product with the reciprocal while the divisor stays below 2^40 (the
// quotient is at most 255): truncating that product is exact.
constexpr uint64_t kMaxExactReciprocalDivisor = uint64_t(1) << 40;

uint8_t quotient(uint64_t n, double reciprocal) {
    // Sums stay far below 2^63, and signed conversions are the cheap ones.
    return uint8_t(int64_t((double(int64_t(n)) + 0.5) * reciprocal));
}

#if defined(__x86_64__)
// Four straight RGBA pixels, one channel per 16-bit lane, premultiplied exactly as
// premultiplyTwoPixels does; alpha is spread to its pixel's lanes by one byte shuffle.
__attribute__((target("avx2"))) __m256i premultiplyFourPixels(__m256i channels) {
    const __m256i spread = _mm256_setr_epi8(6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1, //
                                            6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1);
    const __m256i alpha =
        _mm256_or_si256(_mm256_shuffle_epi8(channels, spread), _mm256_set1_epi64x(int64_t(255) << 48));
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(channels, alpha), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// RGB: four pixels spread to RGBA by one byte shuffle.
__attribute__((target("avx2"))) __m256i widenFourPixelsAvx2(__m128i rgb) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_cvtepu8_epi16(
        _mm_or_si128(_mm_shuffle_epi8(rgb, spread), _mm_set1_epi32(int32_t(0xFF000000u))));
}

// Four pixels of a row in `layout` from where `p` points, as premultiplied RGBA in 16-bit lanes;
// sixteen bytes are read even for RGB.
template <PixelLayout layout> __attribute__((target("avx2"))) __m256i fourPixels(const uint8_t* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (layout == PixelLayout::Opaque)
        return widenFourPixelsAvx2(bytes);
    else if constexpr (layout == PixelLayout::Straight)
        return premultiplyFourPixels(_mm256_cvtepu8_epi16(bytes));
    else
        return _mm256_cvtepu8_epi16(bytes);
}

// A row summed where the processor has AVX2 (SSE2 is all x86-64 promises), eight pixels a step
// while their reads lie inside the row, the first row of a sum stored rather than added;
// answers how many sums it made.
template <PixelLayout layout, bool first>
__attribute__((target("avx2"))) size_t addPixelsAvx2(const uint8_t* row, uint16_t* sums, size_t n) {
    constexpr size_t bpp = bytesPerPixel(layout);
    const size_t width = n / 4;
    size_t x = 0;
    for (; (x + 4) * bpp + 16 <= width * bpp; x += 8) {
        auto* target = reinterpret_cast<__m256i*>(sums + 4 * x);
        __m256i low = fourPixels<layout>(row + x * bpp), high = fourPixels<layout>(row + (x + 4) * bpp);
        if (!first) {
            low = _mm256_add_epi16(_mm256_loadu_si256(target), low);
            high = _mm256_add_epi16(_mm256_loadu_si256(target + 1), high);
        }
        _mm256_storeu_si256(target, low);
        _mm256_storeu_si256(target + 1, high);
    }
    return 4 * x;
}

template <PixelLayout layout> size_t addPixelsAvx2(const uint8_t* row, uint16_t* sums, size_t n, bool first) {
    return first ? addPixelsAvx2<layout, true>(row, sums, n) : addPixelsAvx2<layout, false>(row, sums, n);
}

// Per 128-bit lane, [a0 + a1, b0 + b1] from a = [a0, a1] and b = [b0, b1] (a pixel's four sums each).
__attribute__((target("avx2"))) __m256i pairSums(__m256i a, __m256i b) {
    return _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
}

// Four source pixels' sums, group `k` of a row's sums, with the four pixels of `row` there added
// when `withRow`.
template <PixelLayout layout, bool withRow>
__attribute__((target("avx2"))) inline __m256i groupSums(const uint16_t* sums, const uint8_t* row, size_t k) {
    const __m256i gathered = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums) + k);
    if constexpr (withRow)
        return _mm256_add_epi16(gathered, fourPixels<layout>(row + 4 * k * bytesPerPixel(layout)));
    else
        return gathered;
}

// What writeHalvedOrQuarteredPixels does, eight output pixels a step under AVX2, for the first
// `outputs` (a multiple of eight): the sums of two or four neighbouring columns are added within
// lanes, and one permute puts the eight pixels back in order after they are packed. With
// `withRow`, the output row's last source row (in `layout`) is added on the way, its sums never
// stored.
template <PixelLayout layout, bool withRow>
__attribute__((target("avx2"))) void halveOrQuarterAvx2(const uint16_t* sums, const uint8_t* row,
                                                        size_t outputs, uint64_t factor, uint16_t halfDivisor,
                                                        int shift, uint8_t* target) {
    const __m256i half = _mm256_set1_epi16(int16_t(halfDivisor));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // Halving makes [o0, o2 | o1, o3] and [o4, o6 | o5, o7]; quartering [o0, o1 | o2, o3] and
    // [o4, o5 | o6, o7]; packing interleaves the two by lane.
    const __m256i order =
        factor == 2 ? _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7) : _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    for (size_t o = 0; o < outputs; o += 8) {
        __m256i low, high;
        if (factor == 2) {
            const size_t k = o / 2;
            low = pairSums(groupSums<layout, withRow>(sums, row, k),
                           groupSums<layout, withRow>(sums, row, k + 1));
            high = pairSums(groupSums<layout, withRow>(sums, row, k + 2),
                            groupSums<layout, withRow>(sums, row, k + 3));
        } else {
            __m256i quarters[2];
            for (size_t k = o, part = 0; part < 2; ++part, k += 4) {
                const __m256i a = pairSums(groupSums<layout, withRow>(sums, row, k),
                                           groupSums<layout, withRow>(sums, row, k + 1));
                const __m256i b = pairSums(groupSums<layout, withRow>(sums, row, k + 2),
                                           groupSums<layout, withRow>(sums, row, k + 3));
                quarters[part] = _mm256_add_epi16(_mm256_permute2x128_si256(a, b, 0x20),
                                                  _mm256_permute2x128_si256(a, b, 0x31));
            }
            low = quarters[0], high = quarters[1];
        }
        const __m256i packed = _mm256_packus_epi16(_mm256_srl_epi16(_mm256_add_epi16(low, half), count),
                                                   _mm256_srl_epi16(_mm256_add_epi16(high, half), count));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + o * 4),
                            _mm256_permutevar8x32_epi32(packed, order));
    }
}
#endif

#if defined(__SSE2__)
// A row summed four pixels a step (after as many as AVX2 took eight at a time) while their
// sixteen-byte reads lie inside the row, widened to 16 bits by interleaving with zeros; RGB is
// widened to RGBA and straight alpha premultiplied on the way, in registers. Answers how many
// sums it made.
template <PixelLayout layout> size_t addPixels(const uint8_t* row, uint16_t* sums, size_t n, bool first) {
    constexpr size_t bpp = bytesPerPixel(layout);
    const size_t width = n / 4;
    size_t x = 0;
#if defined(__x86_64__)
    if (useAvx2())
        x = addPixelsAvx2<layout>(row, sums, n, first) / 4;
#endif
    const __m128i zero = _mm_setzero_si128();
    for (; x * bpp + 16 <= width * bpp; x += 4) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * bpp));
        if constexpr (layout == PixelLayout::Opaque)
            bytes = widenFourPixels(bytes);
        __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        if constexpr (layout == PixelLayout::Straight)
            low = premultiplyTwoPixels(low), high = premultiplyTwoPixels(high);
        auto* target = reinterpret_cast<__m128i*>(sums + 4 * x);
        _mm_storeu_si128(target, first ? low : _mm_add_epi16(_mm_loadu_si128(target), low));
        _mm_storeu_si128(target + 1, first ? high : _mm_add_epi16(_mm_loadu_si128(target + 1), high));
    }
    return 4 * x;
}
#endif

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
            if (overlap > 0)
                list.push_back({int(o), uint32_t(overlap)});
        }
    }
    starts[size_t(from)] = uint32_t(list.size());
}

AreaAverager::AreaAverager(int sourceWidth, int sourceHeight, int width, int height, uint8_t* out,
                           PixelLayout layout)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height), out_(out),
      layout_(layout), converted_(layout == PixelLayout::Premultiplied ? 0 : size_t(sourceWidth) * 4),
      whole_(size_t(sourceWidth) * 4), across_(size_t(width) * 4), pending_(size_t(width) * 4) {
    assert(sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0 && out);
    // The units shrink by the common factor of the two lengths; every overlap is a multiple of
    // it. A reduction by a whole factor then counts each source pixel as one unit.
    const int64_t acrossFactor = std::gcd(sourceWidth, width), downFactor = std::gcd(sourceHeight, height);
    columnUnits_ = uint64_t(width / acrossFactor);
    outputColumnUnits_ = uint64_t(sourceWidth / acrossFactor);
    rowUnits_ = uint64_t(height / downFactor);
    outputRowUnits_ = uint64_t(sourceHeight / downFactor);
    divisor_ = outputColumnUnits_ * outputRowUnits_;
    halfDivisor_ = divisor_ / 2;
    reciprocal_ = 1.0 / double(divisor_);
    // With every source column one unit, an output row of whole source rows is its columns'
    // plain sums; while each output pixel covers fewer than 2^23 units they stay below 2^31
    // (255 × units + half), as signed 32-bit lanes.
    wholeFactorFitsWords_ = width <= sourceWidth && columnUnits_ == 1 && divisor_ < (uint64_t(1) << 23);
    // Halving both sides divides by 4, quartering them by 16: a shift, exact with the half added.
    divisorShift_ = rowUnits_ == 1 && std::has_single_bit(divisor_) ? std::countr_zero(divisor_) : -1;
    if (width <= sourceWidth) {
        spans_.resize(size_t(width));
        const int64_t unit = int64_t(columnUnits_), length = int64_t(outputColumnUnits_);
        for (int64_t o = 0; o < width; ++o) {
            const int64_t begin = o * length, end = begin + length;
            const int64_t start = begin / unit, stop = (end + unit - 1) / unit;
            spans_[size_t(o)] = {uint32_t(start), uint32_t(stop), uint32_t((start + 1) * unit - begin),
                                 uint32_t(end - (stop - 1) * unit)};
        }
    } else {
        shares(sourceWidth, width, columnStart_, columnShares_);
        for (Share& share : columnShares_)
            share.weight /= uint32_t(acrossFactor);
    }
}

void AreaAverager::addWholeRow(const uint8_t* row, size_t fromPixel) {
    const size_t n = whole_.size() - 4 * fromPixel;
    uint16_t* sums = whole_.data() + 4 * fromPixel;
    row += fromPixel * bytesPerPixel(layout_);
    // The first whole row of an output row replaces what whole_ held, so it is never cleared.
    const bool first = wholeRows_ == 0;
    size_t i = 0; // of the sums, four to a pixel
#if defined(__SSE2__)
    switch (layout_) {
    case PixelLayout::Premultiplied:
        i = addPixels<PixelLayout::Premultiplied>(row, sums, n, first);
        break;
    case PixelLayout::Opaque:
        i = addPixels<PixelLayout::Opaque>(row, sums, n, first);
        break;
    case PixelLayout::Straight:
        i = addPixels<PixelLayout::Straight>(row, sums, n, first);
        break;
    }
#endif
    // The last few pixels (or all of them without SIMD) converted first, then summed bytewise.
    const uint8_t* rest = row + i / 4 * bytesPerPixel(layout_);
    if (layout_ != PixelLayout::Premultiplied && i < n) {
        toPremultipliedRgba(rest, layout_, converted_.data(), (n - i) / 4);
        rest = converted_.data();
    }
    for (size_t k = 0; i < n; ++i, ++k)
        sums[i] = uint16_t((first ? 0 : sums[i]) + rest[k]);
    if (++wholeRows_ == kMaxWholeRows)
        flushWholeRows();
}

const uint8_t* AreaAverager::premultipliedRow(const uint8_t* row) {
    if (layout_ == PixelLayout::Premultiplied)
        return row;
    toPremultipliedRgba(row, layout_, converted_.data(), size_t(sourceWidth_));
    return converted_.data();
}

void AreaAverager::flushWholeRows() {
    if (wholeRows_ == 0)
        return;
    averageAcross(whole_.data());
    addAcross(rowUnits_);
    wholeRows_ = 0;
}

template <typename Sum> void AreaAverager::averageAcross(const Sum* columns) {
    if (!spans_.empty() && columnUnits_ == 1) {
        // A whole factor: each output column is a run of whole source columns, one unit each.
        for (size_t o = 0; o < spans_.size(); ++o) {
            Pixel64 acc{};
            const Sum* stop = columns + size_t(spans_[o].stop) * 4;
            for (const Sum* p = columns + size_t(spans_[o].start) * 4; p < stop; p += 4)
                acc += loadPixel(p);
            std::memcpy(&across_[o * 4], &acc, sizeof acc);
        }
        return;
    }
    if (!spans_.empty()) {
        // Each output column is a run of whole source columns between two partly covered ones.
#if defined(__SSE2__)
        // While an output column's units times the largest sum stay below 2^32, a run is summed
        // in 32-bit lanes and only the three products are made in 64 bits.
        if (uint64_t(std::numeric_limits<Sum>::max()) * outputColumnUnits_ < (uint64_t(1) << 32)) {
            const __m128i zero = _mm_setzero_si128();
            for (size_t o = 0; o < spans_.size(); ++o) {
                const Span& span = spans_[o];
                const Sum* first = columns + size_t(span.start) * 4;
                const Sum* last = columns + size_t(span.stop - 1) * 4;
                __m128i low = zero, high = zero;
                if (first == last) {
                    multiplyAdd(loadWords(first), uint32_t(outputColumnUnits_), low, high);
                } else {
                    __m128i run = zero;
                    for (const Sum* p = first + 4; p < last; p += 4)
                        run = _mm_add_epi32(run, loadWords(p));
                    multiplyAdd(run, uint32_t(columnUnits_), low, high);
                    multiplyAdd(loadWords(first), span.firstWeight, low, high);
                    multiplyAdd(loadWords(last), span.lastWeight, low, high);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&across_[o * 4]), low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&across_[o * 4 + 2]), high);
            }
            return;
        }
#endif
        for (size_t o = 0; o < spans_.size(); ++o) {
            const Span& span = spans_[o];
            const Sum* first = columns + size_t(span.start) * 4;
            const Sum* last = columns + size_t(span.stop - 1) * 4;
            Pixel64 acc;
            if (first == last) {
                acc = loadPixel(first) * splat(outputColumnUnits_);
            } else {
                Pixel64 run{};
                for (const Sum* p = first + 4; p < last; p += 4)
                    run += loadPixel(p);
                acc = run * splat(columnUnits_) + loadPixel(first) * splat(span.firstWeight) +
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

void AreaAverager::addAcross(uint64_t units) {
    for (size_t i = 0; i < pending_.size(); ++i)
        pending_[i] += across_[i] * units;
    pendingUsed_ = true;
}

void AreaAverager::writeRow(int row) {
    uint8_t* target = out_ + size_t(row) * size_t(width_) * 4;
    // Most output rows gather whole source rows only; their sums are then whole_ averaged
    // across, with nothing to add to them.
    const uint64_t* sums = across_.data();
    uint64_t units = rowUnits_;
    if (pendingUsed_) {
        flushWholeRows();
        sums = pending_.data();
        units = 1;
    } else if (wholeFactorFitsWords_) {
        writeWholeFactorRow(target);
        return;
    } else {
        averageAcross(whole_.data());
        wholeRows_ = 0;
    }
    // Copies, so that the byte stores below cannot make the compiler read them again.
    const uint64_t half = halfDivisor_, divisor = divisor_;
    const double reciprocal = reciprocal_;
    const size_t count = pending_.size();
    if (divisor < kMaxExactReciprocalDivisor) {
        for (size_t i = 0; i < count; ++i)
            target[i] = quotient(sums[i] * units + half, reciprocal);
    } else {
        for (size_t i = 0; i < count; ++i)
            target[i] = uint8_t((sums[i] * units + half) / divisor);
    }
    if (pendingUsed_) {
        std::fill(pending_.begin(), pending_.end(), 0);
        pendingUsed_ = false;
    }
}

size_t AreaAverager::writeHalvedOrQuarteredPixels(uint8_t* target) {
#if defined(__SSE2__)
    // Halving or quartering (halo.png's and mosaic.png's 2 and 4) with a power-of-two divisor,
    // four output pixels a step in 16-bit lanes (eight under AVX2), while the sums cannot pass 2^16.
    const uint64_t factor = outputColumnUnits_;
    if ((factor != 2 && factor != 4) || divisorShift_ < 0 ||
        255 * factor * wholeRows_ + halfDivisor_ >= 65536)
        return 0;
    const auto* sums = reinterpret_cast<const __m128i*>(whole_.data()); // two source pixels each
    const auto load = [sums](size_t k) { return _mm_loadu_si128(sums + k); };
    // [a0 + a1, b0 + b1] from two registers of two pixels each.
    const auto pairs = [](__m128i a, __m128i b) {
        return _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    };
    const __m128i half = _mm_set1_epi16(int16_t(halfDivisor_)), shift = _mm_cvtsi32_si128(divisorShift_);
    const auto divide = [half, shift](__m128i s) { return _mm_srl_epi16(_mm_add_epi16(s, half), shift); };
    const size_t count = spans_.size() / 4 * 4;
    size_t o = 0;
#if defined(__x86_64__)
    if (useAvx2()) {
        o = spans_.size() / 8 * 8;
        halveOrQuarterAvx2<PixelLayout::Premultiplied, false>(whole_.data(), nullptr, o, factor,
                                                              uint16_t(halfDivisor_), divisorShift_, target);
    }
#endif
    for (; o < count; o += 4) {
        __m128i low, high; // output pixels o, o + 1 and o + 2, o + 3
        if (factor == 2) {
            low = pairs(load(o), load(o + 1));
            high = pairs(load(o + 2), load(o + 3));
        } else {
            const size_t k = 2 * o;
            low = pairs(_mm_add_epi16(load(k), load(k + 1)), _mm_add_epi16(load(k + 2), load(k + 3)));
            high = pairs(_mm_add_epi16(load(k + 4), load(k + 5)), _mm_add_epi16(load(k + 6), load(k + 7)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + o * 4),
                         _mm_packus_epi16(divide(low), divide(high)));
    }
    return count;
#else
    (void)target;
    return 0;
#endif
}

void AreaAverager::writeWholeFactorRow(uint8_t* target) {
    writeWholeFactorPixels(target, writeHalvedOrQuarteredPixels(target));
    wholeRows_ = 0;
}

bool AreaAverager::addLastRowAndWrite(const uint8_t* row, int outputRow) {
#if defined(__x86_64__)
    const uint64_t factor = outputColumnUnits_;
    if (!useAvx2() || pendingUsed_ || !wholeFactorFitsWords_ || wholeRows_ == 0 ||
        (factor != 2 && factor != 4) || divisorShift_ < 0 ||
        255 * factor * (wholeRows_ + 1) + halfDivisor_ >= 65536)
        return false;
    // The steps of eight output pixels whose last sixteen-byte read lies inside the row.
    const size_t bpp = bytesPerPixel(layout_), rowBytes = size_t(sourceWidth_) * bpp;
    size_t outputs = spans_.size() / 8 * 8;
    while (outputs > 0 && (outputs * factor - 4) * bpp + 16 > rowBytes)
        outputs -= 8;
    if (outputs == 0)
        return false;
    uint8_t* target = out_ + size_t(outputRow) * size_t(width_) * 4;
    const uint16_t* sums = whole_.data();
    const auto half = uint16_t(halfDivisor_);
    switch (layout_) {
    case PixelLayout::Premultiplied:
        halveOrQuarterAvx2<PixelLayout::Premultiplied, true>(sums, row, outputs, factor, half, divisorShift_,
                                                             target);
        break;
    case PixelLayout::Opaque:
        halveOrQuarterAvx2<PixelLayout::Opaque, true>(sums, row, outputs, factor, half, divisorShift_,
                                                      target);
        break;
    case PixelLayout::Straight:
        halveOrQuarterAvx2<PixelLayout::Straight, true>(sums, row, outputs, factor, half, divisorShift_,
                                                        target);
        break;
    }
    // The rest of the row, if any, the usual way.
    addWholeRow(row, outputs * factor);
    writeWholeFactorPixels(target, outputs);
    wholeRows_ = 0;
    return true;
#else
    (void)row, (void)outputRow;
    return false;
#endif
}

void AreaAverager::writeWholeFactorPixels(uint8_t* target, size_t done) {
    const uint16_t* sums = whole_.data();
    const uint32_t units = uint32_t(rowUnits_), half = uint32_t(halfDivisor_);
    const double reciprocal = reciprocal_;
    const int shift = divisorShift_;
#if defined(__SSE2__)
    // The four channels at once: a shift for a power-of-two divisor, else in doubles the same
    // n + 0.5 times the reciprocal.
    const __m128i zero = _mm_setzero_si128(), halfWords = _mm_set1_epi32(int32_t(half));
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    const __m128d unitsD = _mm_set1_pd(double(units)), offset = _mm_set1_pd(double(half) + 0.5);
    const __m128d reciprocalD = _mm_set1_pd(reciprocal);
    const auto divide = [&](__m128i two) {
        return _mm_cvttpd_epi32(
            _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(two), unitsD), offset), reciprocalD));
    };
    for (size_t o = done; o < spans_.size(); ++o) {
        __m128i acc = zero;
        const uint16_t* stop = sums + size_t(spans_[o].stop) * 4;
        for (const uint16_t* p = sums + size_t(spans_[o].start) * 4; p < stop; p += 4)
            acc = _mm_add_epi32(
                acc, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero));
        __m128i q = shift >= 0 ? _mm_srl_epi32(_mm_add_epi32(acc, halfWords), shiftCount)
                               : _mm_unpacklo_epi64(divide(acc),
                                                    divide(_mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2))));
        q = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(q));
        std::memcpy(target + o * 4, &bytes, sizeof bytes);
    }
#else
    for (size_t o = done; o < spans_.size(); ++o) {
        uint32_t acc[4] = {};
        const uint16_t* stop = sums + size_t(spans_[o].stop) * 4;
        for (const uint16_t* p = sums + size_t(spans_[o].start) * 4; p < stop; p += 4)
            for (int c = 0; c < 4; ++c)
                acc[c] += p[c];
        for (int c = 0; c < 4; ++c)
            target[o * 4 + size_t(c)] =
                shift >= 0 ? uint8_t((acc[c] + half) >> shift) : quotient(acc[c] * units + half, reciprocal);
    }
#endif
}

void AreaAverager::addRow(const uint8_t* row) {
    if (finished())
        return;
    // The same unit split as across, done down the rows: this source row
    // covers output rows from nextRow_ on, and all but possibly the last of
    // them are complete once it is added.
    const int64_t unit = int64_t(rowUnits_), from = int64_t(outputRowUnits_);
    const int64_t begin = int64_t(sourceRow_) * unit, end = begin + unit;
    bool averagedAcross = false;
    for (int64_t o = nextRow_; o < height_ && o * from < end; ++o) {
        const int64_t overlap = std::min(end, (o + 1) * from) - std::max(begin, o * from);
        if (overlap == unit) {
            // The row lies in this output row alone; the last of them may write it at once.
            if ((o + 1) * from == end && addLastRowAndWrite(row, int(o))) {
                nextRow_ = int(o) + 1;
                break;
            }
            addWholeRow(row);
        } else {
            if (!averagedAcross) {
                flushWholeRows(); // it shares across_
                averageAcross(premultipliedRow(row));
                averagedAcross = true;
            }
            addAcross(uint64_t(overlap));
        }
        if ((o + 1) * from > end)
            break;
        writeRow(int(o));
        nextRow_ = int(o) + 1;
    }
    ++sourceRow_;
}

std::vector<uint8_t> AreaAverager::resize(const Image& image, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    AreaAverager averager(image.pixelWidth(), image.pixelHeight(), width, height, out.data());
    const uint8_t* pixels = image.pixels().data();
    for (int y = 0; y < image.pixelHeight(); ++y)
        averager.addRow(pixels + size_t(y) * image.bytesPerRow());
    return out;
}

} // namespace gfx
