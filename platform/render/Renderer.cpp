/*
 * Brings the windows' current state into one Cairo surface, whole or by damaged rectangles. Both
 * render calls first make the surface fit the screen, then lay out, then draw; the damage is read
 * only after the first two steps, because a new surface marks everything dirty. draw runs one
 * frame of the cache and the compositor together and leaves the tracker with what the next frame
 * must repeat. Pictures of single views take a separate path through pictureOf, which uses neither
 * the surface nor the cache.
 */
#include "platform/render/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/CairoPixels.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PngEncoder.h"
#include "platform/render/Compositor.h"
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

double screenArea(const gfx::Rect& r) {
    return r.width() * r.height();
}

} // namespace

// snapshots_ is the last member, so the provider that captures this is made after the other
// members and destroyed before them.
Renderer::Renderer(const ui::Application& application, ui::Screen& screen, const base::Clock& clock)
    : application_(application), screen_(screen), clock_(clock), compositor_(std::make_unique<Compositor>()),
      snapshots_([this](const ui::View& view) { return snapshotOf(view); }) {}

Renderer::~Renderer() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

void Renderer::setKeepsPictures(bool keeps) {
    keepsPictures_ = keeps;
    if (!keeps)
        cache_.clear();
}

gfx::ImageRef Renderer::renderView(const ui::View& view, double scale) {
    return pictureOf(view, scale, base::RunLoop::main().now());
}

gfx::ImageRef Renderer::snapshotOf(const ui::View& view) const {
    return pictureOf(view, screen_.scale(), clock_.now());
}

gfx::ImageRef Renderer::pictureOf(const ui::View& view, double scale, double now) {
    const ui::PresentationState state = view.presentationAt(now);
    if (state.bounds.isEmpty())
        return nullptr;
    gfx::ImageContext canvas(state.bounds.standardized().size, scale);
    gfx::DrawingContext& context = canvas.drawing();
    // Moves the bounds' origin to the canvas corner: with bounds starting at (0, 40), the point
    // (0, 40) lands on pixel (0, 0).
    context.translate(-state.bounds.minX(), -state.bounds.minY());
    // A compositor for this one call, so a snapshot leaves what compositor_ knows of the views
    // untouched.
    Compositor(scale, now).drawLook(context, view, state);
    return canvas.image();
}

bool Renderer::writeViewPng(const ui::View& view, const std::filesystem::path& path, double scale) {
    auto image = renderView(view, scale);
    if (!image) {
        ui::logWarning("render: view " + view.description() + " is empty; no PNG written to " +
                       path.string());
        return false;
    }
    return gfx::PngEncoder::writeFile(*image, path);
}

void Renderer::ensureSurface() {
    const ui::Screen& screen = screen_;
    const gfx::Rect bounds = screen.bounds();
    // Rounded up so that a partly covered last pixel is kept: 375.5 points at scale 3 are 1126.5
    // pixels and give 1127.
    const int w = int(std::ceil(bounds.width() * screen.scale()));
    const int h = int(std::ceil(bounds.height() * screen.scale()));
    // The scale is compared as well as the size, since 400 points at scale 2 and 800 points at
    // scale 1 both give 800 pixels.
    if (surface_ && w == pixelWidth_ && h == pixelHeight_ && scale_ == screen.scale())
        return;
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    pixelWidth_ = w;
    pixelHeight_ = h;
    scale_ = screen.scale();
    // The new surface holds nothing of the last frame, so a partial redraw would leave the rest of
    // it blank.
    screen_.displayTracker().markAllDirty();
}

std::vector<std::shared_ptr<ui::Window>> Renderer::windows() const {
    auto windows = application_.windows();
    std::erase_if(windows, [this](const auto& window) { return &window->screen() != &screen_; });
    return windows;
}

void Renderer::layOutWindows() {
    for (const auto& window : windows())
        window->layoutIfNeeded();
}

void Renderer::draw(const std::vector<gfx::Rect>& deviceRects) {
    cairo_t* cr = cairo_create(surface_);
    for (const auto& r : deviceRects)
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr);
    // Scaled only after the clip is set: the rectangles are in device pixels, while the windows
    // are drawn in points.
    cairo_scale(cr, scale_, scale_);
    cache_.beginFrame();
    ui::DisplayTracker& tracker = screen_.displayTracker();
    compositor_->beginFrame(keepsPictures_ ? &cache_ : nullptr, scale_, clock_.now(),
                            tracker.hasRunningAnimations());
    compositor_->setClearBackdrop(clearBackdrop_);
    {
        // The block ends the context's life before the cairo_t it draws on is destroyed.
        gfx::DrawingContext context(cr);
        const auto windows = this->windows(); // front-most first
        std::vector<const ui::View*> backFirst;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            backFirst.push_back(it->get());
        compositor_->drawScreen(context, backFirst);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    compositor_->endFrame();
    cache_.endFrame();
    lastRedrawn_ = deviceRects;
    ++frames_;
    // Called before the loop below, so that the rectangles marked there count as damage for the
    // next frame. They are divided by the scale because the tracker takes points: 30 pixels at
    // scale 3 are 10 points.
    tracker.didDisplay();
    // Pictures placed on the nearest pixel while they moved are drawn again where they rest.
    for (const gfx::Rect& r : compositor_->unsettled())
        tracker.markDirty({r.minX() / scale_, r.minY() / scale_, r.width() / scale_, r.height() / scale_});
}

void Renderer::setClearBackdrop(bool clear) {
    if (clear == clearBackdrop_)
        return;
    clearBackdrop_ = clear;
    // What is on the surface was painted over the former backdrop, so nothing of it is carried
    // into the next frame.
    cache_.clear();
    screen_.displayTracker().markAllDirty();
}

void Renderer::renderAll() {
    ensureSurface();
    layOutWindows();
    draw({gfx::Rect(0, 0, pixelWidth_, pixelHeight_)});
}

bool Renderer::renderIfNeeded() {
    ensureSurface();
    layOutWindows();
    ui::DisplayTracker& tracker = screen_.displayTracker();
    if (!tracker.needsDisplay())
        return false;
    const gfx::Rect full(0, 0, pixelWidth_, pixelHeight_);
    if (tracker.isAllDirty()) {
        draw({full});
        return true;
    }
    std::vector<gfx::Rect> rects;
    double area = 0;
    // At scale 3, damage from x 10.2 to 20.4 covers pixels 30.6 to 61.2, grows to 30 to 62 on
    // whole pixels and to 29 to 63 with the margin, and is then cut to the screen.
    for (const auto& damage : tracker.damage()) {
        // One pixel more on every side catches antialiased edges that spill past the rectangle.
        gfx::Rect r = gfx::Rect(damage.minX() * scale_, damage.minY() * scale_, damage.width() * scale_,
                                damage.height() * scale_)
                          .integral()
                          .insetBy(-1, -1)
                          .intersection(full);
        if (r.isNull() || r.isEmpty())
            continue;
        rects.push_back(r);
        area += screenArea(r);
    }
    // All the damage lay off the screen. The tracker is still told it was displayed, although no
    // frame is drawn or counted.
    if (rects.empty()) {
        tracker.didDisplay();
        return false;
    }
    // Overlapping rectangles are counted twice in area, so the switch to a full redraw can come
    // early. On a screen of 1000 by 2000 pixels it comes above 1,000,000; exactly half is still
    // drawn in parts.
    draw(area > kFullRedrawAreaShare * screenArea(full) ? std::vector<gfx::Rect>{full} : rects);
    return true;
}

gfx::ImageRef Renderer::screenImage() const {
    if (!surface_)
        return nullptr;
    // The width is widened to size_t first, so the whole product is computed in size_t and not in
    // int.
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
