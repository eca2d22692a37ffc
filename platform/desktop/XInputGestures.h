#pragma once
// A touchpad's pinch over a window of SDL's X connection, as the X server's
// XInput 2.4 gesture events tell it (X servers 21.1 and later, with a
// touchpad driver that makes gestures). SDL does not read them: open()
// selects them on the window beside what SDL selected there, and an SDL event
// watch keeps what each one says while its data is still there (Xlib frees an
// XInput event's data as soon as SDL has handled it); pinchEvent() then gives
// it for the window-system message that carried it. Where the server has no
// XInput 2.4, nothing is selected and no pinch comes.
//
// Main thread only; SDL's video subsystem must be started, and its
// window-system messages on (SDL_SYSWMEVENT), for pinches to come.
#include "platform/desktop/PlayerSurface.h"

#include <cstddef>
#include <deque>
#include <optional>

struct SDL_SysWMmsg;
union SDL_Event;

namespace desktop {

class XInputGestures {
  public:
    // Pinch events kept between SDL's reading and the session's handling (one pump's worth;
    // a touchpad sends about a hundred a second).
    static constexpr size_t kMaxPending = 256;

    XInputGestures() = default;
    ~XInputGestures();
    XInputGestures(const XInputGestures&) = delete;
    XInputGestures& operator=(const XInputGestures&) = delete;

    // `display` and `window` are SDL's (Display*, Window); true when the server has XInput 2.4
    // and the window now takes its pinches.
    bool open(void* display, unsigned long window);
    // The pinch a window-system message (SDL_SYSWMEVENT) carried, with `root` where the pointer
    // was on the root window; nothing for any other message.
    std::optional<PlayerSurface::PinchEvent> pinchEvent(const SDL_SysWMmsg& message);

  private:
    static int watch(void* self, SDL_Event* event);
    struct Pending {
        unsigned long serial;
        int type;
        PlayerSurface::PinchEvent pinch;
    };
    int opcode_ = -1;
    unsigned long window_ = 0;
    bool watching_ = false;
    bool overflowed_ = false; // said once
    std::deque<Pending> pending_;
};

} // namespace desktop
