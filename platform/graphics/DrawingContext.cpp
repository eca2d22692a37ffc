/*
 * Turns path, colour and transform calls into Cairo calls, and keeps the colours, global alpha and
 * a degenerate flag on a stack of its own that StateGuard moves in step with Cairo's. Transform
 * changes all go through applyMatrix, which sets the flag instead of giving Cairo a matrix it
 * cannot invert. Path building, painting and clipping consult that flag through canDraw. Colours
 * reach Cairo only when a path is painted or setCairoSource is called, so a later setAlpha still
 * affects a colour set earlier.
 */
#include "platform/graphics/DrawingContext.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace gfx {

namespace {
// Cairo's fields run xx, yx, xy, yy, x0, y0, the same column order as a, b, c, d, tx, ty, so they
// map one to one.
cairo_matrix_t toCairo(const AffineTransform& t) {
    return {t.a, t.b, t.c, t.d, t.tx, t.ty};
}
} // namespace

DrawingContext::DrawingContext(cairo_t* cr) : cr_(cairo_reference(cr)) {
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

DrawingContext::~DrawingContext() {
    cairo_destroy(cr_);
}

DrawingContext::StateGuard::StateGuard(DrawingContext& context) : context_(context) {
    context_.save();
}
DrawingContext::StateGuard::~StateGuard() {
    context_.restore();
}

void DrawingContext::save() {
    cairo_save(cr_);
    // The copy includes the degenerate flag, so a nested save cannot switch drawing back on.
    state_.push_back(state_.back());
}

void DrawingContext::restore() {
    cairo_restore(cr_);
    // The bottom entry stays, which keeps state_.back() valid for the context's whole life.
    if (state_.size() > 1)
        state_.pop_back();
}

void DrawingContext::beginPath() {
    cairo_new_path(cr_);
}

void DrawingContext::moveTo(Point p) {
    if (canDraw())
        cairo_move_to(cr_, p.x, p.y);
}

void DrawingContext::lineTo(Point p) {
    if (canDraw())
        cairo_line_to(cr_, p.x, p.y);
}

void DrawingContext::curveTo(Point c1, Point c2, Point end) {
    if (canDraw())
        cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void DrawingContext::closePath() {
    if (canDraw())
        cairo_close_path(cr_);
}

void DrawingContext::addRect(const Rect& r) {
    // A null rectangle has an infinite origin, which must not get into Cairo's path.
    if (!canDraw() || r.isNull())
        return;
    Rect s = r.standardized();
    cairo_rectangle(cr_, s.origin.x, s.origin.y, s.size.width, s.size.height);
}

void DrawingContext::addRoundedRect(const Rect& r, double radius) {
    if (!canDraw() || r.isNull())
        return;
    Rect s = r.standardized();
    // Beyond half the shorter side the corners would overlap: a 10 x 4 rectangle asked for radius
    // 5 gets 2. NaN is replaced first because clamp would pass it on.
    double rad = std::clamp(std::isnan(radius) ? 0.0 : radius, 0.0, std::min(s.width(), s.height()) / 2);
    if (rad == 0)
        return addRect(s);
    double x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    // Without a new sub-path Cairo would draw a line from the current point to the first arc. The
    // arcs go clockwise on screen from the top right corner, and Cairo adds the straight edges
    // between them.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x1 - rad, y0 + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr_, x1 - rad, y1 - rad, rad, 0, M_PI / 2);
    cairo_arc(cr_, x0 + rad, y1 - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr_, x0 + rad, y0 + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void DrawingContext::setCairoSource(const Color& c) {
    Color k = c.clamped();
    // The two alphas multiply: a colour at 0.5 under a global alpha of 0.5 is painted at 0.25.
    cairo_set_source_rgba(cr_, k.red, k.green, k.blue, k.alpha * alpha());
}

void DrawingContext::fillPath() {
    // The path is dropped even when nothing is painted, so it cannot turn up in the next fill or
    // stroke.
    if (!canDraw())
        return cairo_new_path(cr_);
    setCairoSource(state_.back().fill);
    cairo_fill(cr_);
}

void DrawingContext::strokePath() {
    if (!canDraw())
        return cairo_new_path(cr_);
    setCairoSource(state_.back().stroke);
    cairo_stroke(cr_);
}

void DrawingContext::fillRect(const Rect& r) {
    beginPath();
    addRect(r);
    fillPath();
}

void DrawingContext::setLineWidth(double width) {
    // Cairo refuses nothing here, but a NaN width would poison every stroke.
    cairo_set_line_width(cr_, std::isfinite(width) && width > 0 ? width : 0);
}

void DrawingContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void DrawingContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void DrawingContext::setLineDash(double phase, const std::vector<double>& lengths) {
    // Cairo puts the whole context into an error state, for good, on a
    // negative length or an all-zero pattern; callers compute lengths from
    // levels that may well go negative.
    std::vector<double> dashes;
    double total = 0;
    for (double l : lengths) {
        // Bad lengths become 0 rather than being removed, which keeps drawn and left-out entries
        // alternating: {6, -2, 3, 1} becomes {6, 0, 3, 1}.
        double v = std::isfinite(l) && l > 0 ? l : 0;
        dashes.push_back(v);
        total += v;
    }
    // An empty list also totals 0, and finite lengths can still add up to infinity; both end as a
    // solid line.
    if (total == 0 || !std::isfinite(total))
        return cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_dash(cr_, dashes.data(), int(dashes.size()), std::isfinite(phase) ? phase : 0);
}

void DrawingContext::setAlpha(double a) {
    state_.back().alpha = std::isnan(a) ? 0 : std::clamp(a, 0.0, 1.0);
}

void DrawingContext::applyMatrix(const AffineTransform& t) {
    if (!canDraw())
        return;
    // This is the matrix Cairo would hold after the change, worked out beforehand so it can be
    // tested while Cairo is still untouched. scale(0, 1) gives a determinant of 0 and is refused
    // here.
    AffineTransform next = t.concat(currentTransform());
    double det = next.a * next.d - next.b * next.c;
    bool finite = std::isfinite(next.a) && std::isfinite(next.b) && std::isfinite(next.c) &&
                  std::isfinite(next.d) && std::isfinite(next.tx) && std::isfinite(next.ty);
    if (!finite || det == 0 || !std::isfinite(det)) {
        state_.back().degenerate = true;
        // Points added before the bad transform go too, so they are not left waiting for a later
        // fill.
        cairo_new_path(cr_);
        return;
    }
    cairo_matrix_t m = toCairo(t);
    cairo_transform(cr_, &m);
}

void DrawingContext::translate(double tx, double ty) {
    applyMatrix(AffineTransform::makeTranslation(tx, ty));
}
void DrawingContext::rotate(double radians) {
    applyMatrix(AffineTransform::makeRotation(radians));
}
void DrawingContext::scale(double sx, double sy) {
    applyMatrix(AffineTransform::makeScale(sx, sy));
}
void DrawingContext::concat(const AffineTransform& t) {
    applyMatrix(t);
}

AffineTransform DrawingContext::currentTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// A null rectangle leaves the path empty, and clipping to an empty path hides all later drawing
// until the state is restored.
void DrawingContext::clipToRect(const Rect& r) {
    beginPath();
    addRect(r);
    if (canDraw())
        cairo_clip(cr_);
}

void DrawingContext::clipToRoundedRect(const Rect& r, double radius) {
    beginPath();
    addRoundedRect(r, radius);
    if (canDraw())
        cairo_clip(cr_);
}

void DrawingContext::drawImage(const Image* image, const Rect& rect) {
    if (!image || !canDraw() || rect.isEmpty())
        return;
    Rect r = rect.standardized();
    // Maps image pixels to user space and then to device space. For an image 100 pixels wide drawn
    // at x 10 with width 50, the scale is 0.5 and its right edge lands at 100 * 0.5 + 10 = 60.
    AffineTransform placement =
        AffineTransform::makeScale(r.size.width / image->pixelWidth(), r.size.height / image->pixelHeight())
            .concat(AffineTransform::makeTranslation(r.origin.x, r.origin.y))
            .concat(currentTransform());
    double det = placement.a * placement.d - placement.b * placement.c;
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || det == 0 || !std::isfinite(det))
        return;

    // Drawing an image leaves the path being built alone, as on the platform.
    cairo_path_t* path = cairo_has_current_point(cr_) ? cairo_copy_path(cr_) : nullptr;
    cairo_save(cr_);
    // cairo_save does not cover the path, so it is cleared here and appended again after the
    // restore, when the matrix it was copied under is back in force.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    // The clip holds the image to its rectangle, since padded edges would otherwise be painted
    // without limit. It comes before the matrix change because r is in user space.
    cairo_clip(cr_);
    cairo_matrix_t m = toCairo(placement);
    cairo_set_matrix(cr_, &m);
    // Cairo ties a source to the matrix in force when it is set, so the placement must already be
    // in place.
    cairo_set_source_surface(cr_, image->cairoSurface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr_, alpha());
    cairo_restore(cr_);
    if (path) {
        cairo_append_path(cr_, path);
        cairo_path_destroy(path);
    }
}

} // namespace gfx
