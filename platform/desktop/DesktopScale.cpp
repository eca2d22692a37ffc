/*
 * Works out how many pixels the desktop draws a point with, in two steps: read() takes a snapshot
 * of the environment and the X server, and choose() decides from that snapshot alone, so the
 * decision needs no connection. Whatever cannot be read stays empty or zero in the snapshot, and
 * choose() passes over it to the next source, ending at 1.
 */
#include "platform/desktop/DesktopScale.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace desktop {

namespace {

// from_chars skips no blanks itself, so they are dropped first. It stops at the first character
// that does not fit, so "96 dpi" gives 96. It also accepts "inf" and "nan", which the isfinite
// test turns away.
std::optional<double> number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Xft.dpi's value in the resources' text: lines of "name:\tvalue".
std::optional<double> xftDpi(std::string_view resources) {
    constexpr std::string_view kName = "Xft.dpi:";
    while (!resources.empty()) {
        const size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // The first matching line settles it: if its value is no number, later lines are not
        // tried.
        if (line.starts_with(kName))
            return number(line.substr(kName.size()));
        if (end == std::string_view::npos)
            break;
        resources.remove_prefix(end + 1);
    }
    return std::nullopt;
}

double held(double scale) {
    return std::clamp(scale, 1.0, DesktopScale::kMaxScale);
}

} // namespace

double DesktopScale::choose(const Desktop& desktop, const gfx::Rect& area) {
    if (desktop.gdkScale) {
        auto scale = number(*desktop.gdkScale);
        // "2" gives 2 and "8" is held to 4, while "1.5" is no whole number and falls through to
        // Xft.dpi.
        if (scale && *scale == std::floor(*scale))
            return held(*scale);
    }
    // A dpi of 144 gives 1.5; 72 gives 0.75, held to 1.
    if (auto dpi = xftDpi(desktop.resources); dpi && *dpi > 0)
        return held(*dpi / kPointsPerInch);
    const gfx::Point centre{area.midX(), area.midY()};
    auto measured = [](const Output& output) { return output.widthMm > 0 && output.heightMm > 0; };
    const Output* monitor = nullptr;
    // There is no break, so where outputs overlap the last measured one counts.
    for (const Output& output : desktop.outputs)
        if (output.area.contains(centre) && measured(output))
            monitor = &output;
    if (!monitor && measured(desktop.screen))
        monitor = &desktop.screen;
    if (!monitor)
        return 1;
    // The lesser of the two: a monitor that misreports one side is not taken as dense.
    const double dpi =
        std::min(monitor->area.width() / monitor->widthMm, monitor->area.height() / monitor->heightMm) * 25.4;
    // 3840 x 2160 pixels on 344 x 194 mm is about 283 dpi, so 2; 1920 x 1080 on the same panel is
    // about 141, so 1.
    return dpi >= kTwiceFromDpi ? 2 : 1;
}

DesktopScale::Desktop DesktopScale::read() {
    Desktop desktop;
    if (const char* gdk = std::getenv("GDK_SCALE"); gdk && *gdk)
        desktop.gdkScale = gdk;
    // Without an X server only GDK_SCALE can count.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return desktop;
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    desktop.screen = {{0, 0, double(DisplayWidth(display, screen)), double(DisplayHeight(display, screen))},
                      double(DisplayWidthMM(display, screen)),
                      double(DisplayHeightMM(display, screen))};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is asked in 32-bit units, hence the division by 4; longer resources are cut
    // there. With format 8, count is in bytes.
    if (XGetWindowProperty(display, root, XInternAtom(display, "RESOURCE_MANAGER", False), 0,
                           kMaxResourceBytes / 4, False, XA_STRING, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_STRING && format == 8 && data)
        desktop.resources.assign(reinterpret_cast<const char*>(data), count);
    // Freed even when the type or format was refused.
    if (data)
        XFree(data);
    int event = 0, error = 0;
    if (XRRQueryExtension(display, &event, &error)) {
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            for (int i = 0; i < resources->noutput; ++i) {
                XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
                if (!output)
                    continue;
                // A connected output without a CRTC is switched off and has no place on the root
                // window.
                if (output->connection == RR_Connected && output->crtc) {
                    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                        desktop.outputs.push_back(
                            {{double(crtc->x), double(crtc->y), double(crtc->width), double(crtc->height)},
                             double(output->mm_width),
                             double(output->mm_height)});
                        XRRFreeCrtcInfo(crtc);
                    }
                }
                XRRFreeOutputInfo(output);
            }
            XRRFreeScreenResources(resources);
        }
    }
    XCloseDisplay(display);
    return desktop;
}

} // namespace desktop
