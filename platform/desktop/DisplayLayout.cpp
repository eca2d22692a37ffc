/*
 * Lists the usable areas SDL reports and picks one by its remembered name.
 */
#include "platform/desktop/DisplayLayout.h"

#include <SDL.h>

namespace desktop {

std::vector<DisplayLayout::Display> DisplayLayout::current() {
    std::vector<Display> displays;
    // A negative count, SDL's error result, skips the loop and leaves the list empty.
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            continue;
        const char* name = SDL_GetDisplayName(i);
        displays.push_back({name ? name : "display " + std::to_string(i),
                            {double(usable.x), double(usable.y), double(usable.w), double(usable.h)}});
    }
    return displays;
}

// An empty list also gives 0, so the caller must check for displays before using the index.
std::size_t DisplayLayout::choose(const std::vector<Display>& displays, std::string_view remembered) {
    for (std::size_t i = 0; i < displays.size(); ++i)
        if (!remembered.empty() && displays[i].name == remembered)
            return i;
    return 0;
}

} // namespace desktop
