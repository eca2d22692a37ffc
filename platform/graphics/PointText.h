#pragma once
// The platform's text form of a point, "{x, y}", used to store points in
// settings. Both functions are locale-independent and thread-safe.
#include "platform/graphics/Geometry.h"

#include <string>
#include <string_view>

// Each coordinate printed as printf's %.17g would: 0.5 gives "{0.5, 0.5}",
// 0.1 gives "0.10000000000000001".
std::string NSStringFromCGPoint(gfx::Point p);

// Accepts "{x, y}" after trimming white space: a leading '{', a trailing '}',
// and exactly two comma-separated numbers in C decimal (or exponent) form,
// spaces optional around each. Anything else, including a coordinate that is
// not finite (nan, inf), gives (0, 0).
gfx::Point CGPointFromString(std::string_view text);
