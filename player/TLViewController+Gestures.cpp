// TLViewController: moving, pinching and swiping the player, and its answers
// as the delegate of its recognisers.
#include "player/TLViewController.h"

#include "controls/QVForceTouchGestureRecognizer.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/PointText.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"
#include "player/PlayerState.h"

#include <cmath>

namespace {

constexpr float kMinimumScale = 0.75f;
constexpr float kMaximumScale = 1.25f;

bool containsRect(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// Pushes a frame that sticks out back against the edge it crossed (the top
// and left edges first).
gfx::Rect clampedInto(gfx::Rect frame, const gfx::Rect& room) {
    if (frame.origin.y < room.origin.y)
        frame.origin.y = 0;
    else if (frame.origin.y + frame.size.height > room.size.height)
        frame.origin.y = room.size.height - frame.size.height;
    if (frame.origin.x < room.origin.x)
        frame.origin.x = 0;
    else if (frame.origin.x + frame.size.width > room.size.width)
        frame.origin.x = room.size.width - frame.size.width;
    return frame;
}

// The inverse of layoutTunelet's placement. A container with no free room on
// an axis gives 0 there: the division would not give a number, and that
// would end up in the settings file.
gfx::Point centreReference(gfx::Point centre, gfx::Size size, gfx::Size room) {
    auto axis = [](double c, double extent, double roomExtent) {
        double free = std::floor(roomExtent - extent);
        return free > 0 ? std::ceil(c - extent * 0.5) / free : 0.0;
    };
    return {axis(centre.x, size.width, room.width), axis(centre.y, size.height, room.height)};
}

} // namespace

void TLViewController::moveTunelet(ui::PanGestureRecognizer& recognizer) {
    auto player = recognizer.view();
    auto parent = player ? player->superview() : nullptr;
    if (!parent)
        return;
    gfx::Point t = recognizer.translationInView(parent.get());
    gfx::Rect room = parent->bounds();
    gfx::Rect moved = player->frame().offsetBy(t.x, t.y);
    if (!containsRect(room, moved))
        moved = clampedInto(moved, room);
    player->setFrame(moved);

    gfx::Point ref = centreReference(player->center(), moved.size, room.size);
    const char* key = isGrabber_ ? "grabberCenterRef" : "tuneletCenterRef";
    (isGrabber_ ? grabberCenterRef : tuneletCenterRef) = ref;
    if (preferences)
        preferences->setObject(key, base::Value(NSStringFromCGPoint(ref)));
    recognizer.setTranslation({0, 0}, parent.get());
    if (recognizer.state() == ui::GestureRecognizerState::Ended && preferences)
        preferences->synchronize();
}

void TLViewController::scalePlayer(ui::PinchGestureRecognizer& recognizer) {
    using State = ui::GestureRecognizerState;
    auto player = recognizer.view();
    auto parent = player ? player->superview() : nullptr;
    if (!parent)
        return;
    State state = recognizer.state();
    if (state == State::Began)
        lastScale_ = float(recognizer.scale());
    if (state == State::Began || state == State::Changed) {
        // The horizontal factor, not "transform.scale": that key averages in
        // the z factor of 1, and a bound checked against it would let the
        // player grow past 1.25.
        float current = float(player->layer().valueForKeyPath("transform.scale.x").value_or(1));
        float s = float(recognizer.scale());
        float f = 1 - (lastScale_ - s);
        if (!(f < kMaximumScale / current))
            f = kMaximumScale / current;
        if (!(f > kMinimumScale / current))
            f = kMinimumScale / current;
        std::weak_ptr<ui::View> weakPlayer = player;
        base::MainQueue::async([weakPlayer, f] {
            if (auto view = weakPlayer.lock())
                view->setTransform(view->transform().scaled(f, f));
        });
        player->setFrame(clampedInto(player->frame(), parent->bounds()));
        lastScale_ = s;
        // The scale the player shows once the step above has run, so that a
        // layout right after the gesture does not take the last step back.
        tuneletScale = float(player->transform().a * f);
        if (preferences)
            preferences->setFloat("tuneletScale", tuneletScale);
    }
    if (state == State::Ended && preferences)
        preferences->synchronize();
}

void TLViewController::didSwipe(ui::SwipeGestureRecognizer& recognizer) {
    switch (recognizer.direction()) {
    case ui::SwipeDirection::Right:
        previous();
        break;
    case ui::SwipeDirection::Left:
        next();
        break;
    case ui::SwipeDirection::Up:
        setPlayerOpen(true);
        playerWantsOpening_ = true;
        break;
    case ui::SwipeDirection::Down:
        setPlayerOpen(false);
        playerWantsOpening_ = false;
        break;
    default:
        break;
    }
}

bool TLViewController::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) {
    return !dynamic_cast<QVForceTouchGestureRecognizer*>(&recognizer) &&
           !dynamic_cast<QVForceTouchGestureRecognizer*>(&other);
}

bool TLViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch&) {
    return true;
}

bool TLViewController::gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(
    ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) {
    auto view = recognizer.view();
    if (!view || !view->superview())
        return false;
    // A recogniser with no view is outside the player too.
    auto otherView = other.view();
    return !otherView || !otherView->isDescendantOfView(view.get());
}
