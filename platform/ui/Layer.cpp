/*
 * Keeps a view's drawing properties and its running animations, while position and masking are
 * passed through to the owning view. The numeric setters ignore non-finite or unchanged values,
 * then store the new one and tell the owner what to refresh. addAnimation stores a completed
 * private copy under a key, with an end timer if its length is finite. Expiry, replacement and
 * explicit removal all go through finish, which takes the entry out and queues its stop handler.
 */
#include "platform/ui/Layer.h"

#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Diagnostics.h"
#include "platform/ui/View.h"

namespace ui {

namespace {
constexpr double kDefaultLayerAnimationDuration = 0.25;

bool isFinite(double v) {
    return std::isfinite(v);
}
} // namespace

// The end timers capture a raw this, so they must be stopped before the layer goes away. Stop
// handlers are not called here.
Layer::~Layer() {
    for (auto& [key, entry] : animations_)
        if (entry.endTimer)
            entry.endTimer->invalidate();
}

void Layer::setCornerRadius(double r) {
    if (!isFinite(r)) {
        logWarning("Layer: ignoring non-finite corner radius");
        return;
    }
    if (r == cornerRadius_)
        return;
    // Has to run before the assignment, while cornerRadius_ still holds the starting value to
    // record.
    owner_.record(AnimatedProperty::CornerRadius, cornerRadius_, r);
    cornerRadius_ = r;
    owner_.markDamage();
    owner_.lookDidChange();
}

void Layer::setBorderWidth(double w) {
    if (!isFinite(w) || w == borderWidth_)
        return;
    borderWidth_ = w;
    owner_.markDamage();
    owner_.lookDidChange();
}

void Layer::setBorderColor(gfx::Color c) {
    if (c == borderColor_)
        return;
    borderColor_ = c;
    owner_.markDamage();
    owner_.lookDidChange();
}

bool Layer::masksToBounds() const {
    return owner_.clipsToBounds();
}
void Layer::setMasksToBounds(bool m) {
    owner_.setClipsToBounds(m);
}

void Layer::setZPosition(double z) {
    if (!isFinite(z) || z == zPosition_)
        return;
    zPosition_ = z;
    // A new z position can change which sibling is on top, so the superview is marked and not just
    // this view.
    if (auto parent = owner_.superview())
        parent->markDamage();
    owner_.placementDidChange();
}

gfx::Point Layer::position() const {
    return owner_.center();
}
void Layer::setPosition(gfx::Point p) {
    owner_.setCenter(p);
}

void Layer::setAnchorPoint(gfx::Point a) {
    if (!isFinite(a.x) || !isFinite(a.y) || a == anchorPoint_)
        return;
    // Marked before and after the change, because moving the anchor shifts the view and both the
    // old and the new area need repainting.
    owner_.markDamage();
    anchorPoint_ = a;
    owner_.markDamage();
    owner_.placementDidChange();
}

std::optional<double> Layer::valueForKeyPath(const std::string& keyPath) const {
    gfx::AffineTransform t = owner_.transform();
    // Lengths of the transformed axes, so rotation does not affect them and mirroring loses its
    // sign. A scale of 2 turned by 90 degrees still reads 2 per axis, and "transform.scale" gives
    // (2 + 2 + 1) / 3, about 1.67.
    double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    if (keyPath == "transform.scale")
        return (sx + sy + 1) / 3;
    if (keyPath == "transform.scale.x")
        return sx;
    if (keyPath == "transform.scale.y")
        return sy;
    if (keyPath == "transform.scale.z")
        return 1.0;
    if (keyPath == "position.x")
        return owner_.center().x;
    if (keyPath == "position.y")
        return owner_.center().y;
    if (keyPath == "opacity")
        return owner_.alpha();
    if (keyPath == "cornerRadius")
        return cornerRadius_;
    if (keyPath == "zPosition")
        return zPosition_;
    if (keyPath == "borderWidth")
        return borderWidth_;
    return std::nullopt;
}

void Layer::addAnimation(std::shared_ptr<BasicAnimation> animation, const std::string& key) {
    if (!animation)
        return;
    const std::string& path = animation->keyPath();
    auto property = propertyForLayerKeyPath(path);
    if (!property) {
        logWarning("Layer: no animation support for key path \"" + path + "\"; ignored");
        return;
    }
    AnimatableValue model;
    AnimatableValue current;
    if (*property == AnimatedProperty::Center) {
        model = owner_.center();
        current = owner_.presentation().center;
    } else {
        model = owner_.alpha();
        current = owner_.presentation().alpha;
    }
    // The defaults filled in below go into a copy, leaving the caller's object unchanged and free
    // to be reused.
    auto copy = std::make_shared<BasicAnimation>(*animation);
    // A missing start is the presented value and a missing end the model value. Both were read
    // before the old animation under this key is removed further down.
    if (!copy->from_)
        copy->from_ = current;
    if (!copy->to_)
        copy->to_ = model;
    // The values must hold the same kind as the model, a point for the center or a number for
    // alpha. Returning here leaves an animation already under the key running.
    if (copy->from_->index() != model.index() || copy->to_->index() != model.index()) {
        logWarning("Layer: animation values do not match key path \"" + path + "\"; ignored");
        return;
    }
    // Written as a negated comparison so that NaN is caught along with zero and negative
    // durations.
    if (!(copy->timing_.duration > 0) || !isFinite(copy->timing_.duration))
        copy->timing_.duration = kDefaultLayerAnimationDuration;
    if (std::isnan(copy->timing_.repeatCount) || copy->timing_.repeatCount < 0)
        copy->timing_.repeatCount = 0;
    copy->beginTime_ = base::RunLoop::main().now();

    std::string slot = key;
    // The counter is shared by all layers; the generated names "#1", "#2" and so on appear in
    // animationKeys and can be used for removal.
    if (slot.empty()) {
        // Unnamed animations never replace each other.
        static uint64_t counter = 0;
        slot = "#" + std::to_string(++counter);
    }
    // Must come before the new entry is stored: the old timer carries the same slot name and would
    // otherwise end the new animation early.
    removeAnimationForKey(slot);

    Entry entry{copy, *property, nullptr};
    double active = copy->timing_.activeDuration();
    // An animation of infinite length gets no timer and stays until it is removed or replaced.
    if (std::isfinite(active)) {
        entry.endTimer =
            base::Timer::scheduled(active, false, [this, slot](base::Timer&) { finish(slot, true); });
    }
    animations_[slot] = std::move(entry);
    Animator::shared().viewStartedAnimating(owner_.weak_from_this().lock());
    owner_.markDamage();
    owner_.placementDidChange();
}

void Layer::removeAnimationForKey(const std::string& key) {
    finish(key, false);
}

void Layer::removeAllAnimations() {
    // Looks up the first entry afresh each time, because finish erases it and invalidates its
    // iterator.
    while (!animations_.empty())
        finish(animations_.begin()->first, false);
}

void Layer::finish(const std::string& key, bool finished) {
    auto it = animations_.find(key);
    if (it == animations_.end())
        return;
    Entry entry = std::move(it->second);
    animations_.erase(it);
    if (entry.endTimer)
        entry.endTimer->invalidate();
    // The handler runs on a later turn, after the entry is gone, so it may add or remove
    // animations itself. It captures nothing of the layer and can outlive it.
    if (auto handler = entry.animation->didStop_)
        base::MainQueue::async([handler, finished] { handler(finished); });
    owner_.markDamage();
    owner_.placementDidChange();
}

std::shared_ptr<const BasicAnimation> Layer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : animations_)
        keys.push_back(key);
    return keys;
}

} // namespace ui
