#include "platform/desktop/PlayerWindow.h"

#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"
#include "platform/desktop/DesktopScale.h"
#include "platform/present/SdlLoopHook.h"
#include "platform/present/SdlPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace desktop {

// The display, window and visual are borrowed from SDL; the graphics context is the one handle
// here that this class creates and has to free.
struct PlayerWindow::X11 {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool shape = false;
    Atom workArea = 0;
};

PlayerWindow::PlayerWindow(std::string title) : title_(std::move(title)), x11_(std::make_unique<X11>()) {}

PlayerWindow::~PlayerWindow() {
    for (const auto& timer : {mapWatch_, placeWatch_})
        if (timer)
            timer->invalidate();
    if (x11_->gc)
        XFreeGC(x11_->display, x11_->gc);
    if (window_)
        SDL_DestroyWindow(window_);
}

namespace {
// Whether the renderer's pixels (32-bit words 0xAARRGGBB) go up unconverted.
bool takesOurPixels(const Visual* visual, int depth) {
    return depth >= 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF;
}
} // namespace

bool PlayerWindow::open() {
    if (opened_)
        return true;
    // Asked on a short connection of its own: SDL's is not reachable before its first window,
    // which is made at the player's first frame (show()).
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        base::log("desktop: cannot open the X display to show the player on");
        return false;
    }
    const int screen = DefaultScreen(display);
    // The 32-bit true-colour visual (premultiplied ARGB, as the renderer's pixels are) when a
    // compositing manager runs to blend it over the desktop (it owns _NET_WM_CM_S<screen>).
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen);
    XVisualInfo alpha;
    translucent_ = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None &&
                   XMatchVisualInfo(display, screen, 32, TrueColor, &alpha) &&
                   takesOurPixels(alpha.visual, 32);
    const bool usable =
        translucent_ || takesOurPixels(DefaultVisual(display, screen), DefaultDepth(display, screen));
    XCloseDisplay(display);
    if (!usable) {
        base::log("desktop: the display's visual is not 24-bit true colour; cannot show the player");
        return false;
    }
    // The hint only chooses this window's visual; SDL makes the colormap to go with it.
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID,
                translucent_ ? std::to_string(alpha.visualid).c_str() : "");
    opened_ = true;
    return true;
}

bool PlayerWindow::make(const Frame& frame) {
    // Made at its place and size: a window manager or compositor may take the geometry a
    // window is created with and never look at a later one.
    window_ = SDL_CreateWindow(title_.c_str(), frame.x, frame.y, frame.width, frame.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                   SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY);
    if (!window_) {
        base::log(std::string("desktop: cannot make the player's window: ") + SDL_GetError());
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
        base::log("desktop: the player's window is not an X11 window");
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    x11_->display = info.info.x11.display;
    x11_->window = info.info.x11.window;
    XWindowAttributes attributes;
    XGetWindowAttributes(x11_->display, x11_->window, &attributes);
    x11_->visual = attributes.visual;
    x11_->depth = attributes.depth;
    if (!takesOurPixels(x11_->visual, x11_->depth)) {
        base::log(
            "desktop: the player's window did not get a 24-bit true-colour visual; cannot show the player");
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    translucent_ = translucent_ && x11_->depth == 32;
    placed_ = frame;
    x11_->gc = XCreateGC(x11_->display, x11_->window, 0, nullptr);
    // The work area's changes come as property changes of the root window; whatever this
    // connection already hears there stays selected.
    Window root = DefaultRootWindow(x11_->display);
    XWindowAttributes rootAttributes;
    XGetWindowAttributes(x11_->display, root, &rootAttributes);
    XSelectInput(x11_->display, root, rootAttributes.your_event_mask | PropertyChangeMask);
    x11_->workArea = XInternAtom(x11_->display, "_NET_WORKAREA", False);
    int event = 0, error = 0;
    x11_->shape = XShapeQueryExtension(x11_->display, &event, &error);
    if (!x11_->shape)
        base::log("desktop: the X server has no SHAPE extension; the player's window keeps square corners");
    gestures_.open(x11_->display, x11_->window);
    return true;
}

int PlayerWindow::connectionDescriptor() const {
    return x11_->display ? ConnectionNumber(x11_->display) : -1;
}

void PlayerWindow::pumpEvents() {
    present::SdlLoopHook::pump([this](const SDL_Event& event) { handle(event); });
}

bool PlayerWindow::flushBeforeWaiting() {
    // Talking to the server may have read input into Xlib's queue, where poll() no longer
    // sees it.
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::vector<DisplayLayout::Display> PlayerWindow::displays() const {
    // X11's units are pixels: a point is as many as the desktop's scale on the display.
    auto displays = DisplayLayout::current();
    const auto setting = DesktopScale::read();
    for (auto& display : displays)
        display.scale = display.unitsPerPoint = DesktopScale::choose(setting, display.usable);
    return displays;
}

void PlayerWindow::handle(const SDL_Event& event) {
    auto tell = [](const std::function<void()>& event) {
        if (event)
            event();
    };
    switch (event.type) {
    case SDL_SYSWMEVENT:
        if (auto pointer = pointerEvent(*event.syswm.msg)) {
            if (events_.pointer)
                events_.pointer(*pointer);
        } else if (held_ && dropsPointerGrab(*event.syswm.msg)) {
            holdPointer();
        } else if (isWorkAreaChange(*event.syswm.msg)) {
            tell(events_.displaysChanged);
        } else if (auto pinch = gestures_.pinchEvent(*event.syswm.msg)) {
            if (events_.pinch)
                events_.pinch(*pinch);
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            invalidate();
        // Set again once mapped: a compositor may take the shape only from a mapped window,
        // showing the cut corners filled until the next reshape.
        if (event.window.event == SDL_WINDOWEVENT_SHOWN && shown_) {
            reshape(frame_.width, frame_.height, radius_);
            XFlush(x11_->display);
        }
        if (event.window.event == SDL_WINDOWEVENT_MOVED) {
            placed_.x = event.window.data1;
            placed_.y = event.window.data2;
            // Moved by someone else (the window manager, or the user through it), or this
            // window's own move answered elsewhere: looked at until it settles.
            if (shown_ && (placed_.x != frame_.x || placed_.y != frame_.y) &&
                !(placeWatch_ && placeWatch_->isValid()))
                watchPlace();
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            placed_.width = event.window.data1;
            placed_.height = event.window.data2;
        }
        break;
    case SDL_DISPLAYEVENT:
        tell(events_.displaysChanged);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        // A touch screen's finger (XInput 2, which SDL selects on the window, so the server sends
        // this window no pointer events made up from it), placed in the window where the server
        // had it then: SDL tells the window's moves among the fingers, in the order it read them,
        // while the last frame shown may be ahead of those a drag's fingers were measured in.
        if (window_ && event.tfinger.windowID == SDL_GetWindowID(window_) && shown_ && events_.touches) {
            using Phase = TouchPoint::Phase;
            const Phase phase = event.type == SDL_FINGERDOWN ? Phase::Down
                                : event.type == SDL_FINGERUP ? Phase::Up
                                                             : Phase::Moved;
            const gfx::Point in = present::SdlPresenter::fingerInWindow(event.tfinger.x, event.tfinger.y,
                                                                        placed_.width, placed_.height);
            events_.touches({{int64_t(event.tfinger.fingerId), phase, {placed_.x + in.x, placed_.y + in.y}}});
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_TAB && !event.key.repeat)
            tell(events_.nextPlayer);
        if (event.key.keysym.sym == SDLK_q || event.key.keysym.sym == SDLK_ESCAPE)
            tell(events_.quit);
        break;
    case SDL_QUIT:
        tell(events_.quit);
        break;
    default:
        break;
    }
}

void PlayerWindow::onEveryWorkspace() {
    // Set on the withdrawn window itself, as a window manager reads them when it maps one:
    // every desktop (0xFFFFFFFF) and sticky, beside the states SDL put there.
    Display* display = x11_->display;
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const long all = 0xFFFFFFFF;
    XChangeProperty(display, x11_->window, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&all), 1);
    std::vector<Atom> states{sticky};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The few states SDL sets; 32 is more than the window-manager hints define (_NET_WM_STATE_*).
    if (XGetWindowProperty(display, x11_->window, state, 0, 32, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            if (Atom atom = reinterpret_cast<Atom*>(data)[i]; atom != sticky)
                states.push_back(atom);
    if (data)
        XFree(data);
    XChangeProperty(display, x11_->window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
}

void PlayerWindow::reshape(int width, int height, double radius) {
    if (!x11_->shape)
        return;
    std::vector<XRectangle> rectangles;
    for (const Frame& band : shapeBands(width, height, radius))
        rectangles.push_back(
            {short(band.x), short(band.y), (unsigned short)band.width, (unsigned short)band.height});
    // YXBanded promises the server rectangles sorted by row and then by column. shapeBands builds
    // them from the top down, one per band, so a change to its order would break that promise.
    XShapeCombineRectangles(x11_->display, x11_->window, ShapeBounding, 0, 0, rectangles.data(),
                            int(rectangles.size()), ShapeSet, YXBanded);
}

void PlayerWindow::show(const Frame& frame, double radius, cairo_surface_t* image, gfx::Point imageOrigin,
                        double, const std::vector<Frame>& areas) {
    if (frame.width <= 0 || frame.height <= 0) {
        hide();
        return;
    }
    if (!window_ && (!opened_ || !make(frame)))
        return;
    Display* display = x11_->display;
    const bool resized = frame.width != frame_.width || frame.height != frame_.height || radius != radius_;
    const bool moved = resized || frame.x != frame_.x || frame.y != frame_.y || !shown_;
    if (resized) {
        // A fixed size, and a place the window manager is to take as the user's.
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = frame.x;
        hints->y = frame.y;
        hints->width = hints->min_width = hints->max_width = frame.width;
        hints->height = hints->min_height = hints->max_height = frame.height;
        XSetWMNormalHints(display, x11_->window, hints);
        XFree(hints);
        reshape(frame.width, frame.height, radius);
    }
    if (moved)
        XMoveResizeWindow(display, x11_->window, frame.x, frame.y, unsigned(frame.width),
                          unsigned(frame.height));
    if (!shown_) {
        // Mapping withdraws nothing the window manager needs to know first.
        onEveryWorkspace();
        XMapRaised(display, x11_->window);
        watchMap();
    }
    if (moved)
        watchPlace();
    const bool whole = moved || stale_;
    frame_ = frame;
    radius_ = radius;
    shown_ = true;
    stale_ = false;

    if (image && cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(image);
        const int imageWidth = cairo_image_surface_get_width(image);
        const int imageHeight = cairo_image_surface_get_height(image);
        XImage* x =
            XCreateImage(display, x11_->visual, unsigned(x11_->depth), ZPixmap, 0,
                         reinterpret_cast<char*>(cairo_image_surface_get_data(image)), unsigned(imageWidth),
                         unsigned(imageHeight), 32, cairo_image_surface_get_stride(image));
        if (x) {
            // Cairo's words are in the machine's order; Xlib swaps for a server of the other order.
            x->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
            const int ox = int(std::lround(imageOrigin.x)), oy = int(std::lround(imageOrigin.y));
            auto put = [&](const Frame& area) {
                const int x0 = std::max({area.x, frame.x, ox}), y0 = std::max({area.y, frame.y, oy});
                const int x1 = std::min({area.x + area.width, frame.x + frame.width, ox + imageWidth});
                const int y1 = std::min({area.y + area.height, frame.y + frame.height, oy + imageHeight});
                if (x1 > x0 && y1 > y0)
                    XPutImage(display, x11_->window, x11_->gc, x, x0 - ox, y0 - oy, x0 - frame.x,
                              y0 - frame.y, unsigned(x1 - x0), unsigned(y1 - y0));
            };
            if (whole)
                put(frame);
            else
                for (const Frame& area : areas)
                    put(area);
            x->data = nullptr; // the surface's
            XDestroyImage(x);
        }
    }
    XFlush(display);
}

// Positions are taken from the root coordinates in the event itself, not asked for later. A motion
// carries button 0, and other events give nothing.
std::optional<PlayerWindow::PointerEvent> PlayerWindow::pointerEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& event = message.msg.x11.event;
    using Kind = PointerEvent::Kind;
    switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
        return PointerEvent{event.type == ButtonPress ? Kind::Press : Kind::Release,
                            int(event.xbutton.button),
                            {double(event.xbutton.x_root), double(event.xbutton.y_root)},
                            (event.xbutton.state & ControlMask) != 0};
    case MotionNotify:
        return PointerEvent{Kind::Motion,
                            0,
                            {double(event.xmotion.x_root), double(event.xmotion.y_root)},
                            (event.xmotion.state & ControlMask) != 0};
    default:
        return std::nullopt;
    }
}

void PlayerWindow::holdPointer() {
    held_ = true;
    if (!window_ || !shown_)
        return;
    // owner_events off: every pointer event comes to this window, wherever the pointer is.
    const int status = XGrabPointer(x11_->display, x11_->window, False,
                                    ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    holding_ = status == GrabSuccess;
    // Once a press: it is asked again on every crossing and focus change while the button is held.
    if (!holding_ && !refused_)
        base::log("desktop: the pointer is held by another program; a drag ends where the pointer leaves the "
                  "player's window");
    refused_ = !holding_;
}

void PlayerWindow::releasePointer() {
    held_ = false;
    refused_ = false;
    if (!holding_)
        return;
    XUngrabPointer(x11_->display, CurrentTime);
    XFlush(x11_->display);
    holding_ = false;
}

bool PlayerWindow::dropsPointerGrab(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11)
        return false;
    switch (message.msg.x11.event.type) {
    case FocusIn:
    case FocusOut:
    case EnterNotify:
    case LeaveNotify:
        return true;
    default:
        return false;
    }
}

bool PlayerWindow::isWorkAreaChange(const SDL_SysWMmsg& message) const {
    if (message.subsystem != SDL_SYSWM_X11 || !x11_->display)
        return false;
    const XEvent& event = message.msg.x11.event;
    // Both the window and the atom are compared, because property changes of other windows and
    // other root properties can arrive over the same connection.
    return event.type == PropertyNotify && event.xproperty.window == DefaultRootWindow(x11_->display) &&
           event.xproperty.atom == x11_->workArea;
}

void PlayerWindow::watchMap() {
    if (mapWatch_)
        mapWatch_->invalidate();
    mapTries_ = 0;
    // A window manager that is still starting may drop a map and move it was sent (openbox
    // does, at a session's start): asked again while the window stays unmapped.
    mapWatch_ = base::Timer::scheduled(kMapCheckInterval, true, [this](base::Timer& timer) {
        XWindowAttributes attributes;
        if (!shown_ || !XGetWindowAttributes(x11_->display, x11_->window, &attributes) ||
            attributes.map_state != IsUnmapped || ++mapTries_ > kMapTries) {
            timer.invalidate();
            return;
        }
        if (mapTries_ == 1)
            base::log("desktop: the window manager has not shown the player's window; asking again");
        XMoveResizeWindow(x11_->display, x11_->window, frame_.x, frame_.y, unsigned(frame_.width),
                          unsigned(frame_.height));
        XMapRaised(x11_->display, x11_->window);
        XFlush(x11_->display);
    });
}

void PlayerWindow::watchPlace() {
    if (placeWatch_)
        placeWatch_->invalidate();
    // The window manager answers a move in its own time, and one that refuses a move need not
    // say so: the place is looked at until it is the one asked, or has stayed another a while.
    auto checks = std::make_shared<int>(0);
    auto steady = std::make_shared<int>(0);
    auto last = std::make_shared<std::optional<std::pair<int, int>>>();
    placeWatch_ = base::Timer::scheduled(kPlaceCheckInterval, true, [=, this](base::Timer& timer) {
        int x = 0, y = 0;
        Window child = None;
        if (!shown_ || ++*checks > kPlaceChecks ||
            !XTranslateCoordinates(x11_->display, x11_->window, DefaultRootWindow(x11_->display), 0, 0, &x,
                                   &y, &child) ||
            (x == frame_.x && y == frame_.y)) {
            timer.invalidate();
            return;
        }
        *steady = *last == std::pair{x, y} ? *steady + 1 : 1;
        *last = std::pair{x, y};
        if (*steady >= kPlaceSteady && events_.placedElsewhere)
            events_.placedElsewhere({x, y, frame_.width, frame_.height});
    });
}

void PlayerWindow::raise() {
    if (!shown_)
        return;
    XRaiseWindow(x11_->display, x11_->window);
    XFlush(x11_->display);
}

void PlayerWindow::hide() {
    if (!shown_)
        return;
    // An unmapped window's grab ends with it.
    held_ = false;
    XUnmapWindow(x11_->display, x11_->window);
    XFlush(x11_->display);
    shown_ = false;
    holding_ = false;
}

} // namespace desktop
