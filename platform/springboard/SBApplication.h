#pragma once
// One installed app of the simulated phone. The shell hands out exactly one
// object per app (compare by identity). While it runs its screen lives in a
// full-screen window that the shell shows while the app is in front; while it
// runs in the foreground its screen refreshes once a second, in the
// background it stops.
//
// Threading: main thread only. Owned by SBApplicationController.
#include "platform/base/Timer.h"
#include "platform/springboard/SBAppScreen.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Window;
}
class FBScene;

class SBApplicationProcessState {
  public:
    explicit SBApplicationProcessState(bool running) : running_(running) {}
    bool isRunning() const { return running_; }

  private:
    bool running_;
};

class SBApplication : public std::enable_shared_from_this<SBApplication> {
  public:
    // How mainScene() is answered; the scene system installs it.
    using SceneProvider = std::function<std::shared_ptr<FBScene>(const SBApplication&)>;
    static void setMainSceneProvider(SceneProvider provider);

    SBApplication(std::string bundleIdentifier, std::string displayName, gfx::Color iconColor,
                  std::shared_ptr<SBAppScreen> screen);
    ~SBApplication();

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    const std::string& displayName() const { return displayName_; }
    // For apps whose name comes from outside (a player's Identity) and may change.
    void setDisplayName(std::string name) { displayName_ = std::move(name); }
    gfx::Color iconColor() const { return iconColor_; }
    // A snapshot of the process: running or not.
    std::shared_ptr<SBApplicationProcessState> processState() const;
    bool isRunning() const { return running_; }
    // The app's scene while it runs; nothing otherwise.
    std::shared_ptr<FBScene> mainScene() const;

    // Starts the process (in the background until activated); nothing when it runs.
    void launch();
    // Called at each start of the process.
    void setLaunchHandler(std::function<void()> handler) { launched_ = std::move(handler); }
    bool isBackgrounded() const { return backgrounded_; }
    // Running apps only: the foreground refreshes the screen once a second.
    void setBackgrounded(bool backgrounded);
    // 1 to 4; the window turns over `duration` seconds. Other values are ignored.
    int orientation() const { return orientation_; }
    void setOrientation(int orientation, double duration);

    // The full-screen window (made at the first launch), shown while in front.
    std::shared_ptr<ui::Window> window() const { return window_; }
    const std::shared_ptr<SBAppScreen>& screen() const { return screen_; }
    // Called after every refresh of the screen (one observer, e.g. a scene host).
    void setScreenUpdateHandler(std::function<void()> handler) { screenUpdated_ = std::move(handler); }
    // Refreshes of the screen since launch (a backgrounded app adds none).
    uint64_t screenUpdates() const { return screenUpdates_; }

  private:
    static SceneProvider& sceneProvider();
    void refreshScreen();

    std::string bundleIdentifier_;
    std::string displayName_;
    gfx::Color iconColor_;
    std::shared_ptr<SBAppScreen> screen_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<base::Timer> refreshTimer_;
    std::function<void()> screenUpdated_;
    std::function<void()> launched_;
    bool running_ = false;
    bool backgrounded_ = true;
    int orientation_ = 1;
    uint64_t screenUpdates_ = 0;
};
