/*
 * Keeps a window's visibility, level, root view and orientation in step with the Application and
 * the screen. Visibility runs through setHidden, which updates the view's flag first and then
 * reports the change; makeKeyAndVisible shows the window that way before asking for key status.
 * Changes of visibility, level or orientation, and destruction, mark the whole screen dirty. A
 * window must be owned by a shared_ptr for its showing to reach the Application.
 */
#include "platform/ui/Window.h"

#include <numbers>

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace ui {

// The qualified View::setHidden call bypasses this class's override, so construction reports
// nothing to the Application.
Window::Window(gfx::Rect frame, Screen& screen)
    : View(frame.isEmpty() ? screen.bounds() : frame), screen_(&screen) {
    // Windows start hidden, as on the platform.
    View::setHidden(true);
}

Window::~Window() {
    screen_->displayTracker().markAllDirty();
}

void Window::setWindowLevel(double level) {
    if (level == level_)
        return;
    level_ = level;
    screen_->displayTracker().markAllDirty();
}

void Window::setHidden(bool hidden) {
    bool changed = hidden != isHidden();
    View::setHidden(hidden);
    if (!changed)
        return;
    // Null when no shared_ptr owns the window; a showing then goes unreported, while a hiding is
    // still reported by reference.
    auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
    if (hidden) {
        Application::shared().windowHidden(*this);
    } else if (self) {
        static uint64_t showCounter = 0;
        // Stamped before windowShown so the new order is already readable there. The counter is
        // shared by all windows and starts at 1, leaving 0 for one never stamped.
        showOrder_ = ++showCounter;
        Application::shared().windowShown(self);
    }
    screen_->displayTracker().markAllDirty();
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    if (auto self = weak_from_this().lock())
        Application::shared().makeKey(std::static_pointer_cast<Window>(self));
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == rootViewController_)
        return;
    // Testing isViewLoaded first avoids loading the old view just to remove it.
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        auto old = rootViewController_->view();
        if (old->superview().get() == this)
            old->removeFromSuperview();
    }
    rootViewController_ = std::move(controller);
    if (!rootViewController_)
        return;
    auto view = rootViewController_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(view);
}

void Window::rotateToOrientation(InterfaceOrientation orientation, double duration) {
    double angle;
    bool landscape = false;
    switch (orientation) {
    case InterfaceOrientation::Portrait:
        angle = 0;
        break;
    case InterfaceOrientation::PortraitUpsideDown:
        angle = std::numbers::pi;
        break;
    case InterfaceOrientation::LandscapeRight:
        angle = std::numbers::pi / 2;
        landscape = true;
        break;
    case InterfaceOrientation::LandscapeLeft:
        angle = -std::numbers::pi / 2;
        landscape = true;
        break;
    default:
        return;
    }
    gfx::Rect screen = screen_->bounds();
    // A 320 by 568 screen gives landscape bounds of 568 by 320, which cover the screen again once
    // turned a quarter about its centre.
    gfx::Size size = landscape ? gfx::Size{screen.size.height, screen.size.width} : screen.size;
    const gfx::Rect bounds{0, 0, size.width, size.height};
    const gfx::AffineTransform transform =
        angle == 0 ? gfx::AffineTransform::identity() : gfx::AffineTransform::makeRotation(angle);
    // Asked for what it already is (a layout pass that sets the orientation every time):
    // nothing moves, so nothing is redrawn.
    if (orientation == orientation_ && this->bounds() == bounds && this->transform() == transform &&
        center() == screen.center())
        return;
    orientation_ = orientation;
    View::animate(duration, 0, 0, [this, bounds, transform, screen] {
        setBounds(bounds);
        setTransform(transform);
        setCenter(screen.center());
        layoutIfNeeded();
    });
    screen_->displayTracker().markAllDirty();
}

} // namespace ui
