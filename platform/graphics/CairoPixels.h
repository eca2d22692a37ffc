#pragma once
// Conversions between premultiplied RGBA bytes and Cairo's ARGB32 (one
// native-endian 32-bit word per pixel, also premultiplied). Both layouts use
// rows of width × 4 bytes here; the ARGB32 side takes Cairo's stride.
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

// Flushes before reading; `rgba` receives width × height × 4 bytes.
void copyCairoToRgba(cairo_surface_t* surface, uint8_t* rgba);
// Marks the surface dirty after writing.
void copyRgbaToCairo(const uint8_t* rgba, cairo_surface_t* surface);

} // namespace gfx
