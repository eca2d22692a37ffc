#pragma once
// The values a block or layer animation can carry, and the arithmetic the
// animations need on them: interpolation from→to, and the additive offset
// (from − to)·(1 − p) that a block animation lays over the model value.
// A missing colour (clear) counts as the other end's colour at alpha 0.
#include <optional>
#include <string>
#include <variant>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace ui {

using AnimatableValue =
    std::variant<double, gfx::Point, gfx::Rect, gfx::AffineTransform, std::optional<gfx::Color>>;

// Value at fraction p (0 = from, 1 = to). Mismatched kinds answer `to`.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double p);
// base + (from − to)·(1 − p): the additive contribution of one running animation.
AnimatableValue addRemainder(const AnimatableValue& base, const AnimatableValue& from,
                             const AnimatableValue& to, double p);
std::string toString(const AnimatableValue& value);

} // namespace ui
