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
//   from                    operation                        guard                          to
//   NotShown, SystemWide    addTuneletToHomeScreenAsGrabber  container present              HomeScreen
//   HomeScreen              addTuneletToHomeScreenAsGrabber  container and g != isGrabber   HomeScreen (form
//   changes) NotShown, HomeScreen    addToSystemWideAsGrabber         - SystemWide SystemWide
//   addToSystemWideAsGrabber         g != isGrabber                 SystemWide (form changes) any
//   removeFromSystemWide             wantsHomeScreen                as home screen with wantsGrabber any
//   removeFromSystemWide             !wantsHomeScreen               NotShown, at once HomeScreen
//   toggleTunelet                    -                              as system-wide, full NotShown, SystemWide
//   toggleTunelet                    -                              as removeFromSystemWide
//
// The layout pass inside each animation still sees the previous mode.

void TLViewController::addTuneletToHomeScreenAsGrabber(bool grabber) {
    if (!containerView || (mode_ == PresentationMode::HomeScreen && grabber == isGrabber_))
        return;
    ui::View::animate(kPlacingDuration, [&] {
        view()->addSubview(containerView);
        showGrabber(grabber);
        viewWillLayoutSubviews();
    });
    mode_ = PresentationMode::HomeScreen;
    if (isDisplayingApp_ && !grabber)
        hideApp();
}

void TLViewController::addToSystemWideAsGrabber(bool grabber) {
    if (mode_ == PresentationMode::SystemWide && grabber == isGrabber_)
        return;
    ui::View::animate(kPlacingDuration, [&] {
        if (containerView && window_)
            window_->addSubview(containerView);
        showGrabber(grabber);
        viewWillLayoutSubviews();
    });
    if (isDisplayingApp_ && !grabber)
        hideApp();
    mode_ = PresentationMode::SystemWide;
}

void TLViewController::removeFromSystemWide() {
    if (wantsHomeScreen_) {
        addTuneletToHomeScreenAsGrabber(wantsGrabber_);
        return;
    }
    if (containerView)
        containerView->removeFromSuperview();
    mode_ = PresentationMode::NotShown;
}

void TLViewController::toggleTunelet() {
    if (mode_ == PresentationMode::HomeScreen)
        addToSystemWideAsGrabber(false);
    else
        removeFromSystemWide();
}
