#pragma once
// Rows of pixels turned into the premultiplied RGBA every image holds: opaque
// RGB widened, straight RGBA premultiplied (c × a / 255 rounded to nearest,
// exactly). The register-wide forms are for code that converts on its way to
// something else (the area averager sums them as it goes) and must give the
// very same bytes.
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

// The layouts a row of source pixels may arrive in.
enum class PixelLayout {
    Premultiplied, // RGBA, premultiplied: taken as it is
    Opaque,        // RGB, three bytes a pixel, no alpha
    Straight,      // RGBA, not premultiplied
};

constexpr size_t bytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::Opaque ? 3 : 4;
}

// Rounds c × a / 255 to nearest, exactly, for bytes c and a.
inline uint8_t premultiplied(uint8_t c, uint8_t a) {
    const unsigned t = unsigned(c) * a + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

// `width` pixels of `in` in `layout` into `rgba` as premultiplied RGBA; `in` may be `rgba`
// itself unless the layout is Opaque.
void toPremultipliedRgba(const uint8_t* in, PixelLayout layout, uint8_t* rgba, size_t width);

#if defined(__SSE2__)
// The four RGB pixels in the low 12 bytes of `rgb` as four opaque RGBA pixels: pixel k moves
// k bytes up, each by its own shift and mask.
inline __m128i widenFourPixels(__m128i rgb) {
    const __m128i colour = _mm_setr_epi32(0x00FFFFFF, 0, 0, 0);
    __m128i out = _mm_and_si128(rgb, colour);
    out = _mm_or_si128(out, _mm_and_si128(_mm_slli_si128(rgb, 1), _mm_slli_si128(colour, 4)));
    out = _mm_or_si128(out, _mm_and_si128(_mm_slli_si128(rgb, 2), _mm_slli_si128(colour, 8)));
    out = _mm_or_si128(out, _mm_and_si128(_mm_slli_si128(rgb, 3), _mm_slli_si128(colour, 12)));
    return _mm_or_si128(out, _mm_set1_epi32(int32_t(0xFF000000u)));
}

// Two straight RGBA pixels, one channel per 16-bit lane, premultiplied with the same rounding:
// with t = c × a + 128 (below 2^16), (t + (t >> 8)) >> 8 is (t × 257) >> 16. Alpha is multiplied
// by 255, which leaves it as it was.
inline __m128i premultiplyTwoPixels(__m128i channels) {
    __m128i alpha = _mm_shufflelo_epi16(channels, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm_or_si128(_mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3)),
                         _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, alpha), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
#endif

} // namespace gfx
