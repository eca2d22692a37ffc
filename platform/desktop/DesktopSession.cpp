#include "platform/desktop/DesktopSession.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/desktop/DesktopScale.h"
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
#include <SDL_syswm.h>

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

PlayerWindow::Frame pixelsAround(const gfx::Rect& r, gfx::Point offset) {
    const int x0 = int(std::floor(r.minX() + offset.x)), y0 = int(std::floor(r.minY() + offset.y));
    const int x1 = int(std::ceil(r.maxX() + offset.x)), y1 = int(std::ceil(r.maxY() + offset.y));
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession() {
    if (infoObserver_)
        base::NotificationCenter::defaultCenter().removeObserver(infoObserver_);
    loopHook_.reset();
    window_.reset();
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DesktopSession::start(const std::optional<std::string>& display) {
    // The signals are ours (run()), not SDL's; X11 also under Wayland (XWayland).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        base::log(std::string("desktop: cannot open the X display ") + (display ? display : "") + " (" +
                  SDL_GetError() + ")");
        return false;
    }
    videoStarted_ = true;
    // The pointer is read from the X events themselves (where it was on the root window).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    auto displays = DisplayLayout::current();
    if (displays.empty()) {
        base::log("desktop: the X display reports no screen to show the player on");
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
    window_ = std::make_unique<PlayerWindow>("Tunelet12");
    if (!window_->open())
        return false;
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
        NSLog("desktop: a compositing manager runs; the player's window has an alpha channel");
    }
    // Another player started, or the one followed left: its name on the player.
    infoObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kMRMediaRemoteNowPlayingInfoDidChangeNotification,
        [this](const base::Notification&) { noteFollowedPlayer(false); });
    return true;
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
    loopHook_ = std::make_unique<present::SdlLoopHook>(
        window_->connectionDescriptor(), [this](const SDL_Event& event) { handle(event); },
        [this] { present(); });
    present::TerminationSignals signals([&loop] { loop.stop(); });
    loop.run();
    // A finger still down lifts: a drag or pinch in progress ends and saves the place or size it
    // reached; the program writes it before it ends (UserDefaults::finishPendingWritesBeforeExit).
    fingers_.liftAll();
    if (button_) {
        button_ = 0;
        window_->releasePointer();
    }
    loop.runUntilIdle();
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
    const PlayerWindow::Frame frame = PlayerWindow::pixelFrame(
        {usable_.origin.x + rect.minX() * scale_, usable_.origin.y + rect.minY() * scale_,
         rect.width() * scale_, rect.height() * scale_});
    if (!drew && window_->isShown() && frame == window_->frame() && !window_->isStale())
        return;
    std::vector<PlayerWindow::Frame> areas;
    if (drew)
        for (const gfx::Rect& r : renderer_->lastRedrawnRects())
            areas.push_back(pixelsAround(r, usable_.origin));
    window_->show(frame, player->cornerRadius * scale_, renderer_->surface(), usable_.origin, areas);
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
    scale_ = DesktopScale::choose(DesktopScale::read(), display.usable);
}

gfx::Size DesktopSession::screenInPoints() const {
    return {usable_.width() / scale_, usable_.height() / scale_};
}

void DesktopSession::displaysChanged() {
    auto displays = DisplayLayout::current();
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

void DesktopSession::pointerEvent(const PlayerWindow::PointerEvent& event) {
    using Kind = PlayerWindow::PointerEvent::Kind;
    const gfx::Point location{(event.root.x - usable_.origin.x) / scale_,
                              (event.root.y - usable_.origin.y) / scale_};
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

void DesktopSession::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_SYSWMEVENT:
        if (auto pointer = PlayerWindow::pointerEvent(*event.syswm.msg))
            pointerEvent(*pointer);
        else if (button_ && PlayerWindow::dropsPointerGrab(*event.syswm.msg))
            window_->holdPointer();
        else if (window_->isWorkAreaChange(*event.syswm.msg))
            displaysChanged();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            window_->invalidate();
        break;
    case SDL_DISPLAYEVENT:
        displaysChanged();
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_TAB && !event.key.repeat)
            followNextPlayer();
        if (event.key.keysym.sym == SDLK_q || event.key.keysym.sym == SDLK_ESCAPE)
            base::RunLoop::main().stop();
        break;
    case SDL_QUIT:
        base::RunLoop::main().stop();
        break;
    default:
        break;
    }
}

} // namespace desktop
