/*
 * Tracks the app in front and announces each change in a fixed order: front_ and the windows
 * first, then the hookable frontDisplayDidChange:, then the observer. topDisplay_ is written only
 * by the built-in method, so it can differ from front_ if a replacement does not call the previous
 * one.
 */
#include "platform/springboard/SpringBoard.h"

#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

rt::Class* SpringBoard::registerClass() {
    // Once: defining the method again would drop a tweak's replacement.
    static rt::Class* const cls = [] {
        rt::Class* c = rt::ClassRegistry::shared().registerClass<SpringBoard>("SpringBoard");
        if (c) {
            c->defineMethod(kFrontDisplayDidChange, &SpringBoard::frontDisplayDidChangeImpl);
            c->addProperty<SpringBoard>("_atHomescreen", [](const SpringBoard& self) {
                return rt::PropertyValue(base::Value(self.isAtHomescreen()));
            });
        }
        return c;
    }();
    return cls;
}

std::shared_ptr<SpringBoard> SpringBoard::sharedApplication() {
    return rt::sharedInstanceOf<SpringBoard>("SpringBoard");
}

void SpringBoard::frontDisplayDidChange(std::shared_ptr<SBApplication> display) {
    // The shell's own class, even when left out of look-ups: the phone keeps running.
    rt::Class* cls = registerClass();
    // Looked up at each call, so a replacement installed later takes effect at the next change.
    // Without a class or method the built-in one runs directly.
    auto imp = cls ? cls->method<FrontDisplayDidChangeIMP>(kFrontDisplayDidChange) : nullptr;
    (imp ? imp : &frontDisplayDidChangeImpl)(*this, std::move(display));
}

void SpringBoard::frontDisplayDidChangeImpl(SpringBoard& self, std::shared_ptr<SBApplication> display) {
    self.topDisplay_ = std::move(display);
}

gfx::Rect SpringBoard::statusBarFrame() const {
    return ui::Application::shared().statusBarFrame();
}

void SpringBoard::activateApplication(const std::shared_ptr<SBApplication>& app) {
    if (!app || app == front_)
        return;
    // Returns before front_ is touched, so the shell still counts as at the home screen and
    // neither the hook nor the observer is called.
    if (outsideOpener_) {
        outsideOpener_(app);
        return;
    }
    app->launch();
    if (front_) {
        front_->setBackgrounded(true);
        front_->window()->setHidden(true);
    }
    // Set before the dispatch, so a replacement that asks for the front app already gets the new
    // one.
    front_ = app;
    app->setBackgrounded(false);
    app->window()->makeKeyAndVisible();
    frontDisplayDidChange(app);
    if (frontAppObserver_)
        frontAppObserver_(front_);
}

void SpringBoard::launchSuspended(const std::shared_ptr<SBApplication>& app) {
    if (app && !outsideOpener_)
        app->launch();
}

void SpringBoard::returnToHomeScreen() {
    if (!front_)
        return;
    // front_ is emptied before the dispatch, so isAtHomescreen() is already true inside the hook;
    // the local pointer keeps the app for the steps below.
    std::shared_ptr<SBApplication> leaving = std::move(front_);
    front_.reset();
    leaving->setBackgrounded(true);
    leaving->window()->setHidden(true);
    frontDisplayDidChange(nullptr);
    if (frontAppObserver_)
        frontAppObserver_(front_);
}
