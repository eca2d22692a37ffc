#pragma once
// A rectangle in the view tree: geometry, hierarchy, layout, hit testing,
// animations and the hooks subclasses fill in (drawing, touches, layout).
//
// Ownership: a view holds its subviews strongly and its superview weakly;
// make views with std::make_shared (hit testing and the tree hand out
// shared pointers to them). Main thread only.
//
// Geometry (all in points): bounds is the view's own coordinate space; center
// (= layer position) is where the anchor point sits in the superview; the
// transform is applied about the anchor. frame is derived: the bounding box of
// the transformed bounds. Setting frame sets bounds.size (divided by the
// transform's scale) and center, so frame reads back what was set under a
// scale or a multiple of 90° rotation.
//
// Model and presentation: setters change the model at once. Inside an
// animate() block a change is also recorded as an AnimationRecord and
// presentation() shows the interpolation at the run loop clock's time.
// A new animation of a property that is still animating is additive: the
// running one keeps going and both offsets add up, so the picture never jumps
// and every completion hears finished = true.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/AnimationOptions.h"
#include "platform/ui/AnimationRecord.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PresentationState.h"

namespace ui {

namespace Autoresizing {
inline constexpr unsigned None = 0;
inline constexpr unsigned FlexibleLeftMargin = 1;
inline constexpr unsigned FlexibleWidth = 2;
inline constexpr unsigned FlexibleRightMargin = 4;
inline constexpr unsigned FlexibleTopMargin = 8;
inline constexpr unsigned FlexibleHeight = 16;
inline constexpr unsigned FlexibleBottomMargin = 32;
} // namespace Autoresizing

// A cross-dissolve running on a view: the old look fades out over the new.
struct TransitionRecord {
    double start = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    unsigned options = 0;
    std::shared_ptr<const gfx::Image> snapshot;
    std::shared_ptr<AnimationGroup> group;
};

class View : public std::enable_shared_from_this<View> {
  public:
    explicit View(gfx::Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- Geometry (model values) ----
    gfx::Rect frame() const;
    void setFrame(gfx::Rect frame);
    gfx::Rect bounds() const { return bounds_; }
    void setBounds(gfx::Rect bounds);
    gfx::Point center() const { return center_; }
    void setCenter(gfx::Point center);
    gfx::AffineTransform transform() const { return transform_; }
    void setTransform(gfx::AffineTransform transform);

    // ---- Appearance and behaviour flags ----
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    // Nothing = clear.
    std::optional<gfx::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<gfx::Color> color);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    // Stored only: there is no constraint engine, autoresizing always applies.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool t) { translatesMask_ = t; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    // Depth-first, self first.
    std::shared_ptr<View> viewWithTag(int64_t tag);
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool e) { multipleTouchEnabled_ = e; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }

    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // ---- Hierarchy ----
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // Back-most first, front-most last.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Takes the view out of its old superview first; adding a view to itself
    // or to one of its descendants is refused (logged).
    void addSubview(std::shared_ptr<View> view);
    void insertSubviewAtIndex(std::shared_ptr<View> view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    // Nearest Window among self and ancestors, or nothing.
    std::shared_ptr<Window> window();
    // True for self too.
    bool isDescendantOfView(const View* view) const;
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // ---- Layout ----
    // Lays out the subviews; the default does nothing (autoresizing has
    // already run when the bounds changed).
    virtual void layoutSubviews() {}
    // Marks the view for layout; a pass runs on the next main-queue turn (or
    // at layoutIfNeeded).
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view if marked, then its subviews that are marked.
    void layoutIfNeeded();
    // Default: the current size.
    virtual gfx::Size sizeThatFits(gfx::Size /*size*/) const { return bounds_.size; }
    void sizeToFit();

    // ---- Hit testing and coordinates ----
    // Nothing when hidden, interaction off or alpha ≤ 0.01 (0.01 itself is not
    // hittable), while a block animation without AllowUserInteraction runs on
    // the view, or when pointInside says no; else the front-most subview's
    // answer (layer zPosition plays no part), else self. `point` is in this
    // view's bounds coordinates; model values are tested, not presentation.
    virtual std::shared_ptr<View> hitTest(gfx::Point point, const Event* event);
    // Half-open bounds test: left/top edges inside, right/bottom outside.
    virtual bool pointInside(gfx::Point point, const Event* event);
    // nullptr = window coordinates (of this view's window; a view outside any
    // window uses its root). Views must share a root.
    gfx::Point convertPointToView(gfx::Point point, const View* to) const;
    gfx::Point convertPointFromView(gfx::Point point, const View* from) const;
    gfx::Rect convertRectToView(gfx::Rect rect, const View* to) const;
    gfx::Rect convertRectFromView(gfx::Rect rect, const View* from) const;
    // Maps this view's bounds coordinates to its root's (model values).
    gfx::AffineTransform transformToRoot() const;
    // Maps bounds coordinates to the screen (a root window's own center and
    // transform place it; any other root counts as placed at the origin).
    gfx::AffineTransform transformToScreen() const;
    // This view's bounds in screen coordinates, or nothing when not in a window.
    std::optional<gfx::Rect> screenRect() const;

    // ---- Gestures and touches ----
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // Defaults forward to the next responder (the superview).
    virtual void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);
    virtual void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);
    virtual void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);
    virtual void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);

    // ---- Drawing ----
    // Draws the view's own content in bounds coordinates; the renderer has
    // already drawn the background and draws the border, clip, transform and
    // alpha. Default: nothing.
    virtual void drawContent(gfx::DrawingContext& context, const PresentationState& state) const;
    // Another view tree shown as this view's content (a hosted scene's screen):
    // the renderer draws it right after drawContent, its root placed by its own
    // frame in this view's bounds coordinates. Default: none.
    virtual std::shared_ptr<const View> hostedContent() const { return nullptr; }
    // Marks this view's content for redrawing.
    void setNeedsDisplay();
    // The damage record of the screen this view's window is on, or null outside a window.
    DisplayTracker* displayTracker() const;
    // Marks `rect` (bounds coordinates, model values) for drawing again on that screen.
    void markDirtyOnScreen(const gfx::Rect& rect) const;
    // Changes whenever what the subtree draws in this view's own bounds
    // coordinates changes: its content, its own look (background, corners,
    // border, clipping, bounds) or anything of a descendant, placement
    // included. The view's own placement (center, transform, alpha, anchor,
    // z position, hidden) is left out: the renderer composites a kept picture
    // of the subtree with it. Running animations do not change it; the
    // renderer looks at them itself. Never the same for two views.
    uint64_t drawGeneration() const { return drawGeneration_; }
    // Changes whenever the view's own look changes (its content, background, corners, border,
    // clipping or bounds), not its subviews'. With the subviews' own generations and placements
    // it tells whether what the view shows beneath one of its subviews stayed the same.
    uint64_t lookGeneration() const { return lookGeneration_; }
    // True while drawContent draws differently as time passes without the
    // view marking itself (a scrolling text, another tree shown inside): no
    // picture of it is kept. Default: false.
    virtual bool contentChangesWithTime() const { return false; }
    // Whether drawContent draws anything at all. A view without content,
    // background or border only holds its subviews, and the renderer keeps
    // no picture of it (as a layer without contents has no backing store).
    // Default: false; subclasses that draw say when they do.
    virtual bool hasContent() const { return false; }
    // Where drawContent may draw, in bounds coordinates; the default is the
    // bounds. Subclasses that draw past them say how far.
    virtual gfx::Rect contentExtent(const PresentationState& state) const { return state.bounds; }
    // Model values with running animations applied at the run loop clock's time.
    PresentationState presentation() const;
    // Model values only, in the same form.
    PresentationState modelState() const;
    PresentationState presentationAt(double now) const;

    // ---- Animations ----
    // Runs `animations` now. With duration > 0 every animatable change it
    // makes (center, bounds, frame, transform, alpha, backgroundColor, layer
    // cornerRadius) is recorded and presented over [start + delay, start +
    // delay + duration] with the curve from the options; Repeat / Autoreverse
    // options repeat forever / play back once. A block started while another
    // block's animations run (nested) takes the outer duration and curve
    // unless OverrideInheritedDuration / OverrideInheritedCurve is set; its
    // own delay stays. Duration ≤ 0 at top level applies the changes without
    // animation, and so does any block nested in it or in
    // performWithoutAnimation. `completion` runs on the main queue: at the end of the
    // block's last change, or on the next turn when nothing was animated.
    static void animate(double duration, double delay, unsigned options, std::function<void()> animations,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, std::function<void()> animations,
                        std::function<void(bool finished)> completion = {});
    // Runs `animations` and, with TransitionCrossDissolve and duration > 0,
    // presents `view` (its whole subtree) fading from its old look (a snapshot
    // taken before the block by the SnapshotProvider alive) to the new one.
    // Other transition kinds are shown as a cross-dissolve. Changes inside
    // the block are not animated themselves.
    static void transition(std::shared_ptr<View> view, double duration, unsigned options,
                           std::function<void()> animations,
                           std::function<void(bool finished)> completion = {});
    // Runs `changes` with animation recording switched off, even inside a block.
    static void performWithoutAnimation(const std::function<void()>& changes);
    // Views made since start and views alive now, for load and leak checks.
    // Safe to read from any thread.
    static uint64_t madeCount();
    static uint64_t liveCount();

    // Block-animation records still running (or pending their delay).
    const std::vector<AnimationRecord>& animationRecords() const { return records_; }
    // Every record ever made on this view since the last clearAnimationHistory.
    const std::vector<AnimationRecord>& animationHistory() const { return history_; }
    void clearAnimationHistory() { history_.clear(); }
    const std::optional<TransitionRecord>& currentTransition() const { return transition_; }
    // Records, transition or layer animations still running on this view, now or at `time`
    // (a frame is drawn for one moment, however long drawing it takes).
    bool hasRunningAnimations() const;
    bool hasRunningAnimationsAt(double time) const;

    // One-line description and an indented dump of the subtree with model and
    // running animation values (for logs and failing tests).
    virtual std::string className() const { return "View"; }
    std::string description() const;
    std::string dumpTree() const;

  private:
    friend class Layer;
    friend class ViewController;
    friend class Animator;

    void setBoundsSize(gfx::Size size);
    void resizeSubviews(gfx::Size oldSize);
    void applyAutoresizing(gfx::Size oldSuperSize, gfx::Size newSuperSize);
    void record(AnimatedProperty property, AnimatableValue from, AnimatableValue to);
    // Drops ended records and transition; answers whether it dropped any.
    bool pruneFinished(double now);
    void markDamage();
    // Own look or content changed: this view's and every ancestor's generation move on.
    void lookDidChange();
    // Placement changed: what the ancestors draw moves on, this view's own picture stays.
    void placementDidChange();
    bool isBlockedByAnimation() const;
    // The bounding box of this view's and its descendants' bounds (to where a clipping view
    // stops them) in its bounds coordinates, model values; kept while the draw generation stays.
    const gfx::Rect& subtreeRect() const;
    void moveToWindow(const std::shared_ptr<Window>& oldWindow);
    void dumpInto(std::string& out, int depth) const;
    View* root();
    const View* rootView() const;

    gfx::Rect bounds_;
    gfx::Point center_;
    gfx::AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    bool clipsToBounds_ = false;
    std::optional<gfx::Color> backgroundColor_;
    unsigned autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    int64_t tag_ = 0;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    bool needsLayout_ = true;
    // Some descendant was marked since this view's last pass: a pass walks down only where
    // one of these or needsLayout_ is set.
    bool descendantNeedsLayout_ = false;
    bool inLayout_ = false;
    Layer layer_{*this};
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    ViewController* controller_ = nullptr; // the controller whose view this is; it clears this on destruction
    std::vector<AnimationRecord> records_;
    std::vector<AnimationRecord> history_;
    std::optional<TransitionRecord> transition_;
    uint64_t drawGeneration_;
    uint64_t lookGeneration_;
    mutable gfx::Rect subtreeRect_;
    mutable uint64_t subtreeRectGeneration_ = 0;
};

} // namespace ui
