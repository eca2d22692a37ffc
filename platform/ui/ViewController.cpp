/*
 * Makes a view on first request and keeps the two-way link with it: the controller owns the view,
 * and the view points back through a plain pointer. Replacing the view or destroying the
 * controller clears that pointer. Parent and child links change together, so adding a child first
 * takes it out of its old parent's list.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/ui/Diagnostics.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

ViewController::~ViewController() {
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        // view_ is still null here, so a loadView that calls view() instead of setView would
        // recurse.
        loadView();
        if (!view_) {
            logWarning("ViewController: loadView made no view; using a plain one");
            setView(std::make_shared<View>(Screen::main().bounds()));
        }
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    // A view since given to another controller names that one in controller_, and its link must
    // stay.
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->controller_ = this;
}

void ViewController::loadView() {
    setView(std::make_shared<View>(Screen::main().bounds()));
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    // A child already here keeps its place and gets no callbacks.
    if (!child || child.get() == this || child->parentViewController().get() == this)
        return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent)
        return;
    auto self = shared_from_this(); // the parent's list may hold the last reference
    std::erase(parent->children_, self);
    // Cleared before the callback, so an override already sees no parent.
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

} // namespace ui
