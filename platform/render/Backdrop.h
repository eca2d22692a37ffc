#pragma once
// A picture of everything the screen shows beneath one view, kept while that
// view moves over a part of the screen that does not change, as a window
// server may keep the composite beneath a dragged layer: a frame that only
// moves the view copies the picture into its damage and composites the view
// and what lies above it, instead of blending every layer beneath it again.
//
// What lies beneath is summed up as a signature (the Compositor makes it): the
// windows below the view's window, and for each of the view's ancestors its
// own look and the subviews drawn before the one that leads to the view, each
// with its generation and presentation values. The picture is used only while
// the signature, the screen's pixel size and its scale are the ones it was
// drawn with; a new one is drawn only when the view moved in the last frame
// and the signature stayed the same since then.
//
// Bounds: one picture of the screen's size, made only up to
// LayerCache::kMaxPicturePixels and freed after LayerCache::kIdleFrames frames
// unused. Main thread only; owned by the LayerCache.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class View;
}

namespace render {

class Backdrop {
  public:
    // One view drawn beneath, as the signature holds it.
    struct Layer {
        const ui::View* view = nullptr;
        uint64_t generation = 0;
        bool hidden = false;
        gfx::Rect bounds;
        gfx::Point center, anchorPoint;
        gfx::AffineTransform transform;
        double alpha = 1;
        std::optional<gfx::Color> backgroundColor;
        double cornerRadius = 0;
        friend bool operator==(const Layer&, const Layer&) = default;
    };
    using Signature = std::vector<Layer>;

    Backdrop() = default;
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // The view whose backdrop is kept or wanted, or null.
    std::shared_ptr<const ui::View> target() const { return target_.lock(); }
    // `view` moved in frame `frame`. Following another view than before forgets the old one.
    void follow(const ui::View& view, uint64_t frame);
    bool movedIn(uint64_t frame) const { return movedFrame_ == frame; }
    // Takes where the target is shown in this frame (its transform to the screen); true when
    // that is not where it was shown in the frame before.
    bool movesTo(const gfx::AffineTransform& placement);

    // Takes what lies beneath the target in this frame. True when it is what lay there when
    // last seen; otherwise a picture of the old one is dropped.
    bool see(Signature&& signature);
    // Whether `layer` is the index-th of what was last seen (which was all still then).
    bool sawStill(size_t index, const Layer& layer) const {
        return index < seen_.size() && seen_[index] == layer;
    }
    // The picture of what was last seen, when it has one of this pixel size and scale.
    cairo_surface_t* picture(int width, int height, double scale, uint64_t frame);
    // Takes `surface` (ARGB32, the screen's size) as the picture of what was last seen.
    void keep(cairo_surface_t* surface, double scale, uint64_t frame);

    // Drops a picture unused for more than `idleFrames` frames, and the target once it is gone.
    void endFrame(uint64_t frame, uint64_t idleFrames);
    void clear();
    size_t bytes() const;

  private:
    void dropPicture();

    std::weak_ptr<const ui::View> target_;
    uint64_t movedFrame_ = 0;
    std::optional<gfx::AffineTransform> placement_;
    Signature seen_;
    cairo_surface_t* surface_ = nullptr;
    double scale_ = 0;
    uint64_t usedFrame_ = 0;
};

} // namespace render
