/*
 * Puts the player on a Wayland desktop as a layer-shell surface and turns what the compositor
 * sends into pointer, touch, pinch and key events for the session. After open has bound the
 * globals, an unmapped probe surface per output learns the usable area that displays reports;
 * useDisplay picks the output, and show makes the surface there, sizes it and copies the image
 * into a shared-memory buffer. The listeners are free functions that get one Wayland object as
 * their data, and the state they share lives in it. Pixels go out only after the surface's first
 * configure. pumpEvents and flushBeforeWaiting carry the traffic from the caller's loop, and input
 * positions become usable-area coordinates by adding the last place the compositor is known to
 * have applied.
 */
#include "platform/desktop/LayerShellWindow.h"

#include "platform/base/SystemLog.h"

#include "fractional-scale-v1-client-protocol.h"
#include "pointer-gestures-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <cairo.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

namespace desktop {

namespace {

// The versions this client speaks; a compositor's older one is taken as it is.
constexpr uint32_t kCompositorVersion = 4, kSeatVersion = 7, kOutputVersion = 4, kLayerShellVersion = 4;
// On-demand keyboard focus came with version 4 of the layer shell. Asking an older one for it is a
// protocol error, which would end the connection.
constexpr uint32_t kOnDemandSince = 4;
// A sync per commit tells when the compositor placed the surface; more outstanding than this
// and a commit goes without one (the place is then known at the next that has one).
constexpr std::size_t kMaximumPendingPlaces = 64;
// The fractional-scale protocol sends a scale as a whole number of 120ths: 180 stands for 1.5.
constexpr uint32_t kFractionDenominator = 120;

// One frame's pixels in memory shared with the compositor. It is a plain set of handles, copied
// freely into the list and without a destructor, so the wl_buffer and the mapping are given back
// only through destroyBuffer.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0, height = 0;
    // True from the attach in show until bufferRelease. Meanwhile the compositor may still read
    // the pixels, so writing them could show a half-drawn frame.
    bool busy = false;
};

} // namespace

// The protocol objects and input state of one connection. Listeners hold its bare address as their
// data, so it must not move while the display is connected. Objects start null and stay null when
// the compositor does not offer them, which is why their users test them first.
struct LayerShellWindow::Wayland {
    LayerShellWindow* owner = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    // The version bound, not the one offered. It decides whether motion waits for a frame event
    // and whether the wheel is read as notches.
    uint32_t seatVersion = 0;
    zwlr_layer_shell_v1* layerShell = nullptr;
    uint32_t layerShellVersion = 0;
    zwp_pointer_gestures_v1* gestures = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales = nullptr;
    zwp_relative_pointer_manager_v1* relativePointers = nullptr;

    // Listeners find their output by its wl_output or probe pointer. The usable size is 0 until
    // the probe is configured, and displays leaves such an output out.
    struct Output {
        // The registry's number for the output, which is what registryGlobalRemove is given to
        // find it by.
        uint32_t global = 0;
        wl_output* output = nullptr;
        std::string name;
        int scale = 1;
        bool done = false;
        // The unmapped surface whose configure tells the usable area.
        wl_surface* probe = nullptr;
        zwlr_layer_surface_v1* probeLayer = nullptr;
        int usableWidth = 0, usableHeight = 0;
    };
    std::deque<Output> outputs; // in the order the compositor announced them: primary first
    bool saidTooManyOutputs = false;
    // A name and not a pointer, so it survives the output's removal. While no output has the name,
    // makeSurface makes nothing; when one with it is announced again, the next show finds it.
    std::string used; // the output's name the player is on

    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    double preferredScale = 0; // 0 until the compositor prefers one
    bool committed = false;    // the first commit (without a buffer) went out
    bool configured = false;
    Frame placed; // size and place as last committed
    // A negative radius equals no real one, so the first show of a new surface counts as a resize
    // and sets the input region.
    double placedRadius = -1;
    std::vector<Buffer> buffers;

    // Where the compositor has the surface, for the input it sends.
    gfx::Point applied;
    // A sync sent right behind a commit, with the place that commit asked for. The callback is
    // owned here until placeApplied or dropSurface destroys it.
    struct PendingPlace {
        wl_callback* callback;
        gfx::Point origin;
    };
    std::deque<PendingPlace> pending;

    wl_pointer* pointer = nullptr;
    bool pointerOver = false;
    gfx::Point pointerAt; // surface coordinates
    // While a button is held the pointer is followed by its own motion, from where it was
    // pressed: compositors differ in the surface coordinates they give a surface that moves
    // under a held button (sway gives them as if it had not moved).
    zwp_relative_pointer_v1* relative = nullptr;
    // Counts left, middle and right only. Above zero means a drag is under way and dragRoot may
    // stand in for the surface coordinates.
    int buttonsDown = 0;
    gfx::Point dragRoot;
    bool moved = false; // a motion in this frame of the pointer's events
    wl_keyboard* keyboard = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_mod_index_t controlIndex = XKB_MOD_INVALID;
    bool control = false;
    wl_touch* touch = nullptr;
    // Touches that began on the player, by id, with their last position. It is kept because the
    // protocol's up event carries no position.
    std::map<int32_t, gfx::Point> fingers; // surface coordinates
    // Changes gathered since the last frame event, handed over together so that fingers moving at
    // once arrive as one batch.
    std::vector<TouchPoint> touchFrame;
    bool saidTooManyFingers = false;
    zwp_pointer_gesture_pinch_v1* pinch = nullptr;
    bool pinching = false;
    // Set at a connection error. pumpEvents and flushBeforeWaiting then return early, so quit is
    // not called over and over for the same failure.
    bool broken = false;

    ~Wayland();
    Output* outputNamed(const std::string& name);
    Output* usedOutput() { return outputNamed(used); }
    double scale();
    void makeProbe(Output& output);
    void makeSurface();
    void dropSurface();
    void dropProbe(Output& output);
    Buffer* freeBuffer(int width, int height);
    void commitPlaced();
    // With the surface applied at (100, 50), the local point (10, 20) becomes (110, 70). It adds
    // applied rather than placed, because a commit still on its way has not yet moved the surface
    // the compositor measures from.
    gfx::Point root(gfx::Point local) const { return {applied.x + local.x, applied.y + local.y}; }
    const Events& events() const { return owner->events_; }
    void changed() {
        if (events().displaysChanged)
            events().displaysChanged();
    }
    // Without a relative pointer the surface coordinates have to serve during a drag as well.
    gfx::Point pointerRoot() const { return buttonsDown > 0 && relative ? dragRoot : root(pointerAt); }
    void pointerEvent(PointerEvent::Kind kind, int button) {
        if (events().pointer)
            events().pointer({kind, button, pointerRoot(), control});
    }
};

namespace {

using Wayland = LayerShellWindow::Wayland;

// Takes a partly filled or empty buffer too. The reset leaves a null wl_buffer, which is the mark
// by which freeBuffer drops it from the list.
void destroyBuffer(Buffer& b) {
    if (b.buffer)
        wl_buffer_destroy(b.buffer);
    if (b.pixels)
        munmap(b.pixels, b.bytes);
    b = {};
}

// ---- the output: its name and scale ----
void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}
// Events of no interest still need a function: libwayland aborts the process when an event arrives
// whose listener entry is null.
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
// Closes a batch of output events. The first one only makes the probe, as the usable area is still
// unknown and probeConfigure gives the notice later. A later one, such as after a scale change, is
// reported at once.
void outputDone(void* data, wl_output* output) {
    auto* wl = static_cast<Wayland*>(data);
    for (auto& o : wl->outputs)
        if (o.output == output) {
            const bool first = !o.done;
            o.done = true;
            if (first)
                wl->makeProbe(o);
            else
                wl->changed();
        }
}
// Stores the factor without a notice, since the output's done event follows and gives it. The
// clamp keeps the scale at 1 or more, so sizes multiplied by it cannot collapse to zero.
void outputScale(void* data, wl_output* output, int32_t factor) {
    for (auto& o : static_cast<Wayland*>(data)->outputs)
        if (o.output == output)
            o.scale = std::clamp(int(factor), 1, int(LayerShellWindow::kMaximumScale));
}
// Replaces the "display N" name given in registryGlobal. Outputs below version 4 do not send this
// event and keep that name.
void outputName(void* data, wl_output* output, const char* name) {
    for (auto& o : static_cast<Wayland*>(data)->outputs)
        if (o.output == output && name)
            o.name = name;
}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

// ---- a probe's configure: the usable area ----
void probeConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
    // Comes again when panels appear or go: a 1920 by 1080 output with a 30-point panel on top
    // reports 1920 by 1050. The comparison below keeps a repeated configure with the same size
    // from causing a notice.
    auto* wl = static_cast<Wayland*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    for (auto& o : wl->outputs)
        if (o.probeLayer == layer && (o.usableWidth != int(width) || o.usableHeight != int(height))) {
            o.usableWidth = int(width);
            o.usableHeight = int(height);
            wl->changed();
        }
}
void probeClosed(void* data, zwlr_layer_surface_v1* layer) {
    auto* wl = static_cast<Wayland*>(data);
    for (auto& o : wl->outputs)
        if (o.probeLayer == layer) {
            // The output itself stays in the list; its usable size returns to 0, so displays stops
            // offering it.
            wl->dropProbe(o);
            wl->changed();
        }
}
const zwlr_layer_surface_v1_listener kProbeListener = {probeConfigure, probeClosed};

// ---- the player's surface ----
void layerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
    // The size the compositor proposes is ignored, and the frame given to show stays in force.
    // Later configures are acknowledged as well, but only the first one opens the way for pixels.
    auto* wl = static_cast<Wayland*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (!wl->configured) {
        // The first buffer may go now: the session's next frame draws the whole surface.
        wl->configured = true;
        wl->owner->invalidate();
    }
}
void layerClosed(void* data, zwlr_layer_surface_v1*) {
    // The compositor will not show it again (its output went): a new one at the next show.
    auto* wl = static_cast<Wayland*>(data);
    // The name in used is kept, so the next show makes the new surface on the same output if it is
    // still there.
    wl->dropSurface();
    wl->owner->invalidate();
}
const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

// A value of 180 gives 1.5. The lower bound of 1/120 keeps a preference of 0 from being taken for
// "none yet", which is what 0 means in preferredScale.
void preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* wl = static_cast<Wayland*>(data);
    const double s = std::clamp(double(scale) / kFractionDenominator, 1.0 / kFractionDenominator,
                                LayerShellWindow::kMaximumScale);
    if (s != wl->preferredScale) {
        wl->preferredScale = s;
        wl->changed();
    }
}
const wp_fractional_scale_v1_listener kFractionalListener = {preferredScale};

// Takes over the place of a commit the compositor has now processed. With syncs A, B and C pending
// and B returning, A and B are removed, applied becomes B's origin and C stays.
void placeApplied(void* data, wl_callback* callback, uint32_t) {
    auto* wl = static_cast<Wayland*>(data);
    // Syncs return in the order they went: those before this one are back too.
    while (!wl->pending.empty()) {
        const auto front = wl->pending.front();
        wl->pending.pop_front();
        wl_callback_destroy(front.callback);
        wl->applied = front.origin;
        if (front.callback == callback)
            break;
    }
}
const wl_callback_listener kPlacedListener = {placeApplied};

// Looked up by wl_buffer because a Buffer's own address changes when the list grows or has entries
// erased.
void bufferRelease(void* data, wl_buffer* buffer) {
    for (auto& b : static_cast<Wayland*>(data)->buffers)
        if (b.buffer == buffer)
            b.busy = false;
}
const wl_buffer_listener kBufferListener = {bufferRelease};

// ---- the pointer ----
void pointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    auto* wl = static_cast<Wayland*>(data);
    // The surface is null when it was destroyed on this side while the event was under way.
    // wl->surface may be null then too, and without the first test the two would count as equal.
    wl->pointerOver = surface && surface == wl->surface;
    wl->pointerAt = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
}
void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    auto* wl = static_cast<Wayland*>(data);
    // Releases after this do not reach the surface, so the count starts over. A leftover count
    // would keep the next press from being the first, and dragRoot would stay at the old drag's
    // place.
    wl->pointerOver = false;
    wl->buttonsDown = 0;
}
void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    // Seats without frame events have nothing to wait for, so there the motion is reported
    // straight away.
    auto* wl = static_cast<Wayland*>(data);
    wl->pointerAt = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
    // The relative motion of the same frame may come after this: the frame tells.
    if (wl->seatVersion >= WL_POINTER_FRAME_SINCE_VERSION)
        wl->moved = true;
    else if (wl->pointerOver)
        wl->pointerEvent(PlayerSurface::PointerEvent::Kind::Motion, 0);
}
void relativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                    wl_fixed_t, wl_fixed_t) {
    auto* wl = static_cast<Wayland*>(data);
    // Adds up the motion since the press: from (110, 70), a step of (5, -3) gives (115, 67).
    // Outside a drag it is ignored, since the next first press sets dragRoot anew.
    if (wl->buttonsDown > 0)
        wl->dragRoot = {wl->dragRoot.x + wl_fixed_to_double(dx), wl->dragRoot.y + wl_fixed_to_double(dy)};
}
const zwp_relative_pointer_v1_listener kRelativeListener = {relativeMotion};
void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    auto* wl = static_cast<Wayland*>(data);
    if (!wl->pointerOver)
        return;
    // Buttons take X's numbers. Others return before the count is touched, so presses and releases
    // stay balanced.
    int number = 0;
    switch (button) {
    case BTN_LEFT:
        number = 1;
        break;
    case BTN_MIDDLE:
        number = 2;
        break;
    case BTN_RIGHT:
        number = 3;
        break;
    default:
        return;
    }
    using Kind = PlayerSurface::PointerEvent::Kind;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    // The first press fixes the drag's start before the event goes out, because pointerRoot reads
    // dragRoot as soon as the count is above zero. A second button pressed during the drag leaves
    // the start alone.
    if (pressed && wl->buttonsDown++ == 0)
        wl->dragRoot = wl->root(wl->pointerAt);
    wl->pointerEvent(pressed ? Kind::Press : Kind::Release, number);
    // Lowered after the event, so the release is placed by dragRoot like the motions before it.
    // The test keeps the count from going below zero when the press was not seen here or a leave
    // has reset it.
    if (!pressed && wl->buttonsDown > 0)
        --wl->buttonsDown;
}
void pointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    // Before version 5 there are no notches: each event is one.
    auto* wl = static_cast<Wayland*>(data);
    // Newer seats are handled by pointerAxisDiscrete; taking both events would count a notch
    // twice. A value of 0 has no direction and is dropped.
    if (wl->seatVersion >= WL_POINTER_AXIS_DISCRETE_SINCE_VERSION || !wl->pointerOver ||
        axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0)
        return;
    wl->pointerEvent(PlayerSurface::PointerEvent::Kind::Press, value < 0 ? 4 : 5);
}
// However many motions the frame held, one event goes out, after the frame's relative motion has
// been added to dragRoot.
void pointerFrame(void* data, wl_pointer*) {
    auto* wl = static_cast<Wayland*>(data);
    if (wl->moved && wl->pointerOver)
        wl->pointerEvent(PlayerSurface::PointerEvent::Kind::Motion, 0);
    wl->moved = false;
}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
// Each notch becomes a press without a release: -2 gives two presses of button 4. The limit of 16
// keeps a huge count from flooding the session, and 0 gives none.
void pointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    auto* wl = static_cast<Wayland*>(data);
    if (!wl->pointerOver || axis != WL_POINTER_AXIS_VERTICAL_SCROLL)
        return;
    // Notches upwards are negative, as X's button 4 is up.
    for (int i = 0; i < std::min(std::abs(discrete), 16); ++i)
        wl->pointerEvent(PlayerSurface::PointerEvent::Kind::Press, discrete < 0 ? 4 : 5);
}
// This event belongs to seat version 8. At most version 7 is bound, so the entry just fills its
// slot.
void pointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {
    pointerEnter, pointerLeave,      pointerMotion,   pointerButton,       pointerAxis,
    pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, pointerAxisValue120};

// ---- the keyboard, while the person gives the player the focus: Ctrl, Q, Escape, Tab ----
void keyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    // Replaces the keymap and the index of Ctrl in it together, since a modifier's index has
    // meaning only within its own keymap. A text that does not compile leaves no keymap, and
    // keyboardKey then ignores keys.
    auto* wl = static_cast<Wayland*>(data);
    // A keymap is a few tens of kilobytes; more than 1 MB is no keymap.
    constexpr uint32_t kMaximumKeymap = 1u << 20;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= kMaximumKeymap) {
        // Seat version 7 requires a private mapping, because the compositor may share one
        // read-only file among its clients.
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (!wl->xkb)
                wl->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            if (wl->keymap)
                xkb_keymap_unref(wl->keymap);
            // The length is measured within the mapping, so a text without a closing zero is not
            // read past its end.
            wl->keymap =
                wl->xkb ? xkb_keymap_new_from_buffer(wl->xkb, static_cast<const char*>(text),
                                                     strnlen(static_cast<const char*>(text), size),
                                                     XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                        : nullptr;
            wl->controlIndex =
                wl->keymap ? xkb_keymap_mod_get_index(wl->keymap, XKB_MOD_NAME_CTRL) : XKB_MOD_INVALID;
            munmap(text, size);
        }
    }
    // The descriptor belongs to the receiver whatever the format, so it is closed on the refused
    // paths too; otherwise each new keymap would leak one.
    close(fd);
}
void keyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    // Modifier changes are not sent without the focus, so a Ctrl held while leaving would
    // otherwise seem held from then on.
    static_cast<Wayland*>(data)->control = false;
}
void keyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* wl = static_cast<Wayland*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !wl->keymap)
        return;
    // The symbol of the key's first level in the first layout: what the key is labelled.
    const xkb_keysym_t* symbols = nullptr;
    // XKB key codes are the kernel's plus 8: Q is 16 to the kernel and 24 here. Level 0 is the
    // unshifted symbol, so Shift or Caps Lock does not change which key is recognised.
    const int count = xkb_keymap_key_get_syms_by_level(wl->keymap, key + 8, 0, 0, &symbols);
    for (int i = 0; i < count; ++i) {
        if ((symbols[i] == XKB_KEY_q || symbols[i] == XKB_KEY_Escape) && wl->events().quit)
            wl->events().quit();
        else if (symbols[i] == XKB_KEY_Tab && wl->events().nextPlayer)
            wl->events().nextPlayer();
    }
}
void keyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t) {
    auto* wl = static_cast<Wayland*>(data);
    // An invalid index is far above 31, and shifting a 32-bit mask by that much is undefined, so
    // the range is tested first. With index 2, a mask of 4 means Ctrl is held.
    wl->control = wl->controlIndex < 32 && ((depressed | latched | locked) >> wl->controlIndex & 1) != 0;
}
void keyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {keyboardKeymap, keyboardEnter,     keyboardLeave,
                                                keyboardKey,    keyboardModifiers, keyboardRepeat};

// ---- the touch screen: each finger on the player is a touch ----
void touchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface* surface, int32_t id, wl_fixed_t x,
               wl_fixed_t y) {
    auto* wl = static_cast<Wayland*>(data);
    if (!surface || surface != wl->surface)
        return;
    // A finger beyond the limit is not stored, so its later motion and up events find no entry and
    // are dropped too. The log line appears once until the stored fingers have lifted.
    if (wl->fingers.size() >= LayerShellWindow::kMaximumFingers) {
        if (!wl->saidTooManyFingers)
            base::log("desktop: more than " + std::to_string(LayerShellWindow::kMaximumFingers) +
                      " fingers on the player; the others are left out");
        wl->saidTooManyFingers = true;
        return;
    }
    const gfx::Point at{wl_fixed_to_double(x), wl_fixed_to_double(y)};
    wl->fingers[id] = at;
    wl->touchFrame.push_back({id, PlayerSurface::TouchPoint::Phase::Down, wl->root(at)});
}
void touchUp(void* data, wl_touch*, uint32_t, uint32_t, int32_t id) {
    auto* wl = static_cast<Wayland*>(data);
    auto it = wl->fingers.find(id);
    if (it == wl->fingers.end())
        return;
    // Queued before the erase, since the last known position is read from the entry.
    wl->touchFrame.push_back({id, PlayerSurface::TouchPoint::Phase::Up, wl->root(it->second)});
    wl->fingers.erase(it);
    if (wl->fingers.empty())
        wl->saidTooManyFingers = false;
}
void touchMotion(void* data, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    auto* wl = static_cast<Wayland*>(data);
    auto it = wl->fingers.find(id);
    if (it == wl->fingers.end())
        return;
    it->second = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
    wl->touchFrame.push_back({id, PlayerSurface::TouchPoint::Phase::Moved, wl->root(it->second)});
}
void touchFrame(void* data, wl_touch*) {
    auto* wl = static_cast<Wayland*>(data);
    if (wl->touchFrame.empty())
        return;
    // The batch is taken out before the handler runs, so changes arriving from within the handler
    // would start a new one.
    auto frame = std::move(wl->touchFrame);
    wl->touchFrame.clear();
    if (wl->events().touches)
        wl->events().touches(frame);
}
// The compositor has taken the touches over, so changes not yet handed over are discarded and the
// stored fingers are reported as cancelled: two fingers down give one batch of two. No frame event
// is waited for; the batch is sent from here.
void touchCancel(void* data, wl_touch* touch) {
    auto* wl = static_cast<Wayland*>(data);
    wl->touchFrame.clear();
    for (const auto& [id, at] : wl->fingers)
        wl->touchFrame.push_back({id, PlayerSurface::TouchPoint::Phase::Cancelled, wl->root(at)});
    wl->fingers.clear();
    touchFrame(data, touch);
}
void touchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void touchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}
const wl_touch_listener kTouchListener = {touchDown,   touchUp,    touchMotion,     touchFrame,
                                          touchCancel, touchShape, touchOrientation};

// ---- the touchpad's pinch ----
void pinchEvent(Wayland* wl, PlayerSurface::PinchEvent::Phase phase, double scale) {
    // The gesture events carry no position, so the pinch is placed at the pointer, which stands
    // still during it.
    if (wl->events().pinch)
        wl->events().pinch({phase, scale, wl->root(wl->pointerAt)});
}
void pinchBegin(void* data, zwp_pointer_gesture_pinch_v1*, uint32_t, uint32_t, wl_surface* surface,
                uint32_t) {
    auto* wl = static_cast<Wayland*>(data);
    // Remembered because the update and end events do not name the surface. A pinch begun
    // elsewhere is thereby ignored to its end.
    wl->pinching = surface && surface == wl->surface;
    if (wl->pinching)
        pinchEvent(wl, PlayerSurface::PinchEvent::Phase::Began, 1);
}
void pinchUpdate(void* data, zwp_pointer_gesture_pinch_v1*, uint32_t, wl_fixed_t, wl_fixed_t,
                 wl_fixed_t scale, wl_fixed_t) {
    auto* wl = static_cast<Wayland*>(data);
    const double s = wl_fixed_to_double(scale);
    // The scale is relative to the fingers' distance at the beginning. Zero or a negative value
    // would be useless as a factor and is skipped.
    if (wl->pinching && std::isfinite(s) && s > 0)
        pinchEvent(wl, PlayerSurface::PinchEvent::Phase::Changed, s);
}
void pinchEnd(void* data, zwp_pointer_gesture_pinch_v1*, uint32_t, uint32_t, int32_t cancelled) {
    auto* wl = static_cast<Wayland*>(data);
    if (!wl->pinching)
        return;
    wl->pinching = false;
    // The closing event carries 1 and not the last scale, so a handler has to keep the value of
    // the last change itself.
    pinchEvent(
        wl, cancelled ? PlayerSurface::PinchEvent::Phase::Cancelled : PlayerSurface::PinchEvent::Phase::Ended,
        1);
}
const zwp_pointer_gesture_pinch_v1_listener kPinchListener = {pinchBegin, pinchUpdate, pinchEnd};

// ---- the seat ----
void seatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    // Comes at the start and again when devices are plugged in or removed. Comparing each
    // capability with the object held makes a repeated event harmless and creates or drops just
    // what changed.
    auto* wl = static_cast<Wayland*>(data);
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !wl->pointer) {
        wl->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(wl->pointer, &kPointerListener, wl);
        // The relative pointer and the pinch hang on this pointer object, and they are made only
        // if their managers were bound before the seat reported a pointer.
        if (wl->relativePointers) {
            wl->relative =
                zwp_relative_pointer_manager_v1_get_relative_pointer(wl->relativePointers, wl->pointer);
            zwp_relative_pointer_v1_add_listener(wl->relative, &kRelativeListener, wl);
        }
        if (wl->gestures) {
            wl->pinch = zwp_pointer_gestures_v1_get_pinch_gesture(wl->gestures, wl->pointer);
            zwp_pointer_gesture_pinch_v1_add_listener(wl->pinch, &kPinchListener, wl);
        }
    } else if (!pointer && wl->pointer) {
        // The objects made from the pointer go before the pointer itself.
        if (wl->pinch)
            zwp_pointer_gesture_pinch_v1_destroy(wl->pinch);
        wl->pinch = nullptr;
        if (wl->relative)
            zwp_relative_pointer_v1_destroy(wl->relative);
        wl->relative = nullptr;
        wl_pointer_destroy(wl->pointer);
        wl->pointer = nullptr;
        wl->pointerOver = false;
    }
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !wl->keyboard) {
        wl->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(wl->keyboard, &kKeyboardListener, wl);
    } else if (!keyboard && wl->keyboard) {
        wl_keyboard_destroy(wl->keyboard);
        wl->keyboard = nullptr;
        wl->control = false;
    }
    const bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (touch && !wl->touch) {
        wl->touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(wl->touch, &kTouchListener, wl);
    } else if (!touch && wl->touch) {
        // Fingers still down are cancelled first, as no up events will come for them once the
        // touch object is gone.
        touchCancel(wl, wl->touch);
        wl_touch_destroy(wl->touch);
        wl->touch = nullptr;
    }
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

// ---- the globals ----
void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    auto* wl = static_cast<Wayland*>(data);
    // Binds the lower of the two versions: an offer of 5 with 7 spoken here gives 5. Asking for
    // more than is offered is a protocol error.
    auto bind = [&](const wl_interface* type, uint32_t mine) {
        return wl_registry_bind(registry, name, type, std::min(version, mine));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !wl->compositor) {
        wl->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !wl->shm) {
        wl->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !wl->seat) {
        // The first seat is the person's.
        wl->seatVersion = std::min(version, kSeatVersion);
        wl->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion));
        wl_seat_add_listener(wl->seat, &kSeatListener, wl);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !wl->layerShell) {
        wl->layerShellVersion = std::min(version, kLayerShellVersion);
        wl->layerShell =
            static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, kLayerShellVersion));
    } else if (std::strcmp(interface, zwp_pointer_gestures_v1_interface.name) == 0 && !wl->gestures) {
        wl->gestures = static_cast<zwp_pointer_gestures_v1*>(bind(&zwp_pointer_gestures_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0 &&
               !wl->relativePointers) {
        wl->relativePointers = static_cast<zwp_relative_pointer_manager_v1*>(
            bind(&zwp_relative_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !wl->viewporter) {
        wl->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0 &&
               !wl->fractionalScales) {
        wl->fractionalScales =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // The limit counts the outputs present now, so one announced after another was removed may
        // be taken again.
        if (wl->outputs.size() >= LayerShellWindow::kMaximumOutputs) {
            if (!wl->saidTooManyOutputs)
                base::log("desktop: more than " + std::to_string(LayerShellWindow::kMaximumOutputs) +
                          " displays; the others are left out");
            wl->saidTooManyOutputs = true;
            return;
        }
        Wayland::Output output;
        output.global = name;
        // A provisional name from the registry's number, so that an output which sends no name can
        // still be chosen.
        output.name = "display " + std::to_string(name);
        output.output = static_cast<wl_output*>(bind(&wl_output_interface, kOutputVersion));
        wl->outputs.push_back(output);
        wl_output_add_listener(wl->outputs.back().output, &kOutputListener, wl);
    }
}
void registryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* wl = static_cast<Wayland*>(data);
    for (auto it = wl->outputs.begin(); it != wl->outputs.end(); ++it)
        if (it->global == name) {
            // The player's surface and the probe go before the output they were placed on. used
            // keeps the name, so nothing is shown until another display is chosen or this one
            // returns.
            if (it->name == wl->used)
                wl->dropSurface();
            wl->dropProbe(*it);
            if (it->output)
                wl_output_release(it->output);
            wl->outputs.erase(it);
            // Reported after the erase, so that a handler asking for the displays no longer finds
            // this one. The return matters as well, since the iterator is no longer valid.
            wl->changed();
            return;
        }
}
const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

} // namespace

// Goes from what was made to what made it: surfaces before buffers, devices before the seat,
// extension objects before their managers, the display last. The tests let it run after an open
// that stopped halfway.
LayerShellWindow::Wayland::~Wayland() {
    dropSurface();
    for (auto& o : outputs) {
        dropProbe(o);
        if (o.output)
            wl_output_release(o.output);
    }
    for (auto& b : buffers)
        destroyBuffer(b);
    if (pinch)
        zwp_pointer_gesture_pinch_v1_destroy(pinch);
    if (relative)
        zwp_relative_pointer_v1_destroy(relative);
    if (relativePointers)
        zwp_relative_pointer_manager_v1_destroy(relativePointers);
    if (pointer)
        wl_pointer_destroy(pointer);
    if (keyboard)
        wl_keyboard_destroy(keyboard);
    if (touch)
        wl_touch_destroy(touch);
    if (keymap)
        xkb_keymap_unref(keymap);
    if (xkb)
        xkb_context_unref(xkb);
    if (seat)
        wl_seat_destroy(seat);
    if (gestures)
        zwp_pointer_gestures_v1_destroy(gestures);
    if (fractionalScales)
        wp_fractional_scale_manager_v1_destroy(fractionalScales);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (layerShell)
        zwlr_layer_shell_v1_destroy(layerShell);
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    if (registry)
        wl_registry_destroy(registry);
    if (display) {
        // Destroy requests wait in the client's queue, and the flush sends them before the socket
        // is closed.
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}

// Null when no output has the name. The pointer is good only until the list of outputs changes.
LayerShellWindow::Wayland::Output* LayerShellWindow::Wayland::outputNamed(const std::string& name) {
    for (auto& o : outputs)
        if (o.name == name)
            return &o;
    return nullptr;
}

// The compositor's fractional preference comes first, then the output's whole factor, then 1 when
// the output is gone. The preference exists only while there is a surface.
double LayerShellWindow::Wayland::scale() {
    if (fractional && preferredScale > 0)
        return preferredScale;
    Output* o = usedOutput();
    return o ? o->scale : 1;
}

// Asks the compositor for the usable area without showing anything: an output that already has a
// probe is left alone, and the answer arrives in probeConfigure.
void LayerShellWindow::Wayland::makeProbe(Output& o) {
    if (!layerShell || !compositor || o.probe)
        return;
    o.probe = wl_compositor_create_surface(compositor);
    // It never takes input, nor a buffer.
    wl_region* none = wl_compositor_create_region(compositor);
    wl_surface_set_input_region(o.probe, none);
    wl_region_destroy(none);
    o.probeLayer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, o.probe, o.output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "tunelet12-area");
    zwlr_layer_surface_v1_add_listener(o.probeLayer, &kProbeListener, this);
    zwlr_layer_surface_v1_set_anchor(
        o.probeLayer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // A size of 0 on both axes leaves the choice to the compositor, which the protocol allows only
    // with opposite edges anchored. The surface is then stretched between them, and its size is
    // the usable area.
    zwlr_layer_surface_v1_set_size(o.probeLayer, 0, 0);
    // Zero means the probe reserves nothing itself but keeps clear of panels that do; -1 would
    // give the whole output instead.
    zwlr_layer_surface_v1_set_exclusive_zone(o.probeLayer, 0);
    // A commit without a buffer is what makes the compositor send the first configure.
    wl_surface_commit(o.probe);
}

void LayerShellWindow::Wayland::dropProbe(Output& o) {
    if (o.probeLayer)
        zwlr_layer_surface_v1_destroy(o.probeLayer);
    if (o.probe)
        wl_surface_destroy(o.probe);
    o.probeLayer = nullptr;
    o.probe = nullptr;
    // With the size back at 0, a new probe's first configure differs from it and is reported.
    o.usableWidth = o.usableHeight = 0;
}

// Does nothing when the surface exists or the chosen output is absent, so show can call it for
// each frame and then test the surface. The first commit is left to show.
void LayerShellWindow::Wayland::makeSurface() {
    Output* o = usedOutput();
    if (surface || !o)
        return;
    surface = wl_compositor_create_surface(compositor);
    // A fractional scale needs the viewport too, since a buffer scale can only be a whole number.
    // With either missing, the output's whole factor is used.
    if (fractionalScales && viewporter) {
        viewport = wp_viewporter_get_viewport(viewporter, surface);
        fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales, surface);
        wp_fractional_scale_v1_add_listener(fractional, &kFractionalListener, this);
    }
    layer = zwlr_layer_shell_v1_get_layer_surface(layerShell, surface, o->output,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_TOP, owner->title_.c_str());
    zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, this);
    zwlr_layer_surface_v1_set_anchor(layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Kept out of panels' exclusive zones, as a notification is.
    zwlr_layer_surface_v1_set_exclusive_zone(layer, 0);
    // On an older layer shell the player takes no keyboard focus at all, so its keys do nothing
    // there.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer, layerShellVersion >= kOnDemandSince ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                                   : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // A new surface has to go through commit and configure again, and the empty frame makes the
    // next show send size, margin and input region anew.
    committed = configured = false;
    placed = {};
    placedRadius = -1;
}

// Returns to the state before makeSurface and may be called with no surface. The buffers are kept
// for the next surface, still marked busy until their release arrives.
void LayerShellWindow::Wayland::dropSurface() {
    // A callback left alive would later report a place of the old surface as that of the new one.
    for (auto& p : pending)
        wl_callback_destroy(p.callback);
    pending.clear();
    if (fractional)
        wp_fractional_scale_v1_destroy(fractional);
    if (viewport)
        wp_viewport_destroy(viewport);
    if (layer)
        zwlr_layer_surface_v1_destroy(layer);
    if (surface)
        wl_surface_destroy(surface);
    fractional = nullptr;
    viewport = nullptr;
    layer = nullptr;
    surface = nullptr;
    // The preference belonged to this surface; on another output it could be wrong, so scale falls
    // back to the output's factor until a new one is sent.
    preferredScale = 0;
    committed = configured = false;
    pointerOver = false;
    fingers.clear();
    pinching = false;
    owner->shown_ = false;
}

// Gives a buffer of this size that the compositor does not hold, making one if the limit allows.
// Null means this frame cannot be drawn. The pointer is good until the next call, which may move
// the list.
Buffer* LayerShellWindow::Wayland::freeBuffer(int width, int height) {
    // Free buffers of another size go first. Held ones stay until they are released, so after a
    // resize old and new sizes share the limit for a moment.
    for (auto& b : buffers)
        if (!b.busy && (b.width != width || b.height != height))
            destroyBuffer(b);
    std::erase_if(buffers, [](const Buffer& b) { return !b.buffer; });
    // After the clearing above, a free buffer is sure to have the wanted size.
    for (auto& b : buffers)
        if (!b.busy)
            return &b;
    if (buffers.size() >= LayerShellWindow::kMaximumBuffers)
        return nullptr; // the compositor still holds them all: this frame waits for a release
    Buffer b;
    b.width = width;
    b.height = height;
    // Four bytes a pixel without padding: 300 by 120 takes 144000 bytes. The pool's size is a
    // signed 32-bit number in the protocol, so the product must stay below 2 GiB.
    b.bytes = std::size_t(width) * std::size_t(height) * 4;
    const int fd = memfd_create("tunelet12-frame", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(b.bytes)) != 0) {
        base::log(std::string("desktop: no shared memory for the player's pixels: ") + std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        base::log(std::string("desktop: no shared memory for the player's pixels: ") + std::strerror(errno));
        close(fd);
        return nullptr;
    }
    b.pixels = static_cast<uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(b.bytes));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    // The mapping and the compositor's own copy of the descriptor keep the memory alive, so this
    // one is no longer needed.
    close(fd);
    wl_buffer_add_listener(b.buffer, &kBufferListener, this);
    buffers.push_back(b);
    return &buffers.back();
}

// Sends the pending surface state and notes which place it carries. placed must be set before the
// call, as it is what placeApplied will later make the origin for input.
void LayerShellWindow::Wayland::commitPlaced() {
    wl_surface_commit(surface);
    if (pending.size() < kMaximumPendingPlaces) {
        // The compositor answers requests in order, so this callback tells that the commit before
        // it has been handled.
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &kPlacedListener, this);
        pending.push_back({callback, {double(placed.x), double(placed.y)}});
    }
}

LayerShellWindow::LayerShellWindow(std::string title)
    : title_(std::move(title)), wl_(std::make_unique<Wayland>()) {
    wl_->owner = this;
}

LayerShellWindow::~LayerShellWindow() = default;

// libwayland's own complaints (a connection that cannot be made, a protocol error) go to the
// system log; what they mean for the player is said in a line of its own.
static void logWaylandMessage(const char* format, va_list arguments) {
    // Longer messages are cut at 511 characters. Trailing newlines are removed because the log is
    // written a line at a time.
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    NSLog("desktop: Wayland: " + text);
}

// Tries a connection of its own and closes it again, leaving the window's state untouched. False
// means no compositor was reached or it announced no layer shell; open also needs the compositor
// and shared-memory globals.
bool LayerShellWindow::isAvailable() {
    wl_log_set_handler_client(logWaylandMessage);
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    struct Found {
        bool layerShell = false;
    } found;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
                static_cast<Found*>(data)->layerShell = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &found);
    // The globals arrive during this round trip, so found is filled when it returns, and it must
    // live until then.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found.layerShell;
}

bool LayerShellWindow::open() {
    if (wl_->display)
        return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    wl_log_set_handler_client(logWaylandMessage);
    wl_->display = wl_display_connect(nullptr);
    if (!wl_->display) {
        base::log(std::string("desktop: cannot connect to the Wayland compositor ") + (name ? name : "") +
                  " (" + std::strerror(errno) + ")");
        return false;
    }
    wl_->registry = wl_display_get_registry(wl_->display);
    // The listener has to be in place before the first round trip, since the globals announced in
    // it are not repeated.
    wl_registry_add_listener(wl_->registry, &kRegistryListener, wl_.get());
    // The globals, then the outputs' names and scales, then the probes' usable areas.
    for (int i = 0; i < 3; ++i)
        if (wl_display_roundtrip(wl_->display) < 0)
            break;
    // Catches a failure in one of the round trips above, where the loop merely stops.
    if (wl_display_get_error(wl_->display)) {
        base::log("desktop: the Wayland compositor broke the connection at start");
        return false;
    }
    if (!wl_->layerShell || !wl_->compositor || !wl_->shm) {
        base::log("desktop: the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)");
        return false;
    }
    return true;
}

int LayerShellWindow::connectionDescriptor() const {
    // For the caller's loop to wait on; -1 while there is no connection.
    return wl_->display ? wl_display_get_fd(wl_->display) : -1;
}

// Reads what has arrived and runs the listeners without waiting. A lost connection is reported
// once and then asks the session to quit.
void LayerShellWindow::pumpEvents() {
    wl_display* display = wl_->display;
    if (!display || wl_->broken)
        return;
    // Reading may be prepared only while the queue is empty, so events already queued are handled
    // first, and again until it succeeds.
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    // A zero timeout just looks. A prepared read must end in either a read or a cancel; left open,
    // it would block other readers of the display.
    if (poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    // Reading only queues the events; the listeners run here.
    wl_display_dispatch_pending(display);
    if (const int error = wl_display_get_error(display)) {
        wl_->broken = true;
        base::log(std::string("desktop: the connection to the Wayland compositor ended (") +
                  std::strerror(error) + ")");
        if (events_.quit)
            events_.quit();
    }
}

// To be called just before the loop sleeps. True means listeners ran and may have changed
// something, so the caller should look again before waiting.
bool LayerShellWindow::flushBeforeWaiting() {
    if (!wl_->display || wl_->broken)
        return false;
    // Events already read into the queue no longer make the descriptor readable, so sleeping on it
    // would leave them unhandled.
    const bool dispatched = wl_display_dispatch_pending(wl_->display) > 0;
    // A full socket keeps the rest for the next flush.
    wl_display_flush(wl_->display);
    return dispatched;
}

// Areas start at (0, 0) because a layer surface's margins count from the usable area's corner.
// Only the display in use can have a fractional scale, as the preference is sent to the player's
// surface.
std::vector<DisplayLayout::Display> LayerShellWindow::displays() const {
    std::vector<DisplayLayout::Display> displays;
    for (const auto& o : wl_->outputs)
        if (o.usableWidth > 0 && o.usableHeight > 0)
            displays.push_back({o.name,
                                {0, 0, double(o.usableWidth), double(o.usableHeight)},
                                o.name == wl_->used ? wl_->scale() : double(o.scale)});
    return displays;
}

void LayerShellWindow::useDisplay(const DisplayLayout::Display& display) {
    if (display.name == wl_->used)
        return;
    // A layer surface is tied to its output when it is made and cannot move to another, so it is
    // dropped and the next show makes a new one.
    wl_->dropSurface();
    wl_->used = display.name;
    stale_ = true;
}

void LayerShellWindow::show(const Frame& frame, double radius, cairo_surface_t* image, gfx::Point imageOrigin,
                            double imageScale, const std::vector<Frame>& areas) {
    // Size 0 with just two edges anchored is a protocol error, so an empty frame hides the player
    // instead.
    if (frame.width <= 0 || frame.height <= 0) {
        hide();
        return;
    }
    Wayland& wl = *wl_;
    wl.makeSurface();
    if (!wl.surface)
        return;
    frame_ = frame;
    // A changed radius counts as a resize, since the input region follows the corners. On a new
    // surface the placed size is 0 by 0, so this is true.
    const bool resized =
        frame.width != wl.placed.width || frame.height != wl.placed.height || radius != wl.placedRadius;
    const bool moved = resized || frame.x != wl.placed.x || frame.y != wl.placed.y;
    if (moved) {
        zwlr_layer_surface_v1_set_size(wl.layer, uint32_t(frame.width), uint32_t(frame.height));
        // The order is top, right, bottom, left. With the top and left edges anchored, these two
        // margins are the frame's position.
        zwlr_layer_surface_v1_set_margin(wl.layer, frame.y, 0, 0, frame.x);
    }
    if (resized) {
        // Clicks around the rounded corners go to what is below.
        wl_region* region = wl_compositor_create_region(wl.compositor);
        for (const Frame& band : shapeBands(frame.width, frame.height, radius))
            wl_region_add(region, band.x, band.y, band.width, band.height);
        wl_surface_set_input_region(wl.surface, region);
        wl_region_destroy(region);
    }
    // Recorded before the commits below, which read the place from it.
    wl.placed = frame;
    wl.placedRadius = radius;
    if (!wl.committed) {
        // The first commit has no buffer; the configure that answers it lets pixels go.
        wl.commitPlaced();
        wl.committed = true;
        stale_ = true;
        return;
    }
    // Attaching a buffer before the first configure is acknowledged is a protocol error. The frame
    // waits, and stale_ makes the next one count as changed throughout.
    if (!wl.configured) {
        stale_ = true;
        return;
    }
    // Without a usable image a new place or size still goes out, with the pixels shown before.
    if (!image || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 || imageScale <= 0) {
        wl.commitPlaced();
        return;
    }
    const double scale = imageScale;
    // The size in pixels: 200 by 80 points at 1.5 gives 300 by 120.
    const int width = int(std::lround(frame.width * scale)), height = int(std::lround(frame.height * scale));
    Buffer* buffer = wl.freeBuffer(width, height);
    if (!buffer) {
        // The changes in areas are lost with this frame, so the next one that gets a buffer must
        // be declared changed as a whole. The move is still committed.
        stale_ = true;
        wl.commitPlaced();
        return;
    }
    // The whole frame goes into the buffer every time (a buffer the compositor gave back may be
    // older than the last one); the compositor is told what changed.
    cairo_surface_flush(image);
    const auto* source = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int imageWidth = cairo_image_surface_get_width(image),
              imageHeight = cairo_image_surface_get_height(image);
    // Where the frame's corner lies in the image, in pixels. It is negative when the frame starts
    // outside: frame at 100, image at 104 and scale 2 give -8.
    const int sx = int(std::lround((frame.x - imageOrigin.x) * scale));
    const int sy = int(std::lround((frame.y - imageOrigin.y) * scale));
    // What lies outside the image stays transparent.
    std::fill(buffer->pixels, buffer->pixels + std::size_t(width) * std::size_t(height), 0u);
    // The columns both have. With sx at -8 copying starts at column 8, and the first eight stay
    // transparent. If they do not overlap, to is not above from and no row is copied.
    const int from = std::max(0, -sx), to = std::min(width, imageWidth - sx);
    for (int y = std::max(0, -sy); y < std::min(height, imageHeight - sy) && to > from; ++y) {
        // The image's stride is in bytes and may include padding, while the buffer's rows follow
        // each other without any. Both hold 32-bit premultiplied ARGB, so rows are copied as they
        // are.
        const auto* row =
            reinterpret_cast<const uint32_t*>(source + std::size_t(y + sy) * std::size_t(stride));
        std::copy(row + sx + from, row + sx + to,
                  buffer->pixels + std::size_t(y) * std::size_t(width) + from);
    }
    wl_surface_attach(wl.surface, buffer->buffer, 0, 0);
    buffer->busy = true;
    // The viewport maps the pixels onto the frame's size in points, 300 by 120 onto 200 by 80, so
    // the buffer scale must stay 1 or both would apply.
    if (wl.viewport) {
        wl_surface_set_buffer_scale(wl.surface, 1);
        wp_viewport_set_destination(wl.viewport, frame.width, frame.height);
    } else {
        wl_surface_set_buffer_scale(wl.surface, int(std::lround(scale)));
    }
    // areas tell only what changed since the previous frame. After a move, a skipped frame or a
    // new surface that is not enough, so the whole buffer is declared changed.
    if (moved || stale_ || !shown_) {
        wl_surface_damage_buffer(wl.surface, 0, 0, width, height);
    } else {
        for (const Frame& area : areas) {
            // Rounded outwards so that partly covered pixels are included: at 1.5, an area from 11
            // to 16 points spans 16.5 to 24, and pixels 16 to 24 are declared.
            const int x0 = int(std::floor((area.x - frame.x) * scale)),
                      y0 = int(std::floor((area.y - frame.y) * scale));
            const int x1 = int(std::ceil((area.x + area.width - frame.x) * scale));
            const int y1 = int(std::ceil((area.y + area.height - frame.y) * scale));
            wl_surface_damage_buffer(wl.surface, x0, y0, x1 - x0, y1 - y0);
        }
    }
    wl.commitPlaced();
    shown_ = true;
    // Cleared only here, once a frame with pixels has gone out.
    stale_ = false;
}

void LayerShellWindow::hide() {
    if (!wl_->surface)
        return;
    // A layer surface that loses its buffer starts over: it is made anew for the next show.
    wl_->dropSurface();
    frame_ = {};
    // The next show's surface starts without content, so its first pixels must count as changed
    // throughout.
    stale_ = true;
}

} // namespace desktop
