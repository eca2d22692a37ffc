/*
 * Runs one app's life cycle. launch() marks it running in the background, makes its window once
 * and draws a first picture; setBackgrounded() then starts or stops the repeating timer. Both the
 * direct and the timed updates go through refreshScreen(), which also tells the observer.
 */
#include "platform/springboard/SBApplication.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {
constexpr double kRefreshInterval = 1.0;
}

SBApplication::SceneProvider& SBApplication::sceneProvider() {
    // Built on first use, so a provider can be installed even from another file's static
    // constructor.
    static SceneProvider provider;
    return provider;
}

void SBApplication::setMainSceneProvider(SceneProvider provider) {
    sceneProvider() = std::move(provider);
}

SBApplication::SBApplication(std::string bundleIdentifier, std::string displayName, gfx::Color iconColor,
                             std::shared_ptr<SBAppScreen> screen)
    : bundleIdentifier_(std::move(bundleIdentifier)), displayName_(std::move(displayName)),
      iconColor_(iconColor), screen_(std::move(screen)) {}

SBApplication::~SBApplication() {
    if (refreshTimer_)
        refreshTimer_->invalidate();
}

std::shared_ptr<SBApplicationProcessState> SBApplication::processState() const {
    // Each call makes a new object, so one taken before launch() goes on answering false.
    return std::make_shared<SBApplicationProcessState>(running_);
}

std::shared_ptr<FBScene> SBApplication::mainScene() const {
    // The provider is tested too, because calling an empty std::function throws.
    return running_ && sceneProvider() ? sceneProvider()(*this) : nullptr;
}

void SBApplication::launch() {
    if (running_)
        return;
    // Set before the handler runs, so the handler sees a running app and a nested launch() returns
    // at once.
    running_ = true;
    backgrounded_ = true;
    if (!window_) {
        window_ = std::make_shared<ui::Window>();
        window_->setRootViewController(screen_);
    }
    if (launched_)
        launched_();
    // The first picture exists even if the app never comes to the front.
    refreshScreen();
}

void SBApplication::setBackgrounded(bool backgrounded) {
    if (!running_ || backgrounded == backgrounded_)
        return;
    backgrounded_ = backgrounded;
    if (backgrounded) {
        refreshTimer_->invalidate();
        refreshTimer_.reset();
        return;
    }
    // Drawn at once, since the timer first fires a full second later.
    refreshScreen();
    // A weak pointer keeps the timer's function from owning the app that holds the timer. The app
    // must be owned by a shared_ptr, otherwise lock() yields nothing and timed refreshes do
    // nothing.
    std::weak_ptr<SBApplication> weak = weak_from_this();
    refreshTimer_ = base::Timer::scheduled(kRefreshInterval, true, [weak](base::Timer&) {
        if (auto self = weak.lock())
            self->refreshScreen();
    });
}

void SBApplication::setOrientation(int orientation, double duration) {
    // An unchanged orientation also returns here, so it causes no turn and no layout.
    if (orientation < 1 || orientation > 4 || orientation == orientation_)
        return;
    orientation_ = orientation;
    if (window_)
        window_->rotateToOrientation(static_cast<ui::InterfaceOrientation>(orientation), duration);
    // A change of interface orientation lays out every window's controllers,
    // within the same animation as the turn.
    ui::View::animate(duration, [] { ui::Application::shared().layOutRootViewControllers(); });
}

void SBApplication::refreshScreen() {
    screen_->refresh();
    // Counted before the observer is called, so a handler reading screenUpdates() finds this
    // refresh included.
    ++screenUpdates_;
    if (screenUpdated_)
        screenUpdated_();
}
