#pragma once
// The shell's application object (class "SpringBoard"): what is in front,
// the home screen flag, the shell's orientation and status bar.
//
// frontDisplayDidChange: is hookable: the shell calls it through the class's
// method table at every change of what fills the screen, with the app now in
// front or nothing (home screen). Its own implementation records the new top
// display, so a replacement that calls the previous one first sees it.
// Readable by key-value access: "_atHomescreen" (bool).
//
// Main thread only.
#include "platform/graphics/Geometry.h"
#include "platform/springboard/SBApplication.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace rt {
class Class;
}

class SpringBoard {
  public:
    using FrontDisplayDidChangeIMP = void (*)(SpringBoard&, std::shared_ptr<SBApplication>);
    static constexpr const char* kFrontDisplayDidChange = "frontDisplayDidChange:";

    // Registers the class "SpringBoard" with its method and property.
    static rt::Class* registerClass();
    // The registry class's shared instance; nothing when the class is left out.
    static std::shared_ptr<SpringBoard> sharedApplication();

    // Dispatches through the method table.
    void frontDisplayDidChange(std::shared_ptr<SBApplication> display);

    bool isAtHomescreen() const { return !front_; }
    // The app in front; nothing at the home screen.
    std::shared_ptr<SBApplication> _accessibilityFrontMostApplication() const { return front_; }
    // The app filling the screen as the last frontDisplayDidChange: recorded it.
    std::shared_ptr<SBApplication> _accessibilityTopDisplay() const { return topDisplay_; }
    // The shell's own orientation: the home screen is portrait only.
    int64_t activeInterfaceOrientation() const { return 1; }
    gfx::Rect statusBarFrame() const;

    // Brings `app` to the front, launching it first when it does not run.
    void activateApplication(const std::shared_ptr<SBApplication>& app);
    // Starts `app` in the background; nothing changes in front.
    void launchSuspended(const std::shared_ptr<SBApplication>& app);
    // On a desktop the apps are the desktop's own programs: the shell runs none of them (they
    // stay not running, with no scene), and bringing one to the front is handed to `open`.
    using OutsideOpener = std::function<void(const std::shared_ptr<SBApplication>&)>;
    void setOutsideApplications(OutsideOpener open) { outsideOpener_ = std::move(open); }
    // The app in front goes to the background and the home screen shows.
    void returnToHomeScreen();
    // Told of every change of the app in front (nothing: the home screen), after
    // frontDisplayDidChange: ran; the status bar follows it.
    void setFrontAppObserver(std::function<void(const std::shared_ptr<SBApplication>&)> observer) {
        frontAppObserver_ = std::move(observer);
    }

  private:
    static void frontDisplayDidChangeImpl(SpringBoard& self, std::shared_ptr<SBApplication> display);

    std::shared_ptr<SBApplication> front_;
    std::shared_ptr<SBApplication> topDisplay_;
    std::function<void(const std::shared_ptr<SBApplication>&)> frontAppObserver_;
    OutsideOpener outsideOpener_;
};
