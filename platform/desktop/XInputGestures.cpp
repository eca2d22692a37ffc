/*
 * Carries touchpad pinches from X events to PinchEvent values, using SDL messages only as the
 * trigger. open() finds the extension's opcode, selects the events under a temporary error handler
 * and registers watch(). As SDL reads each event, watch() copies its phase, scale and root
 * position into pending_, keyed by serial and type. pinchEvent() later takes the matching entry
 * from the front, so messages must be handed to it in the order SDL read them.
 */
#include "platform/desktop/XInputGestures.h"

#include "platform/base/SystemLog.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <vector>

namespace desktop {

namespace {
// File-level because an Xlib error handler receives no user pointer; open() clears it before each
// attempt.
bool failed = false;
int noteFailure(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}

// Asks for XInput 2.4 and the pinches on `window`; false where the server has no 2.4 or refuses.
bool selectPinches(Display* x, Window window) {
    // SDL announced 2.2; the server takes a later version from the same client.
    int major = 2, minor = 4;
    // The call overwrites major and minor with what the server grants: 2.4 and 3.0 pass, 2.3 does
    // not.
    if (XIQueryVersion(x, &major, &minor) != Success || failed || major < 2 || (major == 2 && minor < 4))
        return false;
    // A selection replaces the client's earlier one for the same devices: SDL's touch events
    // on the window stay selected beside the pinches.
    std::vector<unsigned char> bits(XIMaskLen(XI_LASTEVENT), 0);
    int count = 0;
    if (XIEventMask* masks = XIGetSelectedEvents(x, window, &count)) {
        // Masks come one per device; only the one for XIAllMasterDevices is merged, as that is the
        // one the selection below replaces.
        for (int i = 0; i < count; ++i)
            if (masks[i].deviceid == XIAllMasterDevices)
                for (int b = 0; b < masks[i].mask_len && size_t(b) < bits.size(); ++b)
                    bits[size_t(b)] |= masks[i].mask[b];
        XFree(masks);
    }
    XISetMask(bits.data(), XI_GesturePinchBegin);
    XISetMask(bits.data(), XI_GesturePinchUpdate);
    XISetMask(bits.data(), XI_GesturePinchEnd);
    XIEventMask mask{XIAllMasterDevices, int(bits.size()), bits.data()};
    XISelectEvents(x, window, &mask, 1);
    // XISelectEvents only queues a request. The round trip makes a refusal reach noteFailure
    // before `failed` is read and before open() restores the previous handler.
    XSync(x, False);
    if (failed)
        base::log("desktop: the X server refused the touchpad's pinch gestures; Ctrl + wheel pinches");
    return !failed;
}

bool isPinch(int type) {
    return type == XI_GesturePinchBegin || type == XI_GesturePinchUpdate || type == XI_GesturePinchEnd;
}
} // namespace

XInputGestures::~XInputGestures() {
    // SDL holds a raw pointer to this object, so the watch must go before the object does.
    if (watching_)
        SDL_DelEventWatch(&XInputGestures::watch, this);
}

bool XInputGestures::open(void* display, unsigned long window) {
    auto* x = static_cast<Display*>(display);
    int event = 0, error = 0, opcode = 0;
    if (!XQueryExtension(x, "XInputExtension", &opcode, &event, &error))
        return false;
    // Any refusal is this one's to note, not the program's end (Xlib's default for an error).
    XSync(x, False);
    // Cleared after the sync, so errors from earlier requests have gone to the previous handler
    // and do not count here.
    failed = false;
    auto* previous = XSetErrorHandler(noteFailure);
    const bool selected = selectPinches(x, Window(window));
    XSetErrorHandler(previous);
    if (!selected)
        return false;
    // Stored only on success: until then opcode_ stays -1 and pinchEvent() answers nothing.
    opcode_ = opcode;
    window_ = window;
    // A repeated open() must not add a second watch, which would queue each pinch twice.
    if (!watching_)
        SDL_AddEventWatch(&XInputGestures::watch, this);
    watching_ = true;
    return true;
}

int XInputGestures::watch(void* self, SDL_Event* event) {
    auto& gestures = *static_cast<XInputGestures*>(self);
    if (event->type != SDL_SYSWMEVENT || !event->syswm.msg || event->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XGenericEventCookie& cookie = event->syswm.msg->msg.x11.event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != gestures.opcode_ || !isPinch(cookie.evtype) ||
        !cookie.data)
        return 0;
    const auto& pinch = *static_cast<const XIGesturePinchEvent*>(cookie.data);
    if (pinch.event != Window(gestures.window_))
        return 0;
    using Phase = PlayerSurface::PinchEvent::Phase;
    // Cancellation has no event type of its own; it is a flag on the end event.
    const Phase phase = cookie.evtype == XI_GesturePinchBegin               ? Phase::Began
                        : cookie.evtype == XI_GesturePinchUpdate            ? Phase::Changed
                        : (pinch.flags & XIGesturePinchEventCancelled) != 0 ? Phase::Cancelled
                                                                            : Phase::Ended;
    // With 256 entries waiting, the 257th pushes out the oldest, whose message then yields no
    // pinch.
    if (gestures.pending_.size() >= kMaxPending) {
        if (!gestures.overflowed_)
            base::log("desktop: more touchpad pinch events than are handled; the oldest are left out");
        gestures.overflowed_ = true;
        gestures.pending_.pop_front();
    }
    gestures.pending_.push_back(
        {cookie.serial, cookie.evtype, {phase, pinch.scale, {pinch.root_x, pinch.root_y}}});
    return 0;
}

std::optional<PlayerSurface::PinchEvent> XInputGestures::pinchEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11 || opcode_ < 0)
        return std::nullopt;
    const XGenericEventCookie& cookie = message.msg.x11.event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != opcode_ || !isPinch(cookie.evtype))
        return std::nullopt;
    // In the order SDL read them; one the queue left out has no message to wait for.
    while (!pending_.empty() && pending_.front().serial < cookie.serial)
        pending_.pop_front();
    // Serials can repeat, since they name the last request the server processed, so the type must
    // match too. With serials 40, 41, 41 waiting, a message with 41 drops 40 and takes the first
    // 41 if its type agrees; on a mismatch the entry stays queued.
    if (pending_.empty() || pending_.front().serial != cookie.serial ||
        pending_.front().type != cookie.evtype)
        return std::nullopt;
    auto pinch = pending_.front().pinch;
    pending_.pop_front();
    return pinch;
}

} // namespace desktop
