#pragma once
// Draws the screen: the application's shown windows from the lowest level up,
// each view with its presentation values at the run loop clock's time
// (background with corner radius, content, subviews ordered by z position,
// border above them, clipping with rounded corners, transform about the
// anchor, group opacity, cross-dissolves), into a Cairo image surface of the
// main screen's size at its scale, over a black backdrop.
//
// Damage: renderIfNeeded() draws only when DisplayTracker says something
// changed, and when only small parts changed it redraws just those
// rectangles. Subtrees that stay the same are composited from pictures kept
// between frames (see Compositor and LayerCache). Making a Renderer
// registers it as the views' snapshot provider for cross-dissolve
// transitions.
//
// Main thread only. The surface belongs to the renderer.
#include <filesystem>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/render/LayerCache.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {
class DrawingContext;
}

namespace ui {
class View;
struct PresentationState;
} // namespace ui

namespace render {

class Renderer {
  public:
    // Above this share of the screen's area a partial redraw is not worth it.
    static constexpr double kFullRedrawAreaShare = 0.5;

    Renderer();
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
    // transform and alpha) at `scale`, on a transparent canvas. Nothing for an
    // empty view.
    static gfx::ImageRef renderView(const ui::View& view, double scale);
    static bool writeViewPng(const ui::View& view, const std::filesystem::path& path, double scale);

  private:
    void ensureSurface();
    void layOutWindows();
    void draw(const std::vector<gfx::Rect>& deviceRects);

    cairo_surface_t* surface_ = nullptr;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    double scale_ = 0;
    std::vector<gfx::Rect> lastRedrawn_;
    uint64_t frames_ = 0;
    LayerCache cache_;
    bool keepsPictures_ = true;
    bool clearBackdrop_ = false;
};

} // namespace render
