#pragma once
// The simulated phone's shell: boots the home screen, the status bar, the
// installed apps and the shell's controllers, loads the tweak libraries, and
// takes the hardware inputs (home button, volume buttons) and the commands a
// scenario or the window sends (launch, rotate).
//
// boot() runs once per process, on the main thread, in this order:
//   1. classes left out, device root and screen profile from the options;
//   2. the shell's classes registered by name ("SpringBoard", "SBIconController",
//      "SBIconScrollView", "SBMediaController", "SBHUDController",
//      "SBApplicationController", "LSApplicationWorkspace") with their
//      hookable methods;
//   3. the home-screen window (wallpaper, three icon pages, page dots, dock)
//      and the status bar window;
//   4. tweak libraries from the device root whose filter names
//      "com.apple.springboard";
//   5. SBIconController _performInitialLayoutWithOrientation: through the hook
//      table, so a tweak's replacement runs once at the first layout.
// From then on each MPRIS player the media source follows gets an app of its
// own (SBMprisAppInstaller).
//
// Threading: main thread only (SBMediaController's launch helpers hop there).
// The shell and its objects live as long as the process.
#include "platform/graphics/Geometry.h"
#include "platform/ui/Screen.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SBApplication;
class SBApplicationController;
class SBHUDController;
class SBIconController;
class SBMediaController;
class SBMprisAppInstaller;
class SBStatusBar;
class SpringBoard;
class LSApplicationWorkspace;
namespace ui {
class Window;
}

namespace springboard {

struct BootOptions {
    ui::DeviceProfile device = ui::DeviceProfile::Phone;
    // Class names to leave out of the runtime registry ("SBMediaController").
    std::vector<std::string> leftOutClasses;
    // Nothing: the device root base::DeviceRoot already answers.
    std::optional<std::filesystem::path> deviceRoot;
    bool loadTweaks = true;
    // A desktop's usable area in points, `screenScale` pixels each, instead of the device's screen.
    std::optional<gfx::Size> screenSize;
    double screenScale = 1;
    // Set on a desktop: the apps are its programs, opened by this (SpringBoard::setOutsideApplications).
    std::function<void(const std::shared_ptr<SBApplication>&)> openOutside;
};

// What the simulator's dump shows under "shell".
struct ShellState {
    bool atHomescreen = true;
    std::optional<std::string> frontApp; // bundle id of the app in front
    int orientation = 1;                 // of the front app, else the shell's (1 to 4)
    int currentPage = 0;                 // home-screen page, 0-based
    float volume = 0;                    // 0 .. 1
    bool suppressHUD = false;
    bool hudVisible = false;                  // the volume overlay is on screen
    std::vector<std::string> running;         // bundle ids, in install order
    std::map<std::string, bool> backgrounded; // running apps only
};

class Shell {
  public:
    static constexpr char kBundleIdentifier[] = "com.apple.springboard";

    static Shell& shared();

    // Once per process; a second call is logged and ignored.
    void boot(const BootOptions& options = {});
    bool isBooted() const { return booted_; }

    // Home button: the app in front goes to the background, the home screen
    // shows, frontDisplayDidChange: is sent with nothing.
    void pressHome();
    // Hardware volume buttons: one 1/16 step, the overlay for 1.5 s unless suppressed.
    void pressVolumeUp();
    void pressVolumeDown();
    // Sets the system volume as the hardware would (clamped to 0 .. 1).
    void setVolume(float volume);
    // Launches (or brings back) an installed app to the front. False (logged)
    // for an unknown bundle id.
    bool launch(std::string_view bundleIdentifier);
    // Turns the front app to orientation 1 to 4. False (logged) with nothing
    // in front or another value.
    bool rotate(int orientation);

    // Installed apps' bundle ids, in install order.
    std::vector<std::string> installedApplications() const;
    ShellState state() const;
    // Where the app's first icon sits on the screen (a page icon on the
    // current page, else a dock icon); nothing when none shows.
    std::optional<gfx::Point> iconCenter(std::string_view bundleIdentifier) const;

    // The shell's own objects, whether or not their classes are left out;
    // nothing before boot.
    const std::shared_ptr<SpringBoard>& springBoard() const { return springBoard_; }
    const std::shared_ptr<SBApplicationController>& applicationController() const { return apps_; }
    const std::shared_ptr<SBIconController>& iconController() const { return iconController_; }
    const std::shared_ptr<SBMediaController>& mediaController() const { return media_; }
    const std::shared_ptr<SBHUDController>& hudController() const { return hud_; }
    const std::shared_ptr<ui::Window>& homeScreenWindow() const { return homeWindow_; }
    const std::shared_ptr<SBStatusBar>& statusBar() const { return statusBar_; }

  private:
    Shell();
    ~Shell();
    void registerClasses();
    void installApplications();
    void buildHomeScreen();

    bool booted_ = false;
    std::shared_ptr<SpringBoard> springBoard_;
    std::shared_ptr<SBApplicationController> apps_;
    std::shared_ptr<SBIconController> iconController_;
    std::shared_ptr<SBMediaController> media_;
    std::shared_ptr<SBHUDController> hud_;
    std::shared_ptr<LSApplicationWorkspace> workspace_;
    std::shared_ptr<ui::Window> homeWindow_;
    std::shared_ptr<SBStatusBar> statusBar_;
    std::unique_ptr<SBMprisAppInstaller> mprisApps_;
};

} // namespace springboard
