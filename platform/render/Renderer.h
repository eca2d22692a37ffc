#pragma once
// Draws one screen: the application's shown windows on that screen from the
// lowest level up, each view with its presentation values at the clock's time
// (background with corner radius, content, subviews ordered by z position,
// border above them, clipping with rounded corners, transform about the
// anchor, group opacity, cross-dissolves), into a Cairo image surface of the
// screen's size at its scale, over a black backdrop.
//
// Damage: renderIfNeeded() draws only when the screen's DisplayTracker says
// something changed, and when only small parts changed it redraws just those
// rectangles. Subtrees that stay the same are composited from pictures kept
// between frames (see Compositor and LayerCache). While a renderer lives it
// is the views' snapshot provider for cross-dissolve transitions.
//
// The application, screen and clock are the caller's and outlive the
// renderer; the clock is the one the views' animations run on. Main thread
// only. The surface belongs to the renderer.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/render/LayerCache.h"
#include "platform/ui/SnapshotProvider.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {
class DrawingContext;
}

namespace base {
class Clock;
}

namespace ui {
class Application;
class Screen;
class View;
class Window;
struct PresentationState;
} // namespace ui

namespace render {

class Compositor;

class Renderer {
  public:
    // Above this share of the screen's area a partial redraw is not worth it.
    static constexpr double kFullRedrawAreaShare = 0.5;

    Renderer(const ui::Application& application, ui::Screen& screen, const base::Clock& clock);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Lays out and draws what changed since the last frame. False when the
    // screen was still and nothing was drawn.
    bool renderIfNeeded();
    // Lays out and draws the whole screen.
    void renderAll();

    // The last frame (ARGB32, premultiplied), or null before the first one.
    cairo_surface_t* surface() const { return surface_; }
    // A copy of the last frame; nothing before the first one.
    gfx::ImageRef screenImage() const;
    // False (logged) when there is no frame yet or the file cannot be written.
    bool writeScreenPng(const std::filesystem::path& path) const;
    // Device-pixel rectangles the last drawing frame covered.
    const std::vector<gfx::Rect>& lastRedrawnRects() const { return lastRedrawn_; }
    uint64_t framesDrawn() const { return frames_; }
    // Off by default: the screen's backdrop is black. On, it is transparent, so the frame's
    // alpha is the windows' own (premultiplied), for a compositing manager to blend the
    // frame over what lies behind it.
    void setClearBackdrop(bool clear);
    // On by default. Off, every frame draws everything afresh and no pictures are kept.
    void setKeepsPictures(bool keeps);
    const LayerCache& keptPictures() const { return cache_; }

    // One view's look and its subtree in its own bounds (without its position,
    // transform and alpha) at `scale` and the main run loop's time, on a
    // transparent canvas. Nothing for an empty view.
    static gfx::ImageRef renderView(const ui::View& view, double scale);
    static bool writeViewPng(const ui::View& view, const std::filesystem::path& path, double scale);

  private:
    // `view` as renderView draws it, at `now`.
    static gfx::ImageRef pictureOf(const ui::View& view, double scale, double now);
    // The picture a cross-dissolve starts from: `view` at this screen's scale and the clock's time.
    gfx::ImageRef snapshotOf(const ui::View& view) const;
    void ensureSurface();
    // The shown windows on this screen, front-most first.
    std::vector<std::shared_ptr<ui::Window>> windows() const;
    void layOutWindows();
    void draw(const std::vector<gfx::Rect>& deviceRects);

    const ui::Application& application_;
    ui::Screen& screen_;
    const base::Clock& clock_;
    cairo_surface_t* surface_ = nullptr;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    double scale_ = 0;
    std::vector<gfx::Rect> lastRedrawn_;
    uint64_t frames_ = 0;
    LayerCache cache_;
    // Kept between frames with what it knows of each view.
    std::unique_ptr<Compositor> compositor_;
    bool keepsPictures_ = true;
    bool clearBackdrop_ = false;
    ui::SnapshotProvider snapshots_;
};

} // namespace render
