/*
 * Shapes a string once with Pango, keeps its measurements in points, and paints it through cairo
 * on request. The constructor builds the layout that draw reuses; draw skips text outside the clip
 * and refreshes the layout's context only when the target's scaling or font options change.
 * Although const, draw updates the layout and shapedFor_, so one object must not be drawn from two
 * threads at once.
 */
#include "platform/graphics/TextLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace gfx {

TextLayout::TextLayout(std::string text, FontRef font) : text_(std::move(text)), font_(std::move(font)) {
    if (!font_)
        font_ = Font::system(17);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Unhinted metrics: widths scale linearly, so what is measured here is
    // what any scaled context draws.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    layout_ = pango_layout_new(context);
    // The layout holds its own reference, so the context lives on for draw to update.
    g_object_unref(context);

    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    pango_layout_set_font_description(layout_, font_->description());
    pango_layout_set_text(layout_, text_.data(), int(text_.size()));
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    // Pango counts in 1/1024 units: a logical width of 51200 becomes 50.
    size_ = {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
    auto points = [](const PangoRectangle& r) {
        return Rect(double(r.x) / PANGO_SCALE, double(r.y) / PANGO_SCALE, double(r.width) / PANGO_SCALE,
                    double(r.height) / PANGO_SCALE);
    };
    // Ink can overhang the logical box, so the clip test in draw needs both.
    extent_ = points(logical).unionWith(points(ink));
    baseline_ = double(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
}

TextLayout::~TextLayout() {
    g_object_unref(layout_);
}

void TextLayout::draw(DrawingContext& context, Point topLeft, const Color& color) const {
    if (!context.canDraw() || text_.empty())
        return;
    cairo_t* cr = context.cairo();
    // In user space; a point of margin covers antialiasing past the ink.
    double clipLeft, clipTop, clipRight, clipBottom;
    cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
    const Rect ink = extent_.offsetBy(topLeft.x, topLeft.y).insetBy(-1, -1);
    if (ink.maxX() <= clipLeft || ink.minX() >= clipRight || ink.maxY() <= clipTop ||
        ink.minY() >= clipBottom)
        return;
    cairo_save(cr);
    // cairo_save does not keep the path, so the caller's current path is gone even after the
    // restore.
    cairo_new_path(cr);
    context.setCairoSource(color);
    cairo_move_to(cr, topLeft.x, topLeft.y);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    // The translation is left out: moving text reuses its shaping, while going from scale 1 to 2
    // changes xx and refreshes it.
    const ShapedFor now{matrix.xx, matrix.yx, matrix.xy, matrix.yy, cairo_font_options_hash(options)};
    cairo_font_options_destroy(options);
    if (shapedFor_ != now) {
        pango_cairo_update_context(cr, pango_layout_get_context(layout_));
        shapedFor_ = now;
    }
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
}

} // namespace gfx
