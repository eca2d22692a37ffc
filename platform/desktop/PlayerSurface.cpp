#include "platform/desktop/PlayerSurface.h"

#include <algorithm>
#include <cmath>

namespace desktop {

std::vector<PlayerSurface::Frame> PlayerSurface::shapeBands(int width, int height, double radius) {
    std::vector<Frame> bands;
    if (width <= 0 || height <= 0)
        return bands;
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2.0);
    auto inset = [&](int row) {
        // How far the row's middle lies inside a corner's circle, from the circle's centre line.
        const double fromEdge = std::min(row + 0.5, height - row - 0.5);
        if (fromEdge >= radius)
            return 0;
        const double d = radius - fromEdge;
        return int(std::lround(radius - std::sqrt(radius * radius - d * d)));
    };
    for (int row = 0; row < height; ++row) {
        const int in = inset(row);
        if (!bands.empty() && bands.back().x == in && bands.back().y + bands.back().height == row)
            ++bands.back().height;
        else
            bands.push_back({in, row, width - 2 * in, 1});
    }
    return bands;
}

PlayerSurface::Frame PlayerSurface::pixelFrame(const gfx::Rect& rect) {
    // The origin's pixel and the size rounded on its own: a square player is a square window
    // at any place, where rounding its edges out would make 175.4 wide 176 or 177 by where it
    // stands.
    return {int(std::floor(rect.minX())), int(std::floor(rect.minY())), int(std::lround(rect.width())),
            int(std::lround(rect.height()))};
}

} // namespace desktop
