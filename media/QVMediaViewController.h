#pragma once
// The now-playing model the player controller derives from.
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <vector>

class QVMediaViewController {
public:
    // ---- Artwork colour scheme (stateless; any thread, called on main) ----

    // Two to eight colours, the sample's most frequent first; each later one differs by more
    // than 150 in some 8-bit channel from every colour before it. When nothing differs that
    // much, black or white (whichever contrasts with the first) comes second.
    using ColorScheme = std::vector<gfx::Color>;

    // The image is reduced to a 32 × 32 premultiplied sample and its colours counted. An
    // absent image samples as transparent black.
    static ColorScheme mainColoursInImage(const gfx::Image* image);

    // One channel of a sample colour as its byte: component × 255, narrowed to single
    // precision and truncated (clamped to 0…255, NaN as 0).
    static uint8_t redRGBComponentFromColor(const gfx::Color& color);
    static uint8_t greenRGBComponentFromColor(const gfx::Color& color);
    static uint8_t blueRGBComponentFromColor(const gfx::Color& color);

    // ---- end of the colour scheme ----
};
