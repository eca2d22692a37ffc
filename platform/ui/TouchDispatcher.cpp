/*
 * Carries raw finger input to gesture recognisers and to the views under the fingers. Each
 * dispatch updates the live touches, offers new ones to the recognisers of the hit view and its
 * ancestors, then delivers phase by phase, recognisers first. A per-touch delivery record tracks
 * what the view has been sent, so a Began or Ended can be held while a delaying recogniser is
 * undecided. The coordinator's callbacks change those records from outside the normal path:
 * recognition takes touches away from views, and a decision releases what was held.
 */
#include "platform/ui/TouchDispatcher.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

bool isFinished(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Cancelled;
}

// The member pointer picks which delay is asked about, so one test serves both Began and Ended.
// Disabled recognisers and those past Possible no longer hold anything back.
bool anyUndecided(const Touch& touch, bool (GestureRecognizer::*flag)() const) {
    for (auto& r : touch.gestureRecognizers())
        if (r->isEnabled() && (r.get()->*flag)() && r->state() == GestureRecognizerState::Possible)
            return true;
    return false;
}

// NaN, infinite and negative readings all become 0, so views and recognisers get a finite force.
double sanitizedForce(double f) {
    return std::isfinite(f) && f > 0 ? f : 0;
}

} // namespace

TouchDispatcher::TouchDispatcher(WindowList windows) : windows_(std::move(windows)) {
    coordinator_.onWillRecognize = [this](GestureRecognizer&,
                                          const std::vector<std::shared_ptr<Touch>>& touches) {
        takeFromViews(touches);
    };
    coordinator_.onDecision = [this] { flushHeld(); };
}

TouchDispatcher& TouchDispatcher::shared() {
    // The list is a function, asked again for each landing, so windows added or removed later are
    // taken into account.
    static TouchDispatcher dispatcher([] { return Application::shared().windows(); });
    return dispatcher;
}

// Undoes the window's placement: the offset from its centre goes through the inverse transform,
// then is added to the anchor's place in the bounds. With bounds 200 × 100 at the origin, anchor
// (0.5, 0.5), centre (300, 200) and no transform, screen (310, 220) gives local (10, 20) and
// window (110, 70).
gfx::Point TouchDispatcher::screenToWindow(const Window& window, gfx::Point screen) {
    auto b = window.bounds();
    auto anchor = window.layer().anchorPoint();
    auto center = window.center();
    auto local = window.transform().inverted().apply(gfx::Point{screen.x - center.x, screen.y - center.y});
    return {b.origin.x + anchor.x * b.size.width + local.x, b.origin.y + anchor.y * b.size.height + local.y};
}

std::vector<std::shared_ptr<Touch>> TouchDispatcher::touches() const {
    std::vector<std::shared_ptr<Touch>> out;
    for (auto& [id, t] : live_)
        out.push_back(t);
    return out;
}

// The first window in list order whose hit test finds a view gets the finger for its whole life.
// If none does, the touch still exists, with no view or window and its location left in screen
// points, so its later phases find a live entry.
std::shared_ptr<Touch> TouchDispatcher::beginTouch(const RawTouch& raw, double now) {
    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
    gfx::Point inWindow = raw.location;
    for (auto& w : windows_ ? windows_() : std::vector<std::shared_ptr<Window>>{}) {
        if (!w)
            continue;
        auto p = screenToWindow(*w, raw.location);
        if (auto hit = w->hitTest(p, nullptr)) {
            window = w;
            view = hit;
            inWindow = p;
            break;
        }
    }
    auto touch = std::make_shared<Touch>(raw.id, now, inWindow, window, view);
    touch->update(TouchPhase::Began, now, inWindow, sanitizedForce(raw.force),
                  sanitizedForce(raw.maximumPossibleForce));
    bool near = std::hypot(raw.location.x - lastEndLocation_.x, raw.location.y - lastEndLocation_.y) <=
                kMultiTapDistance;
    // Counts on from the last lift of whichever finger it was. After a lift with count 1, landing
    // 0.2 s later and 30 points away gives 2; landing 0.5 s later, or 60 points away, gives 1.
    touch->setTapCount(now - lastEndTime_ <= kMultiTapInterval && near ? lastTapCount_ + 1 : 1);
    return touch;
}

// All touches are updated before any handler runs, so handlers see the whole moment and not half
// of it. Entries that make no sense for the live set (a second Began, a move of a finger that is
// not down) are logged and skipped while the rest go on.
void TouchDispatcher::dispatch(const RawTouchEvent& raw) {
    double now = base::RunLoop::main().now();
    std::map<TouchPhase, std::vector<std::shared_ptr<Touch>>> byPhase;
    std::vector<std::shared_ptr<Touch>> landed;
    for (auto& r : raw.touches) {
        if (!std::isfinite(r.location.x) || !std::isfinite(r.location.y)) {
            base::log("touch: finger " + std::to_string(r.id) + " skipped: location is not a number");
            continue;
        }
        auto it = live_.find(r.id);
        if (r.phase == TouchPhase::Began) {
            if (it != live_.end()) {
                base::log("touch: finger " + std::to_string(r.id) + " skipped: it is already down");
                continue;
            }
            auto touch = beginTouch(r, now);
            live_[r.id] = touch;
            lastScreen_[r.id] = r.location;
            // The record must exist before recognisers are offered the touch, because both taking
            // it from the view and delivering to the view look it up.
            deliveries_.push_back({touch});
            landed.push_back(touch);
            byPhase[TouchPhase::Began].push_back(touch);
            continue;
        }
        if (it == live_.end()) {
            base::log("touch: finger " + std::to_string(r.id) + " skipped: it is not down");
            continue;
        }
        auto& touch = it->second;
        lastScreen_[r.id] = r.location;
        gfx::Point inWindow = r.location;
        if (auto w = touch->window())
            inWindow = screenToWindow(*w, r.location);
        touch->update(r.phase, now, inWindow, sanitizedForce(r.force),
                      sanitizedForce(r.maximumPossibleForce));
        byPhase[r.phase].push_back(touch);
        if (r.phase == TouchPhase::Ended) {
            lastEndTime_ = now;
            lastEndLocation_ = r.location;
            lastTapCount_ = touch->tapCount();
        } else if (r.phase == TouchPhase::Cancelled) {
            // A cancelled finger is no tap: the far-past end time makes the next landing count as
            // 1.
            lastTapCount_ = 0;
            lastEndTime_ = -1e300;
        }
    }
    if (byPhase.empty())
        return;

    std::vector<std::shared_ptr<Touch>> all;
    // Fingers lifting now are still in live_, so the event includes them; they are removed only
    // after delivery.
    for (auto& [id, t] : live_)
        all.push_back(t);
    Event event(now, all);

    for (auto& touch : landed) {
        // The hit view's recognisers first, then each ancestor's.
        std::vector<std::shared_ptr<GestureRecognizer>> candidates;
        for (auto v = touch->view(); v; v = v->superview())
            for (auto& r : v->gestureRecognizers())
                candidates.push_back(r);
        coordinator_.touchBegan(touch, candidates);
    }
    // The fixed order means that when one finger lands as another lifts, the landing is delivered
    // first.
    for (auto phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled}) {
        auto found = byPhase.find(phase);
        if (found == byPhase.end())
            continue;
        // Recognisers see every phase before the views do.
        coordinator_.deliver(phase, found->second, event);
        deliverToViews(phase, found->second, event);
    }
    // A touch whose Ended is being held leaves live_ here too, but its delivery record keeps it
    // alive until the view has been told.
    for (auto it = live_.begin(); it != live_.end();) {
        if (!isFinished(it->second->phase())) {
            ++it;
            continue;
        }
        lastScreen_.erase(it->first);
        it = live_.erase(it);
    }
    coordinator_.settle();
}

void TouchDispatcher::cancelAllTouches() {
    // Collected first because dispatch erases from live_. Going through dispatch gives recognisers
    // and views the cancellation by the usual route.
    RawTouchEvent raw;
    for (auto& [id, t] : live_)
        raw.touches.push_back({id, TouchPhase::Cancelled, lastScreen_[id], 0, 0});
    if (!raw.touches.empty())
        dispatch(raw);
}

TouchDispatcher::ViewDelivery* TouchDispatcher::deliveryFor(const Touch& touch) {
    for (auto& d : deliveries_)
        if (d.touch.get() == &touch)
            return &d;
    return nullptr;
}

void TouchDispatcher::send(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                           const Event& event) {
    // One call per hit view, with that view's touches.
    std::vector<std::pair<std::shared_ptr<View>, std::vector<std::shared_ptr<Touch>>>> groups;
    for (auto& t : touches) {
        auto v = t->view();
        if (!v)
            continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](auto& e) { return e.first == v; });
        if (g == groups.end())
            groups.push_back({v, {t}});
        else
            g->second.push_back(t);
    }
    for (auto& [view, ts] : groups) {
        switch (phase) {
        case TouchPhase::Began:
            view->touchesBegan(ts, event);
            break;
        case TouchPhase::Moved:
            view->touchesMoved(ts, event);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(ts, event);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(ts, event);
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
}

// First decides for every touch, then sends. Handlers can cause deliveries_ to change, so none may
// run while d points into it.
void TouchDispatcher::deliverToViews(TouchPhase phase, const std::vector<std::shared_ptr<Touch>>& touches,
                                     const Event& event) {
    std::map<TouchPhase, std::vector<std::shared_ptr<Touch>>> out;
    for (auto& t : touches) {
        auto* d = deliveryFor(*t);
        if (!d || d->done)
            continue;
        switch (phase) {
        case TouchPhase::Began:
            if (anyUndecided(*t, &GestureRecognizer::delaysTouchesBegan)) {
                d->beganHeld = true;
            } else {
                d->began = true;
                out[TouchPhase::Began].push_back(t);
            }
            break;
        case TouchPhase::Moved:
            // Moves during a held Began are dropped, not queued. The touch object is shared and
            // keeps being updated, so a late Began shows its latest location.
            if (d->began)
                out[TouchPhase::Moved].push_back(t);
            break;
        case TouchPhase::Ended:
            if (anyUndecided(*t, &GestureRecognizer::delaysTouchesEnded)) {
                d->endHeld = true;
                break;
            }
            // The end may go out while Began is still held. Both are then queued, and the sending
            // loop below puts Began first, so the view never gets an end without a beginning.
            if (d->beganHeld) {
                d->beganHeld = false;
                d->began = true;
                out[TouchPhase::Began].push_back(t);
            }
            out[TouchPhase::Ended].push_back(t);
            d->done = true;
            break;
        case TouchPhase::Cancelled:
            // A view that was never sent Began hears nothing of the cancellation.
            if (d->began)
                out[TouchPhase::Cancelled].push_back(t);
            d->done = true;
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
    for (auto p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled})
        if (auto it = out.find(p); it != out.end())
            send(p, it->second, event);
    std::erase_if(deliveries_, [](const ViewDelivery& d) { return d.done; });
}

// Ends the view's part in these touches once a recogniser claims them. Views that got Began are
// sent Cancelled; a held Began or Ended is simply discarded. Records are removed before sending,
// so a handler that leads back here cannot cancel the same touch twice.
void TouchDispatcher::takeFromViews(const std::vector<std::shared_ptr<Touch>>& touches) {
    std::vector<std::shared_ptr<Touch>> cancelled;
    for (auto& t : touches) {
        auto* d = deliveryFor(*t);
        if (!d || d->done)
            continue;
        if (d->began)
            cancelled.push_back(t);
        d->done = true;
    }
    std::erase_if(deliveries_, [](const ViewDelivery& d) { return d.done; });
    if (!cancelled.empty())
        send(TouchPhase::Cancelled, cancelled, Event(base::RunLoop::main().now(), cancelled));
}

void TouchDispatcher::flushHeld() {
    // A decision made while flushing (a view handler disabling a recogniser)
    // is picked up by the loop below rather than by a nested flush.
    if (flushing_)
        return;
    flushing_ = true;
    bool progressed = true;
    // Repeats until a pass releases nothing, since the handlers called may settle further
    // recognisers. A quick tap with both ends held is released in one pass, Began before Ended;
    // the next pass finds nothing and stops.
    while (progressed) {
        progressed = false;
        std::vector<std::shared_ptr<Touch>> began, ended;
        for (auto& d : deliveries_) {
            if (d.done)
                continue;
            if (d.beganHeld && !anyUndecided(*d.touch, &GestureRecognizer::delaysTouchesBegan)) {
                d.beganHeld = false;
                d.began = true;
                began.push_back(d.touch);
            }
            // An end waits as long as its own Began is held, even if no recogniser delays the end
            // any more.
            if (d.endHeld && !d.beganHeld &&
                !anyUndecided(*d.touch, &GestureRecognizer::delaysTouchesEnded)) {
                d.endHeld = false;
                d.done = true;
                ended.push_back(d.touch);
            }
        }
        std::erase_if(deliveries_, [](const ViewDelivery& d) { return d.done; });
        if (began.empty() && ended.empty())
            break;
        progressed = true;
        auto touchesNow = began;
        touchesNow.insert(touchesNow.end(), ended.begin(), ended.end());
        Event event(base::RunLoop::main().now(), touchesNow);
        if (!began.empty())
            send(TouchPhase::Began, began, event);
        if (!ended.empty())
            send(TouchPhase::Ended, ended, event);
    }
    flushing_ = false;
}

} // namespace ui
