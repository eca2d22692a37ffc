/*
 * Forwards calls to the held controller after a null check in each method, so an empty reference
 * turns commands into no-ops and queries into resting values.
 */
#include "shell/TLControllerReference.h"

#include "player/TLViewController.h"

TLControllerReference& TLControllerReference::operator=(std::shared_ptr<TLViewController> controller) {
    // Assigning null empties the reference again.
    controller_ = std::move(controller);
    return *this;
}

PresentationMode TLControllerReference::mode() const {
    // A controller starts in NotShown too, so callers can't tell an absent one from a hidden one
    // by mode alone.
    return controller_ ? controller_->mode() : PresentationMode::NotShown;
}

bool TLControllerReference::wantsHomeScreen() const {
    return controller_ && controller_->wantsHomeScreen();
}

void TLControllerReference::viewWillLayoutSubviews() const {
    if (controller_)
        controller_->viewWillLayoutSubviews();
}

void TLControllerReference::addToSystemWideAsGrabber(bool grabber) const {
    if (controller_)
        controller_->addToSystemWideAsGrabber(grabber);
}

void TLControllerReference::removeFromSystemWide() const {
    if (controller_)
        controller_->removeFromSystemWide();
}

void TLControllerReference::toggleTunelet() const {
    if (controller_)
        controller_->toggleTunelet();
}
