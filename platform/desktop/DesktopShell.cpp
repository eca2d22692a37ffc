#include "platform/desktop/DesktopShell.h"

#include "platform/activator/LAActivator.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/graphics/PointText.h"
#include "platform/notify/notify.h"
#include "platform/runtime/KeyValue.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBSimpleAppScreen.h"
#include "platform/springboard/SBStatusBar.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace desktop {

namespace {
constexpr char kDomain[] = "com.vantor.tunelet12";
constexpr char kPhoneDefaultApp[] = "com.apple.Music";
// The installed apps the settings' app list offers.
constexpr char kInstallationCache[] = "/var/mobile/Library/Caches/com.apple.mobile.installation.plist";
constexpr char kDefaultPlayerName[] = "Default audio player";
const gfx::Color kAppColor = gfx::Color::rgba(0.36, 0.38, 0.44);
// The player's "mode" (the number its controller stores, read by key like any other
// property) while it stands in the system-wide window, the one place a desktop window follows.
constexpr int64_t kSystemWideMode = 2;

// The value found holds either plain data or a std::any. The any_cast matches nothing but an exact
// std::shared_ptr<ui::View>, so an object stored under a subclass pointer yields null; the cast
// down to T comes after it. No value, plain data or a view of another class also gives null.
template <class T> std::shared_ptr<T> objectForKey(const ui::ViewController& controller, const char* key) {
    auto value = rt::valueForKey(controller, key);
    const std::any* object = value ? std::get_if<std::any>(&*value) : nullptr;
    auto* view = object ? std::any_cast<std::shared_ptr<ui::View>>(object) : nullptr;
    return view ? std::dynamic_pointer_cast<T>(*view) : nullptr;
}
} // namespace

void DesktopShell::boot(gfx::Size screen, double scale, Opener openOutside) {
    // Registered before the tweak loads, so this runs before the player's own handler: a
    // new default app is installed before the player looks it up. Showing the player waits
    // one more turn, for the player to have rebuilt itself.
    int token = 0;
    notify_register_dispatch(kSettingsChanged, &token, base::Queue::main(), [this](int) {
        installDefaultApp();
        base::MainQueue::async([this] {
            showPlayer();
            NSLog("desktop: the player is shown again after a settings change");
        });
    });
    springboard::BootOptions options;
    options.screenSize = screen;
    options.screenScale = scale;
    options.openOutside = std::move(openOutside);
    springboard::Shell& shell = springboard::Shell::shared();
    shell.boot(options);
    // Only the player's window is drawn: the phone's home screen and status bar stay hidden.
    if (const auto& home = shell.homeScreenWindow())
        home->setHidden(true);
    if (const auto& bar = shell.statusBar())
        bar->window()->setHidden(true);
    installDefaultApp();
    publishApps();
    showPlayer();
    base::RunLoop::main().runUntilIdle();
}

// Walks from the icon controller to the root folder controller to its child of the player's class;
// a missing link gives null, which callers treat as having no player.
std::shared_ptr<ui::ViewController> DesktopShell::controller() const {
    auto icons = SBIconController::sharedInstance();
    auto root = icons ? icons->_rootFolderController() : nullptr;
    return root ? root->childViewControllerOfClass("TLViewController") : nullptr;
}

// Gives nothing when there is no player, no value, or an object instead of plain data. An integer
// is tried first, so 0 reads as false and 1 or 2 as true; what is not an integer goes to asBool.
std::optional<bool> DesktopShell::flag(const char* key) const {
    auto player = controller();
    auto value = player ? rt::valueForKey(*player, key) : std::nullopt;
    const base::Value* plain = value ? std::get_if<base::Value>(&*value) : nullptr;
    if (!plain)
        return std::nullopt;
    if (auto integer = plain->asInteger())
        return *integer != 0;
    return plain->asBool();
}

std::shared_ptr<ui::View> DesktopShell::playerView() const {
    auto player = controller();
    return player ? objectForKey<ui::View>(*player, "tuneletView") : nullptr;
}

void DesktopShell::showPlayer() {
    auto dispatcher = LAActivator::sharedInstance();
    if (!dispatcher || !controller()) {
        base::log("desktop: no player to show (the tweak or the gesture dispatcher is missing)");
        return;
    }
    // Placed at once: the window is to stand at the player's place from its first frame, where
    // the phone's placing animation would fly it in from the screen's corner.
    ui::View::performWithoutAnimation([&] {
        dispatcher->sendEventToListener("desktop", flag("isGrabber").value_or(false) ? kShowGrabberListener
                                                                                     : kShowListener);
    });
}

std::optional<DesktopShell::PlayerFrame> DesktopShell::playerFrame() const {
    auto player = controller();
    auto view = playerView();
    auto mode = player ? rt::valueForKey(*player, "mode") : std::nullopt;
    const base::Value* modeValue = mode ? std::get_if<base::Value>(&*mode) : nullptr;
    if (!view || !modeValue || modeValue->asInteger() != kSystemWideMode)
        return std::nullopt;
    // Bounds to screen through every ancestor's presentation; the window itself has none.
    const ui::PresentationState state = view->presentation();
    gfx::AffineTransform toScreen = state.toSuperview();
    std::shared_ptr<ui::View> ancestor = view->superview();
    for (; ancestor; ancestor = ancestor->superview()) {
        if (!ancestor->superview()) {
            auto window = std::dynamic_pointer_cast<ui::Window>(ancestor);
            if (!window || window->isHidden())
                return std::nullopt;
        }
        toScreen = toScreen.concat(ancestor->presentation().toSuperview());
    }
    const double scale = std::hypot(toScreen.a, toScreen.b);
    return PlayerFrame{toScreen.apply(state.bounds), state.cornerRadius * scale};
}

void DesktopShell::placePlayer(gfx::Point origin) {
    auto player = playerFrame();
    auto settings = base::UserDefaults::initWithSuiteName(kDomain);
    if (!player || !settings)
        return;
    // The reference the player lays itself out by: each axis the fraction of the whole points
    // of free room before a centre that stands on the next whole point past the half size.
    // Taken a hair inside the pixel, so that the layout's rounding cannot put it on the one
    // before.
    const gfx::Size room = ui::Screen::main().bounds().size;
    auto axis = [](double at, double extent, double roomExtent) {
        const double free = std::floor(roomExtent - extent);
        const double offset = at + extent * 0.5 - std::ceil(extent * 0.5) + 1e-6;
        return free > 0 ? std::clamp(offset / free, 0.0, 1.0) : 0.0;
    };
    const gfx::Point reference{axis(origin.x, player->rect.width(), room.width),
                               axis(origin.y, player->rect.height(), room.height)};
    settings->setObject(flag("isGrabber").value_or(false) ? "grabberCenterRef" : "tuneletCenterRef",
                        base::Value(NSStringFromCGPoint(reference)));
    settings->synchronize();
    notify_post(kSettingsChanged);
}

// Reads the first element of the defaultApp array and takes its bundleID. A missing, empty or
// wrongly typed link in that chain falls back to the phone's default app.
void DesktopShell::installDefaultApp() {
    auto apps = SBApplicationController::sharedInstance();
    if (!apps)
        return;
    auto stored = base::UserDefaults::initWithSuiteName(kDomain)->objectForKey("defaultApp");
    const base::Array* list = stored ? stored->asArray() : nullptr;
    const base::Dictionary* first = list && !list->empty() ? list->front().asDictionary() : nullptr;
    // Without a first entry the iterator belongs to no dictionary, so the next line tests first
    // before it compares.
    auto it = first ? first->find("bundleID") : base::Dictionary::const_iterator{};
    const std::string* id = first && it != first->end() ? it->second.asString() : nullptr;
    const std::string bundle = id && !id->empty() ? *id : kPhoneDefaultApp;
    // Keeps repeated calls harmless: an id that is already installed is left as it is.
    if (apps->applicationWithBundleIdentifier(bundle))
        return;
    apps->install(std::make_shared<SBApplication>(bundle, bundle, kAppColor,
                                                  std::make_shared<SBSimpleAppScreen>(bundle, kAppColor)));
}

void DesktopShell::publishApps() {
    // The search for programs runs off the main thread; its result is moved back to the main queue
    // for the writing. Neither block uses this.
    base::GlobalQueue::async([] {
        auto players = DesktopEntry::audioPlayers();
        base::MainQueue::async([players = std::move(players)] {
            auto app = [](const std::string& id, const std::string& name) {
                return base::Value(
                    base::Dictionary{{"CFBundleDisplayName", name}, {"CFBundleIdentifier", id}});
            };
            base::Dictionary user{{kPhoneDefaultApp, app(kPhoneDefaultApp, kDefaultPlayerName)}};
            // An id already in the dictionary is kept by emplace, so a program sharing the phone
            // default's id does not replace that entry.
            for (const DesktopEntry& player : players)
                user.emplace(player.id(), app(player.id(), player.name()));
            auto path = base::DeviceRoot::resolve(kInstallationCache);
            auto xml = base::PropertyList::toXML(base::Dictionary{{"User", std::move(user)}});
            std::error_code ec;
            // create_directories returns false without an error when the directory already exists,
            // so a false result counts as failure only when ec is set.
            if (!path || !xml || (!std::filesystem::create_directories(path->parent_path(), ec) && ec)) {
                base::log("desktop: cannot list the desktop's audio players for the settings");
                return;
            }
            // Whole or not at all: settings-sim may read it at any moment.
            std::filesystem::path temporary = path->string() + ".tmp";
            // The stream is a temporary that closes at the end of this statement, before the
            // rename below.
            bool written =
                static_cast<bool>(std::ofstream(temporary, std::ios::binary | std::ios::trunc) << *xml);
            std::filesystem::rename(temporary, *path, ec);
            if (!written || ec)
                base::log("desktop: cannot write " + path->string());
        });
    });
}

void DesktopShell::resizeScreen(gfx::Size screen, double scale) {
    ui::Screen::main().setSize(screen, scale);
    auto player = controller();
    auto window = player ? objectForKey<ui::Window>(*player, "window") : nullptr;
    if (!window)
        return;
    window->setFrame(ui::Screen::main().bounds());
    player->viewWillLayoutSubviews();
}

} // namespace desktop
