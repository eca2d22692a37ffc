#include "platform/render/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/graphics/CairoPixels.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PngEncoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Diagnostics.h"
#include "platform/ui/DisplayTracker.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PresentationState.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace render {
namespace {

void addBorder(gfx::DrawingContext& context, const gfx::Rect& bounds, double radius, const ui::Layer& layer) {
    const double width = std::min({layer.borderWidth(), bounds.width() / 2, bounds.height() / 2});
    if (!(width > 0)) return;
    // Stroked on a path half the width inside, so the border lies within the bounds and
    // its outer edge follows the corner radius.
    context.setStrokeColor(layer.borderColor());
    context.setLineWidth(width);
    context.beginPath();
    context.addRoundedRect(bounds.insetBy(width / 2, width / 2), std::max(radius - width / 2, 0.0));
    context.strokePath();
}

// Subviews back to front: by z position, ties in subview order.
std::vector<const ui::View*> drawingOrder(const ui::View& view) {
    std::vector<const ui::View*> order;
    for (const auto& sub : view.subviews()) order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(), [](const ui::View* a, const ui::View* b) {
        return a->layer().zPosition() < b->layer().zPosition();
    });
    return order;
}

double screenArea(const gfx::Rect& r) { return r.width() * r.height(); }

} // namespace

Renderer::Renderer() {
    ui::View::setSnapshotProvider([](const ui::View& view) { return renderView(view, ui::Screen::main().scale()); });
}

Renderer::~Renderer() {
    if (surface_) cairo_surface_destroy(surface_);
}

void Renderer::drawLook(gfx::DrawingContext& context, const ui::View& view, const ui::PresentationState& state,
                        double now) {
    const gfx::Rect& bounds = state.bounds;
    const double radius = std::max(state.cornerRadius, 0.0);
    if (state.backgroundColor && state.backgroundColor->alpha > 0) {
        context.setFillColor(*state.backgroundColor);
        context.beginPath();
        context.addRoundedRect(bounds, radius);
        context.fillPath();
    }
    {
        auto clip = context.saveState();
        if (view.clipsToBounds()) context.clipToRoundedRect(bounds, radius);
        {
            auto content = context.saveState();
            view.drawContent(context, state);
        }
        for (const ui::View* sub : drawingOrder(view)) drawView(context, *sub, now);
    }
    addBorder(context, bounds, radius, view.layer());
}

void Renderer::drawView(gfx::DrawingContext& context, const ui::View& view, double now) {
    if (view.isHidden()) return;
    const ui::PresentationState state = view.presentationAt(now);
    if (!(state.alpha > 0)) return;
    auto guard = context.saveState();
    context.concat(state.toSuperview());
    if (!context.canDraw()) return;

    const double progress = std::clamp(state.transitionProgress, 0.0, 1.0);
    const bool dissolving = progress < 1;
    if (!dissolving && state.alpha >= 1) return drawLook(context, view, state, now);

    cairo_t* cr = context.cairo();
    cairo_push_group(cr);
    drawLook(context, view, state, now);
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

gfx::ImageRef Renderer::renderView(const ui::View& view, double scale) {
    const ui::PresentationState state = view.presentation();
    if (state.bounds.isEmpty()) return nullptr;
    gfx::ImageContext canvas(state.bounds.standardized().size, scale);
    gfx::DrawingContext& context = canvas.drawing();
    context.translate(-state.bounds.minX(), -state.bounds.minY());
    drawLook(context, view, state, base::RunLoop::main().now());
    return canvas.image();
}

bool Renderer::writeViewPng(const ui::View& view, const std::filesystem::path& path, double scale) {
    auto image = renderView(view, scale);
    if (!image) {
        ui::logWarning("render: view " + view.description() + " is empty; no PNG written to " + path.string());
        return false;
    }
    return gfx::PngEncoder::writeFile(*image, path);
}

void Renderer::ensureSurface() {
    const ui::Screen& screen = ui::Screen::main();
    const gfx::Rect bounds = screen.bounds();
    const int w = int(std::ceil(bounds.width() * screen.scale()));
    const int h = int(std::ceil(bounds.height() * screen.scale()));
    if (surface_ && w == pixelWidth_ && h == pixelHeight_ && scale_ == screen.scale()) return;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    pixelWidth_ = w;
    pixelHeight_ = h;
    scale_ = screen.scale();
    ui::DisplayTracker::shared().markAllDirty();
}

void Renderer::layOutWindows() {
    for (const auto& window : ui::Application::shared().windows()) window->layoutIfNeeded();
}

void Renderer::draw(const std::vector<gfx::Rect>& deviceRects) {
    cairo_t* cr = cairo_create(surface_);
    for (const auto& r : deviceRects) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, scale_, scale_);
    {
        gfx::DrawingContext context(cr);
        const double now = base::RunLoop::main().now();
        auto windows = ui::Application::shared().windows(); // front-most first
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) drawView(context, **it, now);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    lastRedrawn_ = deviceRects;
    ++frames_;
    ui::DisplayTracker::shared().didDisplay();
}

void Renderer::renderAll() {
    ensureSurface();
    layOutWindows();
    draw({gfx::Rect(0, 0, pixelWidth_, pixelHeight_)});
}

bool Renderer::renderIfNeeded() {
    ensureSurface();
    layOutWindows();
    auto& tracker = ui::DisplayTracker::shared();
    if (!tracker.needsDisplay()) return false;
    const gfx::Rect full(0, 0, pixelWidth_, pixelHeight_);
    if (tracker.isAllDirty()) {
        draw({full});
        return true;
    }
    std::vector<gfx::Rect> rects;
    double area = 0;
    for (const auto& damage : tracker.damage()) {
        // One pixel more on every side catches antialiased edges that spill past the rectangle.
        gfx::Rect r = gfx::Rect(damage.minX() * scale_, damage.minY() * scale_, damage.width() * scale_,
                                damage.height() * scale_)
                          .integral()
                          .insetBy(-1, -1)
                          .intersection(full);
        if (r.isNull() || r.isEmpty()) continue;
        rects.push_back(r);
        area += screenArea(r);
    }
    if (rects.empty()) {
        tracker.didDisplay();
        return false;
    }
    draw(area > kFullRedrawAreaShare * screenArea(full) ? std::vector<gfx::Rect>{full} : rects);
    return true;
}

gfx::ImageRef Renderer::screenImage() const {
    if (!surface_) return nullptr;
    std::vector<uint8_t> rgba(size_t(pixelWidth_) * pixelHeight_ * 4);
    gfx::copyCairoToRgba(surface_, rgba.data());
    return gfx::Image::create(pixelWidth_, pixelHeight_, std::move(rgba), scale_);
}

bool Renderer::writeScreenPng(const std::filesystem::path& path) const {
    auto image = screenImage();
    if (!image) {
        ui::logWarning("render: no frame drawn yet; no PNG written to " + path.string());
        return false;
    }
    return gfx::PngEncoder::writeFile(*image, path);
}

} // namespace render
