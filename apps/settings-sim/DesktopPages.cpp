/*
 * Looks an identifier up in a fixed table of what the desktop leaves out and gives the reason
 * beside it; an identifier the table lacks applies.
 */
#include "DesktopPages.h"

#include <array>
#include <utility>

namespace {

constexpr char kHomeScreen[] = "tunelet-desktop shows the player over the desktop, never on a home screen";
constexpr char kDispatcher[] =
    "the desktop has no gesture dispatcher to bind the actions to; tunelet-desktop always shows the player";
constexpr char kPress[] = "on the desktop a long press or the right button brings the playing program's "
                          "window to the front, or starts the default app when nothing plays";

// Hiding a row and refusing a change to it both rest on this table, so an entry added here does
// both.
constexpr std::array<std::pair<const char*, const char*>, 6> kLeftOut{{
    {"addToHomescreen", kHomeScreen},
    {"selectedHomeScreenPage", kHomeScreen},
    {"activator", kDispatcher},
    {"activatorIntro", kDispatcher},
    {"activatorSteps", kDispatcher},
    {"press", kPress},
}};

} // namespace

std::optional<std::string> DesktopPages::leftOut(const std::string& identifier) {
    // The match is exact, case included.
    for (const auto& [id, why] : kLeftOut)
        if (identifier == id)
            return std::string(why);
    return std::nullopt;
}
