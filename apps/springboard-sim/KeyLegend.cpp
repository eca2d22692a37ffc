/*
 * A single static table of key and effect strings feeds two text builders, one making a headed,
 * aligned list and the other a compact one without padding. Both walk the table from top to
 * bottom, so the order of its rows is the order a reader sees.
 */
#include "apps/springboard-sim/KeyLegend.h"

#include <cstring>

namespace sim {

const std::vector<KeyLegend::Entry>& KeyLegend::entries() {
    static const std::vector<Entry> table = {
        {"mouse drag", "one finger: tap, swipe, drag the player"},
        {"Alt + drag", "pinch: spread to grow, close to shrink"},
        {"scroll wheel", "pinch in steps (up grows, down shrinks)"},
        {"Alt+Shift + drag", "two fingers moving together"},
        {"right button, F held", "firm press (press and hold)"},
        {"touch screen", "each finger a finger: two pinch"},
        {"Space", "play or pause"},
        {"N / P", "next / previous song"},
        {"Tab", "follow the next player (--media mpris)"},
        {"Up / Down", "volume up / down"},
        {"F1", "show the player over everything"},
        {"F2", "show the player as the grabber"},
        {"F3", "hide the player"},
        {"F4", "show or hide the player"},
        {"H", "home button"},
        {"R", "rotate the app in front"},
        {"S", "screenshot (a new file each time)"},
        {"?", "show or hide this help"},
        {"Q", "quit"},
    };
    return table;
}

std::string KeyLegend::terminalText() {
    size_t width = 0;
    // The longest key text sets the column: "right button, F held" has 20 characters, so effects
    // start after 2 + 20 + 2 = 24. The width is in bytes, so a key with non-ASCII letters would
    // shift its row.
    for (const Entry& e : entries())
        width = std::max(width, std::strlen(e.keys));
    std::string out = "keys:\n";
    for (const Entry& e : entries())
        out +=
            "  " + std::string(e.keys) + std::string(width + 2 - std::strlen(e.keys), ' ') + e.effect + "\n";
    return out;
}

std::string KeyLegend::overlayText() {
    std::string out;
    // The line break goes before each entry but the first, so the text ends without one.
    for (const Entry& e : entries())
        out += (out.empty() ? "" : "\n") + std::string(e.keys) + ": " + e.effect;
    return out;
}

} // namespace sim
