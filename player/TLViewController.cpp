#include "player/TLViewController.h"

#include "platform/base/Bundle.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PointText.h"
#include "platform/notify/notify.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplication.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "player/PIUIImageView.h"
#include "player/PIWindow.h"
#include "player/TLBaseView.h"
#include "shell/ProcessState.h"
#include "shell/TLShellServices.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

constexpr const char* kArtworkBundle = "/Library/Application Support/Tunelet";
constexpr const char* kDefaultApp = "com.apple.Music";
constexpr gfx::Point kCentre{0.5, 0.5};

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view space = " \t\n\r\f\v";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// CGPointFromString reads "{nan, 0.5}" as (0, 0), flush top left, like any
// text it does not understand. A damaged reference must not pin the player to
// a corner it was never dragged to, so such text is found here and treated
// like a negative reference.
bool namesNonFiniteCoordinate(std::string_view text) {
    text = trimmed(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return false;
    std::string_view inner = text.substr(1, text.size() - 2);
    while (!inner.empty()) {
        size_t comma = inner.find(',');
        std::string field(trimmed(inner.substr(0, comma)));
        char* end = nullptr;
        double value = std::strtod(field.c_str(), &end);
        if (!field.empty() && end == field.c_str() + field.size() && !std::isfinite(value))
            return true;
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    return false;
}

// The stored reference, or nothing when it cannot stand as one (a coordinate
// below 0 or not a finite number).
std::optional<gfx::Point> storedReference(const base::Value& stored, const std::string& key) {
    const std::string* text = stored.asString();
    if (!text) {
        base::log("Tunelet12: setting " + key + " is not point text; reading it as {0, 0}");
        return gfx::Point{0, 0};
    }
    if (namesNonFiniteCoordinate(*text)) {
        base::log("Tunelet12: setting " + key + " holds a coordinate that is not a number: " + *text);
        return std::nullopt;
    }
    gfx::Point p = CGPointFromString(*text);
    if (p.x < 0 || p.y < 0)
        return std::nullopt;
    return p;
}

std::string bundleIDOfFirstRecord(const base::Value& stored) {
    const base::Array* records = stored.asArray();
    if (!records || records->empty())
        return kDefaultApp;
    const base::Value* bundleID = records->front().find("bundleID");
    const std::string* text = bundleID ? bundleID->asString() : nullptr;
    if (bundleID && !text)
        base::log("Tunelet12: setting defaultApp names a bundleID that is not text");
    return text ? *text : std::string();
}

} // namespace

TLViewController::TLViewController() = default;
TLViewController::~TLViewController() = default;

std::shared_ptr<TLViewController> TLViewController::initWithHomeScreenView(std::shared_ptr<ui::View> homeScreenView) {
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

void TLViewController::viewWillLayoutSubviews() {
    layoutHomeScreenBaseView();
    if (mode_ == 2)
        layoutWindow();
    layoutContainerView();
    layoutTunelet();
    if (isDisplayingApp_)
        layoutAppView();
    base::log("1234");
}

void TLViewController::layoutHomeScreenBaseView() {
    double statusBar = ui::Application::shared().statusBarFrame().size.height;
    gfx::Size page = homeScreenView_ ? homeScreenView_->frame().size : gfx::Size{};
    auto root = view();
    root->setFrame({page.width * selectedHomePage, -statusBar, page.width, page.height + statusBar});
    if (containerView)
        root->bringSubviewToFront(containerView);
}

void TLViewController::layoutWindow() {
    if (window_)
        window_->rotateToOrientation(ui::InterfaceOrientation(TLShellServices::frontInterfaceOrientation()), 0.3);
}

void TLViewController::layoutContainerView() {
    if (!containerView)
        return;
    if (auto parent = containerView->superview())
        containerView->setFrame(parent->bounds());
    containerView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    containerView->setTranslatesAutoresizingMaskIntoConstraints(true);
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

void TLViewController::loadPreferences() {
    preferences = base::UserDefaults::initWithSuiteName(kDomain);
    auto stored = [](const std::string& key) -> std::optional<base::Value> {
        return preferences ? preferences->objectForKey(key) : std::nullopt;
    };

    selectedHomePage = stored("selectedHomeScreenPage")
                           ? static_cast<int32_t>(preferences->integerForKey("selectedHomeScreenPage"))
                           : 1;
    setWantsHomeScreen(stored("addToHomescreen") ? preferences->boolForKey("addToHomescreen") : false);
    setMode(0);

    std::optional<gfx::Point> reference = kCentre;
    if (auto value = stored("tuneletCenterRef"))
        reference = storedReference(*value, "tuneletCenterRef");
    tuneletCenterRef = reference.value_or(kCentre);

    reference = tuneletCenterRef;
    if (auto value = stored("grabberCenterRef"))
        reference = storedReference(*value, "grabberCenterRef");
    grabberCenterRef = reference.value_or(tuneletCenterRef);

    tuneletScale = stored("tuneletScale") ? preferences->floatForKey("tuneletScale") : 1.0f;
    setGrabberScale((stored("grabberSize") ? preferences->floatForKey("grabberSize") : 30.0f) / 100.0f);
    setPlayerWantsOpening(false);
    setBackgroundColor(gfx::Color::clear());
    backgroundOpacity = (stored("backgroundOpacity") ? preferences->floatForKey("backgroundOpacity") : 100.0f) / 100.0f;
    darkDefaultImage = stored("darkDefaultImage") ? preferences->boolForKey("darkDefaultImage") : true;
    auto defaultApp = stored("defaultApp");
    setDefaultApp(defaultApp ? bundleIDOfFirstRecord(*defaultApp) : kDefaultApp);
}

void TLViewController::reloadTuneletViews() {
    if (containerView) {
        const auto subviews = containerView->subviews();
        for (const auto& subview : subviews)
            subview->removeFromSuperview();
        containerView->removeFromSuperview();
        containerView.reset();
    }
    loadPreferences();
    loadPlayerViews();
    layoutHomeScreenBaseView();
    layoutTunelet();
}

void TLViewController::loadPlayerViews() {
    if (!containerView)
        containerView = std::make_shared<TLBaseView>();
    if (wantsHomeScreen_)
        addTuneletToHomeScreenAsGrabber(isGrabber_);
    layoutContainerView();
}

void TLViewController::showGrabber(bool grabber) {
    isGrabber_ = grabber;
}

void TLViewController::layoutTunelet() {}

void TLViewController::layoutAppView() {}

void TLViewController::hideApp() {
    isDisplayingApp_ = false;
}

void TLViewController::registerWithRuntime() {
    static std::once_flag once;
    std::call_once(once, [] {
        rt::Class* cls = rt::ClassRegistry::shared().registerClass<TLViewController>("TLViewController");
        if (!cls)
            return;
        using C = TLViewController;
        auto value = [cls](const std::string& name, std::function<base::Value(const C&)> get) {
            cls->addProperty<C>(name, [get](const C& c) -> rt::PropertyValue { return get(c); });
        };
        auto object = [cls](const std::string& name, std::function<std::shared_ptr<ui::View>(const C&)> get) {
            cls->addProperty<C>(name, [get](const C& c) -> rt::PropertyValue { return std::any(get(c)); });
        };
        value("mode", [](const C& c) { return base::Value(c.mode()); });
        value("isGrabber", [](const C& c) { return base::Value(c.isGrabber()); });
        value("wantsGrabber", [](const C& c) { return base::Value(c.wantsGrabber()); });
        value("wantsHomeScreen", [](const C& c) { return base::Value(c.wantsHomeScreen()); });
        value("playerWantsOpening", [](const C& c) { return base::Value(c.playerWantsOpening()); });
        value("isDisplayingApp", [](const C& c) { return base::Value(c.isDisplayingApp()); });
        value("grabberScale", [](const C& c) { return base::Value(double(c.grabberScale())); });
        value("defaultApp", [](const C& c) { return base::Value(c.defaultApp()); });
        value("nowPlayingApp", [](const C& c) {
            auto app = c.nowPlayingApp();
            return app ? base::Value(app->bundleIdentifier()) : base::Value();
        });
        value("selectedHomePage", [](const C&) { return base::Value(int64_t(selectedHomePage)); });
        value("tuneletCenterRef", [](const C&) { return base::Value(NSStringFromCGPoint(tuneletCenterRef)); });
        value("grabberCenterRef", [](const C&) { return base::Value(NSStringFromCGPoint(grabberCenterRef)); });
        value("tuneletScale", [](const C&) { return base::Value(double(tuneletScale)); });
        value("backgroundOpacity", [](const C&) { return base::Value(double(backgroundOpacity)); });
        value("darkDefaultImage", [](const C&) { return base::Value(darkDefaultImage); });
        // The root view is read without loading it: a dump must not change the view tree.
        object("view", [](const C& c) { return c.isViewLoaded() ? const_cast<C&>(c).view() : nullptr; });
        object("window", [](const C& c) { return c.window(); });
        object("containerView", [](const C&) { return std::shared_ptr<ui::View>(containerView); });
        object("homeScreenView", [](const C& c) { return c.homeScreenView(); });
        object("tuneletView", [](const C& c) { return c.tuneletView(); });
        object("backgroundView", [](const C& c) { return c.backgroundView(); });
        object("artistName", [](const C& c) { return std::shared_ptr<ui::View>(c.artistName()); });
        object("songTitle", [](const C& c) { return std::shared_ptr<ui::View>(c.songTitle()); });
        object("musicCoverView", [](const C& c) { return std::shared_ptr<ui::View>(c.musicCoverView()); });
        object("currentPlaybackLabel",
               [](const C& c) { return std::shared_ptr<ui::View>(c.currentPlaybackLabel()); });
        object("durationLabel", [](const C& c) { return std::shared_ptr<ui::View>(c.durationLabel()); });
    });
}

std::shared_ptr<const gfx::Image> TLViewController::defaultAlbumImage() const {
    auto bundle = base::Bundle::withPath(kArtworkBundle);
    if (!bundle)
        return nullptr;
    return gfx::Image::named(darkDefaultImage ? "defaultArtworkDark" : "defaultArtworkLight", *bundle,
                             ui::Screen::main().scale());
}
