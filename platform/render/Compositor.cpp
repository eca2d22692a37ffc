#include "platform/render/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/render/LayerCache.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace render {
namespace {

// A rounded rectangle certainly covers its rectangle inset by this share of the corner radius
// (the inset corner lies at 0.99 radius from the arc's centre).
constexpr double kRoundedCornerInset = 0.3;
// Device offsets closer than this to a whole pixel count as on the pixel grid.
constexpr double kOnPixel = 1e-6;
// A clip that leaves everything in.
const gfx::Rect kEverywhere{-1e9, -1e9, 2e9, 2e9};

void addBorder(gfx::DrawingContext& context, const gfx::Rect& bounds, double radius, const ui::Layer& layer) {
    const double width = std::min({layer.borderWidth(), bounds.width() / 2, bounds.height() / 2});
    if (!(width > 0))
        return;
    // Stroked on a path half the width inside, so the border lies within the bounds and
    // its outer edge follows the corner radius.
    context.setStrokeColor(layer.borderColor());
    context.setLineWidth(width);
    context.beginPath();
    context.addRoundedRect(bounds.insetBy(width / 2, width / 2), std::max(radius - width / 2, 0.0));
    context.strokePath();
}

// The clip's bounding box in user space.
gfx::Rect clipExtents(gfx::DrawingContext& context) {
    double x0, y0, x1, y1;
    cairo_clip_extents(context.cairo(), &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool covers(const gfx::Rect& outer, const gfx::Rect& inner) {
    return !outer.isNull() && !inner.isNull() && outer.minX() <= inner.minX() &&
           outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

// A new ARGB32 surface for a kept picture of `width` × `height` pixels, or null beyond
// LayerCache::kMaxPicturePixels or when cairo cannot make it.
cairo_surface_t* newPicture(double width, double height) {
    if (!(width > 0 && height > 0) || width * height > double(LayerCache::kMaxPicturePixels))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// Whether pixels [left, right) of row `y` of an ARGB32 surface are all opaque.
bool opaqueRow(cairo_surface_t* surface, int y, int left, int right) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(surface) + size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
    for (int x = left; x < right; ++x)
        if ((row[x] >> 24) != 0xff)
            return false;
    return true;
}

// Whether pixels [top, bottom) of column `x` of an ARGB32 surface are all opaque.
bool opaqueColumn(cairo_surface_t* surface, int x, int top, int bottom) {
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const size_t stride = size_t(cairo_image_surface_get_stride(surface));
    for (int y = top; y < bottom; ++y)
        if ((reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] >> 24) != 0xff)
            return false;
    return true;
}

// Rectangles of whole pixels of `surface` that are all opaque, found around `opaque` (bounds
// coordinates of a picture of `area`, where the look is opaque by its geometry); none when not
// all of that is. A rounded backdrop is opaque in the shape of a plus: a band of rows between
// its corners, nearly as wide as the picture, and a band of columns, nearly as tall. Both are
// found from the pixels (each grown from the middle while its rows or columns stay opaque, every
// pixel it takes looked at), and
// copying them leaves only the corners and the antialiased edges to blend.
LayerCache::Picture::Opaque opaquePixels(cairo_surface_t* surface, const gfx::Rect& opaque,
                                         const gfx::Rect& area, double scale) {
    if (opaque.isEmpty())
        return {};
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int left = std::max(0, int(std::ceil((opaque.minX() - area.minX()) * scale)));
    const int top = std::max(0, int(std::ceil((opaque.minY() - area.minY()) * scale)));
    const int right = std::min(w, int(std::floor((opaque.maxX() - area.minX()) * scale)));
    const int bottom = std::min(h, int(std::floor((opaque.maxY() - area.minY()) * scale)));
    if (right <= left || bottom <= top)
        return {};
    for (int y = top; y < bottom; ++y)
        if (!opaqueRow(surface, y, left, right))
            return {};
    // Grows [lo, hi) inside [0, limit) while the next index on either side is opaque.
    auto grow = [](int& lo, int& hi, int limit, const auto& opaqueAt) {
        while (lo > 0 && opaqueAt(lo - 1))
            --lo;
        while (hi < limit && opaqueAt(hi))
            ++hi;
    };
    // The rows band: as wide as the middle row is opaque, as tall as rows stay opaque that wide.
    const int middleRow = (top + bottom) / 2;
    int x0 = left, x1 = right;
    grow(x0, x1, w, [&](int x) { return opaqueRow(surface, middleRow, x, x + 1); });
    int y0 = middleRow, y1 = middleRow + 1;
    grow(y0, y1, h, [&](int y) { return opaqueRow(surface, y, x0, x1); });
    // The columns band, the same way across.
    const int middleColumn = (left + right) / 2;
    int ty0 = top, ty1 = bottom;
    grow(ty0, ty1, h, [&](int y) { return opaqueColumn(surface, middleColumn, y, y + 1); });
    int tx0 = middleColumn, tx1 = middleColumn + 1;
    grow(tx0, tx1, w, [&](int x) { return opaqueColumn(surface, x, ty0, ty1); });
    // The rows band whole, and the columns band above and below it (both hold the middle of
    // the opaque rectangle found first, so the columns band spans the rows band's rows).
    LayerCache::Picture::Opaque found;
    found.push_back({double(x0), double(y0), double(x1 - x0), double(y1 - y0)});
    if (ty0 < y0)
        found.push_back({double(tx0), double(ty0), double(tx1 - tx0), double(y0 - ty0)});
    if (y1 < ty1)
        found.push_back({double(tx0), double(y1), double(tx1 - tx0), double(ty1 - y1)});
    return found;
}

// Adds `outer` without the `holes` to the path as rectangles that do not overlap, so that
// cairo fills them as boxes rather than as a polygon.
void addRectWithout(cairo_t* cr, const gfx::Rect& outer, const std::vector<gfx::Rect>& holes) {
    const cairo_rectangle_int_t whole{int(outer.minX()), int(outer.minY()), int(outer.width()),
                                      int(outer.height())};
    cairo_region_t* region = cairo_region_create_rectangle(&whole);
    for (const gfx::Rect& hole : holes) {
        const gfx::Rect r = hole.intersection(outer);
        if (r.isEmpty())
            continue;
        const cairo_rectangle_int_t cut{int(r.minX()), int(r.minY()), int(r.width()), int(r.height())};
        cairo_region_subtract_rectangle(region, &cut);
    }
    for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_region_destroy(region);
}

// The part of the bounds a rounded rectangle of them certainly covers.
gfx::Rect insetForCorners(const ui::PresentationState& s) {
    const gfx::Rect r = s.bounds.standardized();
    const double radius = std::min({s.cornerRadius, r.width() / 2, r.height() / 2});
    return radius > 0 ? r.insetBy(radius * kRoundedCornerInset, radius * kRoundedCornerInset) : r;
}

bool onPixel(double v) {
    return std::abs(v - std::round(v)) < kOnPixel;
}

gfx::AffineTransform cairoTransform(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

} // namespace

Compositor::Compositor(double scale, double now) {
    // Taken as animating: nothing is found still, as nothing is kept.
    beginFrame(nullptr, scale, now, true);
}

void Compositor::beginFrame(LayerCache* cache, double scale, double now, bool animating) {
    cache_ = cache;
    scale_ = scale;
    now_ = now;
    animating_ = animating;
    ++frame_;
    seenThisFrame_ = 0;
    keeping_ = false;
    unsettled_.clear();
    pass_ = Pass::Whole;
    drawing_ = true;
    path_.clear();
    sawMove_ = false;
}

void Compositor::endFrame() {
    // Views not reached stay known for a while (a part of the screen redrawn now and then);
    // only when they outnumber the reached ones are they let go.
    if (known_.size() <= 2 * seenThisFrame_ + 64)
        return;
    std::erase_if(known_, [this](const auto& item) { return item.second.seenFrame != frame_; });
}

Compositor::Known& Compositor::knownOf(const ui::View& view) {
    Known& known = known_[&view];
    if (known.seenFrame != frame_) {
        known.seenFrame = frame_;
        ++seenThisFrame_;
    }
    return known;
}

const std::vector<const ui::View*>& Compositor::drawingOrder(const ui::View& view) {
    Known& known = knownOf(view);
    // The subviews and their z positions change only with a new draw generation.
    const uint64_t generation = view.drawGeneration();
    if (known.orderGeneration == generation)
        return known.order;
    known.order.clear();
    for (const auto& sub : view.subviews())
        known.order.push_back(sub.get());
    std::stable_sort(known.order.begin(), known.order.end(), [](const ui::View* a, const ui::View* b) {
        return a->layer().zPosition() < b->layer().zPosition();
    });
    known.orderGeneration = generation;
    return known.order;
}

const ui::PresentationState& Compositor::presentationOf(const ui::View& view) {
    Known& known = knownOf(view);
    if (known.stateFrame != frame_) {
        known.state = view.presentationAt(now_);
        known.stateFrame = frame_;
    }
    return known.state;
}

const gfx::Rect& Compositor::extentOf(const ui::View& view) {
    Known& known = knownOf(view);
    // Found in an earlier frame, the extent holds while the subtree draws the same (its draw
    // generation) and its presentation values are its model values (nothing animates).
    // Generations are never the same for two views, so a view made where a gone one lived
    // finds nothing.
    const uint64_t generation = view.drawGeneration();
    if (known.extentFrame == frame_ ||
        (!animating_ && !known.extentWhileAnimating && known.extentGeneration == generation))
        return known.extent;
    const ui::PresentationState& state = presentationOf(view);
    gfx::Rect extent = state.bounds;
    if (!view.clipsToBounds()) {
        extent = extent.unionWith(view.contentExtent(state));
        for (const auto& sub : view.subviews()) {
            if (sub->isHidden())
                continue;
            const ui::PresentationState& s = presentationOf(*sub);
            if (!(s.alpha > 0))
                continue;
            extent = extent.unionWith(s.toSuperview().apply(extentOf(*sub)));
        }
    }
    // (Entries of an unordered map stay where they are while others are added.)
    known.extent = extent;
    known.extentFrame = frame_;
    known.extentGeneration = generation;
    known.extentWhileAnimating = animating_;
    return known.extent;
}

bool Compositor::isStill(const ui::View& view, bool self) {
    if (!self)
        if (const Known& known = knownOf(view); known.stillFrame == frame_)
            return known.still;
    bool still = !view.contentChangesWithTime();
    if (still && self) {
        // The view's own position, transform and opacity may move: the picture is composited with them.
        for (const auto& r : view.animationRecords())
            if (r.isRunningAt(now_) && r.property != ui::AnimatedProperty::Center &&
                r.property != ui::AnimatedProperty::Transform && r.property != ui::AnimatedProperty::Alpha)
                still = false;
        const auto& transition = view.currentTransition();
        if (transition && now_ < transition->start + transition->duration)
            still = false;
    } else if (still) {
        still = !view.hasRunningAnimationsAt(now_);
    }
    if (still) {
        // What cannot show (hidden, transparent, under an opaque sibling) cannot change the picture.
        const auto& order = drawingOrder(view);
        bool unused = false;
        const auto show = showing(order, kEverywhere, unused);
        for (size_t i = 0; i < order.size() && still; ++i)
            if (show[i])
                still = isStill(*order[i], false);
    }
    if (!self) {
        Known& known = knownOf(view);
        known.still = still;
        known.stillFrame = frame_;
    }
    return still;
}

gfx::Rect Compositor::opaqueRect(const ui::View& view) {
    if (view.isHidden())
        return gfx::Rect::null();
    const ui::PresentationState& s = presentationOf(view);
    if (s.alpha < 1 || s.transitionProgress < 1 || !s.backgroundColor || s.backgroundColor->alpha < 1)
        return gfx::Rect::null();
    const gfx::AffineTransform t = s.toSuperview();
    if (t.b != 0 || t.c != 0)
        return gfx::Rect::null();
    return t.apply(insetForCorners(s));
}

std::vector<bool> Compositor::showing(const std::vector<const ui::View*>& order, const gfx::Rect& clip,
                                      bool& backdropCovered) {
    // Where the path to the target runs through these views, in a pass of part of the screen.
    size_t onPathAt = order.size();
    if (pass_ != Pass::Whole)
        for (size_t i = 0; i < order.size(); ++i)
            if (onPath(*order[i])) {
                onPathAt = i;
                break;
            }
    const bool hasPath = onPathAt < order.size();
    // Over the backdrop, what lies before the path is neither drawn nor hides anything. Left out
    // of the picture beneath the target, the target and what lies above it hide nothing there.
    const size_t first = pass_ == Pass::Above && hasPath ? onPathAt : 0;
    const size_t end = pass_ == Pass::Beneath && hasPath
                           ? (order[onPathAt] == path_.front() ? onPathAt : onPathAt + 1)
                           : order.size();
    std::vector<gfx::Rect>& opaque = opaqueScratch_;
    opaque.assign(order.size(), gfx::Rect::null());
    for (size_t i = first; i < end; ++i)
        opaque[i] = opaqueRect(*order[i]);
    backdropCovered =
        std::any_of(opaque.begin(), opaque.end(), [&](const gfx::Rect& o) { return covers(o, clip); });
    std::vector<bool> show(order.size(), false);
    for (size_t i = first; i < order.size(); ++i) {
        const ui::View& v = *order[i];
        // The path to the target is always walked in a pass of part of the screen; finding its
        // extent would walk the whole tree around it.
        if (pass_ != Pass::Whole && onPath(v)) {
            show[i] = true;
            continue;
        }
        if (v.isHidden())
            continue;
        const ui::PresentationState& s = presentationOf(v);
        if (!(s.alpha > 0))
            continue;
        const gfx::Rect seen = s.toSuperview().apply(extentOf(v)).intersection(clip);
        if (seen.isNull())
            continue;
        bool underOpaque = false;
        for (size_t j = i + 1; j < order.size() && !underOpaque; ++j)
            underOpaque = covers(opaque[j], seen);
        show[i] = !underOpaque;
    }
    return show;
}

void Compositor::drawChildren(gfx::DrawingContext& context, const std::vector<const ui::View*>& order,
                              const std::vector<bool>& show) {
    for (size_t i = 0; i < order.size(); ++i)
        if (show[i])
            drawView(context, *order[i]);
}

void Compositor::drawScreen(gfx::DrawingContext& context, const std::vector<const ui::View*>& windows) {
    if (cache_ && drawOverBackdrop(context, windows))
        return;
    drawWindows(context, windows);
}

void Compositor::drawWindows(gfx::DrawingContext& context, const std::vector<const ui::View*>& windows) {
    bool covered = false;
    const auto show = showing(windows, clipExtents(context), covered);
    if (!covered && pass_ != Pass::Above) {
        cairo_t* cr = context.cairo();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, clearBackdrop_ ? 0 : 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    drawChildren(context, windows, show);
}

void Compositor::drawLook(gfx::DrawingContext& context, const ui::View& view,
                          const ui::PresentationState& state) {
    const gfx::Rect& bounds = state.bounds;
    const double radius = std::max(state.cornerRadius, 0.0);
    const auto& order = drawingOrder(view);
    bool covered = false;
    auto show = showing(order, clipExtents(context), covered);
    if (!covered && drawing_ && state.backgroundColor && state.backgroundColor->alpha > 0) {
        context.setFillColor(*state.backgroundColor);
        context.beginPath();
        context.addRoundedRect(bounds, radius);
        context.fillPath();
    }
    {
        auto clip = context.saveState();
        if (view.clipsToBounds()) {
            context.clipToRoundedRect(bounds, radius);
            bool unused = false;
            show = showing(order, clipExtents(context), unused);
        }
        if (!covered && drawing_) {
            auto content = context.saveState();
            view.drawContent(context, state);
            // A hosted tree changes on its own: drawn afresh, never from kept pictures.
            if (auto hosted = view.hostedContent())
                Compositor(scale_, now_).drawView(context, *hosted);
        }
        drawChildren(context, order, show);
    }
    if (drawing_)
        addBorder(context, bounds, radius, view.layer());
}

void Compositor::drawView(gfx::DrawingContext& context, const ui::View& view) {
    if (pass_ != Pass::Whole) {
        if (&view == path_.front()) {
            drawing_ = pass_ == Pass::Above;
            if (!drawing_)
                return;
        } else if (onPath(view)) {
            drawOnPath(context, view);
            drawing_ = pass_ == Pass::Above;
            return;
        } else if (!drawing_) {
            return;
        }
    }
    if (view.isHidden())
        return;
    const ui::PresentationState& state = presentationOf(view);
    if (!(state.alpha > 0))
        return;
    auto guard = context.saveState();
    context.concat(state.toSuperview());
    if (!context.canDraw())
        return;
    if (!clipExtents(context).intersects(extentOf(view)))
        return;

    const double progress = std::clamp(state.transitionProgress, 0.0, 1.0);
    const bool dissolving = progress < 1;
    if (!dissolving && cache_ && drawKept(context, view, state))
        return;
    if (!dissolving && state.alpha >= 1)
        return drawLook(context, view, state);

    cairo_t* cr = context.cairo();
    cairo_push_group(cr);
    drawLook(context, view, state);
    if (dissolving) {
        // old × (1 − p) + new × p: the old picture fades out while the new look fades in.
        cairo_pattern_t* fresh = cairo_pop_group(cr);
        cairo_push_group(cr);
        if (state.transitionSnapshot) {
            auto old = context.saveState();
            context.setAlpha(1 - progress);
            context.drawImage(state.transitionSnapshot.get(), state.bounds);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_source(cr, fresh);
        cairo_paint_with_alpha(cr, progress);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_pattern_destroy(fresh);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, state.alpha);
}

bool Compositor::drawKept(gfx::DrawingContext& context, const ui::View& view,
                          const ui::PresentationState& state) {
    // A view that only holds others is composited as its subviews' pictures: one picture of all
    // of them would be mostly clear pixels blended for nothing. Clipping and group opacity need one.
    const bool ownLook = view.hasContent() || (state.backgroundColor && state.backgroundColor->alpha > 0) ||
                         (view.layer().borderWidth() > 0 && view.layer().borderColor().alpha > 0);
    if (!ownLook && !view.clipsToBounds() && state.alpha >= 1)
        return false;
    LayerCache::Entry& entry = cache_->entryFor(view);
    const uint64_t generation = view.drawGeneration();
    const bool unchanged = entry.seenGeneration == generation;
    entry.seenGeneration = generation;
    LayerCache::Picture& picture = entry.picture;
    if (picture.surface && (picture.generation != generation || picture.scale != scale_))
        cache_->drop(entry);
    // Found still before with this generation, it is still while nothing anywhere animates (a
    // look starts to change with time only with a new generation).
    if (animating_ || entry.stillGeneration != generation) {
        if (!isStill(view))
            return false;
        if (!animating_)
            entry.stillGeneration = generation;
    }

    cairo_t* cr = context.cairo();
    const gfx::AffineTransform device = cairoTransform(cr);
    const bool aligned = device.b == 0 && device.c == 0 && device.a == scale_ && device.d == scale_;
    if (picture.surface && aligned) {
        const double x = device.tx + scale_ * picture.area.minX(),
                     y = device.ty + scale_ * picture.area.minY();
        if (!onPixel(x) || !onPixel(y)) {
            // Inside another picture an off-grid one would be placed wrongly for good: draw afresh.
            if (keeping_)
                return false;
            const bool resting = entry.shownFrame + 1 == cache_->frame() && entry.shownAt == device;
            if (resting)
                cache_->drop(entry);
        }
    }
    if (!picture.surface) {
        // Changed since the last frame, it is drawn directly now and shown from its picture from
        // the next frame on; scaled or turned, the picture does not come out exactly as the
        // drawing, so that next frame is asked for at once: a still screen then is what any
        // later whole frame shows.
        if (!unchanged && !keeping_ && !aligned)
            unsettled_.push_back(device.apply(extentOf(view)));
        if (!unchanged || keeping_ || !keepPicture(context, view, state))
            return false;
    }

    auto guard = context.saveState();
    cairo_pattern_t* source;
    // An aligned picture lands on the nearest device pixel.
    gfx::Point placed;
    if (aligned) {
        const double x = device.tx + scale_ * picture.area.minX();
        const double y = device.ty + scale_ * picture.area.minY();
        placed = {std::round(x), std::round(y)};
        if (!onPixel(x) || !onPixel(y))
            unsettled_.push_back(
                {placed.x, placed.y, picture.area.width() * scale_, picture.area.height() * scale_});
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, picture.surface, placed.x, placed.y);
        source = cairo_get_source(cr);
        cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
    } else {
        cairo_translate(cr, picture.area.minX(), picture.area.minY());
        cairo_scale(cr, 1 / scale_, 1 / scale_);
        cairo_set_source_surface(cr, picture.surface, 0, 0);
        source = cairo_get_source(cr);
        cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
    }
    if (state.alpha < 1) {
        cairo_paint_with_alpha(cr, state.alpha);
    } else if (aligned && !picture.opaque.empty()) {
        // Its opaque part replaces what lies beneath: a copy instead of a blend.
        std::vector<gfx::Rect> opaque;
        for (const gfx::Rect& r : picture.opaque)
            opaque.push_back(r.offsetBy(placed.x, placed.y));
        cairo_save(cr);
        for (const gfx::Rect& o : opaque)
            cairo_rectangle(cr, o.minX(), o.minY(), o.width(), o.height());
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        addRectWithout(cr,
                       {placed.x, placed.y, double(cairo_image_surface_get_width(picture.surface)),
                        double(cairo_image_surface_get_height(picture.surface))},
                       opaque);
        cairo_fill(cr);
    } else {
        cairo_paint(cr);
    }
    const bool moved = entry.shownFrame + 1 == cache_->frame() && !(entry.shownAt == device);
    if (moved && !sawMove_ && !keeping_ && pass_ != Pass::Beneath) {
        sawMove_ = true;
        cache_->backdrop().follow(view, cache_->frame());
    }
    entry.shownAt = device;
    entry.shownFrame = cache_->frame();
    return true;
}

bool Compositor::keepPicture(gfx::DrawingContext& context, const ui::View& view,
                             const ui::PresentationState& state) {
    const gfx::Rect area = extentOf(view);
    if (area.isEmpty())
        return false;
    // Pixel (0, 0) sits on a device pixel where the view is shown now, so while it stays there
    // the picture is exactly what drawing it afresh gives; elsewhere on the view's own grid.
    const gfx::AffineTransform device = cairoTransform(context.cairo());
    const bool aligned = device.b == 0 && device.c == 0 && device.a == scale_ && device.d == scale_;
    const double ox = aligned ? device.tx : 0, oy = aligned ? device.ty : 0;
    const double left = std::floor(ox + scale_ * area.minX()), top = std::floor(oy + scale_ * area.minY());
    const double right = std::ceil(ox + scale_ * area.maxX()), bottom = std::ceil(oy + scale_ * area.maxY());
    const double width = right - left, height = bottom - top;
    cairo_surface_t* surface = newPicture(width, height);
    if (!surface)
        return false;
    const gfx::Rect placed((left - ox) / scale_, (top - oy) / scale_, width / scale_, height / scale_);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale_, scale_);
    cairo_translate(cr, -placed.minX(), -placed.minY());
    {
        gfx::DrawingContext canvas(cr);
        keeping_ = true;
        drawLook(canvas, view, state);
        keeping_ = false;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cache_->keep(cache_->entryFor(view), surface, view.drawGeneration(), scale_, placed,
                 opaquePixels(surface, opaqueInside(view), placed, scale_));
    return true;
}

gfx::Rect Compositor::opaqueInside(const ui::View& view) {
    const ui::PresentationState& s = presentationOf(view);
    if (s.backgroundColor && s.backgroundColor->alpha >= 1)
        return insetForCorners(s);
    gfx::Rect r = gfx::Rect::null();
    for (const auto& sub : view.subviews()) {
        gfx::Rect inner = opaqueRect(*sub);
        if (view.clipsToBounds())
            inner = inner.intersection(insetForCorners(s));
        if (!inner.isEmpty() && (r.isNull() || inner.width() * inner.height() > r.width() * r.height()))
            r = inner;
    }
    return r;
}

gfx::Rect Compositor::opaqueOnScreen(const ui::View& target) {
    const ui::PresentationState& state = presentationOf(target);
    const gfx::AffineTransform toSuperview = state.toSuperview();
    if (target.isHidden() || state.alpha < 1 || state.transitionProgress < 1 || toSuperview.b != 0 ||
        toSuperview.c != 0)
        return gfx::Rect::null();
    gfx::Rect r = opaqueInside(target);
    if (r.isEmpty())
        return gfx::Rect::null();
    r = toSuperview.apply(r);
    for (size_t i = 1; i < path_.size() && !r.isEmpty(); ++i) {
        const ui::View& ancestor = *path_[i];
        const ui::PresentationState& s = presentationOf(ancestor);
        if (ancestor.clipsToBounds())
            r = r.intersection(insetForCorners(s));
        const gfx::AffineTransform t = s.toSuperview();
        if (t.b != 0 || t.c != 0)
            return gfx::Rect::null();
        r = t.apply(r);
    }
    if (r.isEmpty())
        return gfx::Rect::null();
    // Whole pixels inside, a pixel in from each side: a moving picture is placed on the nearest
    // pixel, up to half a pixel off.
    const double left = std::ceil(r.minX() * scale_) + 1, top = std::ceil(r.minY() * scale_) + 1;
    const double right = std::floor(r.maxX() * scale_) - 1, bottom = std::floor(r.maxY() * scale_) - 1;
    if (!(right > left && bottom > top))
        return gfx::Rect::null();
    return {left, top, right - left, bottom - top};
}

bool Compositor::onPath(const ui::View& view) const {
    return std::find(path_.begin(), path_.end(), &view) != path_.end();
}

void Compositor::drawOnPath(gfx::DrawingContext& context, const ui::View& view) {
    // Seen as in a whole frame: once the target rests, an ancestor that stays the same is kept.
    cache_->entryFor(view).seenGeneration = view.drawGeneration();
    const ui::PresentationState& state = presentationOf(view);
    auto guard = context.saveState();
    context.concat(state.toSuperview());
    if (context.canDraw())
        drawLook(context, view, state);
}

bool Compositor::drawOverBackdrop(gfx::DrawingContext& context, const std::vector<const ui::View*>& windows) {
    Backdrop& backdrop = cache_->backdrop();
    const auto target = backdrop.target();
    if (!target)
        return false;
    auto signature = beneath(windows, *target);
    if (!signature) {
        backdrop.clear();
        return false;
    }
    // At rest the frame is drawn whole, so that a still screen is what drawing it afresh gives.
    gfx::AffineTransform placement;
    for (const ui::View* view : path_)
        placement = placement.concat(presentationOf(*view).toSuperview());
    if (!backdrop.movesTo(placement))
        return false;
    cairo_t* cr = context.cairo();
    cairo_surface_t* screen = cairo_get_target(cr);
    const int width = cairo_image_surface_get_width(screen), height = cairo_image_surface_get_height(screen);
    const uint64_t frame = cache_->frame();
    const bool same = backdrop.see(std::move(*signature));
    cairo_surface_t* picture = backdrop.picture(width, height, scale_, frame);
    if (!picture) {
        // Only for a view that is being moved over what stayed the same since the last frame.
        if (!same || !backdrop.movedIn(frame - 1))
            return false;
        picture = drawBeneath(windows, width, height);
        if (!picture)
            return false;
        backdrop.keep(picture, scale_, frame);
    }
    {
        // Where the target certainly paints opaque pixels, what lies beneath it need not be copied.
        auto guard = context.saveState();
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, picture, 0, 0);
        addRectWithout(cr, {0, 0, double(width), double(height)}, {opaqueOnScreen(*target)});
        cairo_fill(cr);
    }
    pass_ = Pass::Above;
    drawing_ = false;
    drawWindows(context, windows);
    pass_ = Pass::Whole;
    drawing_ = true;
    return true;
}

std::optional<Backdrop::Signature> Compositor::beneath(const std::vector<const ui::View*>& windows,
                                                       const ui::View& target) {
    path_.clear();
    for (auto view = target.shared_from_this(); view; view = view->superview())
        path_.push_back(view.get());
    const auto top = std::find(windows.begin(), windows.end(), path_.back());
    if (top == windows.end())
        return std::nullopt;
    Backdrop::Signature signature;
    signature.reserve(16);
    // A subtree's look starts to change with time only with a new generation, so one seen still
    // with this generation and placement stays still; animations are left out of generations,
    // so only while nothing anywhere animates.
    const Backdrop& backdrop = cache_->backdrop();
    auto add = [&](const ui::View& view, uint64_t generation) {
        const ui::PresentationState& s = presentationOf(view);
        signature.push_back({&view, generation, view.isHidden(), s.bounds, s.center, s.anchorPoint,
                             s.transform, s.alpha, s.backgroundColor, s.cornerRadius});
    };
    // A subtree beneath: its generation and placement say all it shows, unless it moves by itself.
    auto addSubtree = [&](const ui::View& view) {
        add(view, view.drawGeneration());
        return view.isHidden() || !(presentationOf(view).alpha > 0) ||
               (!animating_ && backdrop.sawStill(signature.size() - 1, signature.back())) ||
               isStill(view, false);
    };
    for (auto it = windows.begin(); it != top; ++it)
        if (!addSubtree(**it))
            return std::nullopt;
    for (size_t i = path_.size() - 1; i > 0; --i) {
        // An ancestor drawn into a group or changing by itself would mix the target with what lies
        // beneath it: only its own look and the subviews before the target's are in the picture.
        const ui::View& ancestor = *path_[i];
        const ui::PresentationState& s = presentationOf(ancestor);
        if (ancestor.isHidden() || s.alpha < 1 || s.transitionProgress < 1 ||
            ancestor.contentChangesWithTime() || ancestor.hostedContent())
            return std::nullopt;
        add(ancestor, ancestor.lookGeneration());
        for (const ui::View* sub : drawingOrder(ancestor)) {
            if (sub == path_[i - 1])
                break;
            if (!addSubtree(*sub))
                return std::nullopt;
        }
    }
    return signature;
}

cairo_surface_t* Compositor::drawBeneath(const std::vector<const ui::View*>& windows, int width, int height) {
    cairo_surface_t* surface = newPicture(width, height);
    if (!surface)
        return nullptr;
    const size_t unsettled = unsettled_.size();
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale_, scale_);
    {
        gfx::DrawingContext canvas(cr);
        pass_ = Pass::Beneath;
        drawing_ = true;
        drawWindows(canvas, windows);
        pass_ = Pass::Whole;
        drawing_ = true;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // A picture placed on the nearest pixel in there would stay misplaced for as long as the
    // backdrop is used: the screen is drawn whole until it rests.
    if (unsettled_.size() != unsettled) {
        unsettled_.resize(unsettled);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

} // namespace render
