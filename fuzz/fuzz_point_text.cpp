// Point text as stored in settings: whatever parses must print and parse back
// to the same point, and printing any finite point must parse back exactly.
#include "platform/graphics/PointText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

bool same(gfx::Point a, gfx::Point b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    gfx::Point parsed = CGPointFromString(text);
    if (!std::isfinite(parsed.x) || !std::isfinite(parsed.y))
        __builtin_trap();
    if (!same(CGPointFromString(NSStringFromCGPoint(parsed)), parsed))
        __builtin_trap();

    // The same bytes read as two doubles, so every bit pattern gets printed.
    if (size >= 2 * sizeof(double)) {
        gfx::Point raw;
        std::memcpy(&raw.x, data, sizeof(double));
        std::memcpy(&raw.y, data + sizeof(double), sizeof(double));
        gfx::Point back = CGPointFromString(NSStringFromCGPoint(raw));
        bool finite = std::isfinite(raw.x) && std::isfinite(raw.y);
        if (finite ? !same(back, raw) : !same(back, gfx::Point{0, 0}))
            __builtin_trap();
    }
    return 0;
}
