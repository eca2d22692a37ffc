// TLViewController: its making, the window and root view, and the three
// presentation modes. The rest of the class is in TLViewController+*.cpp, one
// file per concern.
#include "player/TLViewController.h"

#include "common/TLBaseView.h"
#include "platform/notify/notify.h"
#include "platform/ui/Screen.h"
#include "player/PIWindow.h"
#include "player/PlayerState.h"

TLViewController::TLViewController() = default;
TLViewController::~TLViewController() = default;

std::shared_ptr<TLViewController>
TLViewController::initWithHomeScreenView(std::shared_ptr<ui::View> homeScreenView) {
    registerWithRuntime();
    auto controller = std::make_shared<TLViewController>();
    if (!controller->init())
        return nullptr;

    // The controller lives as long as the shell; held weakly here so that a
    // controller the shell has replaced does not rebuild the shared container.
    int token = 0;
    std::weak_ptr<TLViewController> weak = controller;
    notify_register_dispatch(kPrefsChangedNotification, &token, base::Queue::main(), [weak](int) {
        if (auto self = weak.lock())
            self->reloadTuneletViews();
    });

    controller->setHomeScreenView(std::move(homeScreenView));
    controller->loadPreferences();
    controller->loadWindow();
    controller->loadPlayerViews();
    return controller;
}

void TLViewController::loadWindow() {
    window_ = std::make_shared<PIWindow>(ui::Screen::main().bounds());
    window_->setHidden(false);
}

void TLViewController::loadView() {
    QVMediaViewController::loadView();
    if (homeScreenView_)
        homeScreenView_->addSubview(view());
}

// Mode transitions (g = the grabber flag passed):
//
//   from     operation                        guard                          to
//   0, 2     addTuneletToHomeScreenAsGrabber  container present              1
//   1        addTuneletToHomeScreenAsGrabber  container and g != isGrabber   1 (form changes)
//   0, 1     addToSystemWideAsGrabber         -                              2
//   2        addToSystemWideAsGrabber         g != isGrabber                 2 (form changes)
//   any      removeFromSystemWide             wantsHomeScreen                as home screen with wantsGrabber
//   any      removeFromSystemWide             !wantsHomeScreen               0, at once
//   1        toggleTunelet                    -                              as system-wide, full
//   0, 2     toggleTunelet                    -                              as removeFromSystemWide
//
// The layout pass inside each animation still sees the previous mode.

void TLViewController::addTuneletToHomeScreenAsGrabber(bool grabber) {
    if (!containerView || (mode_ == 1 && grabber == isGrabber_))
        return;
    ui::View::animate(kPlacingDuration, [&] {
        view()->addSubview(containerView);
        showGrabber(grabber);
        viewWillLayoutSubviews();
    });
    mode_ = 1;
    if (isDisplayingApp_ && !grabber)
        hideApp();
}

void TLViewController::addToSystemWideAsGrabber(bool grabber) {
    if (mode_ == 2 && grabber == isGrabber_)
        return;
    ui::View::animate(kPlacingDuration, [&] {
        if (containerView && window_)
            window_->addSubview(containerView);
        showGrabber(grabber);
        viewWillLayoutSubviews();
    });
    if (isDisplayingApp_ && !grabber)
        hideApp();
    mode_ = 2;
}

void TLViewController::removeFromSystemWide() {
    if (wantsHomeScreen_) {
        addTuneletToHomeScreenAsGrabber(wantsGrabber_);
        return;
    }
    if (containerView)
        containerView->removeFromSuperview();
    mode_ = 0;
}

void TLViewController::toggleTunelet() {
    if (mode_ == 1)
        addToSystemWideAsGrabber(false);
    else
        removeFromSystemWide();
}
