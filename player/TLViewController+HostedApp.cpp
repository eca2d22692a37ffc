// TLViewController: the now-playing app's live screen behind the grabber.
#include "player/TLViewController.h"

#include "common/TLBaseView.h"
#include "media/QVAppManager.h"
#include "platform/frontboard/FBScene.h"
#include "platform/frontboard/FBSceneHostManager.h"
#include "platform/frontboard/FBSceneHostWrapperView.h"
#include "platform/springboard/SBApplication.h"
#include "player/PlayerState.h"

namespace {

// Puts the now-playing app's live scene into the shared container and takes it down again. A press
// that begins reaches toggleApp when the app's process is running, and otherwise opens the app.
// showApp obtains a host view from the scene's host manager under kHostRequester, and hideApp ends
// hosting under that same requester, so both must use one name. isDisplayingApp_ picks the
// toggle's branch and also tells the layout pass and the settings rebuild whether to deal with the
// hosted view.
constexpr double kHostedHeightFraction = 0.9;
constexpr double kHostedCornerRadius = 18;
constexpr double kHostedAppDuration = 0.6;

} // namespace

void TLViewController::showOrHideApp(ui::GestureRecognizer& recognizer) {
    // A long press goes on reporting after it begins, so reacting to Began alone gives one toggle
    // per press.
    if (recognizer.state() != ui::GestureRecognizerState::Began)
        return;
    auto app = nowPlayingApp();
    auto process = app ? app->processState() : nullptr;
    if (process && process->isRunning())
        toggleApp();
    else
        QVAppManager::sharedInstance()->openApp(app, false);
}

void TLViewController::toggleApp() {
    if (isDisplayingApp_) {
        showGrabber(wantsGrabber_);
        hideApp();
    } else {
        showGrabber(true);
        showApp();
    }
}

void TLViewController::showApp() {
    auto app = nowPlayingApp();
    QVAppManager::sharedInstance()->setApp(app, false);
    auto scene = app ? app->mainScene() : nullptr;
    sceneHostManager_ = scene ? scene->hostManager() : nullptr;
    hostView_ = sceneHostManager_ ? sceneHostManager_->hostViewForRequester(kHostRequester, true) : nullptr;
    if (hostView_) {
        hostView_->layer().setCornerRadius(kHostedCornerRadius);
        hostView_->setClipsToBounds(true);
        hostView_->setBackgroundColor(std::nullopt);
        hostView_->setUserInteractionEnabled(false);
    }
    layoutAppView();
    ui::View::animate(kHostedAppDuration, 0, ui::AnimationOption::CurveLinear, [this] {
        if (!containerView || !hostView_)
            return;
        containerView->addSubview(hostView_);
        // addSubview puts the host view on top, so the tunelet has to be raised again or it would
        // be covered.
        containerView->bringSubviewToFront(tuneletView_);
        if (const auto& inner = hostView_->hostContainerView())
            inner->setTransform(gfx::AffineTransform());
    });
    isDisplayingApp_ = true;
}

void TLViewController::layoutAppView() {
    if (!containerView || !hostView_)
        return;
    // With a container 600 high and a host view 800 high, 600 / 800 * 0.9 = 0.675, which draws the
    // view 540 high. A transform leaves bounds alone, so repeated passes do not compound the
    // scale.
    float s =
        float(containerView->bounds().size.height / hostView_->bounds().size.height * kHostedHeightFraction);
    hostView_->setTransform(gfx::AffineTransform::makeScale(s, s));
    gfx::Size room = containerView->frame().size;
    hostView_->setCenter({room.width * 0.5, room.height * 0.5});
}

void TLViewController::hideApp() {
    ui::View::animate(kHostedAppDuration, 0, ui::AnimationOption::CurveLinear, [this] {
        if (!hostView_)
            return;
        hostView_->setTransform(gfx::AffineTransform());
        hostView_->layer().setCornerRadius(0);
        hostView_->setClipsToBounds(false);
        if (auto parent = hostView_->superview())
            hostView_->setCenter(parent->center());
    });
    if (sceneHostManager_)
        sceneHostManager_->disableHostingForRequester(kHostRequester);
    auto manager = QVAppManager::sharedInstance();
    auto app = nowPlayingApp();
    // The second argument is true just when the manager's current app differs from the now-playing
    // one.
    manager->setApp(app, manager->currentApp() != app);
    isDisplayingApp_ = false;
}
