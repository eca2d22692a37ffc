#pragma once
// The kept pictures of view subtrees, as the window server keeps a layer's
// backing store: each drawn once at the screen's scale in the view's own
// bounds coordinates and composited with the view's presentation position,
// transform and opacity until its draw generation moves on.
//
// Bounds: one picture is at most kMaxPicturePixels, all of them together at
// most kBudgetBytes (the least recently shown go first, with one log line per
// renderer the first time), and a picture not shown for kIdleFrames frames is
// freed. Entries of views that are gone are dropped at the end of each frame.
// Beside them, at most one Backdrop: a picture of what lies beneath a moving
// view, with bounds of its own.
//
// Main thread only; owned by one renderer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/render/Backdrop.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class View;
}

namespace render {

class LayerCache {
  public:
    // A phone screen's worth at scale 3 (1242 × 2688 px).
    static constexpr size_t kMaxPicturePixels = 1242 * 2688;
    static constexpr size_t kBudgetBytes = 48u << 20;
    static constexpr uint64_t kIdleFrames = 120;

    struct Picture {
        cairo_surface_t* surface = nullptr;
        // What the surface shows: the view's draw generation and scale it was drawn at, and the
        // rectangle of the view's bounds coordinates its pixel (0, 0) and far corner stand for.
        uint64_t generation = 0;
        double scale = 0;
        gfx::Rect area;
        size_t bytes = 0;
        // Rectangles of pixels of the surface that are all opaque (composited as a copy), apart
        // from one another; at most three.
        using Opaque = std::vector<gfx::Rect>;
        Opaque opaque;
    };
    struct Entry {
        std::weak_ptr<const ui::View> view;
        // The draw generation the view had when it was last drawn, kept or not: a picture is
        // only kept of a subtree that stayed the same from one frame to the next.
        uint64_t seenGeneration = 0;
        // The draw generation at which the subtree was last found still while nothing animated.
        uint64_t stillGeneration = 0;
        uint64_t lastUsedFrame = 0;
        Picture picture;
        // Device transform the picture was last composited with, and in which frame: one shown
        // off the pixel grid twice in a row at the same place has come to rest.
        gfx::AffineTransform shownAt;
        uint64_t shownFrame = 0;
    };

    LayerCache() = default;
    ~LayerCache();
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    void beginFrame() { ++frame_; }
    uint64_t frame() const { return frame_; }
    // Frees what the budget and the idle rule say, and the entries of views that are gone.
    void endFrame();
    void clear();

    // The entry of `view`, made on first use; marked used in this frame.
    Entry& entryFor(const ui::View& view);
    // Takes `surface` (ARGB32) as the entry's new picture, freeing the old one.
    void keep(Entry& entry, cairo_surface_t* surface, uint64_t generation, double scale,
              const gfx::Rect& area, Picture::Opaque opaque);
    void drop(Entry& entry);

    size_t bytes() const { return bytes_; }
    size_t pictureCount() const;

    Backdrop& backdrop() { return backdrop_; }
    const Backdrop& backdrop() const { return backdrop_; }

  private:
    std::unordered_map<const ui::View*, Entry> entries_;
    uint64_t frame_ = 0;
    size_t bytes_ = 0;
    bool toldOverBudget_ = false;
    Backdrop backdrop_;
};

} // namespace render
