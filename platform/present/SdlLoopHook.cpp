/*
 * Drains SDL's queue into the handler when the descriptor has input and again before each wait of
 * the loop, where the owner's present callback follows so that a frame reflects the input just
 * handled.
 */
#include "platform/present/SdlLoopHook.h"

#include "platform/base/RunLoop.h"

#include <SDL.h>
#include <poll.h>

namespace present {

SdlLoopHook::SdlLoopHook(int descriptor, Handler handle, std::function<void()> present)
    : handle_(std::move(handle)), present_(std::move(present)) {
    auto& loop = base::RunLoop::main();
    observer_ = loop.addBeforeWaitingObserver([this] { beforeWaiting(); });
    if (descriptor >= 0)
        source_ = loop.addSource(descriptor, POLLIN, [this](short) { pump(handle_); });
}

SdlLoopHook::~SdlLoopHook() {
    auto& loop = base::RunLoop::main();
    if (source_)
        loop.removeSource(source_);
    loop.removeObserver(observer_);
}

bool SdlLoopHook::pump(const Handler& handle) {
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    return any;
}

void SdlLoopHook::beforeWaiting() {
    pump(handle_);
    present_();
    if (source_) {
        SDL_PumpEvents();
        // The empty task only keeps the loop from sleeping; the events found stay queued for the
        // next pump.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            base::RunLoop::main().post([] {});
    }
}

} // namespace present
