#pragma once
// One line of text in a font, laid out once: measured in points and drawn at
// a point of a DrawingContext. Newlines do not break the line. Metrics do not
// depend on the context drawn into (hinting of metrics is off), so a label
// measured here draws exactly that wide at any scale.
//
// Main thread only.
#include "platform/graphics/Color.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Font.h"

#include <optional>
#include <string>

typedef struct _PangoLayout PangoLayout;

namespace gfx {

class TextLayout {
  public:
    // An absent font uses Font::system(17), the platform's label default.
    TextLayout(std::string text, FontRef font);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const std::string& text() const { return text_; }
    const FontRef& font() const { return font_; }
    // Width and line height in points (logical extents).
    Size size() const { return size_; }
    // Distance from the top of the line to the baseline, in points.
    double baseline() const { return baseline_; }

    // Draws with the line's top-left corner at `topLeft`, in `color` at the
    // context's global alpha. A line wholly outside the context's clip costs
    // no shaping or rasterising.
    void draw(DrawingContext& context, Point topLeft, const Color& color) const;

  private:
    std::string text_;
    FontRef font_;
    PangoLayout* layout_;
    Size size_;
    // Logical and ink extents together, relative to the top-left corner.
    Rect extent_;
    double baseline_ = 0;
    // What the layout was last shaped for: the transform without its translation and the
    // target's font options. Handing Pango the context again, even unchanged, makes it shape
    // the line anew, so that only happens when one of them changed.
    struct ShapedFor {
        double xx, yx, xy, yy;
        unsigned long fontOptions;
        bool operator==(const ShapedFor&) const = default;
    };
    mutable std::optional<ShapedFor> shapedFor_;
};

} // namespace gfx
