/*
 * Copies the caller's pixels into a Cairo surface, lets a DrawingContext draw there, and copies
 * the result back on flush and destruction.
 */
#include "platform/graphics/BitmapContext.h"

#include "platform/base/SystemLog.h"
#include "platform/graphics/CairoPixels.h"

#include <cairo.h>

namespace gfx {

BitmapContext::BitmapContext(uint8_t* data, int width, int height)
    : data_(data), width_(width), height_(height) {
    // The sign tests come first because -1 times -1 as uint64_t wraps to 1 and would pass; 64 bits
    // also hold 65536 x 65536, which overflows int.
    bool usable = data && width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= Image::kMaxPixels;
    if (!usable) {
        base::log("BitmapContext: unusable buffer of " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels; nothing will be drawn");
        // Zero width makes flush skip its copy, so data_ may be null.
        width_ = height_ = 0;
    }
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (usable)
        copyRgbaToCairo(data_, surface_);
    cairo_t* cr = cairo_create(surface_);
    drawing_ = std::make_unique<DrawingContext>(cr);
    cairo_destroy(cr);
}

BitmapContext::~BitmapContext() {
    flush();
    drawing_.reset();
    cairo_surface_destroy(surface_);
}

void BitmapContext::flush() {
    if (width_ > 0)
        copyCairoToRgba(surface_, data_);
}

} // namespace gfx
