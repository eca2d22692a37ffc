#pragma once
// The platform's image context: a transparent (not opaque) canvas of a size
// in points at a scale, drawn in points through drawing(), that yields an
// Image of ceil(size × scale) pixels with that scale.
//
// Not thread-safe.
#include "platform/graphics/DrawingContext.h"

#include <memory>

namespace gfx {

class ImageContext {
  public:
    // A size that is empty, not finite, or larger than Image::kMaxPixels at
    // this scale gives a context that draws nothing and yields no image.
    ImageContext(Size points, double scale);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    DrawingContext& drawing() { return *drawing_; }
    // A snapshot of what has been drawn so far; nothing for an empty context.
    ImageRef image() const;

  private:
    double scale_;
    cairo_surface_t* surface_;
    std::unique_ptr<DrawingContext> drawing_;
};

} // namespace gfx
