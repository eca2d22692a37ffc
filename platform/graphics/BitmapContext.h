#pragma once
// A drawing context over a caller's pixel buffer laid out as the platform's
// bitmap contexts with premultiplied-last alpha in big-endian pixel order:
// 8 bits per component, 4 bytes per pixel in the order red, green, blue,
// alpha, premultiplied, rows of width × 4 bytes without gaps, device RGB.
//
// The origin is the top left of the buffer (first byte), y grows downwards.
// Drawing goes to an internal Cairo surface; the buffer is read when the
// context is made and written back on flush() and on destruction.
//
// Not thread-safe. The buffer must outlive the context.
#include "platform/graphics/DrawingContext.h"

#include <cstdint>
#include <memory>

namespace gfx {

class BitmapContext {
  public:
    // `data` holds height × width × 4 bytes. A size that is not positive or
    // exceeds Image::kMaxPixels makes a context that draws nothing (logged).
    BitmapContext(uint8_t* data, int width, int height);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // See DrawingContext::drawImage for the interpolation.
    void drawImage(const Image* image, const Rect& rect) { drawing().drawImage(image, rect); }
    DrawingContext& drawing() { return *drawing_; }
    // Writes what has been drawn so far into the buffer.
    void flush();

  private:
    uint8_t* data_;
    int width_, height_;
    cairo_surface_t* surface_;
    std::unique_ptr<DrawingContext> drawing_;
};

} // namespace gfx
