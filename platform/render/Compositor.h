#pragma once
// Draws view trees with their presentation values at one clock time, as the
// window server composites layers: a subtree that stayed the same from one
// frame to the next is drawn once into a kept picture (LayerCache) at the
// screen's scale and from then on composited with the view's presentation
// position, transform and opacity, so moving, scaling or fading it redraws
// nothing inside it. A picture shown scaled or turned stays that bitmap until
// the subtree changes. One moved by a fraction of a device pixel is placed on
// the nearest pixel while it moves and drawn again once it rests (the
// renderer asks for that frame), so a still screen is exactly what drawing
// everything afresh gives.
//
// Views that are hidden, fully transparent, outside the clip or under an
// opaque sibling drawn above them are skipped, and the windows below an
// opaque window covering the clip.
//
// While a kept picture moves over views that stay the same, the screen
// beneath it is kept as one picture too (Backdrop): such a frame copies that
// picture into its clip and draws only the moving view and what lies above it.
//
// A compositor is kept from frame to frame (a renderer holds one) and knows
// what it found of each view: its presentation values for the frame they
// were found in, and where its subtree draws (its extent), which holds in a
// later frame as long as the view's draw generation is the same and nothing
// animates, then or now. So a frame that moves one view walks the rest of the
// tree no more than its drawing needs. Main thread only.
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/render/Backdrop.h"
#include "platform/ui/PresentationState.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {
class DrawingContext;
}

namespace ui {
class View;
class Window;
} // namespace ui

namespace render {

class LayerCache;

class Compositor {
  public:
    Compositor() = default;
    // One drawing afresh at `now`, knowing nothing from before and keeping nothing.
    Compositor(double scale, double now);
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Starts a frame. Without a cache everything is drawn afresh. `scale` is the screen's;
    // `animating` says whether any view runs an animation at `now`.
    void beginFrame(LayerCache* cache, double scale, double now, bool animating);
    // Forgets what it knows of views not reached in this frame (gone ones among them).
    void endFrame();

    // `view` as it shows in its superview's coordinates.
    void drawView(gfx::DrawingContext& context, const ui::View& view);
    // The view's background, content, subviews and border in its own bounds
    // coordinates, without its position, transform and opacity.
    void drawLook(gfx::DrawingContext& context, const ui::View& view, const ui::PresentationState& state);
    // The black backdrop and the windows, back-most first, in screen points.
    void drawScreen(gfx::DrawingContext& context, const std::vector<const ui::View*>& windows);
    // A transparent backdrop in place of the black one (Renderer::setClearBackdrop).
    void setClearBackdrop(bool clear) { clearBackdrop_ = clear; }

    // Device-pixel rectangles of pictures placed on the nearest pixel this frame, and of scaled
    // or turned subtrees drawn directly because they changed: the renderer draws them again in
    // the next frame, where a picture that came to rest is drawn anew and a changed subtree is
    // shown from its new picture.
    const std::vector<gfx::Rect>& unsettled() const { return unsettled_; }

  private:
    // Which part of the screen is drawn: all of it, only what lies beneath the backdrop's
    // target (into its picture), or the target and what lies above it (over that picture).
    enum class Pass { Whole, Beneath, Above };

    // What is known of one view.
    struct Known {
        uint64_t stateFrame = 0;
        ui::PresentationState state;
        // Where the subtree draws, the frame it was found in, the view's draw generation then
        // and whether anything animated then.
        uint64_t extentFrame = 0;
        uint64_t extentGeneration = 0;
        bool extentWhileAnimating = true;
        gfx::Rect extent;
        uint64_t stillFrame = 0;
        bool still = false;
        // The subviews back to front (by z position, ties in subview order), and the draw
        // generation they were found at.
        uint64_t orderGeneration = 0;
        std::vector<const ui::View*> order;
        // The frame in which the view was last reached.
        uint64_t seenFrame = 0;
    };
    Known& knownOf(const ui::View& view);
    const std::vector<const ui::View*>& drawingOrder(const ui::View& view);
    const ui::PresentationState& presentationOf(const ui::View& view);
    // Where the subtree draws, in the view's bounds coordinates.
    const gfx::Rect& extentOf(const ui::View& view);
    // No animation and no content that moves with time inside the subtree, the view's own
    // placement animations aside: its picture stays right while it moves.
    bool isStill(const ui::View& view, bool self = true);
    // The part of `view` in its superview's coordinates that is certainly opaque, or null.
    gfx::Rect opaqueRect(const ui::View& view);
    // Which of `order` (back-most first, in one coordinate space) can show inside `clip`;
    // `backdropCovered` says whether an opaque one covers the whole clip.
    std::vector<bool> showing(const std::vector<const ui::View*>& order, const gfx::Rect& clip,
                              bool& backdropCovered);
    void drawChildren(gfx::DrawingContext& context, const std::vector<const ui::View*>& order,
                      const std::vector<bool>& show);
    // Composites the subtree's kept picture (drawing it first when it may be kept). False when
    // the subtree must be drawn directly.
    bool drawKept(gfx::DrawingContext& context, const ui::View& view, const ui::PresentationState& state);
    bool keepPicture(gfx::DrawingContext& context, const ui::View& view, const ui::PresentationState& state);

    void drawWindows(gfx::DrawingContext& context, const std::vector<const ui::View*>& windows);
    // Draws the frame over the backdrop's picture (drawing that first when it may be). False
    // when the frame must be drawn whole.
    bool drawOverBackdrop(gfx::DrawingContext& context, const std::vector<const ui::View*>& windows);
    // What lies beneath `target`, or nothing when it is not shown in `windows`, one of its
    // ancestors is not drawn straight onto the screen or something beneath it changes with time.
    std::optional<Backdrop::Signature> beneath(const std::vector<const ui::View*>& windows,
                                               const ui::View& target);
    // The screen beneath the target at `width` × `height` pixels, or null.
    cairo_surface_t* drawBeneath(const std::vector<const ui::View*>& windows, int width, int height);
    // Where the view's look certainly paints opaque pixels, in its bounds coordinates: its own
    // background, or else the largest of its subviews' (a picture's backdrop is often a subview
    // of its own); null when neither is opaque. The view's own opacity is not looked at.
    gfx::Rect opaqueInside(const ui::View& view);
    // Whole device pixels where the target certainly paints opaque pixels this frame, or null.
    gfx::Rect opaqueOnScreen(const ui::View& target);
    // The target or one of its ancestors.
    bool onPath(const ui::View& view) const;
    // A view on the path to the target in a pass of part of the screen: only its ancestors' looks
    // are drawn, in the pass they belong to.
    void drawOnPath(gfx::DrawingContext& context, const ui::View& view);

    LayerCache* cache_ = nullptr;
    double scale_ = 1;
    double now_ = 0;
    bool animating_ = false;
    uint64_t frame_ = 0;
    size_t seenThisFrame_ = 0;
    // While a picture is being drawn, pictures inside it are used but no new ones are made.
    bool keeping_ = false;
    std::unordered_map<const ui::View*, Known> known_;
    // showing()'s opaque rectangles, kept for the next call.
    std::vector<gfx::Rect> opaqueScratch_;
    std::vector<gfx::Rect> unsettled_;
    Pass pass_ = Pass::Whole;
    // Whether what is reached now belongs to the pass: in the Beneath pass until the target,
    // in the Above pass from it on.
    bool drawing_ = true;
    // The target and its ancestors, up to its window.
    std::vector<const ui::View*> path_;
    // A kept picture that moved was seen this frame (the back-most one is followed).
    bool sawMove_ = false;
    bool clearBackdrop_ = false;
};

} // namespace render
