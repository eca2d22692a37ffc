#include "apps/springboard-sim/WindowSession.h"

#include "apps/springboard-sim/Simulator.h"
#include "platform/activator/LAActivator.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchSequences.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace sim {

namespace {

// The largest whole-ish zoom at which the phone fits the desktop's usable area.
double fittingZoom() {
    gfx::Size screen = ui::Screen::main().bounds().size;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return 1;
    double zoom = std::min((usable.w - 40) / screen.width, (usable.h - 80) / screen.height);
    zoom = std::clamp(zoom, 0.5, 3.0);
    return zoom >= 1 ? std::floor(zoom * 4) / 4 : zoom;
}

} // namespace

WindowSession::WindowSession(Simulator& simulator) : simulator_(simulator) {}

WindowSession::~WindowSession() {
    if (forceTimer_)
        forceTimer_->invalidate();
}

std::string WindowSession::keyLegend() {
    return "keys: H home, Up/Down volume, F1-F4 actions, R rotate, Space play/pause, N next, P previous, "
           "Tab next player, "
           "S screenshot, Q quit; mouse: drag = finger, Alt = pinch, Alt+Shift = two fingers, right button or F = "
           "firm press";
}

bool WindowSession::run() {
    // Without a display SDL falls back to drivers that show nothing, and the phone
    // would run unseen forever; an explicit SDL_VIDEODRIVER is the user's choice.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        return false;
    // Let SIGINT and SIGTERM end the process as usual rather than become window events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    presenter_ = std::make_unique<present::SdlPresenter>(simulator_.renderer(), fittingZoom(), "Tunelet12");
    if (!presenter_->open())
        return false;
    presenter_->setHandlers({[this](const auto& e) { pointer(e); }, [this](const auto& e) { key(e); },
                             [] { base::RunLoop::main().stop(); }});
    presenter_->attach();
    std::cout << keyLegend() << std::endl;
    base::RunLoop::main().run();
    presenter_.reset();
    return true;
}

double WindowSession::firmForce() const {
    double rise = std::clamp((base::RunLoop::main().now() - pressStart_) / kFirmPressRise, 0.0, 1.0);
    return rise * ui::TouchSequence::kTypicalMaximumForce;
}

void WindowSession::sendFingers(int phase, gfx::Point location, double force) {
    ui::RawTouchEvent event;
    auto touchPhase = static_cast<ui::TouchPhase>(phase);
    ui::RawTouch first{1, touchPhase, location, force, force > 0 ? ui::TouchSequence::kTypicalMaximumForce : 0};
    event.touches.push_back(first);
    if (gesture_ == Gesture::Pinch) {
        // Mirrored about where the drag began.
        gfx::Point mirrored{2 * start_.x - location.x, 2 * start_.y - location.y};
        event.touches.push_back({2, touchPhase, mirrored, 0, 0});
    } else if (gesture_ == Gesture::TwoFingerDrag) {
        event.touches.push_back({2, touchPhase, {location.x + kFingerOffset, location.y}, 0, 0});
    }
    ui::Application::shared().sendTouches(event);
}

void WindowSession::pointer(const present::SdlPresenter::PointerEvent& event) {
    using Phase = present::SdlPresenter::PointerEvent::Phase;
    if (event.phase == Phase::Down) {
        SDL_Keymod mods = SDL_GetModState();
        bool alt = mods & KMOD_ALT, shift = mods & KMOD_SHIFT;
        gesture_ = event.secondaryButton || fHeld_ ? Gesture::FirmPress
                   : alt && shift                  ? Gesture::TwoFingerDrag
                   : alt                           ? Gesture::Pinch
                                                   : Gesture::OneFinger;
        start_ = last_ = event.location;
        down_ = true;
        pressStart_ = base::RunLoop::main().now();
        if (gesture_ == Gesture::Pinch) {
            // Both fingers begin at one point and spread as the mouse moves.
            sendFingers(int(ui::TouchPhase::Began), event.location, 0);
            return;
        }
        sendFingers(int(ui::TouchPhase::Began), event.location, gesture_ == Gesture::FirmPress ? firmForce() : 0);
        if (gesture_ == Gesture::FirmPress) {
            // Force keeps rising while the finger rests, so send it at the touch screen's rate.
            forceTimer_ = base::Timer::scheduled(ui::TouchSequence::kStepInterval, true, [this](base::Timer&) {
                if (down_)
                    sendFingers(int(ui::TouchPhase::Moved), last_, firmForce());
            });
        }
        return;
    }
    if (!down_)
        return;
    last_ = event.location;
    double force = gesture_ == Gesture::FirmPress ? firmForce() : 0;
    if (event.phase == Phase::Moved) {
        sendFingers(int(ui::TouchPhase::Moved), event.location, force);
        return;
    }
    sendFingers(int(ui::TouchPhase::Ended), event.location, force);
    down_ = false;
    if (forceTimer_) {
        forceTimer_->invalidate();
        forceTimer_.reset();
    }
}

void WindowSession::followNextPlayer() {
    auto source = std::dynamic_pointer_cast<MprisSource>(MediaRemoteService::shared().source());
    if (!source) {
        std::cout << "Tab follows the next desktop player with --media mpris" << std::endl;
        return;
    }
    source->followNext();
    auto followed = source->followedPlayer();
    if (!followed)
        std::cout << "following no player: none is on the bus" << std::endl;
    else
        std::cout << "following " << *followed << (source->pinned() ? " (pinned)" : " (the latest to play)")
                  << std::endl;
}

void WindowSession::key(const present::SdlPresenter::KeyEvent& event) {
    if (event.keycode == SDLK_f) {
        fHeld_ = event.pressed;
        return;
    }
    if (!event.pressed || event.repeat)
        return;
    springboard::Shell& shell = springboard::Shell::shared();
    switch (event.keycode) {
    case SDLK_h: shell.pressHome(); break;
    case SDLK_UP: shell.pressVolumeUp(); break;
    case SDLK_DOWN: shell.pressVolumeDown(); break;
    case SDLK_F1:
    case SDLK_F2:
    case SDLK_F3:
    case SDLK_F4: {
        auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator");
        const char* name = LAActivator::kKeyEvents[size_t(event.keycode - SDLK_F1)];
        if (!dispatcher || !dispatcher->sendEvent(name))
            base::log(std::string("springboard-sim: nothing handled ") + name);
        break;
    }
    case SDLK_r: {
        int next = shell.state().orientation % 4 + 1;
        shell.rotate(next);
        break;
    }
    // Media keys go where the player's tap and swipes go: to the now-playing source.
    case SDLK_SPACE: MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr); break;
    case SDLK_n: MRMediaRemoteSendCommand(kMRNextTrack, nullptr); break;
    case SDLK_p: MRMediaRemoteSendCommand(kMRPreviousTrack, nullptr); break;
    case SDLK_TAB: followNextPlayer(); break;
    case SDLK_s: {
        char name[64];
        std::snprintf(name, sizeof name, "springboard-sim-%03d.png", ++screenshots_);
        if (simulator_.writeScreenshot(name))
            std::cout << "screenshot: " << name << std::endl;
        break;
    }
    case SDLK_q: base::RunLoop::main().stop(); break;
    default: break;
    }
}

} // namespace sim
