#include "platform/desktop/DesktopSession.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/desktop/LayerShellWindow.h"
#include "platform/desktop/PlayerWindow.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/present/TerminationSignals.h"
#include "platform/render/Renderer.h"
#include "platform/springboard/SBHUDController.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace desktop {

namespace {
// X's pointer buttons.
constexpr int kLeftButton = 1, kMiddleButton = 2, kRightButton = 3, kWheelUp = 4, kWheelDown = 5;
constexpr char kBusPrefix[] = "org.mpris.MediaPlayer2.";

std::shared_ptr<MprisSource> mprisSource() {
    return std::dynamic_pointer_cast<MprisSource>(MediaRemoteService::shared().source());
}

PlayerSurface::Frame pixelsAround(const gfx::Rect& r, gfx::Point offset) {
    const int x0 = int(std::floor(r.minX() + offset.x)), y0 = int(std::floor(r.minY() + offset.y));
    const int x1 = int(std::ceil(r.maxX() + offset.x)), y1 = int(std::ceil(r.maxY() + offset.y));
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession() {
    if (infoObserver_)
        base::NotificationCenter::defaultCenter().removeObserver(infoObserver_);
    auto& loop = base::RunLoop::main();
    if (source_)
        loop.removeSource(source_);
    if (observer_)
        loop.removeObserver(observer_);
    window_.reset();
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<PlayerSurface> DesktopSession::openWindow() {
    if (std::getenv("WAYLAND_DISPLAY") && LayerShellWindow::isAvailable()) {
        auto layer = std::make_unique<LayerShellWindow>("Tunelet12");
        if (layer->open())
            return layer;
    }
    // The signals are ours (run()), not SDL's. X11 also under Wayland (XWayland), whatever
    // driver the environment names for other SDL programs.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        base::log(std::string("desktop: cannot open the X display ") + (display ? display : "") + " (" +
                  SDL_GetError() + ")");
        return nullptr;
    }
    videoStarted_ = true;
    // The pointer is read from the X events themselves (where it was on the root window).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    auto window = std::make_unique<PlayerWindow>("Tunelet12");
    if (!window->open())
        return nullptr;
    return window;
}

bool DesktopSession::start(const std::optional<std::string>& display) {
    window_ = openWindow();
    if (!window_)
        return false;
    window_->setEvents({
        .pointer = [this](const PlayerSurface::PointerEvent& event) { pointerEvent(event); },
        .touches = [this](const std::vector<PlayerSurface::TouchPoint>& points) { touches(points); },
        .pinch = [this](const PlayerSurface::PinchEvent& event) { pinch(event); },
        .displaysChanged = [this] { displaysChanged(); },
        .placedElsewhere = [this](const PlayerSurface::Frame& reached) { placedElsewhere(reached); },
        .nextPlayer = [this] { followNextPlayer(); },
        .quit = [] { base::RunLoop::main().stop(); },
    });
    auto displays = window_->displays();
    if (displays.empty()) {
        base::log("desktop: the display reports no screen to show the player on");
        return false;
    }
    const DisplayLayout::Display& chosen =
        displays[DisplayLayout::choose(displays, display.value_or(rememberedDisplay()))];
    if (display && chosen.name != *display) {
        std::string names;
        for (const auto& d : displays)
            names += (names.empty() ? "" : ", ") + d.name;
        base::log("desktop: no display named " + *display + " (there are: " + names + "); using " +
                  chosen.name);
    } else if (display) {
        if (auto settings = base::UserDefaults::initWithSuiteName(kDomain)) {
            settings->setObject(kDisplayKey, base::Value(chosen.name));
            settings->synchronize();
        }
    }
    useDisplay(chosen);
    shell_.boot(screenInPoints(), scale_,
                [this](const std::shared_ptr<SBApplication>& app) { opener_.open(app); });
    if (scale_ != 1) {
        char line[80];
        std::snprintf(line, sizeof line, "desktop: the desktop's scale is %g pixels a point", scale_);
        NSLog(line);
    }
    renderer_ = std::make_unique<render::Renderer>(ui::Application::shared(), ui::Screen::main(),
                                                   base::RunLoop::main().clock());
    if (window_->isTranslucent()) {
        // What the player leaves see-through (its background's opacity) shows the desktop.
        renderer_->setClearBackdrop(true);
        NSLog("desktop: the player's window has an alpha channel the desktop shows through");
    }
    // Another player started, or the one followed left: its name on the player.
    infoObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kMRMediaRemoteNowPlayingInfoDidChangeNotification,
        [this](const base::Notification&) { noteFollowedPlayer(false); });
    // The first frame now: a window made at its first show() is made where the player stands
    // and as large (a window manager may keep the geometry a window is made with), and its
    // connection is there for the run loop to wait on; none when it could not be made.
    present();
    return window_->connectionDescriptor() >= 0;
}

void DesktopSession::followPlayer(const std::optional<std::string>& player) {
    auto source = mprisSource();
    if (!source)
        return;
    source->pin(player);
    noteFollowedPlayer(false);
}

void DesktopSession::followNextPlayer() {
    auto source = mprisSource();
    if (!source)
        return;
    source->followNext();
    noteFollowedPlayer(true);
}

void DesktopSession::noteFollowedPlayer(bool evenIfSame) {
    auto source = mprisSource();
    auto followed = source ? source->followedPlayer() : std::nullopt;
    if (followed == shownPlayer_ && !evenIfSame)
        return;
    shownPlayer_ = followed;
    if (!followed) {
        if (evenIfSame)
            badge_.say("No player");
        return;
    }
    // The Identity, and the instance where the bus name has one: two mpv are "mpv" and
    // "mpv (instance4242)".
    std::string name = source->nowPlayingIdentity().value_or(*followed);
    std::string suffix = followed->starts_with(kBusPrefix) ? followed->substr(sizeof kBusPrefix - 1) : "";
    if (size_t dot = suffix.find('.'); dot != std::string::npos)
        name += " (" + suffix.substr(dot + 1) + ")";
    badge_.say(name);
}

void DesktopSession::turnVolume(int notches) {
    springboard::Shell& shell = springboard::Shell::shared();
    for (int i = 0; i < std::abs(notches); ++i) {
        if (notches > 0)
            shell.pressVolumeUp();
        else
            shell.pressVolumeDown();
    }
}

void DesktopSession::run() {
    auto& loop = base::RunLoop::main();
    observer_ = loop.addBeforeWaitingObserver([this] { beforeWaiting(); });
    source_ =
        loop.addSource(window_->connectionDescriptor(), POLLIN, [this](short) { window_->pumpEvents(); });
    present::TerminationSignals signals([&loop] { loop.stop(); });
    loop.run();
    // A finger still down lifts: a drag or pinch in progress ends and saves the place or size it
    // reached; the program writes it before it ends (UserDefaults::finishPendingWritesBeforeExit).
    fingers_.liftAll();
    pinching_ = false;
    if (button_) {
        button_ = 0;
        window_->releasePointer();
    }
    loop.runUntilIdle();
}

void DesktopSession::beforeWaiting() {
    window_->pumpEvents();
    present();
    // Events read while the frame went out get one more turn of the loop instead of waiting.
    if (window_->flushBeforeWaiting())
        base::RunLoop::main().post([] {});
}

void DesktopSession::present() {
    auto player = shell_.playerFrame();
    // Only the player's part of the screen is shown: the notes on it are laid over it.
    if (player) {
        badge_.place(player->rect);
        auto hud = springboard::Shell::shared().hudController();
        if (hud && hud->isHUDVisible())
            hud->placeIn(player->rect);
    }
    const bool drew = renderer_->renderIfNeeded();
    if (!player) {
        window_->hide();
        return;
    }
    const gfx::Rect& rect = player->rect;
    const PlayerSurface::Frame frame = PlayerSurface::pixelFrame(
        {usable_.origin.x + rect.minX() * units_, usable_.origin.y + rect.minY() * units_,
         rect.width() * units_, rect.height() * units_});
    if (!drew && window_->isShown() && frame == window_->frame() && !window_->isStale())
        return;
    // The renderer's rectangles are its pixels; the window's are its own units.
    const double imageScale = scale_ / units_;
    std::vector<PlayerSurface::Frame> areas;
    if (drew)
        for (const gfx::Rect& r : renderer_->lastRedrawnRects())
            areas.push_back(pixelsAround({r.minX() / imageScale, r.minY() / imageScale,
                                          r.width() / imageScale, r.height() / imageScale},
                                         usable_.origin));
    window_->show(frame, player->cornerRadius * units_, renderer_->surface(), usable_.origin, imageScale,
                  areas);
}

void DesktopSession::comeForward() {
    if (window_)
        window_->raise();
}

std::string DesktopSession::rememberedDisplay() const {
    auto settings = base::UserDefaults::initWithSuiteName(kDomain);
    auto stored = settings ? settings->objectForKey(kDisplayKey) : std::nullopt;
    return stored && stored->asString() ? *stored->asString() : std::string();
}

void DesktopSession::useDisplay(const DisplayLayout::Display& display) {
    displayName_ = display.name;
    usable_ = display.usable;
    scale_ = display.scale;
    units_ = display.unitsPerPoint;
    window_->useDisplay(display);
}

gfx::Size DesktopSession::screenInPoints() const {
    return {usable_.width() / units_, usable_.height() / units_};
}

void DesktopSession::displaysChanged() {
    auto displays = window_->displays();
    if (displays.empty())
        return;
    // The display the player was put on, while it is there; else the primary.
    const DisplayLayout::Display& chosen = displays[DisplayLayout::choose(displays, rememberedDisplay())];
    const std::string name = displayName_;
    const gfx::Rect usable = usable_;
    const double scale = scale_;
    useDisplay(chosen);
    if (chosen.name == name && chosen.usable == usable && scale == scale_)
        return;
    if (chosen.name != name)
        NSLog("desktop: the player moves to display " + chosen.name);
    shell_.resizeScreen(screenInPoints(), scale_);
}

void DesktopSession::placedElsewhere(const PlayerSurface::Frame& reached) {
    // Told again after the drag, while the window stays there. A window manager that offsets
    // every place it is asked (a border of its own) keeps the window as far from the corrected
    // place as from the first: that is taken once per press, never followed further.
    const PlayerSurface::Frame& asked = window_->frame();
    const std::pair<int, int> offset{reached.x - asked.x, reached.y - asked.y};
    if (button_ || fingers_.anyDown() || offset == placeOffset_)
        return;
    placeOffset_ = offset;
    NSLog("desktop: the window manager keeps the player's window at " + std::to_string(reached.x) + ", " +
          std::to_string(reached.y) + ", not where it was asked; the player stays there");
    shell_.placePlayer({(reached.x - usable_.origin.x) / units_, (reached.y - usable_.origin.y) / units_});
}

void DesktopSession::pointerEvent(const PlayerSurface::PointerEvent& event) {
    using Kind = PlayerSurface::PointerEvent::Kind;
    const gfx::Point location{(event.root.x - usable_.origin.x) / units_,
                              (event.root.y - usable_.origin.y) / units_};
    if (event.kind == Kind::Press && (event.button == kWheelUp || event.button == kWheelDown)) {
        const int notches = event.button == kWheelUp ? 1 : -1;
        auto player = shell_.playerFrame();
        if (!event.control)
            turnVolume(notches);
        else if (player)
            fingers_.wheel(notches, {player->rect.midX(), player->rect.midY()});
        return;
    }
    if (event.kind == Kind::Press && event.button == kMiddleButton) {
        followNextPlayer();
        return;
    }
    switch (event.kind) {
    case Kind::Press:
        if (button_ || (event.button != kLeftButton && event.button != kRightButton))
            return;
        if (!fingers_.pointerDown(location, event.button == kRightButton
                                                ? present::FingerInput::Press::FirmPress
                                                : present::FingerInput::Press::Finger))
            return;
        button_ = event.button;
        placeOffset_.reset();
        window_->holdPointer();
        return;
    case Kind::Motion:
        // Hovering is not a touch: only drags count.
        if (button_)
            fingers_.pointerMove(location);
        return;
    case Kind::Release:
        if (event.button != button_)
            return;
        fingers_.pointerUp(location);
        button_ = 0;
        window_->releasePointer();
        return;
    }
}

void DesktopSession::touches(const std::vector<PlayerSurface::TouchPoint>& points) {
    using Phase = PlayerSurface::TouchPoint::Phase;
    for (const auto& point : points) {
        // The window system's ids, kept apart from the pointer's, the wheel's and the pinch's.
        const uint64_t finger = present::FingerInput::kFirstTouchFinger + uint64_t(point.id);
        const gfx::Point location{(point.root.x - usable_.origin.x) / units_,
                                  (point.root.y - usable_.origin.y) / units_};
        switch (point.phase) {
        case Phase::Down:
            placeOffset_.reset();
            fingers_.touchDown(finger, location);
            break;
        case Phase::Moved:
            fingers_.touchMove(finger, location);
            break;
        case Phase::Up:
        case Phase::Cancelled:
            fingers_.touchUp(finger, location);
            break;
        }
    }
    fingers_.frame();
}

void DesktopSession::pinch(const PlayerSurface::PinchEvent& event) {
    using Phase = PlayerSurface::PinchEvent::Phase;
    if (event.phase == Phase::Began) {
        if (pinching_ || fingers_.anyDown())
            return;
        pinching_ = true;
        pinchCentre_ = {(event.root.x - usable_.origin.x) / units_,
                        (event.root.y - usable_.origin.y) / units_};
    } else if (!pinching_) {
        return;
    }
    // Two fingers level about the centre, as far apart as the touchpad's fingers have spread.
    const double half = kPinchSpan * std::clamp(event.scale, 0.01, 100.0) / 2;
    const gfx::Point one{pinchCentre_.x - half, pinchCentre_.y}, two{pinchCentre_.x + half, pinchCentre_.y};
    switch (event.phase) {
    case Phase::Began:
        fingers_.touchDown(kFirstPinchFinger, one);
        fingers_.touchDown(kFirstPinchFinger + 1, two);
        break;
    case Phase::Changed:
        fingers_.touchMove(kFirstPinchFinger, one);
        fingers_.touchMove(kFirstPinchFinger + 1, two);
        break;
    case Phase::Ended:
    case Phase::Cancelled:
        fingers_.touchUp(kFirstPinchFinger, one);
        fingers_.touchUp(kFirstPinchFinger + 1, two);
        pinching_ = false;
        break;
    }
    fingers_.frame();
}

} // namespace desktop
