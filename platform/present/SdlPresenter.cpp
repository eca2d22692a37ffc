/*
 * Shows the renderer's picture in an SDL window, scaled in software, and turns SDL's events into
 * handler calls in screen points. presentIfNeeded() lets the renderer draw, has ensureSurfaces()
 * match the buffers to the window, then scales and shows either the redrawn rectangles or
 * everything. windowStale_ and shownFrames_ carry the choice between the two from one call to the
 * next. Call open() before attach(), which puts input and presenting on the main run loop and
 * picks the way input is waited for by what the open window offers.
 */
#include "platform/present/SdlPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/Timer.h"
#include "platform/present/SdlLoopHook.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Diagnostics.h"
#include "platform/ui/Screen.h"

namespace present {

namespace {

// Weight runs from 0 (all a) to 256 (all b). Each channel has eight free bits above it, and 255 *
// 256 still fits in sixteen, so the sums never carry into the neighbouring channel. Channels 100
// and 200 at weight 64 give (100 * 192 + 200 * 64) >> 8 = 125.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    // Both channel pairs at once: red and blue, then alpha and green, eight bits apart.
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
    const uint32_t ag =
        ((((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
    return rb | (ag << 8);
}

} // namespace

// Window pixel i's centre maps to frame position (i + 0.5) / ratio - 0.5, between frame pixels
// `first` and first + 1.
std::vector<SdlPresenter::Tap> SdlPresenter::tapsFor(int windowLength, int frameLength) {
    std::vector<Tap> taps(size_t(std::max(windowLength, 0)));
    const double ratio = double(windowLength) / double(frameLength);
    for (int i = 0; i < windowLength; ++i) {
        // For a frame of 4 and a window of 8 the ratio is 2: pixel 1 lies at 0.25 and becomes {0,
        // 64}, while pixels 0 and 7 would fall at -0.25 and 3.25 and are clamped to {0, 0} and {3,
        // 0}. On the last frame pixel first + 1 is out of range, so scale() has to limit it.
        const double at = std::clamp((i + 0.5) / ratio - 0.5, 0.0, double(frameLength - 1));
        const int first = std::min(int(at), frameLength - 1);
        taps[size_t(i)] = {first, uint32_t(std::lround((at - first) * 256))};
    }
    return taps;
}

SdlPresenter::SdlPresenter(render::Renderer& renderer, double zoom, std::string title)
    : renderer_(renderer), zoom_(std::isfinite(zoom) && zoom > 0 ? zoom : 1), title_(std::move(title)) {
    // NaN is caught as well, since it differs from whatever zoom_ became.
    if (zoom_ != zoom)
        ui::logWarning("render: zoom " + std::to_string(zoom) + " is not positive; using 1");
}

SdlPresenter::~SdlPresenter() {
    // The hook and the timer call back into this object and its window, so they go before anything
    // is freed.
    detach();
    if (scaled_)
        SDL_FreeSurface(scaled_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlPresenter::open() {
    if (window_)
        return true;
    // Stays set when only the window fails, so another open() retries the window alone and the
    // destructor quits the subsystem once.
    if (!videoStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ui::logWarning(std::string("render: no display for the window: ") + SDL_GetError());
            return false;
        }
        videoStarted_ = true;
    }
    // The driver's own framebuffer (shared memory on X11) shows just the rectangles it is
    // given; the GL-backed one SDL would pick otherwise composites the whole window each time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const gfx::Rect screen = ui::Screen::main().bounds();
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               int(std::lround(screen.width() * zoom_)),
                               int(std::lround(screen.height() * zoom_)), SDL_WINDOW_SHOWN);
    // Asking for the surface here makes a window that cannot be drawn to fail in open() rather
    // than at the first frame.
    if (!window_ || !SDL_GetWindowSurface(window_)) {
        ui::logWarning(std::string("render: cannot open the window: ") + SDL_GetError());
        if (window_)
            SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    return true;
}

// Brings the window's size, scaled_ and the taps in line with the renderer's frame and returns the
// surface to draw on, or nullptr when nothing can be shown now. Whatever it resizes or remakes
// sets windowStale_, so the caller must read that flag after this call, not before.
SDL_Surface* SdlPresenter::ensureSurfaces() {
    cairo_surface_t* frame = renderer_.surface();
    if (!frame)
        return nullptr;
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    if (w != frameWidth_ || h != frameHeight_) {
        // The screen's size may have changed with the device profile.
        frameWidth_ = w;
        frameHeight_ = h;
        const gfx::Rect screen = ui::Screen::main().bounds();
        SDL_SetWindowSize(window_, int(std::lround(screen.width() * zoom_)),
                          int(std::lround(screen.height() * zoom_)));
        windowStale_ = true;
    }
    // Fetched anew each time, because SDL invalidates the window's surface when the window is
    // resized.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) {
        ui::logWarning(std::string("render: the window has no surface: ") + SDL_GetError());
        return nullptr;
    }
    if (!scaled_ || scaled_->w != target->w || scaled_->h != target->h) {
        if (scaled_)
            SDL_FreeSurface(scaled_);
        scaled_ = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!scaled_) {
            ui::logWarning(std::string("render: cannot make the window's scaled frame: ") + SDL_GetError());
            return nullptr;
        }
        // Remade together with scaled_, so there is one tap for each of its columns and rows;
        // scale() indexes them without a check.
        columns_ = tapsFor(target->w, w);
        rows_ = tapsFor(target->h, h);
        windowStale_ = true;
    }
    return target;
}

// Bilinear, from the whole frame, so a rectangle comes out exactly as it would in a full pass
// and patches never show seams. Cairo's ARGB32 and SDL's ARGB8888 are both one native-endian
// 32-bit word per pixel; the frame is opaque.
void SdlPresenter::scale(const SDL_Rect& area) {
    cairo_surface_t* frame = renderer_.surface();
    const uint8_t* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    const int lastColumn = frameWidth_ - 1, lastRow = frameHeight_ - 1;
    // The area must lie within scaled_; presentIfNeeded() clips it beforehand.
    for (int y = area.y; y < area.y + area.h; ++y) {
        const Tap& row = rows_[size_t(y)];
        const auto* upper = reinterpret_cast<const uint32_t*>(data + size_t(row.first) * stride);
        const auto* lower =
            reinterpret_cast<const uint32_t*>(data + size_t(std::min(row.first + 1, lastRow)) * stride);
        auto* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(scaled_->pixels) + size_t(y) * scaled_->pitch);
        for (int x = area.x; x < area.x + area.w; ++x) {
            const Tap& column = columns_[size_t(x)];
            const int next = std::min(column.first + 1, lastColumn);
            const uint32_t top = blend(upper[column.first], upper[next], column.weight);
            const uint32_t bottom = blend(lower[column.first], lower[next], column.weight);
            // SDL blends a surface with an alpha channel by default; full alpha makes the later
            // blit replace the old pixels outright.
            out[x] = blend(top, bottom, row.weight) | 0xFF000000u;
        }
    }
}

bool SdlPresenter::presentIfNeeded() {
    if (!window_)
        return false;
    // With shownFrames_ at 10, a draw here brings the count to 11 and nothing was missed. If a
    // screenshot drew in between, the count is 12 after our draw, or 11 without one, and either
    // differs from what is expected.
    const bool drew = renderer_.renderIfNeeded();
    // Frames drawn for someone else (a screenshot draws the whole screen) change the renderer's
    // picture too, and their rectangles are not the last ones: the window then takes it whole.
    const bool missedFrames = renderer_.framesDrawn() != shownFrames_ + (drew ? 1 : 0);
    // The test of presented_ lets the first call through even when the renderer has nothing new to
    // draw.
    if (!drew && !missedFrames && presented_ > 0 && !windowStale_)
        return false;
    SDL_Surface* target = ensureSurfaces();
    // shownFrames_ is not advanced on this path, so a frame drawn but not shown counts as missed
    // next time and the whole window is then redone.
    if (!target)
        return false;
    // Finishes Cairo's pending drawing, since scale() reads the pixels directly from memory.
    cairo_surface_flush(renderer_.surface());
    // Only what the renderer redrew is scaled and shown: a scrolling title is about 1 % of the
    // screen. A new or uncovered window gets everything.
    std::vector<SDL_Rect> areas;
    if (windowStale_ || !drew || missedFrames) {
        areas.push_back({0, 0, target->w, target->h});
    } else {
        // Redrawn rectangles are in frame pixels. With a frame 100 wide and a window 150 wide, sx
        // is 1.5, and a rectangle from 10 to 20 becomes x0 = 15 - 1 = 14 and x1 = 30 + 1 = 31.
        const double sx = double(target->w) / frameWidth_, sy = double(target->h) / frameHeight_;
        for (const gfx::Rect& r : renderer_.lastRedrawnRects()) {
            // One window pixel more each way: the pixels beside the rectangle sample into it.
            const int x0 = std::max(0, int(std::floor(r.minX() * sx)) - 1);
            const int y0 = std::max(0, int(std::floor(r.minY() * sy)) - 1);
            const int x1 = std::min(target->w, int(std::ceil(r.maxX() * sx)) + 1);
            const int y1 = std::min(target->h, int(std::ceil(r.maxY() * sy)) + 1);
            // A rectangle well outside the window ends up with its edges crossed after clipping
            // and is dropped.
            if (x1 > x0 && y1 > y0)
                areas.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    for (SDL_Rect& area : areas) {
        scale(area);
        // scaled_ and target are the same size, so one rectangle serves both; the blit converts to
        // the window's own pixel format.
        SDL_BlitSurface(scaled_, &area, target, &area);
    }
    SDL_UpdateWindowSurfaceRects(window_, areas.data(), int(areas.size()));
    windowStale_ = false;
    shownFrames_ = renderer_.framesDrawn();
    ++presented_;
    return true;
}

void SdlPresenter::handle(const SDL_Event& event) {
    // The window is zoom_ times the screen, so at zoom 0.5 window position 100 is screen point
    // 200.
    auto toScreen = [this](int x, int y) { return gfx::Point{x / zoom_, y / zoom_}; };
    auto pointer = [this](PointerEvent::Phase phase, gfx::Point p) {
        if (handlers_.pointer)
            handlers_.pointer({phase, p, downButton_ == SDL_BUTTON_RIGHT});
    };
    auto isFingerButton = [](uint8_t button) {
        return button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT;
    };
    // A touch screen's fingers come as touches; SDL also makes the first one a mouse.
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
        event.button.which == SDL_TOUCH_MOUSEID)
        return;
    if (event.type == SDL_MOUSEMOTION && event.motion.which == SDL_TOUCH_MOUSEID)
        return;
    switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int width = 0, height = 0;
        if (!handlers_.touch || !window_)
            break;
        SDL_GetWindowSize(window_, &width, &height);
        const gfx::Point p = fingerInWindow(event.tfinger.x, event.tfinger.y, width, height);
        handlers_.touch({event.type == SDL_FINGERDOWN     ? TouchEvent::Phase::Down
                         : event.type == SDL_FINGERMOTION ? TouchEvent::Phase::Moved
                                                          : TouchEvent::Phase::Up,
                         event.tfinger.touchId,
                         event.tfinger.fingerId,
                         {p.x / zoom_, p.y / zoom_}});
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // One button at a time: a second one pressed during a drag is ignored, and so is its
        // release below, so each Down is matched by the Up of the same button.
        if (!isFingerButton(event.button.button) || buttonDown_)
            break;
        buttonDown_ = true;
        // Set before the Down is reported, and cleared only after the Up, because the pointer
        // lambda reads it to tell the right button from the left.
        downButton_ = event.button.button;
        pointer(PointerEvent::Phase::Down, toScreen(event.button.x, event.button.y));
        break;
    case SDL_MOUSEMOTION:
        // Hovering is not a touch: only drags count.
        if (buttonDown_)
            pointer(PointerEvent::Phase::Moved, toScreen(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != downButton_ || !buttonDown_)
            break;
        buttonDown_ = false;
        pointer(PointerEvent::Phase::Up, toScreen(event.button.x, event.button.y));
        downButton_ = 0;
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign; negating it keeps positive steps meaning a
        // turn away from the user.
        int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        if (steps != 0 && handlers_.wheel)
            handlers_.wheel({toScreen(x, y), steps});
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (handlers_.key)
            handlers_.key({event.key.keysym.sym, event.key.keysym.mod, event.type == SDL_KEYDOWN,
                           event.key.repeat != 0});
        break;
    case SDL_QUIT:
        if (handlers_.quit)
            handlers_.quit();
        break;
    case SDL_WINDOWEVENT:
        // Uncovered or resized by the desktop: what it shows is gone.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            windowStale_ = true;
        break;
    default:
        break;
    }
}

// SDL gives finger positions as fractions of the window. In a window 400 wide, 1.0 becomes 399
// with the x11 driver and 400 with others; the max keeps a zero width from turning negative.
gfx::Point SdlPresenter::fingerInWindow(float x, float y, int width, int height) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const int less = driver && std::strcmp(driver, "x11") == 0 ? 1 : 0;
    return {double(x) * std::max(0, width - less), double(y) * std::max(0, height - less)};
}

bool SdlPresenter::pumpEvents() {
    if (!videoStarted_)
        return false;
    return SdlLoopHook::pump([this](const SDL_Event& event) { handle(event); });
}

int SdlPresenter::displayDescriptor() const {
    SDL_SysWMinfo info;
    // SDL reads the version to learn the layout of the struct, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info))
        return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

void SdlPresenter::attach() {
    if (attached_)
        return;
    attached_ = true;
    // Looked up only here. Without a window there is neither a descriptor nor a poll timer, and
    // queued events are handled only when the loop is about to wait.
    const int fd = window_ ? displayDescriptor() : -1;
    hook_ = std::make_unique<SdlLoopHook>(
        fd, [this](const SDL_Event& event) { handle(event); }, [this] { presentIfNeeded(); });
    if (!window_ || hook_->watchesDescriptor())
        return;
    // These two drivers show nothing on a display and bring no input from one, so they go without
    // the timer and the warning.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return;
    ui::logWarning(std::string("render: the ") + (driver ? driver : "unknown") +
                   " video driver gives no descriptor to wait on; reading its input every 1/60 s");
    // Each tick also wakes the loop, so the hook gets its turn to present before the next wait.
    pollTimer_ = base::Timer::scheduled(kPollInterval, true, [this](base::Timer&) { pumpEvents(); });
}

// Does nothing when not attached, so the destructor may call it after an explicit detach; attach()
// can follow again.
void SdlPresenter::detach() {
    if (!attached_)
        return;
    attached_ = false;
    if (pollTimer_)
        pollTimer_->invalidate();
    pollTimer_.reset();
    hook_.reset();
}

} // namespace present
