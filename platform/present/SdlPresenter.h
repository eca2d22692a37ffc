#pragma once
// Shows the renderer's frames in an SDL2 window of the screen's point size
// times a zoom, and hands mouse, touch and key input to the caller's handlers
// in screen points. The mouse events SDL makes up from touches are left out:
// those fingers come as touches. A frame is drawn and shown only when the screen changed or
// an animation runs, and then only the rectangles the renderer redrew travel
// (the whole frame when the renderer drew frames in between for others):
// scaled (bilinear, from the whole frame, so patches match a full pass) into
// the window's own framebuffer and shown with SDL_UpdateWindowSurfaceRects.
//
// attach() hooks it to the main run loop without polling (SdlLoopHook): the
// loop sleeps until input arrives on the X display connection or a timer is
// due, and each time it is about to wait the presenter takes queued events
// (also those pushed with SDL_PushEvent on the main thread) and presents a
// frame if one is due. The offscreen and dummy drivers have no outside input
// and need no descriptor; another driver that gives none is read every
// kPollInterval seconds (logged).
// Main thread only; the renderer must outlive the presenter.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace base {
class Timer;
}

namespace render {
class Renderer;
}

namespace present {

class SdlLoopHook;

class SdlPresenter {
  public:
    static constexpr double kPollInterval = 1.0 / 60;

    // A mouse button pressed, dragged or released, as one finger.
    struct PointerEvent {
        enum class Phase { Down, Moved, Up };
        Phase phase = Phase::Down;
        gfx::Point location; // screen points
        // The right button: the window takes it for a firm press.
        bool secondaryButton = false;
    };
    // A finger of a touch screen (SDL's finger events, XInput 2 touches on X11): its
    // device's and its own id, as SDL gives them.
    struct TouchEvent {
        enum class Phase { Down, Moved, Up };
        Phase phase = Phase::Down;
        int64_t device = 0;
        int64_t finger = 0;
        gfx::Point location; // screen points
    };
    struct KeyEvent {
        int32_t keycode = 0;    // SDL_Keycode
        uint16_t modifiers = 0; // SDL_Keymod bits
        bool pressed = true;
        bool repeat = false;
    };
    // The scroll wheel turned over the window: steps > 0 away from the person ("up").
    struct WheelEvent {
        gfx::Point location; // screen points, where the pointer is
        int steps = 0;
    };
    struct Handlers {
        std::function<void(const PointerEvent&)> pointer;
        std::function<void(const KeyEvent&)> key;
        // The window's close button.
        std::function<void()> quit;
        std::function<void(const WheelEvent&)> wheel;
        std::function<void(const TouchEvent&)> touch;
    };

    SdlPresenter(render::Renderer& renderer, double zoom = 1, std::string title = "Tunelet12");
    ~SdlPresenter();
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // Opens the window; false (logged) when SDL cannot show one.
    bool open();
    bool isOpen() const { return window_ != nullptr; }
    // The open window, owned by the presenter; null before open().
    SDL_Window* window() const { return window_; }
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    double zoom() const { return zoom_; }

    // Where in a window `width` × `height` pixels a finger event's place (SDL's 0 to 1 across
    // it) lies: SDL's X11 driver divides by the size less one pixel, its others by the size.
    static gfx::Point fingerInWindow(float x, float y, int width, int height);

    // Hands every queued SDL event to the handlers; false when there was none.
    bool pumpEvents();
    // Renders and shows a frame if one is due; false when nothing was due.
    bool presentIfNeeded();
    uint64_t framesPresented() const { return presented_; }

    void attach();
    void detach();
    // Whether attach() had to fall back to reading input on a timer.
    bool pollsInput() const { return pollTimer_ != nullptr; }

  private:
    void handle(const SDL_Event& event);
    // The display connection's descriptor, or -1 when the driver gives none.
    int displayDescriptor() const;
    // The window's surface, with the scaled frame and the taps sized to it; null (logged) when
    // there is none.
    SDL_Surface* ensureSurfaces();
    void scale(const SDL_Rect& area);

    render::Renderer& renderer_;
    double zoom_;
    std::string title_;
    Handlers handlers_;
    SDL_Window* window_ = nullptr;
    // The frame scaled to the window's size; only the redrawn parts are brought up to date.
    SDL_Surface* scaled_ = nullptr;
    // Where a window column or row samples the frame: between frame pixels `first` and
    // first + 1, the second weighing weight / 256.
    struct Tap {
        int first;
        uint32_t weight;
    };
    static std::vector<Tap> tapsFor(int windowLength, int frameLength);
    std::vector<Tap> columns_, rows_;
    int frameWidth_ = 0, frameHeight_ = 0;
    bool windowStale_ = true;  // shows no frame yet, or lost it: the next present is the whole window
    uint64_t shownFrames_ = 0; // the renderer's frame count at the last present
    bool buttonDown_ = false;
    uint8_t downButton_ = 0; // SDL button number while one is down
    bool videoStarted_ = false;
    uint64_t presented_ = 0;
    bool attached_ = false;
    std::shared_ptr<base::Timer> pollTimer_;
    std::unique_ptr<SdlLoopHook> hook_;
};

} // namespace present
