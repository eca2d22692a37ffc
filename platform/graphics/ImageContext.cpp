/*
 * Lets callers draw in points on a Cairo surface and copies its pixels into an Image on request;
 * an unusable size becomes a 0 × 0 surface, so drawing() still has a target while image() gives
 * null.
 */
#include "platform/graphics/ImageContext.h"

#include "platform/base/SystemLog.h"
#include "platform/graphics/CairoPixels.h"

#include <cairo.h>
#include <cmath>

namespace gfx {

ImageContext::ImageContext(Size points, double scale) : scale_(scale) {
    // Part pixels round up: 10.3 points at scale 2 give 20.6, so 21 pixels, an image of 10.5
    // points.
    double w = std::ceil(points.width * scale), h = std::ceil(points.height * scale);
    // Checked as doubles, since the casts to int below need values in range.
    bool usable = std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && scale > 0 &&
                  w * h <= double(Image::kMaxPixels);
    if (!usable) {
        // An empty size is an ordinary case (a view not laid out yet); only
        // a really broken request is worth a line.
        if (!(points.width == 0 || points.height == 0))
            base::log("ImageContext: cannot make an image of " + toString(Rect({}, points)) +
                      " points at scale " + std::to_string(scale));
        w = h = 0;
    }
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    cairo_t* cr = cairo_create(surface_);
    drawing_ = std::make_unique<DrawingContext>(cr);
    cairo_destroy(cr);
    if (usable)
        drawing_->scale(scale, scale);
}

ImageContext::~ImageContext() {
    // Goes before the surface it draws on; left to member destruction it would go after.
    drawing_.reset();
    cairo_surface_destroy(surface_);
}

ImageRef ImageContext::image() const {
    int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    if (w == 0 || h == 0)
        return nullptr;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    copyCairoToRgba(surface_, rgba.data());
    return Image::create(w, h, std::move(rgba), scale_);
}

} // namespace gfx
