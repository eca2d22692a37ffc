// virtual-pointer: input for a headless compositor, which has no devices of its
// own (and a seat without a pointer gives its clients none; sway's own `seat …
// cursor move` sends no motion while a button is held, so a drag needs a
// device). It moves and presses a pointer as standard input says, until it
// closes, through whichever of two protocols the compositor offers: wlroots'
// virtual pointer plugged into the first seat (zwlr_virtual_pointer_v1), or
// KWin's fake input (org_kde_kwin_fake_input, which KWin offers only to a
// program whose desktop entry asks for it), which also puts fingers down.
// Lines (BUTTON is the evdev code: 272 left, 273 right; places in the layout's points):
//   move DX DY       relative motion
//   to X Y [W H]     to X,Y (wlroots' virtual pointer needs the layout's size, W x H)
//   press BUTTON     release BUTTON
//   wheel NOTCHES    vertical wheel notches (negative: up)
//   touch ID X Y     a finger ID down at X,Y (fake input only)
//   lift ID          finger ID up again (fake input only)
// Prints "ready" once the compositor has the device and "ok" after each line,
// once the compositor has handled it. Exit status 1 when the compositor or both
// protocols are missing, 2 on a line it does not understand or cannot do.
#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Touches came with the second version, the absolute motion with the third.
constexpr uint32_t kFakeInputVersion = 3;

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    org_kde_kwin_fake_input* fake = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
             version >= kFakeInputVersion)
        globals->fake = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
            registry, name, &org_kde_kwin_fake_input_interface, std::min(version, kFakeInputVersion)));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual-pointer: no Wayland compositor\n");
        return 1;
    }
    Globals globals;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &globals);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_v1* pointer = nullptr;
    org_kde_kwin_fake_input* fake = globals.fake;
    if (globals.manager) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    } else if (fake) {
        org_kde_kwin_fake_input_authenticate(fake, "virtual-pointer", "a test's pointer and fingers");
    } else {
        std::fprintf(stderr,
                     "virtual-pointer: the compositor offers neither virtual pointers nor fake input\n");
        return 1;
    }
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[128];
    uint32_t time = 0;
    while (std::fgets(line, sizeof line, stdin)) {
        double dx = 0, dy = 0;
        unsigned button = 0, id = 0, width = 0, height = 0;
        int notches = 0;
        time += 10;
        const auto press = [&](uint32_t state) {
            if (pointer)
                zwlr_virtual_pointer_v1_button(pointer, time, button, state);
            else
                org_kde_kwin_fake_input_button(fake, button, state);
        };
        if (std::sscanf(line, "move %lf %lf", &dx, &dy) == 2) {
            if (pointer)
                zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx),
                                               wl_fixed_from_double(dy));
            else
                org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(dx),
                                                       wl_fixed_from_double(dy));
        } else if (std::sscanf(line, "to %lf %lf %u %u", &dx, &dy, &width, &height) == 4 && pointer &&
                   dx >= 0 && dy >= 0 && dx <= width && dy <= height) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, time, uint32_t(dx), uint32_t(dy), width, height);
        } else if (std::sscanf(line, "to %lf %lf", &dx, &dy) == 2 && fake) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(dx),
                                                            wl_fixed_from_double(dy));
        } else if (std::sscanf(line, "press %u", &button) == 1) {
            press(WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (std::sscanf(line, "release %u", &button) == 1) {
            press(WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (std::sscanf(line, "wheel %d", &notches) == 1) {
            if (pointer) {
                zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
                zwlr_virtual_pointer_v1_axis_discrete(pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                      wl_fixed_from_int(notches * 15), notches);
            } else {
                org_kde_kwin_fake_input_axis(fake, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                             wl_fixed_from_int(notches * 15));
            }
        } else if (std::sscanf(line, "touch %u %lf %lf", &id, &dx, &dy) == 3 && fake) {
            org_kde_kwin_fake_input_touch_down(fake, id, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
            org_kde_kwin_fake_input_touch_frame(fake);
        } else if (std::sscanf(line, "lift %u", &id) == 1 && fake) {
            org_kde_kwin_fake_input_touch_up(fake, id);
            org_kde_kwin_fake_input_touch_frame(fake);
        } else {
            std::fprintf(stderr, "virtual-pointer: cannot do: %s", line);
            return 2;
        }
        if (pointer)
            zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    if (pointer)
        zwlr_virtual_pointer_v1_destroy(pointer);
    if (fake)
        org_kde_kwin_fake_input_destroy(fake);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
