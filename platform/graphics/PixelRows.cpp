/*
 * Converts a row of pixels to premultiplied RGBA, picking the routine by the row's layout. Where
 * SSE2 is present the bulk goes four pixels a step, and plain loops finish the row with the same
 * bytes. Nothing is kept between calls.
 */
#include "platform/graphics/PixelRows.h"

#include <cstring>

namespace gfx {

namespace {

void widen(const uint8_t* rgb, uint8_t* rgba, size_t width) {
    // Each pixel but the last is read as four bytes, the fourth (the next pixel's red) replaced
    // by an opaque alpha; the mask is made from bytes so it holds on either byte order.
    const uint8_t opaqueBytes[4] = {0, 0, 0, 255};
    uint32_t opaque;
    std::memcpy(&opaque, opaqueBytes, 4);
    size_t x = 0;
#if defined(__SSE2__)
    // Each load takes 16 bytes but uses 12, so the bound counts bytes read: at width 8 one step
    // runs, leaving four pixels.
    for (; 3 * x + 16 <= 3 * width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + 4 * x),
                         widenFourPixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x))));
#endif
    for (; x + 1 < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, rgb + 3 * x, 4);
        pixel |= opaque;
        std::memcpy(rgba + 4 * x, &pixel, 4);
    }
    // Copied bytewise, as a four-byte read would pass the row's end; this always runs, so width
    // must be at least 1.
    rgba[4 * x] = rgb[3 * x], rgba[4 * x + 1] = rgb[3 * x + 1], rgba[4 * x + 2] = rgb[3 * x + 2];
    rgba[4 * x + 3] = 255;
}

void premultiply(const uint8_t* in, uint8_t* out, size_t width) {
    const size_t length = width * 4;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        // Loaded whole before the store at the same offset, which lets `out` be `in`.
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(premultiplyTwoPixels(_mm_unpacklo_epi8(pixels, zero)),
                                          premultiplyTwoPixels(_mm_unpackhi_epi8(pixels, zero))));
    }
#endif
    for (; i < length; i += 4) {
        const uint8_t a = in[i + 3];
        // For example, 200 at alpha 128 gives 100.
        for (size_t c = 0; c < 3; ++c)
            out[i + c] = premultiplied(in[i + c], a);
        out[i + 3] = a;
    }
}

} // namespace

void toPremultipliedRgba(const uint8_t* in, PixelLayout layout, uint8_t* rgba, size_t width) {
    switch (layout) {
    case PixelLayout::Premultiplied:
        if (in != rgba)
            std::memcpy(rgba, in, width * 4);
        return;
    case PixelLayout::Opaque:
        return widen(in, rgba, width);
    case PixelLayout::Straight:
        return premultiply(in, rgba, width);
    }
}

} // namespace gfx
