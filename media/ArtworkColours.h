#pragma once
// The colour scheme drawn from an artwork: the arithmetic behind the now-playing
// model's colour operations. Stateless; any thread.
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <vector>

class ArtworkColours {
  public:
    // Two to eight colours, the sample's most frequent first; each later one differs by more
    // than 150 in some 8-bit channel from every colour before it. When nothing differs that
    // much, black or white (whichever contrasts with the first) comes second. The image is
    // reduced to a 32 × 32 premultiplied sample and its colours counted; an absent image
    // samples as transparent black.
    static std::vector<gfx::Color> mainColours(const gfx::Image* image);

    // One channel of a sample colour as its byte: component × 255, narrowed to single
    // precision and truncated (clamped to 0…255, NaN as 0).
    static uint8_t channelByte(double component);
};
