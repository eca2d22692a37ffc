/*
 * Runs the phone in an SDL window. run() opens the presenter, connects its events to the handlers
 * here and stays in the main run loop until something stops it. A mouse press picks a gesture that
 * lasts until its release and becomes one or two fingers; the wheel and touch screens feed the
 * same FingerInput, while keys go to the shell, the dispatcher, the media source or the overlay.
 * The handlers use the overlay and the finger input unchecked, so run() makes both before
 * connecting them and drops them only after the loop has ended.
 */
#include "apps/springboard-sim/WindowSession.h"

#include "apps/springboard-sim/KeyLegend.h"
#include "apps/springboard-sim/Simulator.h"
#include "apps/springboard-sim/WindowOverlay.h"
#include "platform/activator/LAActivator.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/present/FingerInput.h"
#include "platform/present/TerminationSignals.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Screen.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace sim {

namespace {

// The largest whole-ish zoom at which the phone fits the desktop's usable area.
double fittingZoom() {
    gfx::Size screen = ui::Screen::main().bounds().size;
    SDL_Rect usable{0, 0, 0, 0};
    // This runs before the presenter opens its window, so video may not be started yet, and SDL
    // needs it to answer for the display.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return 1;
    // Keeps 40 of the usable width and 80 of its height free, and takes the tighter of the two
    // ratios so that both directions fit.
    double zoom = std::min((usable.w - 40) / screen.width, (usable.h - 80) / screen.height);
    zoom = std::clamp(zoom, 0.5, 3.0);
    // From 1 up the zoom is rounded down to a quarter, never up, so the phone still fits: a 320 by
    // 568 screen on a usable 1920 by 1040 gives min(5.875, 1.69), hence 1.5. Below 1 it is used as
    // it is, since rounding down would waste scarce room.
    return zoom >= 1 ? std::floor(zoom * 4) / 4 : zoom;
}

} // namespace

WindowSession::WindowSession(Simulator& simulator, std::filesystem::path screenshotFolder)
    : simulator_(simulator), screenshotFolder_(std::move(screenshotFolder)) {}

WindowSession::~WindowSession() = default;

std::pair<gfx::Point, gfx::Point> WindowSession::pinchFingers(gfx::Point start, gfx::Point location) {
    // The right-hand finger follows the pointer, offset by half the starting span; it never
    // comes nearer the press than half the smallest span, so the two never cross.
    double dx = std::max(kPinchMinimumSpan / 2, kPinchStartSpan / 2 + (location.x - start.x));
    double dy = location.y - start.y;
    // For a press at (100, 200) and the pointer at (130, 210), dx is 50 + 30 = 80 and dy is 10, so
    // the fingers are at (180, 210) and (20, 190). With the pointer 60 to the left of the press
    // instead, 50 - 60 is raised to 10, which leaves them 20 apart across.
    return {{start.x + dx, start.y + dy}, {start.x - dx, start.y - dy}};
}

std::optional<std::filesystem::path> WindowSession::claimScreenshotName(const std::filesystem::path& folder) {
    // The three digits are a minimum width, so 999 is followed by 1000 and the names stay distinct
    // up to the limit.
    for (int n = 1; n < 100000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "springboard-sim-%03d.png", n);
        auto path = folder / name;
        // O_EXCL: a name another run (or another program) took meanwhile is passed over, never written.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Only the name is wanted: the empty file stays behind to hold it until the picture is
            // written over it.
            close(fd);
            return std::filesystem::absolute(path).lexically_normal();
        }
        // Only a taken name is worth another try. Other errors, such as a missing folder, would
        // come back for every number, so the search ends at once.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool WindowSession::run() {
    // Without a display SDL falls back to drivers that show nothing, and the phone
    // would run unseen forever; an explicit SDL_VIDEODRIVER is the user's choice.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        return false;
    // The signals are ours (TerminationSignals), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    presenter_ = std::make_unique<present::SdlPresenter>(simulator_.renderer(), fittingZoom(), "Tunelet12");
    if (!presenter_->open())
        return false;
    auto quit = [] { base::RunLoop::main().stop(); };
    // A local of run(), so the signals stay caught through the clean-up after the loop and are
    // given back when run() returns.
    present::TerminationSignals signals(quit);
    overlay_ = std::make_unique<WindowOverlay>();
    fingers_ = std::make_unique<present::FingerInput>();
    presenter_->setHandlers({[this](const auto& e) { pointer(e); }, [this](const auto& e) { key(e); }, quit,
                             [this](const auto& e) { wheel(e); }, [this](const auto& e) { touch(e); }});
    presenter_->attach();
    std::cout << KeyLegend::terminalText() << std::flush;
    overlay_->say("Press ? for the keys");
    base::RunLoop::main().run();
    // A finger still down lifts, as when the phone is put away: a drag or pinch
    // in progress ends and saves what it changed (the program's end sees that
    // it reaches the file).
    fingers_->liftAll();
    // Lets the work set off by the lifted fingers run while the overlay, the finger input and the
    // window still exist.
    base::RunLoop::main().runUntilIdle();
    fingers_.reset();
    overlay_.reset();
    presenter_.reset();
    return true;
}

void WindowSession::sendTwoFingers(present::SdlPresenter::PointerEvent::Phase phase, gfx::Point location) {
    using Phase = present::SdlPresenter::PointerEvent::Phase;
    // The pinch mirrors its fingers about the press; the two-finger drag puts one at the pointer
    // and the other kFingerOffset to its right, so a pointer at (50, 80) gives (50, 80) and (90,
    // 80).
    auto [a, b] = gesture_ == Gesture::Pinch
                      ? pinchFingers(start_, location)
                      : std::pair{location, gfx::Point{location.x + kFingerOffset, location.y}};
    // The pair takes the mouse finger's number and the next one. The numbers must be the same from
    // down to up, as they are what ties a move or lift to its finger.
    const uint64_t first = present::FingerInput::kPointerFinger, second = first + 1;
    switch (phase) {
    case Phase::Down:
        fingers_->touchDown(first, a);
        fingers_->touchDown(second, b);
        break;
    case Phase::Moved:
        fingers_->touchMove(first, a);
        fingers_->touchMove(second, b);
        break;
    case Phase::Up:
        fingers_->touchUp(first, a);
        fingers_->touchUp(second, b);
        break;
    }
    // Called once, after both fingers have been told, so their changes belong to one frame and
    // neither finger runs ahead of the other.
    fingers_->frame();
}

void WindowSession::pointer(const present::SdlPresenter::PointerEvent& event) {
    using Phase = present::SdlPresenter::PointerEvent::Phase;
    if (event.phase == Phase::Down) {
        // The wheel's fingers are down: this press (and its drag) is not a touch.
        if (fingers_->isPinching())
            return;
        // The modifiers are read at the press only. Letting go of Alt or F halfway through a drag
        // therefore does not change the gesture, and the lift goes to the same fingers that went
        // down.
        SDL_Keymod mods = SDL_GetModState();
        bool alt = mods & KMOD_ALT, shift = mods & KMOD_SHIFT;
        // The order decides: a firm press wins over Alt, and Alt with Shift has to be tested
        // before Alt alone, which would otherwise take it.
        gesture_ = event.secondaryButton || fHeld_ ? Gesture::FirmPress
                   : alt && shift                  ? Gesture::TwoFingerDrag
                   : alt                           ? Gesture::Pinch
                                                   : Gesture::OneFinger;
        start_ = event.location;
        down_ = true;
    } else if (!down_) {
        // No press was accepted, either because the pointer is just hovering or because the press
        // came during a wheel pinch, so there is no finger to move or lift.
        return;
    }
    if (gesture_ == Gesture::Pinch || gesture_ == Gesture::TwoFingerDrag) {
        sendTwoFingers(event.phase, event.location);
    } else if (event.phase == Phase::Down) {
        fingers_->pointerDown(event.location, gesture_ == Gesture::FirmPress
                                                  ? present::FingerInput::Press::FirmPress
                                                  : present::FingerInput::Press::Finger);
    } else if (event.phase == Phase::Moved) {
        fingers_->pointerMove(event.location);
    } else {
        fingers_->pointerUp(event.location);
    }
    // Cleared only after the lift has been sent; moves that follow are then dropped until the next
    // press.
    if (event.phase == Phase::Up)
        down_ = false;
}

void WindowSession::followNextPlayer() {
    // The cast yields null when there is no source or when it is of another kind; only an MPRIS
    // source has players to step through.
    auto source = std::dynamic_pointer_cast<MprisSource>(MediaRemoteService::shared().source());
    if (!source) {
        overlay_->say("Tab follows the next desktop player with --media mpris");
        return;
    }
    source->followNext();
    // Asked again after the step, since there may be no player to follow.
    auto followed = source->followedPlayer();
    if (!followed)
        std::cout << "following no player: none is on the bus" << std::endl;
    else
        std::cout << "following " << *followed << (source->pinned() ? " (pinned)" : " (the latest to play)")
                  << std::endl;
}

void WindowSession::key(const present::SdlPresenter::KeyEvent& event) {
    // Handled before the filter below because its release matters as well: fHeld_ has to fall back
    // to false. The other keys act once per press, and holding one down does not repeat it.
    if (event.keycode == SDLK_f) {
        fHeld_ = event.pressed;
        return;
    }
    if (!event.pressed || event.repeat)
        return;
    springboard::Shell& shell = springboard::Shell::shared();
    switch (event.keycode) {
    case SDLK_h:
        shell.pressHome();
        break;
    case SDLK_UP:
        shell.pressVolumeUp();
        break;
    case SDLK_DOWN:
        shell.pressVolumeDown();
        break;
    case SDLK_F1:
    case SDLK_F2:
    case SDLK_F3:
    case SDLK_F4: {
        auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator");
        // SDL numbers F1 to F4 consecutively, so the difference is an index from 0 to 3 (F3 gives
        // 2), and kKeyEvents must hold an entry for each.
        const char* name = LAActivator::kKeyEvents[size_t(event.keycode - SDLK_F1)];
        // A missing dispatcher and an event that nobody handled are reported alike.
        if (!dispatcher || !dispatcher->sendEvent(name)) {
            base::log(std::string("springboard-sim: nothing handled ") + name);
            overlay_->say(std::string(name) + ": no action is bound to it");
        }
        break;
    }
    case SDLK_r: {
        // With an app in front the orientation steps through 1 to 4 and round again: 1 gives 1 % 4
        // + 1 = 2, and 4 gives 4 % 4 + 1 = 1.
        springboard::ShellState state = shell.state();
        if (!state.frontApp)
            overlay_->say(
                "R turns the app in front; the home screen does not turn. Open an app, then press R.");
        else
            shell.rotate(state.orientation % 4 + 1);
        break;
    }
    // Media keys go where the player's tap and swipes go: to the now-playing source.
    case SDLK_SPACE:
        MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr);
        break;
    case SDLK_n:
        MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
        break;
    case SDLK_p:
        MRMediaRemoteSendCommand(kMRPreviousTrack, nullptr);
        break;
    case SDLK_TAB:
        followNextPlayer();
        break;
    case SDLK_s:
        screenshot();
        break;
    case SDLK_SLASH:
        // Where ? is typed as Shift and /, SDL reports the slash key, so Shift is checked here; a
        // layout with ? on a key of its own arrives at the next case directly. A plain slash does
        // nothing.
        if (!(event.modifiers & KMOD_SHIFT))
            break;
        [[fallthrough]];
    case SDLK_QUESTION:
        overlay_->toggleHelp(KeyLegend::overlayText());
        break;
    case SDLK_ESCAPE:
        // Toggles only while the help is showing, so Escape can close it but never open it.
        if (overlay_->showsHelp())
            overlay_->toggleHelp(KeyLegend::overlayText());
        break;
    case SDLK_q:
        base::RunLoop::main().stop();
        break;
    default:
        break;
    }
}

void WindowSession::screenshot() {
    auto path = claimScreenshotName(screenshotFolder_);
    bool written = false;
    // The name is claimed before drawing, so the picture goes to a file this run has made. The
    // overlay is hidden just for the drawing, to keep its notes out of the picture.
    if (path)
        overlay_->hiddenDuring([&] { written = simulator_.writeScreenshot(*path); });
    if (written) {
        std::cout << "screenshot: " << path->string() << std::endl;
        overlay_->say("Screenshot: " + path->filename().string());
        return;
    }
    std::error_code ec;
    // Takes away the empty or partly written file so that a failed attempt leaves nothing behind
    // and its number can be used again. The error code form keeps a failed removal from throwing.
    if (path)
        std::filesystem::remove(*path, ec); // the name it had taken
    std::string folder = std::filesystem::absolute(screenshotFolder_).string();
    base::log("springboard-sim: cannot write a screenshot into " + folder);
    overlay_->say("No screenshot: cannot write into " + folder);
}

void WindowSession::wheel(const present::SdlPresenter::WheelEvent& event) {
    fingers_->wheel(event.steps, event.location);
}

// SDL's number becomes an unsigned 32-bit offset from kFirstTouchFinger, so finger 7 is
// kFirstTouchFinger + 7 from its down to its up. Neither gesture_ nor down_ is involved, so Alt
// and F have no effect on a touch screen's fingers.
void WindowSession::touch(const present::SdlPresenter::TouchEvent& event) {
    using Phase = present::SdlPresenter::TouchEvent::Phase;
    // The X server numbers touches across its devices, and SDL keeps its numbers.
    const uint64_t finger = present::FingerInput::kFirstTouchFinger + uint64_t(uint32_t(event.finger));
    switch (event.phase) {
    case Phase::Down:
        fingers_->touchDown(finger, event.location);
        break;
    case Phase::Moved:
        fingers_->touchMove(finger, event.location);
        break;
    case Phase::Up:
        fingers_->touchUp(finger, event.location);
        break;
    }
    // SDL tells each finger's change on its own, as XInput 2 does.
    fingers_->frame();
}

} // namespace sim
