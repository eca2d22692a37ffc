/*
 * Builds the shell's objects once, wires them to each other, and then passes hardware input and
 * commands on to them. boot() works in dependency order: screen settings, controllers, apps, the
 * home screen made from those apps, class registration, tweaks and the first layout. Afterwards
 * SpringBoard decides what is in front, SBMediaController handles volume, and
 * SBApplicationController finds apps by bundle identifier. The object pointers are null before
 * boot, so the public calls test booted_, or the pointer itself, before using them.
 */
#include "platform/springboard/Shell.h"

#include "platform/activator/LAActivator.h"
#include "platform/activator/LAEvent.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/TweakLoader.h"
#include "platform/springboard/LSApplicationWorkspace.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SBHUDController.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBIconView.h"
#include "platform/springboard/SBMediaController.h"
#include "platform/springboard/SBMprisAppInstaller.h"
#include "platform/springboard/SBMusicAppScreen.h"
#include "platform/springboard/SBSimpleAppScreen.h"
#include "platform/springboard/SBStatusBar.h"
#include "platform/springboard/SpringBoard.h"
#include "platform/ui/Window.h"

namespace springboard {

namespace {
constexpr double kRotationDuration = 0.3;

struct SimpleApp {
    const char* bundleIdentifier;
    const char* name;
    gfx::Color color;
};

// The order here is the install order after Music, which installedApplications() and
// ShellState::running report.
const SimpleApp kSimpleApps[] = {
    {"com.apple.mobilenotes", "Notes", gfx::Color::rgba(0.96, 0.76, 0.18)},
    {"com.apple.weather", "Weather", gfx::Color::rgba(0.22, 0.56, 0.93)},
    {"com.apple.mobiletimer", "Clock", gfx::Color::rgba(0.15, 0.15, 0.17)},
    {"com.apple.mobilecal", "Calendar", gfx::Color::rgba(0.92, 0.27, 0.25)},
    {"com.apple.mobileslideshow", "Photos", gfx::Color::rgba(0.55, 0.36, 0.80)},
    {"com.apple.Maps", "Maps", gfx::Color::rgba(0.30, 0.70, 0.40)},
    {"com.apple.mobilemail", "Mail", gfx::Color::rgba(0.16, 0.48, 0.96)},
};

// Which apps sit on which page and in the dock, by bundle identifier.
const std::vector<std::vector<std::string>> kPages = {
    {"com.apple.mobilenotes", "com.apple.weather", "com.apple.mobiletimer", "com.apple.mobilecal"},
    {"com.apple.mobileslideshow", "com.apple.Maps"},
    {"com.apple.mobilemail"},
};
// Mail is both here and on the third page, so one app can have two icons; iconCenter() settles
// which one counts.
const std::vector<std::string> kDock = {DemoPlayer::kBundleIdentifier, "com.apple.mobilemail"};
} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// SBMprisAppInstaller, and destroying a unique_ptr needs the complete type.
Shell::Shell() = default;
Shell::~Shell() = default;

Shell& Shell::shared() {
    static Shell shell;
    return shell;
}

void Shell::boot(const BootOptions& options) {
    if (booted_) {
        base::log("Shell: already booted");
        return;
    }
    // Set before the work starts, so a call to boot() made from within the steps below is refused
    // too.
    booted_ = true;
    for (const std::string& name : options.leftOutClasses)
        rt::ClassRegistry::shared().leaveOut(name);
    if (options.deviceRoot)
        base::DeviceRoot::setPath(*options.deviceRoot);
    // The profile comes first so that an explicit size overrides it. Both precede the views, which
    // take their frames from the screen's bounds.
    ui::Screen::main().setProfile(options.device);
    if (options.screenSize)
        ui::Screen::main().setSize(*options.screenSize, options.screenScale);

    // Each constructor takes objects made above it: the media controller needs the HUD, the
    // workspace needs both the apps and SpringBoard.
    hud_ = std::make_shared<SBHUDController>();
    media_ = std::make_shared<SBMediaController>(hud_);
    springBoard_ = std::make_shared<SpringBoard>();
    if (options.openOutside)
        springBoard_->setOutsideApplications(options.openOutside);
    apps_ = std::make_shared<SBApplicationController>();
    workspace_ = std::make_shared<LSApplicationWorkspace>(apps_, springBoard_);
    // Apps must be installed before the home screen is built: buildHomeScreen() looks them up by
    // identifier and silently drops those it cannot find, so the other order would give empty
    // pages.
    installApplications();
    buildHomeScreen();
    statusBar_ = std::make_shared<SBStatusBar>();
    // The observer holds the status bar weakly, so SpringBoard does not keep it alive. An app in
    // front gives dark text, a null front app gives white.
    springBoard_->setFrontAppObserver([bar = std::weak_ptr<SBStatusBar>(statusBar_)](const auto& front) {
        if (auto statusBar = bar.lock())
            statusBar->setDarkContent(front != nullptr);
    });
    // Must follow buildHomeScreen(): the shared-instance closures copy the pointers as they are
    // now, and iconController_ would still be null earlier.
    registerClasses();

    if (auto activator = LAActivator::sharedInstance()) {
        std::weak_ptr<SpringBoard> weak = springBoard_;
        // Asked at the time of an event, so the answer follows the app in front. A SpringBoard
        // that is gone counts as the home screen.
        activator->setModeProvider([weak] {
            auto shell = weak.lock();
            return std::string(shell && !shell->isAtHomescreen() ? LAEventModeApplication
                                                                 : LAEventModeSpringBoard);
        });
    }
    if (options.loadTweaks)
        rt::TweakLoader::loadTweaks(kBundleIdentifier);
    // Orientation 1 is the one activeInterfaceOrientation() reports for the home screen.
    iconController_->_performInitialLayoutWithOrientation(1);
    mprisApps_ = std::make_unique<SBMprisAppInstaller>(apps_, springBoard_);
}

void Shell::registerClasses() {
    auto& registry = rt::ClassRegistry::shared();
    // T is deduced from the pointer passed in, so the class is registered for exactly the type of
    // its shared instance. The closure keeps a strong reference to the object.
    auto share = [&registry]<class T>(const char* name, std::shared_ptr<T> object) {
        // A class that was left out yields null here and gets no shared instance; the shell's own
        // pointer to the object is unaffected.
        if (rt::Class* cls = registry.registerClass<T>(name))
            cls->setSharedInstance<T>([object] { return object; });
    };
    if (rt::Class* cls = SpringBoard::registerClass())
        cls->setSharedInstance<SpringBoard>([object = springBoard_] { return object; });
    if (rt::Class* cls = SBIconController::registerClass())
        cls->setSharedInstance<SBIconController>([object = iconController_] { return object; });
    // Registered without a shared instance, unlike the classes around it.
    SBIconScrollView::registerClass();
    share("SBMediaController", media_);
    share("SBHUDController", hud_);
    share("SBApplicationController", apps_);
    share("LSApplicationWorkspace", workspace_);
}

void Shell::installApplications() {
    std::shared_ptr<DemoPlayer> player = MediaRemoteService::shared().demoPlayer();
    auto music = std::make_shared<SBApplication>(DemoPlayer::kBundleIdentifier, "Music",
                                                 gfx::Color::rgba(0.98, 0.18, 0.33),
                                                 std::make_shared<SBMusicAppScreen>(player));
    // App and player each hold a launch handler that reaches the other. Both capture weakly, since
    // strong captures would form a cycle that keeps the two alive.
    std::weak_ptr<DemoPlayer> weakPlayer = player;
    music->setLaunchHandler([weakPlayer] {
        if (auto p = weakPlayer.lock())
            p->launch();
    });
    apps_->install(music);
    // The player's first play starts the app in the background.
    std::weak_ptr<SBApplication> weakMusic = music;
    player->setLaunchHandler([shell = springBoard_, weakMusic] {
        if (auto app = weakMusic.lock())
            shell->launchSuspended(app);
    });
    for (const SimpleApp& simple : kSimpleApps)
        apps_->install(
            std::make_shared<SBApplication>(simple.bundleIdentifier, simple.name, simple.color,
                                            std::make_shared<SBSimpleAppScreen>(simple.name, simple.color)));
}

void Shell::buildHomeScreen() {
    // Keeps the order of the identifiers and skips those with no installed app, so a page may come
    // out shorter than its list.
    auto appsFor = [this](const std::vector<std::string>& ids) {
        SBRootFolderController::Apps list;
        for (const std::string& id : ids)
            if (auto app = apps_->applicationWithBundleIdentifier(id))
                list.push_back(app);
        return list;
    };
    std::vector<SBRootFolderController::Apps> pages;
    for (const auto& page : kPages)
        pages.push_back(appsFor(page));
    auto rootFolder = std::make_shared<SBRootFolderController>(
        std::move(pages), appsFor(kDock), [shell = springBoard_](const std::shared_ptr<SBApplication>& app) {
            shell->activateApplication(app);
        });
    homeWindow_ = std::make_shared<ui::Window>();
    homeWindow_->setBackgroundColor(gfx::Color::black());
    iconController_ = std::make_shared<SBIconController>(homeWindow_, rootFolder);
    homeWindow_->makeKeyAndVisible();
}

// Before boot a button press is dropped without a log line, unlike launch() and rotate(), which
// report failure.
void Shell::pressHome() {
    if (booted_)
        springBoard_->returnToHomeScreen();
}

void Shell::pressVolumeUp() {
    if (booted_)
        media_->pressVolumeButton(+1);
}

void Shell::pressVolumeDown() {
    if (booted_)
        media_->pressVolumeButton(-1);
}

void Shell::setVolume(float volume) {
    if (booted_)
        media_->setVolume(volume);
}

// Not being booted and an unknown identifier end the same way, as a null app. True means the app
// was handed to activateApplication(), whose outcome is not checked.
bool Shell::launch(std::string_view bundleIdentifier) {
    std::shared_ptr<SBApplication> app =
        booted_ ? apps_->applicationWithBundleIdentifier(bundleIdentifier) : nullptr;
    if (!app) {
        base::log("Shell: no app " + std::string(bundleIdentifier) + " to launch");
        return false;
    }
    springBoard_->activateApplication(app);
    return true;
}

// Needs an app in front as well as a value from 1 to 4. rotate(5) over an app logs "cannot rotate
// to 5"; rotate(2) at the home screen adds " with no app in front", as does a call before boot.
bool Shell::rotate(int orientation) {
    std::shared_ptr<SBApplication> front =
        booted_ ? springBoard_->_accessibilityFrontMostApplication() : nullptr;
    if (!front || orientation < 1 || orientation > 4) {
        base::log("Shell: cannot rotate to " + std::to_string(orientation) +
                  (front ? "" : " with no app in front"));
        return false;
    }
    front->setOrientation(orientation, kRotationDuration);
    return true;
}

std::vector<std::string> Shell::installedApplications() const {
    std::vector<std::string> ids;
    // Tests the pointer rather than booted_; before boot the list is empty.
    if (apps_)
        for (const auto& app : apps_->allApplications())
            ids.push_back(app->bundleIdentifier());
    return ids;
}

ShellState Shell::state() const {
    ShellState state;
    // Before boot the caller gets the defaults of ShellState: at the home screen, orientation 1,
    // nothing running.
    if (!booted_)
        return state;
    std::shared_ptr<SBApplication> front = springBoard_->_accessibilityFrontMostApplication();
    state.atHomescreen = springBoard_->isAtHomescreen();
    if (front)
        state.frontApp = front->bundleIdentifier();
    state.orientation =
        front ? front->orientation() : static_cast<int>(springBoard_->activeInterfaceOrientation());
    // Without a root folder controller the page stays at 0.
    if (auto root = iconController_->_rootFolderController())
        state.currentPage = root->contentView()->scrollView()->currentPage();
    state.volume = media_->volume();
    state.suppressHUD = media_->suppressHUD();
    state.hudVisible = hud_->isHUDVisible();
    // Both containers cover the same running apps, but only the vector keeps install order; the
    // map sorts by bundle identifier.
    for (const auto& app : apps_->allApplications())
        if (app->isRunning()) {
            state.running.push_back(app->bundleIdentifier());
            state.backgrounded[app->bundleIdentifier()] = app->isBackgrounded();
        }
    return state;
}

// Searches the visible page first and the dock second. With page 0 showing, Mail is found in the
// dock; with page 2 showing, its page icon wins.
std::optional<gfx::Point> Shell::iconCenter(std::string_view bundleIdentifier) const {
    auto root = booted_ ? iconController_->_rootFolderController() : nullptr;
    if (!root)
        return std::nullopt;
    auto content = root->contentView();
    auto find = [&](const std::shared_ptr<ui::View>& container) -> std::optional<gfx::Point> {
        for (const auto& sub : container->subviews()) {
            // Subviews that are not icon views, and icons without an application, are passed over.
            auto icon = std::dynamic_pointer_cast<SBIconView>(sub);
            auto app = icon ? icon->application() : nullptr;
            if (app && app->bundleIdentifier() == bundleIdentifier) {
                // The point is centred across the view but lies half of kIconSide from its top,
                // not at half the view's height. The null target converts it to window
                // coordinates.
                gfx::Rect b = icon->bounds();
                return icon->convertPointToView({b.size.width / 2, SBIconView::kIconSide / 2}, nullptr);
            }
        }
        return std::nullopt;
    };
    auto scroll = content->scrollView();
    int page = scroll->currentPage();
    // Relies on the scroll view's subviews being the pages in order, so that the page number
    // serves as index. The bound covers a scroll view with fewer subviews than that.
    if (page < int(scroll->subviews().size()))
        if (auto point = find(scroll->subviews()[page]))
            return point;
    return find(content->dockView());
}

} // namespace springboard
