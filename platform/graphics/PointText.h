#pragma once
// The platform's text form of a point, "{x, y}", used to store points in
// settings. All three functions are locale-independent and thread-safe.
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

// What CGPointFromString reads in `text`, and whether the text is a point
// that names a coordinate which is no finite number ("{nan, 0.5}",
// "{0.3, inf}", "{1e999, 0}"): such text reads as (0, 0) like any other the
// parser refuses, but a caller may want to tell it from plain junk.
struct PointTextReading {
    gfx::Point point;
    bool namesNonFiniteCoordinate = false;
};
PointTextReading readPointText(std::string_view text);
