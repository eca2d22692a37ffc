// View's model and tree: geometry and appearance setters, the hierarchy,
// layout passes, hit testing, touches, damage and the dump. Animation,
// coordinate conversion and autoresizing have files of their own
// (ViewAnimation.cpp, ViewCoordinates.cpp, ViewAutoresizing.cpp).
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/base/RunLoop.h"
#include "platform/ui/Diagnostics.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutQueue.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Hit testing skips views at or below this alpha (0.01 itself is not hittable).
constexpr double kHitTestAlphaThreshold = 0.01;

// NaN and both infinities fail this test. The setters refuse such values because one of them would
// spread through every frame and transform computed from it.
bool finite(gfx::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool finite(const gfx::Rect& r) {
    return finite(r.origin) && std::isfinite(r.size.width) && std::isfinite(r.size.height);
}
bool finite(const gfx::AffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}
// The determinant is compared with exactly zero, so a very small scale still counts as invertible.
// Scaling x by 0 gives 0 * 1 - 0 * 0 = 0 and does not.
bool invertible(const gfx::AffineTransform& t) {
    return t.a * t.d - t.b * t.c != 0;
}

// This count only grows, whereas viewsAlive also drops in the destructor.
std::atomic<uint64_t> viewsMade{0};
// Draw generations come from one counter, so no two views (nor two states of one) share one.
std::atomic<uint64_t> lastDrawGeneration{0};
// fetch_add returns the old value, so the first generation is 1 and 0 is never handed out. Relaxed
// order is enough because the number only has to be unique; it guards no other data.
uint64_t nextDrawGeneration() {
    return lastDrawGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
}
std::atomic<uint64_t> viewsAlive{0};

} // namespace

// lookGeneration_ copies drawGeneration_, so drawGeneration_ must stay declared first in the
// class: members are initialised in declaration order, not in the order written here.
View::View(gfx::Rect frame) : drawGeneration_(nextDrawGeneration()), lookGeneration_(drawGeneration_) {
    viewsMade.fetch_add(1, std::memory_order_relaxed);
    viewsAlive.fetch_add(1, std::memory_order_relaxed);
    if (!finite(frame)) {
        logWarning("View: non-finite frame " + gfx::toString(frame) + "; using an empty one");
        frame = {};
    }
    frame = frame.standardized();
    // The frame itself is not stored, only split into bounds and centre. A frame of {10, 20, 100,
    // 50} becomes bounds {0, 0, 100, 50} and centre (60, 45).
    bounds_ = {0, 0, frame.size.width, frame.size.height};
    center_ = frame.center();
}

View::~View() {
    viewsAlive.fetch_sub(1, std::memory_order_relaxed);
}

uint64_t View::madeCount() {
    return viewsMade.load(std::memory_order_relaxed);
}
uint64_t View::liveCount() {
    return viewsAlive.load(std::memory_order_relaxed);
}

// ---- Geometry ----

PresentationState View::modelState() const {
    // These are the values last set, not the ones a running animation shows. frame(), hitTest()
    // and subtreeRect() all take their geometry from this snapshot.
    PresentationState s;
    s.bounds = bounds_;
    s.center = center_;
    s.anchorPoint = layer_.anchorPoint_;
    s.transform = transform_;
    s.alpha = alpha_;
    s.backgroundColor = backgroundColor_;
    s.cornerRadius = layer_.cornerRadius_;
    return s;
}

gfx::Rect View::frame() const {
    return modelState().frame();
}

// Works backwards from the wanted frame to a bounds size and a centre, then hands both to their
// own setters, which do the recording, damage and layout work.
void View::setFrame(gfx::Rect frame) {
    if (!finite(frame)) {
        logWarning("View: ignoring non-finite frame " + gfx::toString(frame));
        return;
    }
    frame = frame.standardized();
    gfx::Size size = frame.size;
    // frame() is recomputed from centre and bounds, so its size is off by a
    // rounding error now and then; a frame of that same size only moves the
    // view, and writing its size back would let the bounds drift with every move.
    if (frame.size == this->frame().size) {
        size = bounds_.size;
    } else if (!transform_.isIdentity()) {
        if (!invertible(transform_)) {
            logWarning("View: frame set under a non-invertible transform; keeping the bounds size");
            size = bounds_.size;
        } else {
            // The frame's size is measured in the superview, the bounds size before the transform.
            // Under a scale of 2, a 200 x 100 frame needs bounds of 100 x 50.
            size = transform_.inverted().apply(gfx::Rect{0, 0, frame.size.width, frame.size.height}).size;
        }
    }
    gfx::Point a = layer_.anchorPoint_;
    // This is the transformed box with the anchor point at the origin, so its corner is the offset
    // from centre to frame corner. For size 100 x 50, anchor (0.5, 0.5) and no transform the
    // corner is (-50, -25), and a frame at (10, 20) puts the centre at (60, 45).
    gfx::Rect placed =
        transform_.apply(gfx::Rect{-a.x * size.width, -a.y * size.height, size.width, size.height});
    gfx::Point center{frame.minX() - placed.minX(), frame.minY() - placed.minY()};
    // Each setter returns early on an unchanged value, so a pure move does not touch the bounds or
    // resize the subviews.
    setBoundsSize(size);
    setCenter(center);
}

void View::setBounds(gfx::Rect bounds) {
    if (!finite(bounds)) {
        logWarning("View: ignoring non-finite bounds " + gfx::toString(bounds));
        return;
    }
    if (bounds == bounds_)
        return;
    gfx::Size oldSize = bounds_.size;
    // The area is marked before and after the change: the first mark repaints what the view
    // uncovers, the second what it now covers.
    markDamage();
    record(AnimatedProperty::Bounds, bounds_, bounds);
    bounds_ = bounds;
    // Must come before the second markDamage(), because subtreeRect() is cached by draw generation
    // and would otherwise answer with the old bounds.
    lookDidChange();
    markDamage();
    // A change of origin alone shifts the content without resizing any subview.
    if (!(oldSize == bounds_.size))
        resizeSubviews(oldSize);
}

void View::setBoundsSize(gfx::Size size) {
    setBounds({bounds_.origin, size});
}

void View::setCenter(gfx::Point center) {
    if (!finite(center)) {
        logWarning("View: ignoring non-finite center " + gfx::toString(center));
        return;
    }
    if (center == center_)
        return;
    markDamage();
    record(AnimatedProperty::Center, center_, center);
    center_ = center;
    markDamage();
    // The view's own subtreeRect() is in its own coordinates and stays valid when it moves. Only
    // the rectangles cached by its ancestors go stale.
    placementDidChange();
}

// A transform that cannot be inverted is accepted here. While it is set, setFrame() keeps the
// bounds size and the superview's hitTest() skips this view.
void View::setTransform(gfx::AffineTransform transform) {
    if (!finite(transform)) {
        logWarning("View: ignoring non-finite transform");
        return;
    }
    if (transform == transform_)
        return;
    markDamage();
    record(AnimatedProperty::Transform, transform_, transform);
    transform_ = transform;
    markDamage();
    placementDidChange();
}

// ---- Appearance ----

void View::setAlpha(double alpha) {
    // Only NaN has to be refused, since clamp would pass it through; infinities clamp to 0 or 1.
    if (std::isnan(alpha)) {
        logWarning("View: ignoring NaN alpha");
        return;
    }
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_)
        return;
    record(AnimatedProperty::Alpha, alpha_, alpha);
    alpha_ = alpha;
    markDamage();
    placementDidChange();
}

// Unlike alpha, this change is not passed to record(), so it makes no animation record.
void View::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    markDamage();
    placementDidChange();
}

void View::setClipsToBounds(bool clips) {
    if (clips == clipsToBounds_)
        return;
    // Subviews that reached past the bounds showed there until now.
    markDamage();
    clipsToBounds_ = clips;
    // When clipping is turned off, the second mark is the wider one. It needs the new generation
    // so that subtreeRect() is worked out again with the subviews included.
    lookDidChange();
    markDamage();
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
    if (color == backgroundColor_)
        return;
    record(AnimatedProperty::BackgroundColor, backgroundColor_, color);
    backgroundColor_ = color;
    markDamage();
    lookDidChange();
}

// Searches depth-first, the view itself before its subviews and back subviews before front ones.
// When several views share a tag, the first in that order is returned.
std::shared_ptr<View> View::viewWithTag(int64_t tag) {
    if (tag_ == tag)
        return weak_from_this().lock();
    for (const auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

// ---- Hierarchy ----

View* View::root() {
    View* v = this;
    while (auto parent = v->superview_.lock())
        v = parent.get();
    return v;
}

const View* View::rootView() const {
    return const_cast<View*>(this)->root();
}

std::shared_ptr<Window> View::window() {
    // The walk starts at the view itself, so a window answers itself. A tree whose top is not a
    // Window gives null.
    for (View* v = this; v;) {
        if (auto* w = dynamic_cast<Window*>(v))
            return std::static_pointer_cast<Window>(w->weak_from_this().lock());
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return nullptr;
}

// A view counts as its own descendant. insertSubviewAtIndex() relies on this to refuse a view
// added to itself.
bool View::isDescendantOfView(const View* view) const {
    if (!view)
        return false;
    for (const View* v = this; v;) {
        if (v == view)
            return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

void View::addSubview(std::shared_ptr<View> view) {
    insertSubviewAtIndex(std::move(view), subviews_.size());
}

void View::insertSubviewAtIndex(std::shared_ptr<View> view, size_t index) {
    if (!view)
        return;
    // Adding an ancestor would close a loop of superviews, and walks such as root() would never
    // end.
    if (isDescendantOfView(view.get())) {
        logWarning("View: refusing to add a view to itself or to one of its descendants");
        return;
    }
    // Taken before the tree changes, so that moveToWindow() can tell whether the window really
    // differs.
    auto oldWindow = view->window();
    if (view->superview_.lock().get() == this) {
        // Re-adding to the same parent only moves it.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        size_t from = static_cast<size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // The index counts places before the removal. In [A, B, C], moving A to index 2 becomes
        // index 1 in [B, C] and gives [B, A, C], so A lands before the view that stood at 2.
        if (from < index)
            --index;
        subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
        view->markDamage();
        view->placementDidChange();
        return;
    }
    if (auto old = view->superview_.lock()) {
        // The old place must be marked while the view still hangs there. Once it is unlinked, its
        // path to the screen is gone.
        view->markDamage();
        view->placementDidChange();
        std::erase(old->subviews_, view);
    }
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
    // The parent owns its subviews and they point back weakly, which avoids an ownership cycle.
    // The parent must itself be held by a shared_ptr, or this link stays empty.
    view->superview_ = weak_from_this();
    view->markDamage();
    view->placementDidChange();
    view->setNeedsLayout();
    setNeedsLayout();
    // The hooks run last, when both parents' lists and the superview link already agree, because
    // overrides may look at the tree or change it.
    view->didMoveToSuperview();
    view->moveToWindow(oldWindow);
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent)
        return;
    auto self = shared_from_this(); // the parent's reference may be the last one
    auto oldWindow = window();
    // Has to precede the unlinking: a view without a window marks nothing, and its picture would
    // stay on the screen.
    markDamage();
    placementDidChange();
    std::erase(parent->subviews_, self);
    superview_.reset();
    parent->setNeedsLayout();
    didMoveToSuperview();
    moveToWindow(oldWindow);
}

void View::moveToWindow(const std::shared_ptr<Window>& oldWindow) {
    // A move between parents in the same window calls no window hook.
    if (window() == oldWindow)
        return;
    // Hooks may change the tree: walk a copy.
    std::vector<std::shared_ptr<View>> stack{shared_from_this()};
    while (!stack.empty()) {
        auto v = stack.back();
        stack.pop_back();
        // A parent's hook runs before those of its subviews. The stack takes the last pushed
        // first, so among siblings the front-most is told first.
        v->didMoveToWindow();
        for (const auto& sub : v->subviews_)
            stack.push_back(sub);
    }
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    // Already in front: the order and the picture stay as they are.
    if (it == subviews_.end() || it + 1 == subviews_.end())
        return;
    // Rotation keeps the order of the others: bringing B forward in [A, B, C] gives [A, C, B].
    std::rotate(it, it + 1, subviews_.end());
    view->markDamage();
    view->placementDidChange();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end() || it == subviews_.begin())
        return;
    std::rotate(subviews_.begin(), it, it + 1);
    view->markDamage();
    view->placementDidChange();
}

// ---- Layout ----

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Marks the path from the root, so that a layoutIfNeeded() started higher up finds its way
    // down to this view.
    for (auto parent = superview_.lock(); parent; parent = parent->superview())
        parent->descendantNeedsLayout_ = true;
    auto self = weak_from_this();
    // No shared_ptr owns the view yet while its constructor runs. The flag stays set, but the view
    // cannot be queued.
    if (self.expired())
        return;
    LayoutQueue::shared().add(std::move(self));
}

void View::layoutIfNeeded() {
    if (!needsLayout_ && !descendantNeedsLayout_)
        return;
    auto self = weak_from_this().lock(); // a controller hook may drop the last reference
    // inLayout_ keeps a layoutIfNeeded() called from within layoutSubviews() from running this
    // block again; such a call goes straight on to the subviews.
    if (needsLayout_ && !inLayout_) {
        // Cleared before the hooks run, so a setNeedsLayout() made during layout survives for a
        // later pass.
        needsLayout_ = false;
        inLayout_ = true;
        if (controller_)
            controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_)
            controller_->viewDidLayoutSubviews();
        inLayout_ = false;
    }
    // Cleared before the walk: a view marked while it runs marks this one again.
    descendantNeedsLayout_ = false;
    // Laying out one subview may add, remove or move others. The copy keeps the loop valid, and
    // the superview check skips those that have left.
    auto subviews = subviews_;
    for (const auto& sub : subviews)
        if (sub->superview_.lock().get() == this)
            sub->layoutIfNeeded();
}

void View::sizeToFit() {
    gfx::Size s = sizeThatFits(bounds_.size);
    gfx::Rect f = frame();
    // Going through setFrame() keeps the top-left corner in place; the centre moves instead.
    setFrame({f.origin, s});
}

// ---- Hit testing ----

std::shared_ptr<View> View::hitTest(gfx::Point point, const Event* event) {
    // Returning before the subviews are asked means a hidden, disabled or nearly transparent view
    // takes its whole subtree out of hit testing.
    if (hidden_ || !userInteractionEnabled_ || alpha_ <= kHitTestAlphaThreshold)
        return nullptr;
    if (isBlockedByAnimation())
        return nullptr;
    // Subviews that reach outside this view get no touches there, even when they are drawn, unless
    // pointInside() is overridden.
    if (!pointInside(point, event))
        return nullptr;
    auto subviews = subviews_;
    // Later subviews lie in front, so the list is walked backwards and the front-most hit wins.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        // Model geometry is used, so during an animation a view is hit at its final place. Without
        // an inverse the point cannot be brought into the subview's coordinates.
        gfx::AffineTransform toSub = (*it)->modelState().toSuperview();
        if (!invertible(toSub))
            continue;
        if (auto hit = (*it)->hitTest(toSub.inverted().apply(point), event))
            return hit;
    }
    return weak_from_this().lock();
}

bool View::isBlockedByAnimation() const {
    double now = base::RunLoop::main().now();
    // One running animation without AllowUserInteraction is enough to block the view, and through
    // hitTest() its subviews too.
    for (const auto& r : records_)
        if (r.isRunningAt(now) && !(r.options & AnimationOption::AllowUserInteraction))
            return true;
    return false;
}

bool View::pointInside(gfx::Point point, const Event*) {
    return bounds_.contains(point);
}

// ---- Gestures and touches ----

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer)
        return;
    if (auto old = recognizer->view()) {
        if (old.get() == this)
            return;
        // A recogniser belongs to one view at a time, so it leaves the old one first. Adding it
        // again to the same view changes nothing, its place in the list included.
        old->removeGestureRecognizer(recognizer);
    }
    recognizers_.push_back(recognizer);
    recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end())
        return;
    // The argument may refer to the very element being erased, so a copy keeps the recogniser
    // alive for setView().
    auto keep = *it;
    recognizers_.erase(it);
    keep->setView({});
}

// The four default touch handlers pass the touches up to the superview until an override takes
// them or the top of the tree is reached. An override that wants them to go on must call the base
// method.
void View::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (auto parent = superview())
        parent->touchesBegan(touches, event);
}
void View::touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (auto parent = superview())
        parent->touchesMoved(touches, event);
}
void View::touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (auto parent = superview())
        parent->touchesEnded(touches, event);
}
void View::touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (auto parent = superview())
        parent->touchesCancelled(touches, event);
}

// ---- Drawing and damage ----

void View::drawContent(gfx::DrawingContext&, const PresentationState&) const {}

void View::setNeedsDisplay() {
    lookDidChange();
    // Only the view's own content is redrawn, so its bounds are enough; subtreeRect() would
    // repaint the subviews' overhang as well.
    markDirtyOnScreen(bounds_);
}

DisplayTracker* View::displayTracker() const {
    auto* window = dynamic_cast<const Window*>(rootView());
    return window ? &window->screen().displayTracker() : nullptr;
}

void View::markDirtyOnScreen(const gfx::Rect& rect) const {
    if (auto* tracker = displayTracker())
        tracker->markDirty(transformToScreen().apply(rect));
}

void View::lookDidChange() {
    drawGeneration_ = nextDrawGeneration();
    // The look generation moves only with the view's own appearance, the draw generation also when
    // something below it changes. Comparing the two tells these cases apart.
    lookGeneration_ = drawGeneration_;
    placementDidChange();
}

void View::placementDidChange() {
    // Starts at the parent: a new position, alpha or order changes what the ancestors show, not
    // what this view draws inside itself.
    for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock())
        parent->drawGeneration_ = nextDrawGeneration();
}

const gfx::Rect& View::subtreeRect() const {
    // Everything it depends on moves the draw generation on (a subview's placement included).
    if (subtreeRectGeneration_ == drawGeneration_)
        return subtreeRect_;
    // With bounds {0, 0, 100, 50} and a subview framed {90, 0, 30, 50}, the union is {0, 0, 120,
    // 50}. Hidden subviews are counted too, so the result may be larger than what is visible.
    gfx::Rect r = bounds_;
    // Subviews may reach outside their parent unless it clips.
    if (!clipsToBounds_)
        for (const auto& sub : subviews_)
            r = r.unionWith(sub->modelState().toSuperview().apply(sub->subtreeRect()));
    subtreeRect_ = r;
    subtreeRectGeneration_ = drawGeneration_;
    return subtreeRect_;
}

void View::markDamage() {
    const View* top = rootView();
    auto* window = dynamic_cast<const Window*>(top);
    if (!window)
        return;
    DisplayTracker& tracker = window->screen().displayTracker();
    // The view is the window itself here, so the whole display is marked without working out a
    // rectangle.
    if (top == this) {
        tracker.markAllDirty();
        return;
    }
    tracker.markDirty(transformToScreen().apply(subtreeRect()));
}

// ---- Description ----

std::string View::description() const {
    char buf[256];
    gfx::Rect f = frame();
    // snprintf cuts the text at 255 characters, so a very long class name shortens the line
    // instead of overrunning the buffer.
    std::snprintf(buf, sizeof buf, "<%s %p frame=%s alpha=%g%s%s>", className().c_str(),
                  static_cast<const void*>(this), gfx::toString(f).c_str(), alpha_, hidden_ ? " hidden" : "",
                  userInteractionEnabled_ ? "" : " no-interaction");
    return buf;
}

void View::dumpInto(std::string& out, int depth) const {
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += indent + description() + "\n";
    double now = base::RunLoop::main().now();
    for (const auto& r : records_) {
        // Records that are not running at this moment are left out of the dump.
        if (!r.isRunningAt(now))
            continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, " start %g delay %g duration %g curve %d", r.start, r.delay,
                      r.duration, static_cast<int>(r.curve));
        out += indent + "  ~ " + animatedPropertyName(r.property) + " " + toString(r.from) + " -> " +
               toString(r.to) + buf + "\n";
    }
    for (const auto& key : layer_.animationKeys())
        out += indent + "  ~ layer animation \"" + key + "\"\n";
    if (transition_ && now < transition_->start + transition_->duration)
        out += indent + "  ~ transition\n";
    // Subviews are printed from back to front, each level indented by two more spaces.
    for (const auto& sub : subviews_)
        sub->dumpInto(out, depth + 1);
}

std::string View::dumpTree() const {
    std::string out;
    dumpInto(out, 0);
    return out;
}

} // namespace ui
