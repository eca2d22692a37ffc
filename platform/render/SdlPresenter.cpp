/*
 * Shows the renderer's frames in an SDL window and turns the window's mouse and key events into
 * handler calls. attach() ties the presenter to the main run loop: before each wait, pending input
 * is handled first, then a changed frame is drawn, uploaded to a streaming texture and presented.
 * Call open() before attach(), because without a window attach() registers only the observer, and
 * a later attach() does nothing until detach(). The loop's callbacks hold a raw this, which
 * detach() must withdraw before the presenter goes.
 */
#include "platform/render/SdlPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cairo.h>
#include <poll.h>

#include <cmath>
#include <cstring>

#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Diagnostics.h"
#include "platform/ui/Screen.h"

namespace render {

SdlPresenter::SdlPresenter(Renderer& renderer, double zoom, std::string title)
    : renderer_(renderer), zoom_(std::isfinite(zoom) && zoom > 0 ? zoom : 1), title_(std::move(title)) {
    // NaN differs from every number, itself included, so this test catches it along with zero,
    // negative and infinite values.
    if (zoom_ != zoom) ui::logWarning("render: zoom " + std::to_string(zoom) + " is not positive; using 1");
}

SdlPresenter::~SdlPresenter() {
    // Callbacks stop first, then the SDL objects go in the reverse order of making: destroying the
    // SDL renderer frees its textures as well, which would leave texture_ dangling.
    detach();
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlPresenter::open() {
    if (window_) return true;
    // Tracked apart from the window, so that a retry after a failed window does not start the
    // subsystem twice and the destructor's single quit balances it.
    if (!videoStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ui::logWarning(std::string("render: no display for the window: ") + SDL_GetError());
            return false;
        }
        videoStarted_ = true;
    }
    const gfx::Rect screen = ui::Screen::main().bounds();
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               int(std::lround(screen.width() * zoom_)), int(std::lround(screen.height() * zoom_)),
                               SDL_WINDOW_SHOWN);
    if (window_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!window_ || !sdlRenderer_) {
        ui::logWarning(std::string("render: cannot open the window: ") + SDL_GetError());
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    // SDL reads this hint when a texture is created, so it has to be set before ensureTexture()
    // makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    return true;
}

bool SdlPresenter::ensureTexture() {
    cairo_surface_t* surface = renderer_.surface();
    if (!surface) return false;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (texture_ && w == textureWidth_ && h == textureHeight_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    // Cairo's ARGB32 is one native-endian 32-bit word per pixel, as SDL's ARGB8888.
    texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureWidth_ = w;
    textureHeight_ = h;
    textureStale_ = true;
    if (!texture_) ui::logWarning(std::string("render: cannot make the window's texture: ") + SDL_GetError());
    // The screen's size may have changed with the device profile.
    const gfx::Rect screen = ui::Screen::main().bounds();
    SDL_SetWindowSize(window_, int(std::lround(screen.width() * zoom_)), int(std::lround(screen.height() * zoom_)));
    return texture_ != nullptr;
}

bool SdlPresenter::presentIfNeeded() {
    if (!window_) return false;
    const bool drew = renderer_.renderIfNeeded();
    // The first present goes ahead even without a new drawing, as the renderer may have drawn
    // before the window opened.
    if (!drew && presented_ > 0) return false;
    // Comes after rendering, which can replace the surface with one of another size.
    if (!ensureTexture()) return false;
    cairo_surface_t* surface = renderer_.surface();
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The texture keeps the last frame, so only what the renderer redrew needs to travel: a
    // scrolling title is about 1 % of the screen. A new texture gets everything once.
    if (textureStale_ || !drew) {
        SDL_UpdateTexture(texture_, nullptr, data, stride);
        textureStale_ = false;
    } else {
        for (const gfx::Rect& r : renderer_.lastRedrawnRects()) {
            const SDL_Rect rect{int(r.minX()), int(r.minY()), int(r.width()), int(r.height())};
            // With a stride of 4968 bytes, a rectangle at (19, 39) starts at 39 × 4968 + 19 × 4 =
            // 193,828. The stride stays that of the whole surface, so each row of the part begins
            // one full row further on.
            SDL_UpdateTexture(texture_, &rect, data + size_t(rect.y) * stride + size_t(rect.x) * 4, stride);
        }
    }
    // SDL does not promise the back buffer's contents after a present, so the whole texture is
    // copied each time, stretched to the window.
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
    ++presented_;
    return true;
}

void SdlPresenter::handle(const SDL_Event& event) {
    // Window units to screen points: x = 300 at zoom 0.75 is 400. Nothing is clamped here.
    auto toScreen = [this](int x, int y) { return gfx::Point{x / zoom_, y / zoom_}; };
    auto pointer = [this](PointerEvent::Phase phase, gfx::Point p) {
        if (handlers_.pointer) handlers_.pointer({phase, p, downButton_ == SDL_BUTTON_RIGHT});
    };
    auto isFingerButton = [](uint8_t button) { return button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT; };
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // One button at a time acts as the finger. Pressing right while left is held is ignored,
        // and so is its release, because only the button in downButton_ can end the touch.
        if (!isFingerButton(event.button.button) || buttonDown_) break;
        buttonDown_ = true;
        downButton_ = event.button.button;
        pointer(PointerEvent::Phase::Down, toScreen(event.button.x, event.button.y));
        break;
    case SDL_MOUSEMOTION:
        // Hovering is not a touch: only drags count.
        if (buttonDown_) pointer(PointerEvent::Phase::Moved, toScreen(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != downButton_ || !buttonDown_) break;
        buttonDown_ = false;
        // Sent before downButton_ is cleared, so that Up carries the same right-button flag as
        // Down.
        pointer(PointerEvent::Phase::Up, toScreen(event.button.x, event.button.y));
        downButton_ = 0;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (handlers_.key)
            handlers_.key({event.key.keysym.sym, event.key.keysym.mod, event.type == SDL_KEYDOWN,
                           event.key.repeat != 0});
        break;
    case SDL_QUIT:
        if (handlers_.quit) handlers_.quit();
        break;
    default:
        break;
    }
}

bool SdlPresenter::pumpEvents() {
    if (!videoStarted_) return false;
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    return any;
}

int SdlPresenter::displayDescriptor() const {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo() needs the caller's version filled in first.
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

void SdlPresenter::beforeWaiting() {
    pumpEvents();
    presentIfNeeded();
    // Presenting talks to the display, and Xlib may read input off the connection into its
    // own queue meanwhile, where poll() on the descriptor no longer sees it. Such events
    // get one more turn of the loop rather than waiting for the next wake-up.
    if (displaySource_) {
        SDL_PumpEvents();
        // The empty task only gives the loop something to do; the waiting events are drained by
        // the next pumpEvents().
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) base::RunLoop::main().post([] {});
    }
}

void SdlPresenter::attach() {
    if (attached_) return;
    attached_ = true;
    auto& loop = base::RunLoop::main();
    observer_ = loop.addBeforeWaitingObserver([this] { beforeWaiting(); });
    if (!window_) return;
    if (int fd = displayDescriptor(); fd >= 0) {
        displaySource_ = loop.addSource(fd, POLLIN, [this](short) { pumpEvents(); });
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return;
    ui::logWarning(std::string("render: the ") + (driver ? driver : "unknown") +
                   " video driver gives no descriptor to wait on; reading its input every 1/60 s");
    pollTimer_ = base::Timer::scheduled(kPollInterval, true, [this](base::Timer&) { pumpEvents(); });
}

void SdlPresenter::detach() {
    if (!attached_) return;
    attached_ = false;
    auto& loop = base::RunLoop::main();
    // Invalidated and not merely released, so that it stops even if something else still holds it.
    if (pollTimer_) pollTimer_->invalidate();
    pollTimer_.reset();
    if (displaySource_) loop.removeSource(displaySource_);
    displaySource_ = 0;
    loop.removeObserver(observer_);
    observer_ = 0;
}

} // namespace render
