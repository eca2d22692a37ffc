#pragma once
// A bitmap image: premultiplied RGBA pixels (bytes R, G, B, A per pixel, rows
// without gaps) and a scale, so its size in points is pixels / scale.
//
// Images are immutable once made and shared as std::shared_ptr<const Image>;
// they may be read from any thread.
#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace base {
class Bundle;
}

namespace gfx {

class Image {
  public:
    // Largest width × height any image may have (64 megapixels); decoders and
    // contexts refuse more before allocating.
    static constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

    // `rgba` must hold width × height × 4 premultiplied bytes. Nothing when the
    // sizes do not match, a side is not positive, the image is larger than
    // kMaxPixels or the scale is not positive and finite.
    static std::shared_ptr<const Image> create(int width, int height, std::vector<uint8_t> rgba,
                                               double scale = 1);

    // The platform's imageNamed:inBundle: over a folder: picks name@3x.png,
    // name@2x.png or name.png, the highest scale not above `screenScale` that
    // exists, otherwise the lowest one above it. The image takes that file's
    // scale. Nothing when no file exists or it does not decode. Each file is
    // decoded once and the image kept for later calls, until the file changes.
    static std::shared_ptr<const Image> named(const std::string& name, const std::filesystem::path& folder,
                                              double screenScale);
    static std::shared_ptr<const Image> named(const std::string& name, const base::Bundle& bundle,
                                              double screenScale);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    // In points.
    Size size() const { return {width_ / scale_, height_ / scale_}; }
    size_t bytesPerRow() const { return size_t(width_) * 4; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    // Premultiplied R, G, B, A of one pixel; (x, y) must lie inside.
    std::array<uint8_t, 4> pixelAt(int x, int y) const;

    // The pixels as a Cairo ARGB32 surface, made on first use and kept. The
    // image owns the returned reference: take cairo_surface_reference to keep
    // it longer than the image.
    cairo_surface_t* cairoSurface() const;

  private:
    Image(int width, int height, std::vector<uint8_t> rgba, double scale);

    int width_, height_;
    double scale_;
    std::vector<uint8_t> rgba_;
    mutable std::once_flag surfaceOnce_;
    mutable cairo_surface_t* surface_ = nullptr;
};

using ImageRef = std::shared_ptr<const Image>;

} // namespace gfx
