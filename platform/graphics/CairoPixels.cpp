/*
 * Reorders pixels between RGBA bytes and Cairo's words without changing channel values, since both
 * sides are premultiplied. Width and height come from the surface, so the byte buffer must match
 * its size.
 */
#include "platform/graphics/CairoPixels.h"

#include <cairo.h>
#include <cstring>

namespace gfx {

void copyCairoToRgba(cairo_surface_t* surface, uint8_t* rgba) {
    cairo_surface_flush(surface);
    const uint8_t* base = cairo_image_surface_get_data(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (!base)
        return;
    for (int y = 0; y < h; ++y) {
        // Surface rows start stride bytes apart, buffer rows w * 4; size_t keeps the offsets from
        // overflowing int.
        const uint8_t* row = base + size_t(y) * stride;
        uint8_t* out = rgba + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t px;
            std::memcpy(&px, row + x * 4, 4);
            out[x * 4 + 0] = uint8_t(px >> 16);
            out[x * 4 + 1] = uint8_t(px >> 8);
            out[x * 4 + 2] = uint8_t(px);
            out[x * 4 + 3] = uint8_t(px >> 24);
        }
    }
}

void copyRgbaToCairo(const uint8_t* rgba, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    uint8_t* base = cairo_image_surface_get_data(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (!base)
        return;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rgba + size_t(y) * w * 4;
        uint8_t* row = base + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = in + x * 4;
            // Bytes 0x10, 0x20, 0x30, 0x40 become the word 0x40102030, whatever the machine's byte
            // order.
            uint32_t px = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            std::memcpy(row + x * 4, &px, 4);
        }
    }
    // Without this call Cairo may go on using what it cached of the old pixels.
    cairo_surface_mark_dirty(surface);
}

} // namespace gfx
