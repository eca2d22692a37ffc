#pragma once
// A view that shows one image, placed in its bounds by a content mode.
//
// As on the platform, an image view takes no touches by default
// (user interaction off). Main thread only; the image is shared, immutable.
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace ui {

// The platform's raw values.
enum class ContentMode : int { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4 };

class ImageView : public View {
  public:
    explicit ImageView(gfx::Rect frame = {});
    explicit ImageView(gfx::ImageRef image);

    const gfx::ImageRef& image() const { return image_; }
    // Nothing shows nothing (the background stays visible).
    void setImage(gfx::ImageRef image);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    // Where the image lands in `bounds` for a mode (points). Aspect fill may
    // reach outside bounds; the view does not clip unless clipsToBounds is on.
    static gfx::Rect imageRect(gfx::Size imageSize, const gfx::Rect& bounds, ContentMode mode);

    // The image's size in points, or zero without an image.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawContent(gfx::DrawingContext& context, const PresentationState& state) const override;
    bool hasContent() const override { return image_ != nullptr; }
    // The bounds and, for modes that overflow them, the image's rectangle.
    gfx::Rect contentExtent(const PresentationState& state) const override;
    std::string className() const override { return "ImageView"; }

  private:
    gfx::ImageRef image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

} // namespace ui
