/*
 * Combines rectangles by their edges, so negative widths and heights come out positive, and
 * inverts and applies transforms. Null rectangles are handled before any arithmetic because their
 * origin is infinite.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cstdio>

namespace gfx {

Rect Rect::unionWith(const Rect& o) const {
    // Null adds nothing to a union, but an empty rectangle with a finite origin still stretches
    // it.
    if (isNull())
        return o;
    if (o.isNull())
        return *this;
    double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& o) const {
    if (isNull() || o.isNull())
        return null();
    double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    // Spans 0 to 10 and 20 to 30 give x0 = 20 and x1 = 10, so there is no overlap.
    if (x1 < x0 || y1 < y0)
        return null();
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::integral() const {
    if (isNull())
        return *this;
    // Edges move outwards: 0.5 to 1.5 becomes 0 to 2.
    double x0 = std::floor(minX()), y0 = std::floor(minY());
    double x1 = std::ceil(maxX()), y1 = std::ceil(maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return *this;
    // A scale of 2 with tx = 10 has determinant 4 and inverts to a scale of 0.5 with tx = -20 / 4
    // = -5.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
    if (r.isNull())
        return r;
    Rect s = r.standardized();
    // All four corners are needed, since after a rotation any of them can be the outermost.
    Point p[4] = {apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                  apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string toString(Point p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g)", p.x, p.y);
    return buf;
}

std::string toString(const Rect& r) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buf;
}

} // namespace gfx
