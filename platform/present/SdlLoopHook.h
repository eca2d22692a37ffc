#pragma once
// SDL's input and a window's frames on the main run loop, without polling:
// the display connection's descriptor (when there is one) is a source of the
// loop, which sleeps in poll() until input arrives or a timer is due, and each
// time the loop is about to wait the queued events are handled and a frame is
// presented if one is due. Presenting talks to the display, and Xlib may read
// input off the connection into its own queue meanwhile, where poll() on the
// descriptor no longer sees it: such events get one more turn of the loop
// rather than waiting for the next wake-up.
// Main thread only; attached from construction to destruction.
#include <cstdint>
#include <functional>

union SDL_Event;

namespace present {

class SdlLoopHook {
  public:
    using Handler = std::function<void(const SDL_Event&)>;

    // `descriptor` is the display connection's, or -1 when the driver gives none (the
    // caller then reads input some other way, with pump).
    SdlLoopHook(int descriptor, Handler handle, std::function<void()> present);
    ~SdlLoopHook();
    SdlLoopHook(const SdlLoopHook&) = delete;
    SdlLoopHook& operator=(const SdlLoopHook&) = delete;

    bool watchesDescriptor() const { return source_ != 0; }
    // Hands every queued SDL event to `handle`; false when there was none.
    static bool pump(const Handler& handle);

  private:
    void beforeWaiting();

    Handler handle_;
    std::function<void()> present_;
    uint64_t source_ = 0;
    uint64_t observer_ = 0;
};

} // namespace present
